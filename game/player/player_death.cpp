/*
 * Takes a survivor from its lost life to the death screen. `die` runs on the owner, sets the
 * flags, sends `rpc_die` and starts `fall`, or goes straight to `close_eyes_death` when a blood
 * faint had already shut the eyes. Those two are routines that go on over many frames, so they
 * read `is_dead` again before their later steps and stop if the survivor lives once more.
 * `lay_down` must also work on copies where `die` never ran. How far the eyes are shut is read
 * from the overlay's "eye_closure" parameter, with 0.99 or more taken as closed.
 */
#include "game/player/player_death.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/ui/control.h"
#include "engine/ui/progress_bar.h"
#include "game/core/global.h"
#include "game/player/eye_overlay.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
constexpr const char* FAINT = "ui/faint";

AudioStreamPlayer2D* main_sound(Player& p) {
  return p.player_body ? p.player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr;
}
}  // namespace

// An overlay without parameters reads as 0, so the eyes then count as open.
float PlayerDeath::eye_closure(Player& p, const char* overlay) {
  auto m = EyeOverlay::params_of(p.get_node_or_null(overlay));
  return m ? float(m->get_shader_parameter("eye_closure")) : 0.0f;
}

// Chains the steps: the first starts from the present closure, each later one where the step
// before it ended. The lambda holds the material, which therefore lives as long as the tween.
// Returns null when there is no overlay to move, and callers must test for it.
std::shared_ptr<Tween> PlayerDeath::play_eyes(Player& p, const char* overlay, std::initializer_list<EyeStep> steps) {
  std::shared_ptr<ShaderMaterial> m = EyeOverlay::params_of(p.get_node_or_null(overlay));
  if (!m) return nullptr;
  auto tween = p.create_tween();
  double from = m->get_shader_parameter("eye_closure");
  for (const EyeStep& s : steps) {
    tween->tween_method([m](const Variant& v) { m->set_shader_parameter("eye_closure", v.as_float(0.0)); },
                        Variant(from), Variant(s.closure), s.seconds)
        .set_trans(TransitionType::SINE);
    from = s.closure;
  }
  return tween;
}

void PlayerDeath::set_hitboxes(bool on) {
  if (!p_.player_body) return;
  for (const char* path : {"player_hitbox/collision", "bullet_hitbox/collision"})
    if (auto* shape = p_.player_body->get_node<CollisionShape2D>(path)) shape->set_disabled(!on);
}

void PlayerDeath::die() {
  if (!p_.is_owner() || p_.is_dead) return;
  // Has to be read before the faint flags are cleared below, or it would always be false.
  const bool fully_fainted = p_.is_blood_fainting && eye_closure(p_, FAINT) >= 0.99f;
  p_.is_dead = true;
  p_.player_alive = false;
  if (p_._death_from_zombie) p_.rpc("rpc_play_scream_sound");
  if (auto* t = p_.get_node<Timer>("timers/faint_sleep_try")) t->stop();
  p_.is_fainted = p_.is_blood_fainting = p_.is_sleep_fainting = p_.is_closing_eyes = p_.sleeping = false;
  // A faint's eye movement still under way would write the same parameter as the death's own.
  if (p_.current_eye_tween) p_.current_eye_tween->kill();
  p_.current_eye_tween.reset();
  p_._build_animation_cache();
  p_.rpc("rpc_die");
  if (fully_fainted) {
    p_.death_animation_played = true;
    p_.player_died.emit();
    (void)close_eyes_death(&p_);
    return;
  }
  if (!p_.death_animation_played) (void)fall(&p_);
}

Routine<> PlayerDeath::fall(Player* p) {
  // Blood and items come before the first wait, so a survivor revived during the fall has already
  // dropped them.
  if (!p->_death_from_unarmed_punch) p->death().add_blood_death();
  p->drop_all_items_on_death();
  SceneTree* tree = p->get_tree();
  // The hit sound plays out first, but a loop or a stopped player does not
  // hold the fall back for more than a moment.
  const double start = tree->get_time();
  // The player is looked up again after each frame, since the body may be gone by then. With this
  // wait and the next capped at 2.5 s each, `player_died` comes after about 5 s at most, and the
  // eyes start to close 2 s later.
  for (AudioStreamPlayer2D* sound = main_sound(*p);
       sound && sound->is_playing() && tree->get_time() - start < LONGEST_WAIT; sound = main_sound(*p))
    co_await tree->next_frame();
  p->rpc("rpc_play_hit_sound", std::string("fall_body"));
  co_await p->_wait_for_animation_or_timeout(p->layer(Player::LEGS), LONGEST_WAIT);
  if (!p->is_dead) co_return;
  p->death_animation_played = true;
  p->player_died.emit();
  co_await tree->wait(2.0);
  if (!p->is_dead) co_return;
  co_await close_eyes_death(p);
}

// Eyes that are already shut are just set to 1. Otherwise they sink to 0.8, open a little to 0.75,
// then close through 0.85 to 1, which takes 4.2 s in all. The respawn timer starts only after
// that, together with the death screen.
Routine<> PlayerDeath::close_eyes_death(Player* p) {
  auto* overlay = p->get_node<CanvasItem>(FAINT);
  if (overlay) {
    overlay->set_z_index(100);
    overlay->set_visible(true);
  }
  p->is_closing_eyes = true;
  if (p->current_eye_tween) p->current_eye_tween->kill();
  if (eye_closure(*p, FAINT) >= 0.99f) {
    if (auto m = EyeOverlay::params_of(overlay)) m->set_shader_parameter("eye_closure", 1.0);
  } else if (auto tween = play_eyes(*p, FAINT, {{0.8, 1.0}, {0.75, 1.0}, {0.85, 1.2}, {1.0, 1.0}})) {
    p->current_eye_tween = tween;
    co_await tween->finished;
  }
  if (!p->is_dead) co_return;
  if (overlay) overlay->set_visible(true);
  // In front of the closed eyes.
  if (auto* panel = p->get_node<CanvasItem>("ui/death_screen_continer")) {
    panel->set_z_index(101);
    panel->set_visible(true);
  }
  if (auto* t = p->get_node<Timer>("ui/death_screen_continer/respawn_timer")) t->start();
}

void PlayerDeath::lay_down() {
  // `die` clears `player_alive` before it sends `rpc_die`, so the owner's own copy gets past this
  // test.
  if (p_.is_dead && p_.player_alive) return;
  p_.player_alive = false;
  p_.is_dead = true;
  auto* heart = p_.get_node<AudioStreamPlayer>("sounds/Heart");
  if (heart && heart->is_playing()) p_._slow_down_heart_and_stop(6.0);
  // Called directly, not sent: each peer runs `lay_down` for its own copy.
  p_.rpc_stop_zombie_eating_here();
  set_hitboxes(false);
  // The press exists only on the owner. With its timers stopped, a charge held at the moment of
  // death cannot go on.
  if (p_.is_owner()) {
    p_.charge_state = Player::ChargeState::NONE;
    p_.charge_direction = Vector2();
    p_.stop_press_timers();
  }
  if (p_.player_body)
    for (const char* ray : {"bullet_raycast", "meele_raycast"})
      if (auto* r = p_.player_body->get_node<RayCast2D>(ray)) r->set_enabled(false);
  if (auto* bar = p_.progress_bar_node()) bar->set_visible(false);
  p_.attack_ip = p_.is_pumping = false;
  // Swings, pumps and shots still waiting for their end leave nothing behind.
  p_.melee().cancel_swings();
  p_.shotgun().cancel();
  if (p_.is_owner() && eye_closure(p_, FAINT) >= 0.99f)
    if (auto* overlay = p_.get_node<CanvasItem>(FAINT)) {
      overlay->set_visible(true);
      if (auto m = EyeOverlay::params_of(overlay)) m->set_shader_parameter("eye_closure", 1.0);
    }
  // A dedicated server needs the state set above, but not the pose.
  if (p_.is_dedicated_server()) return;
  p_._build_animation_cache();
  p_.play_parts_animation("death_down");
}

// The owner sends the stain to the peers; any other copy adds it only to its own world.
void PlayerDeath::add_blood_death() {
  if (!p_.player_body) return;
  Vector2 at = p_.player_body->get_global_position() + p_.BLOOD_WALL_FLOOR_OFFSET;
  if (p_.is_owner())
    p_.rpc("rpc_add_blood_floor", at);
  else if (Global* g = get_global(&p_))
    g->add_blood_floor(at);
}

// Only screams that have a stream are gathered, so the draw cannot hit a gap: with two loaded it
// picks 0 or 1. The empty list must leave first, as the range would end at -1.
void PlayerDeath::play_scream() {
  std::vector<std::shared_ptr<AudioStream>> screams;
  for (const char* name : {"Scream1", "Scream2", "Scream3"})
    if (auto* s = p_.get_node<AudioStreamPlayer>(std::string("sounds/") + name); s && s->get_stream())
      screams.push_back(s->get_stream());
  auto* out = p_.player_body ? p_.player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_scream") : nullptr;
  if (screams.empty() || !out) return;
  out->set_stream(screams[size_t(p_.get_tree()->rng().randi_range(0, int64_t(screams.size()) - 1))]);
  out->play();
}

}  // namespace game
