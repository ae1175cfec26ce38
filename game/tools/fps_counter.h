#pragma once

#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace engine {
class TextLabel;
}

namespace game {

// "tools/fps_counter/fps_counter": "FPS: N" in a small panel, shown while
// the stored "video" "show_fps" says so (the settings screen also switches
// it through the group "fps_counter"). It lives in the local player's HUD
// and keeps the HUD's scale for it as the window changes.
class FpsCounter : public engine::Control {
  HT_OBJECT(FpsCounter, engine::Control)
 public:
  static constexpr const char* SCENE = "tools/fps_counter/fps_counter";
  static constexpr const char* GROUP = "fps_counter";
  explicit FpsCounter(std::string name = "fps_counter");
  static void _bind_members(engine::ClassInfo& info);
  // The counter as its scene has it: a vertical box holding "fps_panel"
  // with "fps_label".
  static std::unique_ptr<FpsCounter> build();
  static void register_scene();

  void _ready() override;
  void _process(double delta) override;

  // The visibility when nothing readable is stored.
  bool mostrar_fps = true;
  engine::TextLabel* get_label() const { return fps_label_.get(); }

  // The HUD's scale for the counter: 1 on a window of at least 1920 by 1080,
  // else the smaller ratio held within 0.8..1.
  static float hud_scale(engine::Vector2 window);

 private:
  // A window with no size to speak of (minimised) keeps the last scale.
  void apply_hud_scale();
  engine::Ref<engine::TextLabel> fps_label_;
};

}  // namespace game
