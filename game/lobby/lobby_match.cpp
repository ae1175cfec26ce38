/*
 * Runs the start of a match and the timers that watch over its connections. At a start, one
 * routine polls once a second until the mesh has as many peers as the lobby lists, and another
 * raises the flag that ends the wait. Separately, timers query the lobby server and ping the mesh
 * peers; pongs refresh last_pong_time_ and ping_map, and a peer silent for too long is cut.
 */
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/net/network_multiplayer.h"
#include "engine/net/web_socket_client.h"
#include "engine/net/signalled_mesh.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

Routine<> LobbySystem::listen_for_connections_finished(Variant lobby) {
  // Whether a match was already running before this start (the overlay makes
  // the match root inside the signal below).
  match_running_before_start_ = get_tree()->get_first_node_in_group("World") != nullptr;
  signal_client_connection_started.emit();
  if (!network() || !_is_web_socket_connected()) co_return;
  // Clears what an earlier cancel left behind, which would end this wait at its first tick.
  should_cancel_connections = false;
  size_t wanted = 0;
  if (const Dictionary* d = lobby.dictionary_ptr())
    if (const Array* players = d->get_ref("players").array_ptr()) wanted = players->size();
  while (true) {
    co_await get_tree()->wait(1.0);
    if (should_cancel_connections) {
      print("[WEBRTC] Cancelado, parando de esperar peers.");
      co_return;
    }
    if (!network() || !_is_web_socket_connected()) co_return;
    // get_peers leaves out this game, hence the + 1: a lobby of four is complete at three peers.
    // Without a player list `wanted` stays 0 and never matches, so only a cancel or a lost
    // connection ends the wait.
    if (wanted == network()->get_peers().size() + 1) {
      signal_game_connections_finished.emit();
      co_return;
    }
    print("[WEBRTC] esperando peers...");
  }
}

Routine<> LobbySystem::listen_for_connections_finished_cancel() {
  co_await get_tree()->wait(15.0);
  should_cancel_connections = true;
}

void LobbySystem::on_game_started(const Variant&) {
  // A lobby restarted under a running match (the dedicated server's reuse)
  // must not cover the match with a loading screen.
  if (match_running_before_start_) return;
  // Kept apart from host_peer_id, which can change during the match; on_peer_disconnected compares
  // a lost peer with both.
  initial_game_host_id = host_peer_id;
  print("[LobbySystem] Partida iniciada. ID do servidor dedicado: {}", initial_game_host_id);
  Node* loading = get_tree()->get_root()->get_node_or_null("GlobalLoading");
  if (!loading || !loading->has_method("start_loading")) {
    print_error("GlobalLoading não encontrado ou não possui método start_loading()");
    return;
  }
  loading->call("start_loading");
}

void LobbySystem::start_ping_loop() {
  // This method runs again after a signalling reconnect, and the name checks keep it from making a
  // second pair of timers.
  if (!get_node_or_null("WsPingTimer")) {
    auto* t = create_child<Timer>(2.0);
    t->set_name("WsPingTimer");
    t->timeout.connect(this, &LobbySystem::ws_keepalive_tick);
    t->start();
  }
  if (!get_node_or_null("P2pPingTimer")) {
    auto* t = create_child<Timer>(2.0);
    t->set_name("P2pPingTimer");
    t->timeout.connect(this, &LobbySystem::p2p_ping_tick);
    t->start();
  }
  if (is_dedicated_server()) {
    int64_t me = own_id();
    ping_map[me] = 0;
    if (me != 0) signal_ping_updated.emit(me, 0);
  }
}

void LobbySystem::ws_keepalive_tick() {
  if (!_is_web_socket_connected()) return;
  keepalive_sent_ms_ = get_tree()->get_ticks_msec();
  lobby_get_own();
}

void LobbySystem::p2p_ping_tick() {
  NetworkMultiplayer* net = network();
  if (!net || !web_rtc_peer) return;
  watch_link_setups();
  uint64_t now = get_tree()->get_ticks_msec();
  for (int peer : net->get_peers()) {
    // Its old link was replaced by one being negotiated (the peer is reported
    // gone at the next poll): that one is left to come up.
    if (!web_rtc_peer->is_peer_connected(peer) && web_rtc_peer->has_peer(peer)) continue;
    auto last = last_pong_time_.find(peer);
    if (last != last_pong_time_.end() && now - last->second > uint64_t(PING_TIMEOUT_MS)) {
      print("[LobbySystem] Peer {} sem pong há {}ms. Forçando desconexão local.", peer, now - last->second);
      web_rtc_peer->disconnect_peer(peer);
      last_pong_time_.erase(peer);
      ping_send_times_.erase(peer);
      continue;
    }
    // A peer not heard from yet has its clock started now, so one that never answers is still cut
    // after PING_TIMEOUT_MS.
    if (last == last_pong_time_.end()) last_pong_time_[peer] = now;
    // Peers whose link is still opening were passed over at the top of the loop, so this catches
    // those the mesh no longer holds.
    if (!web_rtc_peer->is_peer_connected(peer)) {
      print("[LobbySystem] Peer {} com canal não pronto/fechado. Forçando desconexão local.", peer);
      web_rtc_peer->disconnect_peer(peer);
      last_pong_time_.erase(peer);
      ping_send_times_.erase(peer);
      continue;
    }
    ping_send_times_[peer] = now;
    rpc_id(peer, "_rpc_ping_receive");
  }
}

void LobbySystem::_rpc_ping_receive() {
  int sender = get_multiplayer()->get_remote_sender_id();
  // The pong carries no time: the pinging side subtracts two readings of its own clock, so the two
  // machines' clocks need not agree.
  if (sender > 0) rpc_id(sender, "_rpc_pong_receive");
}

void LobbySystem::_rpc_pong_receive() {
  int64_t peer = get_multiplayer()->get_remote_sender_id();
  uint64_t now = get_tree()->get_ticks_msec();
  // Set before the lookup, so a pong with no ping on record still counts as a sign of life.
  last_pong_time_[peer] = now;
  auto sent = ping_send_times_.find(peer);
  if (sent == ping_send_times_.end()) return;
  int64_t ping = int64_t(now - sent->second);
  ping_send_times_.erase(sent);
  ping_map[peer] = ping;
  signal_ping_updated.emit(peer, ping);
  if (!is_dedicated_server()) {
    int64_t me = own_id();
    // A player's own entry shows the newest round trip measured to a peer: a ping sent at 10000
    // and answered at 10045 gives 45 for both.
    ping_map[me] = ping;
    signal_ping_updated.emit(me, ping);
  }
}

void LobbySystem::_rpc_receive_ping_broadcast(int64_t ping) {
  int64_t peer = get_multiplayer()->get_remote_sender_id();
  // The value is the peer's own report, so anything outside zero to ten minutes is dropped and the
  // old entry stays. The entry is picked by the caller's id, so a peer changes only its own.
  if (ping < 0 || ping > 600000) return;
  ping_map[peer] = ping;
  signal_ping_updated.emit(peer, ping);
}

}  // namespace game
