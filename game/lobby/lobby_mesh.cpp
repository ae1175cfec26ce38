#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/net/network_multiplayer.h"
#include "engine/net/web_socket_client.h"
#include "engine/net/webrtc_mesh.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

NetworkMultiplayer* LobbySystem::network() const {
  return get_tree() ? dynamic_cast<NetworkMultiplayer*>(get_tree()->get_multiplayer()) : nullptr;
}

int64_t LobbySystem::own_id() const {
  if (auto id = parse_int(ws_peer_id)) return *id;
  MultiplayerApi* mp = get_multiplayer();
  return mp ? mp->get_unique_id() : 0;
}

bool LobbySystem::mesh_active() const {
  NetworkMultiplayer* net = network();
  return web_rtc_peer && net && net->get_multiplayer_peer() == web_rtc_peer;
}

void LobbySystem::close_mesh() {
  NetworkMultiplayer* net = network();
  if (net && net->get_multiplayer_peer()) {
    net->get_multiplayer_peer()->close();
    net->set_multiplayer_peer(nullptr);
  }
  if (web_rtc_peer) {
    web_rtc_peer->close();
    web_rtc_peer.reset();
  }
}

void LobbySystem::network_create_multiplayer_peer(const std::string& web_id) {
  if (!web_rtc_peer) {
    ws_peer_id = web_id;
    auto id = parse_int(web_id);
    NetworkMultiplayer* net = network();
    if (!id || *id <= 0 || *id > INT32_MAX || !net) {
      print_error("[LobbySystem] cannot build the peer mesh for id \"{}\"", web_id);
      return;
    }
    web_rtc_peer = mesh_factory_ ? mesh_factory_(int32_t(*id)) : std::make_shared<WebRtcMesh>(int32_t(*id));
    if (!web_rtc_peer) return;
    net->set_multiplayer_peer(web_rtc_peer);
    if (!config_.stun_server.empty() && WebRtcConfiguration{"", config_.ice_address}.is_loopback_pinned())
      print_warning("[LobbySystem] STUN server unused: ice_address {} keeps every connection on this machine",
                    config_.ice_address);
  } else {
    print("[LobbySystem] Sinalização reconectada; mantendo ws_peer_id antigo ({}) para o mesh WebRTC. Novo webId "
          "do servidor ({}) ignorado para fins de RTC.",
          ws_peer_id, web_id);
  }
  int64_t me = own_id();
  player_names[me] = current_username;
  if (!player_colors.count(me)) player_colors[me] = Color(1, 1, 1, 1);
  if (!notices_connected_) {
    notices_connected_ = true;
    MultiplayerApi* mp = get_multiplayer();
    mp->peer_connected.connect(this, [this](int id) { add_player_to_game(id); });
    mp->peer_disconnected.connect(this, [this](int id) { on_peer_disconnected(id); });
    mp->connection_failed.connect(this, [this] {
      print("[LobbySystem] Falha ao conectar ao servidor multiplayer.");
      go_to_connection_lost_screen();
    });
    mp->server_disconnected.connect(this, [this] {
      print("[LobbySystem] Conexão com o servidor perdida (server_disconnected).");
      go_to_connection_lost_screen();
    });
  }
  call_deferred([this] { start_ping_loop(); });
}

void LobbySystem::network_create_new_peer_connection(int64_t peer_id) {
  if (!web_rtc_peer || peer_id == own_id() || peer_id <= 0 || peer_id > INT32_MAX) return;
  if (web_rtc_peer->has_peer(int32_t(peer_id))) {
    print("[LobbySystem] Peer {} já existe no mesh, ignorando NewPeerConnection duplicado (evita "
          "renegociação/role conflict).",
          peer_id);
    return;
  }
  WebRtcConfiguration ice;
  ice.stun_url = config_.stun_server;
  ice.pinned_address = config_.ice_address;
  if (!ice_override_.is_nil()) ice.read_ice_servers(ice_override_);
  // Made, initialised and added to the mesh in one step.
  std::shared_ptr<MeshLink> conn = web_rtc_peer->create_link(int32_t(peer_id), ice);
  if (!conn) return;
  print("binding id {} my id is {}", peer_id, ws_peer_id);
  std::weak_ptr<MeshLink> weak = conn;
  conn->on_description_created = [this, peer_id, weak](const std::string& type, const std::string& sdp) {
    auto c = weak.lock();
    if (!c || !web_rtc_peer || !web_rtc_peer->has_peer(int32_t(peer_id))) return;
    c->set_local_description(type, sdp);
    _ws_send_action(type == "offer" ? "Offer" : "Answer",
                    Dictionary{{"peer", peer_id}, {"orgPeer", ws_peer_id}, {"data", sdp}});
  };
  conn->on_candidate_created = [this, peer_id](const std::string& mid, int index, const std::string& sdp) {
    _ws_send_action("Candidate", Dictionary{{"peer", peer_id},
                                            {"orgPeer", ws_peer_id},
                                            {"mid", mid},
                                            {"index", index},
                                            {"sdp", sdp}});
  };
  // Of any two peers the one with the greater id offers.
  if (peer_id < own_id()) conn->create_offer();
}

void LobbySystem::on_signaling(const std::string& action, const Dictionary& p) {
  if (!web_rtc_peer) return;
  const Variant& org = p.get_ref("orgPeer");
  std::optional<int64_t> from;
  if (org.is(VariantType::STRING)) from = parse_int(org.string_ref());
  if (org.is(VariantType::INT)) from = org.as_int();
  if (!from || *from <= 0 || *from > INT32_MAX) return;
  auto conn = web_rtc_peer->get_link(int32_t(*from));
  if (!conn) return;  // no connection for that peer: NewPeerConnection comes first
  if (action == "Offer" || action == "Answer") {
    const Variant& sdp = p.get_ref("data");
    if (sdp.is(VariantType::STRING)) conn->set_remote_description(action == "Offer" ? "offer" : "answer", sdp.string_ref());
  } else {
    const Variant& mid = p.get_ref("mid");
    const Variant& sdp = p.get_ref("sdp");
    const Variant& index = p.get_ref("index");
    if (mid.is(VariantType::STRING) && sdp.is(VariantType::STRING) && index.is_number())
      conn->add_ice_candidate(mid.string_ref(), int(index.as_int()), sdp.string_ref());
  }
}

void LobbySystem::add_player_to_game(int64_t peer_id) {
  Node* world = get_tree()->get_first_node_in_group("World");
  if (!world || !world->has_method("add_player_to_game")) {
    print_warning("[LobbySystem] add_player_to_game: World não encontrado para peer {}", peer_id);
    return;
  }
  world->call("add_player_to_game", {Variant(peer_id)});
}

void LobbySystem::remove_player_from_game(int64_t peer_id) {
  if (is_dedicated_server() && peer_id == own_id()) return;
  std::string name = std::to_string(peer_id);
  for (Node* n : get_tree()->get_nodes_in_group("player")) {
    if (n->get_name() != name) continue;
    n->queue_free();
    player_names.erase(peer_id);
    player_colors.erase(peer_id);
    return;
  }
}

void LobbySystem::forget_ping(int64_t peer_id) {
  last_pong_time_.erase(peer_id);
  ping_send_times_.erase(peer_id);
  ping_map.erase(peer_id);
}

void LobbySystem::on_peer_disconnected(int64_t peer_id) {
  remove_player_from_game(peer_id);
  forget_ping(peer_id);
  if (intentional_disconnect_) return;
  if (peer_id == initial_game_host_id || peer_id == host_peer_id)
    confirm_host_disconnect_before_redirect(peer_id).is_valid();
}

namespace {
// The id of a lobby answer's first player: the host it names.
std::optional<int64_t> first_player_id(const Array& players) {
  const Dictionary* first = players.empty() ? nullptr : players[0].dictionary_ptr();
  if (!first) return std::nullopt;
  const Variant& id = first->get_ref("id");
  return id.is(VariantType::INT) ? std::optional<int64_t>(id.as_int()) : parse_int(id.as_string());
}
}  // namespace

Routine<> LobbySystem::confirm_host_disconnect_before_redirect(int64_t suspected) {
  if (!_is_web_socket_connected()) {
    print("[LobbySystem] Suspeita de host desconectado, sem WS pra confirmar. Indo para connection_lost.");
    go_to_connection_lost_screen();
    co_return;
  }
  // The lobby server keeps a user whose connection dropped in its lobby for
  // its grace, waiting for a reconnect: a host whose process died is still
  // first in every answer until then. It saw the drop no later than this
  // peer saw the links go, so only an answer asked for once that grace has
  // run from now can confirm the host is gone; until then, ask again.
  const double settled = get_tree()->get_time() + config_.grace_ms / 1000.0 + HOST_CHECK_MARGIN;
  while (true) {
    const double asked = get_tree()->get_time();
    lobby_get_own();
    auto answer = co_await wait_signal_or_timeout(get_tree(), signal_lobby_own_info, 4.0);
    const Dictionary* lobby = answer ? answer->dictionary_ptr() : nullptr;
    const Array* players = lobby ? lobby->get_ref("players").array_ptr() : nullptr;
    if (!players || players->empty()) {
      print("[LobbySystem] Não foi possível confirmar a lobby atual. Indo para connection_lost.");
      go_to_connection_lost_screen();
      co_return;
    }
    std::optional<int64_t> first_id = first_player_id(*players);
    if (first_id != suspected) {
      print("[LobbySystem] Falso alarme: {} não é mais o host atual ({}). Corrigindo host_peer_id e continuando.",
            suspected, first_id.value_or(0));
      current_lobby = *lobby;
      host_peer_id = first_id.value_or(0);
      if (NetworkMultiplayer* net = network()) net->set_host_id(int(host_peer_id));
      co_return;
    }
    if (asked >= settled) {
      print("[LobbySystem] Confirmado: o host realmente saiu. Indo para connection_lost.");
      go_to_connection_lost_screen();
      co_return;
    }
    print("[LobbySystem] Host {} ainda consta na lobby; o servidor pode estar guardando a vaga dele. Perguntando "
          "de novo.",
          suspected);
    co_await get_tree()->wait(std::clamp(settled - get_tree()->get_time(), 0.0, 1.0));
    if (!_is_web_socket_connected()) {
      print("[LobbySystem] Suspeita de host desconectado, sem WS pra confirmar. Indo para connection_lost.");
      go_to_connection_lost_screen();
      co_return;
    }
  }
}

}  // namespace game
