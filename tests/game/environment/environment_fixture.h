#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/canvas/camera_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/environment/environment_scene.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"

namespace env_test {
using namespace engine;
using namespace game;

inline void register_environment() {
  static bool done = (EnvironmentScene::register_scenes(content()), true);
  (void)done;
}

// A tree with the core services and the match's environment nodes under a
// plain "World", the clock set to start at `hour`.
struct EnvironmentFixture : ::testing::Test {
  SceneTree tree;
  Node2D* world = nullptr;
  TimeManager* clock = nullptr;
  WeatherSystem* weather = nullptr;
  SettingsData* settings = nullptr;
  Camera2D* camera = nullptr;

  void SetUp() override {
    register_environment();
    content().install(tree);
    std::string cfg = ::testing::TempDir() + "ht_env_" + std::to_string(getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
    std::remove(cfg.c_str());
    install_core_services(tree, {cfg});
    settings = tree.get_root()->get_node<SettingsData>("SettingsData");
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    tree.rng().set_seed(11);
  }

  void set_dedicated(bool on) { tree.get_root()->get_node<GameMode>("GameMode")->is_server = on; }

  // Builds the environment, not yet in the tree, so a test can tune it.
  std::unique_ptr<Node2D> build(double hour = 9.0) {
    auto w = std::make_unique<Node2D>("World");
    EnvironmentScene::populate(w.get(), content());
    auto* tm = w->get_node<TimeManager>("time_manager");
    tm->INITIAL_HOUR = hour;
    return w;
  }
  void start(double hour = 9.0) { start(build(hour)); }
  void start(std::unique_ptr<Node2D> w) {
    world = tree.get_root()->add_child(std::move(w));
    clock = world->get_node<TimeManager>("time_manager");
    weather = world->get_node<WeatherSystem>("time_manager/WeatherSystem");
  }
  // Makes the weather show `t` at once, as a peer receiving it would.
  void show_weather(WeatherType t) { weather->sync_weather(int64_t(t), 0, 1); }
};

}  // namespace env_test
