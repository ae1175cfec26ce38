// "zombie/scenes/zombie": the body, its layers, sounds, areas, ray, timers
// and on-screen notifier (the hunter uses the same scene).
#include <memory>
#include <string>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "game/core/screen_notifier.h"
#include "game/player/blood_splash.h"
#include "game/zombie/soft_shadow.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_services.h"

namespace game {
using namespace engine;

namespace {
// Where the feet are: the body's shape, the ray's start, the shadow.
constexpr Vector2 FEET(0, 23);

Area2D* area(Zombie* z, const char* name, uint32_t layer, uint32_t mask, const char* shape_name,
             Shape2DRef shape, Vector2 at) {
  auto* a = z->create_child<Area2D>(name);
  a->set_collision_layer(layer);
  a->set_collision_mask(mask);
  // An area that detects nothing needs no contact work.
  if (mask == 0) a->set_monitoring(false);
  a->add_shape(std::move(shape), at)->set_name(shape_name);
  return a;
}

std::vector<std::string> sound_names() {
  std::vector<std::string> names;
  for (int i = 1; i <= 6; ++i) names.push_back("ZombieGrowling" + std::to_string(i));
  names.push_back("ZombieGrowlingChasing");
  for (int i = 2; i <= 10; ++i) names.push_back("ZombieGrowlingChasing" + std::to_string(i));
  for (const char* n : {"ImpactPunch", "ZombieImpact", "Zombiebite", "Zombiebite2", "Zombiebite3"}) names.push_back(n);
  for (int i = 1; i <= 3; ++i) names.push_back("Splat" + std::to_string(i));
  for (int i = 1; i <= 4; ++i) names.push_back("Zombiehit" + std::to_string(i));
  return names;
}

}  // namespace

std::unique_ptr<Node> build_zombie_scene(std::unique_ptr<Zombie> body) {
  std::unique_ptr<Zombie> z = std::move(body);
  z->add_to_group("enemies");
  // Zombies on layer 2; solid tiles (layer 8) stop them, other bodies do not.
  z->set_collision_layer(layer_bit(2));
  z->set_collision_mask(layer_bit(8));
  z->add_shape(std::make_shared<CircleShape2D>(5.0f), FEET)->set_name("wall_collider");
  z->add_shape(std::make_shared<CircleShape2D>(6.0f), FEET);
  z->add_child(std::make_unique<SoftShadow>(Vector2(13, 5)))->set_position(FEET + Vector2(0, 2));
  for (size_t i = 0; i < ZombieLook::LAYERS.size(); ++i) {
    auto* layer = z->create_child<AnimatedSprite2D>(ZombieLook::LAYERS[i]);
    if (auto frames = content().load_sprite_frames(ZombieLook::SPRITE_SETS[i])) layer->set_sprite_frames(frames);
  }
  for (const char* name : {"zombie_sfx", "zombie_voice", "zombie_growling"}) z->create_child<AudioStreamPlayer2D>(name);
  auto* sounds = z->create_child<Node>("Sounds");
  for (const std::string& name : sound_names())
    sounds->create_child<AudioStreamPlayer>(name)->set_stream(content().load_audio("audio/zombie/" + name + ".wav"));
  // The bite reaches survivors' hitboxes (layer 5); survivors' panic areas
  // find this one (layer 6); hits find the creature hitbox (layer 14) and
  // bullets the bullet hitbox (layer 4).
  area(z.get(), "attack_area", 0, layer_bit(5), "CollisionShape2D", std::make_shared<CircleShape2D>(16.0f), FEET);
  // Off at full detail except in a near chase, which switches it.
  area(z.get(), "panic_area", layer_bit(6), 0, "panic_collison", std::make_shared<CircleShape2D>(60.0f), FEET)
      ->get_shapes()
      .front()
      ->set_disabled(true);
  area(z.get(), "enemy_hitbox", layer_bit(14), 0, "enemy_collision",
       std::make_shared<RectangleShape2D>(Vector2(20, 44)), Vector2(0, 4));
  area(z.get(), "enemy_attack_animation", 0, layer_bit(5), "attack_anim_colision",
       std::make_shared<CircleShape2D>(24.0f), FEET);
  area(z.get(), "bullet_hitbox", layer_bit(4), 0, "CollisionShape2D",
       std::make_shared<RectangleShape2D>(Vector2(20, 44)), Vector2(0, 4));
  // The chase's line of sight: survivors, chickens and solid tiles.
  auto* ray = z->create_child<RayCast2D>("ray_cast");
  ray->set_position(FEET);
  ray->set_enabled(false);
  ray->set_target_position(Vector2());
  ray->set_collision_mask(layer_bit(1) | layer_bit(3) | layer_bit(8));
  // Repeating, so a zombie can never be left locked by one that ran out.
  z->create_child<Timer>(90.0, false, true)->set_name("despawn_check");
  z->create_child<Timer>(0.3, false, false)->set_name("Take_damage_cooldown");
  z->create_child<Timer>(1.0, false, false)->set_name("attack_cooldown");
  auto* notifier = z->create_child<ScreenNotifier>();
  notifier->set_rect(Rect2(-48, -48, 96, 96));
  Zombie* self = z.get();
  if (auto* hitbox = z->get_node<Area2D>("enemy_hitbox")) {
    hitbox->set_monitoring(true);
    hitbox->set_collision_mask(layer_bit(5));
    hitbox->area_entered.connect(self, &Zombie::_on_enemy_hitbox_area_entered);
  }
  if (auto* attack = z->get_node<Area2D>("attack_area")) {
    attack->area_entered.connect(self, &Zombie::_on_attack_area_area_entered);
    attack->area_exited.connect(self, &Zombie::_on_attack_area_area_exited);
  }
  if (auto* turn = z->get_node<Area2D>("enemy_attack_animation"))
    turn->area_entered.connect(self, &Zombie::_on_enemy_attack_animation_area_entered);
  z->get_node<Timer>("attack_cooldown")->timeout.connect(self, &Zombie::_on_attack_cooldown_timeout);
  z->get_node<Timer>("Take_damage_cooldown")->timeout.connect(self, &Zombie::_on_take_damage_cooldown_timeout);
  z->get_node<Timer>("despawn_check")->timeout.connect(self, &Zombie::_on_despawn_check_timeout);
  notifier->screen_entered.connect(self, &Zombie::_on_screen_entered);
  notifier->screen_exited.connect(self, &Zombie::_on_screen_exited);
  return z;
}

void register_zombie_scenes() {
  content().register_scene(Zombie::SCENE, [] { return build_zombie_scene(std::make_unique<Zombie>()); });
  BloodSplash::register_scene();
}

}  // namespace game
