/*
 * Declares an in-process transport endpoint that holds just its hub, its id and a closed flag,
 * while links and queued events live in the hub's mailboxes.
 */
#pragma once

#include <memory>

#include "engine/net/multiplayer_peer.h"

namespace engine {

class LoopbackHub;

// One tree's end of a LoopbackHub. Made by LoopbackHub::create_peer.
class LoopbackPeer : public MultiplayerPeer {
 public:
  LoopbackPeer(std::shared_ptr<LoopbackHub> hub, int32_t id) : hub_(std::move(hub)), id_(id) {}
  ~LoopbackPeer() override;
  int32_t get_unique_id() const override { return id_; }
  bool send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) override;
  void disconnect_peer(int32_t peer_id) override;
  void close() override;
  void poll(std::vector<NetEvent>& out) override;

 private:
  // Shared ownership keeps the hub alive for the close() in the destructor.
  std::shared_ptr<LoopbackHub> hub_;
  int32_t id_;
  bool closed_ = false;
};

}  // namespace engine
