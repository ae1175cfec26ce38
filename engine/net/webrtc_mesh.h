#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/net_event.h"
#include "engine/net/signalled_mesh.h"
#include "engine/net/webrtc_connection.h"

namespace engine {

// A full mesh of WebRTC links, one per remote peer id, at the byte level. The
// caller (the lobby) signals each connection, made here by create_link or
// handed over by add_peer; a peer counts as connected once its three channels
// are open.
class WebRtcMesh : public SignalledMesh {
 public:
  explicit WebRtcMesh(int32_t own_id);
  ~WebRtcMesh() override;
  WebRtcMesh(const WebRtcMesh&) = delete;
  WebRtcMesh& operator=(const WebRtcMesh&) = delete;

  int32_t get_unique_id() const override { return own_id_; }

  // False for the own id, ids <= 0, a known id, or a closed mesh.
  bool add_peer(std::shared_ptr<WebRtcConnection> connection, int32_t peer_id);
  // A connection initialised with `config` and added under `peer_id`.
  std::shared_ptr<MeshLink> create_link(int32_t peer_id, const WebRtcConfiguration& config) override;
  std::shared_ptr<MeshLink> get_link(int32_t peer_id) const override { return get_peer(peer_id); }
  bool has_peer(int32_t peer_id) const override;
  std::shared_ptr<WebRtcConnection> get_peer(int32_t peer_id) const;
  bool is_peer_connected(int32_t peer_id) const override;
  std::vector<int32_t> connected_peers() const;

  // Drops the link at once; a connected peer is reported DISCONNECTED at the
  // next poll.
  void disconnect_peer(int32_t peer_id) override;
  // Drops every link (each connected one reported at the next poll).
  void close() override;

  // False when the peer is not connected or the message is too large.
  bool send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) override;

  // Once a frame: drains GStreamer's queue and appends what happened.
  void poll(std::vector<NetEvent>& out) override;

 private:
  struct Link {
    std::shared_ptr<WebRtcConnection> connection;
    bool announced = false;
  };
  int32_t own_id_;
  bool closed_ = false;
  std::map<int32_t, Link> links_;
  std::vector<NetEvent> pending_;
};

}  // namespace engine
