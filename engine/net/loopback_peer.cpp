/*
 * Forwards each call to the hub under this peer's id until close(), after which sending returns
 * false and polling and disconnecting do nothing.
 */
#include "engine/net/loopback_peer.h"

#include "engine/net/loopback_hub.h"

namespace engine {

LoopbackPeer::~LoopbackPeer() { close(); }

bool LoopbackPeer::send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) {
  return !closed_ && hub_->send(id_, peer_id, channel, message);
}

void LoopbackPeer::disconnect_peer(int32_t peer_id) {
  if (!closed_) hub_->unlink(id_, peer_id);
}

void LoopbackPeer::close() {
  if (closed_) return;
  // Set before leave(), so the destructor's close() after an explicit one returns early.
  closed_ = true;
  hub_->leave(id_);
}

void LoopbackPeer::poll(std::vector<NetEvent>& out) {
  if (!closed_) hub_->poll(id_, out);
}

}  // namespace engine
