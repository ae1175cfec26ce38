#pragma once

#include <memory>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class BaseButton;
class Control;
class Tween;
}  // namespace engine

namespace game {

// The pattern of the front end's small screens: a drawing layer of its own
// whose "panel" is laid out at 1920 by 1080 and fitted to the window (the
// smaller ratio, centred), one of five opening sounds, a short fade-in, a
// "close_button" with press and release sounds that acts once, on release.
// What closing leads to is the subclass's.
class MenuScreen : public engine::CanvasLayer {
  HT_OBJECT(MenuScreen, engine::CanvasLayer)
 public:
  static constexpr int LAYER = 20;
  explicit MenuScreen(std::string name);
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  engine::Vector2 reference_resolution{1920, 1080};
  float current_scale_factor = 1.0f;
  bool is_closing = false;

  void _update_scaled_values();
  void _on_close_button_button_down();
  void _on_close_button_button_up();

  engine::Control* get_panel() const;
  engine::BaseButton* get_close_button() const;
  // Plays "sfx/<name>" when it exists.
  void play_sfx(const std::string& name);
  // One of "Open1" to "Open5", at random.
  void play_open_sound();

 protected:
  // Runs once, on the first release of the close button.
  virtual void on_close() = 0;
  // Fades `item`'s alpha to `alpha`; the tween is bound to this screen.
  std::shared_ptr<engine::Tween> fade(engine::Node* item, double alpha, double seconds, bool ease_out);
};

}  // namespace game
