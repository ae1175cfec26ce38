/*
 * Turns a snapshot of a survivor's motion and gear into animation names and plays them across the
 * sprite layers. In the normal path compute picks one name for the layers in general and one for
 * the body, and paint then applies names, speed and flip. play_all and apply_synced skip that
 * choice and start from a given name. The body's frames decide whether a name is usable, and a
 * layer lacking it falls back to "idle_down". The methods keep no state between calls; what they
 * change lives in the layers reached through looks_.
 */
#include "game/player/player_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "game/player/player_appearance.h"

namespace game {
using namespace engine;

namespace {
using L = PlayerAppearance;
const std::string IDLE_DOWN = "idle_down";

// Velocity comes first, then the last motion, then (0, 1), so direction_of gets a non-zero vector
// from here.
Vector2 facing(const PlayerAnimator::Motion& m) {
  if (m.velocity.length_squared() > 0) return m.velocity;
  return m.previous_motion.length_squared() > 0 ? m.previous_motion : Vector2(0, 1);
}
bool sprinting(const PlayerAnimator::Motion& m) {
  return m.velocity.length_squared() > 0 && m.sprint_held && !m.consuming;
}
}  // namespace

// Eight sectors of 45 degrees share five base names, the left-hand ones mirroring the right. Since
// y grows downwards, (0, 1) is 90 degrees and "down", while (-1, 0) is 180 and gives "right"
// flipped. A zero vector would read as 0 degrees, "right", so callers test for it first.
PlayerAnimator::Direction PlayerAnimator::direction_of(Vector2 motion) {
  double deg = rad_to_deg(std::atan2(double(motion.y), double(motion.x)));
  // atan2 returns -180 to 180, so (0, -1) comes out as -90 and becomes 270, "up".
  if (deg < 0) deg += 360.0;
  // Vectors built at a sector bound come back a hair off it; the bound
  // belongs to the sector that starts there.
  deg = std::round(deg * 1000.0) / 1000.0;
  // This sector spans the wrap at 360, hence the "or"; an angle rounded up to exactly 360 also
  // lands here.
  if (deg >= 337.5 || deg < 22.5) return {"right", false};
  if (deg < 67.5) return {"down_right", false};
  if (deg < 112.5) return {"down", false};
  if (deg < 157.5) return {"down_right", true};
  if (deg < 202.5) return {"right", true};
  if (deg < 247.5) return {"up_right", true};
  if (deg < 292.5) return {"up", false};
  return {"up_right", false};
}

// If the layer has neither the name nor "idle_down", it keeps what it was showing.
void PlayerAnimator::play_with_fallback(int index, const std::string& name) const {
  AnimatedSprite2D* l = looks_.layer(index);
  if (!l || !l->get_sprite_frames()) return;
  if (looks_.has_anim(index, name))
    l->play(name);
  else if (looks_.has_anim(index, IDLE_DOWN))
    l->play(IDLE_DOWN);
}

std::string PlayerAnimator::idle_animation(Vector2 previous_motion) const {
  if (previous_motion.length_squared() == 0) return IDLE_DOWN;
  std::string name = std::string("idle_") + direction_of(previous_motion).anim_base;
  return looks_.has_anim(L::BODY, name) ? name : IDLE_DOWN;
}

PlayerAnimator::State PlayerAnimator::compute(const Motion& m) const {
  State s;
  const bool moving = m.velocity.length_squared() > 0;
  const bool run = sprinting(m);
  if (moving) {
    Direction d = direction_of(m.velocity);
    s.new_animation = std::string(run ? "run_" : "walk_") + d.anim_base;
    s.flip = d.flip;
  } else {
    s.new_animation = idle_animation(m.previous_motion);
    // With no earlier motion the name is "idle_down", so the flip stays false and direction_of is
    // not asked about a zero vector.
    s.flip = m.previous_motion.length_squared() > 0 && direction_of(m.previous_motion).flip;
  }
  if (!looks_.has_anim(L::BODY, s.new_animation)) s.new_animation = IDLE_DOWN;
  // Both names are equal unless a rifle variant exists for the body. Sprinting left with the
  // shotgun gives "run_right" flipped, and "rifle_run_right" for the body.
  s.body_animation = s.new_animation;
  AnimatedSprite2D* weapons = looks_.layer(L::WEAPONS);
  if (m.shotgun && weapons && weapons->get_sprite_frames()) {
    const char* kind = !moving ? "rifle_idle_" : (run ? "rifle_run_" : "rifle_walk_");
    std::string rifle = std::string(kind) + direction_of(facing(m)).anim_base;
    if (looks_.has_anim(L::BODY, rifle)) s.body_animation = rifle;
  }
  return s;
}

void PlayerAnimator::paint(const State& s, bool shotgun, bool hammer, float speed) const {
  // A speed of zero or less leaves every layer's present scale alone instead of stopping it.
  if (speed > 0)
    for (int i = 0; i < L::WEAPONS; ++i)
      if (AnimatedSprite2D* l = looks_.layer(i)) l->set_speed_scale(speed);
  for (int i : {int(L::LEGS), int(L::HEAD), int(L::HAIR), int(L::HEAD_OVERLAY), int(L::SHOES)})
    play_with_fallback(i, s.new_animation);
  play_with_fallback(L::BODY, s.body_animation);
  // These layers follow the body's rifle pose only where they have frames for it; each one is
  // tested separately, so one may use the plain name while another uses the rifle name.
  for (int i : {int(L::HANDS), int(L::BACKPACK), int(L::BACKPACK_WEAPON)})
    play_with_fallback(i, shotgun && looks_.has_anim(i, s.body_animation) ? s.body_animation : s.new_animation);
  for (int i = 0; i < L::WEAPONS; ++i)
    if (AnimatedSprite2D* l = looks_.layer(i)) l->set_flip_h(s.flip);
  AnimatedSprite2D* weapons = looks_.layer(L::WEAPONS);
  // The weapon layer is left out of the loops above because it is touched only when visible and in
  // use. With the hammer alone it takes the plain name.
  if (weapons && weapons->is_visible() && weapons->get_sprite_frames() && (hammer || shotgun)) {
    const std::string& name =
        shotgun && looks_.has_anim(L::WEAPONS, s.body_animation) ? s.body_animation : s.new_animation;
    play_with_fallback(L::WEAPONS, name);
    if (speed > 0) weapons->set_speed_scale(speed);
    weapons->set_flip_h(s.flip);
  }
}

// Builds the name without checking that any layer has it, unlike compute. A standing survivor with
// the shotgun and no earlier motion gives "rifle_idle_down".
std::string PlayerAnimator::body_animation(const Motion& m) {
  const bool moving = m.velocity.length_squared() > 0;
  const char* kind = !moving ? "idle_" : (sprinting(m) ? "run_" : "walk_");
  return std::string(m.shotgun ? "rifle_" : "") + kind + direction_of(facing(m)).anim_base;
}

void PlayerAnimator::apply_synced(const std::string& anim, int frame) const {
  const std::string& name = looks_.has_anim(L::BODY, anim) ? anim : IDLE_DOWN;
  // Reached with "idle_down" missing as well, this leaves all layers untouched.
  if (!looks_.has_anim(L::BODY, name)) return;
  for (int i = 0; i < L::LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = looks_.layer(i);
    if (!l || !l->get_sprite_frames()) continue;
    if ((i == L::WEAPONS || i == L::BACKPACK_WEAPON) && !l->is_visible()) continue;
    // The fallback is spelled out here because a layer with neither animation must be skipped
    // whole: setting the frame on it would shift an unrelated animation.
    const std::string* play = looks_.has_anim(i, name)        ? &name
                              : looks_.has_anim(i, IDLE_DOWN) ? &IDLE_DOWN
                                                              : nullptr;
    if (!play) continue;
    l->play(*play);
    // The frame is set after play because it counts within the animation just chosen; a negative
    // one becomes 0.
    l->set_frame(std::max(frame, 0));  // the layer clamps to its last frame
  }
}

// Changes neither speed nor flip, so both stay as last set on each layer.
void PlayerAnimator::play_all(const std::string& name) const {
  if (!looks_.has_anim(L::BODY, name) && !looks_.has_anim(L::BODY, IDLE_DOWN)) return;
  for (int i = 0; i < L::LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = looks_.layer(i);
    if (!l || !l->get_sprite_frames()) continue;
    if ((i == L::WEAPONS || i == L::BACKPACK_WEAPON) && !l->is_visible()) continue;
    play_with_fallback(i, name);
  }
}

}  // namespace game
