#include <gtest/gtest.h>

#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/death_drops.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"
#include "game/zombie/zombie_services.h"
#include "tests/game/world/items_match.h"
#include "tests/support/wall_tiles.h"

using namespace items_match;
using game::Zombie;

// The real match root on three peers: the host's zombie decides from the
// survivors as they reach the host, and the other peers' copies follow its
// stream without thinking.
TEST(ZombieMatch, TheHostsZombieChasesAClientsSurvivorTheCopiesFollow) {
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
    // Shown a fifth of a second behind the host's.
    EXPECT_LT(copy->get_global_position().distance_to(host->get_global_position()), 30.0f) << id;
    EXPECT_EQ(copy->_client_state_sequence, 1) << id;
    EXPECT_FALSE(copy->is_chasing()) << id;
    EXPECT_FALSE(copy->target_player) << id;
    // The host's colours, sent once.
    EXPECT_EQ(copy->_shirt_idx, host->_shirt_idx) << id;
    EXPECT_TRUE(copy->_colors_applied) << id;
    EXPECT_EQ(copy->_state_sequence, 0) << id;
    EXPECT_TRUE(game::ZombieManager::of(copy)->_global_chase_queue.empty()) << id;
  }
  // A dead survivor is no target: his death, as it reaches the host's copy.
  m.player(1, 3)->player_alive = false;
  m.cluster.frame(90);
  EXPECT_NE(host->target_player.get(), bo_on_host);
}

namespace {
// The same zombie on every peer, the host its authority.
std::map<int, Zombie*> zombie_everywhere(ItemsMatch& m, const std::string& id, Vector2 at) {
  std::map<int, Zombie*> z;
  for (int peer : {1, 2, 3}) {
    Node2D* container = m.world[peer]->get_node<Node2D>("zombies");
    if (!container) container = m.world[peer]->create_child<Node2D>("zombies");
    z[peer] = Zombie::spawn(container, id, "civil", at, 1);
  }
  return z;
}
}  // namespace

TEST(ZombieMatch, ASurvivorIsBittenByHisOwnPeersCopyAloneOverALossyLink) {
  game::register_zombie_scenes();
  ItemsMatch m({1, 2, 3});
  m.cluster.hub().set_conditions({4, 0.05, 0.0});
  m.cluster.frame(30);
  // Bo stands still beside a zombie that stands still too.
  Vector2 at(900, -600);
  m.player(3, 3)->player_body->set_global_position(at);
  m.cluster.frame(30);
  auto z = zombie_everywhere(m, "1_7", at + Vector2(4, 0));
  for (auto& [peer, zombie] : z) {
    zombie->speed = zombie->speed_min = zombie->speed_max = 0;
    zombie->random_move_speed = 0;
  }
  float before = m.player(3, 3)->health;
  m.cluster.frame(600);
  // Ten seconds, a bite every one to three: from Bo's own copy only.
  EXPECT_EQ(z[1]->bites_sent, 0);
  EXPECT_EQ(z[2]->bites_sent, 0);
  EXPECT_GE(z[3]->bites_sent, 3);
  EXPECT_LE(z[3]->bites_sent, 10);
  EXPECT_LT(m.player(3, 3)->health, before);
  // Every peer heard each bite once.
  for (int peer : {1, 2}) EXPECT_EQ(z[peer]->sounds_heard["bite"], z[3]->bites_sent) << peer;
}

TEST(ZombieMatch, AKillIsOneDeathEverywhereAndTheHostRollsTheDropsOnce) {
  game::register_zombie_scenes();
  ItemsMatch m({1, 2, 3});
  m.cluster.frame(30);
  auto z = zombie_everywhere(m, "1_8", Vector2(-3000, 3000));
  for (auto& [peer, zombie] : z) {
    // Everything it has drops.
    zombie->death_drops.clear();
    zombie->death_drops.push_back(game::DeathDrops::entry("itens/textures/food/chips.png", 0, 1, 1.0));
  }
  m.cluster.frame(10);
  size_t items_before = m.items(2).size();
  // Two clients hit it in the same frame: the second finds it dead.
  z[2]->rpc("receive_damage", std::string("2"), 30.0, Vector2(1, 0), false);
  z[3]->rpc("receive_damage", std::string("3"), 30.0, Vector2(1, 0), false);
  m.cluster.frame(60);
  for (int peer : {1, 2, 3}) {
    EXPECT_TRUE(z[peer]->is_dead) << peer;
    EXPECT_EQ(m.items(peer).size(), items_before + 1) << peer;
  }
}

TEST(ZombieMatch, AShotInClearSightWithinAThousandSendsTheZombieAfterTheShooter) {
  game::register_zombie_scenes();
  ItemsMatch m({1, 2, 3});
  m.cluster.frame(30);
  Vector2 bo(2000, 2000);
  m.player(3, 3)->player_body->set_global_position(bo);
  m.cluster.frame(30);
  // 1000 away: heard; 1001: not; 600 away behind a wall: not.
  auto near = zombie_everywhere(m, "1_9", bo + Vector2(1000, 0));
  auto far = zombie_everywhere(m, "1_10", bo + Vector2(0, 1001));
  auto walled = zombie_everywhere(m, "1_11", bo + Vector2(-600, 0));
  auto* walls = m.world[1]->create_child<engine::TileMapLayer>("walls");
  walls->set_tile_set(engine::test::wall_tiles());
  // On the ray from the zombie's feet to the shot.
  walls->set_cell(walls->local_to_map(bo + Vector2(-300, 11)), 0, {0, 0});
  m.cluster.frame(5);
  for (auto* z : {near[1], far[1], walled[1]}) {
    z->random_move_speed = 0;
    z->follow_distance = z->sprint_follow_distance = 1;
  }
  near[1]->set_global_position(bo + Vector2(1000, 0));
  far[1]->set_global_position(bo + Vector2(0, 1001));
  walled[1]->set_global_position(bo + Vector2(-600, 0));
  for (Zombie* z : {near[1], far[1], walled[1]}) z->rpc("alert_to_gunshot", std::string("3"), bo);
  m.cluster.frame(3);
  EXPECT_TRUE(near[1]->is_chasing());
  EXPECT_EQ(near[1]->target_player.get(), m.player(1, 3)->player_body);
  EXPECT_FALSE(far[1]->is_chasing());
  EXPECT_FALSE(walled[1]->is_chasing());
  EXPECT_FALSE(walled[1]->_gunshot_target_override);
  // The override holds the shooter for 15 s.
  EXPECT_NEAR(near[1]->_gunshot_override_timer, Zombie::GUNSHOT_OVERRIDE_DURATION, 0.2);
}

TEST(ZombieMatch, AClientsSurvivorFearsACopyHeSeesNearHim) {
  game::register_zombie_scenes();
  ItemsMatch m({1, 2, 3});
  m.cluster.frame(30);
  Vector2 at(-900, 700);
  m.player(3, 3)->player_body->set_global_position(at);
  m.cluster.frame(30);
  auto z = zombie_everywhere(m, "1_11", at + Vector2(40, 10));
  for (auto& [peer, zombie] : z) {
    zombie->speed = zombie->speed_min = zombie->speed_max = 0;
    zombie->random_move_speed = 0;
  }
  m.cluster.frame(240);
  ASSERT_TRUE(z[3]->is_raycast_hitting);
  EXPECT_GE(m.player(3, 3)->panic, 10.0f);
}
