/*
 * Relays bytes between clients and a target port on a single worker thread, which accepts,
 * connects, polls and copies. Each accepted client is paired with its own outgoing connection, and
 * the two sockets live and die together. Callers on other threads never touch the pairs while the
 * worker runs: they raise atomic counters or flags, and the worker acts on them at the top of its
 * loop.
 */
#pragma once

// A TCP relay on 127.0.0.1 that a test can cut: every connection through it
// is reset at once, without a closing handshake of the protocol inside, as
// when a network drops. It keeps accepting new connections afterwards.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace test {

class TcpCutter {
 public:
  explicit TcpCutter(uint16_t target_port) : target_(target_port) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname reads back below. If the setup
    // fails, port() stays 0 and no thread starts.
    sockaddr_in a = loopback(0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) return;
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TcpCutter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // The worker has been joined by now, so the pairs can be dropped from this thread.
    for (Pair& p : pairs_) drop(p);
    if (listener_ >= 0) close(listener_);
  }
  TcpCutter(const TcpCutter&) = delete;
  TcpCutter& operator=(const TcpCutter&) = delete;

  uint16_t port() const { return port_; }
  // Resets every connection open now; returns once they are gone.
  void cut() {
    // Each call takes the next number and waits until the worker has caught up with it; without a
    // worker it returns at once.
    int wanted = ++cut_requests_;
    while (cuts_done_ < wanted && thread_.joinable()) std::this_thread::yield();
  }

 private:
  struct Pair {
    int a = -1, b = -1;
  };
  static sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static void drop(Pair& p) {
    linger hard{1, 0};  // RST, not FIN
    for (int fd : {p.a, p.b}) {
      if (fd < 0) continue;
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      close(fd);
    }
    // Both descriptors go back to -1, which makes a second drop harmless and marks the pair for
    // removal in run().
    p = {};
  }
  void run() {
    char buffer[16384];
    while (!stop_) {
      if (cuts_done_ < cut_requests_) {
        for (Pair& p : pairs_) drop(p);
        pairs_.clear();
        cuts_done_ = cut_requests_.load();
      }
      // Slot 0 is the listener; pair i has its sides at 1 + 2 * i and 2 + 2 * i.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const Pair& p : pairs_) {
        fds.push_back({p.a, POLLIN, 0});
        fds.push_back({p.b, POLLIN, 0});
      }
      // The 5 ms limit lets the loop notice a stop or a cut while all sockets are idle.
      if (poll(fds.data(), fds.size(), 5) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int in = accept(listener_, nullptr, nullptr);
        int out = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t = loopback(target_);
        if (in >= 0 && out >= 0 && connect(out, reinterpret_cast<sockaddr*>(&t), sizeof t) == 0) {
          pairs_.push_back({in, out});
        } else {
          Pair p{in, out};
          drop(p);
        }
        continue;  // the poll set changed
      }
      for (size_t i = 0; i < pairs_.size(); ++i) {
        Pair& p = pairs_[i];
        for (int side = 0; side < 2; ++side) {
          if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          int from = side ? p.b : p.a, to = side ? p.a : p.b;
          ssize_t n = read(from, buffer, sizeof buffer);
          // End of stream, an error or a short write on one side ends both.
          if (n <= 0 || write(to, buffer, size_t(n)) != n) {
            drop(p);
            break;
          }
        }
      }
      // Erasing waits until after the loop, since removing a pair earlier would shift the later
      // ones away from their poll slots.
      std::erase_if(pairs_, [](const Pair& p) { return p.a < 0; });
    }
  }

  uint16_t target_;
  uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> cut_requests_{0}, cuts_done_{0};
  std::vector<Pair> pairs_;
  std::thread thread_;
};

}  // namespace test
