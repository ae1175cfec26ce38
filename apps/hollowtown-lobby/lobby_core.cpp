/*
 * Turns client text frames into changes of the users and lobbies in state_ and into answer frames
 * for the outbox. on_message charges the connection's rate budget, parses the frame, handles
 * Confirm itself and finds other actions in routes_, whose entry says what standing the caller
 * needs. That check runs before the handler, so handlers for lobby members dereference
 * lobby_of(user) without a test. A user can outlive its socket: on_close parks it in in_grace_
 * with conn 0, handle_confirm can bind it to a new connection, and tick drops it once its deadline
 * has passed.
 */
#include "apps/hollowtown-lobby/lobby_core.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace game::lobby_server {

namespace {

// Compares secrets without stopping at the first difference.
bool same_secret(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  // A difference in length must count by itself: the loop reads missing bytes as 0, so a text and
  // the same text with a zero byte appended would otherwise compare equal.
  unsigned diff = a.size() != b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? (unsigned char)a[i] : 0;
    unsigned char y = i < b.size() ? (unsigned char)b[i] : 0;
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

// Client text made safe for one log line.
std::string printable(std::string_view text, std::size_t max = 40) {
  // Control bytes become '?', so a line break in client text cannot begin a second log line. The
  // limit counts bytes: 41 of them give the first 40 plus "...".
  std::string out;
  for (char c : text.substr(0, max)) out += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
  if (text.size() > max) out += "...";
  return out;
}

// The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw on
// such client text.
void append_json(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Text that JSON carries as it is (user ids, action names) skips the serialiser.
void append_json_text(std::string& out, std::string_view text) {
  bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    // Plain char may be signed, so the cast keeps bytes from 0x80 up out of the plain range. Those
    // go to the serialiser, which checks the UTF-8.
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) return append_json(out, Json(text));
  out += '"';
  out += text;
  out += '"';
}

// A relayed signalling frame laid out directly: the text make_frame would
// give for the same payload (keys in the order the JSON object sorts them),
// without building the object first. Relays are most of the traffic.
Frame relay_frame(std::string_view action,
                  std::initializer_list<std::pair<std::string_view, const Json*>> fields,
                  std::string_view org_peer) {
  std::string out;
  out.reserve(64 + org_peer.size());
  out += R"({"action":)";
  append_json_text(out, action);
  out += R"(,"payload":{)";
  bool first = true;
  auto key = [&](std::string_view k) {
    if (!first) out += ',';
    first = false;
    append_json_text(out, k);
    out += ':';
  };
  // "orgPeer" sorts between the fields before and after it.
  bool peer_done = false;
  // Callers must list the fields in ascending key order, since nothing is sorted here. For
  // "index", "mid", "sdp" the sender goes in when "sdp" is reached, giving index, mid, orgPeer,
  // sdp.
  for (const auto& [k, v] : fields) {
    if (!peer_done && k > std::string_view("orgPeer")) {
      key("orgPeer");
      append_json_text(out, org_peer);
      peer_done = true;
    }
    key(k);
    append_json(out, *v);
  }
  // Reached when no field sorts after "orgPeer", as with the single "data" field of an offer or
  // answer.
  if (!peer_done) {
    key("orgPeer");
    append_json_text(out, org_peer);
  }
  out += "}}";
  return std::make_shared<const std::string>(std::move(out));
}

bool valid_custom_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  // Accepts printable ASCII without the space. Bytes from 0x80 up fail whether char is signed
  // (negative, below the first bound) or unsigned (above the second).
  return std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

}  // namespace

// config and outbox are kept as references, so both must outlive the core.
LobbyCore::LobbyCore(const ServerConfig& config, LobbyOutbox& outbox, LogSink log, std::uint64_t seed)
    : config_(config), outbox_(outbox), log_(std::move(log)), state_(seed) {
  // Confirm has no entry because it runs before there is a user to hand to a handler. A new action
  // needs its row here with the least standing its handler relies on.
  routes_ = {
      {"GetUsers", {Caller::Confirmed, &LobbyCore::on_get_users}},
      {"GetLobbies", {Caller::Confirmed, &LobbyCore::on_get_lobbies}},
      {"GetOwnLobby", {Caller::Confirmed, &LobbyCore::on_get_own_lobby}},
      {"CreateLobby", {Caller::Confirmed, &LobbyCore::on_create_lobby}},
      {"JoinLobby", {Caller::Confirmed, &LobbyCore::on_join_lobby}},
      {"LeaveLobby", {Caller::LobbyMember, &LobbyCore::on_leave_lobby}},
      // Members may change "bot_count"; the handler keeps everything else to the host.
      {"LobbyChanged", {Caller::LobbyMember, &LobbyCore::on_lobby_changed}},
      {"GameStarted", {Caller::LobbyHost, &LobbyCore::on_game_started}},
      {"MessageToLobby", {Caller::LobbyMember, &LobbyCore::on_message_to_lobby}},
      {"GlobalChat", {Caller::Confirmed, &LobbyCore::on_global_chat}},
      {"PlayerInfoUpdate", {Caller::Confirmed, &LobbyCore::on_player_info_update}},
      {"Offer", {Caller::Confirmed, &LobbyCore::on_offer}},
      {"Answer", {Caller::Confirmed, &LobbyCore::on_answer}},
      {"Candidate", {Caller::Confirmed, &LobbyCore::on_candidate}},
      {"KickPlayer", {Caller::LobbyHost, &LobbyCore::on_kick_player}},
  };
}

// The frame is immutable and shared, so a broadcast serialises once and hands the same string to
// each receiver.
Frame LobbyCore::make_frame(std::string_view action, const Json& payload) {
  Json msg{{"action", action}, {"payload", payload}};
  return std::make_shared<const std::string>(msg.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void LobbyCore::log(const std::string& line) const {
  // An empty sink is allowed and turns logging off.
  if (log_) log_("[LobbyServer] " + line);
}

// ---- connections ------------------------------------------------------------

void LobbyCore::on_open(ConnId conn, Clock::time_point now) {
  Connection& c = connections_[conn];
  c.id = conn;
  // The bucket starts full, so a new client may send a burst straight away.
  c.tokens = config_.rate_burst;
  c.refilled = now;
}

// Token bucket: the time since the last refill adds tokens, up to rate_burst. At 10 per second, a
// gap of 0.25 s adds 2.5 tokens. A clock value that has not advanced changes nothing.
bool LobbyCore::take_token(Connection& c, Clock::time_point now) {
  double elapsed = std::chrono::duration<double>(now - c.refilled).count();
  if (elapsed > 0) {
    c.tokens = std::min(config_.rate_burst, c.tokens + elapsed * config_.rate_per_sec);
    c.refilled = now;
  }
  // A refused message costs nothing, so a remaining fraction such as 0.4 keeps growing until it
  // reaches a whole token.
  if (c.tokens < 1) return false;
  c.tokens -= 1;
  return true;
}

void LobbyCore::on_message(ConnId conn, std::string_view text, Clock::time_point now) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  // The token is taken before parsing, so malformed frames and frames sent before Confirm use up
  // the budget too.
  if (!take_token(c, now)) {
    // Logs the 1st, 1001st, 2001st drop and so on, so that a flood of messages does not become a
    // flood of log lines. The count runs for the life of the connection.
    if (c.dropped++ % 1000 == 0)
      log("connection " + std::to_string(conn) + " sends too fast; its messages are dropped");
    return;
  }
  // With exceptions switched off, a syntax error comes back as a discarded value, tested next.
  Json msg = Json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    log("invalid JSON or no object from connection " + std::to_string(conn) + " ignored (" +
        std::to_string(text.size()) + " bytes)");
    return;
  }
  auto action = msg.find("action");
  auto payload = msg.find("payload");
  // Handlers call find on the payload without looking at its type, so anything but an object has
  // to stop here.
  if (action == msg.end() || !action->is_string() || payload == msg.end() || !payload->is_object()) {
    log("message without text \"action\" and object \"payload\" from connection " + std::to_string(conn) +
        " ignored");
    return;
  }
  const std::string& name = action->get_ref<const std::string&>();
  // Must come before the test for a user, because a successful Confirm is what sets c.user.
  if (name == "Confirm") return handle_confirm(c, *payload);
  if (c.user == 0) {
    log(printable(name) + " before Confirm on connection " + std::to_string(conn) + " ignored");
    return;
  }
  auto route = routes_.find(name);
  if (route == routes_.end()) {
    log("unknown action " + printable(name) + " from user " + std::to_string(c.user) + " ignored");
    return;
  }
  LobbyUser* user = state_.find_user(c.user);
  if (!user) return;
  Lobby* lobby = state_.lobby_of(*user);
  Caller caller = route->second.caller;
  // From here on a LobbyMember or LobbyHost route has a lobby, which the host test below and the
  // handlers dereference.
  if (caller != Caller::Confirmed && !lobby) {
    log(name + " from user " + user->id_text + " ignored: not in a lobby");
    return;
  }
  if (caller == Caller::LobbyHost && !LobbyState::is_host(*lobby, user->id)) {
    log(name + " from user " + user->id_text + " ignored: not the lobby host");
    return;
  }
  (this->*route->second.handler)(*user, *payload);
}

void LobbyCore::on_close(ConnId conn, Clock::time_point now, bool clean) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  UserId id = it->second.user;
  // Erased before the user is dropped, so the PlayerLeft broadcast does not go to the closed
  // connection.
  connections_.erase(it);
  LobbyUser* user = id ? state_.find_user(id) : nullptr;
  if (!user || user->conn != conn) return;
  // Zero marks the user as having no socket: send skips it, and handle_confirm takes it as a place
  // that can be claimed back.
  user->conn = 0;
  // A deliberate leave, or a grace of zero or less, frees the place at once instead of waiting for
  // tick.
  if (clean || config_.grace.count() <= 0) return drop_user(id);
  user->grace_deadline = now + config_.grace;
  in_grace_.insert(id);
  log("user " + user->id_text + " lost its connection; its place is kept for " +
      std::to_string(config_.grace.count()) + " ms");
}

void LobbyCore::tick(Clock::time_point now) {
  // Ids are collected first because drop_user erases from in_grace_, which would invalidate the
  // iterator of a loop over it.
  std::vector<UserId> expired;
  for (UserId id : in_grace_) {
    const LobbyUser* u = state_.find_user(id);
    if (!u || u->grace_deadline <= now) expired.push_back(id);
  }
  for (UserId id : expired) drop_user(id);
}

void LobbyCore::drop_user(UserId id) {
  in_grace_.erase(id);
  LobbyUser* user = state_.find_user(id);
  if (!user) return;
  // The user leaves its lobby while its record still exists, since the event for the others
  // carries its name.
  leave_current_lobby(*user);
  // Copied because the log line and PlayerLeft need the text after erase_user has removed the
  // record.
  std::string id_text = user->id_text;
  state_.erase_user(id);
  log("user " + id_text + " left the server");
  send_all(make_frame("PlayerLeft", {{"webId", id_text}}));
}

// ---- Confirm ------------------------------------------------------------------

void LobbyCore::handle_confirm(Connection& c, const Json& payload) {
  // One connection stands for at most one user; a second Confirm changes nothing and gets no
  // answer.
  if (c.user != 0) {
    log("second Confirm on connection " + std::to_string(c.id) + " ignored");
    return;
  }
  bool official = false, key_ok = false;
  auto key = payload.find("secretKey");
  if (key != payload.end() && key->is_string()) {
    const std::string& k = key->get_ref<const std::string&>();
    // The official credential is tried first, so a key equal to both secrets makes the user
    // official. With none configured, only secret_key can match.
    if (!config_.official_credential.empty() && same_secret(k, config_.official_credential))
      key_ok = official = true;
    else if (same_secret(k, config_.secret_key))
      key_ok = true;
  }
  auto name_it = payload.find("username");
  // The limit is inclusive and counts bytes, so a name in non-ASCII letters reaches it with fewer
  // characters.
  bool name_ok = name_it != payload.end() && name_it->is_string() &&
                 !name_it->get_ref<const std::string&>().empty() &&
                 name_it->get_ref<const std::string&>().size() <= config_.max_name_bytes;
  if (!key_ok || !name_ok) {
    log(std::string("Confirm on connection ") + std::to_string(c.id) +
        " refused: " + (key_ok ? "bad user name" : "wrong shared key"));
    // An empty payload means refusal. It goes straight to the outbox as there is no user yet, and
    // c.user stays 0, so the client may try Confirm again on the same socket.
    outbox_.send(c.id, make_frame("Confirm", Json::object()));
    return;
  }
  const std::string& name = name_it->get_ref<const std::string&>();

  // Stays null when desiredId is absent, unreadable or held by someone else; a fresh id is then
  // allocated below. A readable id that nobody holds is granted as asked.
  LobbyUser* user = nullptr;
  bool restored = false;
  auto desired = payload.find("desiredId");
  if (desired != payload.end()) {
    if (auto id = LobbyState::parse_user_id(*desired)) {
      if (LobbyUser* old = state_.find_user(*id)) {
        // Only the same kind of user under the same name gets a dropped place back;
        // an id held by a live socket is never taken over.
        if (old->conn == 0 && old->username == name && old->official == official) {
          user = old;
          restored = true;
        } else {
          log("desiredId " + old->id_text + " is held; connection " + std::to_string(c.id) +
              " gets a new id");
        }
      } else {
        user = &state_.add_user(*id, name, official, c.id);
      }
    }
  }
  if (!user) user = &state_.add_user(state_.allocate_id(), name, official, c.id);
  if (restored) {
    user->conn = c.id;
    // Without this, tick would drop the user at the old deadline although it is connected again.
    in_grace_.erase(user->id);
  }
  // Set before the broadcast below, which picks its receivers by c.user.
  c.user = user->id;
  outbox_.send(c.id, make_frame("Confirm", {{"webId", user->id_text}, {"serverVersion", kServerVersion}}));
  log("user " + user->id_text + " \"" + printable(name) + "\" confirmed" +
      (restored ? " again within its grace" : "") + (official ? " as the official server" : ""));
  // A user back within its grace was not reported as gone, so the others get no PlayerJoin. It
  // gets its lobby's current record instead, because frames sent to the lobby while it had no
  // socket were not kept for it.
  if (!restored) {
    send_all(make_frame("PlayerJoin", {{"id", user->id_text}}), user->id);
  } else if (Lobby* lobby = state_.lobby_of(*user)) {
    send(*user, make_frame("LobbyChanged", {{"lobby", state_.lobby_record(*lobby)}}));
  }
}

// ---- queries --------------------------------------------------------------------

void LobbyCore::on_get_users(LobbyUser& user, const Json&) {
  send(user, make_frame("GetUsers", {{"users", state_.users_array()}}));
}

void LobbyCore::on_get_lobbies(LobbyUser& user, const Json&) {
  send(user, make_frame("GetLobbies", {{"lobbies", state_.public_lobbies()}}));
}

void LobbyCore::on_get_own_lobby(LobbyUser& user, const Json&) {
  Lobby* lobby = state_.lobby_of(user);
  // An empty payload says that the user is in no lobby.
  send(user,
       make_frame("GetOwnLobby", lobby ? Json{{"lobby", state_.lobby_record(*lobby)}} : Json::object()));
}

// ---- lobbies ----------------------------------------------------------------------

void LobbyCore::on_create_lobby(LobbyUser& user, const Json& payload) {
  bool is_public = true;
  if (auto p = payload.find("isPublic"); p != payload.end()) {
    // A wrong type rejects the request instead of falling back to public, so a lobby meant to be
    // private is not listed by mistake.
    if (!p->is_boolean()) {
      log("CreateLobby from user " + user.id_text + " ignored: \"isPublic\" is no boolean");
      return;
    }
    is_public = p->get<bool>();
  }
  std::string custom;
  if (auto p = payload.find("customId"); p != payload.end()) {
    if (!p->is_string() || !valid_custom_id(p->get_ref<const std::string&>())) {
      log("CreateLobby from user " + user.id_text + " ignored: bad \"customId\"");
      return;
    }
    custom = p->get_ref<const std::string&>();
  }
  // valid_custom_id refuses an empty text, so an empty custom here means that the client named no
  // id and one will be generated.
  Lobby* lobby = custom.empty() ? nullptr : state_.find_lobby(custom);
  // Taking over a lobby that exists is for the official server re-creating its own.
  if (lobby && !user.official) {
    log("CreateLobby from user " + user.id_text + " refused: lobby " + printable(custom) + " exists");
    send(user, make_frame("CreateLobby", Json::object()));
    return;
  }
  // An official user re-creating the lobby it is already in does not leave first, so the others
  // see no departure.
  if (!lobby || user.lobby_id != lobby->id) leave_current_lobby(user);
  if (!lobby) lobby = &state_.create_lobby(custom.empty() ? state_.new_lobby_id() : custom, is_public);
  state_.add_member(*lobby, user, true);
  log("user " + user.id_text + " created lobby " + printable(lobby->id));
  send(user, make_frame("CreateLobby", {{"lobby", state_.lobby_record(*lobby)}}));
  announce_lobby(*lobby);
}

void LobbyCore::on_join_lobby(LobbyUser& user, const Json& payload) {
  auto id = payload.find("id");
  if (id == payload.end() || !id->is_string()) {
    log("JoinLobby from user " + user.id_text + " ignored: \"id\" is no text");
    return;
  }
  Lobby* lobby = state_.find_lobby(id->get_ref<const std::string&>());
  if (!lobby) {
    send(user, make_frame("JoinLobby", Json::object()));
    return;
  }
  // Joining the lobby one is already in just repeats the record; going on would make the user
  // leave and enter again in front of the others.
  if (user.lobby_id == lobby->id) {
    send(user, make_frame("JoinLobby", {{"lobby", state_.lobby_record(*lobby)}}));
    return;
  }
  // Tested before leaving, so a refused user keeps its present lobby. With a limit of 4 and 4
  // seated the next one is refused; official users are exempt.
  if (!user.official && state_.seated_members(*lobby) >= LobbyState::player_limit(*lobby)) {
    log("JoinLobby from user " + user.id_text + " refused: lobby " + printable(lobby->id) + " is full");
    send(user, make_frame("JoinLobby", Json::object()));
    return;
  }
  leave_current_lobby(user);
  state_.add_member(*lobby, user, false);
  send(user, make_frame("JoinLobby", {{"lobby", state_.lobby_record(*lobby)}}));
  announce_lobby(*lobby);
  lobby_event(*lobby, "Joined the lobby: " + user.username, user.id);
  // A late joiner meets everyone already playing, strictly after its join answer.
  if (LobbyState::match_running(*lobby)) connect_pairs(*lobby, user.id);
}

void LobbyCore::on_leave_lobby(LobbyUser& user, const Json&) {
  leave_current_lobby(user);
  // leave_current_lobby tells just those who remain, so the leaver gets its own empty record here,
  // even if it was the last member.
  send(user, make_frame("LobbyChanged", Json::object()));
}

void LobbyCore::on_lobby_changed(LobbyUser& user, const Json& payload) {
  auto data = payload.find("lobbyData");
  if (data == payload.end() || !data->is_object()) {
    log("LobbyChanged from user " + user.id_text + " ignored: \"lobbyData\" is no object");
    return;
  }
  Lobby& lobby = *state_.lobby_of(user);
  bool host = LobbyState::is_host(lobby, user.id);
  bool running = LobbyState::match_running(lobby);
  Json accepted = Json::object();
  std::string dropped;
  for (const auto& [key, value] : data->items()) {
    // Each key is judged alone. Before a match, a member who is not the host and sends "bot_count"
    // as text plus another key gets the first accepted and the second dropped. During a match that
    // member's "bot_count" is dropped too.
    bool ok;
    if (key == "official" || key == "official_key")
      ok = user.official && host;
    else if (key == "bot_count")
      ok = value.is_string() && (host || !running);
    else
      ok = host;
    if (ok)
      accepted[key] = value;
    else
      dropped += (dropped.empty() ? "" : ",") + printable(key, 24);
  }
  if (!dropped.empty())
    log("LobbyChanged from user " + user.id_text + ": keys not allowed dropped: " + dropped);
  // Nothing accepted normally ends here. A host sending an empty lobbyData passes, which announces
  // the unchanged lobby again.
  if (accepted.empty() && (!host || !data->empty())) return;
  // Merged into a copy so that the size limit applies to the result and a refusal leaves the lobby
  // as it was. update replaces whole top-level values and keeps keys that were not sent.
  Json merged = lobby.data;
  merged.update(accepted);
  if (merged.dump(-1, ' ', false, Json::error_handler_t::replace).size() > config_.max_record_bytes) {
    log("LobbyChanged from user " + user.id_text + " ignored: lobby data too large");
    return;
  }
  lobby.data = std::move(merged);
  announce_lobby(lobby);
}

void LobbyCore::on_game_started(LobbyUser& user, const Json&) {
  Lobby& lobby = *state_.lobby_of(user);
  lobby.game_started = true;
  log("lobby " + printable(lobby.id) + " started by user " + user.id_text);
  // Sent before connect_pairs, so each client hears of the start ahead of its first
  // NewPeerConnection.
  send_lobby(lobby, make_frame("GameStarted", {{"lobby", state_.lobby_record(lobby)}}));
  connect_pairs(lobby, 0);
}

void LobbyCore::on_kick_player(LobbyUser& user, const Json& payload) {
  auto id_it = payload.find("id");
  auto id = id_it == payload.end() ? std::nullopt : LobbyState::parse_user_id(*id_it);
  LobbyUser* target = id ? state_.find_user(*id) : nullptr;
  // The route guarantees that the host's lobby_id is not empty, so a user without a lobby cannot
  // match it.
  if (!target || target->id == user.id || target->lobby_id != user.lobby_id) {
    log("KickPlayer from user " + user.id_text + " ignored: no other member of its lobby named");
    return;
  }
  Lobby* rest = state_.remove_member(*target);
  log("user " + target->id_text + " kicked by user " + user.id_text);
  // The target is already out of the lobby, so it is told directly: first the kick, then the same
  // empty LobbyChanged that a voluntary leave gives. It stays a confirmed user of the server.
  send(*target, make_frame("KickPlayer", {{"id", target->id_text}}));
  send(*target, make_frame("LobbyChanged", Json::object()));
  if (rest) {
    announce_lobby(*rest);
    lobby_event(*rest, "Kicked from the lobby: " + target->username, 0);
  }
}

void LobbyCore::leave_current_lobby(LobbyUser& user) {
  // Without a lobby this does nothing, so callers need not check first.
  if (user.lobby_id.empty()) return;
  if (Lobby* rest = state_.remove_member(user)) {
    announce_lobby(*rest);
    lobby_event(*rest, "Left the lobby: " + user.username, 0);
  }
}

// Sends the full record to every connected member, including the one who caused the change.
void LobbyCore::announce_lobby(const Lobby& lobby) {
  send_lobby(lobby, make_frame("LobbyChanged", {{"lobby", state_.lobby_record(lobby)}}));
}

void LobbyCore::lobby_event(const Lobby& lobby, const std::string& text, UserId except) {
  // The text starts with our own words, so a user name can never make it a
  // "GLOBALCHAT::" line.
  send_lobby(lobby, make_frame("LobbyEvent", {{"message", text}}), except);
}

// Tells both sides of each pair about the other. Players 1, 2, 3 with only = 0 give six messages;
// with only = 3 there are four: 1 and 2 hear of 3, and 3 hears of 1 and of 2. Zero can mean
// everyone because it is no user's id.
void LobbyCore::connect_pairs(const Lobby& lobby, UserId only) {
  for (UserId a : lobby.players) {
    const LobbyUser* ua = state_.find_user(a);
    if (!ua) continue;
    for (UserId b : lobby.players) {
      if (a == b || (only && a != only && b != only)) continue;
      const LobbyUser* ub = state_.find_user(b);
      if (ub) send(*ua, make_frame("NewPeerConnection", {{"id", ub->id_text}}));
    }
  }
}

// ---- chat and metadata --------------------------------------------------------------

bool LobbyCore::chat_text(const LobbyUser& user, const Json& payload, std::string_view action,
                          std::string& out) {
  auto m = payload.find("message");
  if (m == payload.end() || !m->is_string() || m->get_ref<const std::string&>().empty()) {
    log(std::string(action) + " from user " + user.id_text + " ignored: no message text");
    return false;
  }
  // Too long a message is refused whole, not cut. The limit counts bytes, and out is written on
  // success alone.
  if (m->get_ref<const std::string&>().size() > config_.max_chat_bytes) {
    log(std::string(action) + " from user " + user.id_text + " ignored: message too long");
    return false;
  }
  out = m->get_ref<const std::string&>();
  return true;
}

void LobbyCore::on_message_to_lobby(LobbyUser& user, const Json& payload) {
  std::string text;
  if (!chat_text(user, payload, "MessageToLobby", text)) return;
  // Name and id come from the user record, not from the payload, so a client cannot speak as
  // someone else. The sender receives its own line too.
  send_lobby(
      *state_.lobby_of(user),
      make_frame("MessageToLobby", {{"message", text}, {"username", user.username}, {"id", user.id_text}}));
}

void LobbyCore::on_global_chat(LobbyUser& user, const Json& payload) {
  std::string text;
  if (!chat_text(user, payload, "GlobalChat", text)) return;
  send_all(make_frame("GlobalChat", {{"message", text}, {"username", user.username}, {"id", user.id_text}}));
}

void LobbyCore::on_player_info_update(LobbyUser& user, const Json& payload) {
  auto meta = payload.find("metadata");
  if (meta == payload.end() || !meta->is_object()) {
    log("PlayerInfoUpdate from user " + user.id_text + " ignored: \"metadata\" is no object");
    return;
  }
  // Copied because the payload is const and "official_key" may have to be taken out.
  Json accepted = *meta;
  if (!user.official && accepted.erase("official_key"))
    log("PlayerInfoUpdate from user " + user.id_text +
        ": \"official_key\" without the official credential dropped");
  // Nothing left to merge, for instance when "official_key" was the single key, so no broadcast
  // goes out.
  if (accepted.empty()) return;
  Json merged = user.metadata;
  merged.update(accepted);
  if (merged.dump(-1, ' ', false, Json::error_handler_t::replace).size() > config_.max_record_bytes) {
    log("PlayerInfoUpdate from user " + user.id_text + " ignored: metadata too large");
    return;
  }
  user.metadata = std::move(merged);
  // Carries the whole merged metadata rather than just the changed keys, so a receiver needs no
  // earlier update to read it.
  send_all(make_frame("PlayerInfoUpdate",
                      {{"id", user.id_text}, {"metadata", user.metadata}, {"username", user.username}}));
}

// ---- signalling -----------------------------------------------------------------------

void LobbyCore::relay_description(std::string_view action, LobbyUser& user, const Json& payload) {
  auto peer = payload.find("peer");
  auto data = payload.find("data");
  auto target_id = peer == payload.end() ? std::nullopt : LobbyState::parse_user_id(*peer);
  if (!target_id || data == payload.end() || !data->is_string()) {
    log(std::string(action) + " from user " + user.id_text + " ignored: bad \"peer\" or \"data\"");
    return;
  }
  LobbyUser* target = state_.find_user(*target_id);
  // A peer that has left or is in its grace is an ordinary race during signalling, so the frame is
  // dropped without a log line.
  if (!target || !target->conn) return;
  // "orgPeer" is always the real sender, whatever the client wrote.
  send(*target, relay_frame(action, {{"data", &*data}}, user.id_text));
}

void LobbyCore::on_offer(LobbyUser& user, const Json& payload) { relay_description("Offer", user, payload); }

void LobbyCore::on_answer(LobbyUser& user, const Json& payload) {
  relay_description("Answer", user, payload);
}

void LobbyCore::on_candidate(LobbyUser& user, const Json& payload) {
  auto peer = payload.find("peer");
  auto mid = payload.find("mid");
  auto index = payload.find("index");
  auto sdp = payload.find("sdp");
  auto target_id = peer == payload.end() ? std::nullopt : LobbyState::parse_user_id(*peer);
  // "index" must be a JSON integer, so 0 passes while 0.0 and "0" do not; "mid" and "sdp" may be
  // empty texts.
  if (!target_id || mid == payload.end() || !mid->is_string() || index == payload.end() ||
      !index->is_number_integer() || sdp == payload.end() || !sdp->is_string()) {
    log("Candidate from user " + user.id_text + " ignored: bad keys");
    return;
  }
  LobbyUser* target = state_.find_user(*target_id);
  if (!target || !target->conn) return;
  // The fields stand in the key order that relay_frame relies on. The pointers refer into payload,
  // which outlives the call.
  send(*target, relay_frame("Candidate", {{"index", &*index}, {"mid", &*mid}, {"sdp", &*sdp}}, user.id_text));
}

// ---- delivery ---------------------------------------------------------------------------

void LobbyCore::send(const LobbyUser& user, const Frame& frame) {
  // Frames for a user without a socket are discarded, not stored for its return.
  if (user.conn) outbox_.send(user.conn, frame);
}

void LobbyCore::send_lobby(const Lobby& lobby, const Frame& frame, UserId except) {
  for (UserId id : lobby.players) {
    // The default of 0 excludes nobody, since no user has that id.
    if (id == except) continue;
    if (const LobbyUser* u = state_.find_user(id)) send(*u, frame);
  }
}

void LobbyCore::send_all(const Frame& frame, UserId except) {
  // Walks connections, not users, and skips those not yet confirmed. The outbox must not call
  // on_close from within send, as that would erase from this map during the loop; Session::send
  // just closes the socket of a slow reader, and on_close follows later from finish.
  for (const auto& [conn, c] : connections_)
    if (c.user && c.user != except) outbox_.send(conn, frame);
}

}  // namespace game::lobby_server
