/*
 * Places blood decals on a wall layer and a floor layer, and clears them. Wall splats go through
 * splat_wall, which finds a wall at or near the point, and end in add_blood_at_exact_wall, where
 * the wall tile's custom data picks the decal table. Floor splats end in add_blood_on_floor. The
 * owner and the layers come from virtual accessors that may give null, and the random picks are
 * bounded by the counts that count_blood_tables takes.
 */
#include "game/world/chunk_blood.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"

namespace game {
using namespace engine;

namespace {
// Two whole rows of eight columns, row by row.
std::vector<Vector2i> rows(int first_row) {
  // rows(2) gives (0,2) to (7,2) and then (0,3) to (7,3), 16 entries.
  std::vector<Vector2i> out;
  for (int r = first_row; r < first_row + 2; ++r)
    for (int c = 0; c < 8; ++c) out.emplace_back(c, r);
  return out;
}

// The cell under a world point on a layer, when the layer has an inverse.
std::optional<Vector2i> cell_under(const TileMapLayer* layer, Vector2 p) { return layer->world_to_map(p); }

bool has_tile(const TileMapLayer* layer, Vector2i cell) { return layer->get_cell_source_id(cell) != -1; }

bool custom_true(const TileData* data, const char* name) {
  return data && data->get_custom_data(name).as_bool(false);
}

// The neighbours of a wall cell in the order they are tried.
constexpr Vector2i NEIGHBOURS[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
}  // namespace

// The four floor hit tiles are also in blood_floor_tiles, whose rows 0 and 1 include them.
ChunkBlood::ChunkBlood()
    : blood_r_tiles(rows(0)),
      blood_l_tiles(rows(2)),
      blood_r_light_tiles(rows(4)),
      blood_l_light_tiles(rows(6)),
      blood_floor_tiles(rows(0)),
      blood_floor_hit_tiles{{0, 1}, {1, 1}, {2, 1}, {3, 1}} {}

// A snapshot of the table sizes. Entries added to a table afterwards are not drawn until this runs
// again, while a table that shrank is caught by the min() at each pick.
void ChunkBlood::count_blood_tables() {
  counts_ = {blood_r_tiles.size(),       blood_l_tiles.size(),     blood_r_light_tiles.size(),
             blood_l_light_tiles.size(), blood_floor_tiles.size(), blood_floor_hit_tiles.size()};
}

// Null while the owner is missing or outside the tree. Callers then place no blood.
RandomNumberGenerator* ChunkBlood::rng() const {
  Node* owner = blood_owner();
  return owner && owner->get_tree() ? &owner->get_tree()->rng() : nullptr;
}

bool ChunkBlood::has_wall_at_exact_position(Vector2 p) const {
  TileMapLayer* wall = blood_wall_source_layer();
  if (!wall || !wall->is_visible()) return false;
  auto cell = cell_under(wall, p);
  return cell && has_tile(wall, *cell);
}

// Gives the world centre of a wall cell next to p, or a zero vector when none fits, which
// splat_wall reads as nothing found. The cell straight ahead is tried first, then the eight
// neighbours.
Vector2 ChunkBlood::find_nearby_wall_position(Vector2 p, Vector2 direction) const {
  TileMapLayer* wall = blood_wall_source_layer();
  if (!wall || !wall->is_visible()) return {};
  auto centre_cell = cell_under(wall, p);
  if (!centre_cell) return {};
  Vector2i c = *centre_cell;
  // The length is squared, so a direction shorter than 0.1 counts as none.
  bool has_dir = direction.length_squared() > 0.01f;
  Vector2 d = has_dir ? direction.normalized() : Vector2();
  if (has_dir) {
    // Rounding turns the direction into one cell step: (0.8, 0.6) becomes (1, 1), and (0.95, 0.31)
    // becomes (1, 0). This hit is returned without a distance test, which is left to splat_wall.
    Vector2i toward(c.x + int(std::round(d.x)), c.y + int(std::round(d.y)));
    if (has_tile(wall, toward)) return wall->map_to_world(toward);
  }
  float limit = 1.5f * tile_size;
  float best = 0;
  Vector2 kept;
  bool found = false;
  for (Vector2i off : NEIGHBOURS) {
    Vector2i n = c + off;
    if (!has_tile(wall, n)) continue;
    Vector2 centre = wall->map_to_world(n);
    if (centre.distance_to(p) > limit) continue;
    // Without a direction the first neighbour in range wins, so the order of NEIGHBOURS decides.
    if (!has_dir) return centre;
    float dot = d.dot((centre - p).normalized());
    // A positive dot means the wall lies on the side the blood flies to. Of those the best aligned
    // wins, 0.9 over 0.4, and on a tie the earlier neighbour stays.
    if (dot > 0 && (!found || dot > best)) {
      best = dot;
      kept = centre;
      found = true;
    }
  }
  return found ? kept : Vector2();
}

// Needs a wall tile under p marked "blood_R" or "blood_L"; with both marks, R is taken. Any other
// wall stays bare.
void ChunkBlood::add_blood_at_exact_wall(Vector2 p) {
  TileMapLayer* blood = blood_wall_decal_layer();
  TileMapLayer* wall = blood_wall_source_layer();
  if (!blood || !wall) return;
  auto w = cell_under(wall, p);
  if (!w || !has_tile(wall, *w)) return;
  const TileData* data = wall->get_cell_tile_data(*w);
  WallKind kind = custom_true(data, "blood_R")   ? WallKind::R
                  : custom_true(data, "blood_L") ? WallKind::L
                                                 : WallKind::NONE;
  if (kind == WallKind::NONE) return;
  bool light = custom_true(data, "light");
  const std::vector<Vector2i>* table = nullptr;
  size_t count = 0;
  // Keeps the first table that has entries, so a light wall falls back to the ordinary table when
  // its light one is empty. It also ensures count is above 0 for the modulo below.
  auto pick = [&](const std::vector<Vector2i>& t, size_t n) {
    n = std::min(n, t.size());
    if (!table && n > 0) {
      table = &t;
      count = n;
    }
  };
  if (kind == WallKind::R) {
    if (light) pick(blood_r_light_tiles, counts_.r_light);
    pick(blood_r_tiles, counts_.r);
  } else {
    if (light) pick(blood_l_light_tiles, counts_.l_light);
    pick(blood_l_tiles, counts_.l);
  }
  RandomNumberGenerator* r = rng();
  if (!table || !r) return;
  Vector2i atlas = (*table)[r->randi() % count];
  // Looked up afresh on the decal layer, as a cell of the wall layer is not assumed to have the
  // same coordinates there.
  auto b = cell_under(blood, p);
  if (!b || has_tile(blood, *b)) return;  // a decal never covers another
  blood->set_cell(*b, BLOOD_WALL_ID, atlas, 0);
}

void ChunkBlood::splat_wall(Vector2 q, Vector2 direction, bool limit_distance) {
  if (has_wall_at_exact_position(q)) {
    add_blood_at_exact_wall(q);
    return;
  }
  Vector2 near = find_nearby_wall_position(q, direction);
  if (near == Vector2()) return;
  float limit = 1.5f * tile_size;
  // Squares are compared to spare a root. If tile_size were 32, the limit would be 48 and the test
  // would be against 2304.
  if (limit_distance && near.distance_squared_to(q) > limit * limit) return;
  add_blood_at_exact_wall(near);
}

// The layers are shown before the chance is rolled, so they come out even when this hit leaves no
// decal.
void ChunkBlood::add_blood_hit(Vector2 p, Vector2 direction) {
  if (!blood_wall_decal_layer()) return;
  show_blood_layers();
  RandomNumberGenerator* r = rng();
  if (!r || r->randf() > HIT_DECAL_CHANCE) return;
  splat_wall(p, direction, true);
}

// Scatters a random number of splats round p; the direction passed in is ignored, and each splat
// uses its own offset as direction.
void ChunkBlood::add_blood_death(Vector2 p, Vector2) {
  if (!blood_wall_decal_layer()) return;
  show_blood_layers();
  RandomNumberGenerator* r = rng();
  if (!r) return;
  auto n = r->randi_range(DEATH_BLOOD_SPLATS_MIN, DEATH_BLOOD_SPLATS_MAX);
  float radius = std::min(DEATH_BLOOD_RADIUS, 3.0f * tile_size);
  for (int64_t i = 0; i < n; ++i) {
    double a = r->randf() * TAU;
    // The distance is drawn evenly along the radius, not over the disc's area, so splats gather
    // towards the centre.
    double dist = r->randf() * radius;
    Vector2 o(float(std::cos(a) * dist), float(std::sin(a) * dist));
    // An offset too short to normalize sensibly gets a fixed direction instead.
    Vector2 dir = o.length() > 0.01f ? o.normalized() : Vector2(0, 1);
    splat_wall(p + o, dir, true);
  }
}

Routine<> ChunkBlood::add_blood_multi(Vector2 p, float radius, int quantity) {
  return multi_routine(blood_owner(), this, p, radius, quantity);
}

// Checks that the chunk is shown only once, at the start. Nearby walls are taken without
// splat_wall's distance limit.
Routine<> ChunkBlood::multi_routine(Node* owner, ChunkBlood* self, Vector2 p, float radius, int quantity) {
  if (!owner || !owner->get_tree() || !self->blood_chunk_shown()) co_return;
  for (int i = 0; i < quantity; ++i) {
    RandomNumberGenerator& r = owner->get_tree()->rng();
    double a = r.randf() * TAU;
    double dist = r.randf() * radius;
    Vector2 o(float(std::cos(a) * dist), float(std::sin(a) * dist));
    self->splat_wall(p + o, o.normalized(), false);
    // Four splats a frame: a quantity of 10 waits after the 4th and the 8th and places the last
    // two in the third batch.
    if ((i + 1) % 4 == 0) co_await owner->get_tree()->next_frame();
  }
}

// An occupied cell keeps its decal. A hit uses the hit table, or the general floor table if the
// hit table is empty; with both empty nothing is placed.
void ChunkBlood::add_blood_on_floor(Vector2 p, bool hit) {
  TileMapLayer* floor = blood_floor_decal_layer();
  RandomNumberGenerator* r = rng();
  if (!floor || !r) return;
  auto f = cell_under(floor, p);
  if (!f || has_tile(floor, *f)) return;
  size_t hit_n = std::min(counts_.floor_hit, blood_floor_hit_tiles.size());
  size_t floor_n = std::min(counts_.floor, blood_floor_tiles.size());
  Vector2i atlas;
  if (hit && hit_n > 0)
    atlas = blood_floor_hit_tiles[r->randi() % hit_n];
  else if (floor_n > 0)
    atlas = blood_floor_tiles[r->randi() % floor_n];
  else
    return;
  floor->set_cell(*f, BLOOD_FLOOR_ID, atlas, 0);
}

void ChunkBlood::add_blood_floor_single(Vector2 p) {
  show_blood_layers();
  add_blood_on_floor(p, false);
}

void ChunkBlood::add_blood_floor_hit(Vector2 p, Vector2) {
  show_blood_layers();
  RandomNumberGenerator* r = rng();
  if (!r || r->randf() > HIT_DECAL_CHANCE) return;
  add_blood_on_floor(p, true);
}

Routine<> ChunkBlood::add_blood_floor(Vector2 p, float radius, int quantity) {
  return floor_routine(blood_owner(), this, p, radius, quantity);
}

// The first decal goes exactly at p, even for a quantity of 0, and the rest scatter round it. The
// pause falls after every fourth scattered one, so a quantity of 10 comes out as 5, 4 and 1.
Routine<> ChunkBlood::floor_routine(Node* owner, ChunkBlood* self, Vector2 p, float radius, int quantity) {
  if (!owner || !owner->get_tree()) co_return;
  self->show_blood_layers();
  self->add_blood_on_floor(p, false);
  for (int i = 1; i < quantity; ++i) {
    RandomNumberGenerator& r = owner->get_tree()->rng();
    double a = r.randf() * TAU;
    double dist = r.randf() * radius;
    self->add_blood_on_floor(p + Vector2(float(std::cos(a) * dist), float(std::sin(a) * dist)), false);
    if (i % 4 == 0) co_await owner->get_tree()->next_frame();
  }
}

// Layers whose visible flag is off keep their decals. Chunk's hide walk never turns it off for the
// blood layers, so its call here reaches them.
void ChunkBlood::clear_all_blood() {
  if (TileMapLayer* b = blood_wall_decal_layer(); b && b->is_visible()) b->clear();
  if (TileMapLayer* f = blood_floor_decal_layer(); f && f->is_visible()) f->clear();
}

void ChunkBlood::clear_all_graffiti() {
  if (TileMapLayer* g = blood_graffiti_layer(); g && g->is_visible()) g->clear();
}

// Compares through world positions, as the two layers have separate grids. Without a wall layer
// every decal counts as unsupported and is erased.
void ChunkBlood::remove_blood_without_wall() {
  TileMapLayer* blood = blood_wall_decal_layer();
  if (!blood || !blood->is_visible()) return;
  TileMapLayer* wall = blood_wall_source_layer();
  for (Vector2i cell : blood->get_used_cells()) {
    Vector2 centre = blood->map_to_world(cell);
    std::optional<Vector2i> w = wall ? cell_under(wall, centre) : std::nullopt;
    if (!w || !has_tile(wall, *w)) blood->erase_cell(cell);
  }
}

bool ChunkBlood::has_floor_at_position(Vector2 p) {
  TileMapLayer* floor = blood_floor_source_layer();
  if (!floor || !floor->is_visible()) return false;
  auto cell = cell_under(floor, p);
  return cell && has_tile(floor, *cell);
}

// Searches square rings outward from the cell under p and returns the first floor centre in range,
// or a zero vector. The cell under p itself is not tried.
Vector2 ChunkBlood::find_nearby_floor_position(Vector2 p, float max_distance) const {
  TileMapLayer* floor = blood_floor_source_layer();
  if (!floor || !floor->is_visible()) return {};
  auto centre_cell = cell_under(floor, p);
  if (!centre_cell) return {};
  Vector2i c = *centre_cell;
  // The two extra rings give slack for the rounding down: a max_distance of 100 with a tile_size
  // of 32 gives 3 + 2 = 5 rings.
  int rings = int(max_distance / tile_size) + 2;
  for (int r = 1; r <= rings; ++r)
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -r; dy <= r; ++dy) {
        // Skips the inside of the square, which earlier rings have covered, leaving 8 cells for
        // ring 1 and 16 for ring 2.
        if (std::abs(dx) != r && std::abs(dy) != r) continue;
        Vector2i cell(c.x + dx, c.y + dy);
        if (!has_tile(floor, cell)) continue;
        Vector2 centre = floor->map_to_world(cell);
        if (centre.distance_to(p) <= max_distance) return centre;
      }
  return {};
}

}  // namespace game
