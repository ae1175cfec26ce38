/*
 * Keeps users and lobbies in two hash maps and builds the JSON records sent about them. The two
 * sides refer to each other by id alone: a lobby lists its players' ids and a user carries its
 * lobby's id, so add_member and remove_member change both ends together. Lookups give pointers
 * into the maps, which stay valid until that entry is erased. The list builders sort first,
 * because hash map order is arbitrary.
 */
#include "apps/hollowtown-lobby/lobby_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace game::lobby_server {

LobbyState::LobbyState(std::uint64_t seed) : rng_(seed) {}

UserId LobbyState::allocate_id() {
  std::uniform_int_distribution<UserId> pick(kMinUserId, kMaxUserId);
  for (;;) {
    UserId id = pick(rng_);
    if (!users_.count(id)) return id;
  }
}

LobbyUser* LobbyState::find_user(UserId id) {
  auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

const LobbyUser* LobbyState::find_user(UserId id) const {
  auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

// An id already in the map keeps its entry: name, official flag and connection are replaced, while
// metadata, lobby_id and grace_deadline stay.
LobbyUser& LobbyState::add_user(UserId id, std::string username, bool official, ConnId conn) {
  LobbyUser& user = users_[id];
  user.id = id;
  user.id_text = std::to_string(id);
  user.username = std::move(username);
  user.official = official;
  user.conn = conn;
  return user;
}

// Leaves lobby player lists alone, so remove_member has to come first or the id stays seated
// there.
void LobbyState::erase_user(UserId id) { users_.erase(id); }

Lobby* LobbyState::find_lobby(std::string_view id) {
  auto it = lobbies_.find(std::string(id));
  return it == lobbies_.end() ? nullptr : &it->second;
}

Lobby* LobbyState::lobby_of(const LobbyUser& user) {
  return user.lobby_id.empty() ? nullptr : find_lobby(user.lobby_id);
}

// Skips numbers a custom id already holds: with "2" taken, the calls give "1" and then "3".
// Nothing is reserved until create_lobby runs.
std::string LobbyState::new_lobby_id() {
  for (;;) {
    std::string id = std::to_string(next_lobby_++);
    if (!lobbies_.count(id)) return id;
  }
}

Lobby& LobbyState::create_lobby(const std::string& id, bool is_public) {
  Lobby& lobby = lobbies_[id];
  lobby.id = id;
  lobby.is_public = is_public;
  lobby.created_seq = ++lobby_seq_;
  return lobby;
}

void LobbyState::add_member(Lobby& lobby, LobbyUser& user, bool first) {
  auto& p = lobby.players;
  // Dropping the id first keeps it unique in the list, so adding a member again only moves it: 9
  // added as first to 5, 7, 9 gives 9, 5, 7 and makes 9 the host. Another lobby the user was in is
  // not touched.
  p.erase(std::remove(p.begin(), p.end(), user.id), p.end());
  if (first)
    p.insert(p.begin(), user.id);
  else
    p.push_back(user.id);
  user.lobby_id = lobby.id;
}

Lobby* LobbyState::remove_member(LobbyUser& user) {
  // The lookup reads lobby_id, so it has to happen before the clear.
  Lobby* lobby = lobby_of(user);
  user.lobby_id.clear();
  if (!lobby) return nullptr;
  auto& p = lobby->players;
  // Erasing keeps the order of the rest, so when the host leaves, the next player in the list
  // becomes host.
  p.erase(std::remove(p.begin(), p.end(), user.id), p.end());
  if (p.empty()) {
    lobbies_.erase(lobby->id);
    return nullptr;
  }
  return lobby;
}

bool LobbyState::is_host(const Lobby& lobby, UserId id) {
  return !lobby.players.empty() && lobby.players.front() == id;
}

bool LobbyState::match_running(const Lobby& lobby) {
  if (lobby.game_started) return true;
  for (const char* key : {"match_in_progress", "match_started"}) {
    auto it = lobby.data.find(key);
    // Only a JSON true counts; the number 1 or the text "true" does not.
    if (it != lobby.data.end() && it->is_boolean() && it->get<bool>()) return true;
  }
  return false;
}

std::size_t LobbyState::seated_members(const Lobby& lobby) const {
  std::size_t n = 0;
  for (UserId id : lobby.players) {
    const LobbyUser* u = find_user(id);
    if (u && !u->official) ++n;
  }
  return n;
}

std::size_t LobbyState::player_limit(const Lobby& lobby) {
  // The lobby screens read "player_limit", then "max_players", else show 4.
  for (const char* key : {"player_limit", "max_players"}) {
    auto it = lobby.data.find(key);
    // A missing or non-numeric value falls through to the next key, but a number settles the
    // answer, even a bad one: 0 gives 1 without a look at "max_players".
    if (it == lobby.data.end() || !it->is_number()) continue;
    double v = it->get<double>();
    if (!std::isfinite(v) || v < 1) return 1;
    // Clamped before the cast, which cuts fractions: 6.9 gives 6 and 5000 gives 1000.
    return v > 1000 ? 1000 : std::size_t(v);
  }
  return 4;
}

Json LobbyState::user_record(const LobbyUser& user) const {
  return Json{{"id", user.id_text}, {"username", user.username}, {"metadata", user.metadata}};
}

Json LobbyState::lobby_record(const Lobby& lobby) const {
  Json players = Json::array();
  for (UserId id : lobby.players)
    if (const LobbyUser* u = find_user(id)) players.push_back(user_record(*u));
  // No top-level "match_in_progress": it would win over lobbyData in the client's match test.
  return Json{{"id", lobby.id},
              {"players", std::move(players)},
              {"lobbyData", lobby.data},
              {"isGameStarted", lobby.game_started}};
}

Json LobbyState::users_array() const {
  std::vector<const LobbyUser*> sorted;
  sorted.reserve(users_.size());
  for (const auto& [id, u] : users_) sorted.push_back(&u);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
  Json out = Json::array();
  for (const LobbyUser* u : sorted) out.push_back(user_record(*u));
  return out;
}

Json LobbyState::public_lobbies() const {
  std::vector<const Lobby*> sorted;
  for (const auto& [id, l] : lobbies_)
    if (l.is_public) sorted.push_back(&l);
  // Oldest lobby first, by creation number.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->created_seq < b->created_seq; });
  Json out = Json::array();
  for (const Lobby* l : sorted) out.push_back(lobby_record(*l));
  return out;
}

std::optional<UserId> LobbyState::parse_user_id(const Json& value) {
  UserId id = 0;
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    // The whole text must be digits: "12a" stops at the "a" and is refused.
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  } else if (value.is_number_integer()) {
    id = value.get<UserId>();
  } else if (value.is_number_float()) {
    double d = value.get<double>();
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. 5.0 passes as 5, while 5.5 is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < kMinUserId || d > kMaxUserId) return std::nullopt;
    id = UserId(d);
  } else {
    return std::nullopt;
  }
  if (id < kMinUserId || id > kMaxUserId) return std::nullopt;
  return id;
}

}  // namespace game::lobby_server
