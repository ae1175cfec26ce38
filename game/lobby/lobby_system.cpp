/*
 * Runs the life of the connection to the lobby server. user_connect opens a socket, and _process
 * polls it each frame, sends Confirm once it is open and then hands packets to the parser; a
 * confirmed connection leads on to the multiplayer peer. When the socket ends,
 * handle_signaling_lost decides between doing nothing, reconnecting in the background and showing
 * the connection-lost screen. Flags shared by these steps tell whether the socket has opened,
 * whether Confirm was sent, whether it was answered and whether the user asked to leave, so a new
 * attempt must start with them reset.
 */
#include "game/lobby/lobby_system.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/net/web_socket_client.h"
#include "game/core/game_mode.h"

namespace game {
using namespace engine;

LobbySystem* get_lobby_system(const Node* any) {
  if (!any || !any->get_tree()) return nullptr;
  return any->get_tree()->get_root()->get_node<LobbySystem>("LobbySystem");
}

void LobbySystem::_bind_members(ClassInfo& info) {
  info.bind_method("get_host_id", &LobbySystem::get_host_id);
  info.bind_method("is_local_player_host", &LobbySystem::is_local_player_host);
  info.bind_signal("signal_lobby_changed", &LobbySystem::signal_lobby_changed);
  info.bind_signal("signal_lobby_game_started", &LobbySystem::signal_lobby_game_started);
  info.bind_signal("signal_client_connection_confirmed", &LobbySystem::signal_client_connection_confirmed);
  // Pings name no peer: the sender is the peer that sent them.
  info.bind_rpc("_rpc_ping_receive", &LobbySystem::_rpc_ping_receive, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_rpc("_rpc_pong_receive", &LobbySystem::_rpc_pong_receive, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_rpc("_rpc_receive_ping_broadcast", &LobbySystem::_rpc_receive_ping_broadcast,
                {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE});
}

LobbySystem::LobbySystem(LobbyConfig config) : Node("LobbySystem"), config_(std::move(config)) {}
LobbySystem::~LobbySystem() = default;

void LobbySystem::_ready() {
  // There is no socket to poll yet; start_socket turns processing on.
  set_process(false);
  signal_lobby_created.connect(this, [this](const Variant& lobby) {
    set_lobby_from(lobby, "created");
    // The dedicated server's own lobby becomes the official one.
    const Array* players = current_lobby.get_ref("players").array_ptr();
    if (players && !players->empty() && is_official_user((*players)[0]))
      lobby_update_data(Dictionary{{"official", true}, {"official_key", config_.official_key}});
  });
  signal_lobby_joined.connect(this, [this](const Variant& lobby) {
    if (lobby.is(VariantType::DICTIONARY)) set_lobby_from(lobby, "joined");
  });
  // Two handlers share this signal: this one replaces the lobby and host, the other further down
  // rebuilds the tables. Both work from the signal's argument, so neither needs the other's
  // result.
  signal_lobby_changed.connect(this, [this](const Variant& lobby) { set_lobby_from(lobby, "changed"); });
  signal_user_list_changed.connect(this, [this](const Array& users) { rebuild_tables_from_users(users); });
  signal_lobby_changed.connect(this, [this](const Variant& lobby) { rebuild_tables_from_lobby(lobby); });
  signal_packet_parsed.connect(this, [this](const Dictionary& msg) { on_packet_parsed_merge(msg); });
  signal_client_connection_confirmed.connect(this, &LobbySystem::network_create_multiplayer_peer);
  signal_network_create_new_peer_connection.connect(this, &LobbySystem::network_create_new_peer_connection);
  signal_set_ice_servers.connect(this, [this](const Dictionary& cfg) {
    // The received settings are kept only while TURN is enabled; otherwise the message is ignored.
    if (turn_server_enabled) ice_override_ = Variant(cfg);
  });
  signal_lobby_game_started.connect(this, [this](const Variant& lobby) {
    listen_for_connections_finished(lobby).is_valid();
  });
  signal_lobby_game_started.connect(this, [this](const Variant&) {
    listen_for_connections_finished_cancel().is_valid();
  });
  signal_lobby_game_started.connect(this, &LobbySystem::on_game_started);
}

void LobbySystem::_exit_tree() {
  _ws_close_connection();
  // Give the close frame a moment to leave, so the lobby server sees a user
  // who left rather than one who lost the connection.
  if (ws_peer_) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Blocks for at most 200 ms and polls by hand, because _process no longer runs for a node
    // leaving the tree. A socket still connecting is waited for in the same way.
    while (ws_peer_->get_ready_state() != WebSocketClient::State::CLOSED && std::chrono::steady_clock::now() < end) {
      ws_peer_->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

bool LobbySystem::is_dedicated_server() const {
  auto* gm = get_tree() ? get_tree()->get_root()->get_node<GameMode>("GameMode") : nullptr;
  return gm && gm->is_server;
}


bool LobbySystem::_is_web_socket_connected() const {
  return ws_peer_ && ws_peer_->get_ready_state() == WebSocketClient::State::OPEN;
}

// Replaces the client with a fresh one and starts connecting. `failure_log` is a runtime format
// text with one placeholder for the error. On false there is no client left, and the caller
// decides what to do next.
bool LobbySystem::start_socket(const char* failure_log) {
  ws_peer_ = std::make_unique<WebSocketClient>();
  // The size limit and the certificates are set before connect_to_url, so they hold from the first
  // handshake byte.
  ws_peer_->set_max_message_size(MAX_FRAME_BYTES);
  if (!config_.ca_file.empty()) ws_peer_->set_trusted_certificates(config_.ca_file);
  socket_opened_ = false;
  socket_confirmed_ = false;
  // One deadline covers both the handshake and the answer to Confirm. With a timeout of 10 s, a
  // handshake that takes 7 leaves 3 for the answer.
  confirm_deadline_ = get_tree()->get_time() + config_.connect_timeout;
  if (!ws_peer_->connect_to_url(config_.url())) {
    print_error(fmt::runtime(failure_log), ws_peer_->get_error());
    // The error text belongs to the client, so it is read before the reset.
    note_connect_failure(ConnectFailure::UNREACHABLE, ws_peer_->get_error());
    ws_peer_.reset();
    return false;
  }
  polling_ = true;
  set_process(true);
  return true;
}

void LobbySystem::note_connect_failure(ConnectFailure kind, std::string detail) {
  // Only a game that was never let in: once confirmed, a loss is a loss.
  if (!ws_peer_id.empty()) return;
  connect_error_ = {kind, config_.server, std::move(detail)};
}

// Returns the recorded failure and clears it, so a second call gets an empty one.
LobbySystem::ConnectError LobbySystem::take_connect_error() { return std::exchange(connect_error_, {}); }

// Does nothing while a socket is open; an attempt still connecting is dropped and started over.
// The old id, host and error are cleared before start_socket, because that call can already record
// a failure, and note_connect_failure ignores it while an id is set.
void LobbySystem::user_connect(const std::string& username) {
  if (_is_web_socket_connected()) return;
  ws_peer_.reset();
  // A new connection is wanted: an old disconnect request must not swallow its loss.
  intentional_disconnect_ = false;
  ws_peer_id.clear();
  host_peer_id = 0;
  ws_connection_validated = false;
  connect_error_ = {};
  if (!start_socket("[LobbySystem] Falha ao iniciar conexão WebSocket: {}")) {
    if (is_dedicated_server()) {
      quit_server(1);
    } else {
      change_scene_deferred(CONNECTION_LOST_SCENE);
    }
    return;
  }
  // Set after the socket has started, which is early enough: the name is first needed when
  // _process finds the socket open and sends Confirm.
  current_username = username.empty() ? generate_random_name() : username;
}

void LobbySystem::user_confirm_connection() {
  // The dedicated server confirms with its own credential where it has one:
  // that, not a key every client knows, is what makes it the official server.
  const std::string& key =
      is_dedicated_server() && !config_.official_credential.empty() ? config_.official_credential : config_.secret_key;
  Dictionary payload{{"secretKey", key}, {"username", current_username}};
  // The id outlives a lost connection, so a reconnect asks for the same one again. The mesh, host
  // and tables all refer to players by id.
  if (!ws_peer_id.empty()) payload.set("desiredId", ws_peer_id);
  _ws_send_action("Confirm", payload);
  // Means that Confirm was sent, not that it was accepted; socket_confirmed_ tells that. Without
  // it _process would send Confirm again each frame.
  ws_connection_validated = true;
  users_get();
  lobbies_get();
}

void LobbySystem::_process(double) {
  // user_disconnect can drop the client while processing is still on, so polling ends here.
  if (!ws_peer_) {
    polling_ = false;
    set_process(false);
    return;
  }
  ws_peer_->poll();
  const WebSocketClient::State state = ws_peer_->get_ready_state();
  // Checked before the switch so that it covers an unfinished handshake as well as a missing
  // answer. A closed socket is left to its own branch, which knows a more exact reason.
  if (state != WebSocketClient::State::CLOSED && !socket_confirmed_ && get_tree()->get_time() >= confirm_deadline_) {
    // It took the connection but never finished the handshake or never
    // answered Confirm: give it up as if it could not be reached.
    print_error("[LobbySystem] O servidor de lobby não respondeu em {} s ({}). Desistindo da conexão.",
                config_.connect_timeout, socket_opened_ ? "sem resposta ao Confirm" : "handshake incompleto");
    note_connect_failure(ConnectFailure::NO_ANSWER, socket_opened_ ? "no answer to Confirm" : "handshake unfinished");
    on_socket_ended();
    return;
  }
  switch (state) {
    case WebSocketClient::State::CONNECTING:
    case WebSocketClient::State::CLOSING: return;
    case WebSocketClient::State::OPEN:
      socket_opened_ = true;
      if (!ws_connection_validated) {
        user_confirm_connection();
        return;
      }
      // A packet can make its handler drop the client, as a version mismatch does, so the pointer
      // is tested again on each pass.
      while (ws_peer_ && ws_peer_->get_available_packet_count() > 0) {
        std::string text = ws_peer_->get_packet();
        if (ws_peer_->last_packet_too_big()) {
          // Never read, so no message at all: the same as one that does not parse.
          print_warning("Invalid message from server received");
          continue;
        }
        _ws_parse_packet(text);
      }
      return;
    case WebSocketClient::State::CLOSED: {
      int code = ws_peer_->get_close_code();
      print("WebSocket closed with code: {}, reason {}. Clean: {}", code, ws_peer_->get_close_reason(),
            code != -1 ? "true" : "false");
      // Applies only if this socket was never confirmed. One that never opened is unreachable; one
      // that opened and closed is a refusal, unless handle_confirm already recorded why.
      if (!socket_confirmed_) {
        if (!socket_opened_) {
          note_connect_failure(ConnectFailure::UNREACHABLE, ws_peer_->get_error());
        } else if (connect_error_.kind == ConnectFailure::NONE) {
          // The server closed it before answering Confirm.
          std::string reason = ws_peer_->get_close_reason();
          note_connect_failure(ConnectFailure::REFUSED, reason.empty() ? ws_peer_->get_error() : reason);
        }
      }
      on_socket_ended();
      return;
    }
  }
}

// The old client is dropped and processing stopped before anyone is told. In the other order, a
// socket started by a listener would be destroyed or left without polling.
void LobbySystem::on_socket_ended() {
  ws_peer_.reset();
  polling_ = false;
  set_process(false);
  signal_client_disconnected.emit();
  handle_signaling_lost();
}

// Begins the close but keeps the client, so _process still sees the socket reach CLOSED and runs
// on_socket_ended. The disconnected signal is then emitted a second time, and listeners must cope
// with that.
void LobbySystem::_ws_close_connection(int code, const std::string& reason) {
  if (!_is_web_socket_connected()) return;
  ws_peer_->close(code, reason);
  ws_peer_->poll();
  signal_client_disconnected.emit();
}

void LobbySystem::handle_signaling_lost() {
  // The request covers a single loss: it is used up here, and the next one is treated as real.
  if (intentional_disconnect_) {
    intentional_disconnect_ = false;
    return;
  }
  // Makes _process send Confirm again on the next socket.
  ws_connection_validated = false;
  bool active = mesh_active();
  // Taken before the lobby is cleared below, since the reconnect needs the id to find or recreate
  // the same lobby.
  std::string lobby_id = current_lobby.get("id").as_string();
  if (active && !is_dedicated_server()) {
    // The match goes on over the mesh: keep the lobby, host and tables so the
    // host stays host while the lobby server is away.
    print("[LobbySystem] Sinalização caiu durante a partida. Religando sem derrubar o jogo...");
    reconnect_signaling_only(lobby_id).is_valid();
    return;
  }
  // For a dedicated server the emptied lobby is also what makes the reconnect ask for its lobby
  // and, if needed, create it again.
  clear_tables();
  current_lobby = Dictionary();
  host_peer_id = 0;
  if (active) {
    print("[LobbySystem] Sinalização caiu durante a partida. Religando sem derrubar o jogo...");
    reconnect_signaling_only(lobby_id).is_valid();
  } else if (is_dedicated_server()) {
    print("[LobbySystem] Servidor dedicado perdeu sinalização fora de partida. Reconectando...");
    reconnect_signaling_only(lobby_id).is_valid();
  } else {
    change_scene_deferred(CONNECTION_LOST_SCENE);
  }
}

// The id is taken by value because the routine goes on after the caller's string is gone. Once
// is_reconnecting_ is set, each way out has to clear it, directly or through
// reconnect_signaling_failed; one that didn't would block later reconnects.
Routine<> LobbySystem::reconnect_signaling_only(std::string lobby_id) {
  if (is_reconnecting_) {
    print("[LobbySystem] Reconexão já em andamento, ignorando chamada duplicada.");
    co_return;
  }
  is_reconnecting_ = true;
  co_await get_tree()->wait(2.0);
  // Another connect may have succeeded during the two seconds, and a new socket would replace it.
  if (_is_web_socket_connected()) {
    is_reconnecting_ = false;
    co_return;
  }
  if (!start_socket("[LobbySystem] Falha ao iniciar conexão WebSocket no reconnect: {}")) {
    reconnect_signaling_failed();
    co_return;
  }
  // start_socket turned processing on, so _process sends Confirm during this wait and
  // handle_confirm raises the signal.
  auto confirmed = co_await wait_signal_or_timeout(get_tree(), signal_client_connection_confirmed, 10.0);
  if (!confirmed) {
    print_error("[LobbySystem] Timeout esperando confirmação de conexão no reconnect. Abortando.");
    reconnect_signaling_failed();
    co_return;
  }
  if (is_dedicated_server()) {
    print("[LobbySystem] Reenviando metadata oficial após reconexão de sinalização...");
    user_update_info(Dictionary{{"color", "#ff0000"}, {"official_key", config_.official_key}});
    co_await get_tree()->wait(0.3);
    if (current_lobby.empty()) {
      lobby_get_own();
      auto own = co_await wait_signal_or_timeout(get_tree(), signal_lobby_own_info, 4.0);
      const Dictionary* lobby = own ? own->dictionary_ptr() : nullptr;
      const Array* players = lobby ? lobby->get_ref("players").array_ptr() : nullptr;
      // The server's lobby is reused only if it has players and the id from before the loss.
      // Without a known id, whichever lobby it reports is accepted.
      bool still_has = lobby && players && !players->empty() &&
                       (lobby_id.empty() || lobby->get("id").to_string() == lobby_id);
      if (still_has) {
        print("[LobbySystem] Servidor já possui lobby ativa no backend ({}). Reaproveitando, sem recriar.",
              lobby->get("id").to_string());
        current_lobby = *lobby;
        update_host_id();
        user_update_info(Dictionary{{"color", "#ff0000"}, {"official_key", config_.official_key}});
        const Dictionary* data = lobby->get_ref("lobbyData").dictionary_ptr();
        bool started = false;
        // match_started in the lobby data wins over isGameStarted, even when it is false. With
        // neither present the match counts as not started and is started below.
        if (data && data->has("match_started")) {
          started = data->get("match_started").as_bool();
        } else if (lobby->has("isGameStarted")) {
          started = lobby->get("isGameStarted").as_bool();
        }
        if (!started) {
          lobby_update_data(official_lobby_data());
          co_await get_tree()->wait(0.3);
          lobby_start_game();
          co_await wait_signal_or_timeout(get_tree(), signal_lobby_game_started, 8.0);
        }
        print("[LobbySystem] Lobby oficial reaproveitada com sucesso.");
        is_reconnecting_ = false;
        co_return;
      }
      if (!lobby_id.empty()) {
        // Asks for the former id, so that the recreated lobby can be reached under it as before.
        _ws_send_action("CreateLobby", Dictionary{{"customId", lobby_id}, {"isPublic", true}});
      } else {
        lobby_create();
      }
      auto created = co_await wait_signal_or_timeout(get_tree(), signal_lobby_created, 8.0);
      if (!created || created->is_nil()) {
        print_error("[LobbySystem] Timeout esperando lobby_created no reconnect. Abortando.");
        reconnect_signaling_failed();
        co_return;
      }
      lobby_update_data(official_lobby_data());
      co_await get_tree()->wait(0.3);
      lobby_start_game();
      auto started = co_await wait_signal_or_timeout(get_tree(), signal_lobby_game_started, 8.0);
      // In contrast to the reused lobby above, a missing start is a failure here and ends the
      // dedicated server's process.
      if (!started || started->is_nil()) {
        print_error("[LobbySystem] Timeout esperando confirmação de GameStarted no reconnect.");
        reconnect_signaling_failed();
        co_return;
      }
      print("[LobbySystem] Lobby oficial recriado e confirmado como iniciado (isGameStarted=true).");
    }
  } else if (current_lobby.empty()) {
    // Ask for the lobby again rather than waiting for the next change, and
    // take the answer as that change. The reconnect itself is over: a new
    // loss meanwhile must start a new one.
    is_reconnecting_ = false;
    lobby_get_own();
    auto own = co_await wait_signal_or_timeout(get_tree(), signal_lobby_own_info, 4.0);
    // A lobby that arrived meanwhile by another answer is newer.
    if (own && own->is(VariantType::DICTIONARY) && current_lobby.empty()) {
      print("[LobbySystem] lobby {} taken back after the reconnect", own->as_dictionary().get("id").to_string());
      current_lobby = own->as_dictionary();
      // The signal's own handlers take the host and the tables from this lobby, so they aren't
      // updated separately here.
      signal_lobby_changed.emit(*own);
    }
    co_return;
  }
  is_reconnecting_ = false;
}

void LobbySystem::reconnect_signaling_failed() {
  print_error("[LobbySystem] Reconexão de sinalização falhou. Encerrando processo para reinício limpo.");
  is_reconnecting_ = false;
  if (is_dedicated_server()) {
    quit_server(1);
  } else {
    // Deferred because this is called from inside the reconnect routine, and the screen change
    // tears down the mesh and the socket.
    call_deferred([this] { go_to_connection_lost_screen(); });
  }
}

Routine<> quit_after(Node* self, int code) {
  // `self` is used again after the one-second wait, so it must still be in the tree then.
  co_await self->get_tree()->wait(1.0);
  self->get_tree()->quit(code);
}

void LobbySystem::quit_server(int code) { quit_after(this, code).is_valid(); }

void LobbySystem::user_disconnect() {
  // Set before the close, because the end of the socket is seen later by _process, and
  // handle_signaling_lost would otherwise show the connection-lost screen.
  intentional_disconnect_ = true;
  current_username.clear();
  ws_connection_validated = false;
  close_mesh();
  if (_is_web_socket_connected()) {
    _ws_close_connection(1000, "User clicked disconnect");
  } else if (ws_peer_) {
    // A socket still connecting would confirm under an empty name later.
    ws_peer_.reset();
    // A dropped client never reports CLOSED, so nothing else would use up the flag and it would
    // hide the next real loss.
    intentional_disconnect_ = false;
  }
  ws_peer_id.clear();
  clear_tables();
  current_lobby = Dictionary();
  host_peer_id = 0;
  ping_map.clear();
  // Empty values are sent out so that listeners holding lists or a lobby clear them along with the
  // state here.
  signal_user_list_changed.emit(Array());
  signal_lobby_list_changed.emit(Array());
  signal_lobby_changed.emit(Variant(Dictionary()));
  signal_client_disconnected.emit();
}

void LobbySystem::go_to_connection_lost_screen() {
  print("[LobbySystem] Conexão perdida, limpando estado...");
  ws_connection_validated = false;
  set_process(false);
  polling_ = false;
  close_mesh();
  if (ws_peer_) {
    if (_is_web_socket_connected()) {
      ws_peer_->close(1000, "connection_lost");
      ws_peer_->poll();
    }
    // With the client gone and processing off, on_socket_ended does not run for this socket, so no
    // reconnect starts behind the screen.
    ws_peer_.reset();
  }
  ws_peer_id.clear();
  clear_tables();
  current_lobby = Dictionary();
  host_peer_id = 0;
  ping_map.clear();
  change_scene_deferred(CONNECTION_LOST_SCENE);
}

void LobbySystem::change_scene_deferred(const char* path) {
  // Copied into a string that the deferred call owns, since the caller's pointer need not last
  // until it runs. Deferring also keeps the scene from being replaced in the middle of a signal or
  // packet handler.
  std::string p = path;
  call_deferred([this, p] { get_tree()->change_scene_to_file(p); });
}

void LobbySystem::clear_tables() {
  player_names.clear();
  player_colors.clear();
}

// What a dedicated server writes into its lobby: the flag and key that is_official_lobby checks,
// and a match already running, so is_match_in_progress is true and players who join get the start
// signal at once.
Dictionary LobbySystem::official_lobby_data() const {
  return Dictionary{{"official", true},          {"official_key", config_.official_key},
                    {"player_limit", 12},        {"match_in_progress", true},
                    {"match_started", true},     {"state", "surviving"},
                    {"communication_mode", 1}};
}

}  // namespace game
