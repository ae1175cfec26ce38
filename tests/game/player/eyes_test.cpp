// Fainting, sleep and the shock wake-ups.
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/canvas_item.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/timer.h"
#include "tests/game/player/player_fixture.h"

using namespace game;

namespace {
float closure(Player& p, const char* overlay) { return PlayerDeath::eye_closure(p, overlay); }
bool shown(Player& p, const char* overlay) { return p.get_node<engine::CanvasItem>(overlay)->is_visible(); }
}  // namespace

TEST(PlayerEyes, TimeDownByBlood) {
  struct Case {
    float blood;
    double seconds;
  };
  // Each limit belongs to the longer time: 10 gives 20 s and 10.1 gives 15 s. Above 30 there is no
  // time down at all.
  for (Case c : {Case{10, 20}, {10.1f, 15}, {20, 15}, {20.1f, 10}, {30, 10}, {30.1f, 0}})
    EXPECT_EQ(PlayerEyes::faint_time_by_blood(c.blood), c.seconds) << c.blood;
}

TEST(PlayerEyes, ABloodFaintTrialStartsBelowThirty) {
  // Exactly 30 starts no faint, although faint_time_by_blood still gives 10 s for it: the trial's
  // limit is strict and the table's is not.
  for (float blood : {30.0f, 29.9f}) {
    player_test::OfflinePlayer w("faint_trial");
    Player& p = *w.player;
    p.set_blood(blood);
    p._on_faint_bleed_try_timeout();
    EXPECT_EQ(p.is_blood_fainting, blood < 30) << blood;
  }
}

TEST(PlayerEyes, AFaintLaysTheSurvivorDownAndAHitWakesItWithAStart) {
  player_test::OfflinePlayer w("faint");
  Player& p = *w.player;
  std::vector<bool> changes;
  p.player_fainted_changed.connect([&changes](bool f) { changes.push_back(f); });
  // One faint only: no new trial while it runs.
  p.get_node<engine::Timer>("timers/faint_bleed_try")->stop();
  // Blood at 15 means 15 s down, so the blow below lands well inside the faint.
  p.set_blood(15);
  p.is_blood_fainting = true;
  (void)PlayerEyes::blood_faint(&p, true);
  // Enough for the eyes to close completely, which is when the survivor counts as fainted.
  w.tree.advance(4.5);
  ASSERT_TRUE(p.is_fainted);
  EXPECT_TRUE(p.sleeping);
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "death_down");
  EXPECT_NEAR(closure(p, "ui/faint"), 1.0, 1e-3);
  ASSERT_EQ(changes, std::vector<bool>{true});
  // A blow: up with a start, fear at most 100.
  p.panic = 60;
  // Keeps the blow from opening a wound, so that fear and waking are tested without bleeding.
  p.bleed_chance = 0;
  p.take_damage(10);
  EXPECT_FALSE(p.is_fainted);
  EXPECT_FALSE(p.sleeping);
  EXPECT_FLOAT_EQ(p.panic, 100);
  w.tree.advance(0.7);
  EXPECT_FALSE(shown(p, "ui/faint"));
  // Waking by a blow reports false twice. The count of 3 further down rests on this.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, false}));
  // The faint's own opening does not come back later.
  w.tree.advance(20);
  // The 20 s run past the end the 15 s faint would have had. A leftover opening would have added
  // another change to the list.
  EXPECT_FALSE(p.sleeping);
  EXPECT_EQ(changes.size(), 3u);
}

TEST(PlayerEyes, AFaintEndsByItselfWithTheEyesOpen) {
  player_test::OfflinePlayer w("faint_end");
  Player& p = *w.player;
  p.get_node<engine::Timer>("timers/faint_bleed_try")->stop();
  p.set_blood(25);  // 10 s down
  p.is_blood_fainting = true;
  (void)PlayerEyes::blood_faint(&p, true);
  // About 4.3 s to close the eyes, then 9.5 of the 10 s down: still fainted. The next step passes
  // the 10 s and leaves 7.8 s for the eyes to open.
  w.tree.advance(4.3 + 9.5);
  EXPECT_TRUE(p.is_fainted);
  w.tree.advance(0.6 + 7.8);
  EXPECT_FALSE(p.is_fainted);
  EXPECT_FALSE(p.is_blood_fainting);
  EXPECT_FALSE(p.sleeping);
  EXPECT_FALSE(shown(p, "ui/faint"));
}

TEST(PlayerEyes, StartsFromSleepByDrunkennessAndFear) {
  struct Case {
    float drunk, panic, after;
  };
  // A sober sleeper starts up with fear at 100, a drunk one at 25 feels none, and fear already at
  // 110 is brought down to 100.
  for (Case c : {Case{0, 0, 100}, {25, 0, 0}, {0, 110, 100}}) {
    player_test::OfflinePlayer w("sleep_start");
    Player& p = *w.player;
    p.sleeping = true;
    p.drunk_value = c.drunk;
    p.panic = c.panic;
    p.wake_up_from_shock_sleep();
    EXPECT_FALSE(p.sleeping);
    EXPECT_FLOAT_EQ(p.panic, c.after) << c.drunk << " " << c.panic;
  }
}

TEST(PlayerEyes, AForcedFaintWhileFaintedDoesNothing) {
  player_test::OfflinePlayer w("forced");
  Player& p = *w.player;
  int changes = 0;
  p.player_fainted_changed.connect([&changes](bool) { ++changes; });
  p.force_faint();
  EXPECT_TRUE(p.is_fainted);
  EXPECT_EQ(changes, 1);
  // The count stays at 1, so the second call neither reports a new faint nor starts one.
  p.force_faint();
  EXPECT_EQ(changes, 1);
  // Covers the forced faint and the 7.8 s the eyes get to open. A second faint queued behind the
  // first would still hold the survivor down here.
  w.tree.advance(16 + 7.8);
  EXPECT_FALSE(p.is_fainted);
  EXPECT_FALSE(p.sleeping);
}

TEST(PlayerEyes, ASightingWakesASleeper) {
  player_test::OfflinePlayer w("sighting");
  Player& p = *w.player;
  p.sleeping = true;
  // An empty list is a report without zombies and must not wake anyone; a single entry does, with
  // the full start to 100.
  p._on_zombies_detected(engine::Array{});
  EXPECT_TRUE(p.sleeping);
  p._on_zombies_detected(engine::Array{engine::Variant(int64_t(1))});
  EXPECT_FALSE(p.sleeping);
  EXPECT_FLOAT_EQ(p.panic, 100);
}
