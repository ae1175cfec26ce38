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
// it through the group "fps_counter"). It lives in the local player's HUD,
// which scales it with the window.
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

 private:
  engine::Ref<engine::TextLabel> fps_label_;
};

}  // namespace game
