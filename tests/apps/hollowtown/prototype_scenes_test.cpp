// The stand-alone prototypes as the program opens them with --scene: each
// runs without an error line, and the car takes its driver in and out.
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/hollowtown/game_app.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/prototypes/car.h"

using namespace engine;

namespace {
const char* const MY_SCENES[] = {
    "ItemRPCteste",
    "wip/car/car",
    "audio/environment_audio/environment_audio",
    "player/death_screen",
    "environment/day_night/day_night",
    "environment/day_night/day_night_ui",
};

// Settings and other per-user files of these games go to a scratch folder.
void use_data_dir(const char* name) {
  auto dir = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::create_directories(dir);
  os::set_user_data_dir(dir);
}

std::string run_program(const std::string& args) {
  std::string cmd = std::string(HT_GAME_BINARY) + " " + args + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}
}  // namespace

// Without a window, as a player's game (a dedicated server would also try
// to open the official lobby, which is no part of these scenes).
TEST(PrototypeScenes, EachRunsThreeHundredHeadlessFramesWithoutAnErrorLine) {
  use_data_dir("ht_prototypes");
  os::set_display_server_name("x11");
  for (const char* path : MY_SCENES) {
    SCOPED_TRACE(path);
    LogCapture log;
    SceneTree tree;
    ASSERT_TRUE(hollowtown::set_up_game(tree, path));
    tree.use_real_clock(false);
    for (int i = 0; i < 300; ++i) tree.iteration(SceneTree::PHYSICS_STEP);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    for (const LogEntry& e : log.entries())
      if (e.level == LogLevel::Error) ADD_FAILURE() << e.text;
  }
}

// "interact" beside the car gets in (the survivor hidden, the car's camera
// on); again while driving gets out 50 units ahead; away from it, nothing.
TEST(PrototypeScenes, TheCarTakesItsDriverInAndOut) {
  use_data_dir("ht_prototypes_car");
  os::set_display_server_name("x11");
  SceneTree tree;
  ASSERT_TRUE(hollowtown::set_up_game(tree, "wip/car/car"));
  tree.use_real_clock(false);
  tree.advance_frames(5);
  Node* scene = tree.get_current_scene();
  ASSERT_NE(scene, nullptr);
  auto* car = scene->get_node<game::Car>("wip/car");
  auto* player = scene->get_node<game::Player>("player");
  ASSERT_TRUE(car && player && player->player_body);
  Input* input = Input::of(&tree);
  auto interact = [&] {
    input->action_press("interact");
    tree.advance_frames(2);
    input->action_release("interact");
    tree.advance_frames(2);
  };
  player->player_body->set_global_position(car->get_global_position() + Vector2(0, 400));
  tree.advance_frames(3);
  interact();
  EXPECT_FALSE(car->dentro_do_carro);

  player->player_body->set_global_position(car->get_global_position() + Vector2(0, 20));
  tree.advance_frames(3);
  EXPECT_TRUE(car->jogador_na_area);
  interact();
  EXPECT_TRUE(car->dentro_do_carro);
  EXPECT_FALSE(player->is_visible());
  EXPECT_TRUE(car->car_camera()->is_enabled());
  input->action_press("move_up");
  tree.advance_frames(120);
  EXPECT_GT(car->velocidade, 50.0);
  input->action_release("move_up");
  // Stopped, so the car stands where the driver got out.
  tree.advance_frames(300);
  EXPECT_EQ(car->velocidade, 0.0);
  interact();
  EXPECT_FALSE(car->dentro_do_carro);
  EXPECT_TRUE(player->is_visible());
  EXPECT_LT(player->player_body->get_global_position().distance_to(car->exit_point()), 1.0f);
  EXPECT_FALSE(car->car_camera()->is_enabled());
}

TEST(PrototypeScenes, ListScenesPrintsEveryPrototypeAndEachOpensWithScene) {
  std::string listed = run_program("--list-scenes");
  for (const char* path : MY_SCENES) EXPECT_NE(listed.find(std::string(path) + "\n"), std::string::npos) << path;
  EXPECT_NE(listed.find("menu/main_menu\n"), std::string::npos);
  for (const char* path : MY_SCENES) {
    std::string out = run_program(std::string("--headless --scene ") + path + " --frames 30 --data-dir " +
                                  testing::TempDir() + "ht_proto");
    EXPECT_NE(out.find("hollowtown stopped"), std::string::npos) << path << "\n" << out;
  }
  std::string missing = run_program("--headless --scene no/such/scene --frames 2 --data-dir " + testing::TempDir() +
                                    "ht_proto");
  EXPECT_NE(missing.find("no scene \"no/such/scene\""), std::string::npos);
}
