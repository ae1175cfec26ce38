#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace game {

// Requests that reach a peer before its own lobby change made it the host
// (the requester heard of the handover first, and asked the new host at
// once): each is kept a while and run, as from its sender, once this peer is
// the host; older ones lapse, and past the limit more are refused.
class HostHold {
 public:
  HostHold(double seconds, size_t limit) : seconds_(seconds), limit_(limit) {}
  // Keeps `run`, asked by `sender`; false when the hold is full.
  bool keep(double now, int64_t sender, std::function<void()> run);
  // Runs every call still in time, in order; `sender()` names the asker
  // of the one running.
  void run_all(double now);
  // The sender of the call running now (0 outside `run_all`).
  int64_t sender() const { return running_; }
  size_t size() const { return held_.size(); }

 private:
  struct Held {
    double until = 0;
    int64_t sender = 0;
    std::function<void()> run;
  };
  double seconds_;
  size_t limit_;
  std::deque<Held> held_;
  int64_t running_ = 0;
};

}  // namespace game
