// How copies follow the authority's zombie: position samples through the
// target service's stream, a buffer shown 0.2 s late with a short
// extrapolation, smoothing and jumps, and numbered chase-start fixes.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
constexpr double BUFFER_MAX_AGE = 1.5;
// Caps the guess past the newest sample: at 100 units per second a copy runs at most 12 units
// ahead, then waits.
constexpr double EXTRAPOLATION_LIMIT = 0.12;
constexpr float TELEPORT_SAMPLE = 40.0f;
constexpr float TELEPORT_SHOWN = 150.0f;
constexpr float REST_DISTANCE = 0.5f;
// A rate per second: a 1/60 s frame closes 1 - exp(-0.3), about 26% of the gap.
constexpr double SMOOTHING_RATE = 18.0;
}  // namespace

// Only queues the sample; the manager's flush sends it with the others.
void Zombie::_send_position_sample() {
  if (is_dead || IA) return;
  if (ZombieManager* m = manager()) m->queue_position(this, zombie_id);
}

void Zombie::send_chase_snap(Vector2 position, int64_t sequence) {
  ++chase_snaps_sent_;
  rpc("_rpc_snap_to_position", position, sequence);
}

void Zombie::_sync_position(Vector2 position) {
  if (is_multiplayer_authority() || is_dead) return;
  if (_remote_knockback_timer > 0) return;
  // A jump of more than 40 units from the last buffered sample is shown at once instead of as a
  // glide. That sample is not buffered, so the copy rests there until the next one arrives.
  if (!_position_buffer.empty() &&
      position.distance_squared_to(_position_buffer.back().pos) > TELEPORT_SAMPLE * TELEPORT_SAMPLE) {
    _position_buffer.clear();
    place_copy(position);
    return;
  }
  // Stamped with this peer's arrival time, so no clock has to be shared with the sender.
  _position_buffer.push_back({position, now_seconds()});
  while (_position_buffer.size() > MAX_BUFFER_SIZE) _position_buffer.pop_front();
  if (!_has_initial_position) place_copy(position);
}

void Zombie::place_copy(Vector2 position) {
  set_global_position(position);
  // The smoothed position moves along with the node; otherwise the next interpolation would drag
  // the copy back to its old place.
  _smoothed_position = position;
  _smooth_initialized = true;
  _extrapolate_velocity = Vector2();
  _has_initial_position = true;
}

void Zombie::_rpc_snap_to_position(Vector2 position, int64_t sequence) {
  if (is_multiplayer_authority()) return;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    print_warning("[Zombie] {}: correção recusada (posição inválida)", zombie_id);
    return;
  }
  // Repeated or late fixes are dropped: after number 5, another 5 or a 4 changes nothing. The
  // finite check comes first, so an invalid fix does not use up its number.
  if (sequence <= _client_state_sequence) return;
  _client_state_sequence = sequence;
  _position_buffer.clear();
  place_copy(position);
}

void Zombie::_interpolate_movement(double delta) {
  if (_position_buffer.empty()) return;
  if (!_smooth_initialized) {
    _smoothed_position = get_global_position();
    _smooth_initialized = true;
  }
  double now = now_seconds();
  double render = now - INTERPOLATION_DELAY;
  // The newest sample is kept whatever its age, so front and back stay valid.
  while (_position_buffer.size() > 1 && _position_buffer.front().time < now - BUFFER_MAX_AGE)
    _position_buffer.pop_front();
  const PositionSample& oldest = _position_buffer.front();
  const PositionSample& newest = _position_buffer.back();
  Vector2 target;
  if (_position_buffer.size() == 1 || render <= oldest.time) {
    target = oldest.pos;
    _extrapolate_velocity = Vector2();
  } else if (render >= newest.time) {
    // The single-sample case was handled above, so a sample before the newest exists.
    const PositionSample& before = _position_buffer[_position_buffer.size() - 2];
    double dt = newest.time - before.time;
    if (dt > 0.001)
      _extrapolate_velocity = _extrapolate_velocity.lerp((newest.pos - before.pos) / float(dt), 0.25f);
    else
      _extrapolate_velocity = Vector2();
    target = newest.pos + _extrapolate_velocity * float(std::min(render - newest.time, EXTRAPOLATION_LIMIT));
  } else {
    target = newest.pos;
    for (size_t i = 0; i + 1 < _position_buffer.size(); ++i) {
      const PositionSample& a = _position_buffer[i];
      const PositionSample& b = _position_buffer[i + 1];
      if (render < a.time || render > b.time) continue;
      double span = b.time - a.time;
      if (span > 0.001) {
        // With samples at 10.0 and 10.1 s and a render time of 10.05, f is 0.5 and the copy aims
        // halfway between them.
        float f = float(std::clamp((render - a.time) / span, 0.0, 1.0));
        target = a.pos.lerp(b.pos, f);
        _extrapolate_velocity = _extrapolate_velocity.lerp((b.pos - a.pos) / float(span), 0.2f);
      } else {
        target = b.pos;
      }
      break;
    }
  }
  float d = _smoothed_position.distance_to(target);
  // Too far to glide: the copy jumps, and the buffer and velocity are cleared so that motion from
  // before the jump does not carry on.
  if (d > TELEPORT_SHOWN) {
    _smoothed_position = target;
    _position_buffer.clear();
    _extrapolate_velocity = Vector2();
  } else if (d > REST_DISTANCE) {
    // The exponential makes the catch-up independent of frame rate: two half-length frames close
    // the same share as one full frame.
    _smoothed_position = _smoothed_position.lerp(target, float(1.0 - std::exp(-SMOOTHING_RATE * delta)));
  }
  set_global_position(_smoothed_position);
}

}  // namespace game
