/*
 * Keeps one link per remote peer id and turns link state into an ordered stream of events. A link
 * starts unannounced; poll() announces it once its channels are open, and from then on the peer
 * counts as connected, can be sent to and has its messages delivered. Disconnects made between
 * polls wait in pending_ until the next one.
 */
#include "engine/net/webrtc_mesh.h"

#include "engine/net/net_log.h"

namespace engine {

WebRtcMesh::WebRtcMesh(int32_t own_id) : own_id_(own_id) {}

WebRtcMesh::~WebRtcMesh() { close(); }

bool WebRtcMesh::add_peer(std::shared_ptr<WebRtcConnection> connection, int32_t peer_id) {
  if (closed_ || !connection || peer_id <= 0 || peer_id == own_id_ || links_.count(peer_id)) {
    net_log_warning("WebRTC mesh: peer " + std::to_string(peer_id) + " not added");
    return false;
  }
  links_[peer_id] = Link{std::move(connection), false};
  return true;
}

std::shared_ptr<MeshLink> WebRtcMesh::create_link(int32_t peer_id, const WebRtcConfiguration& config) {
  if (closed_ || peer_id <= 0 || peer_id == own_id_ || links_.count(peer_id)) {
    net_log_warning("WebRTC mesh: peer " + std::to_string(peer_id) + " not added");
    return nullptr;
  }
  auto connection = std::make_shared<WebRtcConnection>();
  if (!connection->initialize(config)) return nullptr;
  // Stored only after initialize() succeeds, so a failed attempt leaves the id free for another
  // try.
  links_[peer_id] = Link{connection, false};
  return connection;
}

bool WebRtcMesh::has_peer(int32_t peer_id) const { return links_.count(peer_id) != 0; }

std::shared_ptr<WebRtcConnection> WebRtcMesh::get_peer(int32_t peer_id) const {
  auto it = links_.find(peer_id);
  return it == links_.end() ? nullptr : it->second.connection;
}

bool WebRtcMesh::is_peer_connected(int32_t peer_id) const {
  auto it = links_.find(peer_id);
  // Reads the flag, not the channels, so the answer turns true only when poll() emits CONNECTED.
  return it != links_.end() && it->second.announced;
}

std::vector<int32_t> WebRtcMesh::connected_peers() const {
  std::vector<int32_t> ids;
  for (const auto& [id, link] : links_)
    if (link.announced) ids.push_back(id);
  return ids;
}

void WebRtcMesh::disconnect_peer(int32_t peer_id) {
  auto it = links_.find(peer_id);
  if (it == links_.end()) return;
  if (it->second.announced)
    pending_.push_back({NetEvent::Kind::DISCONNECTED, peer_id, TransferClass::RELIABLE, {}});
  // Closed explicitly because callers may still hold the shared pointer, so erasing the entry need
  // not destroy the connection.
  it->second.connection->close();
  links_.erase(it);
}

void WebRtcMesh::close() {
  while (!links_.empty()) disconnect_peer(links_.begin()->first);
  closed_ = true;
}

bool WebRtcMesh::send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) {
  auto it = links_.find(peer_id);
  if (it == links_.end() || !it->second.announced) return false;
  return it->second.connection->send(channel, message);
}

void WebRtcMesh::poll(std::vector<NetEvent>& out) {
  WebRtcConnection::poll();
  // Goes out before the links are walked: if peer 5 was dropped and added again, its old
  // DISCONNECTED precedes the new CONNECTED.
  for (NetEvent& e : pending_) out.push_back(std::move(e));
  pending_.clear();
  for (auto it = links_.begin(); it != links_.end();) {
    const int32_t id = it->first;
    Link& link = it->second;
    if (!link.announced && link.connection->is_link_open()) {
      link.announced = true;
      out.push_back({NetEvent::Kind::CONNECTED, id, TransferClass::RELIABLE, {}});
    }
    if (link.announced) {
      auto& received = link.connection->received();
      // Messages are taken before the failure check, so two that arrived ahead of a failure give
      // PACKET, PACKET, DISCONNECTED.
      for (auto& r : received) out.push_back({NetEvent::Kind::PACKET, id, r.channel, std::move(r.data)});
      received.clear();
      if (link.connection->has_failed()) {
        out.push_back({NetEvent::Kind::DISCONNECTED, id, TransferClass::RELIABLE, {}});
        link.connection->close();
        it = links_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace engine
