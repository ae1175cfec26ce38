/*
 * Follows the town's chunk through loading, leaving the screen and coming back, and checks what
 * depends on that cycle: layer scales, vegetation scenes, the rain material and blood decals. Most
 * tests let 1.2 s pass after add_background, the time in which the layers finish coming in, and
 * then call the screen handlers by hand instead of moving a camera. The waits matter because
 * showing and hiding go on over several frames after the call returns.
 */
#include <algorithm>
#include <vector>

#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "tests/game/menu/background/background_fixture.h"

using namespace background_test;

namespace {
// The town's ground cells with a wall tile (tile data, atlas, and so on).
std::vector<Vector2i> wall_cells(const Chunk* c, const char* flag, bool lit) {
  std::vector<Vector2i> out;
  const TileMapLayer* wall = c->get_layer(Chunk::WALL);
  for (Vector2i cell : wall->get_used_cells()) {
    const TileData* d = wall->get_cell_tile_data(cell);
    // A cell qualifies when the flag is set and its "light" value equals lit. Cells without tile
    // data are skipped, and a missing flag reads as false, so an unmarked wall counts as plain.
    if (d && d->get_custom_data(flag).as_bool(false) && d->get_custom_data("light").as_bool(false) == lit)
      out.push_back(cell);
  }
  return out;
}
}  // namespace

TEST(MenuChunk, TheTownComesInLayerByLayerAndStepsAsTheMenuForm) {
  Town t;
  t.add_background();
  ASSERT_TRUE(t.chunk());
  EXPECT_EQ(t.chunk()->get_position(), MenuBackground::CHUNK_POSITION);
  EXPECT_FALSE(t.chunk()->get_form().initial_loading);
  // Layers come one by one, 0.05 s apart: after 0.2 s the load is under way.
  t.tree.advance(0.2);
  int part = t.expanded_count();
  // Both bounds are strict: some layers must be in and some must still be missing, which rules out
  // a load that happens all at once or has not begun.
  EXPECT_GT(part, 0);
  EXPECT_LT(part, Chunk::ORDINARY_LAYER_COUNT);
  t.tree.advance(1.0);
  EXPECT_EQ(t.expanded_count(), Chunk::ORDINARY_LAYER_COUNT);
  EXPECT_TRUE(t.chunk()->is_fully_shown());
  // On screen every ground layer collides cell by cell; objects keep 32.
  EXPECT_EQ(t.chunk()->get_layer(Chunk::FLOOR)->get_physics_quadrant_size(), 1);
  EXPECT_EQ(t.chunk()->get_layer(Chunk::OBJECTS)->get_physics_quadrant_size(), 32);
  // The match root's initial loading does nothing for it.
  t.chunk()->start_initial_loading();
}

TEST(MenuChunk, ExitsAndEntriesEndAsTheScreenDoesAndAHiddenTownKeepsItsShownFlags) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, bool>> steps;  // wait, then enter (true) or exit
    bool shown;
  } cases[] = {
      {"exit and entry within 0.05 s", {{0.0, false}, {0.03, true}}, true},
      {"entry while the hide walks", {{0.0, false}, {0.25, true}}, true},
      {"exit while the show walks", {{0.0, false}, {1.5, true}, {0.12, false}}, false},
      {"exit, entry, exit", {{0.0, false}, {0.02, true}, {0.02, false}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Town t;
    t.add_background();
    // Each case starts from a fully shown town, so the outcome depends only on its own steps.
    t.tree.advance(1.2);
    ASSERT_EQ(t.expanded_count(), Chunk::ORDINARY_LAYER_COUNT);
    for (auto [wait, enter] : c.steps) {
      // The wait counts from the previous step, not from the start. In the third case the exit
      // comes 0.12 s after the entry, when only the first few layers, 0.05 s apart, can have come
      // in.
      t.tree.advance(wait);
      (void)(enter ? t.chunk()->on_screen_entered() : t.chunk()->on_screen_exited());
    }
    // Long enough for the last walk through the layers to finish, and for an older one that was
    // not stopped to spoil the result.
    t.tree.advance(2.0);
    EXPECT_EQ(t.expanded_count(), c.shown ? Chunk::ORDINARY_LAYER_COUNT : 0);
    for (int i = 0; i < Chunk::ORDINARY_LAYER_COUNT; ++i) {
      const TileMapLayer* l = t.chunk()->get_layer(Chunk::Layer(i));
      // Hiding works through the scale alone. The visible flag stays true in both outcomes, so it
      // cannot tell a hidden town from a shown one.
      EXPECT_TRUE(l->is_visible()) << Chunk::LAYER_NAMES[i];
      EXPECT_EQ(l->get_scale(), c.shown ? Chunk::SCALE_VISIBLE : Chunk::SCALE_HIDDEN) << Chunk::LAYER_NAMES[i];
    }
  }
}

TEST(MenuChunk, MarkedGrassBecomesVegetationOnceAndComesBackFlat) {
  Town t;
  // SettingsData writes false at the first start; the player turned it on.
  t.tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("gameplay", "high_quality_grass", true);
  // Stand-ins for the vegetation scenes (ids 0 to 4) of a later step.
  for (const char* path : Chunk::GRASS_SCENES)
    if (!content().has_scene(path)) content().register_scene(path, [] { return std::make_unique<Node2D>(); });
  // The town is added only after the setting is saved and the scenes are registered, because the
  // grass is replaced while the chunk loads.
  t.add_background();
  t.tree.advance(1.2);
  const TileMapLayer* grass = t.chunk()->get_layer(Chunk::GRASS);
  size_t placed = t.chunk()->high_quality_grass_instances.size();
  ASSERT_GT(placed, 0u) << "the town has no marked grass";
  // One scene stands for one replaced cell, so the two counts have to agree.
  EXPECT_EQ(t.chunk()->get_replaced_grass_count(), placed);
  // Counted while the marked cells are out of the layer. With 100 grass cells of which 7 are
  // marked, this is 93, and the unload has to bring it back to 93 + 7 = 100.
  size_t cells = grass->get_used_cells().size();
  // A second load places nothing more.
  (void)t.chunk()->spawn_high_quality_grass();
  t.tree.advance_frames(2);
  EXPECT_EQ(t.chunk()->high_quality_grass_instances.size(), placed);
  (void)t.chunk()->on_screen_exited();
  t.tree.advance(1.5);
  EXPECT_TRUE(t.chunk()->high_quality_grass_instances.empty());
  EXPECT_EQ(grass->get_used_cells().size(), cells + placed);
}

TEST(MenuChunk, WithoutHighQualityGrassNoGrassCellChanges) {
  Town t;
  t.tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("gameplay", "high_quality_grass", false);
  // The scenes are made available here as well, so that finding no instance is due to the setting
  // and not to a missing scene. Content is shared between tests, hence the check for paths that
  // are already registered.
  for (const char* path : Chunk::GRASS_SCENES)
    if (!content().has_scene(path)) content().register_scene(path, [] { return std::make_unique<Node2D>(); });
  t.add_background();
  t.tree.advance(1.2);
  EXPECT_TRUE(t.chunk()->high_quality_grass_instances.empty());
  EXPECT_EQ(t.chunk()->get_replaced_grass_count(), 0u);
}

TEST(MenuChunk, TheRainLookGoesOnOnceAndOffOnlyWhenOn) {
  Town t;
  t.add_background();
  Chunk* c = t.chunk();
  TileMapLayer* floor = c->get_layer(Chunk::FLOOR);
  // Removing the look before it was ever applied must leave the layer without a material.
  c->remove_rain_shader();
  EXPECT_FALSE(floor->get_material());
  c->apply_rain_shader();
  auto first = floor->get_material();
  ASSERT_TRUE(first);
  c->apply_rain_shader();
  // The same material object has to be there, not an equal new one: a second call while the look
  // is on does nothing.
  EXPECT_EQ(floor->get_material(), first);
  // One removal is enough after two applications, so the calls are not counted against each other.
  c->remove_rain_shader();
  EXPECT_FALSE(floor->get_material());
  EXPECT_FALSE(c->is_rain_shader_active());
}

TEST(MenuChunk, BloodFollowsTheWallsAndNothingOutlivesAnUnload) {
  Town t;
  t.add_background();
  t.tree.advance(1.2);
  Chunk* c = t.chunk();
  TileMapLayer* wall = c->get_layer(Chunk::WALL);
  TileMapLayer* blood = c->get_layer(Chunk::BLOOD);
  TileMapLayer* blood_floor = c->get_layer(Chunk::BLOOD_FLOOR);
  // Gives the atlas coordinates of the decal at a world position, or nothing if the position maps
  // to no cell or the cell is empty, which a negative source id signals.
  auto decal_at = [&](Vector2 p) -> std::optional<Vector2i> {
    auto cell = blood->world_to_map(p);
    if (!cell || blood->get_cell_source_id(*cell) < 0) return std::nullopt;
    return blood->get_cell_atlas_coords(*cell);
  };
  auto in = [](Vector2i a, const std::vector<Vector2i>& table) {
    return std::find(table.begin(), table.end(), a) != table.end();
  };
  // A lit wall whose lit table is empty takes its decal from the plain one.
  auto lit = wall_cells(c, "blood_R", true);
  auto plain_cells = wall_cells(c, "blood_R", false);
  // A lit wall is preferred because only it exercises the fallback to the plain table; a town
  // without one is tested on a plain wall.
  std::vector<Vector2i> cells = lit.empty() ? plain_cells : lit;
  ASSERT_FALSE(cells.empty()) << "the town has no wall marked for blood";
  c->blood_r_light_tiles.clear();
  // The table was just emptied behind the chunk's back, so its counts are taken again before a hit
  // relies on them.
  c->count_blood_tables();
  Vector2 on_wall = wall->map_to_world(cells[0]);
  // A single hit need not leave a decal, so up to 40 are tried, stopping at the first that does.
  for (int i = 0; i < 40 && !decal_at(on_wall); ++i) c->add_blood_hit(on_wall);
  ASSERT_TRUE(decal_at(on_wall));
  EXPECT_TRUE(in(*decal_at(on_wall), c->blood_r_tiles));
  // A decal stays: more hits on its cell change nothing.
  Vector2i kept = *decal_at(on_wall);
  for (int i = 0; i < 40; ++i) c->add_blood_hit(on_wall);
  EXPECT_EQ(*decal_at(on_wall), kept);
  // The neighbour the rounded direction names wins over the neighbour order.
  Vector2i wall_cell = cells[0];
  for (Vector2i step : {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1), Vector2i(0, -1)}) {
    // The open cell lies one step before the wall, so step points from it to the wall. For a wall
    // at (5, 3) and step (1, 0) the search starts at (4, 3) and looks right. Sides that hold
    // another wall are skipped, and the first open one is enough.
    Vector2i open = wall_cell - step;
    if (wall->get_cell_source_id(open) >= 0) continue;
    Vector2 from = wall->map_to_world(open);
    Vector2 towards = wall->map_to_world(wall_cell) - from;
    Vector2 found = c->find_nearby_wall_position(from, Vector2(float(step.x), float(step.y)));
    EXPECT_EQ(found, wall->map_to_world(wall_cell)) << towards.to_string();
    break;
  }
  // A death in the open, far from any wall, places nothing.
  size_t before = blood->get_used_cells().size();
  Vector2 open_ground;
  bool found_open = false;
  for (Vector2i cell : c->get_layer(Chunk::FLOOR)->get_used_cells()) {
    Vector2 p = wall->map_to_world(cell);
    bool near_wall = false;
    // Scans the 13 by 13 block of cells around the candidate, six in each direction, and ends both
    // loops at the first wall. A floor cell is accepted only if the whole block is free.
    for (int dx = -6; dx <= 6 && !near_wall; ++dx)
      for (int dy = -6; dy <= 6 && !near_wall; ++dy)
        near_wall = wall->get_cell_source_id(cell + Vector2i(dx, dy)) >= 0;
    if (!near_wall) {
      open_ground = p;
      found_open = true;
      break;
    }
  }
  ASSERT_TRUE(found_open);
  c->add_blood_death(open_ground);
  EXPECT_EQ(blood->get_used_cells().size(), before);
  // After the town leaves the screen and its unload ends, no decal is left.
  c->add_blood_floor_single(open_ground);
  EXPECT_FALSE(blood_floor->get_used_cells().empty());
  (void)c->on_screen_exited();
  t.tree.advance(1.5);
  EXPECT_TRUE(blood->get_used_cells().empty());
  EXPECT_TRUE(blood_floor->get_used_cells().empty());
}
