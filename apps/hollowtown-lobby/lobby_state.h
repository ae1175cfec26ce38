#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace game::lobby_server {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using UserId = std::int64_t;   // 2 .. 2147483647; a peer id in the match
using ConnId = std::uint64_t;  // one per socket; 0 = none

inline constexpr UserId kMinUserId = 2;  // 0 means "all" and 1 "the server" to peer layers
inline constexpr UserId kMaxUserId = 2147483647;

struct LobbyUser {
  UserId id = 0;
  std::string id_text;
  std::string username;
  Json metadata = Json::object();
  bool official = false;  // confirmed with the official credential
  ConnId conn = 0;        // 0 while the socket is gone and the grace runs
  Clock::time_point grace_deadline{};
  std::string lobby_id;  // empty when in no lobby
};

struct Lobby {
  std::string id;
  std::vector<UserId> players;  // the first is the host
  Json data = Json::object();
  bool is_public = true;
  bool game_started = false;
  std::uint64_t created_seq = 0;
};

// The users and lobbies the server knows, and the records built from them.
// Holds no sockets: the core decides who hears about a change.
class LobbyState {
 public:
  explicit LobbyState(std::uint64_t seed);

  // A free id; never one that is held, also not by a user in its grace.
  UserId allocate_id();
  LobbyUser* find_user(UserId id);
  const LobbyUser* find_user(UserId id) const;
  LobbyUser& add_user(UserId id, std::string username, bool official, ConnId conn);
  void erase_user(UserId id);
  const std::unordered_map<UserId, LobbyUser>& users() const { return users_; }

  Lobby* find_lobby(std::string_view id);
  Lobby* lobby_of(const LobbyUser& user);
  // A fresh lobby id that is not taken, also not by a custom id.
  std::string new_lobby_id();
  Lobby& create_lobby(const std::string& id, bool is_public);
  void add_member(Lobby& lobby, LobbyUser& user, bool first);
  // Takes the user out of its lobby and deletes the lobby when it empties.
  // Gives the lobby when it still exists afterwards.
  Lobby* remove_member(LobbyUser& user);
  std::size_t lobby_count() const { return lobbies_.size(); }

  static bool is_host(const Lobby& lobby, UserId id);
  // Lobby data's "match_in_progress" or "match_started", or a GameStarted seen.
  static bool match_running(const Lobby& lobby);
  // Members that take a seat: the official server does not.
  std::size_t seated_members(const Lobby& lobby) const;
  static std::size_t player_limit(const Lobby& lobby);

  Json user_record(const LobbyUser& user) const;
  Json lobby_record(const Lobby& lobby) const;
  Json users_array() const;
  Json public_lobbies() const;

  // A user id sent as digit text or as a JSON number; nullopt when not one.
  static std::optional<UserId> parse_user_id(const Json& value);

 private:
  std::unordered_map<UserId, LobbyUser> users_;
  std::unordered_map<std::string, Lobby> lobbies_;
  std::mt19937_64 rng_;
  std::uint64_t next_lobby_ = 1;
  std::uint64_t lobby_seq_ = 0;
};

}  // namespace game::lobby_server
