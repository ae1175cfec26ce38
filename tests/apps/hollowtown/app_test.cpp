#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {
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
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  EXPECT_EQ(wait_exit(pid, 10000), 0);
}
