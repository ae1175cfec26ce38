#include <algorithm>
#include <vector>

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
  link_setups_.clear();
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
  open_link(peer_id, 1);
}

void LobbySystem::open_link(int64_t peer_id, int attempt) {
  WebRtcConfiguration ice;
  ice.stun_url = config_.stun_server;
  ice.pinned_address = config_.ice_address;
  if (!ice_override_.is_nil()) ice.read_ice_servers(ice_override_);
  // Made, initialised and added to the mesh in one step.
  std::shared_ptr<MeshLink> conn = web_rtc_peer->create_link(int32_t(peer_id), ice);
  if (!conn) return;
  print("binding id {} my id is {}", peer_id, ws_peer_id);
  link_setups_[peer_id] = LinkSetup{get_tree()->get_time(), attempt, false};
  // A link that was replaced may still report what it made: only the
  // current one speaks for this peer.
  auto current = [this, peer_id, weak = std::weak_ptr<MeshLink>(conn)] {
    auto c = weak.lock();
    return c && web_rtc_peer && web_rtc_peer->get_link(int32_t(peer_id)) == c ? c : nullptr;
  };
  conn->on_description_created = [this, peer_id, current](const std::string& type, const std::string& sdp) {
    auto c = current();
    if (!c) return;
    c->set_local_description(type, sdp);
    _ws_send_action(type == "offer" ? "Offer" : "Answer",
                    Dictionary{{"peer", peer_id}, {"orgPeer", ws_peer_id}, {"data", sdp}});
  };
  conn->on_candidate_created = [this, peer_id, current](const std::string& mid, int index,
                                                        const std::string& sdp) {
    if (!current()) return;
    _ws_send_action("Candidate", Dictionary{{"peer", peer_id},
                                            {"orgPeer", ws_peer_id},
                                            {"mid", mid},
                                            {"index", index},
                                            {"sdp", sdp}});
  };
  // Of any two peers the one with the greater id offers.
  if (peer_id < own_id()) conn->create_offer();
}

namespace {
bool lists_player(const Array& players, int64_t peer_id) {
  for (const Variant& p : players) {
    const Dictionary* d = p.dictionary_ptr();
    const Variant* id = d ? d->find("id") : nullptr;
    if (!id) continue;
    auto value = id->is(VariantType::INT) ? std::optional<int64_t>(id->as_int()) : parse_int(id->as_string());
    if (value == peer_id) return true;
  }
  return false;
}
}  // namespace

void LobbySystem::watch_link_setups() {
  // Signalling needs the lobby server, and its lobby record says who is still there.
  if (!web_rtc_peer || !_is_web_socket_connected()) return;
  const double now = get_tree()->get_time();
  const Array* players = current_lobby.get_ref("players").array_ptr();
  std::vector<int64_t> ids;
  for (const auto& [id, setup] : link_setups_) ids.push_back(id);
  for (int64_t id : ids) {
    const int32_t peer = int32_t(id);
    std::shared_ptr<MeshLink> link = web_rtc_peer->get_link(peer);
    const LinkSetup setup = link_setups_[id];
    const bool listed = players && !players->empty() && lists_player(*players, id);
    const bool offers = id < own_id();
    if (!link) {
      // A link that was up and went (a failure, or the keep-alive cut it)
      // while the lobby still holds its peer: both games are in the match,
      // so they meet again. An offer that comes before the answering side
      // made its fresh link makes it (on_signaling).
      if (setup.lost_at < 0 || (players && !players->empty() && !listed)) {
        link_setups_.erase(id);
      } else if (listed) {
        print("[LobbySystem] A conexão com o peer {} caiu, mas ele continua na lobby; negociando de novo.",
              id);
        open_link(id, 1);
      }
      continue;
    }
    if (web_rtc_peer->is_peer_connected(peer)) continue;
    if (players && !players->empty() && !listed) {
      print("[LobbySystem] Peer {} saiu da lobby antes de a conexão abrir; desistindo dela.", id);
      web_rtc_peer->disconnect_peer(peer);
      link_setups_.erase(id);
      continue;
    }
    const bool failed = link->has_failed();
    const double waited = now - setup.started;
    const double limit = config_.link_setup_timeout * std::min(setup.attempt, 3);
    if (offers && (failed || waited >= limit)) {
      if (failed)
        print(
            "[LobbySystem] A conexão com o peer {} falhou antes de abrir; negociando de novo (tentativa {}).",
            id, setup.attempt + 1);
      else
        print(
            "[LobbySystem] A conexão com o peer {} não abriu em {:.0f} s; negociando de novo (tentativa {}).",
            id, waited, setup.attempt + 1);
      web_rtc_peer->disconnect_peer(peer);
      open_link(id, setup.attempt + 1);
    } else if (!offers && failed) {
      // The other side offers; its next offer finds a fresh link here.
      print("[LobbySystem] A conexão com o peer {} falhou antes de abrir; esperando uma nova oferta.", id);
      web_rtc_peer->disconnect_peer(peer);
      open_link(id, setup.attempt + 1);
    }
  }
}

void LobbySystem::on_signaling(const std::string& action, const Dictionary& p) {
  if (!web_rtc_peer) return;
  const Variant& org = p.get_ref("orgPeer");
  std::optional<int64_t> from;
  if (org.is(VariantType::STRING)) from = parse_int(org.string_ref());
  if (org.is(VariantType::INT)) from = org.as_int();
  if (!from || *from <= 0 || *from > INT32_MAX) return;
  auto conn = web_rtc_peer->get_link(int32_t(*from));
  if (!conn && action == "Offer" && *from > own_id()) {
    // A peer whose link went while it stayed in the lobby offers a new one
    // before this side's next tick made the fresh link: make it now.
    auto it = link_setups_.find(*from);
    if (it != link_setups_.end() && it->second.lost_at >= 0) {
      print("[LobbySystem] A conexão com o peer {} caiu, mas ele continua na lobby; negociando de novo.",
            *from);
      open_link(*from, 1);
      conn = web_rtc_peer->get_link(int32_t(*from));
    }
  }
  if (!conn) return;  // no connection for that peer: NewPeerConnection comes first
  if (action == "Offer" && *from > own_id()) {
    // Our peers offer once per link: a second offer means the other side
    // gave its link up and began again, so this side starts afresh too.
    if (link_setups_[*from].offer_taken) {
      print("[LobbySystem] Peer {} recomeçou a negociação; refazendo a conexão.", *from);
      web_rtc_peer->disconnect_peer(int32_t(*from));
      open_link(*from, link_setups_[*from].attempt + 1);
      conn = web_rtc_peer->get_link(int32_t(*from));
      if (!conn) return;
    }
    link_setups_[*from].offer_taken = true;
  }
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
  // A link replaced because the other side negotiated again: the peer is
  // still there and comes back once the new link is up.
  if (web_rtc_peer && web_rtc_peer->has_peer(int32_t(peer_id))) return;
  if (auto it = link_setups_.find(peer_id); it != link_setups_.end())
    it->second.lost_at = get_tree()->get_time();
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
    // Its link was negotiated again while we asked: it is there after all.
    if (web_rtc_peer && web_rtc_peer->is_peer_connected(int32_t(suspected))) {
      print("[LobbySystem] Host {} conectado de novo ao mesh; continuando.", suspected);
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
