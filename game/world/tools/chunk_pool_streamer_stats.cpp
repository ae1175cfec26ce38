// The streamer's memory checks, statistics, reports and warnings.
#include <algorithm>
#include <numeric>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/os.h"
#include "game/world/tools/chunk_pool_overlay.h"
#include "game/world/tools/chunk_pool_streamer.h"

namespace game {
using namespace engine;

// Adds the engine's static bytes to the message buffer's peak and converts the sum to MiB:
// 52428800 and 1048576 bytes give 50.0 + 1.0 = 51.0.
double ChunkPoolStreamer::_get_current_memory_mb() const {
  const os::MemoryFigures m = os::get_memory_figures();
  constexpr double MIB = 1024.0 * 1024.0;
  return double(m.static_bytes) / MIB + double(m.message_buffer_peak_bytes) / MIB;
}

// Stores the message with the clock time at the back of the list and drops entries from the front
// while there are more than WARNING_LIMIT, so the newest ones remain. The log line is printed
// whatever the list holds.
void ChunkPoolStreamer::_add_warning(const std::string& message) {
  Dictionary t = os::get_time_dict();
  // The numbers are joined without padding, so 09:05:03 is stored as "9:5:3": text to show, not to
  // sort by.
  std::string time = std::to_string(t.get("hour", 0).as_int()) + ":" + std::to_string(t.get("minute", 0).as_int()) +
                     ":" + std::to_string(t.get("second", 0).as_int());
  performance_stats.warnings.push_back({std::move(time), message});
  while (performance_stats.warnings.size() > WARNING_LIMIT) performance_stats.warnings.pop_front();
  print("[WARNING] {}", message);
}

// --- memory ---

void ChunkPoolStreamer::_check_memory_usage(double delta) {
  // Time adds up over calls; a measurement is made only once MEMORY_CHECK_SECONDS have gathered.
  memory_check_timer += delta;
  // The small tolerance lets a sum of frame times that lands a rounding error short of the
  // interval still count as full.
  if (memory_check_timer + 1e-9 < MEMORY_CHECK_SECONDS) return;
  const double mb = _get_current_memory_mb();
  performance_stats.total_memory_used_mb = mb;
  // The timer restarts only below this line, when an optimisation is due. Under the threshold the
  // next call measures again, so the interval spaces the optimisations and not the measurements.
  if (mb <= memory_threshold_mb) return;
  memory_check_timer = 0;
  ++performance_stats.memory_optimizations;
  _optimize_memory_usage();
  _add_warning(fmt::format("Otimização de memória aplicada. Uso atual: {:.2f} MB", mb));
}

// Works in two stages. The first call gives up one ring of chunks for a while; a call made while
// that shrink is still pending, or with the radius already at 2 or less, trims the pool and frees
// distant preloaded chunks instead.
void ChunkPoolStreamer::_optimize_memory_usage() {
  if (load_radius_chunks > 2 && !shrink_waiting_) {
    // A smaller square for two seconds, then the remembered radius again.
    shrink_radius_ = load_radius_chunks;
    // Radius 4 becomes 3 and 3 becomes 2. The old value has to be stored before this line, or
    // there would be nothing to go back to.
    load_radius_chunks = std::max(load_radius_chunks - 1, 2);
    // Must follow the new radius, so that the update already works with the smaller square.
    _update_chunks();
    shrink_waiting_ = true;
    shrink_left_ = SHRINK_SECONDS;
    return;
  }
  _cleanup_pool_aggressively();
  _release_far_chunks();
}

// Trims the pool to half its maximum, but not below the configured minimum. With a maximum of 30
// and a minimum of 10 the target is 15, so 22 pooled chunks lead to a request to remove 7; at 15
// or fewer nothing happens.
void ChunkPoolStreamer::_cleanup_pool_aggressively() {
  print("[POOL] Limpeza agressiva da pool");
  const int target = std::max(min_chunks_in_pool, max_chunks_in_pool / 2);
  const int total = pooled_total();
  if (total <= target) return;
  print("[POOL] Reduzindo pool de {} para {}", total, target);
  _remove_excess_chunks_from_pool(total - target);
}

// Frees pooled chunks whose key was preloaded and lies more than three load radii from the player.
// With radius 3, distance 9 stays and 10 goes. The current radius counts, so the limit is tighter
// during a shrink. Without a player there is no distance to measure and nothing is freed.
void ChunkPoolStreamer::_release_far_chunks() {
  if (!player_body_) return;
  const Vector2i p = player_chunk();
  for (auto& [key, list] : inactive_) {
    if (!preloaded_.count(key) || chunk_distance(_key_to_coords(key), p) <= 3 * load_radius_chunks) continue;
    for (const Ref<Node2D>& r : list)
      if (Node2D* chunk = r.get(); chunk && !chunk->is_queued_for_deletion()) {
        // Reached only by nodes that still exist and are not yet queued for deletion, so a chunk
        // is neither freed nor counted twice.
        _free_pooled(chunk);
        ++performance_stats.total_chunks_freed;
      }
    // Only the list is emptied; its key stays in the map, because erasing the entry here would
    // upset the loop that is walking it.
    list.clear();
  }
}

// --- statistics ---

void ChunkPoolStreamer::_calculate_performance_stats() {
  // Refreshes the derived figures in place from the raw counters and samples. A figure whose
  // source is still empty keeps its former value, which also avoids dividing by zero.
  PerformanceStats& s = performance_stats;
  s.total_memory_used_mb = _get_current_memory_mb();
  // A fraction, not a percentage: 30 pooled out of 40 loaded gives 0.75, and the log multiplies it
  // by 100.
  if (s.total_chunks_loaded > 0) s.pool_hit_rate = double(s.total_chunks_from_pool) / double(s.total_chunks_loaded);
  if (!last_frame_times_.empty())
    s.frame_time_average = double(std::accumulate(last_frame_times_.begin(), last_frame_times_.end(), 0)) /
                           double(last_frame_times_.size());
  if (!s.chunk_load_times.empty()) {
    // The 0.0 start value makes the sum a double; an integer 0 would cut off the fraction of a
    // millisecond at each step.
    s.average_load_time_ms = std::accumulate(s.chunk_load_times.begin(), s.chunk_load_times.end(), 0.0) /
                             double(s.chunk_load_times.size());
    s.max_load_time_ms = *std::max_element(s.chunk_load_times.begin(), s.chunk_load_times.end());
  }
}

// Takes a snapshot of the counts without changing anything, so it can be called at any time.
ChunkPoolStreamer::PoolStatus ChunkPoolStreamer::get_pool_status() const {
  PoolStatus st;
  st.active_chunks = active_total();
  st.inactive_chunks = pooled_total();
  st.loaded_once_count = int(loaded_once_.size());
  st.preloaded_count = int(preloaded_.size());
  st.max_pool_size = max_chunks_in_pool;
  // In per cent, unlike the hit rate: 12 inactive chunks with room for 50 give 24.0. A maximum of
  // 0 gives 0 instead of a division by zero.
  st.current_pool_usage = max_chunks_in_pool > 0 ? double(st.inactive_chunks) / double(max_chunks_in_pool) * 100.0 : 0;
  return st;
}

// Recomputes the derived figures first, which is why it is not const, then copies everything into
// engine containers for callers that read by key.
Dictionary ChunkPoolStreamer::get_performance_report() {
  _calculate_performance_stats();
  const PerformanceStats& s = performance_stats;
  Array load_times;
  for (double t : s.chunk_load_times) load_times.push_back(t);
  Array warnings;
  for (const Warning& w : s.warnings) warnings.push_back(Dictionary{{"time", w.time}, {"message", w.message}});
  // One snapshot feeds both the flat pool counts and the nested "pool_status", so the two agree
  // within a report.
  const PoolStatus st = get_pool_status();
  Dictionary pool{{"active_chunks", st.active_chunks},
                  {"inactive_chunks", st.inactive_chunks},
                  {"loaded_once_count", st.loaded_once_count},
                  {"preloaded_count", st.preloaded_count},
                  {"max_pool_size", st.max_pool_size},
                  {"current_pool_usage", st.current_pool_usage}};
  return Dictionary{
      {"total_chunks_loaded", s.total_chunks_loaded},
      {"total_chunks_unloaded", s.total_chunks_unloaded},
      {"total_chunks_created", s.total_chunks_created},
      {"total_chunks_from_pool", s.total_chunks_from_pool},
      {"total_chunks_freed", s.total_chunks_freed},
      {"chunk_load_times", load_times},
      {"average_load_time_ms", s.average_load_time_ms},
      {"max_load_time_ms", s.max_load_time_ms},
      {"total_memory_used_mb", s.total_memory_used_mb},
      {"pool_hit_rate", s.pool_hit_rate},
      {"frame_time_average", s.frame_time_average},
      {"last_update_time", int64_t(s.last_update_time)},
      {"warnings", warnings},
      {"memory_optimizations", s.memory_optimizations},
      {"pool_size", s.pool_size},
      {"max_pool_size_reached", s.max_pool_size_reached},
      {"loaded_chunks_count", int(loaded_count())},
      {"pool_inactive_count", st.inactive_chunks},
      {"pool_active_count", st.active_chunks},
      {"loaded_once_count", st.loaded_once_count},
      {"queue_sizes", Dictionary{{"load_queue", int(load_queue_.size())}, {"unload_queue", int(unload_queue_.size())}}},
      {"pool_status", pool},
      {"settings", Dictionary{{"load_radius", load_radius_chunks},
                              {"chunk_delay", delay_between_chunks},
                              {"adaptive_delay", use_adaptive_delay},
                              {"smart_pooling", use_smart_pooling},
                              {"aggressive_pooling", aggressive_pooling},
                              {"memory_optimization", use_memory_optimization},
                              {"max_pool_size", max_chunks_in_pool},
                              {"min_pool_size", min_chunks_in_pool}}}};
}

// --- the report every few seconds of debug mode ---

void ChunkPoolStreamer::_log_performance_stats() {
  // Has to come first: the lines below, the overlay and the final warning check all read the
  // figures it stores.
  _calculate_performance_stats();
  const PerformanceStats& s = performance_stats;
  print("");
  print("=== PERFORMANCE REPORT ===");
  print("Uso de memória: {:.2f} MB", s.total_memory_used_mb);
  print("Taxa de pool: {:.1f}%", s.pool_hit_rate * 100.0);
  print("Chunks ativos: {}", loaded_count());
  print("Pool inativa: {}/{}", pooled_total(), max_chunks_in_pool);
  print("Chunks carregados uma vez: {}", loaded_once_.size());
  print("Tempo médio carregamento: {:.2f}ms", s.average_load_time_ms);
  if (!s.warnings.empty()) {
    print("");
    print("=== ÚLTIMOS AVISOS ===");
    for (const Warning& w : s.warnings) print("{}: {}", w.time, w.message);
  }
  // The overlay is optional; without it the report goes to the log alone.
  if (ChunkPoolOverlay* overlay = overlay_.get()) {
    std::string text = "[color=cyan]=== PERFORMANCE ===[/color]\n";
    text += fmt::format("Mem: {:.2f} MB | Pool: {:.1f}%\n", s.total_memory_used_mb, s.pool_hit_rate * 100.0);
    text += fmt::format("Ativos: {} | Filas: {}/{}\n", loaded_count(), load_queue_.size(), unload_queue_.size());
    text += fmt::format("Pool: {}/{} | Carregados: {}\n", pooled_total(), max_chunks_in_pool, loaded_once_.size());
    text += fmt::format("Fase: {} | Opt: {}\n", current_phase == UNLOAD_PHASE ? "DESCARREGANDO" : "CARREGANDO",
                        s.memory_optimizations);
    overlay->set_log_text(text);
  }
  // Runs after the list of warnings was printed, so what it adds shows up in the list of the next
  // report.
  _check_performance_warnings();
}

// Compares the figures last stored by `_calculate_performance_stats` with the limits. It keeps no
// record of what it has already reported, so a lasting condition adds a new warning on each call
// and pushes older ones out of the bounded list.
void ChunkPoolStreamer::_check_performance_warnings() {
  const PerformanceStats& s = performance_stats;
  if (s.total_memory_used_mb > warning_memory_mb)
    _add_warning(fmt::format("Uso de memória alto: {:.2f} MB", s.total_memory_used_mb));
  if (int(loaded_count()) > warning_chunk_count) _add_warning(fmt::format("Muitos chunks ativos: {}", loaded_count()));
  if (s.max_load_time_ms > warning_load_time_ms)
    _add_warning(fmt::format("Tempo de carregamento alto: {:.2f}ms", s.max_load_time_ms));
  // Reaching the maximum is enough here (20/20 warns), while the limits above must be exceeded.
  if (pooled_total() >= max_chunks_in_pool) _add_warning(fmt::format("Pool cheia: {}/{}", pooled_total(), max_chunks_in_pool));
}

}  // namespace game
