/*
 * Counts the foreign areas around the survivor, turns the count into panic and panic into a
 * heartbeat. The two area handlers change the count, `update` works out panic from it and then
 * lets `update_heart_sound` compare the new level with the last one. `slow_down_heart_and_stop`
 * hands the heart to a tween, and while that is valid the level logic leaves the sound alone. The
 * numbers live in the `Player`, where a respawn resets them.
 */
#include "game/player/player_panic.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
struct HeartStep {
  float volume_db, pitch;
};
constexpr HeartStep HEART[] = {{-10.0f, 1.05f}, {-6.0f, 1.15f}, {-3.0f, 1.25f}, {0.0f, 1.35f}};
}  // namespace

int PlayerPanic::heart_level(float panic) {
  if (panic >= 80) return 3;
  if (panic >= 60) return 2;
  if (panic >= 40) return 1;
  if (panic >= 21) return 0;
  return -1;
}

bool PlayerPanic::belongs_to_a_survivor(Node* area) {
  // Starts at the area itself and climbs to the root, so this survivor's own areas are left out
  // too.
  for (Node* n = area; n; n = n->get_parent())
    if (dynamic_cast<Player*>(n)) return true;
  return false;
}

void PlayerPanic::area_entered(Node* area) {
  if (!p_.is_owner() || !area || belongs_to_a_survivor(area)) return;
  p_.panic_area = std::min(p_.panic_area + 1, p_.panic_area_max);
}

void PlayerPanic::area_exited(Node* area) {
  if (!p_.is_owner() || !area || belongs_to_a_survivor(area)) return;
  p_.panic_area = std::max(p_.panic_area - 1, 0);
  if (p_.is_dead && p_.panic_area <= 0) p_.rpc("rpc_stop_zombie_eating");
}

void PlayerPanic::update(double delta) {
  if (!p_.is_owner() || !p_.player_alive || p_.is_dead || p_.sleeping) return;
  // The area count sets a floor under the decay: with 2 areas it is 20, so a panic of 5 jumps to
  // 20 in one step, while one of 50 sinks toward it.
  const float decayed = std::max(p_.panic - p_.panic_decay * float(delta), 0.0f);
  if (p_.drunk_value > 20)
    p_.panic = decayed;
  else
    p_.panic = std::clamp(std::max(decayed, calculate_panic(p_.panic_area)), 0.0f, 120.0f);
  update_heart_sound();
}

bool PlayerPanic::heart_stopping() const { return p_._heart_stop_tween && p_._heart_stop_tween->is_valid(); }

void PlayerPanic::update_heart_sound() {
  if (!p_.is_owner() || !p_.player_alive || heart_stopping()) return;
  const int level = heart_level(p_.panic);
  if (level == p_.last_panic_state) return;
  p_.last_panic_state = level;
  auto* heart = p_.get_node<AudioStreamPlayer>("sounds/Heart");
  if (!heart) return;
  if (level < 0) {
    heart->stop();
    return;
  }
  heart->set_volume_db(HEART[level].volume_db);
  heart->set_pitch_scale(HEART[level].pitch);
  if (!heart->is_playing()) heart->play();
}

void PlayerPanic::slow_down_heart_and_stop(double duration) {
  auto* heart = p_.get_node<AudioStreamPlayer>("sounds/Heart");
  // A second call during the tween would take the half-lowered pitch for the normal one and
  // restore that at the end.
  if (!heart || heart_stopping() || heart->get_pitch_scale() <= 0.01f) return;
  const float pitch = heart->get_pitch_scale();
  Ref<AudioStreamPlayer> ref(heart);
  auto tween = p_.create_tween();
  tween->tween_method(
      [ref](const Variant& v) {
        if (AudioStreamPlayer* h = ref.get()) h->set_pitch_scale(float(v.as_float(0.01)));
      },
      Variant(double(pitch)), Variant(0.01), duration);
  tween->tween_callback([ref, pitch] {
    if (AudioStreamPlayer* h = ref.get()) {
      h->stop();
      h->set_pitch_scale(pitch);
    }
  });
  p_._heart_stop_tween = tween;
}

}  // namespace game
