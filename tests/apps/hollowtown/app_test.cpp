/*
 * Starts the built game binary as a child process and judges it from outside, by its exit code and
 * by the libraries mapped into it. Each test spawns the game, lets it finish or interrupts it with
 * SIGINT, and then reaps it through wait_exit(), which bounds the wait.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/engine/backend/xvfb_display.h"

extern char** environ;

namespace {
// `args` is taken by value so that argv can point at writable strings that live until posix_spawn
// returns; the list must end in a null pointer.
pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string bin = HT_GAME_BINARY;
  argv.push_back(bin.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// A process whose maps cannot be read gives an empty string, which callers must tell apart from a
// library that is not loaded.
std::string maps_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls every 10 ms, so 10000 means about 1000 tries. Returns the exit code, -1 when a signal
// ended the process, or -2 when time ran out and it was killed; the last waitpid reaps it so no
// zombie stays.
int wait_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}
}  // namespace

TEST(App, HeadlessRunsFramesAndExitsCleanly) {
  pid_t pid = spawn({"--headless", "--frames", "5", "--data-dir", testing::TempDir() + "ht_app"});
  EXPECT_EQ(wait_exit(pid, 10000), 0);
}

TEST(App, SigintEndsTheLoopWithExitZero) {
  pid_t pid = spawn({"--headless", "--data-dir", testing::TempDir() + "ht_app"});
  // Gives the game time to start: a SIGINT that arrives before it is handled ends the process by
  // default, which wait_exit() reports as -1.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  EXPECT_EQ(wait_exit(pid, 10000), 0);
}

// A game without a window maps none of the window, GL or sound libraries;
// with one it loads them through the window module.
TEST(App, OnlyAGameWithAWindowLoadsTheWindowLibraries) {
  const char* window_only[] = {"hollowtown-window.so", "libsfml", "libGL", "libX11", "libopenal"};
  pid_t headless = spawn({"--headless", "--data-dir", testing::TempDir() + "ht_app"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string maps = maps_of(headless);
  // Proves that the map was really read. With an empty string, all the checks for absent libraries
  // below would pass without testing anything.
  EXPECT_NE(maps.find("libstdc++"), std::string::npos);
  for (const char* library : window_only) EXPECT_EQ(maps.find(library), std::string::npos) << library;
  kill(headless, SIGINT);
  EXPECT_EQ(wait_exit(headless, 10000), 0);

  // The headless half has been checked by now, so a machine without a display skips only the
  // windowed half.
  if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
  // Selects OpenAL Soft's null output so no sound device is needed. It must be set before the
  // spawn, which passes on the current environment.
  setenv("ALSOFT_DRIVERS", "null", 1);
  pid_t windowed = spawn({"--data-dir", testing::TempDir() + "ht_app_window"});
  // Polls for libGL for up to 10 s instead of sleeping a fixed time. Running out of time is not
  // reported here; the expectations below then fail.
  for (int waited = 0; waited < 10000 && maps_of(windowed).find("libGL") == std::string::npos; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  maps = maps_of(windowed);
  for (const char* library : {"hollowtown-window.so", "libsfml-graphics", "libGL"})
    EXPECT_NE(maps.find(library), std::string::npos) << library;
  kill(windowed, SIGINT);
  EXPECT_EQ(wait_exit(windowed, 10000), 0);
}
