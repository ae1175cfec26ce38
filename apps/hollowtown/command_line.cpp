/*
 * Turns the words of argv into a CommandLine, left to right, and stops at the first one it cannot
 * accept. The argc form drops the program's name and hands the rest to the vector form, which does
 * all the checking. Options read before a failure stay set, so the result counts only when parse
 * returns true. A value option given twice keeps its last value.
 */
#include "apps/hollowtown/command_line.h"

#include <charconv>

namespace hollowtown {

std::string CommandLine::usage() {
  return "usage: hollowtown [options]\n"
         "  --headless       run without a window (the game is then a dedicated server)\n"
         "  --server         run as the dedicated server (no window)\n"
         "  --console        show the developer's console over every screen\n"
         "  --data-dir DIR   keep settings and other per-user data in DIR\n"
         "  --scene PATH     open the registered scene PATH instead of the main menu\n"
         "  --list-scenes    print every registered scene's path, one a line, and exit\n"
         "  --frames N       stop after N frames (N at least 1)\n"
         "  --voice-input FILE.wav\n"
         "                   use the recording, looped, as the microphone\n"
         "  --version        print the version and exit\n"
         "  --help, -h       print this help and exit\n";
}

bool CommandLine::parse(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  // These views point into argv; values are copied into strings, so the result does not depend on
  // them.
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args, out, error);
}

// `error` must come in empty: the check after each option takes any text in it for a failure.
bool CommandLine::parse(const std::vector<std::string_view>& args, CommandLine& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view flag = args[i];
    std::string_view value;
    bool has_value = false;
    if (auto eq = flag.find('='); flag.starts_with("--") && eq != std::string_view::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      has_value = true;
    }
    // True means the name matched, even when a value came with it; the check at the end of the
    // loop then makes that a failure.
    auto is_switch = [&](std::string_view name) {
      if (flag != name) return false;
      if (has_value) error = std::string(name) + " takes no value";
      return true;
    };
    if (is_switch("--help") || is_switch("-h")) {
      out.help = true;
    } else if (is_switch("--version")) {
      out.version = true;
    } else if (is_switch("--headless")) {
      out.headless = true;
    } else if (is_switch("--server")) {
      out.server = true;
    } else if (is_switch("--console")) {
      out.console = true;
    } else if (is_switch("--list-scenes")) {
      out.list_scenes = true;
    } else if (flag == "--data-dir" || flag == "--frames" || flag == "--voice-input" || flag == "--scene") {
      // The next word is the value, unless it is itself an option: the
      // value was left out.
      if (!has_value && i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        value = args[++i];
        has_value = true;
      }
      // "--scene=" has a value, but an empty one, and is refused like a missing one.
      if (!has_value || value.empty()) {
        error = std::string(flag) + " needs a value";
        return false;
      }
      if (flag == "--data-dir") {
        out.data_dir = std::string(value);
      } else if (flag == "--scene") {
        out.scene = std::string(value);
      } else if (flag == "--voice-input") {
        out.voice_input = std::string(value);
      } else {
        long n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // from_chars stops at the first character it cannot use, so "12x" fails the end check, a
        // number too large for long sets ec, and "-5" fails n < 1.
        if (ec != std::errc() || end != value.data() + value.size() || n < 1) {
          error = "--frames needs a whole number of at least 1, not \"" + std::string(value) + "\"";
          return false;
        }
        out.frames = n;
      }
    } else if (flag.starts_with("-")) {
      error = "unknown option " + std::string(flag);
      return false;
    } else {
      error = "unexpected argument \"" + std::string(flag) + "\"";
      return false;
    }
    if (!error.empty()) return false;
  }
  return true;
}

}  // namespace hollowtown
