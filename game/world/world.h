#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/routine.h"
#include "game/core/host_hold.h"
#include "game/core/item_road.h"
#include "game/core/trap_road.h"

namespace game {

class LobbySystem;
class WorldItem;

// What a joining peer is brought up to date in, in this order; each sent as
// its integer.
enum class SyncCategory : int64_t {
  TIME = 0,
  DOORS,
  LOOT,
  ITEMS,
  CLOTHING,
  STOVES,
  ZOMBIE_COLORS,
  WEATHER,
  BEAR_TRAPS
};
// BEAR_TRAPS is the last.
inline constexpr int SYNC_CATEGORY_COUNT = int(SyncCategory::BEAR_TRAPS) + 1;
const char* sync_category_name(SyncCategory c);

// The match root "World" (scene "map/modular_chunks/world/world"): decides
// this peer's role, makes one Player per peer under "player_container",
// and moves the shared world's authority to the lobby's host. The host
// settles the items on the ground: it numbers every drop and has every
// peer create it, and it grants each pick-up to one taker.
//
// It settles the bear traps the same way: one trap a cell, one springing a
// trap, one taker a sprung trap.
//
// One class over four sources: world.cpp (roles, players, handover, late
// joiners), world_items.cpp (drops, items, pick-ups, shells),
// world_exchange.cpp (chat relay and respawn requests), world_traps.cpp
// (bear traps by cell), world_late_join.cpp (a joining peer brought up to
// date).
class World : public engine::Node2D, public ItemRoad, public TrapRoad {
  HT_OBJECT(World, engine::Node2D)
 public:
  static constexpr const char* ITEM_SCENE = "wip/itemworld/item";
  static constexpr const char* SHELL_SCENE = "itens/textures/guns/ammo/green_shell";
  // A pick-up request lapses after this, or when the host changes.
  static constexpr double PICKUP_TIMEOUT = 5.0;
  static constexpr size_t CHAT_LIMIT = 100;
  // A global line goes whole; past the longest the chat bar sends it is cut.
  static constexpr size_t GLOBAL_CHAT_LIMIT = 200;
  static constexpr const char* SCENE = "map/modular_chunks/world/world";
  static constexpr const char* PLAYER_SCENE = "player/player";
  // A sprung trap can be taken this long after the host sprang it.
  static constexpr double PICKUP_DELAY_AFTER_ACTIVATION = 2.0;
  static constexpr const char* BEAR_TRAP_TEXTURE_PATH = "map/placemente/bear_trap/beartrap_icon.png";

  World();
  static void _bind_members(engine::ClassInfo& info);
  static void _bind_late_join(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;

  void add_player_to_game(int64_t id);
  engine::Node* add_player_to_world(int64_t peer_id, engine::Vector2 spawn_position = {});
  engine::Node* get_local_player() const;
  void update_slots_host_id(int64_t new_host_id);

  // Remote calls.
  void _set_spawner_authority(int64_t new_authority);
  void force_server_close_screen();
  void broadcast_player_death(std::string id);
  void broadcast_player_kill(std::string id);

  std::map<int64_t, bool> players_ready;
  engine::Signal<std::string> signal_player_death;
  engine::Signal<std::string> signal_player_kill;
  engine::Signal<int64_t> player_sync_completed;

  bool is_dedicated_server() const;
  bool is_host() const;
  // The same for any node of the tree: this process is the dedicated server
  // or the lobby's first player; and the host's peer id (0 when unknown).
  static bool is_host_peer(const engine::Node* from);
  static int64_t host_peer(const engine::Node* from);
  // --- a joining peer brought up to date (world_late_join.cpp) ---
  // The host sends each category, then its completion; the joiner answers
  // each completion with an acknowledgement. A category not acknowledged
  // within ACK_TIMEOUT sends that peer to the time-out screen and asks the
  // lobby server to kick it; a joiner without all nine within
  // CLIENT_SYNC_TIMEOUT of its World's start shows the connection-lost screen.
  static constexpr double ACK_TIMEOUT = 5.0;
  static constexpr double CLIENT_SYNC_TIMEOUT = 30.0;
  static constexpr double PEER_WAIT_STEP = 0.5;
  static constexpr int PEER_WAITS = 30;
  static constexpr int TIME_PEER_WAITS = 20;
  static constexpr double SETTLE_WAIT = 0.6;
  static constexpr const char* CONNECTION_LOST_SCENE = "menu/ERROR/connection_lost";
  static constexpr const char* ACK_TIMEOUT_SCENE = "menu/ERROR/ACK_TIMEOUT";
  // The senders, one per category; each does nothing unless this peer is
  // the host or the dedicated server.
  void sync_time_for_player(int64_t peer_id);
  void sync_doors_for_player(int64_t peer_id);
  void sync_clothing_for_player(int64_t peer_id);
  void sync_zombie_colors_for_player(int64_t peer_id);
  void sync_weather_for_player(int64_t peer_id);
  // Remote calls of the exchange.
  void sync_category_complete(int64_t peer_id, int64_t category);
  void sync_ack(int64_t peer_id, int64_t category);
  void force_error_screen();
  void force_connection_lost_screen();
  // Host: the categories of `peer_id` still waiting for its acknowledgement.
  std::vector<SyncCategory> pending_acks_of(int64_t peer_id) const;
  bool is_syncing(int64_t peer_id) const { return pending_sync_acks_.count(peer_id) > 0; }
  // Joiner: every category's completion has arrived.
  bool is_client_synced() const { return client_synced_; }
  bool has_client_sync_timer() const { return client_sync_timer_.get() != nullptr; }
  engine::Signal<> client_sync_finished;

  // --- items on the ground (world_items.cpp) ---
  // The host's running item number; every peer keeps it above every id it
  // has seen, so a new host goes on from there.
  int64_t next_item_id = 0;
  bool can_drop() const override;
  bool drop_item(engine::Dictionary record, engine::Vector2 position) override;
  bool request_pickup(int64_t item_id) override;
  void request_drop_item(engine::Dictionary record, engine::Vector2 position);
  void _create_item(engine::Dictionary record);
  void _sync_item(engine::Dictionary record);
  // `taker`: who the host gave it to (0: nobody, or an older sender).
  void despawn_item(int64_t item_id, int64_t taker = 0);
  void request_pickup_item(int64_t item_id);
  void pickup_granted(engine::Dictionary record);
  void pickup_refused(int64_t item_id);
  void spawn_green_shell_at(engine::Vector2 position);
  // The host's ITEMS category of a late join: every world item to that peer.
  void sync_items_for_player(int64_t peer_id);
  // The LOOT category: every loot and stove slot's state to that peer; the
  // STOVES category: every stove's on/off state (and its sound) to it.
  void sync_loot_for_player(int64_t peer_id);
  void sync_stoves_for_player(int64_t peer_id);
  // The replication spawner's function: an item built from a record, with a
  // random id, neither named nor added.
  std::unique_ptr<engine::Node> _spawn_item(const engine::Dictionary& record);
  WorldItem* find_item(int64_t item_id) const;
  WorldItem* find_item_by_drop(const std::string& drop_id) const;
  size_t pending_drop_count() const { return pending_drops_.size(); }
  size_t pending_pickup_count() const { return pending_pickups_.size(); }
  // A record as peers may send it: a catalogue item, 1 to a stack, a
  // magazine within the item's, a real colour and place. The cleaned copy
  // holds only the keys an item has.
  static bool check_record(const engine::Dictionary& record, engine::Dictionary& clean, std::string& why);

  // --- chat and respawn (world_exchange.cpp) ---
  void rpc_world_chat(int64_t sender_id, std::string message, double r, double g, double b);
  void rpc_global_chat(int64_t sender_id, std::string message, std::string sender_name, double r, double g,
                       double b);
  void request_respawn(int64_t peer_id);

  // --- bear traps (world_traps.cpp) ---
  // The road (TrapRoad): this peer's requests, each kept until the host's
  // verdict, a host change or PICKUP_TIMEOUT.
  void register_bear_trap(engine::Node* trap) override;
  bool place_bear_trap(engine::Vector2i cell, engine::Dictionary item) override;
  bool spring_bear_trap(engine::Vector2i cell, std::function<void(bool)> answer) override;
  bool pick_up_bear_trap(engine::Vector2i cell) override;
  // The host settles them (any peer, remote only; direct on the host) and
  // answers each by `bear_trap_verdict` ("place", "spring" or "pickup").
  void request_place_bear_trap(engine::Vector2i cell);
  void request_spring_bear_trap(engine::Vector2i cell);
  void request_pickup_bear_trap(engine::Vector2i cell);
  void bear_trap_verdict(std::string action, engine::Vector2i cell, bool granted);
  // What a shot through a trap calls: a springing without a victim; the
  // host's grant brings the snap. A pick-up reported on the host removes it.
  void notify_bear_trap_activated(engine::Vector2i cell);
  void notify_bear_trap_sound(engine::Vector2i cell);
  void notify_bear_trap_picked_up(engine::Vector2i cell);
  // The host's word to every peer.
  // `placer` and `taker`: whose request the host granted (0: none named).
  void spawn_bear_trap_tile(engine::Vector2i cell, int64_t placer = 0);
  void rpc_set_bear_trap_activated(engine::Vector2i cell);
  void rpc_remove_bear_trap(engine::Vector2i cell, int64_t taker = 0);
  void rpc_play_bear_trap_sound(engine::Vector2i cell);
  void sync_bear_traps_for_player(int64_t peer_id);
  void _sync_bear_trap(engine::Vector2i cell, bool activated);
  engine::Node* find_bear_trap(engine::Vector2i cell) const;
  bool has_pending_activation(engine::Vector2i cell) const { return pending_bear_trap_activation_.count(cell) > 0; }
  size_t pending_trap_request_count() const {
    return pending_places_.size() + pending_springs_.size() + pending_trap_pickups_.size();
  }
  // The cells of the map's object layer that traps may take.
  bool is_trap_cell(engine::Vector2i cell) const;

  // Registers this class over the world scene's path (the chunks, spawn
  // points and floor-object layer come from the generated map).
  static void register_scene();

 private:
  void start_chunks();
  void on_player_sync_completed(int64_t peer_id);
  // late join
  engine::Routine<> sync_joiner(int64_t peer_id);
  engine::Routine<> sync_time_routine(int64_t peer_id);
  engine::Routine<> send_own_looks_soon(int64_t peer_id);
  bool peer_connected_now(int64_t peer_id) const;
  void begin_category(int64_t peer_id, SyncCategory category);
  void complete_category(int64_t peer_id, SyncCategory category);
  void on_ack_deadline(int64_t peer_id, SyncCategory category, uint64_t send);
  void start_client_sync_timer();
  void stop_client_sync_timer();
  void on_client_sync_timeout();
  void show_connection_lost_screen();
  void show_time_out_screen();
  struct AckState {
    bool acked = false;
    uint64_t send = 0;  // the number of the send its deadline belongs to
  };
  std::map<int64_t, std::map<SyncCategory, AckState>> pending_sync_acks_;
  // Peers whose late-join pass ran and is not yet acknowledged in full (a
  // weather re-send alone completes no join).
  std::set<int64_t> joining_;
  uint64_t sync_sends_ = 0;
  std::array<bool, SYNC_CATEGORY_COUNT> client_received_{};
  bool client_synced_ = false;
  engine::Ref<engine::Node> client_sync_timer_;
  engine::Routine<> on_lobby_changed();
  engine::Routine<> start_music();
  void set_authorities(bool host);
  LobbySystem* lobby() const;
  int64_t own_id() const;
  // The peer whose call runs (this peer for a direct call; the sender of a
  // held request while it runs).
  int64_t caller_id() const;
  // The peer whose word (a host call) runs: never a held request's sender.
  int64_t word_sender() const;
  // A request that reaches this peer before its own lobby change made it
  // the host (the requester's came first) is kept up to 2 s and run, as
  // from its sender, once it is; true when held (this peer is not the host).
  static constexpr double REQUEST_HOLD_SECONDS = 2.0;
  static constexpr size_t REQUEST_HOLD_LIMIT = 256;
  bool hold_until_host(std::function<void()> run);
  HostHold held_requests_{REQUEST_HOLD_SECONDS, REQUEST_HOLD_LIMIT};
  // A request to the host: the direct call on the host itself, else the
  // remote call to it.
  template <class... P, class... A>
  void ask_host(int64_t host, const char* method, void (World::*direct)(P...), A&&... args) {
    if (host == own_id()) {
      (this->*direct)(std::forward<A>(args)...);
    } else {
      rpc_id(int(host), method, std::forward<A>(args)...);
    }
  }
  void _process(double delta) override;

  // items
  struct PendingDrop {
    engine::Dictionary record;
    engine::Vector2 position;
  };
  void send_drop(const PendingDrop& drop);
  // The host takes a drop that `sender` made.
  void accept_drop(int64_t sender, engine::Dictionary record, engine::Vector2 position);
  void create_item(const engine::Dictionary& record, const char* via);
  void on_host_changed();
  // After a handover: this peer's pick-ups still waiting go to the new host,
  // which settles them by what an earlier host already did.
  void resend_pickups(int64_t host);
  // A new host settles its own waiting requests a moment later, once the
  // others' recent grants (below) have reached it.
  engine::Routine<> settle_own_requests_soon();
  // Requests an earlier host granted this peer lately are asked again of a
  // new host, which may not have heard that grant: it settles each against
  // its world, and this peer takes only a verdict it still waits for.
  static constexpr double RECENT_GRANT_SECONDS = 2.0;
  struct RecentGrant {
    double at = 0;
    std::function<void(int64_t host)> again;
  };
  void remember_grant(std::function<void(int64_t host)> again);
  void ask_recent_grants_again(int64_t host);
  std::deque<RecentGrant> recent_grants_;
  void lapse_pickup(int64_t item_id);
  // Puts an item the host gave this peer into the local survivor's slots,
  // or drops it at its feet when they filled meanwhile.
  void give_to_local_survivor(const engine::Dictionary& clean_record);
  std::map<std::string, PendingDrop> pending_drops_;
  std::unordered_set<std::string> seen_drops_;
  // Requests on their way (id, time sent) and every id asked for until the
  // host answers: a late answer still brings the item.
  std::map<int64_t, double> pending_pickups_;
  std::set<int64_t> asked_pickups_;
  std::unordered_map<int64_t, engine::Ref<WorldItem>> items_by_id_;
  // What a host granted, as every peer heard it: the peer it went to and
  // the host that said so (and the item taken). A host that dies after its
  // word reached some peers but before its verdict reached the requester
  // leaves the requester asking again; a new host that heard the grant
  // settles the request by it, once, instead of granting or refusing anew.
  struct Granted {
    int64_t peer = 0;
    int64_t host = 0;
    engine::Dictionary record;
  };
  // Whether a grant an earlier host made to `peer` settles its request here.
  bool granted_before(const Granted& g, int64_t peer) const { return g.peer == peer && g.host != own_id(); }
  static constexpr size_t GRANTS_KEPT = 256;
  std::map<int64_t, Granted> taken_items_;
  int64_t drop_serial_ = 0;
  int64_t last_host_ = 0;

  // traps
  engine::Node* object_layer() const;
  void set_trap_tile(engine::Vector2i cell);
  bool grant_place(engine::Vector2i cell, int64_t placer, std::string& why);
  void answer_trap(int64_t to, const char* action, engine::Vector2i cell, bool granted);
  void mark_sprung(engine::Vector2i cell);
  void return_trap_item(const engine::Dictionary& item);
  void lapse_trap_requests(bool all);
  void resend_trap_requests(int64_t host);
  bool trap_stands(engine::Vector2i cell) const;
  std::map<engine::Vector2i, engine::Ref<engine::Node>> bear_traps_by_cell_;
  std::set<engine::Vector2i> pending_bear_trap_activation_;
  // When this peer's trap of a cell sprang (the host's grant or a late
  // join's record): the host's pick-up delay counts from it.
  std::map<engine::Vector2i, double> sprung_at_;
  // The host's grants whose trap has not registered yet.
  std::set<engine::Vector2i> granted_places_;
  struct PendingPlace {
    engine::Dictionary item;
    double sent = 0;
  };
  struct PendingSpring {
    std::function<void(bool)> answer;
    double sent = 0;
  };
  std::map<engine::Vector2i, PendingPlace> pending_places_;
  std::map<engine::Vector2i, PendingSpring> pending_springs_;
  std::map<engine::Vector2i, double> pending_trap_pickups_;
  // Who each standing trap's placer was, and who took each cell's last one.
  std::map<engine::Vector2i, Granted> placed_traps_;
  std::map<engine::Vector2i, Granted> taken_traps_;
  engine::Vector2i trap_min_{-4096, -4096}, trap_max_{4096, 4096};
};

}  // namespace game
