#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_server.h"
#include "engine/backend/game_window.h"
#include "engine/backend/sfml_audio_output.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/menu/menu_scenes.h"
#include "game/lobby/ui/lobby_ui_scenes.h"
#include "game/player/player_scene.h"
#include "game/world/world.h"
#include "game/world/world_scene.h"

using namespace engine;

namespace {
constexpr const char* VERSION = "0.5.0";
constexpr const char* START_SCENE = "menu/main_menu";

void usage() {
  print("usage: hollowtown [--headless] [--server] [--data-dir DIR] [--frames N] [--version]");
}
}  // namespace

int run(bool headless, long max_frames);

int main(int argc, char** argv) {
  os::set_cmdline(argc, argv);
  if (os::has_arg("--help") || os::has_arg("-h")) {
    usage();
    return 0;
  }
  if (os::has_arg("--version")) {
    print("hollowtown {}", VERSION);
    return 0;
  }
  const char* display = std::getenv("DISPLAY");
  bool headless = os::has_arg("--headless") || os::has_arg("--server") || !display || !*display;
  // Without a window the game runs as a dedicated server.
  os::set_display_server_name(headless ? "headless" : "x11");
  long max_frames = -1;
  if (std::string f = os::get_arg_value("--frames"); !f.empty()) max_frames = std::strtol(f.c_str(), nullptr, 10);

  os::install_quit_signal_handlers();
  int exit_code = run(headless, max_frames);
  // Library threads (GStreamer's teardown, SFML's audio) may still be winding
  // down: skip the static destructors rather than race them at exit.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exit_code);
}

int run(bool headless, long max_frames) {
  SceneTree tree;
  tree.use_real_clock(true);
  tree.rng().randomize();
  ContentLibrary& lib = content();
  TileSetLoader::install(lib);
  // Real scenes first; the lobby's placeholders fill only what is missing.
  game::WorldScene::register_content(lib);
  game::World::register_scene();
  game::register_player_scene();
  game::register_lobby_ui_scenes(lib);
  game::register_menu_scenes(lib);
  game::register_lobby_scenes(lib);
  lib.install(tree);
  game::install_core_services(tree);
  game::install_lobby_services(tree);
  game::install_menu_services(tree);
  bool server = tree.get_root()->get_node<game::GameMode>("GameMode")->is_server;
  // The dedicated server shuts down through its bootstrap; elsewhere a quit
  // request ends the game.
  if (!server) tree.quit_requested.connect([&tree] { tree.quit(0); });
  tree.change_scene_to_file(START_SCENE);
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<SfmlAudioOutput> speakers;
  uint64_t window_config_seen = 0;
  if (!headless) {
    window = std::make_unique<GameWindow>(tree);
    speakers = std::make_unique<SfmlAudioOutput>();
    AudioServer::of(&tree)->set_output(speakers.get());
    speakers->start();
  }
  print("hollowtown {} started ({}), data in {}", VERSION, os::get_display_server_name(),
        os::get_user_data_dir().string());

  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::microseconds(1000000 / SceneTree::PHYSICS_TICKS_PER_SECOND);
  auto last = clock::now();
  auto next = last + frame;
  long frames = 0;
  while (!tree.is_quitting()) {
    if (os::take_quit_request()) tree.notify_quit_request();
    auto now = clock::now();
    double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    if (window) {
      // The settings' resolution preset, applied when it changes.
      const os::WindowConfig& wc = os::get_window_config();
      if (wc.revision != window_config_seen) {
        window_config_seen = wc.revision;
        window->apply_resolution_preset(wc.content_size.x >= 1920 ? "1920x1080" : "1280x720");
      }
      window->poll_events();
    }
    tree.iteration(delta);
    if (window) {
      if (!window->is_open()) tree.quit(0);
      window->draw();
    }
    if (max_frames >= 0 && ++frames >= max_frames) break;
    std::this_thread::sleep_until(next);
    next += frame;
    if (next < clock::now()) next = clock::now() + frame;
  }
  print("hollowtown stopped");
  return tree.get_exit_code();
}
