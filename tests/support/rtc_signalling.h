#pragma once

// In-process signalling for WebRTC tests and benchmarks: what the lobby relays
// between machines is handed straight to the other connection.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/net/webrtc_mesh.h"

namespace engine::test {

inline WebRtcConfiguration loopback_rtc_configuration() {
  WebRtcConfiguration config;
  config.pinned_address = "127.0.0.1";  // no STUN; never leave this machine
  return config;
}

// Makes a connection for each side, wires their signals to each other, adds
// them to the meshes and lets the greater id offer.
inline bool link_meshes(WebRtcMesh& a, WebRtcMesh& b,
                        const WebRtcConfiguration& config = loopback_rtc_configuration()) {
  auto ca = std::make_shared<WebRtcConnection>();
  auto cb = std::make_shared<WebRtcConnection>();
  if (!ca->initialize(config) || !cb->initialize(config)) return false;
  auto wire = [](WebRtcConnection* self, std::weak_ptr<WebRtcConnection> other) {
    self->on_description_created = [self, other](const std::string& type, const std::string& sdp) {
      self->set_local_description(type, sdp);
      if (auto o = other.lock()) o->set_remote_description(type, sdp);
    };
    self->on_candidate_created = [other](const std::string& mid, int index, const std::string& sdp) {
      if (auto o = other.lock()) o->add_ice_candidate(mid, index, sdp);
    };
  };
  wire(ca.get(), cb);
  wire(cb.get(), ca);
  if (!a.add_peer(ca, b.get_unique_id()) || !b.add_peer(cb, a.get_unique_id())) return false;
  return a.get_unique_id() > b.get_unique_id() ? ca->create_offer() : cb->create_offer();
}

// A mesh with the events of every poll kept for inspection.
struct MeshPeer {
  explicit MeshPeer(int32_t id) : mesh(std::make_unique<WebRtcMesh>(id)) {}
  std::unique_ptr<WebRtcMesh> mesh;
  std::vector<NetEvent> events;
  void poll() { mesh->poll(events); }
};

// Polls like a frame loop (1 ms apart) until done() or the deadline.
inline bool poll_until(std::vector<MeshPeer*> peers, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (MeshPeer* p : peers) p->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace engine::test
