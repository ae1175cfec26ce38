#pragma once

#include <memory>

#include "engine/ui/touch_screen_button.h"

namespace engine {
class Tween;
}

namespace game {

class Player;
class PlayerCamera;

// Opens and closes the inventory: the camera zooms in to its panel zoom,
// then the panel container fades in; a second press, the camera's close
// request, a zoom input, death and fainting close it. From death until the
// survivor comes to (or respawns) presses do nothing. The "inventory"
// action (I on a keyboard) presses it too.
class InventoryButton : public engine::TouchScreenButton {
  HT_OBJECT(InventoryButton, engine::TouchScreenButton)
 public:
  static constexpr double FADE_IN = 0.3;
  static constexpr double FADE_OUT_ON_ZOOM = 0.2;

  explicit InventoryButton(std::string name = "inventory_button");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _unhandled_input(engine::InputEvent& event) override;

  bool zoom_travado = false;
  bool player_died = false;
  bool player_fainted = false;

  void _on_pressed();
  bool is_open() const;
  Player* player() const;
  PlayerCamera* camera() const;
  engine::Control* container() const;

 private:
  void on_zoom_reached();
  void on_must_close();
  void on_zoomed_while_open();
  void on_died();
  void on_fainted_changed(bool fainted);
  void close();
  void close_at_once();
  void hide_container();
  std::shared_ptr<engine::Tween> fade_;
};

}  // namespace game
