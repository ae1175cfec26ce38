#include "game/menu/background/menu_zombie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/circle_shape_2d.h"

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

namespace {
const char* SETS[3] = {"zombie/sprites/skin/skin.sprites.json", "zombie/sprites/body/shirt.sprites.json",
                       "zombie/sprites/legs/pants.sprites.json"};
}  // namespace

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
  for (int i = 0; i < 3; ++i) {
    auto* s = z->create_child<AnimatedSprite2D>(SPRITE_LAYERS[i]);
    if (auto frames = content().load_sprite_frames(SETS[i])) s->set_sprite_frames(frames);
  }
  return z;
}

AnimatedSprite2D* MenuZombie::layer(int i) const { return get_node<AnimatedSprite2D>(SPRITE_LAYERS[i]); }

void MenuZombie::_ready() {
  RandomNumberGenerator& rng = get_tree()->rng();
  direction = random_diagonal();
  move_timer = rng.randf_range(random_move_interval_min, random_move_interval_max);
  fake_patrol_timer = rng.randf_range(0.0, fake_patrol_interval);
  for (int i = 0; i < 3; ++i)
    if (AnimatedSprite2D* s = layer(i)) s->set_speed_scale(animation_speed_min);
  dress();
  set_modulate(Color(1, 1, 1, 1));
  update_walk_animation(direction);
}

Vector2 MenuZombie::random_diagonal() {
  RandomNumberGenerator& rng = get_tree()->rng();
  Vector2 d = DIAGONAL_DIRS[size_t(rng.randi_range(0, 3))];
  float a = float(rng.randf_range(-0.26, 0.26));
  Vector2 turned(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
  return turned.normalized();
}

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
  update_walk_animation(get_real_velocity());
}

int MenuZombie::octant(Vector2 v) {
  double a = std::atan2(double(v.y), double(v.x));
  if (a < 0) a += 2 * std::numbers::pi;
  return int((a + 0.392699) / 0.785398) % 8;
}

void MenuZombie::update_walk_animation(Vector2 velocity) {
  if (velocity.length_squared() < 0.01f) return;
  const Look& look = ANIM_LOOKUP[size_t(octant(velocity))];
  if (look.mirrored != current_flip) {
    current_flip = look.mirrored;
    for (int i = 0; i < 3; ++i)
      if (AnimatedSprite2D* s = layer(i)) s->set_flip_h(current_flip);
  }
  std::string name = std::string("walk_") + look.name;
  if (name == current_animation) return;
  current_animation = name;
  for (int i = 0; i < 3; ++i)
    if (AnimatedSprite2D* s = layer(i); s && s->has_animation(name)) s->play(name);
}

void MenuZombie::dress() {
  RandomNumberGenerator& rng = get_tree()->rng();
  float shirt_shift = float(rng.randf_range(-0.08, 0.08));
  float pants_shift = float(rng.randf_range(-0.06, 0.06));
  Color shirt = SHIRT_COLORS[size_t(rng.randi_range(0, int64_t(SHIRT_COLORS.size()) - 1))];
  Color pants = PANTS_COLORS[size_t(rng.randi_range(0, int64_t(PANTS_COLORS.size()) - 1))];
  auto shifted = [](Color c, float s) {
    return Color(std::clamp(c.r + s, 0.0f, 1.0f), std::clamp(c.g + s, 0.0f, 1.0f), std::clamp(c.b + s, 0.0f, 1.0f),
                 1.0f);
  };
  if (AnimatedSprite2D* b = layer(1)) b->set_modulate(shifted(shirt, shirt_shift));
  if (AnimatedSprite2D* l = layer(2)) l->set_modulate(shifted(pants, pants_shift));
}

}  // namespace game
