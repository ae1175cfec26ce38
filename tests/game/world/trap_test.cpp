// Bear traps over three loopback peers with the real match root, the real
// trap scene on the object layer and survivors whose damage, bleeding and
// fainting are stand-ins that count: the host settles every trap.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/items/bear_trap.h"
#include "game/items/hand_slot.h"
#include "game/items/inventory_scene.h"
#include "game/items/item_catalogue.h"
#include "game/world/chunk_map_loader.h"
#include "tests/game/world/items_match.h"

using namespace items_match;

namespace {
const char* TRAP = ItemCatalogue::BEAR_TRAP;

// The survivor's own damage, bleeding and fainting, as they will be offered.
class CountingSurvivor : public Player {
  HT_OBJECT(CountingSurvivor, Player)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_method("take_damage", &CountingSurvivor::take_damage);
    info.bind_method("increase_bleed", &CountingSurvivor::increase_bleed);
    info.bind_method("force_faint", &CountingSurvivor::force_faint);
  }
  int hits = 0, faints = 0;
  int64_t attacker = 0;
  void take_damage(double amount, int64_t attacker_id, bool) {
    health -= float(amount);
    attacker = attacker_id;
    ++hits;
  }
  void increase_bleed(int64_t amount) {
    health -= 3;
    bleed = std::min(100.0f, bleed + float(amount));
  }
  void force_faint() { ++faints; }
};

// A zombie as the trap meets it: a body of "zombie_ai" owned by the host
// that dies on every peer.
class StandInZombie : public CharacterBody2D {
  HT_OBJECT(StandInZombie, CharacterBody2D)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("is_dead", &StandInZombie::is_dead);
    info.bind_rpc("rpc_die_with_dir", &StandInZombie::rpc_die_with_dir,
                  {RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE});
  }
  StandInZombie() : CharacterBody2D("Z1") {
    add_to_group("zombie_ai");
    set_collision_layer(layer_bit(2));
    set_collision_mask(0);
    add_shape(std::make_shared<CircleShape2D>(8.0f));
  }
  bool is_dead = false;
  int deaths = 0;
  Vector2 fell;
  void rpc_die_with_dir(Vector2 dir, bool skip_blood) {
    if (is_dead) return;
    is_dead = true;
    fell = dir;
    ++deaths;
  }
};

struct TrapMatch : ItemsMatch {
  // The survivor scene with counting survivors, for this match only.
  static std::vector<int> with_survivors(std::vector<int> ids) {
    static bool loader = (TileSetLoader::install(content()), true);
    (void)loader;
    register_scenes();
    content().register_scene(Player::SCENE_PATH, [] {
      return std::unique_ptr<Node>(build_survivor_scene(std::make_unique<CountingSurvivor>()));
    });
    return ids;
  }
  explicit TrapMatch(std::vector<int> ids = {1, 2, 3}) : ItemsMatch(with_survivors(ids)) {
    for (int id : ids)
      objects(id)->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor_objects"));
    cluster.frame(2);
  }
  ~TrapMatch() { register_survivor_scene(); }
  TileMapLayer* objects(int on) { return world[on]->get_node<TileMapLayer>("floor_object_layer"); }
  CountingSurvivor* survivor(int on, int peer) { return dynamic_cast<CountingSurvivor*>(player(on, peer)); }
  BearTrap* trap(int on, Vector2i cell) { return dynamic_cast<BearTrap*>(world[on]->find_bear_trap(cell)); }
  Vector2 centre(Vector2i cell) { return objects(1)->map_to_local(cell); }
  // The survivor with its feet at a point, on every peer (as the body's sync
  // would bring it).
  void put(int peer, Vector2 feet) {
    for (int on : ids_)
      if (Player* p = player(on, peer)) p->player_body->set_global_position(feet - HandSlot::FOOT_OFFSET);
  }
  // The host places a trap through its own hand's road.
  void host_trap(Vector2i cell) {
    ASSERT_TRUE(world[1]->place_bear_trap(cell, ItemRecord::make(TRAP, int64_t(0), int64_t(1))));
    cluster.frame(3);
  }
  HandSlot* hand_slot(int peer) { return dynamic_cast<HandSlot*>(hand(peer)); }
  void press_interact(int peer) {
    InputEventAction e("interact", true);
    cluster.tree(peer).push_input(e);
  }
};

}  // namespace

TEST(BearTraps, PlacedUnderTheFeetItWaitsForThePlacerToStepOffThenArms) {
  TrapMatch m;
  const Vector2i cell(4, 7);
  m.put(2, m.centre(cell));
  m.hand_slot(2)->update_from_network(TRAP, 1, 77);
  m.hand_slot(2)->press_action();
  m.cluster.frame(60 * 5 + 6);
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(m.objects(id)->get_cell_source_id(cell), 1) << "peer " << id;
    ASSERT_TRUE(m.trap(id, cell)) << "peer " << id;
  }
  EXPECT_FALSE(m.hand(2)->has_item());
  LogCapture log;
  m.cluster.frame(66);
  BearTrap* own = m.trap(2, cell);
  EXPECT_TRUE(own->safe_time_elapsed);
  EXPECT_FALSE(own->is_functional);
  EXPECT_TRUE(log.contains("Armadilha aguardando jogador sair"));
  EXPECT_EQ(m.survivor(2, 2)->hits, 0);
  // Leaving counts the same bodies as entering, whatever their names.
  m.player(2, 2)->player_body->set_name("renamed_body");
  m.put(2, m.centre(cell) + Vector2(200, 0));
  m.cluster.frame(3);
  EXPECT_TRUE(own->is_functional);
  // A press on the open trap takes nothing.
  m.put(2, m.centre(cell));
  m.cluster.frame(2);
  EXPECT_FALSE(own->try_pickup());
}

TEST(BearTraps, AZombieInAnArmedTrapDiesOnEveryPeerWithOneSnapEach) {
  TrapMatch m;
  const Vector2i cell(-3, 5);
  DebugLog d;
  m.host_trap(cell);
  m.cluster.frame(70);
  for (int id : {1, 2, 3}) ASSERT_TRUE(m.trap(id, cell)->is_functional) << "peer " << id;
  EXPECT_EQ(d.log.count("[BearTrap] armando"), 3u);
  // A dead zombie's body does nothing; a living one springs it on the host.
  std::map<int, StandInZombie*> dead, zombie;
  for (int id : {1, 2, 3}) {
    dead[id] = m.world[id]->add_child(std::make_unique<StandInZombie>());
    dead[id]->set_name("Z0");
    dead[id]->is_dead = true;
    dead[id]->set_global_position(m.centre(cell));
  }
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) EXPECT_FALSE(m.trap(id, cell)->activated) << "peer " << id;
  for (int id : {1, 2, 3}) {
    zombie[id] = m.world[id]->add_child(std::make_unique<StandInZombie>());
    zombie[id]->set_global_position(m.centre(cell));
  }
  m.cluster.frame(4);
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(m.trap(id, cell)->activated) << "peer " << id;
    EXPECT_EQ(zombie[id]->deaths, 1) << "peer " << id;
    EXPECT_EQ(zombie[id]->fell, Vector2(0, 1)) << "peer " << id;
    EXPECT_EQ(d.log.count("[BearTrap] disparo em " + cell.to_string() + " no peer " + std::to_string(id)), 1u);
  }
}

TEST(BearTraps, TwoSurvivorsSteppingInOneFrameLeaveOneHurt) {
  TrapMatch m;
  const Vector2i cell(9, 2);
  m.host_trap(cell);
  m.cluster.frame(70);
  m.put(2, m.centre(cell));
  m.put(3, m.centre(cell));
  m.cluster.frame(4);
  int hurt = 0;
  for (int peer : {2, 3}) {
    CountingSurvivor* s = m.survivor(peer, peer);
    hurt += s->hits;
    if (s->hits == 0) continue;
    EXPECT_LE(s->health, 100 - 23);
    EXPECT_GE(s->bleed, 40);
    EXPECT_EQ(s->faints, 1);
    EXPECT_EQ(s->attacker, -1);
    EXPECT_EQ(m.trap(peer, cell)->player_in_area.get(), s->player_body);
  }
  EXPECT_EQ(hurt, 1);
  // Nobody else's copy hurts anyone.
  for (int on : {1, 2, 3})
    for (int peer : {1, 2, 3})
      if (on != peer) {
        EXPECT_EQ(m.survivor(on, peer)->hits, 0) << "copy of " << peer << " on " << on;
      }
  for (int id : {1, 2, 3}) EXPECT_TRUE(m.trap(id, cell)->activated) << "peer " << id;
  EXPECT_EQ(m.world[1]->pending_trap_request_count() + m.world[2]->pending_trap_request_count() +
                m.world[3]->pending_trap_request_count(),
            0u);
}

TEST(BearTraps, TwoTakersOfASprungTrapLeaveOneHolderAndNoTrap) {
  TrapMatch m;
  const Vector2i cell(6, -4);
  m.host_trap(cell);
  m.cluster.frame(70);
  // A shot through it springs it without a victim.
  m.world[1]->notify_bear_trap_activated(cell);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) ASSERT_TRUE(m.trap(id, cell)->activated) << "peer " << id;
  m.put(2, m.centre(cell));
  m.put(3, m.centre(cell));
  m.cluster.frame(3);
  // Too early: nothing is asked.
  EXPECT_FALSE(m.trap(2, cell)->try_pickup());
  m.cluster.frame(120);
  m.press_interact(2);
  m.press_interact(3);
  m.cluster.frame(4);
  int holders = 0;
  for (int peer : {2, 3}) holders += m.hand(peer)->has_item() && m.hand(peer)->get_item_path() == TRAP;
  EXPECT_EQ(holders, 1);
  for (int id : {1, 2, 3}) {
    EXPECT_FALSE(m.trap(id, cell)) << "peer " << id;
    EXPECT_EQ(m.objects(id)->get_cell_source_id(cell), -1) << "peer " << id;
  }
}

TEST(BearTraps, TwoPlacersOnOneCellMakeOneTrapAndSpendOneItem) {
  TrapMatch m;
  const Vector2i cell(-5, -5);
  for (int peer : {2, 3}) {
    m.put(peer, m.centre(cell));
    m.hand_slot(peer)->update_from_network(TRAP, 1, 10 + peer);
  }
  m.cluster.frame(2);
  EXPECT_TRUE(m.hand_slot(2)->place_bear_trap(TRAP));
  EXPECT_TRUE(m.hand_slot(3)->place_bear_trap(TRAP));
  m.cluster.frame(4);
  int kept = 0;
  for (int peer : {2, 3}) kept += m.hand(peer)->has_item() && m.hand(peer)->get_item_path() == TRAP;
  EXPECT_EQ(kept, 1);
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(m.objects(id)->get_used_cells().size(), 1u) << "peer " << id;
    EXPECT_TRUE(m.trap(id, cell)) << "peer " << id;
    EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
  }
  // An occupied cell under the feet keeps the item in the hand, asking nothing.
  HandSlot* again = m.hand_slot(kept && m.hand(2)->has_item() ? 2 : 3);
  EXPECT_FALSE(again->place_bear_trap(TRAP));
  EXPECT_TRUE(again->has_item());
  // Another peer's placing for this hand is refused.
  LogCapture log;
  again->rpc_id(1, "_rpc_place_bear_trap", std::string(TRAP));
  m.cluster.frame(2);
  EXPECT_TRUE(log.contains("_rpc_place_bear_trap"));
}

TEST(BearTraps, ATakerWhoseSlotsFilledDropsTheTrapAtItsFeetAndALateJoinerSeesItSprung) {
  TrapMatch m;
  const Vector2i taken(3, 0), sprung(8, 0);
  m.host_trap(taken);
  m.host_trap(sprung);
  m.cluster.frame(70);
  m.world[1]->notify_bear_trap_activated(taken);
  m.world[1]->notify_bear_trap_activated(sprung);
  m.cluster.frame(3);
  m.put(2, m.centre(taken));
  m.cluster.frame(125);
  ASSERT_TRUE(m.trap(2, taken)->try_pickup());
  m.fill_inventory(2, "itens/textures/food/apple.png");
  m.cluster.frame(6);
  for (int id : {1, 2, 3}) {
    EXPECT_FALSE(m.trap(id, taken)) << "peer " << id;
    ASSERT_EQ(m.items(id).size(), 1u) << "peer " << id;
    EXPECT_EQ(m.items(id)[0]->get_texture_path(), TRAP);
  }
  DebugLog d;
  m.join(4);
  m.objects(4)->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor_objects"));
  m.lobby_changed({1, 2, 3, 4});
  m.cluster.frame(60);
  BearTrap* late = m.trap(4, sprung);
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->activated);
  EXPECT_TRUE(late->get_node<CanvasItem>("trap_closed")->is_visible());
  EXPECT_FALSE(late->get_node<CanvasItem>("trap_open")->is_visible());
  EXPECT_EQ(d.log.count("[BearTrap] armando em " + sprung.to_string() + " no peer 4"), 0u);
  EXPECT_EQ(m.items(4).size(), 1u);
}

// The host grants a request and dies with its last word delivered to some
// peers only: the requester's item is spent once and the trap stands (or
// is gone) on every peer that remains, whoever heard what.
namespace {
struct HostLeaves {
  int requester;
  std::vector<int> heard;
  bool new_host_last = false;
};
const HostLeaves HOST_LEAVES[] = {
    {3, {2}},  // the new host heard the grant, the requester did not
    {2, {3}},  // the requester is the new host; only the other peer heard
    {3, {}},   // nobody heard: the new host decides anew
    {3, {3}},  // the requester heard, the new host did not
    {2, {2}},  // the requester is the new host and heard; the other did not
    {3, {2}, true},  // as the first, the new host learning it is the host last
};
}  // namespace

TEST(BearTraps, APlacingGrantedAsTheHostLeavesSpendsTheItemOnceForOneTrap) {
  for (const HostLeaves& c : HOST_LEAVES) {
    SCOPED_TRACE("requester " + std::to_string(c.requester) + ", heard by " + std::to_string(c.heard.size()) +
                 (c.new_host_last ? ", new host last" : ""));
    TrapMatch m;
    const Vector2i cell(2, 6);
    m.put(c.requester, m.centre(cell));
    m.hand_slot(c.requester)->update_from_network(TRAP, 1, 40);
    m.cluster.frame(2);
    ASSERT_TRUE(m.hand_slot(c.requester)->place_bear_trap(TRAP));
    m.cluster.tree(c.requester).iteration(1.0 / 60.0);
    m.host_acts_then_leaves(c.heard, c.new_host_last);
    m.cluster.frame(45);  // a new host settles its own requests after 0.5 s
    for (int id : {2, 3}) {
      EXPECT_TRUE(m.trap(id, cell)) << "peer " << id;
      EXPECT_EQ(m.objects(id)->get_used_cells().size(), 1u) << "peer " << id;
      EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
      EXPECT_EQ(m.world[id]->pending_trap_request_count(), 0u) << "peer " << id;
    }
    EXPECT_FALSE(m.hand(c.requester)->has_item());
    // Nothing comes back later either.
    m.cluster.frame(60 * 6);
    EXPECT_FALSE(m.hand(c.requester)->has_item());
    for (int id : {2, 3}) EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
  }
}

TEST(BearTraps, ATrapTakenAsTheHostLeavesEndsInOneHandAndNowhereElse) {
  for (const HostLeaves& c : HOST_LEAVES) {
    SCOPED_TRACE("requester " + std::to_string(c.requester) + ", heard by " + std::to_string(c.heard.size()) +
                 (c.new_host_last ? ", new host last" : ""));
    TrapMatch m;
    const Vector2i cell(-2, 3);
    m.host_trap(cell);
    m.cluster.frame(70);
    m.world[1]->notify_bear_trap_activated(cell);
    m.cluster.frame(3);
    m.put(c.requester, m.centre(cell));
    m.cluster.frame(125);
    ASSERT_TRUE(m.trap(c.requester, cell)->try_pickup());
    m.cluster.tree(c.requester).iteration(1.0 / 60.0);
    m.host_acts_then_leaves(c.heard, c.new_host_last);
    m.cluster.frame(45);  // a new host settles its own requests after 0.5 s
    for (int id : {2, 3}) {
      EXPECT_FALSE(m.trap(id, cell)) << "peer " << id;
      EXPECT_EQ(m.objects(id)->get_cell_source_id(cell), -1) << "peer " << id;
      EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
    }
    EXPECT_EQ(m.hand(c.requester)->get_item_path(), TRAP);
    int other = c.requester == 2 ? 3 : 2;
    EXPECT_FALSE(m.hand(other)->has_item());
  }
}

// Two placers on one cell; the host grants the first and dies with only that
// placer hearing it, while the other becomes the host: one trap, one item
// spent, the other item back in its hand.
TEST(BearTraps, TwoPlacersAsTheHostLeavesMakeOneTrapAndSpendOneItem) {
  TrapMatch m;
  const Vector2i cell(-6, 2);
  for (int peer : {2, 3}) {
    m.put(peer, m.centre(cell));
    m.hand_slot(peer)->update_from_network(TRAP, 1, 20 + peer);
  }
  m.cluster.frame(2);
  for (int peer : {3, 2}) ASSERT_TRUE(m.hand_slot(peer)->place_bear_trap(TRAP));
  for (int peer : {3, 2}) m.cluster.tree(peer).iteration(1.0 / 60.0);
  m.host_acts_then_leaves({3});
  m.cluster.frame(45);
  EXPECT_FALSE(m.hand(3)->has_item());
  EXPECT_EQ(m.hand(2)->get_item_path(), TRAP);
  for (int id : {2, 3}) {
    EXPECT_TRUE(m.trap(id, cell)) << "peer " << id;
    EXPECT_EQ(m.objects(id)->get_used_cells().size(), 1u) << "peer " << id;
    EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
    EXPECT_EQ(m.world[id]->pending_trap_request_count(), 0u) << "peer " << id;
  }
}
