/*
 * Speaks the lobby server's JSON message format in both directions. Outgoing requests are wrapped
 * as an action name with a payload and written to the socket; incoming text is checked for that
 * same shape and dispatched by action, mostly into signals, with some branches also writing the
 * current lobby or the player tables. Once dispatched, a well-formed packet is emitted again as a
 * whole, and that second pass merges player info into the tables and the lobby's player list.
 * Requests aren't paired with replies here, so a caller that needs an answer waits for the signal
 * its reply raises.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/net/web_socket_client.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

namespace {
// An id that arrives as a number or as a text of digits.
std::optional<int64_t> id_of(const Variant& v) {
  if (v.is(VariantType::INT)) return v.as_int();
  if (v.is(VariantType::STRING)) return parse_int(v.string_ref());
  if (v.is(VariantType::FLOAT)) {
    double d = v.as_float();
    // A float counts only when it is whole and below 9e15 in size, inside the range where a double
    // holds integers exactly: 42.0 gives 42, while 42.5 gives no id. The bound also keeps the cast
    // to int64_t defined.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return int64_t(d);
  }
  return std::nullopt;
}
// Actions that process_packet lets through; other names return before the dispatch. A new action
// needs an entry here as well as its branch there. LeaveLobby is listed without a branch, so its
// reply has no effect of its own.
const char* KNOWN[] = {"Confirm",      "GetUsers",   "PlayerJoin",       "PlayerLeft",        "GetLobbies",
                       "GetOwnLobby",  "CreateLobby", "JoinLobby",       "LeaveLobby",        "LobbyChanged",
                       "GameStarted",  "MessageToLobby", "PlayerInfoUpdate", "NewPeerConnection", "Offer",
                       "Answer",       "Candidate",  "KickPlayer",       "LobbyEvent",        "SetIceServers",
                       "GlobalChat"};
}  // namespace

// Nothing is queued: without an open socket the message is dropped and the caller isn't told. Code
// that depends on delivery has to wait for the answering signal with a timeout, as the reconnect
// does.
void LobbySystem::_ws_send_action(const std::string& action, const Dictionary& payload) {
  if (!_is_web_socket_connected()) return;
  Dictionary msg{{"action", action}, {"payload", payload}};
  ws_peer_->send_text(to_json_string(msg));
}

void LobbySystem::lobby_create() { _ws_send_action("CreateLobby", Dictionary()); }
void LobbySystem::lobby_create_private() { _ws_send_action("CreateLobby", Dictionary{{"isPublic", false}}); }
void LobbySystem::lobby_join(const std::string& id) { _ws_send_action("JoinLobby", Dictionary{{"id", id}}); }
void LobbySystem::lobby_leave() { _ws_send_action("LeaveLobby", Dictionary()); }
void LobbySystem::lobby_get_own() { _ws_send_action("GetOwnLobby", Dictionary()); }
// The lobby data goes out before GameStarted, and one socket keeps that order, so the lobby
// already reads as in progress when the start is handled.
void LobbySystem::lobby_start_game() {
  _ws_send_action("LobbyChanged",
                  Dictionary{{"lobbyData", Dictionary{{"match_in_progress", true},
                                                      {"match_started", true},
                                                      {"state", "surviving"}}}});
  _ws_send_action("GameStarted", Dictionary());
}
void LobbySystem::users_get() { _ws_send_action("GetUsers", Dictionary()); }
void LobbySystem::lobbies_get() { _ws_send_action("GetLobbies", Dictionary()); }
void LobbySystem::lobby_send_chat(const std::string& m) {
  if (!m.empty()) _ws_send_action("MessageToLobby", Dictionary{{"message", m}});
}
void LobbySystem::global_send_chat(const std::string& m) {
  if (!m.empty()) _ws_send_action("GlobalChat", Dictionary{{"message", m}});
}
void LobbySystem::lobby_update_data(const Dictionary& d) { _ws_send_action("LobbyChanged", Dictionary{{"lobbyData", d}}); }
void LobbySystem::lobby_kick(const std::string& id) { _ws_send_action("KickPlayer", Dictionary{{"id", id}}); }

// Sends the metadata, then mirrors it into the local tables without waiting for an echo. Before
// the server has assigned an id there is no key to store it under, so only the sending happens.
void LobbySystem::user_update_info(const Dictionary& metadata) {
  _ws_send_action("PlayerInfoUpdate", Dictionary{{"metadata", metadata}});
  if (ws_peer_id.empty()) return;
  // The own id is kept as text, while the tables are keyed by integer.
  auto own = parse_int(ws_peer_id);
  if (!own) return;
  if (const Variant* c = metadata.find("color")) {
    player_colors[*own] = Color::from_string(c->as_string());
    signal_player_color_changed.emit();
  }
  player_names[*own] = current_username;
}

void LobbySystem::_ws_parse_packet(const std::string& text) {
  // Whatever text arrives first after a keepalive ends the measurement, even one that fails to
  // parse below. Sent at 1000 ms with the next text at 1045 ms, the ping is 45. The reset keeps
  // later packets from being measured against the same keepalive.
  if (keepalive_sent_ms_) {
    signaling_ping_ms_ = int64_t(get_tree()->get_ticks_msec() - *keepalive_sent_ms_);
    keepalive_sent_ms_.reset();
  }
  Variant parsed = parse_json_variant(text);
  const Dictionary* msg = parsed.dictionary_ptr();
  if (!msg || !msg->has("action") || !msg->has("payload")) {
    print_warning("Invalid message from server received");
    return;
  }
  const Variant action = msg->get("action");
  // Points into `parsed`, which therefore has to live until the dispatch is over.
  const Dictionary* payload = msg->get_ref("payload").dictionary_ptr();
  if (!action.is(VariantType::STRING) || !payload) {
    // Wrong types count as a malformed frame, not as an unknown action.
    print_warning("Invalid message from server received");
    return;
  }
  Dictionary copy = *msg;
  // The specific handlers run first, so listeners of signal_packet_parsed see the state they left.
  // The emit below happens even when process_packet ignored the action or returned early.
  process_packet(action.string_ref(), *payload, copy);
  signal_packet_parsed.emit(copy);
}

// Accepts the connection only if webId is a text of digits and the server's version equals the
// client's. A webId sent as a JSON number is refused.
void LobbySystem::handle_confirm(const Dictionary& p) {
  const Variant web_id = p.get("webId");
  if (!web_id.is(VariantType::STRING) || web_id.string_ref().empty() || !parse_int(web_id.string_ref())) {
    note_connect_failure(ConnectFailure::REFUSED, "Couldn't authenticate");
    // The client object is kept here, so _process later finds the socket closed and runs the usual
    // loss handling. The failure noted above survives that, because _process fills in a reason
    // only when none is recorded.
    if (ws_peer_) {
      ws_peer_->close(1000, "Couldn't authenticate");
      ws_peer_->poll();
    }
    return;
  }
  std::string server_version = p.get("serverVersion").as_string();
  if (server_version != CLIENT_VERSION) {
    print_warning("[LobbySystem] Versão incompatível. Servidor: {} | Cliente: {}", server_version, CLIENT_VERSION);
    ws_connection_validated = false;
    if (ws_peer_) {
      if (_is_web_socket_connected()) {
        ws_peer_->close(1000, "version_mismatch");
        ws_peer_->poll();
      }
      // Dropping the client and stopping the processing bypasses on_socket_ended, so neither a
      // reconnect nor the connection-lost screen competes with the update screen.
      ws_peer_.reset();
    }
    set_process(false);
    change_scene_deferred(UPDATE_GAME_SCENE);
    return;
  }
  // Set before the emit: from here on the connect deadline no longer applies, and a later close
  // counts as a loss, not as a failed connect.
  socket_confirmed_ = true;
  connect_error_ = {};
  signal_client_connection_confirmed.emit(web_id.string_ref());
}

void LobbySystem::emit_global_chat_line(const std::string& user, const std::string& text) {
  signal_global_chat.emit(user, text, get_player_color_by_name(user));
}

void LobbySystem::process_packet(const std::string& action, const Dictionary& p, const Dictionary&) {
  bool known = false;
  for (const char* k : KNOWN) known = known || action == k;
  if (!known) return;
  // A missing lobby gives nil quietly, one of the wrong type gives nil with a warning. What nil
  // means is up to the branch: CreateLobby and GameStarted ignore it, GetOwnLobby and JoinLobby
  // pass it on, and LobbyChanged passes it on so that the current lobby is emptied.
  auto lobby_or_null = [&]() -> Variant {
    const Variant* l = p.find("lobby");
    if (!l) return Variant();
    if (!l->is(VariantType::DICTIONARY)) {
      print_warning("[LobbySystem] {}: \"lobby\" is not an object; ignored", action);
      return Variant();
    }
    return *l;
  };
  if (action == "Confirm") {
    handle_confirm(p);
  } else if (action == "GetUsers") {
    const Array* users = p.get_ref("users").array_ptr();
    // A missing or malformed list is emitted as an empty one, which clears the name and colour
    // tables.
    signal_user_list_changed.emit(users ? *users : Array());
  } else if (action == "PlayerJoin") {
    if (p.has("id")) signal_user_joined.emit(p.get("id"));
  } else if (action == "PlayerLeft") {
    if (p.has("webId")) signal_user_left.emit(p.get("webId"));
  } else if (action == "GetLobbies") {
    const Array* lobbies = p.get_ref("lobbies").array_ptr();
    signal_lobby_list_changed.emit(lobbies ? *lobbies : Array());
  } else if (action == "GetOwnLobby") {
    signal_lobby_own_info.emit(lobby_or_null());
  } else if (action == "CreateLobby") {
    Variant l = lobby_or_null();
    if (!l.is_nil()) signal_lobby_created.emit(l);
  } else if (action == "JoinLobby") {
    Variant l = lobby_or_null();
    if (l.is_nil()) {
      // Tells waiting code that the join brought no lobby. The handler connected in _ready skips
      // nil, so the previous lobby stays.
      signal_lobby_joined.emit(Variant());
      return;
    }
    current_lobby = l.as_dictionary();
    signal_lobby_joined.emit(l);
    // Someone entering a running match gets the same start signal as those who were there when it
    // began.
    if (is_match_in_progress(current_lobby)) {
      print("[LATE JOIN] Entrou em partida em andamento");
      signal_lobby_game_started.emit(l);
    }
  } else if (action == "LobbyChanged") {
    Variant l = lobby_or_null();
    if (!l.is_nil()) current_lobby = l.as_dictionary();
    signal_lobby_changed.emit(l);
  } else if (action == "GameStarted") {
    Variant l = lobby_or_null();
    if (!l.is_nil()) signal_lobby_game_started.emit(l);
  } else if (action == "MessageToLobby" || action == "GlobalChat") {
    const Variant m = p.get("message");
    if (!m.is(VariantType::STRING)) return;
    const Variant u = p.get("username");
    std::string user = u.is(VariantType::STRING) ? u.as_string() : "?";
    const std::string& text = m.string_ref();
    // A lobby message can carry global chat behind a 12-character prefix, which is cut off:
    // "GLOBALCHAT::hi" is shown as "hi" in the global chat.
    if (action == "MessageToLobby" && !text.starts_with("GLOBALCHAT::")) {
      signal_lobby_chat.emit(user, text, get_player_color_by_name(user));
    } else {
      emit_global_chat_line(user, action == "MessageToLobby" ? text.substr(12) : text);
    }
  } else if (action == "PlayerInfoUpdate") {
    // Stores the colour without a signal. on_packet_parsed_merge runs afterwards for the same
    // packet, takes the name and the lobby entry too, and emits the change.
    auto id = id_of(p.get("id"));
    const Dictionary* meta = p.get_ref("metadata").dictionary_ptr();
    if (id && meta && meta->has("color")) {
      std::string c = meta->get("color").as_string();
      player_colors[*id] = Color::from_string(c);
      print("[COR ATUALIZADA VIA PlayerInfoUpdate] Jogador: {} Cor: {}", *id, c);
    }
  } else if (action == "NewPeerConnection") {
    if (auto id = id_of(p.get("id")); id && *id > 0) signal_network_create_new_peer_connection.emit(*id);
  } else if (action == "Offer" || action == "Answer" || action == "Candidate") {
    on_signaling(action, p);
  } else if (action == "KickPlayer") {
    signal_lobby_get_kicked.emit();
  } else if (action == "LobbyEvent") {
    const Variant m = p.get("message");
    if (!m.is(VariantType::STRING)) return;
    const std::string& text = m.string_ref();
    if (!text.starts_with("GLOBALCHAT::")) {
      signal_lobby_event.emit(text);
      return;
    }
    // Split at "::" into at most three pieces; the text may hold "::" itself.
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pieces.size() < 2) {
      size_t at = text.find("::", pos);
      if (at == std::string::npos) break;
      // Empty pieces are skipped and don't count. "GLOBALCHAT::u1::hi::there" gives "GLOBALCHAT",
      // "u1" and "hi::there" and is shown; "GLOBALCHAT::::x" gives only two pieces and is dropped.
      if (at > pos) pieces.push_back(text.substr(pos, at - pos));
      pos = at + 2;
    }
    if (pos < text.size()) pieces.push_back(text.substr(pos));
    if (pieces.size() == 3) emit_global_chat_line(pieces[1], pieces[2]);
  } else if (action == "SetIceServers") {
    signal_set_ice_servers.emit(p);
  }
}

// Runs for each well-formed packet, after its dispatch, and acts on player info alone. Name,
// colour and lobby entry are updated independently, so a packet without a colour still changes the
// others.
void LobbySystem::on_packet_parsed_merge(const Dictionary& msg) {
  if (msg.get("action").as_string() != "PlayerInfoUpdate") return;
  const Dictionary* p = msg.get_ref("payload").dictionary_ptr();
  if (!p) return;
  auto id = id_of(p->get("id"));
  const Dictionary* meta = p->get_ref("metadata").dictionary_ptr();
  if (!id || !meta) return;
  if (const Variant* u = p->find("username"); u && u->is(VariantType::STRING)) player_names[*id] = u->as_string();
  if (meta->has("color")) {
    std::string c = meta->get("color").as_string();
    player_colors[*id] = Color::from_string(c);
    print("[COR ATUALIZADA] Jogador: {} Cor: {}", *id, c);
    signal_player_color_changed.emit();
  }
  Array* players = current_lobby.find("players") ? current_lobby.find("players")->array_ptr() : nullptr;
  if (!players) return;
  for (Variant& pl : *players) {
    Dictionary* d = pl.dictionary_ptr();
    // id_of reads the entry's id too, so 7 and "7" match each other. An entry without a readable
    // id can't match, since `id` is known to hold a value.
    if (!d || id_of(d->get("id")) != id) continue;
    if (!d->get("metadata").is(VariantType::DICTIONARY)) d->set("metadata", Dictionary());
    d->find("metadata")->dictionary_ptr()->merge(*meta);
    print("[METADATA ATUALIZADO] Jogador {} no lobby", *id);
    // Handlers of this signal assign current_lobby anew, and the list being walked belongs to it,
    // so the loop must end right after the emit.
    signal_lobby_changed.emit(Variant(current_lobby));
    return;
  }
}

}  // namespace game
