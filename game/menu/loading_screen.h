#pragma once

#include "engine/canvas/canvas_layer.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"

namespace engine {
class Control;
class Range;
}  // namespace engine

namespace game {

// The full-screen cover of a match start. Its bar does not measure work: an
// imitated progress runs fast, then slower, with jitter and short stalls; at
// 85 it hides the main menu's nodes, at 100 it completes the bar and fades.
// Lives under the root and is reused for every match.
class LoadingScreen : public engine::CanvasLayer {
  HT_OBJECT(LoadingScreen, engine::CanvasLayer)
 public:
  static constexpr const char* SCENE = "menu/loading/loading_screen";
  static constexpr double FAKE_TARGET = 100.0;
  static constexpr double REMOVAL_THRESHOLD = 85.0;
  static constexpr double TIMEOUT_SECONDS = 15.0;
  static constexpr int LAYER = 120;

  LoadingScreen();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;

  void start_loading();
  void set_total_chunks(int64_t amount) { total_chunks = amount; }
  void notify_chunk_loaded();
  void finish_loading();
  void fade_out();

  double fake_progress = 0.0;
  bool fake_active = false;
  int64_t total_chunks = 0;
  int64_t loaded_chunks = 0;
  bool is_waiting_chunks = false;
  bool _finished = false;
  bool _is_fading_out = false;
  bool _main_menu_hidden = false;
  double _timeout_timer = 0.0;

  engine::Control* get_panel() const;
  engine::Range* get_bar() const;

 private:
  void hide_main_menu();
  engine::Routine<> complete_bar();
  engine::Routine<> run_fade();
  // Ends the completion and fade of an earlier run, so a new start is not
  // finished or hidden by them.
  void stop_earlier_run();
  engine::RandomNumberGenerator rng_;
  engine::Routine<> completing_, fading_;
  std::shared_ptr<engine::Tween> fill_tween_, fade_tween_;
  // The running scene the loading covers: a menu that replaced it meanwhile
  // (after an error screen) is not the one to hide.
  engine::Ref<engine::Node> covered_scene_;
};

}  // namespace game
