#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/area_2d.h"
#include "game/core/services.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_scene.h"

namespace {

std::filesystem::path settings_file() {
  auto dir = std::filesystem::temp_directory_path() / ("ht_player_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / "settings.cfg";
}

// Twelve survivors on one peer, all walking (half of them sprinting), so
// every one runs its needs, movement and animation choice each step. Each
// wears a bandana and a backpack and holds the shotgun, with another on its
// back: all ten layers are painted. The status icons follow survivor "1",
// hungry, thirsty, bleeding and in a panic. Every survivor bleeds, every
// second one is sick beside the next, and three zombies' panic areas hold
// each at heart level 3.
struct Match {
  engine::SceneTree tree;
  std::vector<game::Player*> players;
  Match() {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::install_core_services(tree, {settings_file()});
    for (int i = 0; i < 12; ++i) {
      auto p = game::build_player_scene();
      p->set_name(std::to_string(i + 1));
      p->set_position(engine::Vector2(float(i) * 40, 0));
      players.push_back(tree.get_root()->add_child(std::move(p)));
    }
    tree.advance_frames(1);
    for (game::Player* p : players) {
      p->rpc_set_head_overlay_sprite("player/sprites/head/bandana/bandana", engine::Color(1, 1, 1, 1));
      p->rpc_set_backpack_sprite("player/sprites/backpack/civil_backpack/civil_backpack", engine::Color(1, 1, 1, 1));
      p->rpc_equip_shotgun();
      p->rpc_set_backpack_weapon_visual(true, "");
    }
    for (size_t i = 0; i < players.size(); ++i) {
      game::Player* p = players[i];
      p->bleed_chance = 0;
      p->increase_bleed(60);
      for (int z = 0; z < 3; ++z)
        p->_on_panic_area_area_entered(tree.get_root()->create_child<engine::Area2D>("zombie_panic"));
      p->panic = 90;
      if (i % 2 == 0) {
        p->sick = 80;
        p->_on_panic_area_area_entered(players[i + 1]->player_body->get_node<engine::Area2D>("panic_area"));
      }
    }
    game::Player* first = players.front();
    first->hunger = 30;
    first->thirst = 70;
    first->bleed = 50;
    first->panic = 95;
    engine::Input::of(&tree)->action_press("move_right");
    tree.advance_frames(2);
  }
};

// One whole frame of one physics step: the tree's timers, the survivors'
// fixed-rate steps with the painting of their ten layers, the status icons
// and the sprites' advance. Aim: under 0.2 ms a frame.
void BM_TwelveSurvivorsPhysicsFrame(benchmark::State& state) {
  Match m;
  int n = 0;
  for (auto _ : state) {
    // Turn every second, so the facing and the animations keep changing.
    if (++n % 60 == 0) {
      auto* in = engine::Input::of(&m.tree);
      bool right = in->is_action_pressed("move_right");
      in->action_release(right ? "move_right" : "move_left");
      in->action_press(right ? "move_left" : "move_right");
      if (n % 120 == 0)
        in->action_press("sprint");
      else
        in->action_release("sprint");
    }
    // Bleeding and sickness would end them in a few minutes of steps.
    if (n % 600 == 0)
      for (game::Player* p : m.players) {
        p->health = 100;
        p->set_blood(100);
      }
    m.tree.iteration(engine::SceneTree::PHYSICS_STEP);
  }
  state.counters["per_survivor_us"] = benchmark::Counter(
      double(state.iterations()) * 12, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwelveSurvivorsPhysicsFrame)->Unit(benchmark::kMicrosecond);

// The survivors' own work only: movement with animation, damage terms, life
// check, and one fast and one slow tick spread over the steps they cover.
void BM_TwelveSurvivorsStepOnly(benchmark::State& state) {
  Match m;
  int n = 0;
  for (auto _ : state) {
    ++n;
    for (game::Player* p : m.players) {
      p->_physics_process(engine::SceneTree::PHYSICS_STEP);
      if (n % 12 == 0) p->_on_fast_update_timeout();
      if (n % 60 == 0) p->_on_slow_update_timeout();
    }
  }
}
BENCHMARK(BM_TwelveSurvivorsStepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
