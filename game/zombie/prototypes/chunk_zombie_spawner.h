#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"

namespace game {

// A networked zombie spawner that spreads the work over every peer
// ("map/performance_map/chunk_spawner"): each chunk in a window round the
// first survivor body has one owner peer, chosen from the chunk key by a
// hash every peer computes alike; the owner spawns and despawns that
// chunk's zombies and tells the others; the lowest peer id at start is the
// host, which brings joining peers up to date and clears the zombies of a
// peer that left. Every remote call is checked on receipt: the host's by
// sender, spawns by the chunk's owner as their authority with ids under the
// sender's prefix, despawns by the owner, the host or the zombie's own
// authority; ids, keys, counts and positions by shape.
class ChunkZombieSpawner : public engine::Node2D {
  HT_OBJECT(ChunkZombieSpawner, engine::Node2D)
 public:
  static constexpr const char* SCENE = "map/performance_map/chunk_spawner";
  static constexpr int SYNC_PAUSE_EVERY = 10;

  ChunkZombieSpawner();
  ~ChunkZombieSpawner() override;
  static void _bind_members(engine::ClassInfo& info);
  void _enter_tree() override;
  void _physics_process(double delta) override;

  engine::Signal<engine::Node2D*, std::string> zombie_spawned;
  engine::Signal<std::string, std::string> zombie_despawned;

  // --- exported settings ---
  engine::Vector2 chunk_size{1024, 1024};
  int spawn_radius_chunks = 1;
  engine::Vector2 isometric_scale{1.0f, 0.5f};
  engine::Vector2 player_offset{0, 0};
  int max_zombies_per_chunk = 8;
  int min_zombies_per_chunk = 3;
  double zombie_spawn_rate = 0.5;
  int max_zombies_per_peer = 25;
  std::string zombie_scene = "zombie/scenes/zombie_pallet_1";
  bool debug_enabled = true;

  // --- state ---
  engine::Ref<engine::Node> zombie_container;
  int host_id = 1;
  bool is_host = false;
  std::vector<int> client_peer_ids;
  bool waiting_full_sync = true;
  bool multiplayer_sync_ready = false;
  std::map<std::string, engine::Vector2i> active_spawn_chunks;
  std::map<std::string, std::map<std::string, engine::Ref<engine::Node2D>>> spawned_zombies;
  std::map<std::string, int> zombies_by_chunk;
  std::map<std::string, int> chunk_owners;
  std::map<std::string, engine::Vector2i> my_owned_chunks;
  int local_zombie_count = 0;
  int64_t total_zombies_spawned = 0;
  double spawn_timer = 0;
  engine::Vector2i last_player_chunk{0, 0};

  // --- operations ---
  void set_zombie_container(engine::Node* node) { zombie_container = node; }
  void clear_all_zombies();

  // --- geometry and owners ---
  engine::Vector2i position_to_chunk(engine::Vector2 position) const;
  engine::Vector2 chunk_to_corner(engine::Vector2i chunk) const;
  int _get_chunk_owner(const std::string& key) const;
  void _recalculate_chunk_owners();
  int own_id() const;
  // The peer id an id begins with, or -1.
  static int64_t id_prefix(const std::string& id);
  bool _zombie_exists(const std::string& id) const;
  engine::Node2D* find_zombie(const std::string& id) const;
  int zombie_count() const;

  // --- the remote calls ---
  void _request_full_sync(int64_t requester);
  void _sync_chunk_state(const std::string& key, engine::Vector2i coords, int64_t count, int64_t owner);
  void _sync_existing_zombie(engine::Vector2 position, int64_t authority, const std::string& key, const std::string& id);
  void _complete_sync();
  void _sync_spawn_zombie(engine::Vector2 position, int64_t authority, const std::string& key, const std::string& id);
  void _sync_despawn_zombie(const std::string& id, const std::string& key);

  // --- steps (public for tests) ---
  void _update_spawn_chunks(engine::Vector2i centre);
  void _spawn_zombies_in_active_chunks();
  engine::Node2D* _spawn_zombie_in_chunk(const std::string& key, bool takeover = false);
  engine::Node2D* _spawn_zombie_local(engine::Vector2 position, int authority, const std::string& key,
                                      const std::string& id, bool own);
  bool _remove_zombie_local(const std::string& id, const std::string& key, bool counted = false);
  void _despawn_zombies_in_chunk(const std::string& key);
  void _on_zombie_died(engine::Node2D* zombie, std::string key, std::string id);
  engine::Routine<> _sync_existing_zombies_to_peer(int peer);

 private:
  engine::Routine<> start_up();
  engine::Routine<> _spawn_initial_zombies_in_chunk(std::string key);
  engine::Routine<> _respawn_chunk_as_new_owner(std::string key);
  engine::Routine<> sync_after(int peer, double seconds);
  void on_peer_connected(int peer);
  void on_peer_disconnected(int peer);
  void update_owned(const std::string& key);
  void lower_count(const std::string& key);
  bool from_host(const char* what) const;
  int sender() const;
  bool is_mine(engine::Node2D* zombie) const;
  void detach_and_free(engine::Node2D* zombie);
  void log(const std::string& text) const;
  void refuse(const std::string& text) const;

  bool started_ = false;
  std::set<int> syncing_to_;
  std::vector<std::unique_ptr<engine::Node>> detached_;
};

}  // namespace game
