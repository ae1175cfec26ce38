#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine::os {

// Call once at start with main's arguments.
void set_cmdline(int argc, char** argv);
const std::vector<std::string>& get_cmdline_args();
bool has_arg(std::string_view flag);
// "--name value" or "--name=value"; empty when absent.
std::string get_arg_value(std::string_view flag);

// "Linux" here; "Android" or "iOS" would mean a phone.
std::string get_name();
// Stands in for another system (tests of phone behaviour).
void set_name(std::string name);
// "pc", "linux", "mobile" (never here), "dedicated_server" (with --server).
bool has_feature(std::string_view feature);
void set_feature(std::string feature, bool on);

// "headless" when the game runs without a window, the backend's name with
// one; empty until the game has decided.
const std::string& get_display_server_name();
void set_display_server_name(std::string name);
Vector2i get_screen_size();
void set_screen_size(Vector2i size);

// How the window shows the game; the backend applies it, headless it is
// only recorded.
struct WindowConfig {
  enum class Stretch { DISABLED, VIEWPORT };
  Vector2i content_size{1920, 1080};
  Stretch stretch = Stretch::DISABLED;
  bool aspect_expand = true;
  bool integer_scale = true;
  uint64_t revision = 0;
};
const WindowConfig& get_window_config();
void set_window_config(WindowConfig config);

// Per-user data: --data-dir, then HOLLOWTOWN_DATA_DIR, then
// $XDG_DATA_HOME/hollowtown, then ~/.local/share/hollowtown. Created on demand.
std::filesystem::path get_user_data_dir();
void set_user_data_dir(std::filesystem::path dir);

// SIGINT and SIGTERM set a flag the main loop turns into the tree's quit notice.
void install_quit_signal_handlers();
bool take_quit_request();

// Opens an http(s) link with the desktop's handler, without a shell.
bool shell_open(std::string_view url);

// Local time of day: hour, minute, second.
Dictionary get_time_dict();
double get_unix_time();
// The memory figures a tool may watch, in bytes. There is no allocator of
// our own to count static memory, so the process's resident memory serves;
// there is no message buffer either, so its peak reads 0. A test installs
// its own figures (an empty function brings the process's back).
struct MemoryFigures {
  uint64_t static_bytes = 0;
  uint64_t message_buffer_peak_bytes = 0;
};
using MemoryProvider = std::function<MemoryFigures()>;
void set_memory_provider(MemoryProvider provider);
MemoryFigures get_memory_figures();
uint64_t get_static_memory_usage();
int get_processor_count();

}  // namespace engine::os
