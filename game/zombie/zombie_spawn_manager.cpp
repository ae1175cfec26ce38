/*
 * Decides on the host where zombies and chickens appear and vanish, chunk by chunk, and tells the
 * other peers by rpc. Periodic checks compare the listed chunks with the players' positions. A
 * chunk that comes near queues its first creatures, and _process takes a few at a time, tests the
 * limits again and creates them. A chunk left behind loses its queued zombies and the creatures no
 * player is near. Registries, id indexes and global counts describe the same creatures and must
 * change together. A peer that becomes host takes over the registered nodes and starts with an
 * empty queue.
 */
#include "game/zombie/zombie_spawn_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/lobby/lobby_system.h"
#include "game/zombie/chunk_debug_draw.h"
#include "game/zombie/zombie.h"

namespace game {
using namespace engine;

ZombieSpawnManager::ZombieSpawnManager() : Node2D(NODE_NAME) {
  // The two hunter chunks, then the rest of the spawn map in the order the
  // checks serve them.
  for (int x = -19; x <= -15; ++x)
    for (int y = 0; y >= -4; --y) constant_spawn_chunks.emplace_back(x, y);
  for (Vector2i c : {Vector2i(-5, -2), Vector2i(-5, -3), Vector2i(-4, 0), Vector2i(-3, 0), Vector2i(-2, 0)})
    constant_spawn_chunks.push_back(c);
  // Each listed chunk starts as civil and the two hunter chunks are overwritten after. A chunk
  // added at run time has no entry and falls back to civil and density 1.
  for (Vector2i c : constant_spawn_chunks) chunk_zombie_types[chunk_key(c)] = "civil";
  chunk_zombie_types["-5_-2"] = chunk_zombie_types["-5_-3"] = "hunter";
  chunk_zombie_density = {{"-5_-2", 1.0}, {"-5_-3", 1.0}};
  constant_chicken_chunks = {{-1, -1}, {-1, -2}, {-1, -3}, {0, -3}, {0, -2}, {0, -1}, {1, -1}, {1, -2}, {1, -3}};
  rebuild_key_sets();
}

// --- tables ---

std::string ZombieSpawnManager::chunk_key(Vector2i c) { return std::to_string(c.x) + "_" + std::to_string(c.y); }

std::string ZombieSpawnManager::_get_zombie_type_for_chunk(const std::string& key) {
  auto it = chunk_zombie_types.find(key);
  if (it == chunk_zombie_types.end()) return "civil";
  // A mixed chunk rolls anew on each call, so a spawn must ask once and pass the same answer to
  // its own node and to the peers.
  if (it->second == "mixed") return get_tree()->rng().randf() < 0.4 ? "hunter" : "civil";
  return it->second;
}

double ZombieSpawnManager::_get_density_for_chunk(const std::string& key) const {
  auto it = chunk_zombie_density.find(key);
  if (it == chunk_zombie_density.end() || !std::isfinite(it->second)) return 1.0;
  return std::clamp(it->second, 0.1, 5.0);
}

// Rounds up: a maximum of 5 at density 0.5 gives 3. The 1e-9 takes off floating error, since 100
// at 1.1 comes out just above 110 and would otherwise round to 111.
int64_t ZombieSpawnManager::_get_budget_for_chunk(const std::string& key) const {
  return int64_t(std::ceil(double(max_zombies_per_chunk) * _get_density_for_chunk(key) - 1e-9));
}

// With no player body the limit is 0 and no zombie spawns. With 30 per player and a cap of 50, one
// body allows 30 and two allow 50.
int64_t ZombieSpawnManager::_get_global_player_limit() const {
  const int64_t bodies = get_tree() ? int64_t(get_tree()->get_node_count_in_group("player_body")) : 0;
  return std::min(max_zombies_global, bodies * zombies_per_player);
}

Vector2 ZombieSpawnManager::map_to_world(double gx, double gy) const {
  return Vector2(float((gx - gy) * isometric_scale.x), float((gx + gy) * isometric_scale.y)) + player_offset;
}

Vector2i ZombieSpawnManager::world_to_chunk(Vector2 world) const {
  const Vector2 q = world - player_offset;
  const double a = q.x / isometric_scale.x, b = q.y / isometric_scale.y;
  const double gx = (a + b) / 2, gy = (b - a) / 2;
  return Vector2i(int32_t(std::floor(gx / chunk_size.x)), int32_t(std::floor(gy / chunk_size.y)));
}

Vector2 ZombieSpawnManager::_random_position_in_chunk(Vector2i c, RandomNumberGenerator& rng) const {
  const double gx = rng.randf_range(c.x * chunk_size.x, (c.x + 1) * chunk_size.x);
  const double gy = rng.randf_range(c.y * chunk_size.y, (c.y + 1) * chunk_size.y);
  return map_to_world(gx, gy);
}

uint64_t ZombieSpawnManager::seed_of(const std::string& text) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a: the same on every build
  // Bytes are read as unsigned, so a character above 127 hashes alike whether plain char is signed
  // or not.
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h;
}

namespace {
template <class F>
void for_each_body(SceneTree* tree, F fn) {
  if (!tree) return;
  for (Node* n : tree->get_nodes_in_group("player_body"))
    if (auto* b = dynamic_cast<Node2D*>(n)) fn(b);
}
}  // namespace

// Counts bodies in a square of chunks around c, corners included. With despawn_distance_chunks at
// 2, a body in (0, 0) counts for (-2, 2) but not for (3, 0).
int64_t ZombieSpawnManager::_count_nearby_players(Vector2i c) const {
  int64_t n = 0;
  for_each_body(get_tree(), [&](Node2D* b) {
    const Vector2i p = world_to_chunk(b->get_global_position());
    if (std::abs(p.x - c.x) <= despawn_distance_chunks && std::abs(p.y - c.y) <= despawn_distance_chunks) ++n;
  });
  return n;
}

bool ZombieSpawnManager::_player_is_in_chunk(Vector2i c) const {
  bool in = false;
  for_each_body(get_tree(), [&](Node2D* b) {
    const Vector2i p = world_to_chunk(b->get_global_position());
    in = in || (p.x == c.x && p.y == c.y);
  });
  return in;
}

// A distance in world units, hence the isometric scale. A chunk of 30 by 40 has a length of 50;
// with scale (2, 1) the result is 50 * 2 * 1.5 = 150.
double ZombieSpawnManager::keep_alive_distance() const {
  return double(chunk_size.length()) * std::max(isometric_scale.x, isometric_scale.y) * 1.5;
}

bool ZombieSpawnManager::_entity_is_near_any_player(Node* entity) const {
  auto* e = dynamic_cast<Node2D*>(entity);
  if (!e) return false;
  const double limit = keep_alive_distance();
  bool near = false;
  for_each_body(get_tree(), [&](Node2D* b) {
    near = near || double(b->get_global_position().distance_to(e->get_global_position())) < limit;
  });
  return near;
}

// --- host role ---

int ZombieSpawnManager::own_id() const { return get_multiplayer()->get_unique_id(); }

// The lobby's host wins when it names one. Otherwise the lowest id does, so peers that see the
// same connections reach the same answer without a message.
int ZombieSpawnManager::choose_host() const {
  if (LobbySystem* lobby = get_lobby_system(this); lobby && lobby->get_host_id() != 0)
    return int(lobby->get_host_id());
  int lowest = own_id();
  for (int p : get_multiplayer()->get_peers()) lowest = std::min(lowest, p);
  return lowest;
}

void ZombieSpawnManager::log(const std::string& text) const { print("[ZombieManager] {}", text); }

void ZombieSpawnManager::_enter_tree() {
  add_to_group("zombie_spawn");
  // Zombies report their deaths to the first of this group, and that is us.
  add_to_group("zombie_container");
  // Entering the tree a second time must not connect the signals again or run a second start_up.
  if (started_) return;
  started_ = true;
  MultiplayerApi* mp = get_multiplayer();
  mp->peer_connected.connect(this, [this](int p) { on_peer_connected(p); });
  mp->peer_disconnected.connect(this, [this](int p) { on_peer_disconnected(p); });
  (void)start_up();
}

Node* ZombieSpawnManager::container() { return this; }

// Settles the role one frame after entering the tree. A client asks the host for the full state
// and ends there, with multiplayer_sync_ready false so that _process stays idle. A host counts
// what exists, sends the counts and gives its peers a second before it sends them the creatures.
Routine<> ZombieSpawnManager::start_up() {
  co_await get_tree()->next_frame();
  log("Container de zumbis: " + std::string(NODE_NAME) + " (grupo zombie_container)");
  if (LobbySystem* lobby = get_lobby_system(this)) {
    for (auto* s : {&lobby->signal_lobby_changed, &lobby->signal_lobby_created, &lobby->signal_lobby_joined})
      s->connect(this, [this](const Variant&) { update_host_status(); });
    log("Conectado aos sinais do LobbySystem.");
  } else {
    print_warning("[ZombieManager] LobbySystem não encontrado.");
  }
  host_id = choose_host();
  is_host = own_id() == host_id;
  rebuild_key_sets();
  if (!is_host) {
    multiplayer_sync_ready = false;
    _sync_in_progress = false;
    waiting_full_sync = true;
    log("Cliente aguardando sync do host " + std::to_string(host_id));
    rpc_id(int(host_id), "_request_full_sync", int64_t(own_id()));
    log("Host ID: " + std::to_string(host_id) + " | eu: " + std::to_string(own_id()) + " | cliente");
    if (visual_debug_enabled) setup_visual_debug();
    co_return;
  }
  multiplayer_sync_ready = true;
  waiting_full_sync = _sync_in_progress = false;
  global_zombie_count = _count_all_zombies();
  global_chicken_count = _count_all_chickens();
  log(fmt::format("Host iniciado. Zumbis: {}/{} | Galinhas: {}/{}", global_zombie_count, max_zombies_global,
                  global_chicken_count, max_chickens_global));
  send_counts();
  co_await get_tree()->wait(1.0);
  // The role may have been lost during the wait, so it is tested again. The loop runs over a copy,
  // as peers may come and go in client_peer_ids.
  if (is_host) {
    for (int p : std::vector<int>(client_peer_ids)) (void)_sync_existing_zombies_to_peer(p);
    send_chunk_lists();
    report_timer_on_ = debug_enabled;
  }
  log("Host ID: " + std::to_string(host_id) + " | eu: " + std::to_string(own_id()) + " | host");
  if (visual_debug_enabled) setup_visual_debug();
}

// The flag turns away a call that arrives while the host is being chosen. host_id is stored even
// if this peer's own role stays the same, because the host may have moved between two others.
void ZombieSpawnManager::update_host_status() {
  if (updating_host_) return;
  updating_host_ = true;
  host_id = choose_host();
  const bool now = own_id() == host_id;
  const bool changed = now != is_host;
  updating_host_ = false;
  if (!changed) return;
  is_host = now;
  log("Host status alterado. Novo host: " + std::to_string(host_id) + (now ? " (eu: host)" : " (eu: cliente)"));
  if (now)
    (void)become_host();
  else
    lose_host();
}

// Takes over the registered creatures and forgets the queue and the active chunks, so the next
// check treats each chunk near a player as new. That does not fill a chunk twice, because the
// first fill subtracts the zombies already registered there.
Routine<> ZombieSpawnManager::become_host() {
  log("Tornando-me host. Reconfigurando estado...");
  multiplayer_sync_ready = true;
  waiting_full_sync = _sync_in_progress = false;
  held_.clear();
  const int me = own_id();
  for (auto* reg : {&spawned_zombies, &spawned_chickens})
    for (auto& [key, list] : *reg)
      for (Entry& e : list)
        if (Node2D* n = e.node.get()) {
          n->set_multiplayer_authority(me);
          // Must follow the change of authority: only the authority sends its colours, a copy just
          // applies them.
          if (n->has_method("ensure_colors_initialized")) n->call("ensure_colors_initialized");
        }
  client_peer_ids = get_multiplayer()->get_peers();
  _spawn_queue.clear();
  _active_chunks.clear();
  _active_chicken_chunks.clear();
  _chunks_initially_spawned.clear();
  global_zombie_count = _count_all_zombies();
  global_chicken_count = _count_all_chickens();
  send_counts();
  send_chunk_lists();
  co_await get_tree()->next_frame();
  if (!is_host) co_return;
  for (int p : std::vector<int>(client_peer_ids)) (void)_sync_existing_zombies_to_peer(p);
  multiplayer_sync_ready = true;
}

void ZombieSpawnManager::lose_host() { log("Perdi o status de host. Agindo como cliente."); }

void ZombieSpawnManager::on_peer_connected(int peer) {
  log("Peer conectado: " + std::to_string(peer));
  if (peer != own_id() && std::find(client_peer_ids.begin(), client_peer_ids.end(), peer) == client_peer_ids.end())
    client_peer_ids.push_back(peer);
  if (is_host) (void)sync_after(peer, 0.5);
}

Routine<> ZombieSpawnManager::sync_after(int peer, double seconds) {
  co_await get_tree()->wait(seconds);
  // A peer that lost the role during the wait must not send its creatures as if it were host.
  if (is_host) co_await _sync_existing_zombies_to_peer(peer);
}

void ZombieSpawnManager::on_peer_disconnected(int peer) {
  log("Peer desconectado: " + std::to_string(peer));
  std::erase(client_peer_ids, peer);
}

// --- registries ---

namespace {
// Goes from id to chunk key to that chunk's list, so only one chunk is searched. An unknown id, a
// missing list or an entry whose node is gone gives null.
Node2D* find_in(const std::map<std::string, std::vector<ZombieSpawnManager::Entry>>& reg,
                const std::unordered_map<std::string, std::string>& index, const std::string& id) {
  auto k = index.find(id);
  if (k == index.end()) return nullptr;
  auto c = reg.find(k->second);
  if (c == reg.end()) return nullptr;
  for (const auto& e : c->second)
    if (e.id == id) return e.node.get();
  return nullptr;
}
}  // namespace

Node2D* ZombieSpawnManager::find_zombie(const std::string& id) const {
  return find_in(spawned_zombies, _zombie_id_to_chunk, id);
}
Node2D* ZombieSpawnManager::find_chicken(const std::string& id) const {
  return find_in(spawned_chickens, _chicken_id_to_chunk, id);
}

int64_t ZombieSpawnManager::registered(const std::map<std::string, std::vector<Entry>>& reg,
                                       const std::string& key) const {
  auto it = reg.find(key);
  return it == reg.end() ? 0 : int64_t(it->second.size());
}

int64_t ZombieSpawnManager::queued_zombies(const std::string& key) const {
  int64_t n = 0;
  // An empty key counts the zombies of all chunks; queued chickens are left out either way.
  for (const QueueEntry& e : _spawn_queue) n += e.zombie && (key.empty() || e.key == key);
  return n;
}

// --- chunk lists ---

void ZombieSpawnManager::rebuild_key_sets() {
  // The sets mirror the two lists and must be rebuilt after each edit of either.
  _constant_spawn_chunks_map.clear();
  _constant_chicken_chunks_map.clear();
  for (Vector2i c : constant_spawn_chunks) _constant_spawn_chunks_map.insert(chunk_key(c));
  for (Vector2i c : constant_chicken_chunks) _constant_chicken_chunks_map.insert(chunk_key(c));
}

namespace {
// Returns true only if the list changed. Adding a chunk already there or removing one that is not
// gives false, and the callers then send nothing.
bool edit_list(std::vector<Vector2i>& list, Vector2i c, bool add) {
  auto it = std::find_if(list.begin(), list.end(), [&](Vector2i v) { return v.x == c.x && v.y == c.y; });
  if (add == (it != list.end())) return false;
  if (add)
    list.push_back(c);
  else
    list.erase(it);
  return true;
}
}  // namespace

// Host only. The peers get the whole list, not the change, and the check runs at once, so a chunk
// near a player starts to fill without waiting for the timer.
void ZombieSpawnManager::add_constant_spawn_chunk(Vector2i c) {
  if (!is_host || !edit_list(constant_spawn_chunks, c, true)) return;
  rebuild_key_sets();
  rpc("_sync_constant_spawn_chunks", write_chunk_list(constant_spawn_chunks));
  _host_update_spawn_chunks();
}
// The check at the end no longer finds the chunk in the list, so an active one is despawned
// straight away.
void ZombieSpawnManager::remove_constant_spawn_chunk(Vector2i c) {
  if (!is_host || !edit_list(constant_spawn_chunks, c, false)) return;
  rebuild_key_sets();
  rpc("_sync_constant_spawn_chunks", write_chunk_list(constant_spawn_chunks));
  _host_update_spawn_chunks();
}
void ZombieSpawnManager::add_constant_chicken_chunk(Vector2i c) {
  if (!is_host || !edit_list(constant_chicken_chunks, c, true)) return;
  rebuild_key_sets();
  rpc("_sync_constant_chicken_spawn_chunks", write_chunk_list(constant_chicken_chunks));
  _host_update_chicken_chunks();
}
void ZombieSpawnManager::remove_constant_chicken_chunk(Vector2i c) {
  if (!is_host || !edit_list(constant_chicken_chunks, c, false)) return;
  rebuild_key_sets();
  rpc("_sync_constant_chicken_spawn_chunks", write_chunk_list(constant_chicken_chunks));
  _host_update_chicken_chunks();
}

// --- the host's frame ---

void ZombieSpawnManager::_process(double delta) {
  if (!multiplayer_sync_ready || !is_host) return;
  if (!_spawn_queue.empty()) {
    spawn_queue_timer_ += delta;
    // The small allowance absorbs error in the summed deltas: ten steps of 0.1 add up to slightly
    // less than 1 and still count as a full second.
    if (spawn_queue_timer_ >= SPAWN_QUEUE_INTERVAL - 1e-9) {
      spawn_queue_timer_ = 0;
      // Spreads the cost of creating nodes over several turns. An entry that the spawn step
      // refuses still uses up its slot.
      for (int i = 0; i < SPAWN_PER_FRAME && !_spawn_queue.empty(); ++i) {
        QueueEntry e = _spawn_queue.front();
        _spawn_queue.pop_front();
        if (e.zombie)
          _do_spawn_zombie_from_queue(e);
        else
          _do_spawn_chicken_from_queue(e);
      }
    }
  }
  spawn_timer_ += delta;
  if (spawn_timer_ >= SPAWN_CHECK_INTERVAL - 1e-9) {
    spawn_timer_ = 0;
    _host_update_spawn_chunks();
    _host_update_chicken_chunks();
  }
  verification_timer_ += delta;
  if (verification_timer_ >= VERIFICATION_INTERVAL - 1e-9) {
    verification_timer_ = 0;
    _verify_global_count();
    _verify_global_chicken_count();
  }
  if (report_timer_on_) {
    report_timer_ += delta;
    if (report_timer_ >= COUNT_REPORT_INTERVAL - 1e-9) {
      report_timer_ = 0;
      _print_zombie_count();
    }
  }
}

namespace {
// The listed chunks near a player, in list order.
std::vector<std::pair<std::string, Vector2i>> near_set(const ZombieSpawnManager& m,
                                                       const std::vector<Vector2i>& list) {
  // List order is kept, so when the player limit is tight the chunks listed first get their
  // zombies first.
  std::vector<std::pair<std::string, Vector2i>> out;
  for (Vector2i c : list)
    if (m._count_nearby_players(c) > 0) out.emplace_back(ZombieSpawnManager::chunk_key(c), c);
  return out;
}
}  // namespace

void ZombieSpawnManager::_host_update_spawn_chunks() {
  const auto now = near_set(*this, constant_spawn_chunks);
  // Collected first, because erasing from _active_chunks inside a loop over it would break the
  // iteration, and _host_despawn_chunk walks the same map.
  std::vector<std::pair<std::string, Vector2i>> removed;
  for (const auto& [key, c] : _active_chunks)
    if (std::none_of(now.begin(), now.end(), [&](const auto& p) { return p.first == key; })) removed.emplace_back(key, c);
  for (const auto& [key, c] : removed) {
    _host_despawn_chunk(c, key);
    _active_chunks.erase(key);
    _chunks_initially_spawned.erase(key);
  }
  for (const auto& [key, c] : now) {
    if (_active_chunks.count(key)) continue;
    _active_chunks[key] = c;
    // The first fill happens once for each stay in the active set. The key is erased when the
    // chunk goes, so coming back fills it again.
    if (_chunks_initially_spawned.insert(key).second) _spawn_initial_zombies_in_chunk(c, key);
  }
}

void ZombieSpawnManager::_host_update_chicken_chunks() {
  const auto now = near_set(*this, constant_chicken_chunks);
  std::vector<std::string> removed;
  for (const auto& [key, c] : _active_chicken_chunks)
    if (std::none_of(now.begin(), now.end(), [&](const auto& p) { return p.first == key; })) removed.push_back(key);
  bool changed = !removed.empty();
  for (const std::string& key : removed) {
    _host_despawn_chicken_chunk(key);
    _active_chicken_chunks.erase(key);
  }
  for (const auto& [key, c] : now) {
    if (_active_chicken_chunks.count(key)) continue;
    _active_chicken_chunks[key] = c;
    _spawn_initial_chickens_in_chunk(c, key);
    changed = true;
  }
  if (changed) redraw_overlay();
}

void ZombieSpawnManager::_spawn_initial_zombies_in_chunk(Vector2i c, const std::string& key) {
  // A player standing in the chunk stops the first fill, the stray chicken included.
  if (_player_is_in_chunk(c)) return;
  const int64_t limit = _get_global_player_limit();
  // Queued zombies count as if alive, so chunks filled in the same check share one limit. With a
  // limit of 40, 30 alive and 6 queued, a chunk with budget 8 and 1 registered lacks 7 but gets 4.
  const int64_t expected = global_zombie_count + queued_zombies();
  if (expected < limit) {
    int64_t n = _get_budget_for_chunk(key) - registered(spawned_zombies, key) - queued_zombies(key);
    if (n > 0) {
      n = std::min(n, limit - expected);
      RandomNumberGenerator& rng = get_tree()->rng();
      if (n >= group_min_size && rng.randf() < group_spawn_probability) {
        const int64_t g = std::min(n, rng.randi_range(group_min_size, group_max_size));
        _enqueue_group_spawn(c, key, g);
        n -= g;
      }
      for (int64_t i = 0; i < n; ++i) _spawn_queue.push_back({c, key, true, false, {}});
    }
  }
  // Tried even if the zombie limit left no room, since chickens have a limit of their own.
  _maybe_spawn_chicken_in_zombie_chunk(c, key);
}

// Scatters the group around one random centre and stores each place in its entry, so the queue
// does not roll another. A place may fall outside the chunk, yet the zombie still counts for this
// key. Even rolls of angle and distance crowd the group towards the centre.
void ZombieSpawnManager::_enqueue_group_spawn(Vector2i c, const std::string& key, int64_t size) {
  RandomNumberGenerator rng(seed_of(fmt::format("{}_{}_grp_{}", c.x, c.y, _spawn_counter)));
  const Vector2 centre = _random_position_in_chunk(c, rng);
  for (int64_t i = 0; i < size; ++i) {
    const double angle = rng.randf_range(0, 2 * M_PI), dist = rng.randf_range(0, group_spawn_radius);
    const Vector2 at = centre + Vector2(float(std::cos(angle) * dist), float(std::sin(angle) * dist));
    _spawn_queue.push_back({c, key, true, true, at});
  }
}

void ZombieSpawnManager::_maybe_spawn_chicken_in_zombie_chunk(Vector2i c, const std::string& key) {
  if (chicken_in_zombie_chunk_chance <= 0) return;
  // What is not a zombie in the queue is a chicken, so the difference counts the chickens still to
  // come.
  const int64_t queued = int64_t(_spawn_queue.size()) - queued_zombies();
  if (global_chicken_count + queued >= max_chickens_global) return;
  if (get_tree()->rng().randf() >= chicken_in_zombie_chunk_chance) return;
  _spawn_queue.push_back({c, key, false, false, {}});
  if (debug_enabled) log("Galinha perdida sorteada no chunk de zumbi: " + key);
}

void ZombieSpawnManager::_spawn_initial_chickens_in_chunk(Vector2i c, const std::string& key) {
  const int64_t t = get_tree()->rng().randi_range(min_chickens_per_chunk, max_chickens_per_chunk);
  for (int64_t i = 0; i < t; ++i) {
    if (global_chicken_count + int64_t(_spawn_queue.size()) >= max_chickens_global) return;
    _spawn_queue.push_back({c, key, false, false, {}});
  }
}

// Tests again what may have changed while the entry waited: the chunk may have gone inactive, a
// player may have walked in, or the limits may be reached. A refused entry is dropped, not put
// back.
void ZombieSpawnManager::_do_spawn_zombie_from_queue(const QueueEntry& e) {
  if (!_active_chunks.count(e.key) || _player_is_in_chunk(e.coords)) return;
  if (global_zombie_count >= _get_global_player_limit() || global_zombie_count >= max_zombies_global) return;
  if (registered(spawned_zombies, e.key) >= _get_budget_for_chunk(e.key)) return;
  Vector2 pos = e.position;
  if (!e.has_position) {
    RandomNumberGenerator rng(seed_of(fmt::format("{}_{}_{}", e.coords.x, e.coords.y, _spawn_counter)));
    pos = _random_position_in_chunk(e.coords, rng);
  }
  // The host's id in front keeps a new host's ids apart from those an earlier host gave out, even
  // where both counters have reached the same number.
  const std::string id = std::to_string(host_id) + "_" + std::to_string(_spawn_counter);
  ++_spawn_counter;
  ++global_zombie_count;
  const std::string kind = _get_zombie_type_for_chunk(e.key);
  _spawn_zombie_local(pos, int(host_id), e.key, id, kind, true);
  rpc("_sync_spawn_zombie_typed", pos, host_id, e.key, id, kind);
  rpc("_sync_global_count", global_zombie_count);
}

void ZombieSpawnManager::_do_spawn_chicken_from_queue(const QueueEntry& e) {
  if (global_chicken_count >= max_chickens_global) return;
  RandomNumberGenerator rng(seed_of(fmt::format("chicken_{}_{}_{}", e.coords.x, e.coords.y, _chicken_spawn_counter)));
  const Vector2 pos = _random_position_in_chunk(e.coords, rng);
  // The leading c keeps chicken ids apart from zombie ids: c1_7 against 1_7.
  const std::string id = "c" + std::to_string(host_id) + "_" + std::to_string(_chicken_spawn_counter);
  ++_chicken_spawn_counter;
  ++global_chicken_count;
  _spawn_chicken_local(pos, int(host_id), e.key, id, true);
  rpc("_sync_spawn_chicken", pos, host_id, e.key, id);
  rpc("_sync_global_chicken_count", global_chicken_count);
}

void ZombieSpawnManager::_host_despawn_chunk(Vector2i c, const std::string& key) {
  // Only zombies leave the queue; a stray chicken queued under the same key stays.
  std::erase_if(_spawn_queue, [&](const QueueEntry& e) { return e.zombie && e.key == key; });
  auto it = spawned_zombies.find(key);
  if (it == spawned_zombies.end() || it->second.empty()) return;
  // Works on a copy, because the removal edits the list being walked.
  for (Entry e : std::vector<Entry>(it->second)) {
    // A zombie still near a player stays, registered under this key, and counts against the budget
    // if the chunk becomes active again.
    if (e.node && _entity_is_near_any_player(e.node.get())) continue;
    _remove_zombie_local(e.id, key);
    rpc("_sync_despawn_zombie", e.id, key);
  }
  // Refill the active chunks that lost zombies meanwhile, without groups.
  for (const auto& [k, coords] : _active_chunks) {
    // The chunk going now and any other no one is near any more get nothing.
    if (k == key || _count_nearby_players(coords) == 0 || _player_is_in_chunk(coords)) continue;
    // Queued zombies count as present, so repeated refills do not pile up: with budget 10, 6
    // registered and 1 queued, at most 3 are added.
    const int64_t have = registered(spawned_zombies, k) + queued_zombies(k), budget = _get_budget_for_chunk(k);
    if (have >= budget) continue;
    // The queue is not subtracted here; the limit holds because _do_spawn_zombie_from_queue tests
    // it again for each entry.
    const int64_t available = _get_global_player_limit() - global_zombie_count;
    if (available <= 0) continue;
    for (int64_t i = 0; i < std::min(budget - have, available); ++i) _spawn_queue.push_back({coords, k, true, false, {}});
  }
  (void)c;
}

void ZombieSpawnManager::_host_despawn_chicken_chunk(const std::string& key) {
  auto it = spawned_chickens.find(key);
  if (it == spawned_chickens.end()) return;
  // Chickens near a player stay as zombies do, but nothing is refilled elsewhere.
  for (Entry e : std::vector<Entry>(it->second)) {
    if (e.node && _entity_is_near_any_player(e.node.get())) continue;
    _remove_chicken_local(e.id, key);
    rpc("_sync_despawn_chicken", e.id, key);
  }
}

// --- creation and removal ---

Node2D* ZombieSpawnManager::_spawn_zombie_local(Vector2 pos, int authority, const std::string& key,
                                                const std::string& id, const std::string& kind, bool mine) {
  // A node of that name still here (freed this frame) would take the name.
  if (Node* old = get_node_or_null("Zombie_" + id)) detach_and_free(dynamic_cast<Node2D*>(old));
  Zombie* z = Zombie::spawn(container(), id, kind, pos, authority);
  if (!z) return nullptr;
  z->chunk_key = key;
  z->set_meta("chunk_key", key);
  spawned_zombies[key].push_back({id, z});
  _zombie_id_to_chunk[id] = key;
  // Copies hide until their colours come, where the zombie sends them.
  if (z->has_method("ensure_colors_initialized")) {
    z->_set_parts_visible(false);
    // Deferred, so the colours go out after the caller has sent the spawn record; sent at once,
    // they would reach peers that do not have this zombie yet.
    if (mine && is_host) z->call_deferred_named("ensure_colors_initialized");
  }
  return z;
}

Node2D* ZombieSpawnManager::_spawn_chicken_local(Vector2 pos, int authority, const std::string& key,
                                                 const std::string& id, bool mine) {
  if (Node* old = get_node_or_null("Chicken_" + id)) detach_and_free(dynamic_cast<Node2D*>(old));
  std::unique_ptr<Node> node = content().instantiate(CHICKEN_SCENE);
  auto* chicken = dynamic_cast<Node2D*>(node.get());
  // Also true for a scene whose root is not a Node2D. The unique_ptr then frees the instance and
  // nothing is registered.
  if (!chicken) {
    print_error("[ZombieManager] cena \"{}\" não disponível", CHICKEN_SCENE);
    return nullptr;
  }
  // Place, name, authority and id are set before the chicken enters the tree, so code that runs on
  // entry finds them. The raw pointer stays usable after the move because the container then owns
  // the node.
  chicken->set_position(pos);
  chicken->set_name("Chicken_" + id);
  chicken->set_multiplayer_authority(authority);
  if (chicken->has_method("set_chicken_id")) chicken->call("set_chicken_id", {Variant(id)});
  else chicken->set_meta("chicken_id", id);
  if (chicken->has_method("set_chunk_key")) chicken->call("set_chunk_key", {Variant(key)});
  else chicken->set_meta("chunk_key", key);
  if (mine && chicken->has_method("set_is_mine")) chicken->call("set_is_mine", {Variant(true)});
  container()->add_child_node(std::move(node));
  spawned_chickens[key].push_back({id, chicken});
  _chicken_id_to_chunk[id] = key;
  // Sent last, so a listener can already find the chicken by its id.
  chicken_spawned.emit(chicken, key);
  return chicken;
}

void ZombieSpawnManager::detach_and_free(Node2D* node) {
  if (!node) return;
  // Out of the tree at once, so a record of this frame can take its name;
  // the node itself goes at the end of the frame.
  Node* parent = node->get_parent();
  if (!parent) return;
  std::unique_ptr<Node> owned = parent->remove_child(node);
  if (!owned) return;
  // One clearing per batch is enough, so it is scheduled only by the first node. The test must
  // come before the push, or the list would never be empty here and nothing would be freed.
  if (detached_.empty()) call_deferred([this] { detached_.clear(); });
  detached_.push_back(std::move(owned));
}

}  // namespace game
