/*
 * Checks how a zombie takes hits, dies, bleeds, is pushed and despawns. The single-peer tests call
 * the handlers directly in an OfflineTown and step time past cooldowns and timers. The networked
 * ones use Trio, which keeps a copy of the same zombie on each of three peers, sends calls from
 * one copy and compares the others after enough frames for the messages to arrive. Index 0 there
 * is the host's copy, and the waits between steps matter because a hit during the cooldown is
 * ignored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/timer.h"
#include "game/player/blood_splash.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::Zombie;

namespace {
// Walks the whole tree with an explicit stack, so a splash counts wherever it was attached.
size_t splashes(SceneTree& tree) {
  size_t n = 0;
  std::vector<Node*> todo{tree.get_root()};
  while (!todo.empty()) {
    Node* at = todo.back();
    todo.pop_back();
    if (dynamic_cast<game::BloodSplash*>(at)) ++n;
    for (Node* c : at->get_children()) todo.push_back(c);
  }
  return n;
}
}  // namespace

TEST(ZombieCombat, HitsCutToWholePointsAndBadOnesAreRefused) {
  struct Case {
    const char* attacker;
    double amount;
    // Health left after one hit on a zombie that starts with 20, so 20 means the hit was refused.
    int health;
  } cases[] = {
      {"2", 4.9, 16},                       // cut to 4
      {"2", 0, 0},                          // the attacker's own damage (20)
      {"nobody", 0, 10},                    // no such survivor: 10
      {"nobody", -5, 10},                   // below 0 is no amount
      {"2", 1e9, -980},                     // clamped to 1000: a kill, not an overflow
      {"2", std::nan(""), 20},              // refused
      {"2", INFINITY, 20},                  // refused
  };
  for (const Case& c : cases) {
    // A new town for each row, since a death or a running cooldown would spoil the next one.
    zombie_test::OfflineTown t;
    // The survivor has to exist for the attacker "2" to be found, but stands too far off to be
    // noticed and start a chase.
    t.survivor("2", {3000, 0});
    Zombie* z = t.still_zombie({0, 0});
    t.run(0.3);
    t.refresh_targets();
    z->receive_damage(c.attacker, c.amount, Vector2(), false);
    EXPECT_EQ(z->health, c.health) << c.attacker << " " << c.amount;
    EXPECT_EQ(z->is_dead, c.health <= 0) << c.amount;
  }
  {
    // A name longer than any peer's is refused.
    zombie_test::OfflineTown t;
    Zombie* z = t.still_zombie({0, 0});
    t.run(0.1);
    z->receive_damage(std::string(33, 'a'), 5, Vector2(), false);
    EXPECT_EQ(z->health, 20);
  }
  // A second hit during the cooldown does nothing; after it, one does.
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.run(0.1);
  z->receive_damage("x", 3, Vector2(1, 0), false);
  // No time passes between these two calls, so only the first counts: 20 - 3 = 17. After 0.35 s
  // the third takes it to 14.
  z->receive_damage("x", 3, Vector2(1, 0), false);
  EXPECT_EQ(z->health, 17);
  t.run(0.35);
  z->receive_damage("x", 3, Vector2(1, 0), false);
  EXPECT_EQ(z->health, 14);
}

TEST(ZombieCombat, AnUnarmedKillIsBloodlessAnArmedOneSplashes) {
  zombie_test::OfflineTown t;
  Zombie* fist = t.still_zombie({0, 0});
  Zombie* gun = t.still_zombie({300, 0});
  t.run(0.1);
  // 25 is more than the full 20 health, so one blow kills. The last argument marks the blow as
  // unarmed.
  fist->receive_damage("x", 25, Vector2(1, 0), true);
  gun->receive_damage("x", 25, Vector2(1, 0), false);
  EXPECT_TRUE(fist->is_dead);
  EXPECT_TRUE(fist->_pending_death_splats.empty());
  EXPECT_EQ(fist->get_node<engine::AudioStreamPlayer2D>("zombie_sfx")->get_stream(),
            fist->get_node<engine::AudioStreamPlayer>("Sounds/ImpactPunch")->get_stream());
  EXPECT_GE(gun->_pending_death_splats.size(), 1u);
  EXPECT_LE(gun->_pending_death_splats.size(), 3u);
  t.tree->advance_frames(2);
  EXPECT_EQ(splashes(*t.tree), 1u);
  // The splats come one each 0.05 s; the splash frees itself when it ends.
  t.run(0.2);
  EXPECT_TRUE(gun->_pending_death_splats.empty());
  t.run(3.0);
  EXPECT_EQ(splashes(*t.tree), 0u);
  // A second death call changes nothing.
  gun->rpc_die();
  EXPECT_TRUE(gun->_pending_death_splats.empty());
}

TEST(ZombieCombat, APushGoesAgainstTheHeadingAndBadPushesAreRefused) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.run(0.1);
  // With neither heading nor velocity the push still needs a direction: it goes straight up, as if
  // the zombie faced down (0, 1).
  z->direction = Vector2();
  z->set_velocity(Vector2());
  // Each row spoils one value and keeps the other acceptable, so a refusal can be put down to that
  // value.
  for (auto [force, duration] : {std::pair{2000.0, 0.25}, {220.0, 2.0}, {std::nan(""), 0.25}, {-1.0, 0.25}}) {
    z->apply_knockback_rpc(force, duration);
    EXPECT_EQ(z->_knockback_timer, 0) << force << " " << duration;
  }
  z->apply_knockback_rpc(220, 0.25);
  EXPECT_EQ(z->_knockback_velocity, Vector2(0, -220));
  t.run(0.3);
  // 220 units a second slowing by 600: about 36 units up.
  EXPECT_LT(z->get_global_position().y, -25.0f);
  EXPECT_NEAR(z->get_global_position().x, 0.0f, 0.5f);
}

namespace {
struct Trio {
  // Declared before `towns`, so the towns, which are built on the cluster's trees, are destroyed
  // first.
  test::LoopbackCluster cluster{{1, 2, 3}, 11};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  std::vector<Zombie*> z;
  explicit Trio(bool lossy = true) {
    // About 60 ms each way, with one unreliable message in twenty lost.
    if (lossy) cluster.hub().set_conditions({4, 0.05, 0.0});
    for (int id : cluster.ids()) towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "trio"));
    cluster.frame(2);
  }
  void zombie(Vector2 at) {
    // Every peer needs its own copy at the same spot. The copies are added in peer order, so z[i]
    // belongs to peer i + 1; a second call would start at z[3].
    for (auto& t : towns) z.push_back(t->still_zombie(at));
    cluster.frame(10);
  }
};
}  // namespace

TEST(ZombieCombat, OneHitEverywhereOneImpactOneDeath) {
  Trio m;
  m.zombie({0, 0});
  // A client's blow reaches every peer; only the authority announces its sound.
  Zombie* on_2 = m.z[1];
  on_2->rpc("receive_damage", std::string("2"), 5.0, Vector2(1, 0), false);
  m.cluster.frame(20);
  for (Zombie* z : m.z) {
    EXPECT_EQ(z->health, 15);
    EXPECT_EQ(z->sounds_heard["impact"], 1);
  }
  // The kill, from the same client: one death on each peer.
  m.cluster.frame(30);
  on_2->rpc("receive_damage", std::string("2"), 50.0, Vector2(1, 0), false);
  m.cluster.frame(20);
  for (Zombie* z : m.z) {
    EXPECT_TRUE(z->is_dead);
    // Still 1 from the first hit: the killing blow adds no impact sound.
    EXPECT_EQ(z->sounds_heard["impact"], 1);
  }
}

TEST(ZombieCombat, AReceiverStartedTenSecondsEarlierPlaysThePush) {
  Trio m(false);
  // Peer 3's clock runs 10 s ahead of the host's.
  m.cluster.tree(3).advance(10.0);
  m.zombie({0, 0});
  m.z[0]->direction = Vector2(0, 1);
  m.z[0]->apply_knockback_rpc(220, 0.25);
  m.cluster.frame(2);
  Zombie* copy = m.z[2];
  // Two frames after the send most of the push must still lie ahead, so the copy plays it instead
  // of just landing at its end.
  EXPECT_GT(copy->_remote_knockback_timer, 0.1);
  m.cluster.frame(20);
  EXPECT_LT(copy->get_global_position().y, -20.0f);
  EXPECT_EQ(copy->_remote_knockback_timer, 0);
}

TEST(ZombieCombat, AClientsAlertColoursAndPushSyncAreRefused) {
  Trio m(false);
  m.zombie({0, 0});
  int shirt = m.z[0]->_shirt_idx;
  m.z[1]->rpc("alert_to_gunshot", std::string("2"), Vector2(10, 0));
  // The modulo keeps the index within ten, and adding one makes it differ from the current shirt,
  // so an accepted call would show.
  m.z[1]->rpc("_sync_clothes_color", int64_t((shirt + 1) % 10), int64_t(0), 0.0, 0.0, std::string("civil"));
  m.z[1]->rpc("_sync_knockback", Vector2(500, 500), Vector2(0, -200), 0.5, Vector2(0, 1), int64_t(0));
  m.cluster.frame(10);
  EXPECT_FALSE(m.z[0]->is_chasing());
  // (The sender's own copy runs its call locally; that is its own affair.)
  EXPECT_EQ(m.z[0]->_shirt_idx, shirt);
  EXPECT_EQ(m.z[2]->_shirt_idx, shirt);
  EXPECT_EQ(m.z[2]->_remote_knockback_timer, 0);
  // The forged push names (500, 500), about 707 units away, so accepting it would go far past this
  // bound.
  EXPECT_LT(m.z[2]->get_global_position().length(), 50.0f);
}

TEST(ZombieTimers, AnOffScreenOverrideEndsOnTimeAndSeenZombiesStay) {
  zombie_test::OfflineTown t;
  auto* s = t.survivor("2", {60, 0});
  Zombie* z = t.still_zombie({0, 0});
  t.run(0.5);
  z->_on_screen_exited();
  z->_gunshot_target_override = s->body;
  z->_gunshot_override_timer = Zombie::GUNSHOT_OVERRIDE_DURATION;
  // The override must outlast 14.6 s and be gone by 15.1 s, although the zombie is off screen and
  // may do less work there.
  t.run(14.6);
  EXPECT_TRUE(z->_gunshot_target_override);
  t.run(0.5);
  EXPECT_FALSE(z->_gunshot_target_override);

  // Despawn: a zombie once seen stays; an unseen one goes.
  Zombie* seen = t.still_zombie({500, 0});
  Zombie* unseen = t.still_zombie({900, 0});
  t.run(0.1);
  seen->rpc_cancel_despawn();
  EXPECT_TRUE(seen->get_node<engine::Timer>("despawn_check")->is_stopped());
  // Taken before the despawn because `unseen` dangles once the node is freed; the Ref turns false
  // instead.
  Ref<Zombie> unseen_ref(unseen);
  // Called by hand although the timer is stopped: having been seen must protect the zombie even if
  // a timeout still comes through.
  seen->_on_despawn_check_timeout();
  unseen->_on_despawn_check_timeout();
  t.tree->advance_frames(1);
  EXPECT_TRUE(seen->is_inside_tree());
  EXPECT_FALSE(unseen_ref);
}
