// The spawn manager's remote calls, death reports, counts, clearing and the
// late joiner's full sync.
#include <algorithm>
#include <cmath>
#include <regex>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "game/animals/chicken.h"
#include "game/zombie/chunk_debug_draw.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_spawn_manager.h"

namespace game {
using namespace engine;

namespace {
// Equals 1048576. take_count accepts 0 up to and including this value.
constexpr int64_t MAX_COUNT = 1 << 20;
// Announcements, counts, lists and the sync come from the host alone.
constexpr RpcConfig HOST_ALL{RpcCaller::HOST, true, RpcTransfer::RELIABLE};
// For the two calls that open and close a sync. They are addressed to the one peer being filled,
// since _begin_sync would wipe the entities of whoever received it.
constexpr RpcConfig HOST_ONE{RpcCaller::HOST, false, RpcTransfer::RELIABLE};
// Reports and requests: anyone may send, the receiver checks who.
constexpr RpcConfig TO_HOST{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
}  // namespace

// Registers fields, computed views, methods and remote calls under string names. The rpc and
// rpc_id calls below send by these same strings, so renaming a remote call means changing its
// binding and each place that sends it.
void ZombieSpawnManager::_bind_members(ClassInfo& info) {
  info.bind_field("max_zombies_global", &ZombieSpawnManager::max_zombies_global);
  info.bind_field("zombies_per_player", &ZombieSpawnManager::zombies_per_player);
  info.bind_field("max_chickens_global", &ZombieSpawnManager::max_chickens_global);
  info.bind_field("global_zombie_count", &ZombieSpawnManager::global_zombie_count);
  info.bind_field("global_chicken_count", &ZombieSpawnManager::global_chicken_count);
  info.bind_field("visual_debug_enabled", &ZombieSpawnManager::visual_debug_enabled);
  info.bind_field("debug_enabled", &ZombieSpawnManager::debug_enabled);
  info.bind_field("chunk_size", &ZombieSpawnManager::chunk_size);
  info.bind_field("isometric_scale", &ZombieSpawnManager::isometric_scale);
  info.bind_field("player_offset", &ZombieSpawnManager::player_offset);
  info.bind_field("despawn_distance_chunks", &ZombieSpawnManager::despawn_distance_chunks);
  info.bind_field("host_id", &ZombieSpawnManager::host_id);
  info.bind_field("is_host", &ZombieSpawnManager::is_host);
  // These bound properties have a getter only, and each read builds a fresh Dictionary or Array.
  // Changing the returned container leaves the manager's own state as it was.
  info.bind_property("_active_chunks", &ZombieSpawnManager::active_chunks_view);
  info.bind_property("_spawn_queue", &ZombieSpawnManager::spawn_queue_view);
  info.bind_property("spawned_zombies", &ZombieSpawnManager::spawned_zombies_view);
  info.bind_property("_constant_spawn_chunks_map", &ZombieSpawnManager::zombie_keys_view);
  info.bind_property("_constant_chicken_chunks_map", &ZombieSpawnManager::chicken_keys_view);
  info.bind_method("_count_nearby_players", &ZombieSpawnManager::_count_nearby_players);
  info.bind_method("_get_budget_for_chunk", &ZombieSpawnManager::_get_budget_for_chunk);
  info.bind_method("_get_density_for_chunk", &ZombieSpawnManager::_get_density_for_chunk);
  info.bind_method("_get_zombie_type_for_chunk", &ZombieSpawnManager::_get_zombie_type_for_chunk);
  info.bind_method("setup_visual_debug", &ZombieSpawnManager::setup_visual_debug);
  info.bind_method("toggle_visual_debug", &ZombieSpawnManager::toggle_visual_debug);
  info.bind_method("update_visual_debug", &ZombieSpawnManager::update_visual_debug);
  info.bind_method("clear_all_zombies", &ZombieSpawnManager::clear_all_zombies);
  info.bind_method("clear_all_chickens", &ZombieSpawnManager::clear_all_chickens);
  info.bind_rpc("_sync_spawn_zombie_typed", &ZombieSpawnManager::_sync_spawn_zombie_typed, HOST_ALL);
  info.bind_rpc("_sync_spawn_zombie", &ZombieSpawnManager::_sync_spawn_zombie, HOST_ALL);
  info.bind_rpc("_sync_spawn_chicken", &ZombieSpawnManager::_sync_spawn_chicken, HOST_ALL);
  info.bind_rpc("_sync_despawn_zombie", &ZombieSpawnManager::_sync_despawn_zombie, HOST_ALL);
  info.bind_rpc("_sync_despawn_chicken", &ZombieSpawnManager::_sync_despawn_chicken, HOST_ALL);
  info.bind_rpc("_report_zombie_death", &ZombieSpawnManager::_report_zombie_death, TO_HOST);
  info.bind_rpc("_report_chicken_death", &ZombieSpawnManager::_report_chicken_death, TO_HOST);
  info.bind_rpc("_sync_global_count", &ZombieSpawnManager::_sync_global_count, HOST_ALL);
  info.bind_rpc("_sync_global_chicken_count", &ZombieSpawnManager::_sync_global_chicken_count, HOST_ALL);
  info.bind_rpc("_sync_constant_spawn_chunks", &ZombieSpawnManager::_sync_constant_spawn_chunks, HOST_ALL);
  info.bind_rpc("_sync_constant_chicken_spawn_chunks", &ZombieSpawnManager::_sync_constant_chicken_spawn_chunks,
                HOST_ALL);
  info.bind_rpc("_begin_sync", &ZombieSpawnManager::_begin_sync, HOST_ONE);
  info.bind_rpc("_sync_existing_zombie_typed", &ZombieSpawnManager::_sync_existing_zombie_typed, HOST_ALL);
  info.bind_rpc("_sync_existing_zombie", &ZombieSpawnManager::_sync_existing_zombie, HOST_ALL);
  info.bind_rpc("_sync_existing_chicken", &ZombieSpawnManager::_sync_existing_chicken, HOST_ALL);
  info.bind_rpc("_complete_sync", &ZombieSpawnManager::_complete_sync, HOST_ONE);
  info.bind_rpc("_request_full_sync", &ZombieSpawnManager::_request_full_sync, TO_HOST);
}

// --- shapes ---

bool ZombieSpawnManager::valid_zombie_id(const std::string& id) {
  static const std::regex re("^[0-9]+_[0-9]+$");
  // The length is tested first, so the regex does not run on an overlong string. "1_42" passes;
  // "c1_42" and "1_" do not.
  return id.size() <= 32 && std::regex_match(id, re);
}
// The leading "c" keeps the two id shapes apart, so no string is valid as both a zombie and a
// chicken id.
bool ZombieSpawnManager::valid_chicken_id(const std::string& id) {
  static const std::regex re("^c[0-9]+_[0-9]+$");
  return id.size() <= 32 && std::regex_match(id, re);
}
bool ZombieSpawnManager::valid_key(const std::string& key) {
  static const std::regex re("^-?[0-9]+_-?[0-9]+$");
  // 24 characters hold the longest pair of 32-bit coordinates: "-2147483648_-2147483648" has 23. A
  // key such as "-3_12" passes, and "3" alone does not.
  return key.size() <= 24 && std::regex_match(key, re);
}
bool ZombieSpawnManager::valid_kind(const std::string& kind) {
  return !kind.empty() && kind.size() <= MAX_KIND_LENGTH &&
         std::all_of(kind.begin(), kind.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Takes integer vectors as they are, converts float vectors and skips other types without failing
// the list. The limit counts accepted entries, so skipped ones do not use it up.
std::vector<Vector2i> ZombieSpawnManager::read_chunk_list(const Array& list) {
  std::vector<Vector2i> out;
  // Drops the fraction toward zero and clamps to a million either way before the cast, because
  // converting an out-of-range double to int32_t is undefined. (3.9, -2.7) becomes (3, -2).
  auto cut = [](double v) { return int32_t(std::clamp(std::trunc(v), -1e6, 1e6)); };
  for (const Variant& v : list) {
    if (out.size() >= MAX_CHUNK_LIST) break;
    if (v.get_type() == VariantType::VECTOR2I) {
      out.push_back(v.as_vector2i());
    } else if (v.get_type() == VariantType::VECTOR2) {
      const Vector2 f = v.as_vector2();
      // NaN would pass through the clamp unchanged and reach the integer cast, so a vector with a
      // non-finite part is left out.
      if (std::isfinite(f.x) && std::isfinite(f.y)) out.emplace_back(cut(f.x), cut(f.y));
    }
  }
  return out;
}

Array ZombieSpawnManager::write_chunk_list(const std::vector<Vector2i>& list) {
  Array out;
  for (Vector2i c : list) out.emplace_back(c);
  return out;
}

// Meaningful while a remote call is being handled, which is where the authority checks in this
// file use it.
int ZombieSpawnManager::sender() const { return get_multiplayer()->get_remote_sender_id(); }

bool ZombieSpawnManager::connected(int peer) const {
  const auto peers = get_multiplayer()->get_peers();
  return std::find(peers.begin(), peers.end(), peer) != peers.end();
}

bool ZombieSpawnManager::announced_by_host(int64_t authority, const char* what) {
  if (authority == sender()) return true;
  print_warning("[ZombieManager] {} recusado: autoridade {} não é o remetente {}", what, authority, sender());
  return false;
}

// Returns true when the caller must stop: the call was stored for later, or dropped because no
// sync has begun. It returns false when the caller should go on. Callers check the arguments
// first, so malformed calls are not stored.
bool ZombieSpawnManager::hold_live(std::function<void()> call) {
  if (is_host || (multiplayer_sync_ready && !_sync_in_progress)) return false;
  // Waiting for its first sync: the snapshot brings what exists.
  if (_sync_in_progress) held_.push_back(std::move(call));
  return true;
}

// --- live calls ---

void ZombieSpawnManager::_sync_spawn_zombie_typed(Vector2 pos, int64_t authority, const std::string& key,
                                                  const std::string& id, const std::string& kind) {
  if (!valid_zombie_id(id) || !valid_key(key) || !valid_kind(kind) || !pos.is_finite()) {
    print_warning("[ZombieManager] anúncio de zumbi malformado recusado");
    return;
  }
  // Runs again when a held call is replayed. The replay happens inside the host's _complete_sync
  // call, so the sender is still the host and the test gives the same answer.
  if (!announced_by_host(authority, "anúncio de zumbi")) return;
  // The lambda copies its arguments, since the references received here do not outlive this call,
  // and it re-enters the same method. On replay the duplicate checks below run against the
  // registry the sync has just filled.
  if (hold_live([=, this] { _sync_spawn_zombie_typed(pos, authority, key, id, kind); })) return;
  // A repeated announcement of a known id creates nothing. It only asks the existing node, if it
  // has the method, to make sure its colours are set.
  if (Node2D* known = find_zombie(id)) {
    if (known->has_method("ensure_colors_initialized")) known->call_deferred_named("ensure_colors_initialized");
    return;
  }
  // Covers an id that is still indexed although find_zombie gave no node. Spawning here would
  // register the same id twice.
  if (_zombie_id_to_chunk.count(id)) return;
  _spawn_zombie_local(pos, int(authority), key, id, kind, false);
}

void ZombieSpawnManager::_sync_spawn_zombie(Vector2 pos, int64_t authority, const std::string& key,
                                            const std::string& id) {
  // The typed call checks the key, and refuses it with its line.
  _sync_spawn_zombie_typed(pos, authority, key, id, valid_key(key) ? _get_zombie_type_for_chunk(key) : "civil");
}

void ZombieSpawnManager::_sync_spawn_chicken(Vector2 pos, int64_t authority, const std::string& key,
                                             const std::string& id) {
  if (!valid_chicken_id(id) || !valid_key(key) || !pos.is_finite()) {
    print_warning("[ZombieManager] anúncio de galinha malformado recusado");
    return;
  }
  if (!announced_by_host(authority, "anúncio de galinha")) return;
  if (hold_live([=, this] { _sync_spawn_chicken(pos, authority, key, id); })) return;
  // An entity spawned during a sync may arrive both as a record and as a held announcement. The
  // second one ends here.
  if (_chicken_id_to_chunk.count(id)) return;
  _spawn_chicken_local(pos, int(authority), key, id, false);
}

void ZombieSpawnManager::_sync_despawn_zombie(const std::string& id, const std::string& key) {
  if (!valid_zombie_id(id) || !valid_key(key)) {
    print_warning("[ZombieManager] remoção de zumbi malformada recusada");
    return;
  }
  // Holding despawns matters as much as holding spawns: run too early, this would find nothing to
  // remove, and the snapshot's record would then bring the dead zombie back.
  if (hold_live([=, this] { _sync_despawn_zombie(id, key); })) return;
  _remove_zombie_local(id, key);
}

void ZombieSpawnManager::_sync_despawn_chicken(const std::string& id, const std::string& key) {
  if (!valid_chicken_id(id) || !valid_key(key)) {
    print_warning("[ZombieManager] remoção de galinha malformada recusada");
    return;
  }
  if (hold_live([=, this] { _sync_despawn_chicken(id, key); })) return;
  _remove_chicken_local(id, key);
}

// --- removal and reports ---

namespace {
// Shared by zombies and chickens. It looks in the given chunk only, and on a miss returns false
// with both maps untouched.
template <class Reg, class Index>
bool remove_from(Reg& reg, Index& index, const std::string& id, const std::string& key,
                 ZombieSpawnManager::Entry& out) {
  auto c = reg.find(key);
  if (c == reg.end()) return false;
  auto it = std::find_if(c->second.begin(), c->second.end(), [&](const auto& e) { return e.id == id; });
  if (it == c->second.end()) return false;
  // Copied out before the erase, so the caller still holds a reference to the node once its
  // registry slot is gone.
  out = *it;
  c->second.erase(it);
  // Chunks with no entities are dropped, so the key must not be used through the registry after
  // the last removal. Loops over the registry that remove entries have to allow for this.
  if (c->second.empty()) reg.erase(c);
  index.erase(id);
  return true;
}
}  // namespace

bool ZombieSpawnManager::_remove_zombie_local(const std::string& id, const std::string& key) {
  Entry e;
  if (!remove_from(spawned_zombies, _zombie_id_to_chunk, id, key, e)) {
    if (debug_enabled) log("Aviso: tentativa de remover zumbi inexistente: " + id);
    return false;
  }
  // The registry and index are already clean here, so a lookup made while the node is being
  // detached no longer finds the id.
  detach_and_free(e.node.get());
  if (is_host) {
    // Floored at zero because the tracked number may have drifted below the registry's size. Other
    // peers skip this block and wait for the host's count.
    global_zombie_count = std::max<int64_t>(global_zombie_count - 1, 0);
    rpc("_sync_global_count", global_zombie_count);
  }
  return true;
}

bool ZombieSpawnManager::_remove_chicken_local(const std::string& id, const std::string& key) {
  Entry e;
  if (!remove_from(spawned_chickens, _chicken_id_to_chunk, id, key, e)) {
    if (debug_enabled) log("Aviso: tentativa de remover galinha inexistente: " + id);
    return false;
  }
  detach_and_free(e.node.get());
  if (is_host) {
    global_chicken_count = std::max<int64_t>(global_chicken_count - 1, 0);
    rpc("_sync_global_chicken_count", global_chicken_count);
  }
  return true;
}

void ZombieSpawnManager::zombie_died(Zombie* zombie, const std::string& key, const std::string& id) {
  entity_died(zombie, key, id, true);
}
void ZombieSpawnManager::chicken_died(Chicken* chicken, const std::string& key, const std::string& id) {
  entity_died(static_cast<Node*>(chicken), key, id, false);
}

// Works out the missing id and key, then either removes and announces (host) or reports (other
// peers). Sources are tried in order: the argument, the node's getter, its metadata, a zombie's
// name, and last a search of the registry by node pointer.
void ZombieSpawnManager::entity_died(Node* node, std::string key, std::string id, bool zombie) {
  if (id.empty() && node) {
    const char* getter = zombie ? "get_zombie_id" : "get_chicken_id";
    if (node->has_method(getter)) id = node->call(getter).as_string();
    if (id.empty()) id = node->get_meta(zombie ? "zombie_id" : "chicken_id", "").as_string();
    const std::string name = node->get_name();
    // Takes everything after the first underscore, which suits ids that contain one themselves:
    // "Zombie_1_42" gives "1_42". Chickens do not use this fallback.
    if (id.empty() && zombie && name.find('_') != std::string::npos) id = name.substr(name.find('_') + 1);
  }
  if (key.empty() && node) {
    if (node->has_method("get_chunk_key")) key = node->call("get_chunk_key").as_string();
    if (key.empty()) key = node->get_meta("chunk_key", "").as_string();
  }
  // Slowest source, walking every entry, so it runs only if something is still missing. It fills
  // just the empty value and keeps one that was already found.
  if ((id.empty() || key.empty()) && node)
    for (const auto& [k, list] : zombie ? spawned_zombies : spawned_chickens)
      for (const Entry& e : list)
        if (e.node.get() == node) {
          if (id.empty()) id = e.id;
          if (key.empty()) key = k;
        }
  if (id.empty()) {
    if (debug_enabled) log(zombie ? "Aviso: zombie_died chamado sem ID válido." : "Aviso: chicken_died chamado sem ID válido.");
    return;
  }
  if (is_host) {
    // The despawn is announced only if this call really removed the entity. A second death report
    // for the same id fails the removal and sends nothing.
    if (zombie ? _remove_zombie_local(id, key) : _remove_chicken_local(id, key))
      rpc(zombie ? "_sync_despawn_zombie" : "_sync_despawn_chicken", id, key);
    return;
  }
  // The local node stays in place until the host's despawn comes back. The key may still be empty
  // here, since the host looks up the chunk by id.
  rpc_id(int(host_id), zombie ? "_report_zombie_death" : "_report_chicken_death", id, key);
}

void ZombieSpawnManager::_report_zombie_death(const std::string& id, const std::string& key) {
  if (!is_host) return;
  Node2D* node = find_zombie(id);
  // A death counts only when it comes from the peer that holds authority over the node. An id that
  // is unknown or already removed ends here too, so a repeated report does not lower the count
  // twice.
  if (!node || node->get_multiplayer_authority() != sender()) {
    // The id has not been checked for shape at this point, so the log line takes 32 characters at
    // most.
    print_warning("[ZombieManager] relato de morte de zumbi recusado de {}: {}", sender(), id.substr(0, 32));
    return;
  }
  // Must be a copy: _remove_zombie_local erases this index entry, and a reference would dangle by
  // the time the despawn is sent. A wrong key in the report is only logged, and the removal goes
  // by the host's own record.
  const std::string real = _zombie_id_to_chunk[id];
  if (real != key) print_warning("[ZombieManager] relato de morte com chunk errado: {} (é {})", key.substr(0, 24), real);
  _remove_zombie_local(id, real);
  rpc("_sync_despawn_zombie", id, real);
}

void ZombieSpawnManager::_report_chicken_death(const std::string& id, const std::string& key) {
  if (!is_host) return;
  Node2D* node = find_chicken(id);
  if (!node || node->get_multiplayer_authority() != sender()) {
    print_warning("[ZombieManager] relato de morte de galinha recusado de {}: {}", sender(), id.substr(0, 32));
    return;
  }
  // As with zombies, the host's index decides the chunk and the value is copied before the removal
  // erases it. Here a differing key is ignored without a warning.
  const std::string real = _chicken_id_to_chunk[id];
  (void)key;
  _remove_chicken_local(id, real);
  rpc("_sync_despawn_chicken", id, real);
}

// --- counts and lists ---

namespace {
// A count no host can have is refused, the old one kept.
bool take_count(int64_t n, int64_t& into, const char* what) {
  if (n < 0 || n > MAX_COUNT) {
    print_warning("[ZombieManager] contagem de {} recusada: {}", what, n);
    return false;
  }
  into = n;
  return true;
}
}  // namespace

// Applied at once even during a sync, unlike spawns and despawns. A count replaces the previous
// value and depends on no entity, so it needs no holding.
void ZombieSpawnManager::_sync_global_count(int64_t n) { take_count(n, global_zombie_count, "zumbis"); }
void ZombieSpawnManager::_sync_global_chicken_count(int64_t n) { take_count(n, global_chicken_count, "galinhas"); }

void ZombieSpawnManager::_sync_constant_spawn_chunks(const Array& list) {
  if (list.size() > MAX_CHUNK_LIST) print_warning("[ZombieManager] lista de chunks longa demais, cortada em {}", MAX_CHUNK_LIST);
  // Entries past the limit are dropped by read_chunk_list; the warning above only tells of it. An
  // empty list is valid and clears the chunks.
  constant_spawn_chunks = read_chunk_list(list);
  rebuild_key_sets();
  redraw_overlay();
}

void ZombieSpawnManager::_sync_constant_chicken_spawn_chunks(const Array& list) {
  if (list.size() > MAX_CHUNK_LIST) print_warning("[ZombieManager] lista de chunks longa demais, cortada em {}", MAX_CHUNK_LIST);
  constant_chicken_chunks = read_chunk_list(list);
  rebuild_key_sets();
  redraw_overlay();
}

void ZombieSpawnManager::send_counts(int peer) {
  if (peer) {
    rpc_id(peer, "_sync_global_count", global_zombie_count);
    rpc_id(peer, "_sync_global_chicken_count", global_chicken_count);
  } else {
    rpc("_sync_global_count", global_zombie_count);
    rpc("_sync_global_chicken_count", global_chicken_count);
  }
}

void ZombieSpawnManager::send_chunk_lists(int peer) {
  const Array z = write_chunk_list(constant_spawn_chunks), c = write_chunk_list(constant_chicken_chunks);
  if (peer) {
    rpc_id(peer, "_sync_constant_spawn_chunks", z);
    rpc_id(peer, "_sync_constant_chicken_spawn_chunks", c);
  } else {
    rpc("_sync_constant_spawn_chunks", z);
    rpc("_sync_constant_chicken_spawn_chunks", c);
  }
}

int64_t ZombieSpawnManager::_count_all_zombies() const {
  int64_t n = 0;
  for (const auto& [k, list] : spawned_zombies) n += int64_t(list.size());
  return n;
}
int64_t ZombieSpawnManager::_count_all_chickens() const {
  int64_t n = 0;
  for (const auto& [k, list] : spawned_chickens) n += int64_t(list.size());
  return n;
}

// Cleans orphans before counting, because each removal also lowers the tracked number. With 12
// tracked but 10 registered, 2 of them removable orphans, the cleanup gives 10 tracked and 8 real,
// and the count is then corrected to 8 and sent.
void ZombieSpawnManager::_verify_global_count() {
  if (!is_host) return;
  _cleanup_orphan_zombies();
  const int64_t real = _count_all_zombies();
  if (real != global_zombie_count) {
    log(fmt::format("AVISO: contagem inconsistente! Real: {} | Rastreada: {}. Corrigindo.", real, global_zombie_count));
    global_zombie_count = real;
    rpc("_sync_global_count", global_zombie_count);
  }
  const int64_t limit = _get_global_player_limit();
  if (debug_enabled && global_zombie_count > limit)
    log(fmt::format("ALERTA: Excedeu limite por jogador! {} > {}", global_zombie_count, limit));
}

// Compares without any orphan cleanup, so only the number can change here, not the chickens.
void ZombieSpawnManager::_verify_global_chicken_count() {
  if (!is_host) return;
  const int64_t real = _count_all_chickens();
  if (real == global_chicken_count) return;
  log(fmt::format("AVISO: contagem de galinhas inconsistente! Real: {} | Rastreada: {}. Corrigindo.", real,
                  global_chicken_count));
  global_chicken_count = real;
  rpc("_sync_global_chicken_count", global_chicken_count);
}

void ZombieSpawnManager::_cleanup_orphan_zombies() {
  if (!is_host) return;
  // Keys are gathered first because removing a chunk's last zombie erases its map entry, which
  // would invalidate the iterator of a loop over the registry.
  std::vector<std::string> orphans;
  for (const auto& [key, list] : spawned_zombies)
    if (!_active_chunks.count(key)) orphans.push_back(key);
  for (const std::string& key : orphans) {
    int removed = 0;
    // Walks a copy of the list for the same reason: _remove_zombie_local erases from the original
    // and may erase the whole chunk.
    for (Entry e : std::vector<Entry>(spawned_zombies[key])) {
      // A zombie that has wandered near a player survives although its chunk is inactive. An entry
      // without a node is not spared by this test and goes on to removal.
      if (e.node && _entity_is_near_any_player(e.node.get())) continue;
      if (_remove_zombie_local(e.id, key)) {
        rpc("_sync_despawn_zombie", e.id, key);
        ++removed;
      }
    }
    if (debug_enabled && removed)
      log(fmt::format("Limpando zumbis órfãos no chunk inativo: {} ({} zumbis removidos)", key, removed));
    if (auto it = spawned_zombies.find(key); it != spawned_zombies.end() && it->second.empty()) spawned_zombies.erase(it);
  }
}

// On the host the counts are verified first, so printing can itself remove orphans and send
// corrected numbers. Other peers print what they were last told.
void ZombieSpawnManager::_print_zombie_count() {
  if (is_host) {
    _verify_global_count();
    _verify_global_chicken_count();
  }
  const size_t bodies = get_tree()->get_node_count_in_group("player_body");
  print("[ZombieManager] === Jogadores: {} | Zumbis: {}/{} | Galinhas: {}/{} | Reserva/jogador: {} ===", bodies,
             global_zombie_count, max_zombies_global, global_chicken_count, max_chickens_global, zombies_per_player);
  if (debug_enabled)
    for (const auto& [key, list] : spawned_zombies)
      print("[ZombieManager]   chunk {} → {} zumbis  [densidade {:.1f}×]", key, list.size(), _get_density_for_chunk(key));
}

// Nodes are detached while the lists stay intact, and the registry and index are emptied together
// afterwards.
void ZombieSpawnManager::clear_all_zombies() {
  for (auto& [key, list] : spawned_zombies)
    for (Entry& e : list) detach_and_free(e.node.get());
  spawned_zombies.clear();
  _zombie_id_to_chunk.clear();
  // A client reaches this method through _begin_sync and skips this block: it empties only itself,
  // and its count stays until the host sends one.
  if (is_host) {
    global_zombie_count = 0;
    rpc("_sync_global_count", int64_t(0));
  }
  log("Todos os zumbis removidos");
}

void ZombieSpawnManager::clear_all_chickens() {
  for (auto& [key, list] : spawned_chickens)
    for (Entry& e : list) detach_and_free(e.node.get());
  spawned_chickens.clear();
  _chicken_id_to_chunk.clear();
  if (is_host) {
    global_chicken_count = 0;
    rpc("_sync_global_chicken_count", int64_t(0));
  }
  log("Todas as galinhas removidas");
}

// --- full sync ---

void ZombieSpawnManager::_request_full_sync(int64_t peer) {
  if (!is_host || !multiplayer_sync_ready) return;
  // A peer may ask only for itself. Otherwise one peer could make the host wipe and refill
  // another.
  if (peer != sender()) {
    print_warning("[ZombieManager] pedido de sync recusado: {} pediu por {}", sender(), peer);
    return;
  }
  (void)_sync_existing_zombies_to_peer(int(peer));
}

// Sends one peer a snapshot taken at the start, spread over frames. Spawns and despawns that
// happen while it runs reach the peer as live calls, which it holds and replays at the end. A
// zombie that dies halfway is therefore still sent as a record and then removed by its held
// despawn.
Routine<> ZombieSpawnManager::_sync_existing_zombies_to_peer(int peer) {
  if (!is_host || !multiplayer_sync_ready) co_return;
  if (!connected(peer)) {
    log("Peer " + std::to_string(peer) + " não conectado, pulando sync.");
    co_return;
  }
  // One at a time: a second would clear what the first is sending.
  if (!syncing_to_.insert(peer).second) {
    log("Sync com peer " + std::to_string(peer) + " já em andamento, pedido ignorado.");
    co_return;
  }
  log("Iniciando sync com peer: " + std::to_string(peer));
  // Has to precede the records, since the peer refuses them while no sync is in progress.
  rpc_id(peer, "_begin_sync");
  struct Record {
    std::string id, key, kind;
    Vector2 pos;
    int authority;
    // Keeps the node alive across the frames waited below, even if it is removed from the registry
    // meanwhile.
    Ref<Node2D> node;
  };
  std::vector<Record> zombies, chickens;
  for (const auto& [key, list] : spawned_zombies)
    for (const Entry& e : list)
      if (Node2D* n = e.node.get()) {
        // Nodes that are not a Zombie still need a kind that valid_kind accepts, hence the
        // fallback.
        auto* z = dynamic_cast<Zombie*>(n);
        zombies.push_back({e.id, key, z ? z->zombie_type : "civil", n->get_position(), n->get_multiplayer_authority(), n});
      }
  for (const auto& [key, list] : spawned_chickens)
    for (const Entry& e : list)
      if (Node2D* n = e.node.get()) chickens.push_back({e.id, key, "", n->get_position(), n->get_multiplayer_authority(), n});
  // The inner bound stops at the real size. 20 zombies give batches starting at 0, 8 and 16, the
  // last holding 4, and with two frames after each this loop spans 6 frames.
  for (size_t i = 0; i < zombies.size(); i += BATCH_SIZE) {
    for (size_t j = i; j < std::min(zombies.size(), i + BATCH_SIZE); ++j) {
      const Record& r = zombies[j];
      rpc_id(peer, "_sync_existing_zombie_typed", r.pos, int64_t(r.authority), r.key, r.id, r.kind);
    }
    co_await get_tree()->next_frame();
    co_await get_tree()->next_frame();
  }
  // A separate pass after all zombie records, so the peer has been told of a zombie before its
  // colours are sent.
  for (size_t i = 0; i < zombies.size(); i += BATCH_SIZE) {
    for (size_t j = i; j < std::min(zombies.size(), i + BATCH_SIZE); ++j)
      if (Node2D* n = zombies[j].node.get(); n && n->has_method("sync_colors_to_peer"))
        n->call("sync_colors_to_peer", {Variant(int64_t(peer))});
    co_await get_tree()->next_frame();
  }
  for (size_t i = 0; i < chickens.size(); i += BATCH_SIZE) {
    for (size_t j = i; j < std::min(chickens.size(), i + BATCH_SIZE); ++j) {
      const Record& r = chickens[j];
      rpc_id(peer, "_sync_existing_chicken", r.pos, int64_t(r.authority), r.key, r.id);
    }
    co_await get_tree()->next_frame();
  }
  // Erased before the host test, so the peer is not left marked as busy if this peer lost the host
  // role during the waits.
  syncing_to_.erase(peer);
  if (!is_host) co_return;
  // Ends the record window and releases the held calls. Counts and chunk lists follow it, so the
  // peer finishes with the host's numbers at this moment rather than those from the start of the
  // sync.
  rpc_id(peer, "_complete_sync");
  send_counts(peer);
  send_chunk_lists(peer);
  log("Sync concluído para peer: " + std::to_string(peer));
}

// May also arrive at a peer that was already in sync. Its entities are then discarded and rebuilt
// from the records.
void ZombieSpawnManager::_begin_sync() {
  if (is_host) return;
  log("Cliente: iniciando sync, limpando entidades locais.");
  // Calls held for an earlier sync describe changes that the new snapshot already includes, so
  // they are dropped, not replayed.
  held_.clear();
  clear_all_zombies();
  clear_all_chickens();
  _sync_in_progress = true;
  waiting_full_sync = false;
}

void ZombieSpawnManager::_sync_existing_zombie_typed(Vector2 pos, int64_t authority, const std::string& key,
                                                     const std::string& id, const std::string& kind) {
  // A host passes this test without a running sync, so for it the duplicate check below is what
  // stops a known entity from being created again.
  if (!records_allowed()) {
    print_warning("[ZombieManager] registro de zumbi fora de um sync recusado");
    return;
  }
  if (_zombie_id_to_chunk.count(id)) return;
  // The authority need only be positive, not equal to the sender, because a record describes an
  // entity that any peer may control.
  if (!valid_zombie_id(id) || !valid_key(key) || !valid_kind(kind) || !pos.is_finite() || authority <= 0) {
    print_warning("[ZombieManager] registro de zumbi malformado recusado");
    return;
  }
  _spawn_zombie_local(pos, int(authority), key, id, kind, false);
}

// Form without a kind: it is looked up in this peer's own chunk tables. A malformed key skips that
// lookup and is left for the typed call to refuse.
void ZombieSpawnManager::_sync_existing_zombie(Vector2 pos, int64_t authority, const std::string& key,
                                               const std::string& id) {
  _sync_existing_zombie_typed(pos, authority, key, id, valid_key(key) ? _get_zombie_type_for_chunk(key) : "civil");
}

void ZombieSpawnManager::_sync_existing_chicken(Vector2 pos, int64_t authority, const std::string& key,
                                                const std::string& id) {
  if (!records_allowed()) {
    print_warning("[ZombieManager] registro de galinha fora de um sync recusado");
    return;
  }
  if (_chicken_id_to_chunk.count(id)) return;
  if (!valid_chicken_id(id) || !valid_key(key) || !pos.is_finite() || authority <= 0) {
    print_warning("[ZombieManager] registro de galinha malformado recusado");
    return;
  }
  _spawn_chicken_local(pos, int(authority), key, id, false);
}

void ZombieSpawnManager::_complete_sync() {
  if (is_host) return;
  log("Cliente: sync completo recebido.");
  // Both flags must change before the held calls run. Otherwise hold_live would store each of them
  // again instead of letting it through.
  _sync_in_progress = waiting_full_sync = false;
  multiplayer_sync_ready = true;
  // What the host announced meanwhile, in the order it came.
  std::vector<std::function<void()>> calls;
  // Swapped into a local first, so held_ is empty during the replay and the loop does not walk a
  // vector that a call might change.
  calls.swap(held_);
  for (auto& call : calls) call();
}

// --- what the panel and the map read ---

Dictionary ZombieSpawnManager::active_chunks_view() const {
  Dictionary d;
  // Keys come from a map and are unique, so append_new does not meet the same key twice.
  for (const auto& [key, c] : _active_chunks) d.append_new(Variant(key), Variant(c));
  return d;
}

// Lists the queue from front to back. Whether an entry has a fixed position is not passed on.
Array ZombieSpawnManager::spawn_queue_view() const {
  Array out;
  for (const QueueEntry& e : _spawn_queue)
    out.emplace_back(Dictionary{{Variant("coords"), Variant(e.coords)},
                                {Variant("key"), Variant(e.key)},
                                {Variant("type"), Variant(e.zombie ? "zombie" : "chicken")}});
  return out;
}

Dictionary ZombieSpawnManager::spawned_zombies_view() const {
  Dictionary d;
  for (const auto& [key, list] : spawned_zombies) {
    Array ids;
    for (const Entry& e : list) ids.emplace_back(e.id);
    d.append_new(Variant(key), Variant(ids));
  }
  return d;
}

// The Dictionary serves as a set: a key's presence is the information, and the value is true
// throughout.
Dictionary ZombieSpawnManager::zombie_keys_view() const {
  Dictionary d;
  for (const std::string& k : _constant_spawn_chunks_map) d.append_new(Variant(k), Variant(true));
  return d;
}
Dictionary ZombieSpawnManager::chicken_keys_view() const {
  Dictionary d;
  for (const std::string& k : _constant_chicken_chunks_map) d.append_new(Variant(k), Variant(true));
  return d;
}

void ZombieSpawnManager::setup_visual_debug() { ChunkDebugDraw::setup_visual_debug(this); }
void ZombieSpawnManager::toggle_visual_debug() { ChunkDebugDraw::toggle_visual_debug(this); }
void ZombieSpawnManager::update_visual_debug() { ChunkDebugDraw::update_visual_debug(this); }
// Same effect as update_visual_debug, but private, for the list handlers that must refresh the
// drawing after rebuilding the key sets.
void ZombieSpawnManager::redraw_overlay() { ChunkDebugDraw::update_visual_debug(this); }

}  // namespace game
