/*
 * Collects the wall cells a house area touches and votes, through the shared TileCoordinator, on
 * whether they should be seen through. Two streams of events meet here: shape signals from the
 * wall layer fill and empty `_my_tiles`, while the child detector sets `player_in_area`. Either
 * one sends votes under `_area_id`, so the result does not depend on whether the cells or the
 * survivor come first. Leaving the tree withdraws the votes.
 */
#include "game/houses/house_wall_area.h"

#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/tile_coordinator.h"
#include "game/houses/house_marker.h"
#include "game/houses/player_detector.h"

namespace game {
using namespace engine;

HouseWallArea::HouseWallArea(std::string name) : Area2D(std::move(name)) {
  // Wall cells collide on layer 8; nothing looks for the area.
  set_collision_layer(0);
  set_collision_mask(layer_bit(8));
  // The instance id serves as the voter's key, so areas touching the same cell vote separately and
  // one can withdraw without removing another's vote.
  _area_id = int64_t(get_instance_id().value);
}

HouseWallArea::~HouseWallArea() = default;

void HouseWallArea::_bind_members(ClassInfo& info) {
  info.bind_field("player_in_area", &HouseWallArea::player_in_area);
  info.bind_method("_on_player_entrou", &HouseWallArea::_on_player_entrou);
  info.bind_method("_on_player_saiu", &HouseWallArea::_on_player_saiu);
}

std::unique_ptr<HouseWallArea> HouseWallArea::build() {
  auto area = std::make_unique<HouseWallArea>();
  area->create_child<PlayerDetector>("player_area");
  return area;
}

// Looked up on every use and null outside the tree or when the root has no such child; callers
// skip voting in that case.
TileCoordinator* HouseWallArea::coordinator() const {
  return get_tree() ? get_tree()->get_root()->get_node<TileCoordinator>("TileCoordinator") : nullptr;
}

size_t HouseWallArea::tile_count() const {
  size_t n = 0;
  for (const auto& [id, t] : _my_tiles) n += t.cells.size();
  return n;
}

void HouseWallArea::_ready() {
  set_collision_mask(houses::layer_from_meta(this, "collision_mask", get_collision_mask()));
  houses::shape_from_marker(this, "wall_area");
  // The path is relative to this node, so the area must sit two levels below the node that holds
  // "tilemaps". Without the layer both shape handlers return early and no cell is collected.
  wall_layer_ = get_node<TileMapLayer>("../../tilemaps/wall_layer");
  if (auto* detector = get_node<PlayerDetector>("player_area")) {
    player_area_ = detector;
    detector->set_collision_mask(houses::layer_from_meta(this, "child_mask", detector->get_collision_mask()));
    // Has to come after `shape_from_marker`, since the detector takes over the shape this area has
    // by then.
    houses::copy_shape(this, detector);
    detector->player_entrou.connect(this, &HouseWallArea::_on_player_entrou);
    detector->player_saiu.connect(this, &HouseWallArea::_on_player_saiu);
  }
  body_shape_entered.connect(this, &HouseWallArea::on_shape_entered);
  body_shape_exited.connect(this, &HouseWallArea::on_shape_exited);
}

void HouseWallArea::_exit_tree() {
  // The coordinator is found through the tree, so the votes are withdrawn before the base class
  // handles the exit.
  if (TileCoordinator* c = coordinator()) c->remove_all_votes(_area_id);
  _my_tiles.clear();
  Area2D::_exit_tree();
}

void HouseWallArea::on_shape_entered(ObjectID, Node* body, int64_t shape, int) {
  TileMapLayer* layer = wall_layer_.get();
  if (!layer || body != layer) return;
  Vector2i cell = TileMapLayer::get_coords_for_shape_index(shape);
  const TileData* data = layer->get_cell_tile_data(cell);
  if (!data) return;
  // A tile takes part when it names its see-through look. (0, 0, 0) is a
  // real look, source 0's first wall, so it is told from unset by whether
  // the tile carries the value, not by the value.
  if (!data->has_custom_data("invisible_tile")) return;
  // `pair` decides how the numbers are read below. Two numbers are atlas coordinates in the cell's
  // current source: (5, 1) keeps the source and takes atlas (5, 1). Three begin with the source:
  // (2, 5, 1) is source 2, atlas (5, 1).
  bool pair = false;
  auto see = houses::read_int_triple(data->get_custom_data("invisible_tile"), &pair);
  if (!see) return;
  Tiles& mine = _my_tiles[layer->get_instance_id().value];
  mine.layer = layer;
  mine.cells.insert(cell);
  // The see-through look, once per touch, in the cell's own state.
  int source = pair ? layer->get_cell_source_id(cell) : see->x;
  Vector2i atlas = pair ? Vector2i(see->x, see->y) : Vector2i(see->y, see->z);
  // The alternative is carried over to the new tile, so changing the look does not reset the state
  // the cell is in.
  int alt = layer->get_cell_alternative_tile(cell);
  if (source != layer->get_cell_source_id(cell) || atlas != layer->get_cell_atlas_coords(cell))
    layer->set_cell(cell, source, atlas, alt);
  // Votes with the current flag, so a cell that arrives while a survivor is already inside does
  // not wait for the next `vote_all`.
  if (TileCoordinator* c = coordinator()) c->set_vote(_area_id, layer, cell, player_in_area);
}

void HouseWallArea::on_shape_exited(ObjectID, Node* body, int64_t shape, int) {
  TileMapLayer* layer = wall_layer_.get();
  if (!layer || body != layer) return;
  Vector2i cell = TileMapLayer::get_coords_for_shape_index(shape);
  auto it = _my_tiles.find(layer->get_instance_id().value);
  if (it != _my_tiles.end()) {
    // Erasing an absent cell does nothing, and a layer's entry goes with its last cell. The look
    // set on entry is not changed back here; just this area's vote is withdrawn.
    it->second.cells.erase(cell);
    if (it->second.cells.empty()) _my_tiles.erase(it);
  }
  if (TileCoordinator* c = coordinator()) c->remove_vote(_area_id, layer, cell);
}

void HouseWallArea::_on_player_entrou() {
  player_in_area = true;
  vote_all();
}

void HouseWallArea::_on_player_saiu() {
  player_in_area = false;
  vote_all();
}

// Repeats the vote for each held cell after the flag changes. The stored layer is a reference that
// may have gone null, so it is checked before its cells are used.
void HouseWallArea::vote_all() {
  TileCoordinator* c = coordinator();
  if (!c) return;
  for (auto& [id, t] : _my_tiles)
    if (TileMapLayer* layer = t.layer.get())
      for (Vector2i cell : t.cells) c->set_vote(_area_id, layer, cell, player_in_area);
}

}  // namespace game
