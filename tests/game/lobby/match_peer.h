#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"

namespace game::testing {

// One player's game for the lobby tests: the services and the main menu's
// node with the multiplayer overlay under it, so the match root is made and
// fed as in the game. Simulated clock unless `real_clock`.
struct MatchPeer {
  MatchPeer(const LobbyConfig& config, const std::string& tag, LobbySystem::MeshFactory mesh = {},
            bool real_clock = false)
      : real_clock(real_clock) {
    if (real_clock) tree.use_real_clock(true);
    install_core_services(tree, {::testing::TempDir() + "ht_match_" + tag + ".cfg"});
    install_lobby_services(tree, &config);
    engine::content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    if (mesh) lobby->set_mesh_factory(std::move(mesh));
    engine::Node* menu = tree.get_root()->create_child<engine::Node>("main_menu");
    tree.set_current_scene(menu);
    menu->add_child_node(engine::content().instantiate(MultiplayerOverlay::SCENE));
  }
  int64_t id() const { return lobby->ws_peer_id.empty() ? 0 : std::stoll(lobby->ws_peer_id); }
  std::vector<int> peers() const { return tree.get_multiplayer()->get_peers(); }
  engine::Node* world() const { return tree.get_root()->get_node_or_null("/root/main_menu/Main/World"); }
  bool has_player(int64_t peer) const { return world() && world()->get_node_or_null(std::to_string(peer)); }
  std::string scene() const { return tree.get_current_scene() ? tree.get_current_scene()->get_name() : ""; }
  size_t lobby_size() const {
    const engine::Array* p = lobby->current_lobby.get_ref("players").array_ptr();
    return p ? p->size() : 0;
  }

  engine::SceneTree tree;
  LobbySystem* lobby = nullptr;
  bool real_clock;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Runs every game's frames until done() or `limit` seconds of the first
// game's clock. A simulated clock steps 1/60 s a frame, paced so it runs at
// most a few times faster than the lobby server, which answers in real time;
// a real clock steps by the time that passed.
inline bool run_until(const std::vector<MatchPeer*>& peers, const std::function<bool()>& done, double limit) {
  const double end = peers.front()->tree.get_time() + limit;
  const auto hard_end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit + 30);
  while (peers.front()->tree.get_time() < end && std::chrono::steady_clock::now() < hard_end) {
    for (MatchPeer* p : peers) {
      auto now = std::chrono::steady_clock::now();
      double delta = p->real_clock ? std::chrono::duration<double>(now - p->last).count()
                                   : engine::SceneTree::PHYSICS_STEP;
      p->last = now;
      p->tree.iteration(delta);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(peers.front()->real_clock ? 1 : 4));
  }
  return done();
}

inline bool full_mesh(const std::vector<MatchPeer*>& peers) {
  for (MatchPeer* p : peers)
    if (p->peers().size() != peers.size() - 1) return false;
  return true;
}

// Connects everyone (asking the lobby server for `ids` where given, as a
// reconnecting client asks for its old one), lets the first create a lobby
// and the others join it.
inline ::testing::AssertionResult meet(const std::vector<MatchPeer*>& peers,
                                       const std::vector<std::string>& ids = {}) {
  for (size_t i = 0; i < peers.size(); ++i) {
    peers[i]->lobby->user_connect("P" + std::to_string(i));
    if (i < ids.size()) peers[i]->lobby->ws_peer_id = ids[i];
  }
  auto all = [&](const std::function<bool(MatchPeer*)>& f) {
    for (MatchPeer* p : peers)
      if (!f(p)) return false;
    return true;
  };
  // The mesh is made at the Confirm answer.
  if (!run_until(
          peers, [&] { return all([](MatchPeer* p) { return p->lobby->web_rtc_peer != nullptr; }); }, 10))
    return ::testing::AssertionFailure() << "not everyone was confirmed";
  peers[0]->lobby->lobby_create();
  if (!run_until(
          peers, [&] { return peers[0]->lobby_size() == 1; }, 10))
    return ::testing::AssertionFailure() << "no lobby created";
  engine::Variant created = peers[0]->lobby->current_lobby;
  for (size_t i = 1; i < peers.size(); ++i)
    peers[i]->lobby->lobby_join(created.as_dictionary().get("id").as_string());
  if (!run_until(
          peers, [&] { return all([&](MatchPeer* p) { return p->lobby_size() == peers.size(); }); }, 10))
    return ::testing::AssertionFailure() << "not everyone is in the lobby";
  return ::testing::AssertionSuccess();
}

}  // namespace game::testing
