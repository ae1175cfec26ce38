#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hollowtown {

// What the game's command line asks for. Every option the program knows is
// here; anything else is an error, so a typo never starts the game silently.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool server = false;
  bool console = false;
  bool list_scenes = false;
  std::string data_dir;
  // A registered scene to open instead of the main menu (a test world).
  std::string scene;
  // A WAV played over and over as the microphone, for machines without one.
  std::string voice_input;
  long frames = -1;  // negative: no limit

  // Reads argv[1..]; false with a one-line message for an unknown option, an
  // option without its value or a malformed value.
  static bool parse(const std::vector<std::string_view>& args, CommandLine& out, std::string& error);
  static bool parse(int argc, const char* const* argv, CommandLine& out, std::string& error);
  // Every option with what it does, one a line.
  static std::string usage();
};

}  // namespace hollowtown
