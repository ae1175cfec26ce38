/*
 * Throws blood at walls and floors of two neighbouring chunks and reads the decals back from their
 * tile layers. The fixture waits until both chunks are fully shown; a test then picks a wall cell
 * by its tile's custom data, turns it into a world point and sends hits or deaths there, through
 * `global` or straight to the chunk. A source id of -1 means the cell holds no decal. Whether a
 * hit leaves one is random, so the tests repeat hits or count them.
 */
#include <fstream>
#include <sstream>

#include "engine/tiles/tile_set_loader.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

namespace {
struct WallCell {
  // INT32_MIN marks "nothing found", as {0, 0} is an ordinary cell.
  Vector2i cell{INT32_MIN, INT32_MIN};
  bool found() const { return cell.x != INT32_MIN; }
};

// A cell without tile data counts as not flagged, so callers need no null check.
bool flag(const TileData* d, const char* name) { return d && d->get_custom_data(name).as_bool(); }

// The first wall cell of the chunk whose tile answers `want`.
template <class F>
WallCell find_wall(const Chunk* c, F want) {
  TileMapLayer* wall = c->get_layer(Chunk::WALL);
  for (Vector2i cell : wall->get_used_cells())
    if (want(wall->get_cell_tile_data(cell), wall->get_cell_alternative_tile(cell))) return {cell};
  return {};
}

struct BloodTest : WorldFixture {
  void SetUp() override {
    WorldFixture::SetUp();
    a = add_chunk("0_0", 0, 0);
    b = add_chunk("1_0", 1, 0);
    look_at({1024, 512});  // the corner the two share
    // A fatal failure in SetUp skips the test body, so no test runs on chunks that are still
    // loading.
    ASSERT_GT(frames_until([&] { return a->is_fully_shown() && b->is_fully_shown(); }), 0);
  }
  // Hits at the wall cell's centre until one leaves a decal (three in ten do).
  int hit_until_decal(Vector2i cell) {
    Vector2 p = a->get_layer(Chunk::WALL)->map_to_world(cell);
    TileMapLayer* blood = a->get_layer(Chunk::BLOOD);
    // At three in ten, 200 misses in a row have a chance of about 1e-31, so -1 means that the cell
    // takes no decals.
    for (int i = 1; i <= 200; ++i) {
      // The call also returns true for a hit that leaves no decal, so only the layer tells whether
      // one was drawn.
      EXPECT_TRUE(global->add_blood_hit(p, {}));
      if (blood->get_cell_source_id(cell) != -1) return i;
    }
    return -1;
  }
  Chunk* a = nullptr;
  Chunk* b = nullptr;
};
}  // namespace

// Decal rows by the wall's facing and light: R 0-1, L 2-3, R lit 4-5, L lit 6-7.
TEST_F(BloodTest, HitLandsOnTheWallsChunkInItsOrientation) {
  struct Case {
    const char* name;
    bool r, light;
    int row_lo;
  };
  // Each kind has two rows and either may be drawn: for "R lit", row_lo 4 accepts rows 4 and 5.
  const Case cases[] = {{"R lit", true, true, 4}, {"R", true, false, 0}, {"L", false, false, 2}};
  int found = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WallCell w = find_wall(a, [&](const TileData* d, int) {
      // A tile flagged for both sides counts as R.
      bool r = flag(d, "blood_R"), l = !r && flag(d, "blood_L");
      return (k.r ? r : l) && flag(d, "light") == k.light;
    });
    // The chunk may lack one of the three kinds of wall; the check after the loop wants at least
    // two.
    if (!w.found()) continue;
    ++found;
    int hits = hit_until_decal(w.cell);
    ASSERT_GT(hits, 0);
    TileMapLayer* blood = a->get_layer(Chunk::BLOOD);
    EXPECT_EQ(blood->get_cell_source_id(w.cell), 0);
    int row = blood->get_cell_atlas_coords(w.cell).y;
    EXPECT_TRUE(row == k.row_lo || row == k.row_lo + 1) << row;
  }
  EXPECT_GE(found, 2);
  EXPECT_EQ(b->get_layer(Chunk::BLOOD)->get_used_cells_count(), 0u);
}

TEST_F(BloodTest, AboutThreeHitsInTenLeaveADecalAndNoneCoverAnother) {
  WallCell w = find_wall(a, [](const TileData* d, int) { return flag(d, "blood_R") || flag(d, "blood_L"); });
  ASSERT_TRUE(w.found());
  TileMapLayer* blood = a->get_layer(Chunk::BLOOD);
  Vector2 p = a->get_layer(Chunk::WALL)->map_to_world(w.cell);
  int decals = 0;
  for (int i = 0; i < 1000; ++i) {
    // A cell that already has a decal takes no other, so it is emptied before each hit to make
    // every one count as a fresh try.
    blood->erase_cell(w.cell);
    a->add_blood_hit(p, {});
    decals += blood->get_cell_source_id(w.cell) != -1;
  }
  // Passes with 250 to 350 decals in 1000 hits; the usual spread is about 15 either way, so chance
  // alone rarely fails it.
  EXPECT_NEAR(decals / 1000.0, 0.3, 0.05);

  // A decal placed by hand, which 50 hits and 50 deaths on the same point must leave as it is.
  blood->set_cell(w.cell, 0, {7, 7});
  for (int i = 0; i < 50; ++i) {
    global->add_blood_hit(p, {});
    global->add_blood_death(p, {});
  }
  EXPECT_EQ(blood->get_cell_atlas_coords(w.cell), Vector2i(7, 7));
}

TEST_F(BloodTest, DeathSplatsOnlyOnMarkedWallsNearby) {
  WallCell w = find_wall(a, [](const TileData* d, int) { return flag(d, "blood_R"); });
  ASSERT_TRUE(w.found());
  TileMapLayer* wall = a->get_layer(Chunk::WALL);
  TileMapLayer* blood = a->get_layer(Chunk::BLOOD);
  Vector2 p = wall->map_to_world(w.cell) + Vector2(0, 6);
  ASSERT_TRUE(global->add_blood_death(p, {}));
  auto cells = blood->get_used_cells();
  ASSERT_GE(cells.size(), 1u);
  EXPECT_LE(cells.size(), size_t(ChunkBlood::DEATH_BLOOD_SPLATS_MAX));
  for (Vector2i c : cells) {
    const TileData* d = wall->get_cell_tile_data(c);
    EXPECT_TRUE(flag(d, "blood_R") || flag(d, "blood_L"));
    // The limit is 73 units from the point of death to the centre of the splattered cell.
    EXPECT_LE(wall->map_to_world(c).distance_to(p), 48.0f + 24.0f + 1.0f);
  }
}

TEST_F(BloodTest, WallsWithoutBloodDataTakeNone) {
  // A private copy of the wall tiles in which one tile says nothing.
  std::ifstream in(content().resolve("map/tilesets/walls.tileset.json"));
  std::stringstream text;
  text << in.rdbuf();
  // Parsed afresh from the file, so clearing flags below does not touch the set that other wall
  // layers use.
  auto set = TileSetLoader::parse(text.str(), "test/walls");
  ASSERT_TRUE(set);
  TileMapLayer* wall = a->get_layer(Chunk::WALL);
  // The flags are cleared for alternative 0 only, so the cell must use that one.
  WallCell w = find_wall(a, [](const TileData*, int alt) { return alt == 0; });
  ASSERT_TRUE(w.found());
  Vector2i atlas = wall->get_cell_atlas_coords(w.cell);
  TileData* data = set->get_atlas_source(0)->get_tile_data(atlas, 0);
  data->set_custom_data("blood_R", false);
  data->set_custom_data("blood_L", false);
  wall->set_tile_set(set);
  Vector2 p = wall->map_to_world(w.cell);
  // With the flags still set, 40 hits would all miss less than once in a million runs, so an empty
  // cell is no accident.
  for (int i = 0; i < 40; ++i) a->add_blood_hit(p, {});
  EXPECT_EQ(a->get_layer(Chunk::BLOOD)->get_cell_source_id(w.cell), -1);
}

TEST_F(BloodTest, FloorDecalUnderThePointAndKeptUntilAFullHide) {
  Vector2 p = a->get_position() + Vector2(40, 500);
  ASSERT_TRUE(global->add_blood_floor(p, {}));
  size_t total = 0;
  // The test does not assume which chunk takes the decal; it wants exactly one over both layers.
  for (Chunk* c : {a, b}) {
    TileMapLayer* f = c->get_layer(Chunk::BLOOD_FLOOR);
    total += f->get_used_cells_count();
    if (f->get_used_cells_count() == 1) {
      Vector2i cell = f->get_used_cells().front();
      EXPECT_EQ(f->world_to_map(p), std::optional<Vector2i>(cell));
      EXPECT_LE(f->get_cell_atlas_coords(cell).y, 1);
    }
  }
  EXPECT_EQ(total, 1u);

  // Away and back before the hide has run through: the decals stay.
  WallCell w = find_wall(a, [](const TileData* d, int) { return flag(d, "blood_R"); });
  ASSERT_GT(hit_until_decal(w.cell), 0);
  look_away();
  // Four frames are too few for the hide to finish.
  tree.advance_frames(4);
  look_at({1024, 512});
  ASSERT_GT(frames_until([&] { return a->is_fully_shown(); }), 0);
  EXPECT_NE(a->get_layer(Chunk::BLOOD)->get_cell_source_id(w.cell), -1);
  // A full hide empties both decal layers.
  look_away();
  // Waits for both flags on both chunks, since a chunk that is still unloading may not have
  // emptied its layers yet.
  ASSERT_GT(
      frames_until([&] { return !a->is_unloading && !a->is_visible && !b->is_unloading && !b->is_visible; }),
      0);
  for (Chunk* c : {a, b}) {
    EXPECT_EQ(c->get_layer(Chunk::BLOOD)->get_used_cells_count(), 0u);
    EXPECT_EQ(c->get_layer(Chunk::BLOOD_FLOOR)->get_used_cells_count(), 0u);
  }
}

// Parked chunks (scale 0) answer no cell: blood reaches them, draws
// nothing on their walls, and no point turns into a bad cell.
TEST_F(BloodTest, NeverShownChunkTakesNoWallDecal) {
  // Far from where the camera looks, so this chunk is never shown.
  Chunk* far = add_chunk("-19_-4", -19, -4);
  tree.advance_frames(2);
  Vector2 p = far->get_position() + Vector2(0, 512);
  for (int i = 0; i < 20; ++i) global->add_blood_hit(p, {});
  EXPECT_EQ(far->get_layer(Chunk::BLOOD)->get_used_cells_count(), 0u);
  EXPECT_FALSE(far->has_wall_at_exact_position(p));
}
