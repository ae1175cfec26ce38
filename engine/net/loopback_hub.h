#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/net/net_event.h"

namespace engine {

class LoopbackPeer;

// Network conditions between loopback peers. Latency applies to every class
// (so reliable order holds); loss and reordering only to the unreliable ones,
// and an unreliable-ordered message older than one already delivered is
// dropped, as on a real channel.
struct LoopbackConditions {
  int latency_frames = 0;  // extra polls before delivery
  double loss = 0.0;       // chance an unreliable message is lost
  double reorder = 0.0;    // chance an unreliable message is held 1-2 extra polls
};

// Several peers in one process with real ids, no threads: what one sends is
// delivered at the receiver's next poll (plus latency). Every peer is linked
// to every other one, like the mesh. Seeded, so runs repeat exactly.
class LoopbackHub : public std::enable_shared_from_this<LoopbackHub> {
 public:
  static std::shared_ptr<LoopbackHub> create(uint64_t seed = 1);

  // A new peer linked to every current one (both sides see CONNECTED at their
  // next poll). Null for ids <= 0 or an id in use. A peer made with
  // `link_all` false is linked only by link() or negotiated() (the loopback
  // mesh), and only to peers that are so linked as well.
  std::shared_ptr<LoopbackPeer> create_peer(int32_t id, bool link_all = true);
  // Links two peers (CONNECTED on both at their next poll); false when one is
  // missing or they are linked already.
  bool link(int32_t a, int32_t b);
  bool is_linked(int32_t a, int32_t b) const;
  // `from` has finished negotiating its side of the link to `to`; once both
  // sides have, they are linked. Unlinking forgets both sides.
  void negotiated(int32_t from, int32_t to);
  // From now on whatever passes between a and b is lost, and neither side
  // hears of it: what the others see when a peer's process dies.
  void cut(int32_t a, int32_t b);
  void set_conditions(const LoopbackConditions& conditions) { conditions_ = conditions; }
  // Polls before the far side of a link that one side closed hears of it, as
  // a WebRTC peer notices a closed connection only later (0: at its next
  // poll). What it hears no more once it closed its own side.
  void set_close_notice_delay(int polls) { close_notice_delay_ = polls; }
  const LoopbackConditions& get_conditions() const { return conditions_; }

  // Test hooks for the peer's own connection notices.
  void raise_connection_failed(int32_t id);
  void raise_server_disconnected(int32_t id);

  // Messages and bytes that went through (for benchmarks).
  uint64_t messages_sent() const { return messages_; }
  uint64_t bytes_sent() const { return bytes_; }

 private:
  friend class LoopbackPeer;
  LoopbackHub(uint64_t seed) : rng_(seed) {}
  struct Item {
    uint64_t due;
    uint64_t seq;
    NetEvent event;
  };
  struct Mailbox {
    LoopbackPeer* peer = nullptr;
    uint64_t polls = 0;
    std::vector<Item> items;
    std::map<int32_t, uint64_t> last_ordered;  // per sender, unreliable-ordered
    std::map<int32_t, bool> linked;
    bool link_all = true;
  };
  void deliver(int32_t to, NetEvent event, int delay);
  bool send(int32_t from, int32_t to, TransferClass channel, std::span<const uint8_t> message);
  void unlink(int32_t a, int32_t b);
  void leave(int32_t id);
  void poll(int32_t id, std::vector<NetEvent>& out);

  LoopbackConditions conditions_;
  int close_notice_delay_ = 0;
  RandomNumberGenerator rng_;
  std::map<int32_t, Mailbox> boxes_;
  std::set<std::pair<int32_t, int32_t>> negotiated_;  // (from, to)
  std::set<std::pair<int32_t, int32_t>> cut_;         // (lower, greater)
  uint64_t seq_ = 0;
  uint64_t messages_ = 0, bytes_ = 0;
};

}  // namespace engine
