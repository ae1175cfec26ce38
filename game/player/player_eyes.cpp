/*
 * Runs the survivor's faints and sleep as coroutines that animate an eye-closing overlay and wait
 * for its tween to end. The public trials and wake-ups check ownership and the marks on the
 * Player, then start a routine without waiting for it. Those marks (is_blood_fainting, is_fainted,
 * is_sleep_fainting, is_closing_eyes, sleeping) are the shared state: they keep episodes from
 * overlapping and tell a waiting routine whether to go on. The other link is current_eye_tween,
 * which a new sequence stops before it starts its own.
 */
#include "game/player/player_eyes.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_item.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/player/eye_overlay.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr const char* FAINT = "ui/faint";
constexpr const char* EYES = "ui/eyes";
using Step = PlayerDeath::EyeStep;

void show(Player* p, const char* overlay, bool on) {
  if (auto* o = p->get_node<CanvasItem>(overlay)) o->set_visible(on);
}
void set_closure(Player* p, const char* overlay, double v) {
  if (auto m = EyeOverlay::params_of(p->get_node_or_null(overlay))) m->set_shader_parameter("eye_closure", v);
}
void smoothing(Player* p, bool on) {
  if (p->player_camera) p->player_camera->set_position_smoothing_enabled(on);
}
void stop_eye_tween(Player* p) {
  if (p->current_eye_tween) p->current_eye_tween->kill();
  p->current_eye_tween.reset();
}
// Starts the steps through the survivor's eye tween (or on their own) and
// gives the signal of their end, null without the overlay. Only the signal
// is awaited: a sequence whose tween a wake-up stops ends with the tween.
Signal<>* start_eyes(Player* p, const char* overlay, std::initializer_list<Step> steps, bool own_tween = true) {
  auto tween = PlayerDeath::play_eyes(*p, overlay, steps);
  if (tween && own_tween) p->current_eye_tween = tween;
  return tween ? &tween->finished : nullptr;
}
void stab(Player* p) {
  if (auto* s = p->get_node<AudioStreamPlayer>("sounds/Stab1")) s->play();
}
}  // namespace

double PlayerEyes::faint_time_by_blood(float blood) {
  if (blood <= 10) return 20;
  if (blood <= 20) return 15;
  if (blood <= 30) return 10;
  return 0;
}

// --- blood faints ---

void PlayerEyes::blood_faint_trial() {
  Player& p = p_;
  if (!p.is_owner() || !p.player_alive || p.is_dead || p.is_blood_fainting || p.health <= 0) return;
  if (p.get_blood() >= 30) return;
  // Set before the routine starts, so the next timeout or a forced faint is refused while this
  // episode runs.
  p.is_blood_fainting = true;
  (void)blood_faint(&p, p.get_tree()->rng().randf() < 0.3);
}

Routine<> PlayerEyes::blood_faint(Player* p, bool success) {
  stop_eye_tween(p);
  show(p, FAINT, true);
  if (!success) {
    // The last step brings the closure back to 0, so the overlay can be hidden without a visible
    // jump. Without the overlay there is no signal, and the routine goes straight on to clear its
    // mark.
    if (auto t = start_eyes(p, FAINT, {{0.8, 1.0}, {0.75, 1.0}, {0.83, 1.7}, {0.0, 3.0}})) co_await *t;
    if (!p->is_dead) show(p, FAINT, false);
    p->is_blood_fainting = false;
    co_return;
  }
  if (auto t = start_eyes(p, FAINT, {{0.8, 1.0}, {0.75, 1.0}, {0.85, 1.2}, {1.0, 1.0}})) co_await *t;
  if (p->is_dead) {
    p->is_blood_fainting = false;
    co_return;
  }
  // The marks may have changed while the eyes were closing; leaving here means nothing is dropped
  // and the body is not laid down.
  if (!p->player_alive || !p->is_blood_fainting) {
    show(p, FAINT, false);
    p->is_blood_fainting = false;
    co_return;
  }
  p->drop_hand_item_on_faint();
  p->drop_head_item_on_faint();
  p->rpc("rpc_play_hit_sound", std::string("fall_body"));
  p->is_closing_eyes = p->is_fainted = true;
  p->player_fainted_changed.emit(true);
  p->play_parts_animation("death_down");
  p->sleeping = true;
  SceneTree* tree = p->get_tree();
  // Read once, after the eyes have closed: blood that has risen above 30 by then gives 0 and the
  // eyes reopen at once, while a later change does not alter the length.
  const double down = faint_time_by_blood(p->get_blood());
  const double start = tree->get_time();
  // Waits frame by frame instead of once for the full time, so a cleared mark or a death is
  // noticed on the next frame.
  while (tree->get_time() - start < down) {
    if (p->is_dead) {
      p->is_blood_fainting = p->is_fainted = false;
      co_return;
    }
    if (!p->is_blood_fainting || !p->sleeping || !p->player_alive) {
      p->is_blood_fainting = p->is_fainted = false;
      show(p, FAINT, false);
      co_return;
    }
    co_await tree->next_frame();
  }
  co_await open_eyes_faint(p);
  p->is_blood_fainting = p->is_fainted = false;
  if (!p->is_dead) show(p, FAINT, false);
}

Routine<> PlayerEyes::open_eyes_faint(Player* p) {
  if (p->is_dead) co_return;
  smoothing(p, true);
  p->sleeping = false;
  show(p, FAINT, true);
  // Passing false keeps this tween out of current_eye_tween, so stop_eye_tween does not reach it
  // and the opening is not cut short that way.
  if (auto t = start_eyes(p, FAINT, {{1.0, 3.0}, {0.85, 1.0}, {0.88, 0.7}, {0.0, 3.0}}, false)) co_await *t;
  show(p, FAINT, false);
  p->player_fainted_changed.emit(false);
}

void PlayerEyes::force_faint() {
  Player& p = p_;
  if (!p.is_owner() || !p.player_alive || p.is_dead || p.is_fainted || p.is_blood_fainting) return;
  (void)forced(&p);
}

Routine<> PlayerEyes::forced(Player* p) {
  // Setting both marks makes blood_faint_trial, sleep_trial and a second force_faint all turn away
  // while this one lasts.
  p->is_blood_fainting = p->is_fainted = true;
  p->player_fainted_changed.emit(true);
  p->rpc("rpc_play_hit_sound", std::string("fall_body"));
  p->drop_hand_item_on_faint();
  p->drop_head_item_on_faint();
  stop_eye_tween(p);
  show(p, FAINT, true);
  // Stored but not awaited: the closing takes 3 seconds and the wait below at least 5, so the eyes
  // are shut before they can reopen.
  if (auto tween = PlayerDeath::play_eyes(*p, FAINT, {{1.0, 3.0}})) p->current_eye_tween = tween;
  smoothing(p, false);
  p->sleeping = true;
  p->play_parts_animation("death_down");
  co_await p->get_tree()->wait(p->get_tree()->rng().randf_range(5.0, 15.0));
  if (p->is_dead || !p->is_blood_fainting) co_return;
  co_await open_eyes_faint(p);
  p->is_blood_fainting = p->is_fainted = false;
  show(p, FAINT, false);
  p->player_fainted_changed.emit(false);
}

// --- sleep ---

void PlayerEyes::sleep_trial() {
  Player& p = p_;
  if (!p.is_owner() || !p.player_alive || p.is_dead || p.health <= 0) return;
  // The tired value runs downwards: 0 is exhausted and sleeping raises it. Panic or bleeding keeps
  // the survivor awake even at 0.
  if (p.tired > 0 || p.is_sleep_fainting || p.is_blood_fainting || p.panic > 0 || p.bleed > 0) return;
  p.is_sleep_fainting = true;
  (void)sleep_faint(&p, p.get_tree()->rng().randf() < 0.33);
}

Routine<> PlayerEyes::sleep_faint(Player* p, bool success) {
  if (!success) {
    if (p->is_dead) co_return;
    stop_eye_tween(p);
    show(p, EYES, true);
    if (auto t = start_eyes(p, EYES, {{0.85, 3.0}, {0.8, 1.5}, {0.83, 1.7}, {0.0, 3.0}})) co_await *t;
    show(p, EYES, false);
    p->is_sleep_fainting = false;
    co_return;
  }
  p->is_closing_eyes = true;
  stop_eye_tween(p);
  show(p, EYES, true);
  if (auto t = start_eyes(p, EYES, {{0.85, 3.0}, {0.75, 1.0}, {0.85, 1.2}, {1.0, 1.0}})) co_await *t;
  if (!p->is_closing_eyes) co_return;
  p->sleeping = true;
  smoothing(p, false);
  SceneTree* tree = p->get_tree();
  double last = tree->get_time();
  while (p->tired < 39 && p->sleeping) {
    co_await tree->next_frame();
    double now = tree->get_time();
    // Scaled by the time since the last frame, so recovery does not depend on the frame rate: a
    // rate of 2 over 0.5 seconds adds 1 point to both tired and stamina.
    float rest = p->recovery_sleeping_status * float(now - last);
    last = now;
    p->tired = std::min(p->tired + rest, 100.0f);
    p->stamina = std::min(p->stamina + rest, 120.0f);
    if (p->tired > 98.5f) p->tired = 100;
  }
  co_await open_eyes(p);
  p->is_sleep_fainting = false;
}

Routine<> PlayerEyes::close_eyes(Player* p) {
  p->sleeping = true;
  p->play_parts_animation("idle_down");
  p->is_closing_eyes = true;
  stop_eye_tween(p);
  show(p, EYES, true);
  if (auto t = start_eyes(p, EYES, {{0.85, 2.5}, {0.82, 0.8}, {0.9, 1.2}, {1.0, 1.3}})) co_await *t;
  // Smoothing goes off only if the closing is still wanted; open_eyes turns it back on.
  if (p->is_closing_eyes) smoothing(p, false);
}

Routine<> PlayerEyes::open_eyes(Player* p) {
  if (p->is_dead) co_return;
  smoothing(p, true);
  p->sleeping = false;
  if (auto t = start_eyes(p, EYES, {{1.0, 3.0}, {0.85, 1.0}, {0.88, 0.7}, {0.0, 3.0}}, false)) co_await *t;
}

// --- shocks ---

void PlayerEyes::wake_from_faint() {
  Player& p = p_;
  if (!p.is_owner() || !(p.is_fainted || p.is_blood_fainting)) return;
  p.sleeping = p.is_fainted = p.is_blood_fainting = p.is_closing_eyes = false;
  stop_eye_tween(&p);
  set_closure(&p, FAINT, 0.9);
  (void)faint_surprise(&p);
  p.player_fainted_changed.emit(false);
}

Routine<> PlayerEyes::faint_surprise(Player* p) {
  smoothing(p, true);
  p->sleeping = p->is_fainted = p->is_closing_eyes = p->is_blood_fainting = false;
  // Adds 80 with a ceiling of 100: panic 10 becomes 90, and 50 becomes 100.
  p->panic = std::min(p->panic + 80.0f, 100.0f);
  stab(p);
  stop_eye_tween(p);
  show(p, FAINT, true);
  set_closure(p, FAINT, 0.9);
  if (auto t = start_eyes(p, FAINT, {{0.0, 0.6}})) co_await *t;
  show(p, FAINT, false);
  p->player_fainted_changed.emit(false);
}

void PlayerEyes::wake_from_sleep() {
  Player& p = p_;
  // A faint takes precedence: it uses its own overlay and is ended through wake_from_faint.
  if (!p.is_owner() || p.is_fainted || p.is_blood_fainting) return;
  smoothing(&p, true);
  p.is_closing_eyes = p.sleeping = false;
  stop_eye_tween(&p);
  (void)sleep_surprise(&p);
}

Routine<> PlayerEyes::sleep_surprise(Player* p) {
  if (p->is_fainted || p->is_blood_fainting) co_return;
  smoothing(p, true);
  p->sleeping = p->is_closing_eyes = false;
  // A survivor with drunk_value above 20 wakes without the fright; otherwise panic goes from 0 or
  // more straight to 100.
  if (p->drunk_value <= 20) p->panic = std::min(p->panic + 100.0f, 100.0f);
  stop_eye_tween(p);
  show(p, EYES, true);
  stab(p);
  if (auto t = start_eyes(p, EYES, {{0.9, 0.4}, {0.0, 0.8}})) co_await *t;
  show(p, EYES, false);
}

}  // namespace game
