/*
 * Sets the game up in a scene tree and drives it frame by frame. set_up_game fills the content
 * library, installs the services and opens the first scene. set_voice_input may then give the
 * audio server a recording; it belongs before the window opens, because the window module takes
 * the recording device when no source is set. run_frames paces the loop and passes changed window
 * settings on to the window.
 */
#include "apps/hollowtown/game_app.h"

#include <chrono>
#include <thread>

#include "apps/hollowtown/frontend.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/capture_source.h"
#include "engine/core/log.h"
#include "engine/io/audio_stream.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/animals/animal_scenes.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/lobby/comms/comms_services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/ui/lobby_ui_scenes.h"
#include "game/menu/background/menu_background.h"
#include "game/menu/menu_scenes.h"
#include "game/items/inventory_scene.h"
#include "game/loot/loot_scenes.h"
#include "game/player/blood_splash.h"
#include "game/player/moodle_element.h"
#include "game/player/moodle_ui.h"
#include "game/prototypes/prototype_scenes.h"
#include "game/tools/console.h"
#include "game/world/tools/world_tools_scenes.h"
#include "game/tools/fps_counter.h"
#include "game/world/world.h"
#include "game/world/world_scene.h"
#include "game/zombie/prototypes/prototype_scenes.h"
#include "game/zombie/zombie_services.h"

namespace hollowtown {
using namespace engine;

void register_game_scenes() {
  ContentLibrary& lib = content();
  TileSetLoader::install(lib);
  // Real scenes first; the lobby's placeholders fill only what is missing.
  game::WorldScene::register_content(lib);
  game::World::register_scene();
  game::register_item_scenes();
  game::register_zombie_scenes();
  game::register_zombie_prototype_scenes();
  game::register_animal_scenes();
  game::LootScenes::register_scenes();
  game::MenuBackground::register_scenes(lib);
  game::FpsCounter::register_scene();
  game::MoodleElement::register_scene();
  game::MoodleUi::register_scene();
  game::BloodSplash::register_scene();
  game::Console::register_scene();
  game::register_world_tools_scenes();
  game::register_prototype_scenes();
  game::register_lobby_ui_scenes(lib);
  game::register_menu_scenes(lib);
  game::register_lobby_scenes(lib);
}

// Scenes are registered before the library is installed, and the services follow. The server check
// looks for a node in the tree, so it comes after them. On a false return the services stay
// installed, but no scene has been opened.
bool set_up_game(SceneTree& tree, const std::string& start_scene) {
  tree.use_real_clock(true);
  tree.rng().randomize();
  ContentLibrary& lib = content();
  register_game_scenes();
  lib.install(tree);
  game::install_core_services(tree);
  game::install_zombie_services(tree);
  game::install_lobby_services(tree);
  game::install_comms_services(tree);
  game::install_menu_services(tree);
  // The dedicated server shuts down through its bootstrap; elsewhere a quit
  // request ends the game.
  if (!is_dedicated_server(tree)) tree.quit_requested.connect([&tree] { tree.quit(0); });
  // The path may come from the command line: only a registered scene opens.
  if (!lib.has_scene(start_scene)) {
    print_error("no scene \"{}\"", start_scene);
    return false;
  }
  tree.change_scene_to_file(start_scene);
  // The developer's console, over every scene for the whole run.
  if (os::has_arg("--console"))
    if (auto console = tree.instantiate(game::Console::SCENE)) tree.get_root()->add_child_node(std::move(console));
  return true;
}

bool set_voice_input(SceneTree& tree, const std::string& voice_input) {
  if (voice_input.empty()) return true;
  auto recording = AudioStream::load_file(voice_input);
  // A file that loads but holds no frames is refused too: there would be nothing to loop.
  if (!recording || recording->frame_count() == 0) {
    print_error("--voice-input: cannot read \"{}\" as a WAV recording", voice_input);
    return false;
  }
  AudioServer::of(&tree)->set_capture_source(std::make_unique<StreamCaptureSource>(std::move(recording), true));
  print("microphone: {} (looped)", voice_input);
  return true;
}

// A tree without a GameMode node counts as no server.
bool is_dedicated_server(SceneTree& tree) {
  auto* mode = tree.get_root()->get_node<game::GameMode>("GameMode");
  return mode && mode->is_server;
}

// Goes by the revision, so a new one returns a preset even if the size is the same. Width alone
// decides: 1920 gives "1920x1080", 1919 gives "1280x720".
std::string changed_resolution_preset(uint64_t& seen) {
  const os::WindowConfig& wc = os::get_window_config();
  if (wc.revision == seen) return {};
  seen = wc.revision;
  return wc.content_size.x >= 1920 ? "1920x1080" : "1280x720";
}

int run_frames(SceneTree& tree, Frontend* window, long max_frames, const std::function<void()>& after_frame) {
  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::microseconds(1000000 / SceneTree::PHYSICS_TICKS_PER_SECOND);
  auto last = clock::now();
  auto next = last + frame;
  long frames = 0;
  uint64_t window_config_seen = 0;
  while (!tree.is_quitting()) {
    if (os::take_quit_request()) tree.notify_quit_request();
    auto now = clock::now();
    // The tree is given the measured time since the previous pass began, so a slow frame is
    // followed by a longer step.
    double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    if (window) {
      apply_window_config(*window, window_config_seen);
      window->poll_events();
    }
    tree.iteration(delta);
    if (window) {
      // The loop's condition sees the quit on the next pass, so this frame is still drawn and
      // after_frame still runs.
      if (!window->is_open()) tree.quit(0);
      window->draw();
    }
    if (after_frame) after_frame();
    // A negative limit skips the count. The check follows the work, so a limit of 0 still runs one
    // frame.
    if (max_frames >= 0 && ++frames >= max_frames) break;
    std::this_thread::sleep_until(next);
    next += frame;
    // Lost time is not made up by a burst of frames: if the frame due to end at 17 ms ends at 50,
    // the next would be due at 33, already past, so it is set to 67.
    if (next < clock::now()) next = clock::now() + frame;
  }
  return tree.get_exit_code();
}

}  // namespace hollowtown
