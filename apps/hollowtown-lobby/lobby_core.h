#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "apps/hollowtown-lobby/lobby_state.h"
#include "apps/hollowtown-lobby/server_config.h"

namespace game::lobby_server {

using Frame = std::shared_ptr<const std::string>;

// Where the core's replies go: one text frame to one connection, in call order.
class LobbyOutbox {
 public:
  virtual ~LobbyOutbox() = default;
  virtual void send(ConnId conn, const Frame& frame) = 0;
};

// The lobby protocol without a transport: connections open, deliver text
// frames in arrival order and close; the core answers through the outbox and
// keeps users, lobbies and grace periods. Single-threaded by design.
class LobbyCore {
 public:
  static constexpr const char* kServerVersion = "0.5.0";

  LobbyCore(const ServerConfig& config, LobbyOutbox& outbox, LogSink log, std::uint64_t seed);

  void on_open(ConnId conn, Clock::time_point now);
  void on_message(ConnId conn, std::string_view text, Clock::time_point now);
  // `clean`: the client sent a close frame (it left), so no grace applies.
  void on_close(ConnId conn, Clock::time_point now, bool clean = false);
  // Drops users whose grace ran out.
  void tick(Clock::time_point now);

  std::size_t connection_count() const { return connections_.size(); }
  std::size_t user_count() const { return state_.users().size(); }
  std::size_t lobby_count() const { return state_.lobby_count(); }

  static Frame make_frame(std::string_view action, const Json& payload);

 private:
  struct Connection {
    ConnId id = 0;
    UserId user = 0;  // 0 until a Confirm succeeds
    double tokens = 0;
    Clock::time_point refilled{};
    std::uint64_t dropped = 0;
  };
  // Who may send an action; checked before its handler runs.
  enum class Caller { Confirmed, LobbyMember, LobbyHost };
  using Handler = void (LobbyCore::*)(LobbyUser& user, const Json& payload);
  struct Route {
    Caller caller;
    Handler handler;
  };

  bool take_token(Connection& c, Clock::time_point now);
  void handle_confirm(Connection& c, const Json& payload);

  void on_get_users(LobbyUser& user, const Json& payload);
  void on_get_lobbies(LobbyUser& user, const Json& payload);
  void on_get_own_lobby(LobbyUser& user, const Json& payload);
  void on_create_lobby(LobbyUser& user, const Json& payload);
  void on_join_lobby(LobbyUser& user, const Json& payload);
  void on_leave_lobby(LobbyUser& user, const Json& payload);
  void on_lobby_changed(LobbyUser& user, const Json& payload);
  void on_game_started(LobbyUser& user, const Json& payload);
  void on_message_to_lobby(LobbyUser& user, const Json& payload);
  void on_global_chat(LobbyUser& user, const Json& payload);
  void on_player_info_update(LobbyUser& user, const Json& payload);
  void on_offer(LobbyUser& user, const Json& payload);
  void on_answer(LobbyUser& user, const Json& payload);
  void on_candidate(LobbyUser& user, const Json& payload);
  void on_kick_player(LobbyUser& user, const Json& payload);

  void relay_description(std::string_view action, LobbyUser& user, const Json& payload);
  bool chat_text(const LobbyUser& user, const Json& payload, std::string_view action, std::string& out);
  // Takes the user out of its lobby and tells the rest; the leaver hears nothing.
  void leave_current_lobby(LobbyUser& user);
  void announce_lobby(const Lobby& lobby);
  void lobby_event(const Lobby& lobby, const std::string& text, UserId except);
  void connect_pairs(const Lobby& lobby, UserId only);
  void drop_user(UserId id);

  void send(const LobbyUser& user, const Frame& frame);
  void send_lobby(const Lobby& lobby, const Frame& frame, UserId except = 0);
  void send_all(const Frame& frame, UserId except = 0);
  void log(const std::string& line) const;

  const ServerConfig& config_;
  LobbyOutbox& outbox_;
  LogSink log_;
  LobbyState state_;
  std::unordered_map<ConnId, Connection> connections_;
  std::unordered_set<UserId> in_grace_;
  std::unordered_map<std::string, Route> routes_;
};

}  // namespace game::lobby_server
