// The stand-alone day-night scene: its display's texts, its first tick and
// the fade while a survivor stands in one or two clock areas.
#include "engine/canvas/canvas_layer.h"
#include "engine/physics/area_2d.h"
#include "engine/ui/text_label.h"
#include "game/environment/day_night_modulate.h"
#include "game/environment/day_night_scene.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
// A house clock as the chunks place it: a trigger area of "clock_area" that
// says when a survivor comes and goes.
class ClockArea : public Area2D {
  HT_OBJECT(ClockArea, Area2D)
 public:
  explicit ClockArea(std::string name) : Area2D(std::move(name)) { add_to_group("clock_area"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_signal("clock_area", &ClockArea::clock_area);
    info.bind_signal("clock_off_area", &ClockArea::clock_off_area);
  }
  Signal<> clock_area, clock_off_area;
};

struct DayNight : EnvironmentFixture {
  DayNightScene* scene = nullptr;
  void begin() {
    scene = dynamic_cast<DayNightScene*>(tree.get_root()->add_child_node(content().instantiate(DayNightScene::SCENE)));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->display(), nullptr);
    ASSERT_NE(scene->tint(), nullptr);
  }
  std::string text(const char* label) const {
    auto* l = dynamic_cast<TextLabel*>(scene->display()->find_child(label, true));
    return l ? l->get_text() : "?";
  }
  float alpha() const { return scene->display()->get_modulate().a; }
};
}  // namespace

TEST_F(DayNight, TheDisplayShowsTheDayAndTheTwelveHourTime) {
  begin();
  tree.advance_frames(1);
  EXPECT_EQ(text("DayLabel"), "Day 1");
  EXPECT_EQ(text("TimeLabel"), "10:00 am");
  const struct {
    int64_t d, h, m;
    const char* day;
    const char* time;
  } cases[] = {{0, 0, 5, "Day 1", "12:05 am"},
               {2, 12, 30, "Day 3", "12:30 pm"},
               {0, 23, 59, "Day 1", "11:59 pm"},
               {0, 13, 0, "Day 1", "1:00 pm"}};
  for (const auto& c : cases) {
    scene->display()->set_daytime(c.d, c.h, c.m);
    EXPECT_EQ(text("DayLabel"), c.day);
    EXPECT_EQ(text("DayLabelBackground"), c.day);
    EXPECT_EQ(text("TimeLabel"), c.time);
    EXPECT_EQ(text("TimeLabelBackground"), c.time);
  }
}

// Two overlapping clocks: leaving one keeps the display, leaving the
// second fades it out in 0.4 s; a clock placed later is heard at once.
TEST_F(DayNight, TheDisplayShowsWhileAnyClockAreaHoldsTheSurvivor) {
  auto* a = tree.get_root()->create_child<ClockArea>("clock_a");
  begin();
  tree.advance_frames(1);
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_TRUE(scene->display()->is_visible());
  auto* b = tree.get_root()->create_child<ClockArea>("clock_b");
  tree.advance_frames(1);
  a->clock_area.emit();
  tree.advance(0.45);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  b->clock_area.emit();
  a->clock_off_area.emit();
  tree.advance(0.45);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  EXPECT_EQ(scene->areas_inside.size(), 1u);
  b->clock_off_area.emit();
  tree.advance(0.2);
  EXPECT_GT(alpha(), 0.0f);
  EXPECT_LT(alpha(), 1.0f);
  tree.advance(0.25);
  EXPECT_FLOAT_EQ(alpha(), 0.0f);
}

// The second form of the display shows itself at the first clock and stays.
TEST_F(DayNight, TheSecondFormStaysShownAfterTheSurvivorLeaves) {
  auto* a = tree.get_root()->create_child<ClockArea>("clock_a");
  auto* ui = dynamic_cast<DayNightUi*>(tree.get_root()->add_child_node(content().instantiate(DayNightUi::SCENE)));
  ASSERT_NE(ui, nullptr);
  tree.advance_frames(1);
  EXPECT_FALSE(ui->is_visible());
  a->clock_area.emit();
  EXPECT_TRUE(ui->is_visible());
  a->clock_off_area.emit();
  tree.advance(1.0);
  EXPECT_TRUE(ui->is_visible());
  EXPECT_EQ(ui->get_modulate().a, 1.0f);
}
