/*
 * Checks what zombies share between peers and what stays with each one. The first test joins three
 * scene trees in a loopback cluster, puts the same zombie and survivor in each, and compares the
 * host's zombie with its copies after two seconds. The second uses two unconnected towns to show
 * that each tree's manager keeps its own chase queue, chaser list and count of evaluations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::Zombie;

namespace {
struct Match {
  test::LoopbackCluster cluster{{1, 2, 3}};
  // Declared after cluster and therefore destroyed before it, as each town is built on a tree that
  // the cluster provides.
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  Match() {
    for (int id : cluster.ids()) towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "net"));
    cluster.frame(2);
  }
  // Takes an index, not a peer id: town(0) belongs to peer 1, the host.
  zombie_test::Town& town(size_t i) { return *towns[i]; }
  void run(double seconds) { cluster.frame(int(seconds * 60)); }
};
}  // namespace

TEST(ZombieNetwork, OnlyTheHostsZombieThinksTheCopiesFollow) {
  Match m;
  // The spawn manager's way: the same zombie on every peer, the host its authority.
  std::vector<Zombie*> copies;
  std::vector<zombie_test::StandInSurvivor*> survivors;
  for (size_t i = 0; i < 3; ++i) {
    copies.push_back(m.town(i).zombie({0, 0}, "civil", 1));
    survivors.push_back(m.town(i).survivor("2", {150, 0}));
  }
  std::vector<Vector2> start;
  for (Zombie* z : copies) start.push_back(z->get_global_position());
  m.run(2.0);
  Zombie* host = copies[0];
  EXPECT_TRUE(host->is_chasing());
  // The target must be the survivor in the host's own tree, not one of its namesakes on the other
  // peers.
  EXPECT_EQ(host->target_player.get(), survivors[0]->body);
  EXPECT_GT(host->get_global_position().distance_to(start[0]), 20.0f);
  for (size_t i = 1; i < 3; ++i) {
    Zombie* copy = copies[i];
    // Copies trail the host by what is still on its way, so they need only be near it.
    EXPECT_LT(copy->get_global_position().distance_to(host->get_global_position()), 30.0f) << i;
    EXPECT_FALSE(copy->is_chasing()) << i;
    EXPECT_FALSE(copy->target_player) << i;
    // Clothes are the authority's choice, which the copies take.
    EXPECT_EQ(copy->_shirt_idx, host->_shirt_idx) << i;
    EXPECT_EQ(copy->_pants_v, host->_pants_v) << i;
    // What the zombies share stays in each peer's own service.
    EXPECT_TRUE(m.town(i).manager()->_global_chase_queue.empty()) << i;
  }
  // One chase start sends one snap, and the sequence of 1 on each copy shows that it arrived and
  // was taken once.
  EXPECT_EQ(host->chase_snaps_sent(), 1);
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(copies[i]->_client_state_sequence, 1) << i;
  EXPECT_EQ(host->_state_sequence, 1);
}

TEST(ZombieNetwork, TwoTreesShareNoZombieState) {
  zombie_test::OfflineTown a("a"), b("b");
  for (int i = 0; i < 3; ++i) a.still_zombie({float(i) * 20, 0})->_transition_to_global_chasing();
  Zombie* other = b.still_zombie({0, 0});
  other->_transition_to_global_chasing();
  other->_update_horde_variations();
  EXPECT_EQ(a.manager()->_global_chase_queue.size(), 3u);
  EXPECT_EQ(b.manager()->_global_chase_queue.size(), 1u);
  // Each chase start evaluates once, and no frame has run to reset the counters, so they equal the
  // number of chasers started in each tree.
  EXPECT_EQ(a.manager()->_global_lod_updates_this_frame, 3);
  EXPECT_EQ(b.manager()->_global_lod_updates_this_frame, 1);
  ASSERT_EQ(b.manager()->_horde_all_chasers_cache.size(), 1u);
  EXPECT_EQ(b.manager()->_horde_all_chasers_cache.front().get(), other);
  for (const auto& ref : a.manager()->_horde_all_chasers_cache) EXPECT_EQ(ref->get_tree(), a.tree);
  // Six chase starts between two drains: five evaluate at once.
  for (int i = 0; i < 3; ++i) a.still_zombie({float(i) * 20, 50})->_transition_to_global_chasing();
  EXPECT_EQ(a.manager()->_global_lod_updates_this_frame, Zombie::MAX_LOD_UPDATES_PER_FRAME);
  a.tree->advance_frames(1);
  // A single frame clears the count, which gives the next chase starts the full budget again.
  EXPECT_EQ(a.manager()->_global_lod_updates_this_frame, 0);
}
