#include <gtest/gtest.h>

#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/ui/text_label.h"
#include "game/environment/clock_display.h"

using namespace engine;
using namespace game;

namespace {
// A house clock as the display sees it: a trigger area with two signals.
class ClockStandIn : public Area2D {
  HT_OBJECT(ClockStandIn, Area2D)
 public:
  ClockStandIn() : Area2D("clock") { add_to_group("clock_area"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_signal("clock_area", &ClockStandIn::clock_area);
    info.bind_signal("clock_off_area", &ClockStandIn::clock_off_area);
  }
  Signal<> clock_area;
  Signal<> clock_off_area;
};

std::string text(ClockDisplay* d, const char* name) {
  return dynamic_cast<TextLabel*>(d->find_child(name, true))->get_text();
}
}  // namespace

TEST(ClockDisplay, ShowsTheDayFromOneAndATwelveHourClock) {
  // Days count from 0 but show from 1. Hours 0 and 12 both read 12, 13 reads 1, and only the
  // minutes are padded to two digits.
  const struct {
    int64_t day, hour, minute;
    const char* day_text;
    const char* time_text;
  } cases[] = {{0, 0, 5, "Day 1", "12:05 am"},   {2, 12, 30, "Day 3", "12:30 pm"},
               {0, 23, 59, "Day 1", "11:59 pm"}, {0, 13, 0, "Day 1", "1:00 pm"},
               {9, 11, 9, "Day 10", "11:09 am"}};
  auto d = ClockDisplay::build();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time_text);
    d->set_daytime(c.day, c.hour, c.minute);
    EXPECT_EQ(text(d.get(), "DayLabel"), c.day_text);
    // Each text is held by two labels, and both must change together.
    EXPECT_EQ(text(d.get(), "DayLabelBackground"), c.day_text);
    EXPECT_EQ(text(d.get(), "TimeLabel"), c.time_text);
    EXPECT_EQ(text(d.get(), "TimeLabelBackground"), c.time_text);
  }
}

// Two overlapping clocks: leaving one keeps the display, leaving the second
// fades it out over fade_time; a clock added later is connected too.
TEST(ClockDisplay, FadesInWhileAnyClockHoldsASurvivor) {
  SceneTree tree;
  auto* a = tree.get_root()->create_child<ClockStandIn>();
  auto* display = tree.get_root()->add_child(ClockDisplay::build());
  tree.advance_frames(1);
  EXPECT_FLOAT_EQ(display->get_modulate().a, 0.0f);
  // Hidden by its alpha alone; the node itself stays visible.
  EXPECT_TRUE(display->is_visible());
  auto* b = tree.get_root()->create_child<ClockStandIn>();
  tree.advance(ClockDisplay::RESCAN_SECONDS + 0.05);
  EXPECT_EQ(display->clocks_connected(), 2u);

  a->clock_area.emit();
  b->clock_area.emit();
  // 0.45 s is enough for a whole fade, while the 0.2 s used further down stops in the middle of
  // one.
  tree.advance(0.45);
  EXPECT_FLOAT_EQ(display->get_modulate().a, 1.0f);
  a->clock_off_area.emit();
  tree.advance(0.45);
  EXPECT_FLOAT_EQ(display->get_modulate().a, 1.0f);
  b->clock_off_area.emit();
  tree.advance(0.2);
  float mid = display->get_modulate().a;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  tree.advance(0.25);
  EXPECT_FLOAT_EQ(display->get_modulate().a, 0.0f);

  // A clock that burns while a survivor stands at it lets the display go.
  a->clock_area.emit();
  tree.advance(0.45);
  // A freed clock sends no clock_off_area, so the rescan has to take it out of the count; the
  // extra 0.45 s is for the fade that follows.
  a->queue_free();
  tree.advance(ClockDisplay::RESCAN_SECONDS + 0.45);
  EXPECT_EQ(display->clocks_inside(), 0u);
  EXPECT_FLOAT_EQ(display->get_modulate().a, 0.0f);
}
