/*
 * Renders real scenes under Xvfb and checks chosen pixels instead of comparing with stored
 * pictures. Each test first points the camera at a chunk and waits until it is fully shown, as a
 * shot taken earlier could miss layers. The decal test works out the expected colours from the
 * tile textures, using to_shot to turn world points into pixels and covered to avoid floor hidden
 * by other tiles. The death and trap tests look for broader signs, such as dark lids or grey
 * steel. Shots are also saved when HT_BUILD_DIR is set, and the tests skip without a display.
 */
#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/io/image.h"
#include "engine/tiles/tile_set.h"
#include "engine/ui/gui_manager.h"
#include "game/items/bear_trap.h"
#include "game/items/inventory_scene.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_scene.h"
#include "game/world/chunk_map_loader.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

namespace {
constexpr int SHOT = 256;

// Allows about 5 steps of 255 per channel, enough for rounding in blending; alpha is not compared.
bool near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

// Where a world point lands in the shot, the camera at `centre`, zoom 1.
Vector2i to_shot(Vector2 world, Vector2 centre) {
  // The camera's centre lands on pixel (128, 128). Flooring matters left of and above the shot:
  // -0.5 becomes -1 and fails the caller's range check, where a plain cast would give 0.
  Vector2 s = world - centre + Vector2(SHOT / 2, SHOT / 2);
  return {int(std::floor(s.x)), int(std::floor(s.y))};
}

// Whether a tile of any layer but the floor is drawn over a world point.
bool covered(const Chunk* c, Vector2 point) {
  for (int i = 0; i < Chunk::LAYER_COUNT; ++i) {
    const TileMapLayer* l = c->get_layer(Chunk::Layer(i));
    // The floor is what the caller wants to see, and a layer without a tile set has nothing to
    // draw or measure.
    if (i == Chunk::FLOOR || !l->get_tile_set()) continue;
    auto under = l->world_to_map(point);
    if (!under) continue;
    // Tiles can be much taller than their cell and rise upwards from it, so cells further down the
    // screen may cover the point. Hence the search reaches 12 cells that way but only 4 the other.
    for (int di = -4; di <= 12; ++di)
      for (int dj = -4; dj <= 12; ++dj) {
        Vector2i cell{under->x + di, under->y + dj};
        const TileSetAtlasSource* src =
            l->has_cell(cell) ? l->get_tile_set()->get_atlas_source(l->get_cell_source_id(cell)) : nullptr;
        if (!src) continue;
        Vector2 size = src->get_texture_region_size().to_vector2();
        Vector2 o = l->get_cell_tile_data(cell)->get_texture_origin().to_vector2();
        Vector2 centre = l->map_to_world(cell);
        // The picture's bottom edge sits 8 below the cell centre, on the lower corner of the
        // 16-high diamond. The whole rectangle counts, see-through pixels too, so a point may be
        // called covered when it is visible, which only costs the caller a candidate.
        if (Rect2(centre + Vector2(-16, 8 - size.y) + o, size).has_point(point)) return true;
      }
  }
  return false;
}
}  // namespace

// The ruins chunk has no roofs, so nothing is drawn over its wall decals.
TEST_F(WorldFixture, ScreenshotShowsAChunkWithItsLayersAndABloodDecal) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  Chunk* c = add_chunk("-19_-4", -19, -4);
  TileMapLayer* wall = c->get_layer(Chunk::WALL);
  TileMapLayer* floor = c->get_layer(Chunk::FLOOR);
  TileMapLayer* blood = c->get_layer(Chunk::BLOOD);
  // INT32_MIN marks that no cell was found, since ordinary cell coordinates can be negative.
  Vector2i wall_cell{INT32_MIN, 0};
  for (Vector2i cell : wall->get_used_cells())
    if (wall->get_cell_tile_data(cell)->get_custom_data("blood_R").as_bool()) {
      wall_cell = cell;
      break;
    }
  ASSERT_NE(wall_cell.x, INT32_MIN);
  // Looks at the middle of the chunk's 1024-high diamond first, so that all of it comes into view
  // and loads.
  look_at(c->get_position() + Vector2(0, 512));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  Vector2 centre = wall->map_to_world(wall_cell);
  // From here the wall cell is the middle of the shot, the same centre that to_shot is given
  // below.
  look_at(centre);
  Viewport::of(&tree)->set_window_size({SHOT, SHOT});
  tree.advance_frames(2);

  CanvasRenderer r;
  auto before = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(before);

  // A floor cell in the shot with nothing over it shows its tile's pixel.
  auto floor_set = floor->get_tile_set();
  bool checked_floor = false;
  for (int dj = -6; dj <= 6 && !checked_floor; ++dj)
    for (int di = -6; di <= 6 && !checked_floor; ++di) {
      Vector2i cell{wall_cell.x + di, wall_cell.y + dj};
      // The half unit puts the point inside a pixel rather than on the border between two.
      Vector2 point = floor->map_to_world(cell) + Vector2(0.5f, 0.5f);
      if (!floor->has_cell(cell) || covered(c, point)) continue;
      Vector2i at = to_shot(point, centre);
      if (at.x < 0 || at.y < 0 || at.x >= SHOT || at.y >= SHOT) continue;
      const TileSetAtlasSource* src = floor_set->get_atlas_source(floor->get_cell_source_id(cell));
      Rect2 region = src->get_tile_texture_region(floor->get_cell_atlas_coords(cell));
      // Offset (16, 8) is the middle of a 32x16 tile, the texel that lies under the point chosen
      // above.
      Color want =
          src->get_texture()->get_image()->get_pixel(int(region.position.x) + 16, int(region.position.y) + 8);
      EXPECT_TRUE(near(before->get_pixel(at.x, at.y), want))
          << "floor cell " << cell.to_string() << " at " << at.to_string();
      checked_floor = true;
    }
  // Fails if the search met no usable floor cell; otherwise the colour check could be skipped
  // unnoticed.
  EXPECT_TRUE(checked_floor);

  // The decal over the wall cell, blended over what was there.
  blood->set_cell(wall_cell, 0, {0, 0});
  auto after = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(after);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    after->save_png(std::string(dir) + "/chunk_screenshot.png");
  auto decal = blood->get_tile_set()->get_atlas_source(0)->get_texture()->get_image();
  Vector2 cell_centre = blood->map_to_world(wall_cell);
  // The decal is 32x48 with its bottom 8 below the cell centre, so its top is 40 above. Its pixel
  // (0, 0) lands at (112, 88) in the shot when the cell centre is the camera's.
  Vector2 top_left = cell_centre + Vector2(-16, 8 - 48);
  int opaque = 0, changed = 0;
  for (int py = 0; py < 48; ++py)
    for (int px = 0; px < 32; ++px) {
      Color d = decal->get_pixel(px, py);
      if (d.a < 0.5f) continue;
      Vector2i at = to_shot(top_left + Vector2(px + 0.5f, py + 0.5f), centre);
      ++opaque;
      Color under = before->get_pixel(at.x, at.y);
      // Ordinary alpha blending over the earlier shot: at alpha 0.75 a quarter of the old colour
      // stays.
      Color want(d.r * d.a + under.r * (1 - d.a), d.g * d.a + under.g * (1 - d.a),
                 d.b * d.a + under.b * (1 - d.a));
      EXPECT_TRUE(near(after->get_pixel(at.x, at.y), want)) << "decal pixel " << px << "," << py;
      changed += !near(before->get_pixel(at.x, at.y), after->get_pixel(at.x, at.y));
    }
  EXPECT_GT(opaque, 20);
  // Matching colours alone would also pass for a decal that looks like the wall behind it, so over
  // half of its pixels must differ from before.
  EXPECT_GT(changed, opaque / 2);
}

// A survivor bled out in the ruins: lying in its blood while the eyelids
// close from the top and bottom, then the death screen over the closed eyes.
TEST_F(WorldFixture, ScreenshotShowsTheDeathScreenOverTheBlood) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  Chunk* c = add_chunk("-19_-4", -19, -4);
  Vector2 at = c->get_position() + Vector2(0, 512);
  look_at(at);
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  // The interface is laid out at the size the window gets later, so the lids and death screen fill
  // the shot.
  GuiManager::of(&tree)->set_viewport_size(Vector2(1920, 1080));
  auto built = build_player_scene();
  built->set_name("1");
  Player* p = tree.get_root()->add_child(std::move(built));
  // On open ground, clear of the trees.
  p->player_body->set_global_position(at + Vector2(-150, -40));
  tree.advance_frames(2);
  // The player's own camera takes over from the fixture's, which was only needed to bring the
  // chunk into view.
  p->player_camera->make_current();
  p->player_camera->set_zoom(Vector2(3, 3));
  p->bleed_chance = 0;
  // Bleeding is driven by direct calls, five rounds one frame apart.
  for (int i = 0; i < 5; ++i) {
    p->increase_bleed(20);
    p->_apply_bleed_damage();
    tree.advance_frames(1);
  }
  size_t stains = c->get_layer(Chunk::BLOOD_FLOOR)->get_used_cells_count();
  // Counts stained cells, not drops: two drops in one cell would count once, so five rounds need
  // only leave three.
  EXPECT_GE(stains, 3u);
  p->health = 0;
  p->player_alive = false;
  Viewport::of(&tree)->set_window_size({1920, 1080});
  CanvasRenderer r;
  // Lying in its blood while the eyes close, then the death screen.
  tree.advance(6.5);
  auto closing = r.render_to_image(tree, {1920, 1080});
  ASSERT_TRUE(closing);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) closing->save_png(std::string(dir) + "/dying_screenshot.png");
  // The lids come from the edges, so near the top (y 20) it is already black while the middle (y
  // 540) still shows the scene.
  Color middle = closing->get_pixel(960, 540), top = closing->get_pixel(960, 20);
  EXPECT_GT(middle.r + middle.g + middle.b, 0.2f);
  EXPECT_LT(top.r + top.g + top.b, 0.01f);
  // Brings the time since death to 10 seconds.
  tree.advance(3.5);
  ASSERT_TRUE(p->get_node<CanvasItem>("ui/death_screen_continer")->is_visible());
  auto shot = r.render_to_image(tree, {1920, 1080});
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/death_screenshot.png");
}

// Two traps on the street of the town's first chunk, as the object layer's
// scene tile makes them: one open, one sprung (its closed jaws).
TEST_F(WorldFixture, ScreenshotShowsAnOpenAndASprungTrap) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  // The object layer's scene tile builds the trap from its registered scene, so this comes before
  // the cells are set.
  register_item_scenes();
  Chunk* c = add_chunk("0_0", 0, 0);
  auto* objects = tree.get_root()->create_child<TileMapLayer>("floor_object_layer");
  objects->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor_objects"));
  const Vector2i open{30, 40}, sprung{32, 40};
  // Cell (31, 40) lies midway between the two traps, which puts one in each half of the shot.
  Vector2 centre = c->get_position() + objects->map_to_local({31, 40});
  look_at(centre);
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  objects->set_cell(open, 1, {0, 0}, 1);
  objects->set_cell(sprung, 1, {0, 0}, 1);
  tree.advance_frames(2);
  auto* trap = dynamic_cast<BearTrap*>(objects->get_scene_node(sprung));
  ASSERT_TRUE(trap);
  EXPECT_EQ(trap->cell, sprung);
  // Springs the trap directly, with no victim needed.
  trap->apply_activated_state();
  Viewport::of(&tree)->set_window_size({SHOT, SHOT / 2});
  // At zoom 4 the 256x128 shot spans 64x32 world units. With 32x16 cells the traps sit 16 units
  // left and right of the centre, near x 64 and x 192.
  camera->set_zoom(Vector2(4, 4));
  tree.advance_frames(2);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, {SHOT, SHOT / 2});
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/trap_screenshot.png");
  // The steel of both traps shows over the street.
  auto steel = [&](int from, int to) {
    int n = 0;
    for (int y = 0; y < SHOT / 2; ++y)
      for (int px = from; px < to; ++px) {
        Color p = shot->get_pixel(px, y);
        // Steel is taken as nearly grey and fairly bright: the channels lie close together, with a
        // little more room for blue, and red is above 0.4.
        n += std::abs(p.r - p.g) < 0.04f && std::abs(p.g - p.b) < 0.06f && p.r > 0.4f;
      }
    return n;
  };
  // The left half holds the open trap, the right half the sprung one; counting them apart keeps
  // one from standing in for the other.
  EXPECT_GT(steel(0, SHOT / 2), 20);
  EXPECT_GT(steel(SHOT / 2, SHOT), 20);
}
