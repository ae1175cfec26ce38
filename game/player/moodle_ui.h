#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/ui/control.h"

namespace engine {
class Timer;
}

namespace game {

// Beside the status column: the icon that last appeared or changed grade
// (Global's `moodle_appeared`), on its background, for 5 s; a new one
// restarts the 5 s, and the grade's animation plays only when the grade
// differs from the last one shown.
class MoodleUi : public engine::Control {
  HT_OBJECT(MoodleUi, engine::Control)
 public:
  static constexpr const char* SCENE = "player/moodles/moodle_ui";
  static constexpr double SHOW_SECONDS = 5.0;

  explicit MoodleUi(std::string name = "moodle_ui");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<MoodleUi> build();
  static void register_scene();

  void _ready() override;
  void _exit_tree() override;
  void _on_moodle_appeared(int icon, int grade);
  void _on_timer_timeout();
  void play_gradual_animation(int grade);

  int current_moodle_bg = -1;
  // The popup node ("VBoxContainer/moodle_UI").
  engine::Control* popup() const;

 private:
  engine::Ref<engine::Timer> timer_;
};

}  // namespace game
