// The remote-call test bed over three loopback peers: the lowest id spawns
// for everyone, copies follow their authority, and forged calls are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/prototypes/item_rpc_test.h"
#include "game/prototypes/prototype_scenes.h"
#include "game/zombie/zombie.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using namespace game;

namespace {
struct Bed {
  test::LoopbackCluster cluster{{1, 2, 3}};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  std::vector<Node*> scenes;

  explicit Bed(int max_items) {
    register_prototype_scenes();
    for (int id : cluster.ids()) {
      towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "rpc"));
      content().install(cluster.tree(id));
      auto scene = content().instantiate("ItemRPCteste");
      scene->get_node<RpcTestSpawner>("Spawner")->max_items = max_items;
      scenes.push_back(cluster.tree(id).get_root()->add_child_node(std::move(scene)));
    }
  }
  RpcTestSpawner* spawner(size_t i) const { return scenes[i]->get_node<RpcTestSpawner>("Spawner"); }
  RpcMovingObject* mover(size_t i) const { return scenes[i]->get_node<RpcMovingObject>("MovingObject"); }
  std::vector<Zombie*> zombies(size_t i) const {
    std::vector<Zombie*> out;
    for (Node* n : scenes[i]->get_children())
      if (auto* z = dynamic_cast<Zombie*>(n)) out.push_back(z);
    return out;
  }
  void run(double seconds) { cluster.frame(int(seconds * 60)); }
};
}  // namespace

TEST(ItemRpcTest, ThreeZombiesOnEveryPeerOwnedByTheLowestIdAndCopiesFollow) {
  Bed bed(3);
  bed.run(7.5);
  for (size_t i = 0; i < 3; ++i) {
    auto zs = bed.zombies(i);
    ASSERT_EQ(zs.size(), 3u) << "peer " << i + 1;
    EXPECT_EQ(bed.spawner(i)->spawned, 3);
    for (size_t k = 0; k < zs.size(); ++k) {
      EXPECT_EQ(zs[k]->get_multiplayer_authority(), 1);
      EXPECT_EQ(zs[k]->get_name(), bed.zombies(0)[k]->get_name());
    }
  }
  // No more than max_items, however long it runs.
  bed.run(4);
  EXPECT_EQ(bed.zombies(2).size(), 3u);

  // The moving object is the host's; the others never move it themselves
  // and show the host's last position.
  Vector2 start = bed.mover(0)->get_position();
  bed.run(1);
  Vector2 host_at = bed.mover(0)->get_position();
  EXPECT_GT(host_at.distance_to(start), 1.0f);
  bed.cluster.frame(1);
  for (size_t i = 1; i < 3; ++i)
    EXPECT_LT(bed.mover(i)->get_position().distance_to(bed.mover(0)->get_position()), 2.1f) << i;
}

TEST(ItemRpcTest, ForgedSpawnsAndPositionsAreRefused) {
  Bed bed(3);
  bed.run(0.5);
  ASSERT_EQ(bed.zombies(1).size(), 0u);
  LogCapture log;
  // Peer 2 spawns for itself, and peer 3 in the host's name: both refused
  // everywhere, on the sender too.
  bed.spawner(1)->rpc("_sync_spawn_item", Vector2(10, 10), int64_t(2));
  bed.spawner(2)->rpc("_sync_spawn_item", Vector2(20, 20), int64_t(1));
  // A non-finite position from the host is dropped too.
  bed.spawner(0)->rpc("_sync_spawn_item", Vector2(NAN, 0), int64_t(1));
  // A copy sends a position for the host's object.
  bed.mover(1)->rpc("_update_position", Vector2(5000, 5000));
  bed.cluster.frame(2);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bed.zombies(i).size(), 0u) << i;
    EXPECT_LT(bed.mover(i)->get_position().length(), 1000.0f) << i;
  }
  EXPECT_GE(log.count("spawn recusado"), 5u);
  EXPECT_GE(log.count("posição recusada"), 2u);
}

// Only the item's authority removes it, and then on every peer.
TEST(ItemRpcTest, TheAuthorityRemovesTheItemEverywhere) {
  Bed bed(0);
  bed.run(0.2);
  auto touch = [&](size_t i) {
    auto* item = bed.scenes[i]->get_node<RpcItemTest>("ItemTest");
    auto* body = bed.scenes[i]->create_child<CharacterBody2D>("survivor");
    body->add_to_group("player");
    body->set_collision_layer(layer_bit(1));
    body->add_shape(std::make_shared<CircleShape2D>(6.0f));
    body->set_global_position(item->get_global_position());
  };
  touch(1);
  bed.run(0.2);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(bed.scenes[i]->get_node_or_null("ItemTest"), nullptr) << i;
  touch(0);
  bed.run(0.2);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bed.scenes[i]->get_node_or_null("ItemTest"), nullptr) << i;
  EXPECT_TRUE(bed.zombies(0).empty());
}
