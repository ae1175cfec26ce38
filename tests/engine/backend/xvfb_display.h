#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// Starts a private Xvfb for the test process (the display number chosen by
// Xvfb itself) and stops it at the end. `ok()` is false when Xvfb is missing.
// SFML keeps a shared GL context on the first display it used, so a process
// takes one display for its whole life: use `XvfbDisplay::shared()`.
class XvfbDisplay {
 public:
  static XvfbDisplay& shared() {
    static XvfbDisplay display;
    return display;
  }
  XvfbDisplay() {
    // A server that dies while starting (seen under heavy parallel load) is
    // started again.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) start();
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return !display_.empty(); }

 private:
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The server never outlives the test, even if the test crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    std::string num;
    char c = 0;
    for (;;) {
      ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      num += c;
    }
    close(fds[0]);
    // The socket must exist and the server still run before anyone connects.
    std::string sock = "/tmp/.X11-unix/X" + num;
    bool up = !num.empty();
    for (int i = 0; up && i < 200 && access(sock.c_str(), F_OK) != 0; ++i) usleep(10000);
    up = up && access(sock.c_str(), F_OK) == 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
    if (!up) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    display_ = ":" + num;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }

 public:
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
