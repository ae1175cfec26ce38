#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "game/core/global.h"
#include "engine/input/input.h"
#include "game/player/tile_vision_system.h"
#include "tests/game/player/vision_fixture.h"

using namespace game;
using engine::Variant;
using engine::Vector2;
using engine::Vector2i;
using engine::Vector4i;

namespace {
// The local survivor at the origin, with a wall layer registered under
// "wall" before it starts (as a chunk manager would have it).
struct TileWorld {
  engine::SceneTree tree;
  engine::TileMapLayer* walls = nullptr;
  Player* player = nullptr;
  TileVisionSystem* tiles = nullptr;
  explicit TileWorld(std::shared_ptr<engine::TileSet> set) {
    install_core_services(tree, {player_test::temp_settings("tiles")});
    walls = tree.get_root()->create_child<engine::TileMapLayer>("wall_layer");
    walls->set_tile_set(std::move(set));
    get_global(tree.get_root())->register_tilemap_layer(walls, "wall");
    auto p = build_player_scene();
    p->set_name("1");
    player = tree.get_root()->add_child(std::move(p));
    tiles = player->tile_vision_system.get();
  }
  engine::Input& player_input() { return *engine::Input::of(&tree); }
  // The cell `distance` along fan ray `i` from where the fan is cast.
  Vector2i cell_on_ray(int i, float distance) const {
    Vector2 from = player->fov_de_visao->get_global_position() + Vector2(0, TileVisionSystem::CAST_OFFSET_Y);
    Vector2 dir = tiles->get_forward_dir().normalized().rotated(tiles->get_ray_angles()[size_t(i)]);
    return walls->local_to_map(from + dir * distance);
  }
};
}  // namespace

TEST(TileVision, AMatchRegistersNoWallLayerSoTheConeRetriesFiveTimesThenIdles) {
  engine::LogCapture log;
  player_test::OfflinePlayer w("tiles_none");
  TileVisionSystem* tiles = w.player->tile_vision_system.get();
  EXPECT_TRUE(tiles->is_retrying());
  w.tree.advance(2.4);
  EXPECT_EQ(log.count("encontrado após 5 tentativas"), 0u);
  w.tree.advance(0.2);
  EXPECT_EQ(log.count("TileVisionSystem: nenhum tilemap_layer do grupo 'wall' encontrado após 5 tentativas"), 1u);
  EXPECT_FALSE(tiles->is_retrying());
  EXPECT_FALSE(tiles->is_tile_ready());
  EXPECT_TRUE(tiles->get_rays().empty());
  w.tree.advance(3);
  EXPECT_EQ(log.count("após 5 tentativas"), 1u);
}

TEST(TileVision, WallTilesInTheFanTurnToTheirDarkVariantOnce) {
  engine::LogCapture log;
  // x: 0 four integers naming tile (1, 0) alternative 1; 1 the same with the
  // flag off; 2 naming its own look; 3 not a darkness value.
  TileWorld w(player_test::wall_tile_set(4, {Variant(Vector4i(0, 1, 0, 1)), Variant(Vector4i(0, 1, 0, 1)), Variant(Vector4i(0, 2, 0, 0)),
                        Variant("dark")},
                       {true, false, true, true}));
  ASSERT_TRUE(w.tiles->is_tile_ready());
  ASSERT_EQ(w.tiles->get_rays().size(), 12u);
  Vector2i cells[4];
  for (int x = 0; x < 4; ++x) {
    cells[x] = w.cell_on_ray(1 + 3 * x, 120.0f);
    w.walls->set_cell(cells[x], 0, {x, 0}, 0);
  }
  // Standing still, the fan keeps updating for 3 s, every 0.12 s.
  w.tree.advance(0.3);
  struct Want {
    Vector2i atlas;
    int alternative;
    bool recorded;
  } want[4] = {{{1, 0}, 1, true}, {{1, 0}, 0, false}, {{2, 0}, 0, true}, {{3, 0}, 0, true}};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(w.walls->get_cell_atlas_coords(cells[x]), want[x].atlas) << x;
    EXPECT_EQ(w.walls->get_cell_alternative_tile(cells[x]), want[x].alternative) << x;
    EXPECT_EQ(w.tiles->is_affected(w.walls, cells[x]), want[x].recorded) << x;
  }
  EXPECT_EQ(log.count("dados de darkness inválidos"), 1u);

  // Once per cell until the record is cleared.
  w.walls->set_cell(cells[0], 0, {0, 0}, 0);
  w.tree.advance(0.5);
  EXPECT_EQ(w.walls->get_cell_atlas_coords(cells[0]), Vector2i(0, 0));
  w.tiles->clear_affected_tiles();
  w.tree.advance(0.5);
  EXPECT_EQ(w.walls->get_cell_atlas_coords(cells[0]), Vector2i(1, 0));
  EXPECT_EQ(log.count("dados de darkness inválidos"), 1u);

  w.player->debug_darkness_tiles();
  // Cell 0 now shows the dark tile, which carries no darkness of its own.
  EXPECT_TRUE(log.contains("Total tiles darkness: 2  (V4i:2  V3i:0  V2i:0)"));
}

TEST(TileVision, UpdatesStopThreeSecondsAfterThePlayerStopsAndResumeWhenItMoves) {
  TileWorld w(player_test::wall_tile_set(1, {Variant(Vector4i(0, 0, 0, 1))}, {true}));
  w.tree.advance(3.5);
  Vector2i cell = w.cell_on_ray(6, 150.0f);
  w.walls->set_cell(cell, 0, {0, 0}, 0);
  w.tree.advance(1.0);
  EXPECT_EQ(w.walls->get_cell_alternative_tile(cell), 0);
  // Down and right together walk straight down the screen, along the fan.
  w.player_input().action_press("move_down");
  w.player_input().action_press("move_right");
  w.tree.advance_frames(2);
  EXPECT_EQ(w.walls->get_cell_alternative_tile(cell), 1);
}

TEST(TileVision, DrawDistanceFollowsTheZoomOfTheCameraGroup) {
  TileWorld w(player_test::wall_tile_set(1, {Variant(Vector4i(0, 0, 0, 1))}, {true}));
  auto* cam = w.tree.get_root()->create_child<engine::Camera2D>("cam");
  cam->add_to_group("camera");
  for (auto [zoom, distance] : {std::pair{0.25f, 2000.0f}, std::pair{10.0f, 120.0f}, std::pair{2.0f, 500.0f}}) {
    cam->set_zoom(Vector2(zoom, zoom));
    w.tiles->_update_draw_distance_by_zoom();
    EXPECT_FLOAT_EQ(w.tiles->get_current_draw_distance(), distance) << zoom;
  }
}

TEST(TileVision, TileKeysKeepLayerAndCellApart) {
  struct Case {
    uint64_t layer;
    Vector2i cell;
    uint64_t key;
  } cases[] = {
      {1, {0, 0}, (uint64_t(1) << 44) | (uint64_t(2097151) << 22) | 2097151},
      {0xFFFFF, {-5, 7}, (uint64_t(0xFFFFF) << 44) | (uint64_t(2097146) << 22) | 2097158},
      // Only the low 20 bits of the id count.
      {0x100001, {0, 0}, (uint64_t(1) << 44) | (uint64_t(2097151) << 22) | 2097151},
  };
  for (const Case& c : cases) EXPECT_EQ(TileVisionSystem::tile_key(c.layer, c.cell), c.key);
  EXPECT_NE(TileVisionSystem::tile_key(1, {-1, 0}), TileVisionSystem::tile_key(1, {0, -1}));
}
