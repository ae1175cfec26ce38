/*
 * Holds the lobby state and answers questions about it: the current lobby, the host's peer id, and
 * the name and colour tables keyed by user id. An incoming lobby replaces the old one whole, and
 * the host is derived again from the first entry of its player list. The tables are rebuilt from
 * the server's user list or from the lobby's players, whichever signal came last. Getters fall
 * back to a neutral value when the state has no answer.
 */
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/net/net_log.h"
#include "engine/net/network_multiplayer.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

namespace {
// Takes the id as a number or a text of digits. An entry of another shape gives no value, and the
// table builders then skip it.
std::optional<int64_t> user_id(const Variant& user) {
  const Dictionary* d = user.dictionary_ptr();
  if (!d) return std::nullopt;
  Variant id = d->get("id");
  if (id.is(VariantType::INT)) return id.as_int();
  if (id.is(VariantType::STRING)) return parse_int(id.string_ref());
  return std::nullopt;
}

std::string tables_text(const std::map<int64_t, std::string>& names) {
  std::string s = "{";
  for (const auto& [id, n] : names) s += (s.size() > 1 ? ", " : "") + std::to_string(id) + ": \"" + n + "\"";
  return s + "}";
}
std::string colours_text(const std::map<int64_t, Color>& colours) {
  std::string s = "{";
  for (const auto& [id, c] : colours) s += (s.size() > 1 ? ", " : "") + std::to_string(id) + ": " + c.to_html(true);
  return s + "}";
}
}  // namespace

// The first key present decides, even when it is false; later keys are not consulted. With
// lobbyData holding match_in_progress false and match_started true, the answer is false.
bool LobbySystem::is_match_in_progress(const Dictionary& lobby) {
  if (const Variant* v = lobby.find("match_in_progress")) return v->booleanize();
  const Dictionary* data = lobby.get_ref("lobbyData").dictionary_ptr();
  if (data) {
    if (const Variant* v = data->find("match_in_progress")) return v->booleanize();
    if (const Variant* v = data->find("match_started")) return v->booleanize();
  }
  if (const Variant* v = lobby.find("game_started")) return v->booleanize();
  return false;
}

bool LobbySystem::is_official_user(const Variant& user) const {
  const Dictionary* d = user.dictionary_ptr();
  const Dictionary* meta = d ? d->get_ref("metadata").dictionary_ptr() : nullptr;
  // With no key configured nobody is official; without this test an entry carrying an empty key
  // would match.
  if (!meta || config_.official_key.empty()) return false;
  const Variant k = meta->get("official_key");
  return k.is(VariantType::STRING) && k.string_ref() == config_.official_key;
}

bool LobbySystem::is_official_lobby(const Dictionary& lobby) const {
  const Dictionary* data = lobby.get_ref("lobbyData").dictionary_ptr();
  if (!data || config_.official_key.empty()) return false;
  return data->get("official").as_bool() && data->get("official_key").as_string() == config_.official_key;
}

void LobbySystem::set_lobby_from(const Variant& lobby, const char*) {
  const Dictionary* d = lobby.dictionary_ptr();
  // Anything but a dictionary means there is no lobby. An empty dictionary takes the other path
  // and still ends with host 0, through update_host_id.
  if (!d) {
    current_lobby = Dictionary();
    host_peer_id = 0;
    return;
  }
  current_lobby = *d;
  update_host_id();
}

void LobbySystem::update_host_id() {
  const Array* players = current_lobby.get_ref("players").array_ptr();
  if (players && !players->empty()) {
    // If the first player's id can't be read, the previous host stays in place; only a missing or
    // empty player list resets it to 0.
    if (auto id = user_id((*players)[0])) {
      host_peer_id = *id;
      print("[Lobby] host_peer_id atualizado para: {}", host_peer_id);
      // The "host" rule of remote calls follows the lobby's first player.
      if (NetworkMultiplayer* net = network()) net->set_host_id(int(host_peer_id));
    }
    return;
  }
  host_peer_id = 0;
  print("[Lobby] host_peer_id resetado para 0 (lobby vazio)");
}

void LobbySystem::rebuild_tables_from_users(const Array& users) {
  // Copied before the tables are cleared, since a user list may come without colours. A user gets
  // the colour from the metadata, else the one known before, else white.
  auto kept = player_colors;
  clear_tables();
  for (const Variant& u : users) {
    const Dictionary* d = u.dictionary_ptr();
    auto id = user_id(u);
    if (!d || !id || !d->get("username").is(VariantType::STRING) || is_official_user(u)) continue;
    player_names[*id] = d->get("username").as_string();
    const Dictionary* meta = d->get_ref("metadata").dictionary_ptr();
    if (meta && meta->has("color")) {
      player_colors[*id] = Color::from_string(meta->get("color").as_string());
    } else if (kept.count(*id)) {
      player_colors[*id] = kept[*id];
    } else {
      player_colors[*id] = Color(1, 1, 1, 1);
    }
  }
  print("[PLAYER NAMES] Atualizado: {}", tables_text(player_names));
  print("[PLAYER COLORS] Atualizado: {}", colours_text(player_colors));
}

void LobbySystem::rebuild_tables_from_lobby(const Variant& lobby) {
  const Dictionary* d = lobby.dictionary_ptr();
  const Array* players = d ? d->get_ref("players").array_ptr() : nullptr;
  // A lobby without players leaves the tables as they are, unlike an empty user list, which clears
  // them.
  if (!players || players->empty()) return;
  clear_tables();
  for (const Variant& u : *players) {
    const Dictionary* pd = u.dictionary_ptr();
    auto id = user_id(u);
    if (!pd || !id || !pd->get("username").is(VariantType::STRING) || is_official_user(u)) continue;
    player_names[*id] = pd->get("username").as_string();
    const Dictionary* meta = pd->get_ref("metadata").dictionary_ptr();
    // Earlier colours aren't carried over here: a player whose lobby entry has no colour becomes
    // white.
    player_colors[*id] =
        meta && meta->has("color") ? Color::from_string(meta->get("color").as_string()) : Color(1, 1, 1, 1);
  }
  print("[PLAYER NAMES FROM LOBBY] Atualizado: {}", tables_text(player_names));
  print("[PLAYER COLORS FROM LOBBY] Atualizado: {}", colours_text(player_colors));
}

// Compares the lobby's first player with this peer's own multiplayer id and does not use
// host_peer_id. Without a lobby, players or a multiplayer object the answer is false.
bool LobbySystem::is_local_player_host() const {
  const Array* players = current_lobby.get_ref("players").array_ptr();
  if (!players || players->empty()) return false;
  auto id = user_id((*players)[0]);
  MultiplayerApi* mp = get_multiplayer();
  return id && mp && *id == mp->get_unique_id();
}

std::string LobbySystem::get_player_name(int64_t id) const {
  auto it = player_names.find(id);
  return it == player_names.end() ? std::string() : it->second;
}

Color LobbySystem::get_player_color(int64_t id) const {
  auto it = player_colors.find(id);
  return it == player_colors.end() ? Color(1, 1, 1, 1) : it->second;
}

Color LobbySystem::get_player_color_by_name(const std::string& name) const {
  // The table is ordered by id, so when two players share a name the lower id's colour is used.
  for (const auto& [id, n] : player_names)
    if (n == name) return get_player_color(id);
  return Color(1, 1, 1, 1);
}

int64_t LobbySystem::get_lobby_communication_mode() const {
  const Dictionary* data = current_lobby.get_ref("lobbyData").dictionary_ptr();
  if (!data || !data->has("communication_mode")) return 0;
  const Variant& v = data->get("communication_mode");
  int64_t mode = v.as_int(-1);
  // A float passes only if it equals its integer form, so 1.5 is refused and not rounded to a
  // mode.
  bool whole = v.is(VariantType::INT) || (v.is(VariantType::FLOAT) && v.as_float() == double(mode));
  if (whole && mode >= 0 && mode <= 2) return mode;
  // Any member can write the lobby's data: what is not one of the three
  // modes counts as text only, said once per value met.
  std::string seen = v.to_string();
  // Only the last refused value is remembered. Repeated calls with the same one stay quiet, and a
  // different one is logged again.
  if (seen != bad_mode_logged_) {
    bad_mode_logged_ = seen;
    print_warning("[LobbySystem] communication_mode inválido ({}), usando 0", clip_for_log(seen, 40));
  }
  return 0;
}

int64_t LobbySystem::get_peer_ping(int64_t id) const {
  auto it = ping_map.find(id);
  // -1 stands for a peer without a measured ping, which keeps it apart from a real 0 ms.
  return it == ping_map.end() ? -1 : it->second;
}

std::string LobbySystem::generate_random_name() {
  static const char* a[] = {"Re", "Dar", "Me", "Su", "Ven"};
  static const char* b[] = {"ir", "ton", "me", "so"};
  static const char* c[] = {"tz", "s", "er", "ky"};
  auto& rng = get_tree()->rng();
  // Joins one part from each list, for example "Dar", "ir" and "s" to "Darirs". There are 5 * 4 *
  // 4 = 80 names, so two players can get the same one. The upper bounds are the arrays' last
  // indices and must change with them.
  return std::string(a[rng.randi_range(0, 4)]) + b[rng.randi_range(0, 3)] + c[rng.randi_range(0, 3)];
}

}  // namespace game
