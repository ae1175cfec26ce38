/*
 * Runs the offer, answer and candidate exchange of each link inside one process. What a link owes
 * its owner is queued as a notice and run at the mesh's next poll. Setting a description or adding
 * a candidate ends in check(), which tells the hub that this side is done once both descriptions
 * and a candidate are in. The hub's events come back through the mesh's own peer, and poll()
 * filters them against the known links and the connected ids, so a dropped link reports nothing
 * more.
 */
#include "engine/net/loopback_mesh.h"

#include <functional>

#include "engine/net/loopback_hub.h"
#include "engine/net/loopback_peer.h"
#include "engine/net/net_log.h"

namespace engine {

class LoopbackMesh::Link : public MeshLink {
 public:
  Link(LoopbackMesh* mesh, int32_t peer) : mesh(mesh), peer(peer) {}

  bool create_offer() override {
    if (!mesh || offered || remote_set) return false;
    offered = true;
    describe("offer");
    return true;
  }
  bool set_local_description(const std::string& type, const std::string&) override {
    if (!mesh || (type != "offer" && type != "answer") || local_set) return false;
    local_set = true;
    // Candidates follow the local description, as ICE gathers them.
    notices.push_back([this] {
      if (on_candidate_created)
        on_candidate_created(
            "0", 0, "candidate:1 1 UDP 2130706431 127.0.0.1 " + std::to_string(mesh_id()) + " typ host");
    });
    mesh->check(*this);
    return true;
  }
  bool set_remote_description(const std::string& type, const std::string& sdp) override {
    if (!mesh || remote_set || sdp.empty()) return false;
    if (type == "offer") {
      if (offered) return false;  // both sides offered: the caller broke the rule
      // The answer is only queued here: its owner receives it at the next poll and must still hand
      // it to set_local_description() before check() can succeed.
      remote_set = true;
      describe("answer");
    } else if (type == "answer") {
      if (!offered) return false;
      remote_set = true;
    } else {
      return false;
    }
    mesh->check(*this);
    return true;
  }
  bool add_ice_candidate(const std::string& mid, int, const std::string& sdp) override {
    if (!mesh || sdp.empty()) return false;
    ++candidates;
    mesh->check(*this);
    return true;
  }

  bool has_failed() const override { return failed; }

  void describe(const std::string& type) {
    // A lost description still counts as made: offered stays set, so a second create_offer() on
    // this link returns false.
    if (mesh && mesh->descriptions_to_lose_ > 0) {
      --mesh->descriptions_to_lose_;
      return;
    }
    std::string sdp =
        "v=0\r\no=- " + std::to_string(mesh_id()) + " 0 IN IP4 127.0.0.1\r\ns=loopback " + type + "\r\n";
    notices.push_back([this, type, sdp] {
      if (on_description_created) on_description_created(type, sdp);
    });
  }
  int32_t mesh_id() const { return mesh ? mesh->own_id_ : 0; }

  // Null once the mesh has dropped the link. The owner may keep its shared_ptr longer, and every
  // signalling call then returns false instead of reaching a mesh that may be gone.
  LoopbackMesh* mesh;
  int32_t peer;
  bool offered = false, local_set = false, remote_set = false, declared = false, failed = false;
  int candidates = 0;
  std::vector<std::function<void()>> notices;  // run at the mesh's next poll
};

LoopbackMesh::LoopbackMesh(std::shared_ptr<LoopbackHub> hub, int32_t own_id)
    : hub_(std::move(hub)), own_id_(own_id) {
  // With link_all false the hub links this peer only through negotiated(). When the hub refuses
  // the id, the mesh starts out closed and create_link() returns null.
  peer_ = hub_->create_peer(own_id, false);
  if (!peer_) closed_ = true;
}

LoopbackMesh::~LoopbackMesh() { close(); }

std::shared_ptr<MeshLink> LoopbackMesh::create_link(int32_t peer_id, const WebRtcConfiguration& config) {
  if (closed_ || peer_id <= 0 || peer_id == own_id_ || links_.count(peer_id)) {
    net_log_warning("loopback mesh: peer " + std::to_string(peer_id) + " not added");
    return nullptr;
  }
  auto link = std::make_shared<Link>(this, peer_id);
  links_[peer_id] = link;
  ++links_created_;
  return link;
}

std::shared_ptr<MeshLink> LoopbackMesh::get_link(int32_t peer_id) const {
  auto it = links_.find(peer_id);
  return it == links_.end() ? nullptr : it->second;
}

bool LoopbackMesh::send(int32_t peer_id, TransferClass channel, std::span<const uint8_t> message) {
  return connected_.count(peer_id) && peer_->send(peer_id, channel, message);
}

// The DISCONNECTED notice is queued here, and only if the link was up. Since the id leaves
// connected_ at once, a later report of the same loss from the hub is filtered out in poll() and
// the caller hears of it once.
void LoopbackMesh::disconnect_peer(int32_t peer_id) {
  auto it = links_.find(peer_id);
  if (it == links_.end()) return;
  it->second->mesh = nullptr;
  links_.erase(it);
  if (connected_.erase(peer_id))
    pending_.push_back({NetEvent::Kind::DISCONNECTED, peer_id, TransferClass::RELIABLE, {}});
  if (peer_) peer_->disconnect_peer(peer_id);
}

// disconnect_peer() erases from links_, so the loop takes the first entry until none is left. The
// notices it queues stay in pending_ and come out at the next poll, even though the mesh is closed
// by then.
void LoopbackMesh::close() {
  while (!links_.empty()) disconnect_peer(links_.begin()->first);
  if (!closed_ && peer_) peer_->close();
  closed_ = true;
}

void LoopbackMesh::hold(bool on) {
  held_ = on;
  if (on) return;
  for (auto& [id, link] : links_) check(*link);
}

void LoopbackMesh::fail_pending_links() {
  for (auto& [id, link] : links_) {
    if (connected_.count(id)) continue;
    link->failed = true;
    // What it had told the hub is void: the other side's link cannot finish with it.
    if (peer_) peer_->disconnect_peer(id);
  }
}

// The declared flag makes this a one-time report per link, however many candidates follow. While
// the mesh is held nothing is recorded, which is why hold(false) checks every link again.
void LoopbackMesh::check(Link& link) {
  if (held_ || closed_ || link.failed || link.declared || !link.local_set || !link.remote_set ||
      link.candidates == 0)
    return;
  link.declared = true;
  hub_->negotiated(own_id_, link.peer);
}

void LoopbackMesh::poll(std::vector<NetEvent>& out) {
  // Signalling notices first, as the WebRTC mesh drains its queue; a notice
  // may add or drop links, so run them from a copy.
  std::vector<std::shared_ptr<Link>> links;
  for (auto& [id, link] : links_) links.push_back(link);
  for (auto& link : links) {
    // Taking the list out first lets a notice queue another one. If on_description_created calls
    // set_local_description(), the candidate notice goes into the emptied list and runs one poll
    // later, not in the loop below.
    auto notices = std::move(link->notices);
    link->notices.clear();
    for (auto& notice : notices)
      if (link->mesh) notice();
  }
  for (NetEvent& e : pending_) out.push_back(std::move(e));
  pending_.clear();
  if (!peer_) return;
  std::vector<NetEvent> events;
  peer_->poll(events);
  for (NetEvent& e : events) {
    switch (e.kind) {
      case NetEvent::Kind::CONNECTED:
        // insert() both tests and records, so a repeated CONNECTED is dropped just as one without
        // a link is.
        if (!links_.count(e.peer) || !connected_.insert(e.peer).second) continue;
        break;
      case NetEvent::Kind::DISCONNECTED:
        // The far side's closing drops the link even if it never came up, but the event is passed
        // on only if a CONNECTED was reported before it.
        if (auto it = links_.find(e.peer); it != links_.end()) {
          it->second->mesh = nullptr;
          links_.erase(it);
        }
        if (!connected_.erase(e.peer)) continue;
        break;
      case NetEvent::Kind::PACKET:
        if (!connected_.count(e.peer)) continue;
        break;
      default:
        break;
    }
    out.push_back(std::move(e));
  }
}

}  // namespace engine
