#pragma once

// Set-up the game's benchmarks share: wall-clock and CPU time, and the match
// content registered once per program.

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/io/content.h"
#include "game/environment/environment_scene.h"
#include "game/world/world_scene.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// This thread's CPU time: the frame's own work, apart from the time the
// machine gave to others (benchmarks share it with builds).
inline double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

#ifdef HT_BENCH_BUILD_DIR
// The match world's scenes with the clock's and the weather's, read from
// this build's content unless HT_BUILD_DIR names another.
inline bool register_content() {
  static bool ok = [] {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::EnvironmentScene::register_scenes(engine::content());
    return game::WorldScene::register_content(engine::content());
  }();
  return ok;
}
#endif

}  // namespace bench
