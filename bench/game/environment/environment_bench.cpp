// What time and weather cost each peer.
//
// Aims (in each benchmark's name):
// - a frame of the clock, the weather, the soundscape and the match rain
//   (600 drops) under a thunderstorm at night: under 0.05 ms;
// - a lamp tick (the clock's minute step over every lamp of the town's
//   map): under 0.3 ms;
// - the rain look going on or off over the map's chunks: under 1 ms;
// - a 1920x1080 night frame in town, raining, lamps lit, drawn by Mesa's
//   software renderer under a private Xvfb: under 11 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_setup.h"
#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/environment/environment_scene.h"
#include "game/environment/rain_particles.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

namespace {
using bench::Clock;
using bench::ms_since;
using bench::register_content;

// CPU time of the whole process, the renderer's threads included.
double cpu_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(r.ru_utime) + ms(r.ru_stime);
}

std::filesystem::path settings_file() {
  auto dir = std::filesystem::temp_directory_path() / ("ht_environment_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "settings.cfg");
  return dir / "settings.cfg";
}

// The match's environment nodes under a "World" at `hour`, optionally over
// the whole map (every chunk, its lamps among them), as the world scene
// holds them; a camera at a town street.
struct Match {
  SceneTree tree;
  Node2D* world = nullptr;
  TimeManager* clock = nullptr;
  WeatherSystem* weather = nullptr;
  Camera2D* camera = nullptr;
  bool ok = false;

  Match(bool map, double hour, Vector2i view = {1920, 1080}) {
    if (!register_content()) return;
    content().install(tree);
    install_core_services(tree, {settings_file()});
    // Every lamp on: the heaviest night.
    tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("gameplay", "window_lights_enabled", true);
    Viewport::of(&tree)->set_window_size(view);
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    camera->set_position(street());
    camera->reset_smoothing();
    tree.rng().set_seed(7);
    auto w = std::make_unique<Node2D>("World");
    w->add_to_group("world");
    if (map && !WorldScene::populate(w.get(), content())) return;
    EnvironmentScene::populate(w.get(), content());
    w->get_node<TimeManager>("time_manager")->INITIAL_HOUR = hour;
    world = tree.get_root()->add_child(std::move(w));
    clock = world->get_node<TimeManager>("time_manager");
    weather = world->get_node<WeatherSystem>("time_manager/WeatherSystem");
    ok = clock && weather;
  }
  // Beside the street lamp of cell (20, 28) in chunk 0_0.
  static Vector2 street() {
    float x = 16 * 21 + 8, y = 16 * 31 + 8;
    return {x - y, (x + y) / 2};
  }
  void show(WeatherType t) { weather->sync_weather(int64_t(t), 0, 1); }
  size_t lamps() {
    size_t n = 0;
    for (const char* g : {"light_floor", "light_window", "light_high"}) n += tree.get_nodes_in_group(g).size();
    return n;
  }
};

// One frame of the environment alone: the clock with its tint, the weather
// (blends, lightning and its flashes, thunder), the soundscape and the 600
// drops of the match rain. The tree holds nothing else but the core services.
void BM_EnvironmentFrame(benchmark::State& state) {
  Match m(false, 23.0);
  if (!m.ok) return state.SkipWithError("content missing");
  m.show(WeatherType::THUNDERSTORM);
  m.tree.advance(3.0);  // the rain at full strength, the beds faded in
  auto* rain = m.world->get_node<RainParticles>("RainLayer/rain");
  for (auto _ : state) m.tree.advance_frames(1);
  state.counters["drops"] = rain ? rain->get_active_count() : 0;
}
BENCHMARK(BM_EnvironmentFrame)->Name("BM_EnvironmentFrame (aim: under 0.05 ms)")->Unit(benchmark::kMicrosecond);

// The clock's lamp step at a minute tick over the whole map's lamps: in the
// middle of the night (every lamp at its level: the tick of nearly every
// minute), and at the evening's switch-on (every lamp starts its fade).
void lamp_tick(benchmark::State& state, bool switching) {
  Match m(true, 23.0);
  if (!m.ok) return state.SkipWithError("content missing");
  m.tree.advance(2.0);  // fades done
  int64_t minute = 0;
  for (auto _ : state) {
    if (switching) {
      state.PauseTiming();
      // Back to 18:41 with every lamp dark again, outside the timing.
      m.clock->time_tick.emit(0, 17, 0);
      m.tree.advance(1.6);
      state.ResumeTiming();
      m.clock->time_tick.emit(0, 18, 42);
    } else {
      m.clock->time_tick.emit(0, 23, minute = (minute + 1) % 60);
    }
  }
  size_t lit = 0;
  for (const char* g : {"light_floor", "light_window", "light_high"})
    for (Node* n : m.tree.get_nodes_in_group(g)) lit += dynamic_cast<PointLight2D*>(n)->is_enabled() ? 1 : 0;
  state.counters["lamps"] = double(m.lamps());
  state.counters["lit"] = double(lit);
}
void BM_LampTickNight(benchmark::State& s) { lamp_tick(s, false); }
void BM_LampTickSwitchOn(benchmark::State& s) { lamp_tick(s, true); }
BENCHMARK(BM_LampTickNight)->Name("BM_LampTickNight (aim: under 0.3 ms)")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LampTickSwitchOn)->Name("BM_LampTickSwitchOn (aim: under 0.3 ms)")->Unit(benchmark::kMicrosecond);

// The rain look over every chunk of the map: on, then off, one change each.
void BM_RainLook(benchmark::State& state) {
  Match m(true, 12.0);
  if (!m.ok) return state.SkipWithError("content missing");
  m.tree.advance_frames(2);
  bool on = false;
  for (auto _ : state) m.weather->apply_rain_shader_to_chunks((on = !on) ? 0.6 : 0.0);
  state.counters["chunks"] = double(m.tree.get_node_count_in_group("chunk"));
}
BENCHMARK(BM_RainLook)->Name("BM_RainLook (aim: under 1 ms)")->Unit(benchmark::kMicrosecond);

// A night frame in town as a player sees it: 23:00, rain falling, every
// lamp lit, the chunks around the street shown, drawn into a 1920x1080
// window under a private Xvfb (Mesa's software renderer) at the camera's
// zoom (2 is where a player starts with the default settings, 1 the
// widest). The same street at noon in sunshine, for comparison, is night 0.
void BM_NightFrameInTheRain(benchmark::State& state) {
  if (!XvfbDisplay::shared().ok()) return state.SkipWithError("Xvfb not available");
  const bool night = state.range(1) != 0;
  Match m(true, night ? 23.0 : 12.0);
  if (!m.ok) return state.SkipWithError("content missing");
  float zoom = float(state.range(0));
  m.camera->set_zoom(Vector2(zoom, zoom));
  m.show(night ? WeatherType::RAIN : WeatherType::SUNNY);
  sf::RenderWindow window(sf::VideoMode(1920, 1080), "bench", sf::Style::None);
  window.setVerticalSyncEnabled(false);
  CanvasRenderer renderer;
  // The chunks in view shown, the lamps faded in, the drops falling.
  for (int i = 0; i < 240; ++i) {
    m.tree.iteration(1.0 / 60.0);
    renderer.render(m.tree, window);
    window.display();
  }
  if (const char* dir = std::getenv("HT_BENCH_SHOT"))
    if (auto shot = renderer.render_to_image(m.tree, {1920, 1080}))
      shot->save_png(std::string(dir) + (night ? "/night" : "/day") + "_frame_zoom" + std::to_string(state.range(0)) +
                     ".png");
  double tree_ms = 0, build_ms = 0, submit_ms = 0, fill_ms = 0;
  std::vector<double> frames;
  double cpu0 = cpu_ms();
  for (auto _ : state) {
    auto t0 = Clock::now();
    m.tree.iteration(1.0 / 60.0);
    tree_ms += ms_since(t0);
    renderer.render(m.tree, window);
    build_ms += renderer.get_build_ms();
    submit_ms += renderer.get_submit_ms();
    auto t1 = Clock::now();
    glFinish();
    fill_ms += ms_since(t1);
    frames.push_back(ms_since(t0));
    window.display();
  }
  double n = double(state.iterations());
  // The work the frame asks of the machine, less swayed by other load than
  // wall time: the software renderer fills pixels on every core.
  state.counters["cpu_ms"] = (cpu_ms() - cpu0) / n;
  std::sort(frames.begin(), frames.end());
  state.counters["frame_ms"] = frames[frames.size() / 2];
  state.counters["tree_ms"] = tree_ms / n;
  state.counters["build_ms"] = build_ms / n;
  state.counters["submit_ms"] = submit_ms / n;
  state.counters["fill_ms"] = fill_ms / n;
  state.counters["draw_calls"] = renderer.get_draw_calls();
  state.counters["lights"] = double(renderer.last_frame().lights.size());
  size_t lit = 0;
  for (Node* n : m.tree.get_nodes_in_group("light_floor")) lit += dynamic_cast<PointLight2D*>(n)->is_enabled();
  state.counters["lit_floor_lamps"] = double(lit);
}
BENCHMARK(BM_NightFrameInTheRain)
    ->Name("BM_NightFrameInTheRain (aim: under 11 ms)")
    ->ArgNames({"zoom", "night"})
    ->Args({2, 1})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
}  // namespace
