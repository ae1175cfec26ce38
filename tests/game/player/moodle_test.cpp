// The local survivor's status icons and their popup.
#include "engine/canvas/animation_player.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/log.h"
#include "game/core/global.h"
#include "game/player/moodle_element.h"
#include "game/player/moodle_ui.h"
#include "tests/game/player/player_fixture.h"

using namespace game;
using M = MoodleElement;

namespace {
struct Icons {
  // Declared first, so it is built before the constructor body looks up column and popup, which
  // point into its tree.
  player_test::OfflinePlayer w{"moodles"};
  MoodleElement* column = nullptr;
  MoodleUi* popup = nullptr;
  std::vector<std::pair<int, int>> emitted;
  Icons() {
    column = w.player->get_node<MoodleElement>("ui/moodle_container/moodle_element");
    popup = w.player->get_node<MoodleUi>("ui/moodle_container/moodle_ui");
    // The handler keeps this, so an Icons must stay where it was built. Signals emitted while the
    // player was being built come too early to be recorded.
    get_global(w.player)->moodle_appeared.connect([this](int icon, int grade) { emitted.push_back({icon, grade}); });
    // The survivor joins its group after the column is ready: the one retry finds it.
    w.tree.advance(0.6);
  }
  Player& p() { return *w.player; }
  void frame() { w.tree.advance_frames(1); }
};
}  // namespace

TEST(Moodles, TheColumnFindsTheLocalSurvivorWithOneSearch) {
  // Started before Icons, whose constructor already runs the search that writes the line.
  engine::LogCapture log;
  Icons s;
  ASSERT_TRUE(s.column);
  EXPECT_EQ(s.column->player(), s.w.player);
  EXPECT_EQ(log.count("Moodle System: Encontrou jogador local"), 1u);
  // At start nothing shows.
  EXPECT_TRUE(s.column->shown_icons().empty());
  EXPECT_TRUE(s.emitted.empty());
  EXPECT_FALSE(s.popup->popup()->is_visible());
}

TEST(Moodles, HungerGrades) {
  struct Case {
    float hunger;
    int grade;  // -1: no icon
  };
  // Hunger has an icon on both sides of a quiet band, and both ends, 80 and 150, still show
  // nothing. Below it the bad grades worsen (79.9, 59, 19); above it the good ones rise (151, 165,
  // 185). All cases share one survivor, so the return to 100 also checks that an icon goes away.
  const Case cases[] = {{80, -1},           {79.9f, M::LOW_BAD}, {150, -1},
                        {151, M::LOW_GOOD}, {19, M::VERY_HIGH_BAD}, {185, M::VERY_HIGH_GOOD},
                        {100, -1},          {59, M::BAD},        {165, M::GOOD}};
  Icons s;
  for (const Case& c : cases) {
    s.p().hunger = c.hunger;
    s.frame();
    EXPECT_EQ(s.column->shows(M::HUNGRY), c.grade >= 0) << c.hunger;
    if (c.grade >= 0) {
      EXPECT_EQ(s.column->shown_grade(M::HUNGRY), c.grade) << c.hunger;
    }
  }
}

// The scales run in different directions. Low stamina or tired values are the bad end, while panic
// worsens as it rises: 90 gets the worst ground and 29.9 the mildest. Drunk and medicated use the
// good grounds.
TEST(Moodles, ScalesOfTheOtherStates) {
  EXPECT_EQ(M::get_moodle_bg_for_stamina(29.9f), M::VERY_HIGH_BAD);
  EXPECT_EQ(M::get_moodle_bg_for_stamina(70), M::LOW_BAD);
  EXPECT_EQ(M::get_moodle_bg_for_panic(90), M::VERY_HIGH_BAD);
  EXPECT_EQ(M::get_moodle_bg_for_panic(29.9f), M::LOW_BAD);
  EXPECT_EQ(M::get_moodle_bg_for_tired(19.9f), M::HIGH_BAD);
  EXPECT_EQ(M::get_moodle_bg_for_drunk(60), M::HIGH_GOOD);
  EXPECT_EQ(M::get_moodle_bg_for_medicated(39.9f), M::LOW_GOOD);
}

TEST(Moodles, DeathShowsOnTheWorstGround) {
  Icons s;
  s.p().health = 0;
  s.frame();
  EXPECT_TRUE(s.column->shows(M::DEAD));
  EXPECT_EQ(s.column->shown_grade(M::DEAD), M::VERY_HIGH_BAD);
  // The icon's cells follow the sheets.
  auto icons = s.column->shown_icons();
  // Death is the only icon up, although other states could have had theirs.
  ASSERT_EQ(icons.size(), 1u);
  // The node's name follows the icon and not its place in the column: death alone is moodle_2,
  // while bleeding alone, in the next test, is moodle_1.
  auto* node = s.column->get_node<engine::Node>("container/VBoxContainer/moodle_2");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_node<engine::Sprite2D>("moodle_icon")->get_region_rect(), Global::moodle_icon_reference(M::DEAD));
  EXPECT_EQ(node->get_node<engine::Sprite2D>("moodle_bg")->get_region_rect(),
            Global::moodle_bg_reference(M::VERY_HIGH_BAD));
}

// Bleeding goes 25, 30, 39.9, 45, 0, 85. Only 25 (new icon), 45 (next grade) and 85 (icon back)
// emit, so the list ends with three entries.
TEST(Moodles, OneEmitPerGradeCrossingAndAgainWhenAnIconComesBack) {
  Icons s;
  s.p().bleed = 25;
  s.frame();
  ASSERT_EQ(s.emitted.size(), 1u);
  EXPECT_EQ(s.emitted.back(), std::make_pair(int(M::BLEEDING), int(M::LOW_BAD)));
  auto* anim = s.column->get_node<engine::AnimationPlayer>("container/VBoxContainer/moodle_1/AnimationPlayer");
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->get_current_animation(), "moodle_comes");
  // Within one grade: nothing.
  for (float b : {30.f, 39.9f}) {
    s.p().bleed = b;
    s.frame();
  }
  EXPECT_EQ(s.emitted.size(), 1u);
  s.p().bleed = 45;
  s.frame();
  ASSERT_EQ(s.emitted.size(), 2u);
  EXPECT_EQ(s.emitted.back().second, M::BAD);
  // A grade change keeps the icon's node and plays "normal_anim"; "moodle_comes" is for an icon
  // that has just appeared.
  EXPECT_EQ(anim->get_current_animation(), "normal_anim");
  // Gone and back: "moodle_comes" again and a new emit.
  s.p().bleed = 0;
  s.frame();
  EXPECT_FALSE(s.column->shows(M::BLEEDING));
  s.p().bleed = 85;
  s.frame();
  ASSERT_EQ(s.emitted.size(), 3u);
  EXPECT_EQ(s.emitted.back().second, M::VERY_HIGH_BAD);
  s.w.tree.advance_frames(1);  // the freed copy leaves the list
  // Looked up afresh, since anim pointed into the copy that was freed when bleeding fell to 0.
  auto* again = s.column->get_node<engine::AnimationPlayer>("container/VBoxContainer/moodle_1/AnimationPlayer");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_current_animation(), "moodle_comes");
}

TEST(Moodles, TwoInOneFrameKeepTheTablesOrderAndThePopupShowsTheLater) {
  engine::LogCapture log;
  Icons s;
  // Thirst is set first on purpose: the column must still list hunger first, so the order comes
  // from the table and not from the assignments.
  s.p().thirst = 30;  // HIGH_BAD
  s.p().hunger = 30;  // HIGH_BAD, before thirst in the table
  s.frame();
  EXPECT_EQ(s.column->shown_icons(), (std::vector<int>{M::HUNGRY, M::THIRST}));
  engine::Control* pop = s.popup->popup();
  EXPECT_TRUE(pop->is_visible());
  EXPECT_EQ(pop->get_node<engine::Sprite2D>("moodle_icon")->get_region_rect(), Global::moodle_icon_reference(M::THIRST));
  // The same grade twice: its animation played once.
  EXPECT_EQ(log.count("Tocando animação gradual: high_anim"), 1u);
  // Holds the grade on show and goes back to -1 when the popup hides.
  EXPECT_EQ(s.popup->current_moodle_bg, M::HIGH_BAD);
  // Five seconds after the last appearance the popup goes.
  s.w.tree.advance(4.9);
  EXPECT_TRUE(pop->is_visible());
  // 4.9 and then 0.2 put the two checks just before and just after the five-second mark.
  s.w.tree.advance(0.2);
  EXPECT_FALSE(pop->is_visible());
  EXPECT_EQ(s.popup->current_moodle_bg, -1);
}
