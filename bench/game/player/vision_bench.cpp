// What seeing costs: twelve survivors in one tree, each with its vision set
// up, among 500 zombies and 50 chickens on a walled fixture, everything
// inside every survivor's draw distance and field of view. In a match each
// peer runs one of these systems, so one system's tick is one peer's cost.
//
// Aims: one system's tick under 1 ms in the worst case (every target in the
// field, none seen yet, every ray due); the fade step under 0.1 ms a frame
// per system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/services.h"
#include "game/player/player.h"
#include "game/player/player_scene.h"
#include "game/player/vision_system.h"
#include "tests/support/wall_tiles.h"

namespace {
using namespace engine;
using game::VisionSystem;

std::filesystem::path settings_file() {
  auto dir = std::filesystem::temp_directory_path() / ("ht_vision_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / "settings.cfg";
}

struct Crowd {
  SceneTree tree;
  std::vector<game::Player*> players;
  std::vector<VisionSystem*> systems;
  std::mt19937 rng{77};

  explicit Crowd(bool never_seen) {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::install_core_services(tree, {settings_file()});
    Node* root = tree.get_root();
    // Walls: three broken rows across the field, so some rays end early on
    // a wall and others run all the way to their target.
    auto* walls = root->create_child<TileMapLayer>("walls");
    walls->set_tile_set(test::wall_tiles());
    for (float y : {-200.0f, -420.0f, -640.0f})
      for (float x = 0; x < 900; x += 16)
        if (int(x / 16) % 5 != 0) walls->set_cell(walls->local_to_map(Vector2(x, y)), 0, {0, 0});

    // Survivors close together: each stands inside the others' near circle.
    for (int i = 0; i < 12; ++i) {
      auto p = game::build_player_scene();
      p->set_name(std::to_string(i + 1));
      p->set_position(Vector2(float(i % 4) * 8, float(i / 4) * 8));
      players.push_back(root->add_child(std::move(p)));
    }
    // Zombies and chickens inside the start facing's triangle (up-right on
    // screen), within the draw distance.
    auto* zombies = root->create_child<Node2D>("zombies");
    auto* animals = root->create_child<Node2D>("animals");
    std::uniform_real_distribution<float> u(80, 880);
    auto place = [&] {
      for (;;) {
        Vector2 p(u(rng), -u(rng));
        if (p.x - p.y < 900) return p;
      }
    };
    for (int i = 0; i < 550; ++i) {
      bool chicken = i >= 500;
      auto b = std::make_unique<CharacterBody2D>((chicken ? "chicken_" : "zombie_") + std::to_string(i));
      b->set_position(place());
      b->set_collision_layer(layer_bit(chicken ? 3 : 2));
      b->set_collision_mask(layer_bit(8));
      b->add_shape(std::make_shared<CircleShape2D>(chicken ? 5.0f : 8.0f), Vector2(0, chicken ? 0 : 20));
      b->add_to_group(chicken ? "animals" : "enemies");
      (chicken ? animals : zombies)->add_child(std::move(b));
    }
    tree.advance_frames(2);
    for (game::Player* p : players) {
      VisionSystem* v = p->vision_system.get();
      if (never_seen) v->min_visible_time = 1e9;
      systems.push_back(v);
    }
  }

  // Untimed: the next tick's worth of frames with every system paused, so
  // the timed call below is the only tick and all its rays are due.
  void next_tick_untimed() {
    for (VisionSystem* v : systems) v->pause_detection();
    tree.advance_frames(3);
    for (VisionSystem* v : systems) v->resume_detection();
  }
};

double time_us(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

void report_targets(benchmark::State& state, VisionSystem* v) {
  state.counters["in_field"] = double(v->get_targets_in_fov().size());
  state.counters["seen"] = double(v->get_detected_targets().size());
}

// One system's tick with every target in the field, none seen, all rays due.
void BM_VisionTickWorstCase(benchmark::State& state) {
  Crowd c(true);
  VisionSystem* v = c.systems.front();
  for (auto _ : state) {
    c.next_tick_untimed();
    state.SetIterationTime(time_us([&] { v->run_tick(); }) * 1e-6);
  }
  report_targets(state, v);
  state.SetLabel("one system's tick; aim < 1 ms");
}
BENCHMARK(BM_VisionTickWorstCase)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with every survivor's system: a whole tree's ticks.
void BM_VisionTickWorstCaseAllTwelve(benchmark::State& state) {
  Crowd c(true);
  for (auto _ : state) {
    c.next_tick_untimed();
    state.SetIterationTime(time_us([&] {
                             for (VisionSystem* v : c.systems) v->run_tick();
                           }) *
                           1e-6);
  }
  report_targets(state, c.systems.front());
  state.SetLabel("twelve systems' ticks");
}
BENCHMARK(BM_VisionTickWorstCaseAllTwelve)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Steady play: targets in plain sight are seen and looked at again only every
// 3 s; those behind the walls are looked at every tick.
void BM_VisionTickSteady(benchmark::State& state) {
  Crowd c(false);
  c.tree.advance(1.0);
  VisionSystem* v = c.systems.front();
  for (auto _ : state) {
    c.next_tick_untimed();
    state.SetIterationTime(time_us([&] { v->run_tick(); }) * 1e-6);
  }
  report_targets(state, v);
  state.SetLabel("one system's tick");
}
BENCHMARK(BM_VisionTickSteady)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The per-frame fade over every tracked target of one system.
void BM_VisionFadeStep(benchmark::State& state) {
  Crowd c(false);
  c.tree.advance(1.0);
  VisionSystem* v = c.systems.front();
  for (auto _ : state) v->_update_transparency_step(1.0 / 60.0);
  state.counters["tracked"] = double(v->tracked_count());
  state.SetLabel("one system, one frame; aim < 0.1 ms");
}
BENCHMARK(BM_VisionFadeStep)->Unit(benchmark::kMicrosecond);

}  // namespace
