/*
 * Holds one match's zombies and chickens in registries grouped by chunk, with an index from id to
 * chunk beside each, and declares the remote calls that keep these alike across peers. A death
 * enters through entity_died: the host removes the entity and announces the despawn, while another
 * peer reports it to host_id and waits for that announcement. A joining peer is filled by
 * _begin_sync, then one record per entity, then _complete_sync, in that order. The flags is_host,
 * multiplayer_sync_ready and _sync_in_progress decide whether an incoming call is applied, held or
 * dropped. Changing a registry without its index, or either without the counts, breaks the lookups
 * the death reports rely on.
 */
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "game/animals/chicken_keeper.h"
#include "game/zombie/zombie_container.h"

namespace game {

// The match's zombie and chicken population. One node at the same path on
// every peer, at the world origin, in "zombie_spawn" and "zombie_container":
// it parents the zombies and chickens and takes their death reports. The host
// (the lobby's first player, else the lowest peer id) activates the spawn
// chunks near players, spawns through a timed queue, despawns what players
// left, keeps the counts true and announces all of it; the other peers mirror
// the announcements and report the deaths of what they hold authority over.
// A late joiner (and every peer after a host change) gets a full sync.
class ZombieSpawnManager : public engine::Node2D, public ZombieContainer, public ChickenKeeper {
  HT_OBJECT(ZombieSpawnManager, engine::Node2D)
 public:
  static constexpr const char* NODE_NAME = "ZombieSpawnManager";
  static constexpr int SPAWN_PER_FRAME = 2;
  static constexpr double SPAWN_QUEUE_INTERVAL = 0.08;
  static constexpr double SPAWN_CHECK_INTERVAL = 0.5;
  static constexpr double VERIFICATION_INTERVAL = 10.0;
  static constexpr double COUNT_REPORT_INTERVAL = 5.0;
  // The full sync sends at most this many entities before it waits for a frame, so 20 zombies go
  // out as 8, 8 and 4.
  static constexpr int BATCH_SIZE = 8;
  // Longest chunk list a peer takes; longer ones are cut to it.
  static constexpr size_t MAX_CHUNK_LIST = 4096;
  // Upper bound checked by valid_kind, which also wants at least one character.
  static constexpr size_t MAX_KIND_LENGTH = 16;
  static constexpr const char* CHICKEN_SCENE = "animals/chicken/scenes/chicken_white";

  ZombieSpawnManager();
  static void _bind_members(engine::ClassInfo& info);
  void _enter_tree() override;
  void _process(double delta) override;

  // --- settings ---
  engine::Vector2 chunk_size{1024, 1024};
  engine::Vector2 isometric_scale{1.0f, 0.5f};
  engine::Vector2 player_offset;
  int64_t max_zombies_per_chunk = 10;
  int64_t max_zombies_global = 80;
  int64_t zombies_per_player = 25;
  double chicken_in_zombie_chunk_chance = 0.1;
  int64_t min_chickens_per_chunk = 1, max_chickens_per_chunk = 3;
  int64_t max_chickens_global = 50;
  double group_spawn_probability = 0.3;
  int64_t group_min_size = 3, group_max_size = 8;
  double group_spawn_radius = 20.0;
  int64_t despawn_distance_chunks = 1;
  bool debug_enabled = true;
  bool visual_debug_enabled = false;
  std::map<std::string, double> chunk_zombie_density;
  std::map<std::string, std::string> chunk_zombie_types;
  // A peer's copy is replaced whole by the host's list, not merged with it. The key sets below
  // mirror these two lists, so rebuild_key_sets() has to follow a replacement.
  std::vector<engine::Vector2i> constant_spawn_chunks;
  std::vector<engine::Vector2i> constant_chicken_chunks;

  // --- tables ---
  static std::string chunk_key(engine::Vector2i c);
  std::string _get_zombie_type_for_chunk(const std::string& key);
  double _get_density_for_chunk(const std::string& key) const;
  int64_t _get_budget_for_chunk(const std::string& key) const;
  int64_t _get_global_player_limit() const;
  int64_t _count_nearby_players(engine::Vector2i coords) const;
  bool _player_is_in_chunk(engine::Vector2i coords) const;
  engine::Vector2i world_to_chunk(engine::Vector2 world) const;
  engine::Vector2 map_to_world(double gx, double gy) const;
  engine::Vector2 _random_position_in_chunk(engine::Vector2i coords, engine::RandomNumberGenerator& rng) const;
  bool _entity_is_near_any_player(engine::Node* entity) const;
  double keep_alive_distance() const;
  static uint64_t seed_of(const std::string& text);

  // --- host role ---
  int64_t host_id = 1;
  // Besides choosing between announcing and reporting, this lets calls past the sync gates: a host
  // neither holds live calls nor needs a running sync to accept records.
  bool is_host = false;
  std::vector<int> client_peer_ids;
  // Cleared as soon as _begin_sync arrives, so it means that no sync has started yet, not that one
  // is unfinished.
  bool waiting_full_sync = true;
  // True on a client from _begin_sync to _complete_sync. While it is set, records are accepted and
  // live calls are stored in held_.
  bool _sync_in_progress = false;
  // On a client this turns true with _complete_sync and lets live calls through. On the host it
  // must be true before a full sync is sent to anyone.
  bool multiplayer_sync_ready = false;
  // Tracked numbers, kept apart from the registry sizes. The host adjusts and announces them, and
  // other peers only take what they are sent. The _verify methods bring them back to the
  // registries' real sizes.
  int64_t global_zombie_count = 0, global_chicken_count = 0;
  int64_t _spawn_counter = 0, _chicken_spawn_counter = 0;
  int choose_host() const;
  // The re-check the lobby's signals run.
  void update_host_status();

  // --- registries ---
  struct Entry {
    std::string id;
    // Can be null, so the sync and the cleanup test it before use. A copied Entry keeps its own
    // reference, which lets a removal erase the registry slot first and free the node afterwards.
    engine::Ref<engine::Node2D> node;
  };
  // Chunk key to its entities, in the order they came.
  std::map<std::string, std::vector<Entry>> spawned_zombies, spawned_chickens;
  // Lets the host find an entity's real chunk from its id alone, without believing the key in a
  // peer's report. An id must be added to and erased from the index together with its registry
  // entry.
  std::unordered_map<std::string, std::string> _zombie_id_to_chunk, _chicken_id_to_chunk;
  // A chunk that holds zombies but has no key in _active_chunks counts as orphaned, and
  // _cleanup_orphan_zombies empties it of those far from players.
  std::map<std::string, engine::Vector2i> _active_chunks, _active_chicken_chunks;
  std::set<std::string> _constant_spawn_chunks_map, _constant_chicken_chunks_map, _chunks_initially_spawned;
  struct QueueEntry {
    engine::Vector2i coords;
    std::string key;
    bool zombie = true;
    bool has_position = false;
    engine::Vector2 position;
  };
  std::deque<QueueEntry> _spawn_queue;
  engine::Node2D* find_zombie(const std::string& id) const;
  engine::Node2D* find_chicken(const std::string& id) const;

  // --- chunk lists (host only; others ignore) ---
  void add_constant_spawn_chunk(engine::Vector2i c);
  void remove_constant_spawn_chunk(engine::Vector2i c);
  void add_constant_chicken_chunk(engine::Vector2i c);
  void remove_constant_chicken_chunk(engine::Vector2i c);
  void rebuild_key_sets();

  // --- spawning (host) ---
  void _host_update_spawn_chunks();
  void _host_update_chicken_chunks();
  void _spawn_initial_zombies_in_chunk(engine::Vector2i c, const std::string& key);
  void _enqueue_group_spawn(engine::Vector2i c, const std::string& key, int64_t size);
  void _maybe_spawn_chicken_in_zombie_chunk(engine::Vector2i c, const std::string& key);
  void _spawn_initial_chickens_in_chunk(engine::Vector2i c, const std::string& key);
  void _do_spawn_zombie_from_queue(const QueueEntry& e);
  void _do_spawn_chicken_from_queue(const QueueEntry& e);
  void _host_despawn_chunk(engine::Vector2i c, const std::string& key);
  void _host_despawn_chicken_chunk(const std::string& key);
  int64_t queued_zombies(const std::string& key = {}) const;
  int64_t registered(const std::map<std::string, std::vector<Entry>>& reg, const std::string& key) const;

  // --- creation and removal (every peer) ---
  engine::Node2D* _spawn_zombie_local(engine::Vector2 pos, int authority, const std::string& key,
                                      const std::string& id, const std::string& kind, bool mine);
  engine::Node2D* _spawn_chicken_local(engine::Vector2 pos, int authority, const std::string& key,
                                       const std::string& id, bool mine);
  // Needs the chunk the entity is registered under: a right id with a wrong key returns false and
  // changes nothing. It announces the new count but not the despawn, which is left to the caller.
  bool _remove_zombie_local(const std::string& id, const std::string& key);
  bool _remove_chicken_local(const std::string& id, const std::string& key);
  void zombie_died(Zombie* zombie, const std::string& chunk_key, const std::string& zombie_id) override;
  void chicken_died(Chicken* chicken, const std::string& chunk_key, const std::string& chicken_id) override;
  // Takes key and id by value because it fills in whichever one arrives empty.
  void entity_died(engine::Node* node, std::string key, std::string id, bool zombie);
  engine::Signal<engine::Node*, std::string> chicken_spawned;

  // --- remote calls (see zombie_spawn_manager_wire.cpp) ---
  void _sync_spawn_zombie_typed(engine::Vector2 pos, int64_t authority, const std::string& key,
                                const std::string& id, const std::string& kind);
  void _sync_spawn_zombie(engine::Vector2 pos, int64_t authority, const std::string& key, const std::string& id);
  void _sync_spawn_chicken(engine::Vector2 pos, int64_t authority, const std::string& key, const std::string& id);
  void _sync_despawn_zombie(const std::string& id, const std::string& key);
  void _sync_despawn_chicken(const std::string& id, const std::string& key);
  void _report_zombie_death(const std::string& id, const std::string& key);
  void _report_chicken_death(const std::string& id, const std::string& key);
  void _sync_global_count(int64_t n);
  void _sync_global_chicken_count(int64_t n);
  void _sync_constant_spawn_chunks(const engine::Array& list);
  void _sync_constant_chicken_spawn_chunks(const engine::Array& list);
  // Opens the window in which the _sync_existing_ records are accepted. It empties the receiver
  // first, so sending it without the records that follow leaves that peer with no entities.
  void _begin_sync();
  void _sync_existing_zombie_typed(engine::Vector2 pos, int64_t authority, const std::string& key,
                                   const std::string& id, const std::string& kind);
  void _sync_existing_zombie(engine::Vector2 pos, int64_t authority, const std::string& key, const std::string& id);
  void _sync_existing_chicken(engine::Vector2 pos, int64_t authority, const std::string& key,
                              const std::string& id);
  void _complete_sync();
  void _request_full_sync(int64_t peer);
  // The shapes a peer's word must have before it names a node.
  static bool valid_zombie_id(const std::string& id);
  static bool valid_chicken_id(const std::string& id);
  static bool valid_key(const std::string& key);
  static bool valid_kind(const std::string& kind);
  static std::vector<engine::Vector2i> read_chunk_list(const engine::Array& list);
  static engine::Array write_chunk_list(const std::vector<engine::Vector2i>& list);
  // Peer 0 means everyone; another value addresses that one peer. The same holds for send_counts.
  void send_chunk_lists(int peer = 0);
  void send_counts(int peer = 0);

  // --- counts ---
  int64_t _count_all_zombies() const;
  int64_t _count_all_chickens() const;
  void _verify_global_count();
  void _verify_global_chicken_count();
  void _cleanup_orphan_zombies();
  void _print_zombie_count();
  void clear_all_zombies();
  void clear_all_chickens();

  // --- full sync ---
  engine::Routine<> _sync_existing_zombies_to_peer(int peer);
  // True while the host is still sending a snapshot to that peer, during which a second request
  // from it is ignored.
  bool sync_running_to(int peer) const { return syncing_to_.count(peer) > 0; }
  size_t held_live_calls() const { return held_.size(); }

  // --- what the debug panel and the chunk map read ---
  engine::Dictionary active_chunks_view() const;
  engine::Array spawn_queue_view() const;
  engine::Dictionary spawned_zombies_view() const;
  engine::Dictionary zombie_keys_view() const;
  engine::Dictionary chicken_keys_view() const;
  void setup_visual_debug();
  void toggle_visual_debug();
  void update_visual_debug();

 private:
  engine::Routine<> start_up();
  engine::Routine<> become_host();
  engine::Routine<> sync_after(int peer, double seconds);
  void lose_host();
  void on_peer_connected(int peer);
  void on_peer_disconnected(int peer);
  void log(const std::string& text) const;
  int own_id() const;
  int sender() const;
  bool connected(int peer) const;
  // A live call a client in sync keeps until its end, then runs in order.
  bool hold_live(std::function<void()> call);
  // The same condition under which hold_live lets a call run at once, so the two must change
  // together.
  bool live_allowed() const { return is_host || (multiplayer_sync_ready && !_sync_in_progress); }
  // On a client, records count only inside a sync. Outside one they would add entities to a
  // registry that was not emptied first.
  bool records_allowed() const { return is_host || _sync_in_progress; }
  // For live spawns, where the announcing host must also be the authority it names. Sync records
  // skip this test, since their entities may belong to other peers.
  bool announced_by_host(int64_t authority, const char* what);
  void redraw_overlay();
  void detach_and_free(engine::Node2D* node);
  engine::Node* container();

  bool started_ = false;
  bool updating_host_ = false;
  double spawn_queue_timer_ = 0, spawn_timer_ = 0, verification_timer_ = 0, report_timer_ = 0;
  bool report_timer_on_ = false;
  // Peers with a snapshot on its way. A peer is inserted before the first record goes out and
  // erased after the last.
  std::set<int> syncing_to_;
  // Filled only between _begin_sync and _complete_sync, and emptied by both: the first throws old
  // calls away, the second runs them.
  std::vector<std::function<void()>> held_;
  std::vector<std::unique_ptr<engine::Node>> detached_;
};

}  // namespace game
