/*
 * Fills a square window of isometric chunks round the player with zombies, each peer working on
 * the chunks it owns. start_up settles the host and the list of other peers; the host becomes
 * ready by itself, while the rest ask it for a full sync and stay idle until _complete_sync. From
 * then on _physics_process moves the window and spawns on a timer, and an owner's spawns and
 * removals go out as remote calls that the others check and replay. spawned_zombies and
 * zombies_by_chunk are kept separately, so dropping a zombie's entry does not by itself lower its
 * chunk's count.
 */
#include "game/zombie/prototypes/chunk_zombie_spawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_spawn_manager.h"

namespace game {
using namespace engine;

namespace {
// Every call is open to any peer on the wire; the receiver checks the
// sender itself, since this spawner's host is its own (the lowest id at
// its start), not the lobby's.
constexpr RpcConfig REMOTE{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
// The true makes the call run on the caller too, so both receivers bound with it must cope with
// their own announcement: _sync_spawn_zombie finds the id already listed, and _sync_despawn_zombie
// stops when the sender is itself.
constexpr RpcConfig ALL{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
// Limits how much of a refused key is printed in the warning; the key's shape is judged by
// ZombieSpawnManager::valid_key.
constexpr size_t MAX_KEY_LENGTH = 24;
}  // namespace

ChunkZombieSpawner::ChunkZombieSpawner() : Node2D("chunk_spawner") {}
ChunkZombieSpawner::~ChunkZombieSpawner() = default;

void ChunkZombieSpawner::_bind_members(ClassInfo& info) {
  info.bind_field("chunk_size", &ChunkZombieSpawner::chunk_size);
  info.bind_field("spawn_radius_chunks", &ChunkZombieSpawner::spawn_radius_chunks);
  info.bind_field("isometric_scale", &ChunkZombieSpawner::isometric_scale);
  info.bind_field("player_offset", &ChunkZombieSpawner::player_offset);
  info.bind_field("max_zombies_per_chunk", &ChunkZombieSpawner::max_zombies_per_chunk);
  info.bind_field("min_zombies_per_chunk", &ChunkZombieSpawner::min_zombies_per_chunk);
  info.bind_field("zombie_spawn_rate", &ChunkZombieSpawner::zombie_spawn_rate);
  info.bind_field("max_zombies_per_peer", &ChunkZombieSpawner::max_zombies_per_peer);
  info.bind_field("zombie_scene", &ChunkZombieSpawner::zombie_scene);
  info.bind_field("debug_enabled", &ChunkZombieSpawner::debug_enabled);
  info.bind_field("host_id", &ChunkZombieSpawner::host_id);
  info.bind_field("is_host", &ChunkZombieSpawner::is_host);
  info.bind_field("local_zombie_count", &ChunkZombieSpawner::local_zombie_count);
  info.bind_signal("zombie_spawned", &ChunkZombieSpawner::zombie_spawned);
  info.bind_signal("zombie_despawned", &ChunkZombieSpawner::zombie_despawned);
  info.bind_method("clear_all_zombies", &ChunkZombieSpawner::clear_all_zombies);
  // The rpc and rpc_id calls below name these methods by the same strings, so a rename has to be
  // made in both places.
  info.bind_rpc("_request_full_sync", &ChunkZombieSpawner::_request_full_sync, REMOTE);
  info.bind_rpc("_sync_chunk_state", &ChunkZombieSpawner::_sync_chunk_state, REMOTE);
  info.bind_rpc("_sync_existing_zombie", &ChunkZombieSpawner::_sync_existing_zombie, REMOTE);
  info.bind_rpc("_complete_sync", &ChunkZombieSpawner::_complete_sync, REMOTE);
  info.bind_rpc("_sync_spawn_zombie", &ChunkZombieSpawner::_sync_spawn_zombie, ALL);
  info.bind_rpc("_sync_despawn_zombie", &ChunkZombieSpawner::_sync_despawn_zombie, ALL);
}

void ChunkZombieSpawner::log(const std::string& text) const { print("[ZombieManager] {}", text); }
void ChunkZombieSpawner::refuse(const std::string& text) const { print_warning("[ZombieManager] {}", text); }

int ChunkZombieSpawner::own_id() const { return get_multiplayer()->get_unique_id(); }
int ChunkZombieSpawner::sender() const { return get_multiplayer()->get_remote_sender_id(); }

// --- start-up and peers ---

void ChunkZombieSpawner::_enter_tree() {
  // A node can enter the tree again, for example after a move to another parent; the flag keeps
  // the signals from being connected twice and the host from being chosen anew.
  if (started_) return;
  started_ = true;
  MultiplayerApi* mp = get_multiplayer();
  if (mp->has_multiplayer_peer()) {
    mp->peer_connected.connect(this, [this](int p) { on_peer_connected(p); });
    mp->peer_disconnected.connect(this, [this](int p) { on_peer_disconnected(p); });
  }
  (void)start_up();
}

// Picks the lowest known id as host. With own id 5 and peers 1 and 7 the sorted list is 1, 5, 7,
// so 1 is the host and this peer asks it for a sync.
Routine<> ChunkZombieSpawner::start_up() {
  co_await get_tree()->wait(0.5);
  std::vector<int> ids = get_multiplayer()->get_peers();
  ids.push_back(own_id());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  host_id = ids.front();
  is_host = host_id == own_id();
  // Rebuilt from nothing, since on_peer_connected may have added peers during the wait. The list
  // holds every other peer, so on a client the host is in it too.
  client_peer_ids.clear();
  for (int id : ids)
    if (id != own_id()) client_peer_ids.push_back(id);
  log(fmt::format("Host ID: {} | Local ID: {} | Is Host: {}", host_id, own_id(), is_host ? "true" : "false"));
  if (!is_host) {
    rpc_id(host_id, "_request_full_sync", int64_t(own_id()));
    co_return;
  }
  // Opens _physics_process and spawning. The host has nobody to wait for; a client gets the same
  // two values from _complete_sync.
  multiplayer_sync_ready = true;
  waiting_full_sync = false;
  if (client_peer_ids.empty()) co_return;
  co_await get_tree()->wait(1.0);
  // The syncs are started without waiting for one another, so they run side by side. This also
  // serves peers whose request came before the host was ready and was dropped.
  for (int p : std::vector<int>(client_peer_ids)) (void)_sync_existing_zombies_to_peer(p);
}

void ChunkZombieSpawner::on_peer_connected(int peer) {
  log("Peer conectado: " + std::to_string(peer));
  if (peer != own_id() && std::find(client_peer_ids.begin(), client_peer_ids.end(), peer) == client_peer_ids.end())
    client_peer_ids.push_back(peer);
  // Ownership depends on the whole set of peers, so this must follow the change to
  // client_peer_ids.
  _recalculate_chunk_owners();
  if (is_host) (void)sync_after(peer, 0.5);
}

Routine<> ChunkZombieSpawner::sync_after(int peer, double seconds) {
  co_await get_tree()->wait(seconds);
  co_await _sync_existing_zombies_to_peer(peer);
}

void ChunkZombieSpawner::on_peer_disconnected(int peer) {
  log("Peer desconectado: " + std::to_string(peer));
  std::erase(client_peer_ids, peer);
  _recalculate_chunk_owners();
  if (!is_host) return;
  struct Orphan {
    std::string id, key;
  };
  // Gathered first, because _remove_zombie_local erases from the maps walked here.
  std::vector<Orphan> orphans;
  for (const auto& [key, list] : spawned_zombies)
    for (const auto& [id, ref] : list)
      if (Node2D* z = ref.get(); z && z->get_multiplayer_authority() == peer) orphans.push_back({id, key});
  for (const Orphan& o : orphans) {
    // These zombies belonged to the peer that left, so only the chunk's count falls; the true
    // below keeps local_zombie_count out of it.
    lower_count(o.key);
    _remove_zombie_local(o.id, o.key, true);
    rpc("_sync_despawn_zombie", o.id, o.key);
  }
  log(fmt::format("Host removeu {} zumbis do peer {}.", orphans.size(), peer));
}

// --- geometry and owners ---

Vector2i ChunkZombieSpawner::position_to_chunk(Vector2 p) const {
  // Undoes chunk_to_corner without its player_offset, which the caller takes off first. With the
  // default settings (1024, 512) unscales to (1024, 1024), giving wx 1024 and wy 0, which is chunk
  // (1, 0).
  const double x = double(p.x) / isometric_scale.x, y = double(p.y) / isometric_scale.y;
  const double wx = (x + y) / 2, wy = (y - x) / 2;
  // Rounds down rather than towards zero, so -0.5 falls in chunk -1 and not 0. The clamp keeps
  // far-off values within what an int can hold.
  auto cut = [](double v) { return int(std::clamp(std::floor(v), -1e9, 1e9)); };
  return {cut(wx / chunk_size.x), cut(wy / chunk_size.y)};
}

// Gives the chunk's top corner on screen. By default chunk (1, 0) starts at (1024, 512) and chunk
// (0, 1) at (-1024, 512), before the offset.
Vector2 ChunkZombieSpawner::chunk_to_corner(Vector2i c) const {
  const double wx = double(c.x) * chunk_size.x, wy = double(c.y) * chunk_size.y;
  return Vector2(float((wx - wy) * isometric_scale.x), float((wx + wy) * isometric_scale.y)) + player_offset;
}

// Depends on nothing but the key and the known ids, so peers that know the same ids agree without
// a message. A hash of 10 picks ids[0] among two peers but ids[1] among three. The own id is
// always in the list, so the modulus is at least one.
int ChunkZombieSpawner::_get_chunk_owner(const std::string& key) const {
  std::vector<int> ids = client_peer_ids;
  ids.push_back(own_id());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids[hash_fnv1a_32(key) % ids.size()];
}

// Keeps my_owned_chunks to the chunks that are both active and owned here; call it after a change
// to either map.
void ChunkZombieSpawner::update_owned(const std::string& key) {
  auto it = active_spawn_chunks.find(key);
  auto owner = chunk_owners.find(key);
  if (it != active_spawn_chunks.end() && owner != chunk_owners.end() && owner->second == own_id())
    my_owned_chunks[key] = it->second;
  else
    my_owned_chunks.erase(key);
}

void ChunkZombieSpawner::_recalculate_chunk_owners() {
  for (const auto& [key, coords] : active_spawn_chunks) {
    chunk_owners[key] = _get_chunk_owner(key);
    update_owned(key);
    // A chunk this peer now owns may have lost zombies along with its former owner, so it is
    // brought back up to the minimum.
    if (chunk_owners[key] == own_id() && zombies_by_chunk[key] < min_zombies_per_chunk)
      (void)_respawn_chunk_as_new_owner(key);
  }
}

// --- shapes ---

int64_t ChunkZombieSpawner::id_prefix(const std::string& id) {
  // "7_12" gives 7, while "_12" and "712" give -1. At most ten digits are taken, so the sum below
  // cannot overflow 64 bits.
  const size_t cut = id.find('_');
  if (cut == std::string::npos || cut == 0 || cut > 10) return -1;
  int64_t v = 0;
  for (size_t i = 0; i < cut; ++i) {
    if (id[i] < '0' || id[i] > '9') return -1;
    v = v * 10 + (id[i] - '0');
  }
  return v;
}

// Looks for the entry alone, so an id still counts as taken when its node is already gone;
// find_zombie returns null in that case.
bool ChunkZombieSpawner::_zombie_exists(const std::string& id) const {
  for (const auto& [key, list] : spawned_zombies)
    if (list.count(id)) return true;
  return false;
}

Node2D* ChunkZombieSpawner::find_zombie(const std::string& id) const {
  for (const auto& [key, list] : spawned_zombies)
    if (auto it = list.find(id); it != list.end()) return it->second.get();
  return nullptr;
}

int ChunkZombieSpawner::zombie_count() const {
  int n = 0;
  for (const auto& [key, list] : spawned_zombies)
    for (const auto& [id, ref] : list)
      if (ref) ++n;
  return n;
}

// Relies on the mark _spawn_zombie_local sets on zombies spawned here; a scene without the method
// counts as not mine.
bool ChunkZombieSpawner::is_mine(Node2D* zombie) const {
  return zombie && zombie->has_method("get_is_mine") && zombie->call("get_is_mine").as_bool();
}

// --- the step and the window ---

void ChunkZombieSpawner::_physics_process(double delta) {
  if (!multiplayer_sync_ready) return;
  auto* body = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group("player_body"));
  if (!body) return;
  // chunk_to_corner adds player_offset, so it has to come off before the way back.
  const Vector2i chunk = position_to_chunk(body->get_global_position() - player_offset);
  if (chunk != last_player_chunk) {
    _update_spawn_chunks(chunk);
    last_player_chunk = chunk;
  }
  // The timer stands still while no chunk is owned here.
  if (my_owned_chunks.empty()) return;
  spawn_timer += delta;
  if (spawn_timer >= zombie_spawn_rate) {
    _spawn_zombies_in_active_chunks();
    spawn_timer = 0;
  }
}

// With a radius of 1 the window is 3 by 3, nine chunks. A chunk that stays in the window is
// skipped, so it keeps its count and its zombies.
void ChunkZombieSpawner::_update_spawn_chunks(Vector2i centre) {
  std::set<std::string> required;
  for (int dy = -spawn_radius_chunks; dy <= spawn_radius_chunks; ++dy)
    for (int dx = -spawn_radius_chunks; dx <= spawn_radius_chunks; ++dx) {
      const Vector2i c{centre.x + dx, centre.y + dy};
      const std::string key = ZombieSpawnManager::chunk_key(c);
      required.insert(key);
      if (active_spawn_chunks.count(key)) continue;
      active_spawn_chunks[key] = c;
      zombies_by_chunk[key] = 0;
      chunk_owners[key] = _get_chunk_owner(key);
      update_owned(key);
      if (chunk_owners[key] == own_id()) (void)_spawn_initial_zombies_in_chunk(key);
    }
  // Collected first, as erasing from active_spawn_chunks while walking it would invalidate the
  // iterator.
  std::vector<std::string> gone;
  for (const auto& [key, coords] : active_spawn_chunks)
    if (!required.count(key)) gone.push_back(key);
  for (const std::string& key : gone) {
    // Must come before the erasures, which drop the owner it asks for. Zombies in a chunk of
    // another owner are left standing until a removal is announced.
    if (chunk_owners[key] == own_id()) _despawn_zombies_in_chunk(key);
    active_spawn_chunks.erase(key);
    zombies_by_chunk.erase(key);
    chunk_owners.erase(key);
    my_owned_chunks.erase(key);
  }
}

// Takes the key by value, because the routine outlives the caller's string. The 0.1 second wait
// spreads the spawns over time, and _spawn_zombie_in_chunk checks the chunk afresh after each one,
// so nothing more appears once it has left the window or changed owner.
Routine<> ChunkZombieSpawner::_spawn_initial_zombies_in_chunk(std::string key) {
  const int n = int(get_tree()->rng().randi_range(min_zombies_per_chunk, max_zombies_per_chunk));
  for (int i = 0; i < n; ++i) {
    if (local_zombie_count >= max_zombies_per_peer) continue;
    _spawn_zombie_in_chunk(key);
    co_await get_tree()->wait(0.1);
  }
}

void ChunkZombieSpawner::_spawn_zombies_in_active_chunks() {
  if (local_zombie_count >= max_zombies_per_peer) return;
  RandomNumberGenerator& rng = get_tree()->rng();
  // Walks a copy, since each spawn emits zombie_spawned and a handler could change the map under
  // the loop.
  for (const auto& [key, coords] : std::map<std::string, Vector2i>(my_owned_chunks)) {
    if (local_zombie_count >= max_zombies_per_peer) break;
    const int count = zombies_by_chunk[key];
    // Below the minimum a chunk gains one zombie at each turn; from there to the maximum it has a
    // one in ten chance. With the defaults, a chunk holding 3 to 7 gains one about every five
    // seconds on average.
    if (count < min_zombies_per_chunk)
      _spawn_zombie_in_chunk(key);
    else if (count < max_zombies_per_chunk && rng.randf() < 0.1)
      _spawn_zombie_in_chunk(key);
  }
}

// Returns null, with no count changed, unless the chunk is active and owned here, the sync is done
// and this peer is under its limit. The loops that wait between spawns depend on these checks.
Node2D* ChunkZombieSpawner::_spawn_zombie_in_chunk(const std::string& key, bool takeover) {
  auto chunk = active_spawn_chunks.find(key);
  if (chunk == active_spawn_chunks.end() || chunk_owners[key] != own_id() || !multiplayer_sync_ready ||
      local_zombie_count >= max_zombies_per_peer)
    return nullptr;
  const Vector2i c = chunk->second;
  // The running total is part of the seed, so successive spawns in one chunk draw from different
  // seeds.
  RandomNumberGenerator rng(hash_fnv1a_32(fmt::format("{}_{}_{}", c.x, c.y, total_zombies_spawned)));
  // With the defaults the offset runs from -512 to 512 across and from 0 to 512 down from the
  // chunk's top corner.
  const double half_w = chunk_size.x * isometric_scale.x / 2;
  const double x = rng.randf_range(-half_w, half_w);
  const double y = rng.randf_range(0.0, chunk_size.y * isometric_scale.y);
  const Vector2 position = chunk_to_corner(c) + Vector2(float(x), float(y));
  // Peer 7's first zombie is "7_0". The own id in front keeps peers from giving out the same id,
  // and receivers compare it with the sender.
  const std::string id = fmt::format("{}_{}", own_id(), total_zombies_spawned);
  if (!takeover) ++local_zombie_count;
  ++total_zombies_spawned;
  ++zombies_by_chunk[key];
  Node2D* zombie = _spawn_zombie_local(position, own_id(), key, id, true);
  // Sent after the local spawn, so the copy that runs on this peer finds the id listed and does
  // not count it again.
  rpc("_sync_spawn_zombie", position, int64_t(own_id()), key, id);
  if (debug_enabled) log(fmt::format("Zumbi spawnado por {} | ID: {} | Chunk: {}", own_id(), id, key));
  return zombie;
}

Routine<> ChunkZombieSpawner::_respawn_chunk_as_new_owner(std::string key) {
  if (local_zombie_count >= max_zombies_per_peer) co_return;
  // Worked out once before the loop: a minimum of 3 with 1 zombie left makes 2 turns.
  const int missing = min_zombies_per_chunk - zombies_by_chunk[key];
  for (int i = 0; i < missing; ++i) {
    if (local_zombie_count >= max_zombies_per_peer) break;
    _spawn_zombie_in_chunk(key, true);
    co_await get_tree()->wait(0.1);
  }
}

// --- creation and removal ---

Node2D* ChunkZombieSpawner::_spawn_zombie_local(Vector2 position, int authority, const std::string& key,
                                                const std::string& id, bool own) {
  // The unique_ptr keeps ownership until add_child_node, so a scene whose root is not a Node2D is
  // freed on the early return.
  std::unique_ptr<Node> node = content().instantiate(zombie_scene);
  auto* zombie = dynamic_cast<Node2D*>(node.get());
  if (!zombie) {
    print_error("[ZombieManager] cena \"{}\" não disponível", zombie_scene);
    return nullptr;
  }
  // Position, name and authority are set before the node joins the tree, so it enters with them in
  // place.
  zombie->set_position(position);
  zombie->set_name("Zombie_" + id);
  zombie->set_multiplayer_authority(authority);
  // Falls back from the given container to the current scene, then to the root.
  Node* parent = zombie_container.get();
  if (!parent) parent = get_tree()->get_current_scene();
  if (!parent) parent = get_tree()->get_root();
  // A zombie of that name on its way out gives its name up now.
  if (auto* old = dynamic_cast<Node2D*>(parent->get_node_or_null(NodePath("Zombie_" + id)))) detach_and_free(old);
  parent->add_child_node(std::move(node));
  if (zombie->has_method("set_zombie_id")) zombie->call("set_zombie_id", {Variant(id)});
  if (zombie->has_signal("died"))
    if (auto* z = dynamic_cast<Zombie*>(zombie))
      z->died.connect(this, [this, zombie, key, id] { _on_zombie_died(zombie, key, id); });
  // Listed before zombie_spawned is emitted, so a handler can already find the zombie by its id.
  spawned_zombies[key][id] = zombie;
  if (own && zombie->has_method("set_is_mine")) zombie->call("set_is_mine", {Variant(true)});
  zombie_spawned.emit(zombie, key);
  return zombie;
}

// Takes the node out of the tree at once but destroys it later, because the removal may be running
// inside the zombie's own died signal. The first node of a batch schedules the clearing, and later
// ones join it.
void ChunkZombieSpawner::detach_and_free(Node2D* zombie) {
  Node* parent = zombie ? zombie->get_parent() : nullptr;
  if (!parent) return;
  std::unique_ptr<Node> owned = parent->remove_child(zombie);
  if (!owned) return;
  if (detached_.empty()) call_deferred([this] { detached_.clear(); });
  detached_.push_back(std::move(owned));
}

// Pass counted as true when the caller has already settled local_zombie_count; otherwise it is
// lowered here for an own zombie. The chunk's count is left to the caller. Returns false for an
// unknown id or key, so a repeated removal does nothing.
bool ChunkZombieSpawner::_remove_zombie_local(const std::string& id, const std::string& key, bool counted) {
  auto chunk = spawned_zombies.find(key);
  if (chunk == spawned_zombies.end()) return false;
  auto it = chunk->second.find(id);
  if (it == chunk->second.end()) return false;
  if (Node2D* zombie = it->second.get()) {
    if (!counted && is_mine(zombie)) local_zombie_count = std::max(0, local_zombie_count - 1);
    detach_and_free(zombie);
  }
  // From here on id and key must not refer to strings inside the map, since the signal below still
  // uses them; callers pass copies.
  chunk->second.erase(it);
  if (chunk->second.empty()) spawned_zombies.erase(chunk);
  zombie_despawned.emit(id, key);
  return true;
}

void ChunkZombieSpawner::lower_count(const std::string& key) {
  if (auto it = zombies_by_chunk.find(key); it != zombies_by_chunk.end()) it->second = std::max(0, it->second - 1);
}

void ChunkZombieSpawner::_despawn_zombies_in_chunk(const std::string& key) {
  // The ids are copied because each removal erases from the list they come from, and the last one
  // erases the list itself.
  std::vector<std::string> ids;
  if (auto it = spawned_zombies.find(key); it != spawned_zombies.end())
    for (const auto& [id, ref] : it->second) ids.push_back(id);
  for (const std::string& id : ids) {
    local_zombie_count = std::max(0, local_zombie_count - 1);
    lower_count(key);
    _remove_zombie_local(id, key, true);
    rpc("_sync_despawn_zombie", id, key);
  }
  spawned_zombies.erase(key);
  zombies_by_chunk.erase(key);
  if (debug_enabled) log("Zumbis removidos do chunk: " + key);
}

void ChunkZombieSpawner::_on_zombie_died(Node2D* zombie, std::string key, std::string id) {
  // Without an id the zombie is looked up by its pointer; one that is not listed is ignored.
  if (id.empty()) {
    for (const auto& [k, list] : spawned_zombies)
      for (const auto& [i, ref] : list)
        if (ref.get() == zombie) {
          key = k;
          id = i;
        }
    if (id.empty()) return;
  }
  auto chunk = spawned_zombies.find(key);
  // A second died signal for the same zombie ends here, so the counts fall once.
  if (chunk == spawned_zombies.end() || !chunk->second.count(id)) return;
  if (is_mine(zombie)) {
    local_zombie_count = std::max(0, local_zombie_count - 1);
    lower_count(key);
    _remove_zombie_local(id, key, true);
    rpc("_sync_despawn_zombie", id, key);
  } else {
    // The chunk's count is not touched here: it falls when the announcement from the zombie's own
    // peer reaches _sync_despawn_zombie, which lowers it even if the zombie is already gone.
    _remove_zombie_local(id, key);
  }
}

void ChunkZombieSpawner::clear_all_zombies() {
  struct Known {
    std::string id, key;
    bool mine;
  };
  // Whose zombie it is gets noted while the entry still exists, as it is needed after the removal.
  std::vector<Known> all;
  for (const auto& [key, list] : spawned_zombies)
    for (const auto& [id, ref] : list)
      if (ref) all.push_back({id, key, is_mine(ref.get())});
  for (const Known& k : all) {
    _remove_zombie_local(k.id, k.key);
    if (k.mine && is_host) rpc("_sync_despawn_zombie", k.id, k.key);
  }
  log("Todos os zumbis foram removidos localmente.");
}

// --- the full sync ---

Routine<> ChunkZombieSpawner::_sync_existing_zombies_to_peer(int peer) {
  // Tested when the routine runs, so a caller that waited first gets the state of that moment.
  if (!is_host || !multiplayer_sync_ready) co_return;
  // One at a time: a second would only repeat what the first sends.
  if (!syncing_to_.insert(peer).second) co_return;
  log("Sincronizando zumbis com peer: " + std::to_string(peer));
  for (const auto& [key, coords] : active_spawn_chunks) {
    chunk_owners[key] = _get_chunk_owner(key);
    update_owned(key);
    // A chunk's count may pass the maximum while its first zombies still
    // come; the receiver takes counts within the maximum only.
    const int count = std::clamp(zombies_by_chunk[key], 0, max_zombies_per_chunk);
    // Chunk states go first because they carry the counts; the zombies that follow do not raise
    // them.
    rpc_id(peer, "_sync_chunk_state", key, coords, int64_t(count), int64_t(chunk_owners[key]));
  }
  struct Record {
    std::string id, key;
    Vector2 position;
    int authority;
  };
  // A snapshot, since zombies can come and go during the waits below. Entries whose node is gone
  // are left out.
  std::vector<Record> records;
  for (const auto& [key, list] : spawned_zombies)
    for (const auto& [id, ref] : list)
      if (Node2D* z = ref.get()) records.push_back({id, key, z->get_position(), z->get_multiplayer_authority()});
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    rpc_id(peer, "_sync_existing_zombie", r.position, int64_t(r.authority), r.key, r.id);
    // Pauses after records 0, 10, 20 and so on, so 25 zombies go out with three short waits.
    if (i % SYNC_PAUSE_EVERY == 0) co_await get_tree()->wait(0.01);
  }
  syncing_to_.erase(peer);
  // Must be the last message, as it makes the receiver start spawning and accept announcements.
  rpc_id(peer, "_complete_sync");
  log(fmt::format("Sync completo enviado para peer {} ({} zumbis)", peer, records.size()));
}

// --- receiving ---

bool ChunkZombieSpawner::from_host(const char* what) const {
  // Also false on the host itself, so the host takes no sync messages from anyone.
  if (sender() == host_id && host_id != own_id()) return true;
  refuse(fmt::format("{} recusado: remetente {} não é o host {}", what, sender(), host_id));
  return false;
}

void ChunkZombieSpawner::_request_full_sync(int64_t requester) {
  // A peer may ask for itself alone; otherwise one peer could have the whole sync sent to another.
  if (requester != sender()) {
    refuse(fmt::format("pedido de sync recusado: peer {} pediu pelo peer {}", sender(), requester));
    return;
  }
  if (is_host && multiplayer_sync_ready) (void)_sync_existing_zombies_to_peer(int(requester));
}

void ChunkZombieSpawner::_sync_chunk_state(const std::string& key, Vector2i coords, int64_t count, int64_t owner) {
  if (!from_host("estado de chunk")) return;
  // The key must be the very one its coordinates produce, so the two cannot point to different
  // chunks.
  if (!ZombieSpawnManager::valid_key(key) || key != ZombieSpawnManager::chunk_key(coords) || count < 0 || count > max_zombies_per_chunk || owner <= 0) {
    refuse("estado de chunk malformado recusado: " + key.substr(0, MAX_KEY_LENGTH));
    return;
  }
  active_spawn_chunks.emplace(key, coords);
  zombies_by_chunk[key] = int(count);
  chunk_owners[key] = int(owner);
  update_owned(key);
}

void ChunkZombieSpawner::_sync_existing_zombie(Vector2 position, int64_t authority, const std::string& key,
                                               const std::string& id) {
  if (!from_host("zumbi existente")) return;
  if (!ZombieSpawnManager::valid_zombie_id(id) || !ZombieSpawnManager::valid_key(key) || !position.is_finite() || id_prefix(id) != authority) {
    refuse("zumbi existente malformado recusado");
    return;
  }
  // The zombie may already be listed here; a second node would take over its entry.
  if (_zombie_exists(id)) return;
  _spawn_zombie_local(position, int(authority), key, id, false);
}

void ChunkZombieSpawner::_complete_sync() {
  if (!from_host("fim de sync")) return;
  if (is_host) return;
  // Lets spawn and despawn announcements through, which were dropped until now.
  waiting_full_sync = false;
  multiplayer_sync_ready = true;
  log("Sync completo recebido do host.");
}

void ChunkZombieSpawner::_sync_spawn_zombie(Vector2 position, int64_t authority, const std::string& key,
                                            const std::string& id) {
  if (!ZombieSpawnManager::valid_zombie_id(id) || !ZombieSpawnManager::valid_key(key) || !position.is_finite()) {
    refuse("anúncio de zumbi malformado recusado");
    return;
  }
  const int from = sender();
  // Peer 7 may announce a zombie with authority 7 and an id starting "7_", in a chunk that hashes
  // to 7. The owner is worked out from the key, so the chunk need not be active here.
  const char* why = authority != from        ? "a autoridade não é o remetente"
                    : id_prefix(id) != from    ? "o id não é do remetente"
                    : _get_chunk_owner(key) != from ? "o remetente não é o dono do chunk"
                                               : nullptr;
  if (why) {
    refuse(fmt::format("anúncio de zumbi {} do peer {} no chunk {} recusado: {}", id, from, key, why));
    return;
  }
  // Dropped while the sync is pending; the host's records bring the zombies it knows, with the
  // counts.
  if (waiting_full_sync && !is_host) return;
  if (_zombie_exists(id)) return;
  // Unlike _sync_existing_zombie, this raises the count, as no chunk state came with the zombie.
  ++zombies_by_chunk[key];
  _spawn_zombie_local(position, int(authority), key, id, false);
}

void ChunkZombieSpawner::_sync_despawn_zombie(const std::string& id, const std::string& key) {
  if (!ZombieSpawnManager::valid_zombie_id(id) || !ZombieSpawnManager::valid_key(key)) {
    refuse("remoção de zumbi malformada recusada");
    return;
  }
  const int from = sender();
  // The remover's own copy: it has removed and counted it already.
  if (from == own_id()) return;
  const Node2D* known = find_zombie(id);
  // The chunk's owner, the host, or the peer whose zombie it is.
  if (from != _get_chunk_owner(key) && from != host_id && !(known && known->get_multiplayer_authority() == from)) {
    refuse(fmt::format("remoção de zumbi {} recusada: remetente {}", id, from));
    return;
  }
  if (waiting_full_sync && !is_host) return;
  // lower_count stops at zero and ignores a chunk without a count, so a removal for a chunk not
  // tracked here does no harm to the numbers.
  lower_count(key);
  _remove_zombie_local(id, key);
}

}  // namespace game
