/*
 * Moves the chicken between wandering and fleeing. The wander timer picks IDLE or WALK; a player
 * body or a click leads to start_running, and RUN lasts until stop_running hands control back to
 * the timer. Whatever it flees from sits in player_ref, be it a body or an invisible marker left
 * by a click. Hits pass through receive_damage, which blocks further ones for 0.3 s, and end in
 * die. The methods find the child nodes by the names build gives them, so the two must agree.
 */
#include "game/menu/background/menu_chicken.h"

#include <cmath>
#include <numbers>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/core/death_drops.h"
#include "game/animals/chicken.h"
#include "game/core/global.h"

namespace game {
using namespace engine;

namespace {
constexpr const char* CLICK_MARKER_GROUP = "click_marker";
}  // namespace

MenuChicken::MenuChicken() : CharacterBody2D("main_menu_chicken") {
  death_drops.push_back(DeathDrops::entry(DeathDrops::RAW_DRUMSTICK, 0, 1, 1.0));
}

void MenuChicken::_bind_members(ClassInfo& info) {
  info.bind_field("is_dead", &MenuChicken::is_dead);
  info.bind_field("health", &MenuChicken::health);
  // The defaults stand for amount and direction, so a caller by name can pass the attacker alone;
  // the amount of 0 then makes receive_damage look the damage up.
  info.bind_method("receive_damage", &MenuChicken::receive_damage, {Variant(0.0), Variant(Vector2())});
  info.bind_method("_flee_from_position", &MenuChicken::_flee_from_position);
}

std::unique_ptr<MenuChicken> MenuChicken::build() {
  auto c = std::make_unique<MenuChicken>();
  // A chicken on layer 3 that the solid tiles (layer 8) stop.
  c->set_collision_layer(layer_bit(3));
  c->set_collision_mask(layer_bit(8));
  c->add_shape(std::make_shared<CircleShape2D>(5.0f), Vector2(0, 4));
  auto* sprite = c->create_child<AnimatedSprite2D>("sprite");
  if (auto frames = content().load_sprite_frames(std::string(SPRITES) + ".sprites.json"))
    sprite->set_sprite_frames(frames);
  sprite->set_offset(Vector2(0, -8));
  // The 3 s is just an initial value: restart_wander_timer passes a new length at each start.
  c->create_child<Timer>(3.0, true)->set_name("Timer");
  auto* detect = c->create_child<Area2D>("player_detection");
  // On no layer itself, this area only watches layer 1, 70 units around the chicken.
  detect->set_collision_layer(0);
  detect->set_collision_mask(layer_bit(1));
  detect->add_shape(std::make_shared<CircleShape2D>(70.0f));
  auto* hitbox = c->create_child<Area2D>("chicken_hitbox");
  hitbox->set_collision_layer(layer_bit(14));
  hitbox->set_collision_mask(layer_bit(5));
  hitbox->add_shape(std::make_shared<CircleShape2D>(10.0f), Vector2(0, -4));
  c->create_child<Timer>(0.3, true)->set_name("Take_damage_cooldown");
  // What the scene connects.
  MenuChicken* self = c.get();
  c->get_node<Timer>("Timer")->timeout.connect(self, &MenuChicken::_on_timer_timeout);
  c->get_node<Timer>("Take_damage_cooldown")->timeout.connect(self, &MenuChicken::_on_take_damage_cooldown_timeout);
  detect->body_entered.connect(self, &MenuChicken::_on_player_detection_body_entered);
  detect->body_exited.connect(self, &MenuChicken::_on_player_detection_body_exited);
  hitbox->area_entered.connect(self, &MenuChicken::_on_chicken_hitbox_area_entered);
  return c;
}

AnimatedSprite2D* MenuChicken::sprite() const { return find_child_of_type<AnimatedSprite2D>(); }
Timer* MenuChicken::wander_timer() const { return get_node<Timer>("Timer"); }

// Body and hitbox both take clicks, and their circles overlap. Should one click reach both, the
// second call merely replaces the first one's marker. The random choice has to wait until here
// because the generator belongs to the tree.
void MenuChicken::_ready() {
  add_to_group("chicken");
  set_pickable(true);
  input_event.connect(this, &MenuChicken::_on_hitbox_input_event);
  choose_random_state();
  restart_wander_timer();
  if (auto* hitbox = get_node<Area2D>("chicken_hitbox")) {
    hitbox->set_pickable(true);
    hitbox->input_event.connect(this, &MenuChicken::_on_hitbox_input_event);
  }
}

// The animation's name is the prefix plus the direction's suffix. If the sprite has no such
// animation the current one goes on, though mirrored and paced as asked.
void MenuChicken::play(const std::string& prefix, const Direction& d, double speed) {
  AnimatedSprite2D* s = sprite();
  if (!s) return;
  s->set_flip_h(d.mirrored);
  s->set_speed_scale(speed);
  std::string name = prefix + d.suffix;
  if (s->has_animation(name)) s->play(name);
}

void MenuChicken::choose_random_state() {
  RandomNumberGenerator& rng = get_tree()->rng();
  bool walk = rng.randf() < 0.5;
  // The random vector is turned into a key and back into a table entry, so the velocity and the
  // picture below come from the same direction.
  const Direction& d = direction(Chicken::_vector_to_direction_key(
      Chicken::direction_map[size_t(rng.randi_range(0, 7))].vector));
  if (walk) {
    state = State::WALK;
    current_direction = d.vector;
    set_velocity(d.vector * WALK_SPEED);
    play("walk_", d, ANIM_SPEED_WALK);
  } else {
    state = State::IDLE;
    current_direction = Vector2();
    set_velocity(Vector2());
    play("idle_", d, ANIM_SPEED_WALK);
  }
}

void MenuChicken::restart_wander_timer() {
  if (Timer* t = wander_timer()) t->start(get_tree()->rng().randf_range(2.0, 5.0));
}

void MenuChicken::_physics_process(double) {
  if (is_dead) return;
  if (state == State::RUN) {
    Node2D* threat = player_ref.get();
    // The threat can be freed while the chicken runs, a marker by its timer for instance; the Ref
    // then gives null and the flight ends.
    if (!threat) {
      stop_running();
      return;
    }
    Vector2 away = get_global_position() - threat->get_global_position();
    if (is_extra_flee && away.length() > EXTRA_FLEE_DISTANCE) {
      stop_running();
      return;
    }
    // Extra flee means the threat is outside the detection circle, and only then does the 400 unit
    // limit count. A click marker is no body, so it gets there on the first tick. Yet 3 s at 120
    // units a second make 360 units at most, so after a click on the chicken the marker's time
    // runs out before the distance is reached.
    if (!is_extra_flee) {
      auto* detect = get_node<Area2D>("player_detection");
      if (!detect || !detect->overlaps_body(threat)) is_extra_flee = true;
    }
    const Direction& d = direction(direction_key(away));
    // Movement follows the exact angle away from the threat while the picture snaps to a table
    // direction. Standing right on the threat gives no angle, so the chicken stays put for that
    // tick.
    set_velocity(away.length() > 0 ? away.normalized() * RUN_SPEED : Vector2());
    play("walk_", d, ANIM_SPEED_RUN);
  } else if (state == State::IDLE) {
    set_velocity(Vector2());
  }
  move_and_slide();
}

// The newest threat replaces the one before. The wander timer stops so that no whim cuts into the
// flight; stop_running starts it again.
void MenuChicken::start_running(Node2D* threat) {
  player_ref = threat;
  state = State::RUN;
  is_extra_flee = false;
  if (Timer* t = wander_timer()) t->stop();
}

void MenuChicken::stop_running() {
  player_ref.reset();
  is_extra_flee = false;
  state = State::IDLE;
  choose_random_state();
  restart_wander_timer();
}

void MenuChicken::_on_timer_timeout() {
  if (state == State::RUN || is_dead) return;
  choose_random_state();
  restart_wander_timer();
}

void MenuChicken::_on_player_detection_body_entered(Node* body) {
  auto* b = dynamic_cast<Node2D*>(body);
  if (is_dead || !b || !b->is_in_group("player_body")) return;
  start_running(b);
}

// Only the body being fled from matters here; others may leave the circle without effect.
void MenuChicken::_on_player_detection_body_exited(Node* body) {
  if (body && player_ref.get() == body) is_extra_flee = true;
}

void MenuChicken::_on_hitbox_input_event(const InputEvent& event, int) {
  auto* b = dynamic_cast<const InputEventMouseButton*>(&event);
  if (is_dead || !b || b->button_index != MouseButton::LEFT || !b->pressed) return;
  // The event's position is on the screen, so the canvas transform is undone to get a place in the
  // world. Without an inverse the click is dropped.
  Transform2D to_world;
  if (!Viewport::of(get_tree())->get_canvas_transform().affine_inverse(to_world)) return;
  _flee_from_position(to_world.xform(b->position));
}

void MenuChicken::_flee_from_position(Vector2 world_position) {
  // Only a marker may be freed here. player_ref can also hold a player's body, which is not in the
  // group and must be left alone.
  if (Node2D* old = player_ref.get(); old && old->is_in_group(CLICK_MARKER_GROUP)) {
    old->queue_free();
    player_ref.reset();
  }
  SceneTree* tree = get_tree();
  // Placed under the root and not under the chicken, or it would move along and never get farther
  // away.
  auto* marker = tree->get_root()->create_child<Node2D>("click_marker");
  marker->add_to_group(CLICK_MARKER_GROUP);
  marker->set_global_position(world_position);
  start_running(marker);
  // The tree's own timer: the marker goes whatever becomes of the chicken.
  Ref<Node2D> mark(marker);
  // Both are held as Refs because either node may be gone when the timer fires.
  Ref<MenuChicken> self(this);
  tree->create_timer(CLICK_MARKER_SECONDS)->timeout.connect([mark, self] {
    if (Node2D* m = mark.get(); m && !m->is_queued_for_deletion()) m->queue_free();
    // A newer threat in player_ref keeps the chicken running. The last test rules out null
    // matching null: without it, an old timer whose marker is already gone would interrupt a
    // chicken that is just wandering.
    if (MenuChicken* c = self.get(); c && !c->is_dead && c->player_ref.get() == mark.get() && mark.get())
      c->stop_running();
  });
}

void MenuChicken::_on_chicken_hitbox_area_entered(Area2D* area) {
  Chicken::AreaHit hit;
  if (Chicken::hit_from_area(this, area, hit)) receive_damage(hit.attacker, hit.amount, hit.direction);
}

void MenuChicken::receive_damage(const std::string& attacker, double amount, Vector2) {
  if (is_dead || !can_take_damage) return;
  // No amount given: the attacker is sought among the players by node name and the "damage" of its
  // Status node is used, with 5 when any of that is missing.
  if (amount <= 0) {
    amount = 5.0;
    if (Global* g = get_global(this); g && !attacker.empty())
      for (const auto& ref : g->players())
        if (Node* body = ref.get(); body && body->get_name() == attacker) {
          if (Node* status = body->get_node_or_null("Status"); status && status->has_property("damage"))
            amount = status->get("damage").as_float(5.0);
          break;
        }
  }
  // The fraction is cut off. A hit of 5.0 takes the starting health from 1 to -4, so die follows
  // in this same call.
  health -= int(amount);
  can_take_damage = false;
  if (auto* cooldown = get_node<Timer>("Take_damage_cooldown")) {
    cooldown->start();
    if (health <= 0) die();
    return;
  }
  (void)lift_block_later();
}

// Used when the cooldown timer is missing. Here death is checked after the wait, not at once.
Routine<> MenuChicken::lift_block_later() {
  co_await get_tree()->wait(0.3);
  can_take_damage = true;
  if (health <= 0) die();
}

void MenuChicken::_on_take_damage_cooldown_timeout() { can_take_damage = true; }

// The flag is set first so the drops are rolled once. The sprite is hidden because queue_free
// removes the node later, and the drops come before it while the chicken is still in place.
void MenuChicken::die() {
  if (is_dead) return;
  is_dead = true;
  set_velocity(Vector2());
  set_physics_process(false);
  if (AnimatedSprite2D* s = sprite()) s->set_visible(false);
  drop_items();
  queue_free();
}

void MenuChicken::drop_items() { DeathDrops::roll(this, death_drops, 5.0, 25.0); }

}  // namespace game
