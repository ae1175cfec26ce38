#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/node.h"
#include "game/zombie/position_stream.h"

namespace game {

class Zombie;

// What the target service answers a zombie: the nearest living survivor's
// body, that survivor's status node, and how far it is (infinite without one).
struct ZombieTarget {
  engine::Ref<engine::Node2D> player;
  engine::Ref<engine::Node> status;
  double distance = std::numeric_limits<double>::infinity();
};

// One chase start the host still owes the other peers a position fix for.
struct ChaseSnapEntry {
  engine::Ref<Zombie> zombie;
  engine::Vector2 pos;
  int64_t seq = 0;
};

// "/root/ZombieManager": spares every zombie from scanning the survivors
// itself. It copies the survivors (position, alive, sprinting) every 0.25 s,
// answers each registered zombie's nearest living survivor from a table it
// refreshes 20 zombies per 0.4 s, and sends the host's queued chase-start
// fixes at one per 0.015 s. It also holds what the zombies of this tree share
// (the chase queue, the count of level evaluations since the last drain, the
// horde's list of chasers): one tree per peer, so tests can run several.
//
// Each peer works from its own copies of the survivors. What crosses the
// network here is the position stream: the positions this peer's zombies
// sample in a frame leave as one unreliable message ("_rpc_positions"), and
// each entry is taken only from the zombie's own authority.
class ZombieManager : public engine::Node {
  HT_OBJECT(ZombieManager, engine::Node)
 public:
  static constexpr const char* NODE_NAME = "ZombieManager";
  static constexpr const char* GROUP = "zombie_manager";
  static constexpr double UPDATE_INTERVAL = 0.25;
  static constexpr double ZOMBIE_TARGET_UPDATE_INTERVAL = 0.4;
  static constexpr size_t TARGET_BATCH_SIZE = 20;
  static constexpr double CHASE_FLUSH_INTERVAL = 0.015;
  static constexpr size_t HORDE_CHASER_LIMIT = 60;

  ZombieManager();
  ~ZombieManager() override;
  static void _bind_members(engine::ClassInfo& info);
  // The tree's service, or null.
  static ZombieManager* of(const engine::Node* any);
  void _enter_tree() override;
  void _process(double delta) override;

  // --- zombies ---
  void register_zombie(Zombie* zombie);
  // A zombie leaving the tree takes its entry with it, so the rotation
  // covers only zombies that exist.
  void unregister_zombie(Zombie* zombie);
  size_t registered_count() const { return zombie_targets_.size(); }
  ZombieTarget get_zombie_target(const Zombie* zombie) const;

  // --- survivors, as the last rebuild saw them ---
  engine::Node* get_player_status(const engine::Node* body) const;
  bool is_player_sprinting(const engine::Node* body) const;
  bool is_player_alive(const engine::Node* body) const;
  double get_closest_player_distance(engine::Vector2 position) const;
  engine::Node2D* get_closest_player(engine::Vector2 position) const;
  size_t cached_player_count() const { return players_cache_.size(); }
  // A survivor body's status: its "Status" child, else its parent when that
  // carries `player_alive` (the Player), else none.
  static engine::Node* find_player_status(const engine::Node* body);
  // What a survivor's hit deals when it names no amount: the `damage` of
  // the status of the registered body named `attacker` (or whose parent, the
  // survivor, is), else `fallback`.
  static double attacker_damage(const engine::Node* any, const std::string& attacker, double fallback);

  // --- the position stream ---
  // Keys a zombie ("<peer>_<counter>") or a chicken ("c<peer>_<counter>")
  // by its id for the stream; `unkey` when it goes.
  void key_creature(engine::Node2D* creature, const std::string& id);
  void unkey_creature(engine::Node2D* creature, const std::string& id);
  // A sample of the creature's position goes out with this frame's message.
  void queue_position(engine::Node2D* creature, const std::string& id);
  // Sends this frame's message to every other peer (done each frame).
  void flush_positions();
  void _rpc_positions(const engine::PackedByteArray& bytes);
  engine::Node2D* creature_by_key(uint64_t key) const;
  uint64_t stream_bytes_sent() const { return stream_bytes_sent_; }
  uint64_t stream_positions_sent() const { return stream_positions_sent_; }

  // --- the periodic tasks (the per-frame step runs them on their periods) ---
  void drain_chase_queue();
  void rebuild_player_cache();
  void update_target_batch();
  size_t target_batch_index() const { return _target_update_batch_index; }

  // --- state the zombies of this tree share ---
  std::deque<ChaseSnapEntry> _global_chase_queue;
  int _global_lod_updates_this_frame = 0;
  // The chasers at the horde's last rebuild, at most 60, in registration order.
  std::vector<engine::Ref<Zombie>> _horde_all_chasers_cache;
  double _horde_chaser_cache_timer = 0;
  void rebuild_horde_chasers();
  // Every registered zombie, in registration order.
  const std::vector<engine::Ref<Zombie>>& zombies() const { return zombie_refs_; }

 private:
  struct PlayerCacheEntry {
    engine::Ref<engine::Node2D> node;
    engine::ObjectID id;
    engine::Vector2 position;
    engine::Ref<engine::Node> status;
    bool is_alive = true;
    bool is_sprinting = false;
  };
  struct ZombieTargetEntry {
    engine::Ref<Zombie> zombie;
    engine::Ref<engine::Node2D> target_node;
    engine::Ref<engine::Node> target_status;
    double distance = std::numeric_limits<double>::infinity();
  };
  const PlayerCacheEntry* cached(const engine::Node* body) const;
  // The nearest living cached survivor (strictly nearer wins, so the
  // earlier one wins a tie), or null; `d2` gets its squared distance.
  const PlayerCacheEntry* nearest_living(engine::Vector2 position, double& d2) const;

  std::vector<PlayerCacheEntry> players_cache_;
  std::vector<ZombieTargetEntry> zombie_targets_;
  std::vector<engine::Ref<Zombie>> zombie_refs_;
  std::unordered_map<engine::ObjectID, size_t> target_index_;
  size_t _target_update_batch_index = 0;
  std::unordered_map<uint64_t, engine::Ref<engine::Node2D>> by_key_;
  PositionStream outbox_;
  std::vector<PositionStream::Entry> inbox_;
  uint64_t stream_bytes_sent_ = 0, stream_positions_sent_ = 0;
  double update_timer = 0, zombie_target_timer = 0, _chase_flush_timer = 0;
};

}  // namespace game
