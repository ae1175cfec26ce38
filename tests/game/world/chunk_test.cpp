#include "engine/canvas/shader_material.h"
#include "game/core/screen_notifier.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

namespace {
// The middle of a chunk placed at `origin`: its diamond spans 2048 x 1024.
Vector2 middle(const Chunk* c) { return c->get_position() + Vector2(0, 512); }
}  // namespace

TEST_F(WorldFixture, ChunkStartsParkedAndRegistered) {
  Chunk* c = add_chunk("0_0", 0, 0);
  tree.advance_frames(3);
  EXPECT_EQ(count_ordinary(c, parked), Chunk::ORDINARY_LAYER_COUNT);
  EXPECT_TRUE(shown(c->get_layer(Chunk::BLOOD)));
  EXPECT_TRUE(shown(c->get_layer(Chunk::BLOOD_FLOOR)));
  EXPECT_FALSE(c->is_visible);
  EXPECT_TRUE(c->is_in_group("chunk"));
  EXPECT_TRUE(c->get_layer(Chunk::WALL)->is_in_group("wall"));
  EXPECT_EQ(global->get_tilemap_layers("wall_layers"), std::vector<TileMapLayer*>{c->get_layer(Chunk::WALL)});
  EXPECT_EQ(global->get_tilemap_layers("floor_layers").size(), 2u);
  EXPECT_EQ(global->get_tilemap_layers("blood_layer").size(), 1u);
  c->queue_free();
  tree.advance_frames(1);
  EXPECT_TRUE(global->get_tilemap_layers("wall_layers").empty());
  EXPECT_TRUE(global->get_tilemap_layers("floor_layers").empty());
}

// The camera comes, goes and comes back: each sequence steps over frames,
// and the second show waits a physics frame after each collision layer.
TEST_F(WorldFixture, ShowAndHideStepOverFramesAsTheCameraMoves) {
  Chunk* c = add_chunk("0_0", 0, 0);
  c->get_layer(Chunk::BLOOD)->set_cell({20, 20}, 0, {0, 0});
  tree.advance_frames(2);
  ASSERT_EQ(count_ordinary(c, shown), 0);

  look_at(middle(c));
  std::vector<int> counts;
  int frames = frames_until([&] {
    counts.push_back(count_ordinary(c, shown));
    return c->is_fully_shown();
  });
  ASSERT_GT(frames, 0);
  // Floor, wall, door and windows come out together (their collision was
  // already on), with the roof that follows them; after that each step
  // shows one layer (with a collision layer in front of it, two).
  auto first = std::find_if(counts.begin(), counts.end(), [](int n) { return n > 0; });
  ASSERT_NE(first, counts.end());
  EXPECT_EQ(*first, 5);
  for (auto it = first + 1; it != counts.end(); ++it) EXPECT_LE(*it - *(it - 1), 2);
  EXPECT_EQ(counts.back(), Chunk::ORDINARY_LAYER_COUNT);
  double seconds = frames / 60.0;
  EXPECT_GE(seconds, 0.25);
  EXPECT_LE(seconds, 0.5);
  EXPECT_EQ(collision_on_count(c), 6);

  look_away();
  frames = frames_until(
      [&] { return count_ordinary(c, hidden) == Chunk::ORDINARY_LAYER_COUNT && !c->is_unloading; });
  ASSERT_GT(frames, 5);
  EXPECT_FALSE(c->is_visible);
  EXPECT_EQ(collision_on_count(c), 0);
  EXPECT_EQ(c->get_layer(Chunk::BLOOD)->get_used_cells_count(), 0u);
  EXPECT_TRUE(shown(c->get_layer(Chunk::BLOOD)));

  look_at(middle(c));
  int again = frames_until([&] { return c->is_fully_shown(); });
  ASSERT_GT(again, 0);
  // A physics frame per collision layer on top of the pauses.
  EXPECT_GE(again, frames + 4);
  EXPECT_EQ(count_ordinary(c, shown), Chunk::ORDINARY_LAYER_COUNT);
  EXPECT_EQ(collision_on_count(c), 6);
}

// Reports faster than a sequence: the chunk ends shown when the camera ends
// on it, hidden when it ends away, and blood survives a hide that was cut
// short.
TEST_F(WorldFixture, QuickExitsAndEntriesEndInTheCameraState) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, int>> moves;  // on screen?, frames to run after
    bool ends_shown;
  };
  const Case cases[] = {
      {"exit and back within a step", {{true, 20}, {false, 1}, {true, 1}}, true},
      {"exit and back during the show", {{true, 8}, {false, 2}, {true, 40}}, true},
      {"back and away during the hide", {{true, 40}, {false, 4}, {true, 1}, {false, 1}}, false},
      {"away and back during the hide", {{true, 40}, {false, 4}, {true, 2}}, true},
      {"flicker", {{true, 1}, {false, 1}, {true, 1}, {false, 1}, {true, 1}}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Chunk* c = add_chunk("0_0", 0, 0);
    tree.advance_frames(2);
    c->get_layer(Chunk::BLOOD)->set_cell({20, 20}, 0, {0, 0});
    bool on = false;
    for (auto [screen, frames] : k.moves) {
      on = screen;
      if (on)
        look_at(middle(c));
      else
        look_away();
      tree.advance_frames(frames);
    }
    tree.advance_frames(90);
    if (k.ends_shown) {
      EXPECT_TRUE(c->is_fully_shown());
      EXPECT_EQ(count_ordinary(c, shown), Chunk::ORDINARY_LAYER_COUNT);
      EXPECT_EQ(collision_on_count(c), 6);
    } else {
      EXPECT_FALSE(c->is_visible);
      EXPECT_EQ(count_ordinary(c, hidden), Chunk::ORDINARY_LAYER_COUNT);
      EXPECT_EQ(collision_on_count(c), 0);
    }
    EXPECT_FALSE(c->is_loading || c->is_unloading);
    c->queue_free();
    look_away();
    tree.advance_frames(1);
  }
}

TEST_F(WorldFixture, InitialLoadingShowsOnlyChunksOnScreen) {
  Chunk* here = add_chunk("0_0", 0, 0);
  Chunk* far = add_chunk("-19_-4", -19, -4);
  look_at(middle(here));
  here->start_initial_loading();
  far->start_initial_loading();
  tree.advance_frames(1);
  EXPECT_TRUE(here->is_loading);
  EXPECT_FALSE(far->is_visible);
  // A second report while showing starts nothing new.
  (void)here->on_screen_entered();
  tree.advance_frames(60);
  EXPECT_TRUE(here->is_fully_shown());
  EXPECT_EQ(count_ordinary(far, parked), Chunk::ORDINARY_LAYER_COUNT);
}

TEST_F(WorldFixture, HighQualityGrassSwapsMarkedCellsAndPutsThemBack) {
  for (const char* path : Chunk::GRASS_SCENES)
    if (!content().has_scene(path))
      content().register_scene(path, [] { return std::make_unique<Node2D>("plant"); });
  settings->save_setting("gameplay", "high_quality_grass", true);
  Chunk* c = add_chunk("0_0", 0, 0);
  TileMapLayer* grass = c->get_layer(Chunk::GRASS);
  size_t markers = 0;
  for (Vector2i cell : grass->get_used_cells())
    if (grass->get_cell_tile_data(cell)->get_custom_data("grass_high_quality").as_bool()) ++markers;
  ASSERT_GT(markers, 0u);
  size_t cells_before = grass->get_used_cells_count();

  look_at(middle(c));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  EXPECT_EQ(c->high_quality_grass_instances.size(), markers);
  EXPECT_EQ(grass->get_used_cells_count(), cells_before - markers);
  // A plant stands at its cell's centre.
  auto* plant = dynamic_cast<Node2D*>(c->high_quality_grass_instances.front().get());
  ASSERT_TRUE(plant);
  auto cell = grass->world_to_map(plant->get_global_position());
  ASSERT_TRUE(cell);
  EXPECT_EQ(grass->map_to_world(*cell), plant->get_global_position());

  look_away();
  tree.advance_frames(2);
  EXPECT_TRUE(c->high_quality_grass_instances.empty());
  EXPECT_EQ(grass->get_used_cells_count(), cells_before);
  EXPECT_TRUE(grass->get_cell_tile_data(*cell)->get_custom_data("grass_high_quality").as_bool());

  // Switched off: the next show keeps the flat tiles.
  settings->save_setting("gameplay", "high_quality_grass", false);
  tree.advance_frames(60);
  look_at(middle(c));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  EXPECT_TRUE(c->high_quality_grass_instances.empty());
  EXPECT_EQ(grass->get_used_cells_count(), cells_before);
}

TEST_F(WorldFixture, RainShaderOnTheFloorOnlyOnce) {
  Chunk* c = add_chunk("0_0", 0, 0);
  tree.advance_frames(1);
  TileMapLayer* floor = c->get_layer(Chunk::FLOOR);
  c->remove_rain_shader();
  EXPECT_EQ(floor->get_material(), nullptr);
  c->apply_rain_shader();
  auto first = floor->get_material();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_shader(), "rain");
  c->apply_rain_shader();
  EXPECT_EQ(floor->get_material(), first);
  EXPECT_TRUE(c->is_rain_shader_active());
  c->remove_rain_shader();
  EXPECT_EQ(floor->get_material(), nullptr);
  EXPECT_FALSE(c->is_rain_shader_active());
}
