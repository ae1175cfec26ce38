#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/variant.h"
#include "engine/net/multiplayer_peer.h"

namespace engine {

// How a mesh link finds its way. At most one STUN server; no TURN.
struct WebRtcConfiguration {
  // "stun:host[:port]" (also "stun://host:port"); empty: none. A STUN server
  // that never answers does not hold up host candidates: ICE trickles and
  // nothing waits for gathering to end.
  std::string stun_url;
  // When set, the only local address candidates use (e.g. "127.0.0.1" for
  // tests and same-host play; the ICE library does not gather loopback).
  std::string pinned_address;

  // Reads the lobby's {"iceServers": [{"urls": ["stun:host"]}]}: the first
  // "stun:" URL becomes stun_url; TURN and other entries are skipped with a
  // warning. False when the shape is wrong (nothing changed then).
  bool read_ice_servers(const Variant& config);
  // Candidates pinned to a loopback address: a STUN server could only be
  // asked in vain (and its name resolved off this machine), so it is unused.
  bool is_loopback_pinned() const;
};

// One link of a mesh as its signalling sees it. The offers, answers and
// candidates it creates are relayed to the other side by someone else (the
// lobby server); what comes back is handed in here. Both notices run inside
// the mesh's poll.
class MeshLink {
 public:
  virtual ~MeshLink() = default;
  std::function<void(const std::string& type, const std::string& sdp)> on_description_created;
  std::function<void(const std::string& mid, int index, const std::string& sdp)> on_candidate_created;
  virtual bool create_offer() = 0;
  // A created description must be set as the local one by the caller; a
  // remote offer creates the answer by itself.
  virtual bool set_local_description(const std::string& type, const std::string& sdp) = 0;
  virtual bool set_remote_description(const std::string& type, const std::string& sdp) = 0;
  virtual bool add_ice_candidate(const std::string& mid, int index, const std::string& sdp) = 0;
  // The link gave up before or after it came up (ICE or the connection
  // failed, a channel closed): it can only be replaced by a new one.
  virtual bool has_failed() const = 0;
};

// A full mesh whose links are negotiated through outside signalling: the
// WebRTC mesh in the game, the loopback mesh in tests. A peer counts as
// connected once its link is up; it is reported CONNECTED at a poll then.
class SignalledMesh : public MultiplayerPeer {
 public:
  // A new link to `peer_id`, already part of the mesh; null (logged) for the
  // own id, ids <= 0, a known id, a closed mesh or an unusable configuration.
  virtual std::shared_ptr<MeshLink> create_link(int32_t peer_id, const WebRtcConfiguration& config) = 0;
  virtual std::shared_ptr<MeshLink> get_link(int32_t peer_id) const = 0;
  virtual bool has_peer(int32_t peer_id) const = 0;
  virtual bool is_peer_connected(int32_t peer_id) const = 0;
};

}  // namespace engine
