// Doors over three loopback peers with the real match root and survivors:
// the host decides every toggle and every peer shows it.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/world/chunk_map_loader.h"
#include "game/world/door.h"
#include "tests/game/world/items_match.h"

using namespace items_match;

namespace {
constexpr Vector2i CELL{6, 9};
// Style 0 of the generated door tiles: closed (0, 0), open (1, 0).
constexpr Vector2i CLOSED{0, 0}, OPEN{1, 0};

struct DoorMatch : ItemsMatch {
  explicit DoorMatch(std::vector<int> ids = {1, 2, 3}) : ItemsMatch(ids) {
    static bool loader = (TileSetLoader::install(content()), true);
    (void)loader;
    for (int id : ids) add_house(id);
    cluster.frame(3);
  }
  // A chunk-shaped piece of town: its door layer with a closed door at CELL
  // and a door over it, two levels below the chunk.
  void add_house(int id) {
    auto* chunk = world[id]->create_child<Node2D>("door_chunk");
    auto* layer = chunk->create_child<Node2D>("tilemaps")->create_child<TileMapLayer>("door_layer");
    layer->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/doors"));
    layer->set_cell(CELL, 0, CLOSED, 0);
    auto door = Door::build();
    door->set_position(layer->map_to_local(CELL));
    chunk->create_child<Node2D>("house_1")->add_child(std::move(door));
  }
  Door* door(int on) { return world[on]->get_node<Door>("door_chunk/house_1/door"); }
  TileMapLayer* layer(int on) { return world[on]->get_node<TileMapLayer>("door_chunk/tilemaps/door_layer"); }
  // The survivor's door probe (at its feet) over the door, in its own tree.
  void walk_to_door(int peer) {
    player(peer, peer)->player_body->set_global_position(door(peer)->get_global_position() - Vector2(0, 23));
    cluster.frame(2);
  }
  // Whether the door's cell stops a survivor (a solid tile on layer 8 there).
  bool blocks(int on) {
    CircleShape2D probe(40);
    Transform2D at(0, layer(on)->to_global(layer(on)->map_to_local(CELL)));
    for (const ShapeHit& h : PhysicsSpace2D::get(&cluster.tree(on))->intersect_shape(probe, at, layer_bit(8)))
      if (h.collider == layer(on)) return true;
    return false;
  }
  void press_interact(int peer) {
    InputEventAction e("interact", true);
    cluster.tree(peer).push_input(e);
    cluster.frame(3);
  }
};

}  // namespace

TEST(Doors, AClientAtTheDoorOpensItForEveryPeerWithOneSoundEach) {
  DoorMatch m;
  for (int id : {1, 2, 3}) {
    EXPECT_FALSE(m.door(id)->door_open) << "peer " << id;
    EXPECT_EQ(m.door(id)->get_door_cell_position(), CELL);
    EXPECT_TRUE(m.blocks(id)) << "a shut door blocks, peer " << id;
  }
  m.walk_to_door(2);
  DebugLog d;
  m.press_interact(2);
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(m.door(id)->door_open) << "peer " << id;
    EXPECT_EQ(m.layer(id)->get_cell_atlas_coords(CELL), OPEN) << "peer " << id;
    EXPECT_EQ(d.log.count("toca \"open\" no peer " + std::to_string(id)), 1u) << "peer " << id;
    EXPECT_FALSE(m.blocks(id)) << "an open door lets through, peer " << id;
  }
  // A survivor away from the door asks nothing.
  EXPECT_FALSE(m.door(3)->interact());
  m.press_interact(3);
  for (int id : {1, 2, 3}) EXPECT_TRUE(m.door(id)->door_open) << "peer " << id;
  // The host at the door shuts it, with no request on the way.
  m.walk_to_door(1);
  m.press_interact(1);
  for (int id : {1, 2, 3}) {
    EXPECT_FALSE(m.door(id)->door_open) << "peer " << id;
    EXPECT_EQ(m.layer(id)->get_cell_atlas_coords(CELL), CLOSED) << "peer " << id;
    EXPECT_EQ(d.log.count("toca \"close\" no peer " + std::to_string(id)), 1u) << "peer " << id;
    EXPECT_TRUE(m.blocks(id)) << "peer " << id;
  }
}

TEST(Doors, AForgedStateChangesNoPeerAndALateJoinerSeesTheHostsDoor) {
  DoorMatch m;
  m.door(1)->toggle_door_local();
  m.cluster.frame(3);
  ASSERT_TRUE(m.door(2)->door_open);
  LogCapture log;
  m.door(3)->rpc("update_door_state", false, false);
  m.door(3)->rpc("rpc_play_door_sound", std::string("close"));
  m.door(2)->toggle_door_local();  // only the host toggles
  m.cluster.frame(60 * 2 + 10);
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(m.door(id)->door_open) << "peer " << id;
    EXPECT_EQ(m.layer(id)->get_cell_atlas_coords(CELL), OPEN) << "peer " << id;
  }
  EXPECT_TRUE(log.contains("não é o host"));
  // The host's word on one peer: an unknown sound does nothing.
  m.door(1)->rpc("rpc_play_door_sound", std::string("slam"));
  m.cluster.frame(2);
  EXPECT_TRUE(log.contains("tipo de som desconhecido"));
  m.join(4);
  m.add_house(4);
  m.lobby_changed({1, 2, 3, 4});
  m.cluster.frame(60);
  EXPECT_TRUE(m.door(4)->door_open);
  EXPECT_EQ(m.layer(4)->get_cell_atlas_coords(CELL), OPEN);
}

TEST(Doors, ADoorOverAnEmptyCellKeepsItsFlagsAndDrawsNothing) {
  DoorMatch m({1});
  LogCapture log;
  auto lone = Door::build();
  lone->set_name("door_2");
  lone->set_position(m.layer(1)->map_to_local(CELL + Vector2i(5, 0)));
  Door* door = m.world[1]->get_node("door_chunk/house_1")->add_child(std::move(lone));
  // Toggled before and after its set-up at the end of the frame.
  door->toggle_door_local();
  m.cluster.frame(2);
  door->toggle_door_local();
  m.cluster.frame(2);
  EXPECT_FALSE(door->door_open);
  EXPECT_EQ(m.layer(1)->get_used_cells().size(), 1u);
  EXPECT_EQ(m.layer(1)->get_cell_source_id(CELL + Vector2i(5, 0)), -1);
  EXPECT_EQ(log.count("[Door] door_2"), 1u);
}
