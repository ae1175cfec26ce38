#include <cstdio>
#include <cstdlib>

#include "apps/hollowtown/command_line.h"
#include "apps/hollowtown/frontend.h"
#include "apps/hollowtown/game_app.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/os.h"

using namespace engine;
using hollowtown::CommandLine;

int run(bool headless, long max_frames, const std::string& voice_input, const std::string& scene);

int main(int argc, char** argv) {
  CommandLine cl;
  std::string error;
  if (!CommandLine::parse(argc, argv, cl, error)) {
    std::fprintf(stderr, "hollowtown: %s\n%s", error.c_str(), CommandLine::usage().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("hollowtown %s\n", hollowtown::VERSION);
    return 0;
  }
  if (cl.list_scenes) {
    hollowtown::register_game_scenes();
    for (const std::string& path : content().scene_paths()) std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  }
  os::set_cmdline(argc, argv);
  if (!cl.data_dir.empty()) os::set_user_data_dir(cl.data_dir);
  const char* display = std::getenv("DISPLAY");
  bool headless = cl.headless || cl.server || !display || !*display;
  // Without a window the game runs as a dedicated server.
  os::set_display_server_name(headless ? "headless" : "x11");
  long max_frames = cl.frames;

  os::install_quit_signal_handlers();
  int exit_code = run(headless, max_frames, cl.voice_input, cl.scene.empty() ? hollowtown::START_SCENE : cl.scene);
  // Library threads (GStreamer's teardown, SFML's audio) may still be winding
  // down: skip the static destructors rather than race them at exit.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exit_code);
}

int run(bool headless, long max_frames, const std::string& voice_input, const std::string& scene) {
  // Without a window nothing is drawn: pixels are read only where the game
  // itself looks at them.
  if (headless) content().set_decode_images_on_use(true);
  SceneTree tree;
  if (!hollowtown::set_up_game(tree, scene)) return 2;
  // A dedicated server speaks for nobody: it never opens a microphone.
  if (!headless && !hollowtown::set_voice_input(tree, voice_input)) return 2;
  // Only a game with a window loads the window module (and with it the
  // window, GL and sound libraries).
  std::unique_ptr<hollowtown::Frontend> window;
  if (!headless) {
    // The window opens at the size of the settings' resolution preset.
    window = hollowtown::open_frontend(tree, hollowtown::window_module_path(), "Hollowtown",
                                       os::get_window_config().content_size, true);
    if (!window) return 1;
  }
  print("hollowtown {} started ({}), data in {}", hollowtown::VERSION, os::get_display_server_name(),
        os::get_user_data_dir().string());
  int code = hollowtown::run_frames(tree, window.get(), max_frames);
  print("hollowtown stopped");
  return code;
}
