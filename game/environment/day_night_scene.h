#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/node_2d.h"
#include "game/environment/clock_display.h"

namespace engine {
class Area2D;
class CanvasLayer;
class Tween;
}  // namespace engine

namespace game {

class DayNightModulate;

// The stand-alone day-night scene ("environment/day_night/day_night", root
// "environment/day_night/script/day_night"): its own tint node runs the
// cycle, and the clock display on its overlay layer ("DayNightCycleUI")
// follows it, shown while a survivor stands in any clock area.
class DayNightScene : public engine::Node2D {
  HT_OBJECT(DayNightScene, engine::Node2D)
 public:
  static constexpr const char* SCENE = "environment/day_night/day_night";
  DayNightScene();
  ~DayNightScene() override;
  static void _bind_members(engine::ClassInfo& info);

  double fade_time = 0.4;
  std::vector<engine::Ref<engine::Area2D>> areas_inside;

  DayNightModulate* tint() const;
  engine::CanvasLayer* overlay() const;
  ClockDisplay* display() const;
  // Connects a clock area (once); false when it has not both signals.
  bool connect_clock_area(engine::Area2D* area);

  void _ready() override;
  void _process(double delta) override;

 private:
  void entered(engine::Area2D* area);
  void left(engine::Area2D* area);
  void fade_to(double alpha);
  void connect_new_clock_areas();

  std::vector<engine::Ref<engine::Area2D>> connected_;
  std::shared_ptr<engine::Tween> tween_;
};

// The second form of the clock display ("environment/day_night/day_night_ui"):
// hidden at start, it shows itself the first time a survivor comes to the
// first clock area, and stays.
class DayNightUi : public ClockDisplay {
  HT_OBJECT(DayNightUi, ClockDisplay)
 public:
  static constexpr const char* SCENE = "environment/day_night/day_night_ui";
  explicit DayNightUi(std::string name = "DayNightCycleUI");
  void _ready() override;
};

// The scene's demo camera ("environment/day_night/script/camera_2d"): circles
// its parent's origin.
class CirclingCamera : public engine::Camera2D {
  HT_OBJECT(CirclingCamera, engine::Camera2D)
 public:
  explicit CirclingCamera(std::string name = "Camera2D") : Camera2D(std::move(name)) {}
  double TIME_SCALE = 0.1;
  double RADIUS = 60.0;
  double time = 0.0;
  void _process(double delta) override;
};

}  // namespace game
