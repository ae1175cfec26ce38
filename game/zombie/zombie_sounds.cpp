// What every peer hears and sees of the authority's decisions: sounds,
// the gunshot that starts a chase, the clothes colours, and the despawn of
// a zombie nobody has seen.
#include <cmath>
#include <string_view>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_container.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// The names rpc_play_zombie_sound accepts. A new sound needs an entry here as well as a branch
// that gathers its streams, or it is refused with a warning.
constexpr std::string_view SOUND_TYPES[] = {"growling_patrol", "growling_chase", "hit", "impact",
                                             "impact_punch",    "bite",           "splat"};
bool known_sound(std::string_view type) {
  for (std::string_view t : SOUND_TYPES)
    if (t == type) return true;
  return false;
}
}  // namespace

Camera2D* Zombie::get_viewport_camera() const {
  Viewport* viewport = get_tree() ? Viewport::of(get_tree()) : nullptr;
  return viewport ? viewport->get_camera() : nullptr;
}

// --- sounds ---

std::shared_ptr<AudioStream> Zombie::sound_stream(const std::string& holder) const {
  // The players under Sounds serve here only as holders of streams; playback goes through play_on.
  // A missing holder gives null, which the callers leave out of their candidates.
  auto* h = get_node<AudioStreamPlayer>("Sounds/" + holder);
  return h ? h->get_stream() : nullptr;
}

// Picks one candidate at random. The empty check must come before the roll, whose upper end would
// otherwise be -1. Each sound replaces the stream on its player, so an impact, bite or splat takes
// over from whatever zombie_sfx was playing.
bool Zombie::play_on(const char* player_name, const std::vector<std::shared_ptr<AudioStream>>& candidates) {
  auto* player = get_node<AudioStreamPlayer2D>(player_name);
  if (!player || candidates.empty()) return false;
  size_t i = size_t(get_tree()->rng().randi_range(0, int64_t(candidates.size()) - 1));
  player->set_stream(candidates[i]);
  player->play();
  return true;
}

void Zombie::rpc_play_zombie_sound(const std::string& type) {
  if (!known_sound(type)) {
    print_warning("[Zombie] {}: som desconhecido \"{}\"", zombie_id, type.substr(0, 32));
    return;
  }
  // Counts requests, not playback: a growl dropped below because one is sounding has been counted
  // already.
  ++sounds_heard[type];
  std::vector<std::shared_ptr<AudioStream>> streams;
  auto held = [&](const std::string& name) {
    if (auto s = sound_stream(name)) streams.push_back(std::move(s));
  };
  if (type == "growling_patrol" || type == "growling_chase") {
    auto* growl = get_node<AudioStreamPlayer2D>("zombie_growling");
    // Each peer looks at its own player, so a growl the authority was free to send may still be
    // skipped here rather than cut another short.
    if (!growl || growl->is_playing()) return;
    if (type == "growling_patrol") {
      for (int i = 1; i <= 6; ++i) held("ZombieGrowling" + std::to_string(i));
    } else {
      held("ZombieGrowlingChasing");
      for (int i = 2; i <= 10; ++i) held("ZombieGrowlingChasing" + std::to_string(i));
    }
    play_on("zombie_growling", streams);
    return;
  }
  _play_zombie_sound_local(type);
}

void Zombie::_play_zombie_sound_local(const std::string& type) {
  std::vector<std::shared_ptr<AudioStream>> streams;
  auto from = [&](const std::vector<Ref<Node>>& holders) {
    for (const Ref<Node>& ref : holders)
      if (auto* h = dynamic_cast<AudioStreamPlayer*>(ref.get()); h && h->get_stream()) streams.push_back(h->get_stream());
  };
  auto held = [&](const std::string& name) {
    if (auto s = sound_stream(name)) streams.push_back(std::move(s));
  };
  if (type == "hit") {
    from(zombie_hit_sounds);
    play_on("zombie_voice", streams);
  } else if (type == "impact" || type == "impact_punch") {
    held(type == "impact" ? "ZombieImpact" : "ImpactPunch");
    play_on("zombie_sfx", streams);
  } else if (type == "bite") {
    for (const char* n : {"Zombiebite", "Zombiebite2", "Zombiebite3"}) held(n);
    play_on("zombie_sfx", streams);
  } else if (type == "splat") {
    from(splat_sounds);
    play_on("zombie_sfx", streams);
  }
}

void Zombie::rpc_play_zombie_rand(int64_t index) {
  // The index is checked as signed before the cast to size_t, where -1 would become a huge number.
  // It means the same voice on each peer only while their lists have the same order.
  if (index < 0 || index >= int64_t(zombie_rand_sounds.size())) {
    print_warning("[Zombie] {}: voz {} fora da lista", zombie_id, index);
    return;
  }
  auto* player = dynamic_cast<AudioStreamPlayer2D*>(zombie_rand_sounds[size_t(index)].get());
  if (player && !player->is_playing()) player->play();
}

bool Zombie::growl_free() const {
  auto* growl = get_node<AudioStreamPlayer2D>("zombie_growling");
  return is_multiplayer_authority() && current_lod != LOD_Level::LOD_2 && growl && !growl->is_playing();
}

void Zombie::_play_zombie_growling() {
  if (!growl_free() || is_chasing()) return;
  zombie_growling_interval = get_tree()->rng().randf_range(20.0, 30.0);
  rpc("rpc_play_zombie_sound", std::string("growling_patrol"));
}

void Zombie::_play_zombie_growling_chase() {
  if (!growl_free() || !is_chasing()) return;
  zombie_growling_chase_interval = get_tree()->rng().randf_range(10.0, 20.0);
  rpc("rpc_play_zombie_sound", std::string("growling_chase"));
}

void Zombie::_play_zombie_sound() {
  if (!is_multiplayer_authority() || current_lod == LOD_Level::LOD_2 || zombie_rand_sounds.empty()) return;
  int64_t i = get_tree()->rng().randi_range(0, int64_t(zombie_rand_sounds.size()) - 1);
  auto* player = dynamic_cast<AudioStreamPlayer2D*>(zombie_rand_sounds[size_t(i)].get());
  if (player && !player->is_playing()) rpc("rpc_play_zombie_rand", i);
}

// The voice clock runs in either state. The growl clock is the patrol's or the chase's, and the
// one not in use is left here as it stands.
void Zombie::sound_step(double delta, bool chase_offset) {
  zombie_sound_timer += delta;
  if (zombie_sound_timer >= zombie_sound_interval) {
    zombie_sound_timer = 0;
    zombie_sound_interval = get_tree()->rng().randf_range(10.0, 15.0);
    // The timer is already reset, so an off-screen zombie at LOD_CHASING loses this turn and waits
    // 10 to 15 seconds more.
    if (current_lod != LOD_Level::LOD_CHASING || _is_on_screen) _play_zombie_sound();
  }
  if (!is_chasing()) {
    patrol_growl_step(delta);
    return;
  }
  zombie_growling_chase_timer += delta;
  // The offset spreads out zombies that began to chase together. With an interval of 12 and a
  // _tick_offset of 17, 17 % 12 = 5 adds 0.4, so the growl is due at 12.4 seconds.
  double due = zombie_growling_chase_interval + (chase_offset ? double(_tick_offset % 12) * 0.08 : 0.0);
  if (zombie_growling_chase_timer >= due) {
    zombie_growling_chase_timer = 0;
    _play_zombie_growling_chase();
  }
}

void Zombie::patrol_growl_step(double delta) {
  zombie_growling_timer += delta;
  if (zombie_growling_timer < zombie_growling_interval) return;
  // A growl still sounding waits for the next try, the interval unchanged.
  if (!growl_free()) {
    zombie_growling_timer = 0;
    return;
  }
  zombie_growling_timer = 0;
  _play_zombie_growling();
}

// --- the gunshot ---

void Zombie::_on_alarm_triggered(Vector2 where) {
  // Every peer's alarm rolls its own chance; only the authority's zombie
  // moves, and its path reaches the others through the position stream.
  if (!is_multiplayer_authority() || is_dead || current_state != ZombieState::PATROL) return;
  // NaN would pass the distance test below, as comparisons with it are false, and a speed of zero
  // would make move_timer infinite.
  if (!std::isfinite(where.x) || !std::isfinite(where.y) || random_move_speed <= 0) return;
  Vector2 to = where - get_global_position();
  double d = double(to.length());
  if (d > ALARM_HEARING_RADIUS || d < 1.0) return;
  // The lower limit of 1 on d keeps this division clear of zero. A shot 120 units to the right, if
  // within hearing, at speed 30 gives direction (1, 0) and 4 seconds of walking.
  direction = to / float(d);
  fake_patrol_direction = direction;
  // The next patrol turn comes when it gets there.
  move_timer = d / random_move_speed;
}

void Zombie::alert_to_gunshot(const std::string& shooter, Vector2 shot_position) {
  if (!is_multiplayer_authority() || is_dead || is_chasing()) return;
  if (!std::isfinite(shot_position.x) || !std::isfinite(shot_position.y)) return;
  double r = gunshot_alert_radius;
  if (double(get_global_position().distance_squared_to(shot_position)) > r * r) return;
  Player* player = nullptr;
  for (Node* n : get_tree()->get_nodes_in_group("players"))
    if (n->get_name() == shooter && (player = dynamic_cast<Player*>(n))) break;
  if (!player) return;
  Node2D* body = player->player_body;
  if (!body) body = player->find_child_of_type<CharacterBody2D>();
  RayCast2D* ray = ray_cast_2d.get();
  if (!ray) return;
  // The ray's state is remembered so that a failed look can switch it off again, while a
  // successful one leaves it on for the chase.
  bool was_enabled = ray->is_enabled();
  ray->set_enabled(true);
  ray->set_target_position(ray->to_local(shot_position));
  ray->force_raycast_update();
  Node* hit = ray->is_colliding() ? ray->get_collider() : nullptr;
  // No hit means a clear line. Otherwise the walk up the parents accepts a collider anywhere
  // beneath the shooter or its body; a wall or another survivor leaves sees false.
  bool sees = !hit;
  for (Node* n = hit; n && !sees; n = n->get_parent()) sees = n == player || n == body;
  if (!sees) {
    if (!was_enabled) disable_ray();
    return;
  }
  Node* status = body ? ZombieManager::find_player_status(body) : nullptr;
  if (!status && player->has_property("player_alive")) status = player;
  Node2D* target = body ? body : player;
  _gunshot_target_override = target;
  _gunshot_override_timer = GUNSHOT_OVERRIDE_DURATION;
  target_player = target;
  target_player_status = status;
  // Traces of an earlier chase are cleared and sight is set before the transition, so the chase
  // starts with a target in view and no time counted against it.
  lost_sight_timer = 0;
  wall_block_timer = 0;
  is_wall_blocking = false;
  can_see_player = true;
  _cached_should_chase = true;
  _transition_to_global_chasing();
}

// --- clothes ---

void Zombie::_sync_clothes_color(int64_t shirt, int64_t pants, double shirt_v, double pants_v,
                                 const std::string& kind) {
  // The limits match what seeded_clothes can roll: 10 shirts, 9 pants, shifts of 0.08 and 0.06,
  // with a little room for rounding. NaN needs its own test because it is not greater than any
  // limit. Nothing is stored unless all of it passes.
  if (shirt < 0 || shirt > 9 || pants < 0 || pants > 8 || !std::isfinite(shirt_v) || !std::isfinite(pants_v) ||
      std::abs(shirt_v) > 0.08 + 1e-6 || std::abs(pants_v) > 0.06 + 1e-6 || (kind != "civil" && kind != HUNTER)) {
    print_warning("[Zombie] {}: cores recusadas ({}, {}, {}, {}, \"{}\")", zombie_id, shirt, pants, shirt_v,
                  pants_v, kind.substr(0, 32));
    return;
  }
  _shirt_idx = int(shirt);
  _pants_idx = int(pants);
  _shirt_v = float(shirt_v);
  _pants_v = float(pants_v);
  zombie_type = kind;
  _colors_applied = true;
  apply_clothes();
  // The spawn manager hides a new zombie's parts; they appear here once the colours are known,
  // unless it is dead or off screen.
  if (!is_dead && _is_on_screen) _set_parts_visible(true);
}

void Zombie::send_colors(int peer) {
  if (_shirt_idx < 0 || _pants_idx < 0) return;
  if (peer == 0)
    rpc("_sync_clothes_color", int64_t(_shirt_idx), int64_t(_pants_idx), double(_shirt_v), double(_pants_v),
        zombie_type);
  else
    rpc_id(peer, "_sync_clothes_color", int64_t(_shirt_idx), int64_t(_pants_idx), double(_shirt_v),
           double(_pants_v), zombie_type);
}

void Zombie::sync_colors_to_peer(int64_t peer) {
  if (is_multiplayer_authority()) send_colors(int(peer));
}

// The seed is the id, so peers that know the same zombie_id and kind roll the same clothes without
// a message. The order of the four rolls is part of the result: swapping two changes the clothes
// an id gives. Hunters draw from the first 8 shirts and 6 pants.
void Zombie::seeded_clothes() {
  std::string seed = zombie_id.empty() ? get_path().text() : zombie_id;
  RandomNumberGenerator rng(hash_fnv1a_64(seed));
  _shirt_idx = int(rng.randi() % (is_hunter() ? 8u : 10u));
  _shirt_v = float(rng.randf_range(-0.08, 0.08));
  _pants_idx = int(rng.randi() % (is_hunter() ? 6u : 9u));
  _pants_v = float(rng.randf_range(-0.06, 0.06));
}

void Zombie::ensure_colors_initialized() {
  if (_shirt_idx < 0 || _pants_idx < 0) seeded_clothes();
  if (is_multiplayer_authority()) {
    send_colors(0);
  } else {
    apply_clothes();
  }
}

// --- despawn ---

void Zombie::_on_despawn_check_timeout() {
  // The timer fires on each peer, though only the authority acts. The removal then falls to the
  // listeners of died, to the container or, with neither, to the zombie itself.
  if (!is_multiplayer_authority() || is_dead || _despawn_prevented) return;
  if (leaves_by_signal()) {
    died.emit();
    return;
  }
  if (auto* container = dynamic_cast<ZombieContainer*>(get_tree()->get_first_node_in_group("zombie_container"))) {
    container->zombie_died(this, chunk_key, zombie_id);
    return;
  }
  queue_free();
}

void Zombie::rpc_cancel_despawn() { _cancel_despawn_permanently(); }

void Zombie::_cancel_despawn_permanently() {
  if (_despawn_prevented) return;
  // The flag by itself turns later timeouts away; stopping the timer just ends the ticking.
  _despawn_prevented = true;
  if (auto* t = get_node<Timer>("despawn_check")) t->stop();
}

void Zombie::toggle_disabled() {
  IA = !IA;
  if (!IA) return;
  set_velocity(Vector2());
  disable_ray();
}

// --- debug view ---

void Zombie::force_debug_update() {
  debug_drawing_.clear();
  if (!enable_debug || current_lod == LOD_Level::LOD_2) return;
  const bool chasing = is_chasing();
  debug_drawing_.add_circle(Vector2(), 20.0f, chasing ? Color(1, 0, 0, 0.3f) : Color(0, 0, 1, 0.3f));
  debug_drawing_.add_text(Vector2(-50, -50), chasing ? "PERSEGUINDO" : "PATRULHA", 16, Color(1, 1, 1, 1));
  if (Node2D* t = target_player.get(); t && can_see_player) {
    bool ok = false;
    const Vector2 at = to_local(t->get_global_position(), &ok);
    if (ok) debug_drawing_.add_line(Vector2(), at, Color(0, 1, 0, 1), 2.0f);
  }
  const Vector2 v = get_velocity();
  if (v.length_squared() > 1.0f) debug_drawing_.add_line(Vector2(), v.normalized() * 40.0f, Color(0, 1, 1, 1), 3.0f);
  std::vector<Vector2> ring;
  constexpr int SEGMENTS = 24;
  // The loop includes i = 24, so 25 points go in and the last falls on the first, which closes the
  // ring.
  for (int i = 0; i <= SEGMENTS; ++i) {
    const double a = 2.0 * M_PI * i / SEGMENTS;
    ring.emplace_back(float(std::cos(a) * follow_distance), float(std::sin(a) * follow_distance));
  }
  debug_drawing_.add_polyline(std::move(ring), Color(1, 1, 0, 0.1f), 2.0f);
}

void Zombie::_draw(DrawList& list) const {
  if (enable_debug && current_lod != LOD_Level::LOD_2) list.append(debug_drawing_);
}

}  // namespace game
