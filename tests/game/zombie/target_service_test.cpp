#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/zombie/zombie_fixture.h"

using namespace engine;
using game::Zombie;
using game::ZombieManager;

namespace {
// Counts the zombies in the half-open range [from, to) whose entry holds a player; after the last
// batch the range 45 to 45 is empty and gives 0.
int targeted(const std::vector<Zombie*>& zombies, size_t from, size_t to, const ZombieManager* m) {
  int n = 0;
  for (size_t i = from; i < to; ++i) n += m->get_zombie_target(zombies[i]).player ? 1 : 0;
  return n;
}
}  // namespace

TEST(ZombieTargets, BatchesOfTwentyGoRoundInRegistrationOrder) {
  zombie_test::OfflineTown t;
  ZombieManager* m = t.manager();
  std::vector<Zombie*> zs;
  for (int i = 0; i < 45; ++i) zs.push_back(t.zombie({float(i) * 10, 0}));
  // Fresh registrations know no target yet, whatever the cache holds.
  auto* s = t.survivor("1", {0, 300});
  m->rebuild_player_cache();
  EXPECT_FALSE(m->get_zombie_target(zs[0]).player);
  EXPECT_TRUE(std::isinf(m->get_zombie_target(zs[0]).distance));
  struct Batch {
    size_t from, to;
  } batches[] = {{0, 20}, {20, 40}, {40, 45}};
  for (const Batch& b : batches) {
    m->update_target_batch();
    // Counting from 0 and not from b.from also shows that a later batch leaves earlier targets in
    // place: after the second call 40 have one and 5 do not.
    EXPECT_EQ(targeted(zs, 0, b.to, m), int(b.to)) << b.from;
    EXPECT_EQ(targeted(zs, b.to, zs.size(), m), 0) << b.from;
  }
  EXPECT_NEAR(m->get_zombie_target(zs[0]).distance, 300.0, 1e-3);
  // The next pass starts at the first entry again: the dead are no targets.
  s->player_alive = false;
  m->rebuild_player_cache();
  m->update_target_batch();
  EXPECT_EQ(targeted(zs, 0, 20, m), 0);
  // Only entries 0 to 19 were looked at again; the other 25 still hold the survivor from the first
  // pass.
  EXPECT_EQ(targeted(zs, 20, 45, m), 25);
  EXPECT_TRUE(std::isinf(m->get_closest_player_distance({0, 0})));
}

TEST(ZombieTargets, NearestLivingSurvivorWithTheEarlierOneWinningATie) {
  zombie_test::OfflineTown t;
  ZombieManager* m = t.manager();
  Zombie* z = t.zombie({0, 0});
  auto* first = t.survivor("1", {100, 0});
  // Both stand 100 from the zombie, so distance alone cannot decide between them.
  auto* second = t.survivor("2", {-100, 0});
  auto* far = t.survivor("3", {0, 400});
  t.refresh_targets();
  EXPECT_EQ(m->get_zombie_target(z).player.get(), first->body);
  EXPECT_EQ(m->get_zombie_target(z).status.get(), first);
  first->player_alive = false;
  t.refresh_targets();
  EXPECT_EQ(m->get_zombie_target(z).player.get(), second->body);
  // From here the third survivor is 10 away and the second about 403.
  EXPECT_EQ(m->get_closest_player({0, 390}), far->body);
  EXPECT_NEAR(m->get_closest_player_distance({0, 0}), 100.0, 1e-3);
  // A zombie that never registered is answered at once.
  Zombie loose;
  loose.set_position({0, 350});
  EXPECT_EQ(m->get_zombie_target(&loose).player.get(), far->body);
}

TEST(ZombieTargets, AStatusChildComesBeforeTheSurvivorsOwnNode) {
  zombie_test::OfflineTown t;
  ZombieManager* m = t.manager();
  auto* s = t.survivor("1", {0, 0});
  s->is_sprinting = true;
  m->rebuild_player_cache();
  EXPECT_EQ(m->get_player_status(s->body), s);
  EXPECT_TRUE(m->is_player_sprinting(s->body));
  EXPECT_TRUE(m->is_player_alive(s->body));
  // A "Status" child speaks for the body; without its fields it is alive
  // and walking.
  auto* status = s->body->create_child<Node>("Status");
  m->rebuild_player_cache();
  EXPECT_EQ(m->get_player_status(s->body), status);
  // The survivor's own is_sprinting is still true, so a field missing from the child is not looked
  // up on the parent.
  EXPECT_FALSE(m->is_player_sprinting(s->body));
  EXPECT_TRUE(m->is_player_alive(s->body));
  // A body with neither counts as alive, never sprinting, without status.
  auto bare = std::make_unique<zombie_test::StandInBody>();
  Node* b = t.tree->get_root()->add_child(std::move(bare));
  m->rebuild_player_cache();
  EXPECT_EQ(m->get_player_status(b), nullptr);
  EXPECT_TRUE(m->is_player_alive(b));
  EXPECT_EQ(m->cached_player_count(), 2u);
  // The Status child has no damage field, so the 5.0 passed in comes back. Once the child is gone
  // the survivor's 20 counts, without a cache rebuild.
  EXPECT_DOUBLE_EQ(ZombieManager::attacker_damage(b, "1", 5.0), 5.0);
  s->body->remove_child(status)->queue_free();
  EXPECT_DOUBLE_EQ(ZombieManager::attacker_damage(b, "1", 5.0), 20.0);
  EXPECT_DOUBLE_EQ(ZombieManager::attacker_damage(b, "9", 5.0), 5.0);
}

TEST(ZombieTargets, AFreedZombieTakesItsEntrySoANewOneIsTargetedWithinOnePass) {
  zombie_test::OfflineTown t;
  ZombieManager* m = t.manager();
  t.survivor("1", {0, 0});
  // Entries left behind would fill 25 batches of 20, and the new zombie would have to wait for the
  // 26th.
  for (int i = 0; i < 500; ++i) {
    Zombie* z = t.zombie({50, 0});
    t.tree->advance_frames(1);
    z->queue_free();
    t.tree->advance_frames(1);
  }
  EXPECT_EQ(m->registered_count(), 0u);
  Zombie* z = t.zombie({50, 0});
  // One batch period (and one cache rebuild) later it has its target.
  t.run(ZombieManager::ZOMBIE_TARGET_UPDATE_INTERVAL + 2.0 / 60);
  EXPECT_TRUE(m->get_zombie_target(z).player);
  EXPECT_TRUE(z->target_player);
}

TEST(ZombieTargets, ADeadZombieKeepsItsLastTargetAndADeadSnapIsDropped) {
  zombie_test::OfflineTown t;
  ZombieManager* m = t.manager();
  auto* s = t.survivor("1", {0, 0});
  Zombie* dead = t.zombie({50, 0});
  Zombie* alive = t.zombie({60, 0});
  t.refresh_targets();
  dead->rpc_die();
  s->body->set_position({500, 0});
  t.refresh_targets();
  // No frame runs here, so nobody walks: 50 dates from before the move, and the living zombie
  // measures 500 - 60 = 440.
  EXPECT_NEAR(m->get_zombie_target(dead).distance, 50.0, 1e-3);
  EXPECT_NEAR(m->get_zombie_target(alive).distance, 440.0, 1e-3);
  // The queue gives up one entry per drain; a dead zombie's goes unsent.
  m->_global_chase_queue.push_back({dead, {}, 1});
  m->_global_chase_queue.push_back({alive, {}, 1});
  m->drain_chase_queue();
  EXPECT_EQ(m->_global_chase_queue.size(), 1u);
  EXPECT_EQ(dead->chase_snaps_sent() + alive->chase_snaps_sent(), 0);
  m->drain_chase_queue();
  EXPECT_EQ(alive->chase_snaps_sent(), 1);
}
