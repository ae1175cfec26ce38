/*
 * Glides after the body with a look-ahead offset and steers the zoom toward target_zoom. Two
 * movers share the zoom: a tween started by each change, and a lerp in the physics step that works
 * only while no tween runs. zoom_travado is the lock held while the panel is open:
 * abrir_painel_zoom sets it, both closing methods clear it, and stepping or setting the zoom does
 * nothing in between. Zoom input under the lock closes the panel instead, and signals tell
 * listeners so.
 */
#include "game/player/player_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_events.h"
#include "game/core/settings_data.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

void PlayerCamera::_bind_members(ClassInfo& info) {
  info.bind_method("abrir_painel_zoom", &PlayerCamera::abrir_painel_zoom);
  info.bind_method("fechar_painel_zoom", &PlayerCamera::fechar_painel_zoom);
  info.bind_method("adjust_zoom_smooth", &PlayerCamera::adjust_zoom_smooth);
  info.bind_method("set_zoom_imediato", &PlayerCamera::set_zoom_imediato);
  info.bind_method("reset_position", &PlayerCamera::reset_position);
  info.bind_signal("zoom_completo_atingido", &PlayerCamera::zoom_completo_atingido);
  info.bind_signal("zoom_alterado_com_painel_aberto", &PlayerCamera::zoom_alterado_com_painel_aberto);
  info.bind_signal("painel_deve_fechar", &PlayerCamera::painel_deve_fechar);
}

PlayerBody* PlayerCamera::body() const {
  // Found by name under the shared parent on each call; null without a parent or body, which
  // callers check.
  return get_parent() ? get_parent()->get_node<PlayerBody>("body") : nullptr;
}

void PlayerCamera::_ready() {
  if (!is_multiplayer_authority()) {
    // Remote survivors have no on-screen layer.
    if (Node* ui = get_parent() ? get_parent()->get_node_or_null("ui") : nullptr) ui->queue_free();
    set_enabled(false);
    set_physics_process(false);
    set_process_unhandled_input(false);
    return;
  }
  bool zoom_1 = true;
  if (auto* settings = get_tree()->get_root()->get_node<SettingsData>("SettingsData"))
    zoom_1 = settings->load_setting("gameplay", "zoom_1_permitido", true).as_bool(true);
  // The setting lowers the floor from 2 to 1, and a missing settings node counts as allowed.
  // Target, remembered and actual zoom start equal, so nothing animates on entry.
  min_zoom = zoom_1 ? 1.0f : 2.0f;
  target_zoom = min_zoom;
  zoom_anterior = min_zoom;
  set_zoom(Vector2(min_zoom, min_zoom));
  // The physics step already smooths the position with its own lerp; the engine's smoothing would
  // add a second lag.
  set_position_smoothing_enabled(false);
  reset_position();
}

void PlayerCamera::_exit_tree() {
  // The tween writes this camera's zoom, so it is stopped before the node leaves.
  if (zoom_tween) zoom_tween->kill();
  zoom_tween.reset();
  Camera2D::_exit_tree();
}

bool PlayerCamera::zoom_tween_running() const { return zoom_tween && zoom_tween->is_running(); }

// Looks ahead only after look_ahead_delay seconds of unbroken motion: with 2.0 that is about 120
// steps at 60 per second, after which the target lies 25 units along the motion. A speed of 1 or
// less counts as standing and restarts the wait; a turn does not.
void PlayerCamera::update_look_ahead(double delta) {
  float d = float(delta);
  if (!look_ahead_enabled) {
    _look_ahead_offset = _look_ahead_offset.lerp(Vector2(), look_ahead_return_speed * d);
    return;
  }
  PlayerBody* b = body();
  Vector2 velocity = b ? b->get_velocity() : Vector2();
  if (velocity.length() > 1.0f) {
    _movement_timer = std::min(_movement_timer + d, look_ahead_delay);
    _look_ahead_active = _movement_timer >= look_ahead_delay;
    _target_look_ahead = _look_ahead_active ? velocity.normalized() * look_ahead_distance : Vector2();
  } else {
    _movement_timer = 0;
    _look_ahead_active = false;
    _target_look_ahead = Vector2();
  }
  // At 60 steps per second the offset covers 6/60 = 0.1 of the remaining way going out, but 3/60 =
  // 0.05 coming back.
  float weight = (_look_ahead_active ? look_ahead_speed : look_ahead_return_speed) * d;
  _look_ahead_offset = _look_ahead_offset.lerp(_target_look_ahead, weight);
}

void PlayerCamera::_physics_process(double delta) {
  PlayerBody* b = body();
  if (!b) return;
  update_look_ahead(delta);
  set_position(get_position().lerp(b->get_position() + _look_ahead_offset, follow_speed * float(delta)));
  // Skipped while a tween runs, or both would write the zoom in the same stretch.
  if (!zoom_tween_running()) {
    Vector2 z = get_zoom().lerp(Vector2(target_zoom, target_zoom), 10.0f * float(delta));
    set_zoom(z);
    // Under the lock this fires on every such step while the zoom is within 0.05 of
    // max_zoom_painel, in addition to the tween's own finish, so listeners must bear repeats.
    if (zoom_travado && std::abs(get_zoom().x - max_zoom_painel) <= 0.05f) zoom_completo_atingido.emit();
  }
}

void PlayerCamera::_unhandled_input(InputEvent& event) {
  auto* wheel = dynamic_cast<InputEventMouseButton*>(&event);
  bool wheel_up = wheel && wheel->pressed && wheel->button_index == MouseButton::WHEEL_UP;
  bool wheel_down = wheel && wheel->pressed && wheel->button_index == MouseButton::WHEEL_DOWN;
  bool zoom_in = event.is_action_pressed("ZoomIn");
  bool zoom_out = event.is_action_pressed("ZoomOut");
  if (zoom_travado) {
    if (wheel_up || wheel_down || zoom_in || zoom_out) {
      // Emitted before the lock is released, so listeners still see zoom_travado set.
      zoom_alterado_com_painel_aberto.emit();
      fechar_painel_e_restaurar_zoom();
      get_tree()->set_input_as_handled();
    }
    return;
  }
  // One wheel notch is one step, even where the wheel is also bound to the
  // zoom actions.
  if (wheel_up || wheel_down) {
    adjust_zoom_smooth(wheel_up ? -zoom_step : zoom_step);
    get_tree()->set_input_as_handled();
  } else if (zoom_in || zoom_out) {
    adjust_zoom_smooth(zoom_in ? -zoom_step : zoom_step);
    get_tree()->set_input_as_handled();
  }
}

// Clamps, then rounds to a whole level: 2.4 becomes 2, and 9 becomes 6.
float PlayerCamera::snap_zoom(float z) const { return std::round(std::clamp(z, min_zoom, max_zoom_painel)); }

void PlayerCamera::adjust_zoom_smooth(float step) {
  if (zoom_travado) return;
  float z = snap_zoom(target_zoom + step);
  // Levels 4 and 5 are jumped over: from 3 a step of +1 gives 4 and lands on 6; from 6 a step of
  // -1 gives 5 and lands on 3.
  if (z > 3 && z < 6) z = step > 0 ? 6.0f : 3.0f;
  z = std::max(z, min_zoom);
  // At either end the clamp gives back the current target, so no new tween starts.
  if (z == target_zoom) return;
  target_zoom = z;
  zoom_anterior = z;
  start_zoom_tween(z);
}

void PlayerCamera::start_zoom_tween(float z) {
  // The previous tween is stopped first, so two never pull the zoom toward different goals.
  if (zoom_tween) zoom_tween->kill();
  zoom_tween = create_tween();
  zoom_tween->tween_property(this, "zoom", Vector2(z, z), zoom_animation_speed)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
}

void PlayerCamera::abrir_painel_zoom() {
  if (zoom_travado) return;
  // Remembers the target, not the zoom on screen, so opening in mid-animation still returns to
  // where it was heading.
  zoom_anterior = target_zoom;
  zoom_travado = true;
  target_zoom = max_zoom_painel;
  start_zoom_tween(max_zoom_painel);
  // Has to follow start_zoom_tween, which replaces the tween object being connected to here.
  zoom_tween->finished.connect(
      this, [this] { zoom_completo_atingido.emit(); }, CONNECT_ONE_SHOT);
}

void PlayerCamera::fechar_painel_zoom() {
  if (!zoom_travado) return;
  zoom_travado = false;
  target_zoom = snap_zoom(zoom_anterior);
  start_zoom_tween(target_zoom);
}

void PlayerCamera::fechar_painel_e_restaurar_zoom() {
  if (!zoom_travado) return;
  zoom_travado = false;
  target_zoom = max_zoom_painel;
  start_zoom_tween(max_zoom_painel);
  // The lock is already off, so a listener that answers with fechar_painel_zoom returns at once
  // and the target stays at max_zoom_painel.
  painel_deve_fechar.emit();
}

void PlayerCamera::set_zoom_imediato(float z) {
  if (zoom_travado) return;
  // A running tween would overwrite the value set below; the target is moved too, so the physics
  // lerp does not pull the zoom away again. Levels 4 and 5 are allowed here.
  if (zoom_tween) zoom_tween->kill();
  target_zoom = snap_zoom(z);
  zoom_anterior = target_zoom;
  set_zoom(Vector2(target_zoom, target_zoom));
}

// Jumps straight onto the body, without the glide or the look-ahead of the physics step.
void PlayerCamera::reset_position() {
  if (PlayerBody* b = body()) set_position(b->get_position());
}

}  // namespace game
