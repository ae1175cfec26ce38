#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hollowtown_test {

// A program run as a child process with its stdout and stderr in a file.
// The handle kills and reaps it when it goes, and the kernel kills it if the
// test process dies first, so no child outlives a failed test.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
               std::filesystem::path log)
      : log_(std::move(log)) {
    // Everything the child needs is built before fork: after it, the child
    // only makes system calls.
    args.insert(args.begin(), program);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    std::string log_path = log_.string();
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProcess() { stop(SIGKILL, 5); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // False once it has exited (its status is then kept).
  bool running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return !exited_;
  }
  // How it ended, for failure messages.
  std::string status() {
    if (running()) return "running";
    return signal_ ? "killed by signal " + std::to_string(signal_) : "exited " + std::to_string(code_);
  }
  // Sends `sig` and waits up to `seconds`: the exit code, -1 after a signal,
  // -2 when it had to be killed.
  int stop(int sig, double seconds) {
    if (!running()) return pid_ > 0 ? code_ : -2;
    kill(pid_, sig);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!running()) return code_;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
    code_ = -2;
    return code_;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The last `n` lines, for failure messages.
  std::string tail(size_t n = 30) {
    auto all = lines();
    std::string s = "(" + status() + ")\n";
    for (size_t i = all.size() > n ? all.size() - n : 0; i < all.size(); ++i) s += all[i] + "\n";
    return s;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -2;
  int signal_ = 0;
};

}  // namespace hollowtown_test
