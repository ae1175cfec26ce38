#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/net/signalled_mesh.h"

namespace engine {

class LoopbackHub;
class LoopbackPeer;

// Stands in for the WebRTC mesh over a LoopbackHub, without threads: a link
// comes up only once its offer, answer and a candidate went both ways through
// whatever relays the signalling, so a lobby's whole start sequence runs as
// in the game. Every notice and delivery happens inside poll().
class LoopbackMesh : public SignalledMesh {
 public:
  LoopbackMesh(std::shared_ptr<LoopbackHub> hub, int32_t own_id);
  ~LoopbackMesh() override;
  LoopbackMesh(const LoopbackMesh&) = delete;
  LoopbackMesh& operator=(const LoopbackMesh&) = delete;

  int32_t get_unique_id() const override { return own_id_; }
  // The ICE configuration means nothing on the hub and is ignored.
  std::shared_ptr<MeshLink> create_link(int32_t peer_id, const WebRtcConfiguration& config) override;
  std::shared_ptr<MeshLink> get_link(int32_t peer_id) const override;
  bool has_peer(int32_t peer_id) const override { return links_.count(peer_id) != 0; }
  bool is_peer_connected(int32_t peer_id) const override { return connected_.count(peer_id) != 0; }
  bool send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) override;
  void disconnect_peer(int32_t peer_id) override;
  void close() override;
  void poll(std::vector<NetEvent>& out) override;

  // While held, no link of this mesh finishes negotiating (a peer behind a
  // network that ICE cannot cross); released links finish at once.
  void hold(bool on);
  // The next `count` descriptions this mesh's links create are lost on the
  // way to the other side, as a relay that dropped them: nobody hears of them.
  void lose_descriptions(int count) { descriptions_to_lose_ = count; }
  // Every link of this mesh that is not up gives up now, as when ICE fails.
  void fail_pending_links();
  // How many links were made so far (a repeated announcement makes none).
  int links_created() const { return links_created_; }

  class Link;

 private:
  void check(Link& link);

  std::shared_ptr<LoopbackHub> hub_;
  std::shared_ptr<LoopbackPeer> peer_;
  int32_t own_id_;
  bool closed_ = false;
  bool held_ = false;
  int links_created_ = 0;
  int descriptions_to_lose_ = 0;
  std::map<int32_t, std::shared_ptr<Link>> links_;
  std::set<int32_t> connected_;
  std::vector<NetEvent> pending_;
};

}  // namespace engine
