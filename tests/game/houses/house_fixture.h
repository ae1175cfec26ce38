#pragma once

#include <memory>

#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/core/tile_coordinator.h"
#include "game/houses/house_wall_area.h"
#include "game/houses/player_detector.h"
#include "tests/game/world/world_fixture.h"

namespace houses_test {
using namespace world_test;

// A generated town chunk on screen, with a survivor's body to walk about.
struct HouseFixture : WorldFixture {
  Chunk* chunk = nullptr;
  TileCoordinator* coord = nullptr;

  void show_chunk(const std::string& key, int x, int y) {
    coord = tree.get_root()->get_node<TileCoordinator>("TileCoordinator");
    chunk = add_chunk(key, x, y);
    ASSERT_TRUE(chunk);
    look_at(chunk->get_position() + Vector2(0, 512));
    tree.advance(1.0);
    ASSERT_TRUE(shown(chunk->get_layer(Chunk::WALL)));
  }
  // A survivor's body (layer 1, watching walls on 8), owned by `owner`
  // (this peer is 1).
  CharacterBody2D* add_body(Vector2 at, int owner = 1) {
    auto* b = tree.get_root()->create_child<CharacterBody2D>("body_" + std::to_string(owner));
    b->add_to_group("player");
    b->add_to_group("player_body");
    b->set_collision_layer(layer_bit(1));
    b->set_collision_mask(0);
    b->add_shape(std::make_shared<CircleShape2D>(6.0f));
    b->set_multiplayer_authority(owner);
    b->set_global_position(at);
    return b;
  }
  HouseWallArea* wall_area(const char* house = "house_1") const {
    return chunk->get_node<HouseWallArea>(std::string(house) + "/wall_area");
  }
  // The middle of a house's wall area, in the world.
  Vector2 house_centre(const char* house = "house_1") const {
    HouseWallArea* a = wall_area(house);
    std::vector<Vector2> pts = a->get_meta("polygon").as_vector2_array();
    Vector2 sum;
    for (Vector2 p : pts) sum += p;
    return a->get_global_position() + sum / float(pts.size());
  }
  // Wall cells of the area's layer that show open (alternatives 1, 1001).
  int open_cells() const {
    int n = 0;
    TileMapLayer* l = chunk->get_layer(Chunk::WALL);
    for (Vector2i c : l->get_used_cells()) {
      int a = l->get_cell_alternative_tile(c);
      n += (a == 1 || a == 1001) ? 1 : 0;
    }
    return n;
  }
};

}  // namespace houses_test
