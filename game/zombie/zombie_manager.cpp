/*
 * Serves the zombies of one scene tree: it caches the survivors, finds the nearest living one for
 * registered zombies and carries creature positions between peers. Every frame _process runs the
 * timed tasks that are due, then flushes the gathered positions. Targets are computed from the
 * survivor cache and read back through get_zombie_target, so an answer is as old as the last
 * refresh of that entry. Incoming positions find their creature through by_key_, which
 * key_creature has to fill first. zombie_targets_, zombie_refs_ and target_index_ describe one
 * list and must change together.
 */
#include "game/zombie/zombie_manager.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/multiplayer.h"
#include "game/core/global.h"
#include "game/zombie/zombie.h"

namespace game {
using namespace engine;

namespace {
// The tolerance absorbs rounding in summed frame times: fifteen frames of 1/60 s may add up to
// just under 0.25, and without it the task would slip to the sixteenth frame.
bool reached(double elapsed, double period) { return elapsed >= period - SceneTree::TIMER_EPSILON; }
}  // namespace

ZombieManager::ZombieManager() : Node(NODE_NAME) {}
ZombieManager::~ZombieManager() = default;

void ZombieManager::_bind_members(ClassInfo& info) {
  info.bind_method("get_closest_player_distance", &ZombieManager::get_closest_player_distance);
  // Any peer may own zombies (a host that took over); each entry is checked.
  info.bind_rpc("_rpc_positions", &ZombieManager::_rpc_positions,
                RpcConfig{RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE});
}

ZombieManager* ZombieManager::of(const Node* any) {
  SceneTree* tree = any ? any->get_tree() : nullptr;
  return tree ? dynamic_cast<ZombieManager*>(tree->get_root()->get_node_or_null(NODE_NAME)) : nullptr;
}

void ZombieManager::_enter_tree() { add_to_group(GROUP); }

// The cache rebuild comes before the target batch, so when both fall due in one frame the batch
// measures against fresh positions. Timers restart from zero, so a long frame runs a task once and
// does not catch up.
void ZombieManager::_process(double delta) {
  _chase_flush_timer += delta;
  if (reached(_chase_flush_timer, CHASE_FLUSH_INTERVAL)) {
    _chase_flush_timer = 0;
    drain_chase_queue();
  }
  update_timer += delta;
  if (reached(update_timer, UPDATE_INTERVAL)) {
    update_timer = 0;
    rebuild_player_cache();
  }
  zombie_target_timer += delta;
  if (reached(zombie_target_timer, ZOMBIE_TARGET_UPDATE_INTERVAL)) {
    zombie_target_timer = 0;
    update_target_batch();
  }
  flush_positions();
}

// --- zombies ---

void ZombieManager::register_zombie(Zombie* zombie) {
  // A second registration is ignored; a duplicate entry would leave target_index_ pointing at only
  // one of the two.
  if (!zombie || target_index_.count(zombie->get_instance_id())) return;
  // The size before the push is the index the new entry gets. The entry starts with no target and
  // infinite distance until its first batch.
  target_index_[zombie->get_instance_id()] = zombie_targets_.size();
  zombie_targets_.push_back({Ref<Zombie>(zombie), {}, {}, std::numeric_limits<double>::infinity()});
  zombie_refs_.emplace_back(zombie);
}

void ZombieManager::unregister_zombie(Zombie* zombie) {
  if (!zombie) return;
  auto it = target_index_.find(zombie->get_instance_id());
  if (it == target_index_.end()) return;
  size_t index = it->second;
  target_index_.erase(it);
  zombie_targets_.erase(zombie_targets_.begin() + long(index));
  zombie_refs_.erase(zombie_refs_.begin() + long(index));
  unkey_creature(zombie, zombie->zombie_id);
  // Entries after the gap moved down by one, so their stored indices are rewritten; a stale one
  // would hand a zombie its neighbour's target.
  for (size_t i = index; i < zombie_targets_.size(); ++i) target_index_[zombie_targets_[i].zombie.id()] = i;
  // The rotation goes on where it was.
  if (index < _target_update_batch_index) --_target_update_batch_index;
}

// A registered zombie gets its table entry, even an empty one; an unregistered zombie is answered
// by a scan of the survivor cache on the spot.
ZombieTarget ZombieManager::get_zombie_target(const Zombie* zombie) const {
  if (!zombie) return {};
  auto it = target_index_.find(zombie->get_instance_id());
  if (it != target_index_.end()) {
    const ZombieTargetEntry& e = zombie_targets_[it->second];
    return {e.target_node, e.target_status, e.distance};
  }
  double d2 = 0;
  const PlayerCacheEntry* best = nearest_living(zombie->get_global_position(), d2);
  if (!best) return {};
  return {best->node, best->status, std::sqrt(d2)};
}

void ZombieManager::rebuild_horde_chasers() {
  _horde_all_chasers_cache.clear();
  for (const Ref<Zombie>& ref : zombie_refs_) {
    Zombie* z = ref.get();
    if (!z || !z->is_chasing()) continue;
    _horde_all_chasers_cache.push_back(ref);
    // Checked after the push, so the list stops at exactly the limit and later chasers are left
    // out.
    if (_horde_all_chasers_cache.size() == HORDE_CHASER_LIMIT) break;
  }
}

// --- the position stream ---

void ZombieManager::key_creature(Node2D* creature, const std::string& id) {
  if (!creature) return;
  if (auto parsed = PositionStream::parse_id(id))
    by_key_[PositionStream::key(*parsed)] = Ref<Node2D>(creature);
  else
    print_warning("[ZombieManager] id \"{}\" fora do fluxo de posições", id.substr(0, 32));
}

void ZombieManager::unkey_creature(Node2D* creature, const std::string& id) {
  auto parsed = PositionStream::parse_id(id);
  if (!creature || !parsed) return;
  auto k = by_key_.find(PositionStream::key(*parsed));
  // The entry goes only if it still belongs to this creature. When another one has since been
  // keyed under the same id, the late removal of the first must not cut off its successor.
  if (k != by_key_.end() && k->second.id() == creature->get_instance_id()) by_key_.erase(k);
}

Node2D* ZombieManager::creature_by_key(uint64_t key) const {
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : it->second.get();
}

// The position is read now, not at the flush. An id that does not parse is skipped silently here,
// since key_creature already warns about it.
void ZombieManager::queue_position(Node2D* creature, const std::string& id) {
  if (!creature) return;
  if (auto parsed = PositionStream::parse_id(id)) outbox_.add(*parsed, creature->get_global_position());
}

// The batch is taken before the peer check, so without a connected peer it is discarded and the
// sent counters stay unchanged.
void ZombieManager::flush_positions() {
  if (outbox_.empty()) return;
  size_t n = outbox_.count();
  PackedByteArray bytes = outbox_.take();
  MultiplayerApi* mp = get_multiplayer();
  if (!mp || !mp->has_multiplayer_peer()) return;
  stream_bytes_sent_ += bytes.size();
  stream_positions_sent_ += n;
  rpc("_rpc_positions", std::move(bytes));
}

// A message that fails to unpack is dropped whole, while in a well-formed one unknown or refused
// entries are skipped one by one and the rest still apply.
void ZombieManager::_rpc_positions(const PackedByteArray& bytes) {
  int sender = get_multiplayer()->get_remote_sender_id();
  if (!PositionStream::unpack(bytes, inbox_)) {
    print_warning("[ZombieManager] posições malformadas de {} ({} B) recusadas", sender, bytes.size());
    return;
  }
  size_t refused = 0;
  for (const PositionStream::Entry& e : inbox_) {
    Node2D* c = creature_by_key(PositionStream::key(e.kind, e.prefix, e.counter));
    if (!c) continue;  // not made here yet, or gone
    // Any peer may call this RPC, so ownership is checked per entry; without it a peer could move
    // zombies it does not own.
    if (c->get_multiplayer_authority() != sender) {
      ++refused;
      continue;
    }
    if (auto* z = dynamic_cast<Zombie*>(c))
      z->_sync_position(e.position);
    else
      c->call("_rpc_sync_position", {Variant(e.position)});
  }
  if (refused)
    print_warning("[ZombieManager] {} posições de {} recusadas: não é a autoridade", refused, sender);
}

// --- survivors ---

Node* ZombieManager::find_player_status(const Node* body) {
  if (!body) return nullptr;
  if (Node* status = body->get_node_or_null("Status")) return status;
  // The survivor's own node carries what a "Status" child would.
  Node* parent = body->get_parent();
  return parent && parent->has_property("player_alive") ? parent : nullptr;
}

double ZombieManager::attacker_damage(const Node* any, const std::string& attacker, double fallback) {
  Global* g = any && !attacker.empty() ? get_global(any) : nullptr;
  if (!g) return fallback;
  // Hits name the survivor (its Player's name, the peer id) while every body
  // is called "body": the survivor's name first, a body's own after.
  auto named = [&](bool by_parent) -> Node* {
    for (const auto& ref : g->players()) {
      Node* body = ref.get();
      Node* who = body && by_parent ? body->get_parent() : body;
      if (who && who->get_name() == attacker) return body;
    }
    return nullptr;
  };
  Node* body = named(true);
  if (!body) body = named(false);
  if (!body) return fallback;
  Node* status = find_player_status(body);
  return status && status->has_property("damage") ? status->get("damage").as_float(fallback) : fallback;
}

// Clearing first means that with no Global the cache ends up empty. A body without a status node
// is still cached, as alive and not sprinting.
void ZombieManager::rebuild_player_cache() {
  players_cache_.clear();
  Global* g = get_global(this);
  if (!g) return;
  for (const auto& ref : g->players()) {
    auto* body = dynamic_cast<Node2D*>(ref.get());
    if (!body) continue;
    PlayerCacheEntry e;
    e.node = body;
    e.id = body->get_instance_id();
    e.position = body->get_global_position();
    if (Node* status = find_player_status(body)) {
      e.status = status;
      if (status->has_method("is_sprinting"))
        e.is_sprinting = status->call("is_sprinting").as_bool(false);
      else
        e.is_sprinting = status->get("is_sprinting").as_bool(false);
      if (status->has_property("player_alive")) e.is_alive = status->get("player_alive").as_bool(true);
    }
    players_cache_.push_back(e);
  }
}

// The pointer leads into players_cache_ and is valid only until the next rebuild, so callers use
// it at once and do not store it.
const ZombieManager::PlayerCacheEntry* ZombieManager::cached(const Node* body) const {
  if (!body) return nullptr;
  for (const PlayerCacheEntry& e : players_cache_)
    if (e.id == body->get_instance_id()) return &e;
  return nullptr;
}

Node* ZombieManager::get_player_status(const Node* body) const {
  const PlayerCacheEntry* e = cached(body);
  return e ? e->status.get() : nullptr;
}

bool ZombieManager::is_player_sprinting(const Node* body) const {
  const PlayerCacheEntry* e = cached(body);
  return e && e->node && e->is_sprinting;
}

// A body not in the cache counts as alive, which covers a survivor who joined after the last
// rebuild; null counts as not alive.
bool ZombieManager::is_player_alive(const Node* body) const {
  if (!body) return false;
  const PlayerCacheEntry* e = cached(body);
  return e ? e->is_alive : true;
}

// Compares squared distances, so callers take one square root for the winner. Without a living
// survivor d2 is infinite.
const ZombieManager::PlayerCacheEntry* ZombieManager::nearest_living(Vector2 position, double& d2) const {
  const PlayerCacheEntry* best = nullptr;
  double best_d2 = std::numeric_limits<double>::infinity();
  for (const PlayerCacheEntry& e : players_cache_) {
    if (!e.is_alive) continue;
    double d = double(position.distance_squared_to(e.position));
    if (d < best_d2) {
      best_d2 = d;
      best = &e;
    }
  }
  d2 = best_d2;
  return best;
}

double ZombieManager::get_closest_player_distance(Vector2 position) const {
  double d2 = 0;
  return nearest_living(position, d2) ? std::sqrt(d2) : std::numeric_limits<double>::infinity();
}

Node2D* ZombieManager::get_closest_player(Vector2 position) const {
  double d2 = 0;
  const PlayerCacheEntry* e = nearest_living(position, d2);
  return e ? e->node.get() : nullptr;
}

// --- the tasks ---

void ZombieManager::drain_chase_queue() {
  // Reset before the empty check, so the count restarts on every drain even when no fix is
  // waiting.
  _global_lod_updates_this_frame = 0;
  if (_global_chase_queue.empty()) return;
  ChaseSnapEntry entry = _global_chase_queue.front();
  _global_chase_queue.pop_front();
  Zombie* z = entry.zombie.get();
  // A fix for a dead or vanished zombie is already off the queue and uses up this turn without
  // sending.
  if (!z || z->is_dead) return;
  z->send_chase_snap(entry.pos, entry.seq);
}

// With 50 zombies the batches cover 0 to 19, 20 to 39 and 40 to 49, then start over, so an entry
// is refreshed every three runs, about 1.2 s. The last batch is short and does not wrap round.
void ZombieManager::update_target_batch() {
  size_t total = zombie_targets_.size();
  if (total == 0) return;
  // Removals can leave the cursor equal to the new total, as when the last entry goes while the
  // cursor is on it; the remainder brings it back to 0.
  size_t start = _target_update_batch_index % total;
  size_t end = std::min(start + TARGET_BATCH_SIZE, total);
  _target_update_batch_index = end % total;
  for (size_t i = start; i < end; ++i) {
    ZombieTargetEntry& e = zombie_targets_[i];
    Zombie* z = e.zombie.get();
    // Dead zombies use up their place in the batch and keep the target they last had.
    if (!z || z->is_dead) continue;
    double d2 = 0;
    const PlayerCacheEntry* best = nearest_living(z->get_global_position(), d2);
    e.target_node = best ? best->node : Ref<Node2D>();
    e.target_status = best ? best->status : Ref<Node>();
    e.distance = best ? std::sqrt(d2) : std::numeric_limits<double>::infinity();
  }
}

}  // namespace game
