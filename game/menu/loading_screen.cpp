/*
 * Runs the cover of a match start as a small state machine. start_loading resets the state and
 * _process advances the imitated progress; a full bar without a chunk total, a met chunk count or
 * the time-out leads to finish_loading. That acts once per start and launches complete_bar, whose
 * end calls fade_out. The two routines and their tweens are kept as members so that the next start
 * can stop them halfway.
 */
#include "game/menu/loading_screen.h"

#include <algorithm>

#include "engine/canvas/canvas_item.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/ui/control.h"
#include "engine/ui/range.h"

namespace game {
using namespace engine;

void LoadingScreen::_bind_members(ClassInfo& info) {
  info.bind_method("start_loading", &LoadingScreen::start_loading);
  info.bind_method("set_total_chunks", &LoadingScreen::set_total_chunks);
  info.bind_method("notify_chunk_loaded", &LoadingScreen::notify_chunk_loaded);
  info.bind_method("finish_loading", &LoadingScreen::finish_loading);
  info.bind_method("fade_out", &LoadingScreen::fade_out);
}

LoadingScreen::LoadingScreen() : CanvasLayer("LoadingScreen") { set_layer(LAYER); }

Control* LoadingScreen::get_panel() const { return get_node<Control>("panel"); }
Range* LoadingScreen::get_bar() const { return get_node<Range>("panel/content/progress_bar"); }

void LoadingScreen::_ready() {
  set_visible(false);
  rng_.set_seed(get_tree()->rng().randi() | (uint64_t(get_tree()->rng().randi()) << 32));
}

void LoadingScreen::stop_earlier_run() {
  completing_.cancel();
  fading_.cancel();
  for (auto* tw : {&fill_tween_, &fade_tween_}) {
    if (*tw) (*tw)->kill();
    tw->reset();
  }
}

void LoadingScreen::start_loading() {
  stop_earlier_run();
  set_visible(true);
  if (Control* panel = get_panel()) {
    // A fade stopped halfway leaves the panel partly clear, so its alpha is put back to full.
    Color c = panel->get_modulate();
    c.a = 1;
    panel->set_modulate(c);
  }
  if (Range* bar = get_bar()) bar->set_value(0);
  total_chunks = 0;
  loaded_chunks = 0;
  is_waiting_chunks = true;
  _is_fading_out = false;
  _finished = false;
  _main_menu_hidden = false;
  fake_progress = 0;
  fake_active = true;
  _timeout_timer = 0;
  covered_scene_ = get_tree()->get_current_scene();
}

void LoadingScreen::notify_chunk_loaded() {
  if (!is_waiting_chunks || _finished) return;
  ++loaded_chunks;
  if (total_chunks > 0 && loaded_chunks >= total_chunks) finish_loading();
}

void LoadingScreen::_process(double delta) {
  if (!fake_active || _finished) return;
  _timeout_timer += delta;
  // With a chunk total set, a full bar does not finish the loading; this limit ends it if the
  // chunks do not arrive.
  if (_timeout_timer > TIMEOUT_SECONDS) {
    print_warning("⚠️ Timeout do loading atingido – forçando finalização.");
    finish_loading();
    return;
  }
  if (fake_progress < FAKE_TARGET) {
    // Falls from 40 a second at 0 through 24 at 50 to 8 near 100, which takes about five seconds
    // in all. The jitter of 5 either way leaves at least 3, so the bar does not run backwards.
    double speed = 40.0 + (8.0 - 40.0) * fake_progress / 100.0;
    speed += rng_.randf_range(-5.0, 5.0);
    if (rng_.randf() < 0.02) speed *= 0.3;
    fake_progress = std::clamp(fake_progress + speed * delta, 0.0, FAKE_TARGET);
    if (Range* bar = get_bar()) bar->set_value(fake_progress);
    if (!_main_menu_hidden && fake_progress >= REMOVAL_THRESHOLD) hide_main_menu();
  }
  if (fake_progress >= FAKE_TARGET && total_chunks == 0 && is_waiting_chunks) finish_loading();
}

void LoadingScreen::hide_main_menu() {
  // Set before the checks, so the hiding is tried once per start even when it is turned down.
  _main_menu_hidden = true;
  // The match this loading covered is gone (an error screen came, then a new
  // menu): hiding would blank the fresh menu.
  if (covered_scene_.get() != get_tree()->get_current_scene()) return;
  std::vector<Node*> nodes = get_tree()->get_nodes_in_group("main_menu");
  if (nodes.empty()) return;
  print("👻 Ocultando menu principal ({} nós).", nodes.size());
  for (Node* n : nodes) {
    if (n->is_queued_for_deletion()) continue;
    if (auto* item = dynamic_cast<CanvasItem*>(n)) item->hide();
    if (auto* layer = dynamic_cast<CanvasLayer*>(n)) layer->set_visible(false);
  }
}

void LoadingScreen::finish_loading() {
  if (_finished) return;
  _finished = true;
  is_waiting_chunks = false;
  fake_active = false;
  completing_ = complete_bar();
}

Routine<> LoadingScreen::complete_bar() {
  if (Range* bar = get_bar()) {
    fill_tween_ = create_tween();
    // A share of its own keeps the tween alive in the routine even if the member is reset during
    // the wait.
    auto tw = fill_tween_;
    tw->tween_property(bar, "value", 100.0, 0.6).set_trans(TransitionType::SINE).set_ease(EaseType::OUT);
    co_await tw->finished;
  }
  fill_tween_.reset();
  fade_out();
}

void LoadingScreen::fade_out() {
  // hide_loading_screen may have faded the cover already; the later call from complete_bar then
  // finds it fading or hidden and stops here.
  if (_is_fading_out || !is_visible()) return;
  fading_ = run_fade();
}

Routine<> LoadingScreen::run_fade() {
  _is_fading_out = true;
  if (Control* panel = get_panel()) {
    fade_tween_ = create_tween();
    auto tw = fade_tween_;
    tw->tween_property(panel, "modulate:a", 0.0, 2.0)
        .set_trans(TransitionType::SINE)
        .set_ease(EaseType::IN_OUT);
    co_await tw->finished;
  }
  fade_tween_.reset();
  set_visible(false);
  _is_fading_out = false;
  // The panel is made opaque again after the layer is hidden, so it does not flash.
  if (Control* panel = get_panel()) {
    Color c = panel->get_modulate();
    c.a = 1;
    panel->set_modulate(c);
  }
  print("✅ Tela de loading ocultada. Menu principal permanece oculto na árvore.");
}

}  // namespace game
