#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/net/net_event.h"

namespace engine {

// The byte-level transport under the multiplayer API: the WebRTC mesh in the
// game, the loopback peer in tests.
class MultiplayerPeer {
 public:
  virtual ~MultiplayerPeer() = default;
  virtual int32_t get_unique_id() const = 0;
  // One message to one connected peer; false when it cannot go.
  virtual bool send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) = 0;
  // Drops the link to one peer; it is reported DISCONNECTED at the next poll.
  virtual void disconnect_peer(int32_t peer_id) = 0;
  virtual void close() = 0;
  // Once a frame: appends what happened since the last poll, in order.
  virtual void poll(std::vector<NetEvent>& out) = 0;
};

}  // namespace engine
