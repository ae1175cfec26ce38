// Hits, bleeding, fear and the airborne virus.
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/physics/area_2d.h"
#include "tests/game/player/three_peers.h"

using namespace game;
using engine::Vector2;

namespace {
engine::Timer* timer(Player& p, const char* name) { return p.get_node<engine::Timer>(std::string("timers/") + name); }
// The stream the body's main player holds, as the name of the sound node it came from.
std::string last_sound(Player& p) {
  // The sounds/ nodes serve as a library of streams. The body's player is given one of them, so
  // comparing the stream pointers tells which sound was chosen, even after it has finished.
  auto* out = p.player_body->get_node<engine::AudioStreamPlayer2D>("audio_stream_player_2d");
  for (const char* name : {"Impact", "ImpactBleed1", "ImpactBleed2", "ImpactPunch", "FallBody"})
    if (auto* s = p.get_node<engine::AudioStreamPlayer>(std::string("sounds/") + name);
        s && out->get_stream() && s->get_stream() == out->get_stream())
      return name;
  return "";
}
}  // namespace

// Drunkenness at 25 takes away the fear of a plain hit and of a critical bite, but not that of an
// ordinary bite. The critical bite wounds in both states.
TEST(PlayerHarm, HitsAndBitesByDrunkenness) {
  struct Case {
    const char* what;
    int kind;  // 0 damage, 1 punch, 2 bite, 3 critical bite
    float drunk;
    float panic, bleed;
  };
  const Case cases[] = {
      {"damage sober", 0, 0, 10, 0},         {"damage drunk", 0, 25, 0, 0},     {"punch", 1, 0, 10, 0},
      {"bite drunk", 2, 25, 10, 0},          {"critical sober", 3, 0, 10, 20},  {"critical drunk", 3, 25, 0, 20},
  };
  for (const Case& c : cases) {
    player_test::OfflinePlayer w("hits");
    Player& p = *w.player;
    p.bleed_chance = 0;  // only the critical bite wounds here
    p.drunk_value = c.drunk;
    if (c.kind <= 1) p.take_damage(20, -1, c.kind == 1);
    if (c.kind == 2) p.take_damage_zombie(20);
    if (c.kind == 3) p.take_damage_zombie_critical(20);
    EXPECT_FLOAT_EQ(p.panic, c.panic) << c.what;
    EXPECT_FLOAT_EQ(p.bleed, c.bleed) << c.what;
    EXPECT_FLOAT_EQ(p.pain, 90) << c.what;
    // A wound costs 3 more.
    EXPECT_FLOAT_EQ(p.health, c.bleed > 0 ? 77 : 80) << c.what;
    if (c.kind == 3) {
      EXPECT_TRUE(p._slowdown_active) << c.what;
      EXPECT_FLOAT_EQ(p.sprint, 0.5f) << c.what;
      // The slowdown lasts 3 s. Afterwards both sprint and the animation's speed must be back, or
      // the survivor would stay slow.
      w.tree.advance(3.1);
      EXPECT_FALSE(p._slowdown_active) << c.what;
      EXPECT_FLOAT_EQ(p.sprint, 2.0f) << c.what;
      EXPECT_FLOAT_EQ(p.animation_speed_multiplier, 1.0f) << c.what;
    }
  }
}

TEST(PlayerHarm, APunchNeverWoundsAndAFatalOneSoundsAsSuch) {
  player_test::OfflinePlayer w("punch");
  Player& p = *w.player;
  p.bleed_chance = 1;
  // Leaves 70 health, so the second punch of 80 is the fatal one. The first sounds like any blow;
  // ImpactPunch is kept for the death.
  p.take_damage(30, -1, true);
  EXPECT_EQ(p.bleed, 0);
  // The sound is read a frame after the blow, not straight after the call.
  w.tree.advance_frames(1);
  EXPECT_EQ(last_sound(p), "Impact");
  p.take_damage(80, -1, true);
  w.tree.advance_frames(1);
  EXPECT_EQ(last_sound(p), "ImpactPunch");
  EXPECT_FALSE(p.player_alive);
  EXPECT_TRUE(p._death_from_unarmed_punch);
  // Any other blow opens a wound at this chance.
  player_test::OfflinePlayer v("wound");
  v.player->bleed_chance = 1;
  v.player->take_damage(10);
  v.tree.advance_frames(1);
  EXPECT_EQ(v.player->bleed, 20);
  // Either of the two bleeding sounds may come up, so both are accepted.
  EXPECT_TRUE(last_sound(*v.player) == "ImpactBleed1" || last_sound(*v.player) == "ImpactBleed2");
}

TEST(PlayerHarm, RefusedAmountsChangeNothing) {
  player_test::OfflinePlayer w("amounts");
  Player& p = *w.player;
  p.health = 60;
  engine::LogCapture log;
  // A negative amount, one that is not a number and one far too large. NaN needs its own case
  // because every ordered comparison with it is false, so a plain range test can let it through.
  for (double bad : {-50.0, std::nan(""), 1e9}) {
    p.take_damage(bad);
    p.take_damage_zombie(bad);
    p.receive_air_virus_rpc(bad);
  }
  p.increase_bleed_rpc(0);
  p.increase_bleed_rpc(101);
  EXPECT_FLOAT_EQ(p.health, 60);
  EXPECT_EQ(p.bleed, 0);
  EXPECT_EQ(p.air_virus, 0);
  // Three amounts through three calls make 9 refusals, and the wounds of 0 and 101 add 2.
  EXPECT_EQ(log.count("recusada"), 11u);
}

TEST(PlayerHarm, BleedingTicks) {
  struct Case {
    float bleed_before;
    int wound;
    float bleed_after;
    bool timer_runs;
    float blood_per_tick, health_per_tick;
  };
  // Each full 20 of bleed is a stack costing 0.5 blood and 0.2 health a tick. 19 has none and
  // leaves the timer stopped, 39 has one, and 100 has five: 2.5 and 1.0.
  const Case cases[] = {{-1, 20, 19, false, 0, 0}, {80, 20, 100, true, 2.5f, 1.0f}, {19, 20, 39, true, 0.5f, 0.2f}};
  for (const Case& c : cases) {
    player_test::OfflinePlayer w("bleed");
    Player& p = *w.player;
    p.bleed = c.bleed_before;
    p.increase_bleed(c.wound);
    EXPECT_FLOAT_EQ(p.bleed, c.bleed_after) << c.bleed_before;
    // Opening the wound costs 3 health at once, whatever the bleed was before; the ticks come on
    // top of that.
    EXPECT_FLOAT_EQ(p.health, 97) << c.bleed_before;
    EXPECT_EQ(!timer(p, "bleed_timer")->is_stopped(), c.timer_runs) << c.bleed_before;
    // Read after the wound, so that the differences below hold the cost of one tick alone.
    float blood = p.get_blood(), health = p.health;
    p._apply_bleed_damage();
    EXPECT_NEAR(blood - p.get_blood(), c.blood_per_tick, 1e-4) << c.bleed_before;
    EXPECT_NEAR(health - p.health, c.health_per_tick, 1e-4) << c.bleed_before;
  }
}

TEST(PlayerHarm, StainsKeepComingWhileBleeding) {
  player_test::OfflinePlayer w("stains");
  Player& p = *w.player;
  p.bleed = 10;  // no stack: the tick costs nothing, yet it stains
  int stained = 0;
  for (int tick = 0; tick < 30; ++tick) {
    float before = p.blood_cooldown_timer;
    p._apply_bleed_damage();
    // A stain is known by its cooldown: the timer goes up when one is made. Three in 30 ticks are
    // asked for, as the exact number may vary.
    if (p.blood_cooldown_timer > before) ++stained;
  }
  EXPECT_GE(stained, 3);
}

TEST(PlayerHarm, BloodGoesAgainstTheTravel) {
  player_test::OfflinePlayer w("direction");
  Player& p = *w.player;
  // With no movement at all there is still a direction, so the blood is not thrown along a zero
  // vector.
  EXPECT_EQ(p.wounds().blood_direction(), Vector2(1, 0));
  p.previous_motion = Vector2(0, 2);
  // The motion of length 2 comes back reversed and with length 1.
  EXPECT_EQ(p.wounds().blood_direction(), Vector2(0, -1));
  w.body()->set_velocity(Vector2(60, 0));
  // previous_motion is still (0, 2) here, so the body's present velocity goes before it.
  EXPECT_EQ(p.wounds().blood_direction(), Vector2(-1, 0));
}

TEST(PlayerHarm, FearFollowsTheAreasAndTheHeartItsLevel) {
  struct Level {
    float panic;
    int level;
  };
  // The lower limit belongs to the higher level: 59.9 is still 1 and 60 is 2. Below 21 the level
  // is -1, no heartbeat.
  for (Level l : {Level{20.5f, -1}, {21, 0}, {40, 1}, {59.9f, 1}, {60, 2}, {80, 3}})
    EXPECT_EQ(PlayerPanic::heart_level(l.panic), l.level) << l.panic;
  player_test::OfflinePlayer w("fear");
  Player& p = *w.player;
  p.panic = 20.5f;
  EXPECT_EQ(p.calculate_panic_damage(), 5);
  // Zombies' areas (not a survivor's) hold fear up, 12 at most.
  std::vector<engine::Area2D*> zombies;
  // One more than the 12 that count, to reach the limit.
  for (int i = 0; i < 13; ++i) zombies.push_back(w.tree.get_root()->create_child<engine::Area2D>("zombie_panic"));
  p._on_panic_area_area_entered(zombies[0]);
  p.panic = 0;
  w.tree.advance(1.0);
  // Fear is held at 10 for each area: one area lifts it from 0 to 10, and three areas further down
  // bring it to 30.
  EXPECT_FLOAT_EQ(p.panic, 10);
  for (int i = 1; i < 13; ++i) p._on_panic_area_area_entered(zombies[size_t(i)]);
  EXPECT_EQ(p.panic_area, 12);
  for (auto* z : zombies) p._on_panic_area_area_exited(z);
  // One exit more than there were entries; the count must stop at 0, or the next zombie to come
  // near would not be felt.
  p._on_panic_area_area_exited(zombies[0]);
  EXPECT_EQ(p.panic_area, 0);
  // Another survivor's area does not count.
  p._on_panic_area_area_entered(w.body()->get_node<engine::Area2D>("panic_area"));
  EXPECT_EQ(p.panic_area, 0);
  p._on_panic_area_area_entered(zombies[0]);
  p._on_panic_area_area_entered(zombies[1]);
  p._on_panic_area_area_entered(zombies[2]);
  w.tree.advance(0.2);
  EXPECT_FLOAT_EQ(p.panic, 30);
  EXPECT_EQ(p.last_panic_state, 0);
  EXPECT_TRUE(p.get_node<engine::AudioStreamPlayer>("sounds/Heart")->is_playing());
  // Without areas 120 falls to 100 in 25 s; a drunk survivor only calms.
  for (auto* z : zombies) p._on_panic_area_area_exited(z);
  p.panic = 120;
  // 25 s in steps of a sixtieth lose 20, which is 0.8 a second. The drunk survivor below loses the
  // same in its one second, 100 to 99.2, even with a zombie's area around it.
  for (int i = 0; i < 25 * 60; ++i) p.update_panic(1.0 / 60);
  EXPECT_NEAR(p.panic, 100, 0.01);
  p.drunk_value = 25;
  p._on_panic_area_area_entered(zombies[0]);
  p.update_panic(1.0);
  EXPECT_NEAR(p.panic, 99.2, 0.01);
}

TEST(PlayerHarm, TheSickInfectTheirHealthyNeighbours) {
  // The rate is per second and a fast tick is 0.2 s, so these are the amounts a neighbour takes in
  // per tick.
  EXPECT_FLOAT_EQ(PlayerSickness::spread_rate(10) * 0.2f, 0.1f);
  EXPECT_FLOAT_EQ(PlayerSickness::spread_rate(50) * 0.2f, 0.4f);
  EXPECT_FLOAT_EQ(PlayerSickness::spread_rate(75) * 0.2f, 0.6f);
  struct Case {
    float sick;
    bool catches;
  };
  for (Case c : {Case{0, true}, {1.0f, true}, {1.01f, false}}) {
    // Both survivors must share one tree to be neighbours, so the scene is built by hand here and
    // not with the fixture for a single player.
    engine::SceneTree tree;
    install_core_services(tree, {player_test::temp_settings("virus")});
    auto make = [&](const char* name) {
      auto p = build_player_scene();
      p->set_name(name);
      // The tree takes ownership and hands back a plain pointer, valid for as long as the tree
      // lives.
      return tree.get_root()->add_child(std::move(p));
    };
    Player* ill = make("1");
    Player* well = make("2");
    tree.advance_frames(1);
    well->sick = c.sick;
    ill->sick = 80;
    // The neighbour is entered by hand, so the test does not depend on where the bodies stand.
    ill->_on_panic_area_area_entered(well->player_body->get_node<engine::Area2D>("panic_area"));
    // About 33 s of fast ticks at 0.6 each; the well one's own slow tick
    // may add nothing here (dry, fed).
    for (int tick = 0; tick < 167; ++tick) ill->_on_fast_update_timeout();
    // 167 x 0.6 = 100.2, just over 100. A neighbour with sickness up to 1 has caught it by then,
    // while at 1.01 nothing is taken in.
    EXPECT_EQ(well->pre_sick >= 20, c.catches) << c.sick;
    EXPECT_EQ(well->air_virus, 0) << c.sick;
    // A neighbour who dies leaves the list at the next tick.
    well->is_dead = true;
    ill->_on_fast_update_timeout();
    EXPECT_TRUE(ill->_nearby_players_for_virus.empty()) << c.sick;
  }
}

TEST(PlayerHarm, OneBlowLandsOnceAndOnlyTheOwnerShowsWounds) {
  player_test::ThreePeers n("blow");
  // Survivor "3", peer 3's, swings at survivor "2" on every peer's copy.
  auto attackers = n.cluster.add_everywhere<Player>([](int) {
    auto p = build_player_scene();
    p->set_name("3");
    // Makes the attacker peer 3's own, so the blow comes from another player and not from the
    // struck survivor's peer.
    p->set_multiplayer_authority(3);
    return p;
  });
  n.cluster.frame(2);
  for (int id : {1, 2, 3}) {
    // The attackers are listed from 0 and the copies go by peer id, hence the id - 1.
    attackers[size_t(id - 1)]->damage = 20;
    auto* blow = attackers[size_t(id - 1)]->player_body->create_child<engine::Area2D>("swing");
    blow->add_to_group("damage");
    n.copy[id]->bleed_chance = 0;
    // The same swing is reported on all three peers, as it would be when each sees the areas meet.
    // It must cost health once.
    n.copy[id]->_on_player_hitbox_area_entered(blow);
  }
  n.cluster.frame(3);
  // One blow of 20 may vary by 4 either way. Two blows would take at least 32 and leave 68 or
  // less, so the lower limit also rules out a second hit.
  EXPECT_GE(n.owner()->health, 76);
  EXPECT_LE(n.owner()->health, 84);
  EXPECT_LT(n.owner()->health, 100);
  float once = n.owner()->health;
  n.cluster.frame(3);
  EXPECT_EQ(n.owner()->health, once);
  // Forged wounds: peer 3 is not the owner of "2".
  engine::LogCapture log;
  n.copy[3]->rpc("rpc_apply_slowdown_effect", 3.0);
  n.copy[3]->rpc("rpc_play_hit_sound", std::string("fall_body"));
  n.cluster.frame(3);
  // Both forged calls went to every peer, so the owner is checked for the slowdown and the host's
  // copy for the sound.
  EXPECT_FALSE(n.owner()->_slowdown_active);
  EXPECT_NE(last_sound(*n.copy[1]), "FallBody");
  // A critical bite from the host's zombie slows the survivor on its owner.
  n.copy[1]->rpc_id(2, "take_damage_zombie_critical", 10.0, int64_t(-1));
  n.cluster.frame(3);
  EXPECT_TRUE(n.owner()->_slowdown_active);
  // bleed_chance is 0 on every copy, so these 20 come from the critical bite itself.
  EXPECT_FLOAT_EQ(n.owner()->bleed, 20);
}
