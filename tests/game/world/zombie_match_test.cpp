#include <gtest/gtest.h>

#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"
#include "game/zombie/zombie_services.h"
#include "tests/game/world/items_match.h"

using namespace items_match;
using game::Zombie;

// The real match root on three peers: the host's zombie decides from the
// survivors as they reach the host, and the other peers' copies wait.
TEST(ZombieMatch, TheHostsZombieChasesAClientsSurvivorTheCopiesWait) {
  game::register_zombie_scenes();
  ItemsMatch m({1, 2, 3});
  m.cluster.frame(30);
  // Bo (peer 3) walks away from the others on his own game.
  Vector2 away(900, -600);
  m.player(3, 3)->player_body->set_global_position(away);
  m.cluster.frame(30);
  PlayerBody* bo_on_host = m.player(1, 3)->player_body;
  ASSERT_LT(bo_on_host->get_global_position().distance_to(away), 1.0f);
  // The same zombie on every peer, the host its authority, as the spawn
  // manager makes it; it stands 120 from Bo, far from the others.
  std::map<int, Zombie*> zombie;
  for (int id : {1, 2, 3}) {
    Node2D* container = m.world[id]->create_child<Node2D>("zombies");
    zombie[id] = Zombie::spawn(container, "1_1", "civil", away + Vector2(120, 0), 1);
    ASSERT_TRUE(zombie[id]);
  }
  m.cluster.frame(150);
  Zombie* host = zombie[1];
  EXPECT_TRUE(host->is_chasing());
  EXPECT_EQ(host->target_player.get(), bo_on_host);
  EXPECT_EQ(host->target_player_status.get(), m.player(1, 3));
  EXPECT_LT(host->get_global_position().distance_to(away), 60.0f);
  EXPECT_GE(host->_shirt_idx, 0);
  for (int id : {2, 3}) {
    Zombie* copy = zombie[id];
    EXPECT_EQ(copy->get_global_position(), away + Vector2(120, 0)) << id;
    EXPECT_FALSE(copy->is_chasing()) << id;
    EXPECT_FALSE(copy->target_player) << id;
    EXPECT_EQ(copy->_shirt_idx, -1) << id;
    EXPECT_EQ(copy->_state_sequence, 0) << id;
    EXPECT_TRUE(game::ZombieManager::of(copy)->_global_chase_queue.empty()) << id;
  }
  // A dead survivor is no target: his death, as it reaches the host's copy.
  m.player(1, 3)->player_alive = false;
  m.cluster.frame(90);
  EXPECT_NE(host->target_player.get(), bo_on_host);
}
