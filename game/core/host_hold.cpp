/*
 * Queues deferred calls that share one lifetime, then replays the unexpired ones under their
 * sender's id.
 */
#include "game/core/host_hold.h"

namespace game {

bool HostHold::keep(double now, int64_t sender, std::function<void()> run) {
  while (!held_.empty() && held_.front().until < now) held_.pop_front();
  if (held_.size() >= limit_) return false;
  held_.push_back({now + seconds_, sender, std::move(run)});
  return true;
}

void HostHold::run_all(double now) {
  std::deque<Held> held;
  // Swapped out first, so a call that uses keep() cannot disturb this loop.
  held.swap(held_);
  for (Held& h : held) {
    if (h.until < now) continue;
    running_ = h.sender;
    h.run();
    running_ = 0;
  }
}

}  // namespace game
