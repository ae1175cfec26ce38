/*
 * Keeps a square of chunks loaded around the player and reuses hidden ones from a pool. Crossing a
 * chunk border makes _update_chunks rebuild an unload and a load queue, and _physics_process then
 * works them off one entry at a time, in alternating phases with delays between. A loaded chunk is
 * in loaded_, loaded_order_ and its key's active_ list, and registered with Global; on unloading
 * it leaves them all and is either hidden in inactive_ or freed. Keys of the form "x_y" link the
 * tables, and a key without a scene gets a blocker instead.
 */
#include "game/world/tools/chunk_pool_streamer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"
#include "engine/core/class_info.h"
#include "engine/input/input.h"
#include "engine/io/content.h"
#include "engine/physics/character_body_2d.h"
#include "game/core/global.h"
#include "game/world/tools/chunk_pool_overlay.h"

namespace game {
using namespace engine;

// Each key is chunk x, an underscore and chunk y, so "0_-1" is x 0 and y -1. _ready gives these
// keys the common scene when no table was set beforehand.
const std::vector<std::string>& ChunkPoolStreamer::table_keys() {
  static const std::vector<std::string> keys = {
      "0_0",   "1_0",   "0_1",   "1_1",   "0_-1",  "1_-1",  "0_-2",  "1_-2",  "0_-3",  "1_-3",  "0_2",
      "-1_0",  "-1_1",  "-1_-1", "-2_0",  "-2_-1", "-2_1",  "-1_2",  "-2_2",  "-1_-2", "-2_-2", "-1_-3",
      "-2_-3", "0_-4",  "1_-4",  "2_-3",  "2_-4",  "0_-5",  "-1_-4", "-2_-4", "-1_-5", "1_-5",  "-1_-6",
      "-3_-3", "-3_-4", "-2_-5", "-3_-5", "-3_-2", "-3_-1", "-3_0",  "-3_1",  "0_3",   "-1_3"};
  return keys;
}

ChunkPoolStreamer::ChunkPoolStreamer() : Node2D("chunk_manager") {}
ChunkPoolStreamer::~ChunkPoolStreamer() = default;

void ChunkPoolStreamer::_bind_members(ClassInfo& info) {
  info.bind_field("chunk_size", &ChunkPoolStreamer::chunk_size);
  info.bind_field("load_radius_chunks", &ChunkPoolStreamer::load_radius_chunks);
  info.bind_field("isometric_scale", &ChunkPoolStreamer::isometric_scale);
  info.bind_field("player_offset", &ChunkPoolStreamer::player_offset);
  info.bind_field("max_chunks_in_pool", &ChunkPoolStreamer::max_chunks_in_pool);
  info.bind_field("min_chunks_in_pool", &ChunkPoolStreamer::min_chunks_in_pool);
  info.bind_field("use_smart_pooling", &ChunkPoolStreamer::use_smart_pooling);
  info.bind_field("aggressive_pooling", &ChunkPoolStreamer::aggressive_pooling);
  info.bind_field("use_memory_optimization", &ChunkPoolStreamer::use_memory_optimization);
  info.bind_field("memory_threshold_mb", &ChunkPoolStreamer::memory_threshold_mb);
  info.bind_field("warning_memory_mb", &ChunkPoolStreamer::warning_memory_mb);
  info.bind_field("delay_between_chunks", &ChunkPoolStreamer::delay_between_chunks);
  info.bind_field("use_adaptive_delay", &ChunkPoolStreamer::use_adaptive_delay);
  info.bind_field("min_delay", &ChunkPoolStreamer::min_delay);
  info.bind_field("max_delay", &ChunkPoolStreamer::max_delay);
  info.bind_field("debug_enabled", &ChunkPoolStreamer::debug_enabled);
  info.bind_field("debug_radius_visible", &ChunkPoolStreamer::debug_radius_visible);
  info.bind_field("debug_pool_visible", &ChunkPoolStreamer::debug_pool_visible);
  info.bind_field("debug_radius_color", &ChunkPoolStreamer::debug_radius_color);
  info.bind_field("debug_text_color", &ChunkPoolStreamer::debug_text_color);
  info.bind_field("debug_font_size", &ChunkPoolStreamer::debug_font_size);
  info.bind_field("performance_log_interval", &ChunkPoolStreamer::performance_log_interval);
  info.bind_field("warning_chunk_count", &ChunkPoolStreamer::warning_chunk_count);
  info.bind_field("warning_load_time_ms", &ChunkPoolStreamer::warning_load_time_ms);
  info.bind_method("force_update_all_tilemap_layers", &ChunkPoolStreamer::force_update_all_tilemap_layers);
  info.bind_method("set_load_radius", &ChunkPoolStreamer::set_load_radius);
  info.bind_method("set_max_pool_size", &ChunkPoolStreamer::set_max_pool_size);
  info.bind_method("set_chunk_delay", &ChunkPoolStreamer::set_chunk_delay);
  info.bind_method("preheat_pool", &ChunkPoolStreamer::preheat_pool, {Variant(2)});
  info.bind_method("clear_pool", &ChunkPoolStreamer::clear_pool);
  info.bind_method("toggle_debug", &ChunkPoolStreamer::toggle_debug);
  info.bind_method("get_performance_report", &ChunkPoolStreamer::get_performance_report);
}

// --- coordinates ---

Vector2i ChunkPoolStreamer::_get_chunk_coords(Vector2 q) const {
  // The inverse of _isometric_position, for a point with player_offset already taken off. With
  // chunks of 100 by 100 and a scale of (1, 0.5), chunk (2, 1) lies at (100, 150); back again, u =
  // (100 + 300) / 2 = 200 and v = (300 - 100) / 2 = 100, which gives (2, 1). Scale and chunk size
  // must not be zero.
  const double sx = isometric_scale.x, sy = isometric_scale.y;
  const double u = (q.x / sx + q.y / sy) / 2.0, v = (q.y / sy - q.x / sx) / 2.0;
  // Floor, not a plain cast: a point just below zero belongs to chunk -1, whereas a cast would put
  // it in chunk 0.
  return Vector2i(int(std::floor(u / chunk_size.x)), int(std::floor(v / chunk_size.y)));
}

Vector2 ChunkPoolStreamer::_isometric_position(Vector2i c) const {
  const float wx = float(c.x) * chunk_size.x, wy = float(c.y) * chunk_size.y;
  return Vector2((wx - wy) * isometric_scale.x, (wx + wy) * isometric_scale.y) + player_offset;
}

// Reads "1_-3" as (1, -3). A key without exactly one underscore, or with a part that is not wholly
// a number that fits an int, gives the default vector, which a caller cannot tell from a real
// result of the same value.
Vector2i ChunkPoolStreamer::_key_to_coords(const std::string& key) {
  auto sep = key.find('_');
  if (sep == std::string::npos || key.find('_', sep + 1) != std::string::npos) return {};
  auto whole = [](const std::string& s, int& out) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
      out = std::stoi(s, &used);
    } catch (...) {
      return false;
    }
    // std::stoi stops at the first character it cannot use, so "12a" would pass as 12 without this
    // comparison.
    return used == s.size();
  };
  int x = 0, y = 0;
  if (!whole(key.substr(0, sep), x) || !whole(key.substr(sep + 1), y)) return {};
  return Vector2i(x, y);
}

std::string ChunkPoolStreamer::chunk_key(Vector2i c) { return std::to_string(c.x) + "_" + std::to_string(c.y); }

// The larger of the two axis distances, so (0, 0) to (3, -2) is 3. This fits the square load area:
// a chunk is within radius r exactly when this distance is at most r.
int ChunkPoolStreamer::chunk_distance(Vector2i a, Vector2i b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

CharacterBody2D* ChunkPoolStreamer::get_player_body() const { return player_body_.get(); }

Vector2i ChunkPoolStreamer::player_chunk() const {
  CharacterBody2D* body = player_body_.get();
  // Without a body the last known chunk stands in, so the queues and distances still have a
  // centre.
  return body ? _get_chunk_coords(body->get_global_position() - player_offset) : last_player_chunk;
}

// Null has two meanings: the key is not loaded, or it is listed but its chunk no longer exists.
Node2D* ChunkPoolStreamer::get_loaded_chunk(const std::string& key) const {
  auto it = loaded_.find(key);
  return it == loaded_.end() ? nullptr : it->second.get();
}

ChunkPoolOverlay* ChunkPoolStreamer::get_overlay() const { return overlay_.get(); }

double ChunkPoolStreamer::now_seconds() const { return get_tree() ? get_tree()->get_time() : 0.0; }

// --- start ---

void ChunkPoolStreamer::_ready() {
  SceneTree* tree = get_tree();
  if (Node* first = tree->get_first_node_in_group("player_body"))
    if (auto* body = dynamic_cast<CharacterBody2D*>(first)) {
      // Two things are kept: the reference turns null when the body goes away, while the flag
      // remembers that there was one. The physics step compares them to notice that the survivor
      // has left.
      player_body_ = body;
      has_player_body_ = true;
    }
  // 1. Whatever is loaded by the end of this frame (nothing, in an ordinary start).
  call_deferred(&ChunkPoolStreamer::force_register_all_chunks_layers);
  // 2.
  auto overlay = std::make_unique<ChunkPoolOverlay>();
  // Taken before the move, because the unique_ptr is empty afterwards.
  overlay_ = overlay.get();
  add_child(std::move(overlay));
  overlay_->build(*this);
  // 3-4.
  inactive_.clear();
  loaded_once_.clear();
  if (chunk_scene_paths.empty())
    for (const std::string& key : table_keys()) chunk_scene_paths.emplace_back(key, CHUNK_SCENE);
  // 5.
  int loaded = 0;
  // A path that fails is only reported here; _process_single_load tries the scene again when its
  // key comes up.
  for (const auto& [key, path] : chunk_scene_paths)
    if (_load_scene(key)) ++loaded;
    else _add_warning("Cena não encontrada: " + path);
  print("[POOL] Recursos pré-carregados: {}", loaded);
  // 6.
  blocker_template_ready_ = true;
  print("[POOL] Template procedural criado");
  // 7-9.
  if (has_player_body_) _update_chunks();
  performance_stats.last_update_time = tree->get_ticks_msec();
  print("[POOL] Sistema de chunks inicializado");
  print("[POOL] Raio de carregamento: {}", load_radius_chunks);
  print("[POOL] Máximo na pool: {}", max_chunks_in_pool);
  set_physics_process(true);
}

// Instantiates nothing: it checks that the key has a path and that the content knows the scene,
// then remembers the path. If a key is listed twice, its first entry counts.
bool ChunkPoolStreamer::_load_scene(const std::string& key) {
  auto it = std::find_if(chunk_scene_paths.begin(), chunk_scene_paths.end(),
                         [&](const auto& e) { return e.first == key; });
  if (it == chunk_scene_paths.end()) return false;
  if (!content().has_scene(it->second)) return false;
  preloaded_[key] = it->second;
  list_for(inactive_, key);
  return true;
}

void ChunkPoolStreamer::_exit_tree() {
  // The chunks go with the streamer; so must their entries in Global, or the
  // registries would name chunks that no longer exist.
  _unregister_everything();
}

void ChunkPoolStreamer::_unregister_everything() {
  Global* global = get_global(this);
  if (!global) return;
  for (const std::string& key : loaded_order_) {
    Node2D* chunk = get_loaded_chunk(key);
    if (chunk) global->unregister_all_layers_from_chunk(chunk);
    // Removes the entry only while it still names this chunk, so one that another chunk has since
    // taken under the same key stays. For a chunk already gone, both sides must be null.
    if (global->get_active_chunk(key) == chunk) global->unregister_active_chunk(key);
  }
}

// --- the physics step ---

void ChunkPoolStreamer::_physics_process(double delta) {
  const auto started = std::chrono::steady_clock::now();
  if (has_player_body_ && !player_body_) {
    // The survivor left: nothing more to stream around.
    has_player_body_ = false;
  }
  if (has_player_body_) {
    Vector2i here = player_chunk();
    // The queues are rebuilt only when the player's chunk changes, not for movement inside it.
    if (here != last_player_chunk) {
      last_player_chunk = here;
      _update_chunks();
    }
    last_player_chunk = here;
    _process_queues(delta);
    // A delayed shrink of the radius. The new radius is written first because _update_chunks reads
    // it; it goes straight into the field, without set_load_radius's clamp or warning.
    if (shrink_waiting_) {
      shrink_left_ -= delta;
      if (shrink_left_ <= 0) {
        shrink_waiting_ = false;
        load_radius_chunks = shrink_radius_;
        _update_chunks();
        _cleanup_pool_aggressively();
        _release_far_chunks();
      }
    }
    if (use_memory_optimization) _check_memory_usage(delta);
    if (get_tree()->get_frames() % 120 == 0) _cleanup_pool();
    if (debug_enabled) {
      _update_debug_info();
      performance_timer += delta;
      if (performance_timer >= performance_log_interval) {
        _log_performance_stats();
        performance_timer = 0;
      }
    }
    // Polled inside this branch, so the key does nothing without a body; the overlay's button
    // calls toggle_debug directly.
    if (Input* input = Input::of(this); input && input->is_action_just_pressed("debug_toggle")) toggle_debug();
  }
  // Measures this step's own work, not the whole frame, and cuts to whole milliseconds: a step of
  // 0.9 ms is stored as 0.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  last_frame_times_.push_back(int(ms.count()));
  while (last_frame_times_.size() > FRAME_SAMPLES) last_frame_times_.pop_front();
}

// --- queues ---

void ChunkPoolStreamer::_update_chunks() {
  // Rebuilds both queues from scratch around the player. The wanted area is a square of (2r + 1)
  // chunks a side, 25 chunks for r = 2. Above the memory warning level r drops by one but not
  // below 1, so 3 becomes 2 and 1 stays.
  const Vector2i p = player_chunk();
  int r = load_radius_chunks;
  if (use_memory_optimization && performance_stats.total_memory_used_mb > warning_memory_mb)
    r = std::max(r - 1, 1);
  std::vector<Vector2i> required;
  std::set<std::string> required_keys;
  for (int x = p.x - r; x <= p.x + r; ++x)
    for (int y = p.y - r; y <= p.y + r; ++y) {
      required.emplace_back(x, y);
      required_keys.insert(chunk_key({x, y}));
    }
  // An entry already waiting keeps its time, so a rebuild cannot hold it back for ever.
  std::unordered_map<std::string, double> waiting;
  // A negative ready_at marks an entry that has not been given a time yet.
  for (const ChunkLoadEntry& e : load_queue_)
    if (e.ready_at >= 0) waiting[e.key] = e.ready_at;
  // Each rebuild starts with unloading, so chunks that fell out of the area get their turn before
  // new ones are made.
  current_phase = UNLOAD_PHASE;
  phase_chunks_processed = 0;
  unload_queue_.clear();
  load_queue_.clear();
  for (const std::string& key : loaded_order_)
    if (!required_keys.count(key)) unload_queue_.push_back(key);
  for (Vector2i c : required) {
    std::string key = chunk_key(c);
    if (loaded_.count(key)) continue;
    ChunkLoadEntry e{c, key, _calculate_priority(c)};
    if (auto it = waiting.find(key); it != waiting.end()) e.ready_at = it->second;
    load_queue_.push_back(std::move(e));
  }
  // Highest priority first. The sort is stable, so equal entries keep the grid order of the loops
  // above, column by column; that is the whole order when the player stands still and each
  // priority is 0.
  std::stable_sort(load_queue_.begin(), load_queue_.end(),
                   [](const ChunkLoadEntry& a, const ChunkLoadEntry& b) { return a.priority > b.priority; });
}

double ChunkPoolStreamer::_calculate_priority(Vector2i c) const {
  CharacterBody2D* body = player_body_.get();
  if (!body) return 0;
  Vector2 v = body->get_velocity();
  // At a speed of about 3.2 or less the direction means little, so no chunk is preferred. The
  // player's own chunk, with no offset, also gets 0.
  if (v.length_squared() <= 10.0f) return 0;
  Vector2i p = player_chunk();
  Vector2 offset(float(c.x - p.x), float(c.y - p.y));
  if (offset.length_squared() == 0) return 0;
  // The cosine between the velocity and the chunk's offset in chunk indices, from 1 to -1. For a
  // velocity of (100, 0), offset (1, 0) scores 1, (1, 1) about 0.71 and (-1, 0) scores -1.
  return double(v.normalized().dot(offset.normalized()));
}

double ChunkPoolStreamer::_calculate_adaptive_delay(const ChunkLoadEntry& e) const {
  if (!use_adaptive_delay || !player_body_) return delay_between_chunks;
  const int d = chunk_distance(e.coords, player_chunk());
  // The player's chunk and its eight neighbours are made without waiting.
  if (d <= 1) return 0;
  // Grows with distance: for radius 3 and d = 3, t is 2/3, so delays between 0.1 and 0.4 give 0.3
  // seconds, or 0.45 with the memory factor below. The inner max keeps a radius of 0 from dividing
  // by zero.
  double t = std::clamp(double(d - 1) / double(std::max(load_radius_chunks, 1)), 0.0, 1.0);
  // Slows loading down from 80 per cent of the warning level, before _update_chunks begins to cut
  // the radius.
  double m = use_memory_optimization && performance_stats.total_memory_used_mb > 0.8 * warning_memory_mb ? 1.5 : 1.0;
  return (min_delay + (max_delay - min_delay) * t) * m;
}

void ChunkPoolStreamer::_process_queues(double delta) {
  if (is_delay_active) {
    delay_timer -= delta;
    if (delay_timer <= 0) {
      is_delay_active = false;
      delay_timer = 0;
    }
  }
  // Two separate locks: the short busy time after each piece of work and the delay counted down
  // above. Both must be over before another entry is taken.
  if (processing_chunk || is_delay_active) return;
  if (unload_queue_.empty() && load_queue_.empty()) return;
  // Ends a phase after MAX_PHASE_CHUNKS entries, so a long queue on one side cannot hold up the
  // other. Entries that were skipped or put back count too.
  auto count = [&](Phase next) {
    if (++phase_chunks_processed >= MAX_PHASE_CHUNKS) {
      current_phase = next;
      phase_chunks_processed = 0;
    }
  };
  if (current_phase == UNLOAD_PHASE) {
    // Changing over from an empty queue uses up this step; the other queue starts at the next one.
    if (unload_queue_.empty()) {
      current_phase = LOAD_PHASE;
      phase_chunks_processed = 0;
      return;
    }
    _process_single_unload();
    count(LOAD_PHASE);
  } else {
    if (load_queue_.empty()) {
      current_phase = UNLOAD_PHASE;
      phase_chunks_processed = 0;
      return;
    }
    _process_single_load();
    count(UNLOAD_PHASE);
  }
}

void ChunkPoolStreamer::_apply_delay(double seconds) {
  // With zero seconds there is no delay, but processing_chunk still blocks the queues for
  // BUSY_SECONDS.
  is_delay_active = seconds > 0;
  delay_timer = std::max(seconds, 0.0);
  processing_chunk = true;
  // Each call gets its own number, so a timer from an earlier call cannot lift the lock that a
  // later one has set.
  const uint64_t token = ++busy_token_;
  auto timer = get_tree()->create_timer(BUSY_SECONDS, true, true);
  timer->timeout.connect(this, [this, token] {
    if (token == busy_token_) processing_chunk = false;
  });
}

void ChunkPoolStreamer::_process_single_unload() {
  // Copied, because pop_front destroys the queue's string while the key is still needed below.
  std::string key = unload_queue_.front();
  unload_queue_.pop_front();
  auto it = loaded_.find(key);
  // The chunk may have removed itself since the queue was built; then there is no work done and no
  // delay to apply.
  if (it == loaded_.end()) return;
  // Read before _forget_loaded, which erases the entry and invalidates the iterator. The pointer
  // may be null, and _recycle_chunk handles that.
  Node2D* chunk = it->second.get();
  _forget_loaded(key);
  _recycle_chunk(key, chunk);
  _apply_delay(delay_between_chunks);
  if (debug_enabled) print("[POOL] Chunk descarregado: {}", key);
}

void ChunkPoolStreamer::_process_single_load() {
  ChunkLoadEntry entry = load_queue_.front();
  load_queue_.pop_front();
  if (loaded_.count(entry.key)) return;
  const bool in_table = std::any_of(chunk_scene_paths.begin(), chunk_scene_paths.end(),
                                    [&](const auto& e) { return e.first == entry.key; });
  if (in_table && !preloaded_.count(entry.key)) _load_scene(entry.key);
  const double now = now_seconds();
  // An entry can pass through here several times. On its first turn a far chunk gets a time and
  // goes to the back: at 10.0 with a delay of 0.3 it is due at 10.3, a turn at 10.2 puts it back
  // again, and one at 10.3 makes the chunk. With no delay it is made on the first turn.
  if (entry.ready_at < 0) {
    const double delay = _calculate_adaptive_delay(entry);
    if (delay > 0) {
      // Waits at the back of the queue; made once its time has come.
      entry.ready_at = now + delay;
      load_queue_.push_back(entry);
      _apply_delay(delay);
      return;
    }
  } else if (now + 1e-9 < entry.ready_at) {
    load_queue_.push_back(entry);
    return;
  }
  _instantiate_chunk(entry.key, entry.coords);
  // A moment on the tree's clock, not a duration.
  last_load_time = now;
  _apply_delay(delay_between_chunks);
}

void ChunkPoolStreamer::_add_loaded(const std::string& key, Node2D* chunk) {
  // The order list takes a key only once, even when another chunk replaces the one stored under
  // it.
  if (!loaded_.count(key)) loaded_order_.push_back(key);
  loaded_[key] = chunk;
}

// Keeps map and order list in step; an unknown key changes nothing. Don't pass a reference to a
// string inside loaded_order_, as the erase would still compare with it while removing elements.
void ChunkPoolStreamer::_forget_loaded(const std::string& key) {
  loaded_.erase(key);
  std::erase(loaded_order_, key);
}

// --- load ---

void ChunkPoolStreamer::_instantiate_chunk(const std::string& key, Vector2i coords) {
  // Counts every way of serving a key: from the pool, as a blocker or from its scene.
  ++performance_stats.total_chunks_loaded;
  // The pool path: a chunk hidden for this key, else a blocker for a key without a scene.
  Node2D* pooled = nullptr;
  if (ChunkList* list = find_list(inactive_, key)) {
    // References whose chunk has died are thrown away until a live one turns up. That one leaves
    // the list as well, so a chunk is never pooled and active at once.
    while (!list->empty() && !pooled) {
      pooled = list->front().get();
      list->erase(list->begin());
    }
  }
  // No scene is known for the key, so a new blocker takes the place. It follows the pool path from
  // here on and counts as a pool hit.
  if (!pooled && !preloaded_.count(key)) {
    auto blocker = _make_blocker();
    blocker->set_name("blocker_" + key);
    pooled = add_child(std::move(blocker));
  }
  if (pooled) {
    if (!pooled->is_inside_tree()) {
      // A pooled chunk that hangs under a parent outside the tree is moved to the streamer;
      // remove_child hands over the ownership that add_child_node then takes.
      if (Node* parent = pooled->get_parent()) {
        auto owned = parent->remove_child(pooled);
        add_child_node(std::move(owned));
      }
    }
    _activate_chunk(key, coords, pooled);
    ++performance_stats.total_chunks_from_pool;
    print("[CHUNK_MANAGER] Chunk {} reativado da pool", key);
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  // The lookup cannot insert an empty path: a key missing from preloaded_ was given a blocker
  // above and has already returned.
  std::unique_ptr<Node> made = get_tree()->instantiate(preloaded_[key]);
  auto* chunk2d = dynamic_cast<Node2D*>(made.get());
  if (!chunk2d) {
    // A scene that stopped loading: served by a blocker from now on.
    print_warning("[CHUNK_MANAGER] a cena de {} não pôde ser criada", key);
    preloaded_.erase(key);
    auto blocker = _make_blocker();
    blocker->set_name("blocker_" + key);
    _activate_chunk(key, coords, add_child(std::move(blocker)));
    ++performance_stats.total_chunks_from_pool;
    return;
  }
  // Both pointers name the same node, so the first owner must let go before the second takes it,
  // or the node would be deleted twice.
  made.release();
  Node2D* chunk = add_child(std::unique_ptr<Node2D>(chunk2d));
  _setup_chunk_signals(key, chunk);
  ++performance_stats.total_chunks_created;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The time covers making the scene, adding it to the tree and connecting its signals. Chunks
  // from the pool add no sample.
  performance_stats.chunk_load_times.push_back(ms);
  while (performance_stats.chunk_load_times.size() > LOAD_TIME_SAMPLES) performance_stats.chunk_load_times.pop_front();
  chunk->set_position(_isometric_position(coords));
  _add_loaded(key, chunk);
  list_for(active_, key).push_back(chunk);
  // Marks the key as one whose scene has worked. _recycle_chunk pools only such keys, so the
  // blocker of a key that never had a scene is freed on unloading.
  loaded_once_.insert(key);
  // The deferred call holds a reference, not the bare pointer, because the chunk may be gone
  // before it runs.
  Ref<Node2D> ref(chunk);
  call_deferred([this, ref] {
    if (Node2D* c = ref.get()) register_chunk_tilemap_layers(c);
  });
  if (Global* global = get_global(this)) global->register_active_chunk(key, chunk);
  print("[CHUNK_MANAGER] Novo chunk criado: {}", key);
}

void ChunkPoolStreamer::_activate_chunk(const std::string& key, Vector2i coords, Node2D* chunk) {
  chunk->set_position(_isometric_position(coords));
  chunk->set_visible(true);
  Ref<Node2D> ref(chunk);
  // Undoes the switch-off from _recycle_chunk. Collision changes are deferred, since chunks are
  // activated from within the physics step.
  call_deferred([this, ref] {
    if (Node2D* c = ref.get()) _set_static_bodies(c, true);
  });
  _add_loaded(key, chunk);
  list_for(active_, key).push_back(chunk);
  register_chunk_tilemap_layers(chunk);
  _setup_chunk_signals(key, chunk);
  if (Global* global = get_global(this)) global->register_active_chunk(key, chunk);
}

void ChunkPoolStreamer::_setup_chunk_signals(const std::string& key, Node2D* chunk) {
  // The signal is looked up by name and optional: a chunk class without it, or with arguments, is
  // simply not connected.
  if (const SignalInfo* s = chunk->get_class_info().find_signal("chunk_removal_completed"); s && s->arg_count == 0)
    if (auto* signal = dynamic_cast<Signal<>*>(s->get(chunk)))
      signal->connect(this, [this, key] { _on_chunk_removal_completed(key); }, CONNECT_ONE_SHOT);
  // Hands over the instance id, not a pointer, to chunks that have this method.
  if (chunk->has_method("connect_to_chunk_loader")) chunk->call("connect_to_chunk_loader", {Variant(get_instance_id())});
}

void ChunkPoolStreamer::_on_chunk_removal_completed(const std::string& key) {
  print("[POOL] Chunk {} completou auto-remoção", key);
  // Fetched before the key is forgotten, because afterwards the lookup would give null and the
  // registrations below could not be matched to the chunk.
  Node2D* chunk = get_loaded_chunk(key);
  // The place is not queued again here; a key still inside the area returns to the load queue at
  // the next _update_chunks.
  _forget_loaded(key);
  // The streamer takes its registrations away with it, so none stays behind.
  if (Global* global = get_global(this)) {
    if (chunk) global->unregister_all_layers_from_chunk(chunk);
    if (!chunk || global->get_active_chunk(key) == chunk) global->unregister_active_chunk(key);
  }
  if (ChunkList* list = find_list(active_, key))
    std::erase_if(*list, [&](const Ref<Node2D>& r) { return !r || r.get() == chunk; });
  drop_empty(active_, key);
  ++performance_stats.total_chunks_freed;
}

// --- unload ---

void ChunkPoolStreamer::_recycle_chunk(const std::string& key, Node2D* chunk) {
  Global* global = get_global(this);
  if (!chunk) {
    // Gone by itself: only forgotten, and its registrations with it.
    if (global) global->unregister_active_chunk(key);
    if (ChunkList* list = find_list(active_, key)) std::erase_if(*list, [](const Ref<Node2D>& r) { return !r; });
    drop_empty(active_, key);
    return;
  }
  // The layers are unregistered before the chunk is hidden or freed, so the registry holds none
  // that are out of play.
  unregister_chunk_tilemap_layers(chunk);
  if (global) global->unregister_active_chunk(key);
  if (ChunkList* list = find_list(active_, key))
    std::erase_if(*list, [&](const Ref<Node2D>& r) { return !r || r.get() == chunk; });
  drop_empty(active_, key);
  // Pooling needs both a key made from its scene before and a distance worth keeping; otherwise
  // the chunk is freed.
  if (loaded_once_.count(key) && _should_add_to_pool(key)) {
    chunk->set_visible(false);
    Ref<Node2D> ref(chunk);
    call_deferred([this, ref] {
      // A hidden chunk stays where it was, so its bodies must be switched off or they would go on
      // blocking there.
      if (Node2D* c = ref.get()) _set_static_bodies(c, false);
    });
    list_for(inactive_, key).push_back(chunk);
    print("[CHUNK_MANAGER] Chunk {} adicionado à pool inativa", key);
    // Trimmed as soon as the pool is over its maximum, without waiting for the regular pass in the
    // physics step.
    if (pooled_total() > max_chunks_in_pool) _cleanup_pool();
  } else {
    chunk->queue_free();
    ++performance_stats.total_chunks_freed;
  }
  ++performance_stats.total_chunks_unloaded;
}

bool ChunkPoolStreamer::_should_add_to_pool(const std::string& key) const {
  // Without smart pooling, or without a player to measure from, every chunk qualifies.
  if (!use_smart_pooling || !player_body_) return true;
  const int d = chunk_distance(_key_to_coords(key), player_chunk());
  // With radius 3, chunks up to 9 away are kept, or up to 6 with aggressive pooling; farther ones
  // are unlikely to be needed again soon.
  return d <= (aggressive_pooling ? 2 : 3) * load_radius_chunks;
}

// --- settings at run time ---

void ChunkPoolStreamer::set_load_radius(int new_radius) {
  new_radius = std::clamp(new_radius, 1, 10);
  // Compared after the clamp, so asking for 15 while the radius is already 10 rebuilds nothing.
  if (new_radius == load_radius_chunks) return;
  load_radius_chunks = new_radius;
  // Rebuilt now, as the physics step would otherwise wait for the player to cross a chunk border.
  _update_chunks();
  _add_warning("Raio alterado para: " + std::to_string(new_radius));
}

void ChunkPoolStreamer::set_max_pool_size(int new_size) {
  new_size = std::clamp(new_size, 5, 100);
  if (new_size == max_chunks_in_pool) return;
  max_chunks_in_pool = new_size;
  // Run at once, so a smaller maximum does not wait for the next regular pass.
  _cleanup_pool();
  _add_warning("Tamanho máximo da pool alterado para: " + std::to_string(new_size));
}

// In seconds, from 0 to 2. A delay already counting down keeps its length; the new value is used
// from the next chunk on.
void ChunkPoolStreamer::set_chunk_delay(double new_delay) { delay_between_chunks = std::clamp(new_delay, 0.0, 2.0); }

}  // namespace game
