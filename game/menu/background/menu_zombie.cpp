/*
 * Walks a zombie about at random and animates it by how it really moved. Two independent clocks in
 * _physics_process choose new diagonals, and the velocity is set afresh from direction each tick.
 * The look is three stacked sprites, coloured once by dress and kept in step through ZombieLook,
 * with current_animation and current_flip carried from tick to tick.
 */
#include "game/menu/background/menu_zombie.h"

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/zombie/zombie_look.h"

namespace game {
using namespace engine;

const std::array<Color, 10> MenuZombie::SHIRT_COLORS = {
    Color(0.55f, 0.27f, 0.07f, 1), Color(0.2f, 0.35f, 0.2f, 1),   Color(0.45f, 0.1f, 0.1f, 1),
    Color(0.7f, 0.65f, 0.45f, 1),  Color(0.1f, 0.1f, 0.1f, 1),    Color(0.8f, 0.75f, 0.7f, 1),
    Color(0.3f, 0.2f, 0.4f, 1),    Color(0.5f, 0.4f, 0.2f, 1),    Color(0.863f, 0.757f, 0.0f, 1),
    Color(0.855f, 0.483f, 0.483f, 1)};
const std::array<Color, 7> MenuZombie::PANTS_COLORS = {
    Color(0.35f, 0.35f, 0.35f, 1), Color(0.7f, 0.65f, 0.5f, 1),  Color(0.65f, 0.6f, 0.45f, 1),
    Color(0.28f, 0.18f, 0.1f, 1),  Color(0.22f, 0.14f, 0.08f, 1), Color(0.38f, 0.25f, 0.14f, 1),
    Color(0.149f, 0.306f, 0.482f, 1)};

MenuZombie::MenuZombie() : CharacterBody2D("menu_zombie") {}

void MenuZombie::_bind_members(ClassInfo& info) {
  info.bind_field("random_move_speed", &MenuZombie::random_move_speed);
  info.bind_field("fake_patrol_interval", &MenuZombie::fake_patrol_interval);
}

std::unique_ptr<MenuZombie> MenuZombie::build() {
  auto z = std::make_unique<MenuZombie>();
  // Zombies are on layer 2; the solid tiles (layer 8) stop them.
  z->set_collision_layer(layer_bit(2));
  z->set_collision_mask(layer_bit(8));
  z->add_shape(std::make_shared<CircleShape2D>(6.0f), Vector2(0, 23));
  // LAYERS and SPRITE_SETS go together by index, and dress relies on the order: layer 1 takes the
  // shirt colour, layer 2 the trousers'.
  for (size_t i = 0; i < ZombieLook::LAYERS.size(); ++i) {
    auto* s = z->create_child<AnimatedSprite2D>(ZombieLook::LAYERS[i]);
    if (auto frames = content().load_sprite_frames(ZombieLook::SPRITE_SETS[i])) s->set_sprite_frames(frames);
  }
  return z;
}

AnimatedSprite2D* MenuZombie::layer(int i) const {
  return get_node<AnimatedSprite2D>(ZombieLook::LAYERS[size_t(i)]);
}

std::array<AnimatedSprite2D*, 3> MenuZombie::layers() const { return {layer(0), layer(1), layer(2)}; }

void MenuZombie::_ready() {
  RandomNumberGenerator& rng = get_tree()->rng();
  direction = random_diagonal();
  move_timer = rng.randf_range(random_move_interval_min, random_move_interval_max);
  // Starting at a random point of the interval keeps zombies from turning in unison: one that
  // starts at 2.0 turns after 1 s, then every 3 s.
  fake_patrol_timer = rng.randf_range(0.0, fake_patrol_interval);
  for (int i = 0; i < 3; ++i)
    if (AnimatedSprite2D* s = layer(i)) s->set_speed_scale(animation_speed_min);
  dress();
  set_modulate(Color(1, 1, 1, 1));
  // Nothing has moved yet, so the first picture goes by the intended direction.
  update_walk_animation(direction);
}

Vector2 MenuZombie::random_diagonal() { return ZombieLook::random_diagonal(get_tree()->rng()); }

// One clock counts up to its interval, the other down to zero. If both are due in the same tick,
// the second diagonal replaces the first.
void MenuZombie::_physics_process(double delta) {
  fake_patrol_timer += delta;
  if (fake_patrol_timer >= fake_patrol_interval) {
    fake_patrol_timer = 0;
    direction = random_diagonal();
  }
  move_timer -= delta;
  if (move_timer <= 0) {
    move_timer = get_tree()->rng().randf_range(random_move_interval_min, random_move_interval_max);
    direction = random_diagonal();
  }
  set_velocity(direction * random_move_speed);
  move_and_slide();
  // The real velocity is known only after the move; a zombie held by a wall is thus drawn by its
  // actual motion, not by its wish.
  update_walk_animation(get_real_velocity());
}

void MenuZombie::update_walk_animation(Vector2 velocity) {
  ZombieLook::walk_towards(layers(), velocity, current_animation, current_flip);
}

void MenuZombie::dress() {
  RandomNumberGenerator& rng = get_tree()->rng();
  float shirt_shift = float(rng.randf_range(-0.08, 0.08));
  float pants_shift = float(rng.randf_range(-0.06, 0.06));
  // randi_range includes both ends, hence the size less one: 0 to 9 for the ten shirts.
  Color shirt = SHIRT_COLORS[size_t(rng.randi_range(0, int64_t(SHIRT_COLORS.size()) - 1))];
  Color pants = PANTS_COLORS[size_t(rng.randi_range(0, int64_t(PANTS_COLORS.size()) - 1))];
  if (AnimatedSprite2D* b = layer(1)) b->set_modulate(ZombieLook::shaded(shirt, shirt_shift));
  if (AnimatedSprite2D* l = layer(2)) l->set_modulate(ZombieLook::shaded(pants, pants_shift));
}

}  // namespace game
