#include <cstdio>
#include <cstdlib>

#include "apps/hollowtown/command_line.h"
#include "apps/hollowtown/game_app.h"
#include "engine/audio/audio_server.h"
#include "engine/backend/game_window.h"
#include "engine/backend/sfml_audio_output.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/os.h"

using namespace engine;
using hollowtown::CommandLine;

int run(bool headless, long max_frames);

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
  os::set_cmdline(argc, argv);
  if (!cl.data_dir.empty()) os::set_user_data_dir(cl.data_dir);
  const char* display = std::getenv("DISPLAY");
  bool headless = cl.headless || cl.server || !display || !*display;
  // Without a window the game runs as a dedicated server.
  os::set_display_server_name(headless ? "headless" : "x11");
  long max_frames = cl.frames;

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
  hollowtown::set_up_game(tree);
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<SfmlAudioOutput> speakers;
  if (!headless) {
    // The window opens at the size of the settings' resolution preset.
    window = std::make_unique<GameWindow>(tree, "Hollowtown", os::get_window_config().content_size);
    if (SfmlAudioOutput::device_available()) {
      speakers = std::make_unique<SfmlAudioOutput>();
      AudioServer::of(&tree)->set_output(speakers.get());
      speakers->start();
    } else {
      print_warning("no sound device: the game runs silent");
    }
  }
  print("hollowtown {} started ({}), data in {}", hollowtown::VERSION, os::get_display_server_name(),
        os::get_user_data_dir().string());
  int code = hollowtown::run_frames(tree, window.get(), max_frames);
  print("hollowtown stopped");
  return code;
}
