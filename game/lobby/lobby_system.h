#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/variant.h"
#include "game/lobby/lobby_config.h"

namespace engine {
class WebSocketClient;
class MultiplayerPeer;
class SignalledMesh;
class NetworkMultiplayer;
class Timer;
}  // namespace engine

namespace game {

// "/root/LobbySystem": the one connection to the lobby server, the lobby
// record with its host, the name, colour and ping tables, and the peer mesh.
class LobbySystem : public engine::Node {
  HT_OBJECT(LobbySystem, engine::Node)
 public:
  static constexpr const char* CLIENT_VERSION = "0.5.0";
  static constexpr int PING_TIMEOUT_MS = 6000;
  // Past the lobby server's grace, the time its own tick may take to drop
  // the user, in seconds.
  static constexpr double HOST_CHECK_MARGIN = 1.0;
  // Longest frame taken from the lobby server; a longer one is skipped as a
  // bad frame, the connection kept. Lists of thousands of users fit.
  static constexpr std::size_t MAX_FRAME_BYTES = 8 * 1024 * 1024;
  static constexpr const char* ACTIONS[21] = {
      "Confirm",      "GetUsers",       "PlayerJoin",  "PlayerLeft",       "GetLobbies",   "GetOwnLobby",
      "CreateLobby",  "JoinLobby",      "LeaveLobby",  "LobbyChanged",     "GameStarted",  "MessageToLobby",
      "PlayerInfoUpdate", "NewPeerConnection", "Offer", "Answer", "Candidate", "KickPlayer", "LobbyEvent",
      "SetIceServers", "GlobalChat"};
  static constexpr const char* CONNECTION_LOST_SCENE = "menu/ERROR/connection_lost";
  static constexpr const char* UPDATE_GAME_SCENE = "multiplayer/lobby/update_game";

  explicit LobbySystem(LobbyConfig config = {});
  ~LobbySystem() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;

  const LobbyConfig& get_config() const { return config_; }
  void set_config(LobbyConfig config) { config_ = std::move(config); }

  // --- connection ---
  void user_connect(const std::string& username);
  void user_disconnect();
  void user_confirm_connection();
  void _ws_close_connection(int code = 1000, const std::string& reason = "Reason: N/A");
  bool _is_web_socket_connected() const;
  bool is_reconnecting() const { return is_reconnecting_; }

  // Why the first connection to the lobby server ended before it was
  // confirmed, so the connection-lost screen can say so: it could not be
  // made, the server never answered (connect_timeout), or the server turned
  // the game away. Losses of a confirmed connection leave NONE.
  enum class ConnectFailure { NONE, UNREACHABLE, NO_ANSWER, REFUSED };
  struct ConnectError {
    ConnectFailure kind = ConnectFailure::NONE;
    std::string server;  // host:port as configured
    std::string detail;  // the transport's error or the close reason
  };
  const ConnectError& get_connect_error() const { return connect_error_; }
  // The error, forgotten once taken.
  ConnectError take_connect_error();

  // --- sending ---
  void lobby_create();
  void lobby_create_private();
  void lobby_join(const std::string& lobby_id);
  void lobby_leave();
  void lobby_get_own();
  void lobby_start_game();
  void users_get();
  void lobbies_get();
  void lobby_send_chat(const std::string& message);
  void global_send_chat(const std::string& message);
  void user_update_info(const engine::Dictionary& metadata);
  void lobby_update_data(const engine::Dictionary& lobby_data);
  void lobby_kick(const std::string& user_id);
  // One LobbyMessage; dropped while the socket is not open.
  void _ws_send_action(const std::string& action, const engine::Dictionary& payload);

  // --- state and queries ---
  engine::Dictionary current_lobby;
  int64_t host_peer_id = 0;
  int64_t initial_game_host_id = 0;
  std::string ws_peer_id;
  bool ws_connection_validated = false;
  std::string current_username;
  std::map<int64_t, std::string> player_names;
  std::map<int64_t, engine::Color> player_colors;
  std::map<int64_t, int64_t> ping_map;

  int64_t get_host_id() const { return host_peer_id; }
  bool is_local_player_host() const;
  std::string get_player_name(int64_t peer_id) const;
  engine::Color get_player_color(int64_t peer_id) const;
  engine::Color get_player_color_by_name(const std::string& name) const;
  int64_t get_lobby_communication_mode() const;
  int64_t get_peer_ping(int64_t peer_id) const;
  std::string generate_random_name();
  // The match test of a lobby record.
  static bool is_match_in_progress(const engine::Dictionary& lobby);
  bool is_official_user(const engine::Variant& user) const;
  bool is_official_lobby(const engine::Dictionary& lobby) const;
  bool is_dedicated_server() const;

  // --- signals ---
  engine::Signal<int64_t, int64_t> signal_ping_updated;
  engine::Signal<> signal_client_connection_started;
  engine::Signal<std::string> signal_client_connection_confirmed;
  engine::Signal<> signal_client_disconnected;
  engine::Signal<> signal_player_color_changed;
  engine::Signal<engine::Variant> signal_user_joined;
  engine::Signal<engine::Variant> signal_user_left;
  engine::Signal<engine::Array> signal_user_list_changed;
  engine::Signal<std::string, std::string, engine::Color> signal_global_chat;
  engine::Signal<std::string, std::string, engine::Color> signal_lobby_chat;
  engine::Signal<engine::Variant> signal_lobby_created;
  engine::Signal<engine::Variant> signal_lobby_joined;
  engine::Signal<engine::Variant> signal_lobby_changed;
  engine::Signal<engine::Array> signal_lobby_list_changed;
  engine::Signal<engine::Variant> signal_lobby_own_info;
  engine::Signal<engine::Variant> signal_lobby_game_started;
  engine::Signal<> signal_lobby_get_kicked;
  engine::Signal<std::string> signal_lobby_event;
  engine::Signal<int64_t> signal_network_create_new_peer_connection;
  engine::Signal<engine::Dictionary> signal_packet_parsed;
  engine::Signal<engine::Dictionary> signal_set_ice_servers;
  engine::Signal<> signal_game_connections_finished;
  engine::Signal<> signal_game_connections_started;
  engine::Signal<> signal_game_ended;

  // Handles one received frame (exposed for tests of bad input).
  void _ws_parse_packet(const std::string& text);

  // --- the peer mesh ---
  // Hands a connected peer (or the local player) to the match root.
  void add_player_to_game(int64_t peer_id);
  void remove_player_from_game(int64_t peer_id);
  // Ends the connection (socket and mesh, the state they fed) and shows the
  // connection-lost screen.
  void go_to_connection_lost_screen();
  std::shared_ptr<engine::SignalledMesh> web_rtc_peer;
  // Makes the mesh for the own peer id; null (the default) makes the WebRTC
  // mesh. Tests hand in a loopback one.
  using MeshFactory = std::function<std::shared_ptr<engine::SignalledMesh>(int32_t own_id)>;
  void set_mesh_factory(MeshFactory factory) { mesh_factory_ = std::move(factory); }
  bool turn_server_enabled = false;
  bool should_cancel_connections = false;
  void start_ping_loop();

  // --- remote calls between peers ---
  void _rpc_ping_receive();
  void _rpc_pong_receive();
  void _rpc_receive_ping_broadcast(int64_t ping);

 protected:
  // The peer mesh: true from the first Confirm answer on, while it is the
  // tree's multiplayer peer.
  virtual bool mesh_active() const;
  virtual void close_mesh();
  // Offer, Answer and Candidate from the lobby server, for the mesh.
  virtual void on_signaling(const std::string& action, const engine::Dictionary& payload);

 private:
  void process_packet(const std::string& action, const engine::Dictionary& payload, const engine::Dictionary& msg);
  void handle_confirm(const engine::Dictionary& payload);
  void handle_signaling_lost();
  engine::Routine<> reconnect_signaling_only(std::string lobby_id);
  void reconnect_signaling_failed();
  void change_scene_deferred(const char* path);
  bool start_socket(const char* failure_log);
  // The socket closed, or was given up: drop it and handle the loss.
  void on_socket_ended();
  void note_connect_failure(ConnectFailure kind, std::string detail);
  void on_packet_parsed_merge(const engine::Dictionary& msg);
  void emit_global_chat_line(const std::string& user, const std::string& text);
  void clear_tables();
  // Lobby record handlers.
  void set_lobby_from(const engine::Variant& lobby, const char* source);
  void update_host_id();
  void rebuild_tables_from_users(const engine::Array& users);
  void rebuild_tables_from_lobby(const engine::Variant& lobby);
  engine::Dictionary official_lobby_data() const;
  void quit_server(int code);
  // Mesh and match start.
  void network_create_multiplayer_peer(const std::string& web_id);
  void network_create_new_peer_connection(int64_t peer_id);
  // Makes and signals the link to `peer_id`, offering when this side offers.
  void open_link(int64_t peer_id, int attempt);
  // Links that are not up: negotiated again or given up (each keep-alive tick).
  void watch_link_setups();
  void on_peer_disconnected(int64_t peer_id);
  engine::Routine<> confirm_host_disconnect_before_redirect(int64_t suspected);
  engine::Routine<> listen_for_connections_finished(engine::Variant lobby);
  engine::Routine<> listen_for_connections_finished_cancel();
  void on_game_started(const engine::Variant& lobby);
  void ws_keepalive_tick();
  void p2p_ping_tick();
  int64_t own_id() const;
  engine::NetworkMultiplayer* network() const;
  void forget_ping(int64_t peer_id);

  LobbyConfig config_;
  MeshFactory mesh_factory_;
  std::unique_ptr<engine::WebSocketClient> ws_peer_;
  bool intentional_disconnect_ = false;
  bool is_reconnecting_ = false;
  bool polling_ = false;
  // The current socket: reached the open state; had its Confirm answered;
  // the tree time by which that answer must have come.
  bool socket_opened_ = false;
  bool socket_confirmed_ = false;
  double confirm_deadline_ = 0;
  ConnectError connect_error_;
  std::optional<uint64_t> keepalive_sent_ms_;
  int64_t signaling_ping_ms_ = -1;
  bool notices_connected_ = false;
  bool match_running_before_start_ = false;
  engine::Variant ice_override_;
  std::map<int64_t, uint64_t> ping_send_times_;
  std::map<int64_t, uint64_t> last_pong_time_;
  // Every link of the mesh, by peer: when its current attempt began (tree
  // time), which attempt it is, whether it took the other side's offer, and
  // when a link that was up went (< 0: it did not).
  struct LinkSetup {
    double started = 0;
    int attempt = 1;
    bool offer_taken = false;
    double lost_at = -1;
  };
  std::map<int64_t, LinkSetup> link_setups_;
  mutable std::string bad_mode_logged_;
};

LobbySystem* get_lobby_system(const engine::Node* any);

}  // namespace game
