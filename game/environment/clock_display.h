#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace engine {
class Area2D;
class TextLabel;
class Tween;
}  // namespace engine

namespace game {

// The day and the time of day, shown while a survivor stands at a house
// clock. Each clock is a trigger area of the group "clock_area" with the
// signals "clock_area" (a survivor came) and "clock_off_area" (one left);
// the display connects to every such area, also to those that appear later
// (a chunk built after the match started), and fades in while any of them
// holds a survivor. Its text comes from `set_daytime`, which a day-night
// tint's `time_tick` drives.
//
// The labels are found by name: "DayLabel", "TimeLabel" and their shadows
// "DayLabelBackground", "TimeLabelBackground", which repeat their text.
class ClockDisplay : public engine::Control {
  HT_OBJECT(ClockDisplay, engine::Control)
 public:
  static constexpr const char* GROUP_CLOCKS = "clock_area";
  // How often areas that joined "clock_area" since are looked for.
  static constexpr double RESCAN_SECONDS = 0.25;

  explicit ClockDisplay(std::string name = "DayNightCycleUI");
  ~ClockDisplay() override;
  static void _bind_members(engine::ClassInfo& info);
  // The display with its four labels, at the top centre of its parent.
  static std::unique_ptr<ClockDisplay> build();

  // "Day 3"; the day counts from 0.
  static std::string day_text(int64_t day);
  // "12:05 am": a 12-hour clock (0 and 12 read 12), two-digit minutes.
  static std::string time_text(int64_t hour, int64_t minute);

  void set_daytime(int64_t day, int64_t hour, int64_t minute);

  // Seconds of the fade in and out.
  double fade_time = 0.4;
  // Off: the display neither watches the clock areas nor fades by itself; a
  // scene that shows it its own way (a backdrop, a scene root that keeps
  // its own list) decides. Set before the display starts.
  bool follow_clock_areas = true;

  // Connects one clock area (once); true when it offers both signals.
  bool connect_clock_area(engine::Area2D* area);
  // Connects every member of "clock_area" not yet connected.
  void connect_clock_areas();
  size_t clocks_inside() const;
  size_t clocks_connected() const;

  void _ready() override;
  void _process(double delta) override;

 private:
  void on_clock_entered(engine::Area2D* area);
  void on_clock_left(engine::Area2D* area);
  void fade_to(double alpha);
  engine::TextLabel* label(const char* name) const;

  std::vector<engine::Ref<engine::Area2D>> connected_;
  std::vector<engine::Ref<engine::Area2D>> areas_inside_;
  std::shared_ptr<engine::Tween> tween_;
  double rescan_in_ = 0;
};

}  // namespace game
