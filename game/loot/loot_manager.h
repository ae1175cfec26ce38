#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/physics/area_2d.h"

namespace engine {
class Control;
class Texture;
class TextureProgressBar;
class Tween;
}  // namespace engine

namespace game {

class Player;

// The area around a searchable piece of furniture. The local survivor
// standing in it holds "interact" to open the grid of loot slots (a bar over
// the character fills meanwhile, mirrored on every peer through the Player);
// a further press closes it, and walking away cancels the opening or closes
// the grid. Opening and closing are this peer's own; the slots' contents
// are shared. A fire reaching the container removes it on this peer.
//
// The stove's area (`StoveManager`) is this interaction with its own
// duration, panels and group, and without the fire reaction.
class LootManager : public engine::Area2D {
  HT_OBJECT(LootManager, engine::Area2D)
 public:
  static constexpr const char* PROGRESS_TEX = "wip/progress_bar/progress_new.png";
  static constexpr double FADE_IN = 0.3;
  static constexpr double FADE_OUT = 0.25;

  explicit LootManager(std::string name = "loot_manager");
  ~LootManager() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _input(engine::InputEvent& event) override;

  // How long "interact" must be held.
  double OPEN_DURATION = 1.0;
  // The owning peers of the survivors' bodies inside the area.
  std::vector<int64_t> players_inside;
  bool is_container_visible = false;
  bool _is_opening = false;

  void _start_opening();
  void _cancel_opening();
  void _on_open_completed();
  void open_container();
  void close_container();
  void finalize_close();
  void _on_area_player_body_entered(engine::Node* body);
  void _on_area_player_body_exited(engine::Node* body);
  void _on_object_check_area_entered(engine::Area2D* area);
  // The local survivor and the bar over it (null when missing).
  Player* _get_local_player() const;
  engine::TextureProgressBar* _get_player_progress_bar() const;
  // The picture in black, its alpha kept; null without pixels.
  static std::shared_ptr<engine::Texture> _create_black_texture(const std::shared_ptr<const engine::Texture>& t);

 protected:
  // The panels an opening shows and hides together.
  virtual std::vector<std::string> panel_names() const { return {"container"}; }
  // Whether a missing panel is reported.
  virtual bool reports_missing_panels() const { return false; }
  virtual const char* group_name() const { return "loot_manager"; }
  virtual bool burns() const { return true; }
  virtual const char* consume_cancel_line() const {
    return "Consumo ativo detectado – cancelando para abrir loot.";
  }
  void _init_container(const std::string& name);
  void _show_container(const std::string& name);
  void _disable_container_input();

 private:
  bool local_inside() const;
  // The hand's eating or drinking stops for an opening.
  void stop_consuming(bool log);
  void reset_bar();
  engine::Control* panel(const std::string& name) const;
  // Every panel's opacity to `alpha` together.
  void fade_panels(float alpha, double seconds, engine::EaseType ease);
  std::shared_ptr<engine::Tween> open_tween_, fade_tween_;
};

}  // namespace game
