/*
 * Builds the small scene the physics tests share: a tree with one root node, a tile layer for
 * walls, and helpers that add circle bodies and rectangle areas. Nodes are set up before they join
 * the tree, which then owns them, and tests keep plain pointers. `record` turns area signals into
 * text, so a test can compare a whole sequence of events, order included, with a list of strings.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine::test {

constexpr uint32_t WALLS = 1u << 7;  // layer 8: solid tiles

// Atlas tiles: (0, 0) a full diamond wall, (1, 0) another tile with the very
// same diamond, (2, 0) floor without collision.
inline std::shared_ptr<TileSet> wall_tile_set() {
  auto set = std::make_shared<TileSet>();
  set->add_physics_layer();
  set->set_physics_layer_collision_layer(0, WALLS);
  auto atlas = std::make_unique<TileSetAtlasSource>();
  // Corners lie around the origin, making a diamond 32 wide and 16 high.
  const std::vector<Vector2> diamond{{0, -8}, {16, 0}, {0, 8}, {-16, 0}};
  for (int x = 0; x < 3; ++x) atlas->create_tile({x, 0});
  atlas->get_tile_data({0, 0}, 0)->add_collision_polygon(0, diamond);
  atlas->get_tile_data({1, 0}, 0)->add_collision_polygon(0, diamond);
  // The atlas is moved away here, so its tiles and polygons have to be in place before this line.
  set->add_source(std::move(atlas), 0);
  return set;
}

struct World {
  // Declared first because `root` is made from it and `walls` from `root`; members are initialised
  // in this order.
  SceneTree tree;
  Node2D* root = tree.get_root()->create_child<Node2D>("World");
  TileMapLayer* walls = root->create_child<TileMapLayer>("wall_layer");

  World() { walls->set_tile_set(wall_tile_set()); }

  CharacterBody2D* body(Vector2 at, float radius, uint32_t layer = 1, uint32_t mask = WALLS,
                        std::string name = "body") {
    auto b = std::make_unique<CharacterBody2D>(std::move(name));
    b->set_position(at);
    b->set_collision_layer(layer);
    b->set_collision_mask(mask);
    b->add_shape(std::make_shared<CircleShape2D>(radius));
    return root->add_child(std::move(b));
  }
  // `at` is relative to `parent`, or to the root node when that is null. The area starts on layer
  // 0, so a test that wants other areas to see it must give it a layer.
  Area2D* area(Vector2 at, Vector2 size, uint32_t mask, std::string name, Node* parent = nullptr) {
    auto a = std::make_unique<Area2D>(std::move(name));
    a->set_position(at);
    a->set_collision_layer(0);
    a->set_collision_mask(mask);
    a->add_shape(std::make_shared<RectangleShape2D>(size));
    return (parent ? parent : root)->add_child(std::move(a));
  }
  PhysicsSpace2D* space() { return PhysicsSpace2D::get(&tree); }
};

// Writes every signal of an area into one shared log as text.
inline void record(Area2D* a, std::vector<std::string>& log) {
  // The name is copied into each handler, but the log is held by reference and must outlive the
  // signals. Nodes appear by name only, so names within a test should differ.
  std::string n = a->get_name();
  a->body_entered.connect([&log, n](Node* b) { log.push_back(n + " +" + b->get_name()); });
  a->body_exited.connect([&log, n](Node* b) { log.push_back(n + " -" + b->get_name()); });
  a->body_shape_entered.connect([&log, n](ObjectID, Node* b, int64_t s, int) {
    // A tile layer packs a cell into its shape index, so that index is written as a cell, "A
    // +shape (1, 0)"; other nodes give the plain number, "A +shape 0".
    auto* l = dynamic_cast<TileMapLayer*>(b);
    log.push_back(n + " +shape " +
                  (l ? TileMapLayer::get_coords_for_shape_index(s).to_string() : std::to_string(s)));
  });
  a->body_shape_exited.connect([&log, n](ObjectID, Node* b, int64_t s, int) {
    auto* l = dynamic_cast<TileMapLayer*>(b);
    log.push_back(n + " -shape " +
                  (l ? TileMapLayer::get_coords_for_shape_index(s).to_string() : std::to_string(s)));
  });
  a->area_entered.connect([&log, n](Area2D* o) { log.push_back(n + " +area " + o->get_name()); });
  a->area_exited.connect([&log, n](Area2D* o) { log.push_back(n + " -area " + o->get_name()); });
}

}  // namespace engine::test
