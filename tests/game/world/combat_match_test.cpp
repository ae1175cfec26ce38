// Swings and shots over three loopback peers with the real match root,
// zombies, hands and shells: a hit lands once on every peer, the host
// alerts the horde for a client's shot, and only the shooter may ask it.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/world/chunk_map_loader.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"
#include "game/zombie/zombie.h"
#include "tests/game/world/items_match.h"

using namespace items_match;
using game::Zombie;

namespace {
const char* SHOTGUN = "itens/textures/guns/shotgun.png";

struct CombatMatch : ItemsMatch {
  CombatMatch() : ItemsMatch({1, 2, 3}) {
    game::register_zombie_scenes();
    cluster.frame(30);
  }
  // The survivor of `peer` at `at` facing `facing`, on every peer.
  void put(int peer, Vector2 at, Vector2 facing) {
    for (int on : ids_) player(on, peer)->player_body->set_global_position(at);
    player(peer, peer)->previous_motion = facing;
    cluster.frame(5);
  }
  // A zombie on every peer, the host its authority, standing still.
  std::map<int, Zombie*> zombie(const std::string& id, Vector2 at) {
    std::map<int, Zombie*> z;
    for (int peer : ids_) {
      Node2D* container = world[peer]->get_node<Node2D>("zombies");
      if (!container) container = world[peer]->create_child<Node2D>("zombies");
      z[peer] = Zombie::spawn(container, id, "civil", at, 1);
      z[peer]->speed = z[peer]->speed_min = z[peer]->speed_max = 0;
      z[peer]->random_move_speed = 0;
      z[peer]->follow_distance = z[peer]->sprint_follow_distance = 1;
    }
    cluster.frame(3);
    for (auto& [peer, each] : z) each->set_global_position(at);
    return z;
  }
  game::HandSlot* hand_slot(int peer) { return dynamic_cast<game::HandSlot*>(hand(peer)); }
  // A loaded, cocked shotgun in the peer's hand, equipped on every peer.
  void arm_shotgun(int peer, int shells) {
    hand_slot(peer)->update_from_network(SHOTGUN, 1, 77, shells, true);
    cluster.frame(5);
  }
  void press(int peer, double held, bool shotgun) {
    Player* p = player(peer, peer);
    shotgun ? p->start_charge_shotgun() : p->start_charge();
    for (int i = 0; i < int(held * 60 + 0.5); ++i) cluster.frame(1);
    shotgun ? p->release_charge_shotgun() : p->release_charge();
  }
};
}  // namespace

TEST(CombatMatch, OnePunchLandsOnceOnEveryPeer) {
  CombatMatch m;
  const Vector2 at(1500, -800);
  m.put(2, at, Vector2(0, 1));
  auto z = m.zombie("1_40", at + Vector2(0, 10));
  const int before = z[1]->health;
  m.press(2, 0.1, false);
  m.cluster.frame(60);
  for (int peer : {1, 2, 3}) EXPECT_EQ(z[peer]->health, before - 4) << peer;
  EXPECT_EQ(m.player(2, 2)->melee().hit_tests(), 1);
  EXPECT_EQ(m.player(1, 2)->melee().hit_tests(), 0);
}

TEST(CombatMatch, AClientsShotAlertsTheHordeThroughTheHostWithinSixHundred) {
  CombatMatch m;
  const Vector2 at(-2500, 1800);
  m.put(2, at, Vector2(-1, 0));
  m.arm_shotgun(2, 2);
  for (int peer : {1, 2, 3}) ASSERT_TRUE(m.player(peer, 2)->is_shotgun_equipped) << peer;
  auto near = m.zombie("1_41", at + Vector2(599, 0));
  auto far = m.zombie("1_42", at + Vector2(601, 0));
  DebugLog d;
  m.press(2, 0.3, true);
  m.cluster.frame(5);
  EXPECT_TRUE(near[1]->is_chasing());
  EXPECT_EQ(near[1]->target_player.get(), m.player(1, 2)->player_body);
  EXPECT_FALSE(far[1]->is_chasing());
  // The shot used its shell and left the casing for the pump.
  game::HandSlot* h = m.hand_slot(2);
  EXPECT_EQ(h->current_ammo, 1);
  EXPECT_FALSE(h->shotgun_cocked);
  EXPECT_TRUE(h->spent_shell_available);
  EXPECT_EQ(d.log.count("alerta de tiro recusado"), 0u);
}

TEST(CombatMatch, AnAlertInAnotherPlayersNameIsRefused) {
  CombatMatch m;
  const Vector2 at(2600, 2600);
  m.put(2, at, Vector2(0, 1));
  auto z = m.zombie("1_43", at + Vector2(200, 0));
  LogCapture log;
  // Peer 3 tries to send the horde after peer 2, from either survivor's node.
  m.player(3, 3)->rpc_id(1, "_server_alert_zombies_to_gunshot", std::string("2"), at);
  m.player(3, 2)->rpc_id(1, "_server_alert_zombies_to_gunshot", std::string("2"), at);
  m.cluster.frame(5);
  EXPECT_FALSE(z[1]->is_chasing());
  EXPECT_EQ(log.count("alerta de tiro recusado"), 2u);
  // And a peer that is not the host does nothing with one.
  m.player(3, 3)->rpc_id(2, "_server_alert_zombies_to_gunshot", std::string("3"), at);
  m.cluster.frame(5);
  EXPECT_FALSE(z[1]->is_chasing());
}

// The shells through the pump and the trigger (the hand keeps them):
// each row's state, then a pump or a shot.
TEST(CombatMatch, ShellStatesThroughPumpAndShot) {
  struct Row {
    const char* state;
    bool cocked, spent;
    int shells;
    // after a pump
    int pump_shells;
    bool pump_cocked, pump_spent;
    int pump_drops;
    // after a shot
    int shot_shells;
    bool shot_cocked, shot_spent;
  } rows[] = {
      {"cocked, shells, no casing", true, false, 3, 2, true, false, 1, 2, false, true},
      {"not cocked, casing, shells", false, true, 3, 3, true, false, 0, 3, false, true},
      {"not cocked, casing, empty", false, true, 0, 0, true, false, 0, 0, false, true},
      {"cocked, empty", true, false, 0, 0, true, false, 0, 0, true, false},
      // The casing is ejected and no live shell is lost with it.
      {"cocked, casing, shells", true, true, 3, 3, true, false, 0, 2, false, true},
  };
  for (const Row& r : rows) {
    for (bool pump : {true, false}) {
      CombatMatch m;
      m.put(2, Vector2(3000, -3000), Vector2(0, 1));
      m.arm_shotgun(2, r.shells);
      game::HandSlot* h = m.hand_slot(2);
      h->shotgun_cocked = r.cocked;
      h->spent_shell_available = r.spent;
      size_t items = m.items(1).size();
      m.press(2, pump ? 0.1 : 0.3, true);
      m.cluster.frame(45);
      std::string what = std::string(r.state) + (pump ? " / pump" : " / shot");
      EXPECT_EQ(h->current_ammo, pump ? r.pump_shells : r.shot_shells) << what;
      EXPECT_EQ(h->shotgun_cocked, pump ? r.pump_cocked : r.shot_cocked) << what;
      EXPECT_EQ(h->spent_shell_available, pump ? r.pump_spent : r.shot_spent) << what;
      EXPECT_EQ(m.items(1).size(), items + (pump ? size_t(r.pump_drops) : 0u)) << what;
      EXPECT_FALSE(m.player(2, 2)->is_pumping) << what;
    }
  }
}

// A client's pellet over two bear traps springs both on every peer, by the
// host's word, and hits the zombie behind them, which every peer hurts.
TEST(CombatMatch, APelletSpringsTwoTrapsOnEveryPeerAndHitsTheZombieBehind) {
  static bool loader = (TileSetLoader::install(content()), true);
  (void)loader;
  CombatMatch m;
  for (int id : {1, 2, 3})
    m.world[id]->get_node<TileMapLayer>("floor_object_layer")
        ->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor_objects"));
  const Vector2i near_cell(4, 4), far_cell(6, 6);
  for (Vector2i cell : {near_cell, far_cell})
    ASSERT_TRUE(m.world[1]->place_bear_trap(cell, ItemRecord::make(ItemCatalogue::BEAR_TRAP, int64_t(0), int64_t(1))));
  m.cluster.frame(5);
  auto* layer = m.world[1]->get_node<TileMapLayer>("floor_object_layer");
  const Vector2 first = layer->to_global(layer->map_to_local(near_cell));
  const Vector2 second = layer->to_global(layer->map_to_local(far_cell));
  const Vector2 dir = (second - first).normalized();
  // The muzzle 40 before the first trap, the zombie 60 beyond the second.
  m.put(2, first - dir * 40.0f - game::PlayerShotgun::MUZZLE_OFFSET, dir);
  auto z = m.zombie("1_44", second + dir * 60.0f - Vector2(0, 4));
  // Tough enough to live through the pellet, so every peer shows the wound.
  for (auto& [peer, each] : z) each->health = 500;
  const int before = 500;
  m.arm_shotgun(2, 2);
  m.press(2, 0.3, true);
  m.cluster.frame(10);
  EXPECT_EQ(m.player(2, 2)->shotgun().last_shot().traps_sprung, 2);
  EXPECT_EQ(m.player(2, 2)->shotgun().last_shot().zombie_hits, 1);
  for (int peer : {1, 2, 3}) {
    for (Vector2i cell : {near_cell, far_cell}) {
      Node* trap = m.world[peer]->find_bear_trap(cell);
      ASSERT_TRUE(trap) << peer;
      EXPECT_TRUE(trap->get("activated").as_bool()) << "peer " << peer << " cell " << cell.to_string();
    }
    EXPECT_LT(z[peer]->health, before) << peer;
    EXPECT_EQ(z[peer]->health, z[1]->health) << peer;
  }
}
