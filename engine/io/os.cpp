/*
 * Keeps process-wide settings in file-level variables and answers questions about the machine
 * through POSIX calls, /proc and the standard library. set_cmdline stores the arguments before it
 * derives the server feature and data folder from them, so argument lookups find nothing until it
 * has run. A quit signal travels in two steps: the handler only raises a flag, and
 * take_quit_request later reads and clears it from ordinary code.
 */
#include "engine/io/os.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace engine::os {
namespace {
std::vector<std::string> g_args;
// std::less<> lets has_feature look up a string_view without building a string.
std::set<std::string, std::less<>> g_features = {"pc", "linux"};
// Empty until the game says how it runs: "headless" without a window, or
// the backend's name. Tests leave it empty, so they never count as a server.
std::string g_display;
Vector2i g_screen{1920, 1080};
std::filesystem::path g_data_dir;
// This is the type the language allows a signal handler to write, and the handler does nothing
// beyond that one store.
volatile sig_atomic_t g_quit_signal = 0;

void on_quit_signal(int) { g_quit_signal = 1; }
}  // namespace

void set_cmdline(int argc, char** argv) {
  g_args.clear();
  // Starts at 1 to leave out the program's name.
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
  if (has_arg("--server")) g_features.insert("dedicated_server");
  if (std::string dir = get_arg_value("--data-dir"); !dir.empty()) g_data_dir = dir;
}

const std::vector<std::string>& get_cmdline_args() { return g_args; }

bool has_arg(std::string_view flag) {
  // The character after the flag must be '=', so "--data" matches "--data=x" but not "--data-dir".
  for (const auto& a : g_args)
    if (a == flag || (a.size() > flag.size() && a.starts_with(flag) && a[flag.size()] == '=')) return true;
  return false;
}

std::string get_arg_value(std::string_view flag) {
  for (size_t i = 0; i < g_args.size(); ++i) {
    const auto& a = g_args[i];
    // The first match with a value wins: "--port 80" and "--port=80" both give "80". A bare flag
    // at the very end has no value and falls through to the empty result.
    if (a == flag && i + 1 < g_args.size()) return g_args[i + 1];
    if (a.size() > flag.size() && a.starts_with(flag) && a[flag.size()] == '=') return a.substr(flag.size() + 1);
  }
  return {};
}

namespace {
std::string& system_name() {
  static std::string name = "Linux";
  return name;
}
}  // namespace

std::string get_name() { return system_name(); }
void set_name(std::string name) { system_name() = std::move(name); }

bool has_feature(std::string_view feature) { return g_features.count(feature) != 0; }
void set_feature(std::string feature, bool on) {
  if (on) {
    g_features.insert(std::move(feature));
  } else {
    g_features.erase(feature);
  }
}

const std::string& get_display_server_name() { return g_display; }
void set_display_server_name(std::string name) { g_display = std::move(name); }
Vector2i get_screen_size() { return g_screen; }

namespace {
WindowConfig g_window;
}
const WindowConfig& get_window_config() { return g_window; }
void set_window_config(WindowConfig config) {
  // The caller's own revision is ignored. The count rises on each call, even for equal settings,
  // so a reader can spot a new config by comparing numbers.
  config.revision = g_window.revision + 1;
  g_window = config;
}
void set_screen_size(Vector2i size) { g_screen = size; }

std::filesystem::path get_user_data_dir() {
  namespace fs = std::filesystem;
  fs::path dir = g_data_dir;
  if (dir.empty()) {
    // Testing the first character as well makes a variable that is set but empty count as unset.
    // This one is used as it stands, while the fallbacks below add their own subfolder.
    if (const char* e = std::getenv("HOLLOWTOWN_DATA_DIR"); e && *e) {
      dir = e;
    } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
      dir = fs::path(x) / "hollowtown";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
      dir = fs::path(h) / ".local" / "share" / "hollowtown";
    } else {
      dir = fs::temp_directory_path() / "hollowtown";
    }
  }
  // With an error_code a failed creation doesn't throw; the path is returned either way.
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

void set_user_data_dir(std::filesystem::path dir) { g_data_dir = std::move(dir); }

void install_quit_signal_handlers() {
  struct sigaction sa {};
  // The flags stay 0, without SA_RESTART, so a blocking system call may return early with EINTR
  // when a signal arrives.
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// Several signals between two calls count as one request.
bool take_quit_request() {
  if (!g_quit_signal) return false;
  g_quit_signal = 0;
  return true;
}

bool shell_open(std::string_view url) {
  if (!(url.starts_with("http://") || url.starts_with("https://"))) {
    print_error("refused to open \"{}\": only http(s) links open", url);
    return false;
  }
  // Control characters are refused. The cast matters where char is signed: UTF-8 bytes above 0x7F
  // would be negative and fail the test.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // The argument list needs writable, NUL-terminated text, which a string_view doesn't promise.
  std::string arg(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    print_error("cannot start xdg-open to open a link");
    return false;
  }
  // Reap it in the background so no zombie process stays behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  // True means the opener was started, not that the link opened; its exit status is dropped.
  return true;
}

Dictionary get_time_dict() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return Dictionary{{"hour", local.tm_hour}, {"minute", local.tm_min}, {"second", local.tm_sec}};
}

double get_unix_time() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {
MemoryProvider g_memory_provider;

uint64_t resident_bytes() {
  std::ifstream in("/proc/self/statm");
  // The first two fields count pages, so 1000 resident pages of 4096 bytes give 4096000. If the
  // file can't be read, the result is 0.
  uint64_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * uint64_t(sysconf(_SC_PAGESIZE));
}
}  // namespace

void set_memory_provider(MemoryProvider provider) { g_memory_provider = std::move(provider); }

MemoryFigures get_memory_figures() {
  if (g_memory_provider) return g_memory_provider();
  return MemoryFigures{resident_bytes(), 0};
}

uint64_t get_static_memory_usage() { return get_memory_figures().static_bytes; }

// The standard library may return 0 here when the count is unknown.
int get_processor_count() { return int(std::thread::hardware_concurrency()); }

}  // namespace engine::os
