// "animals/chicken/scenes/chicken_white": the body, its sprite, the wander
// timer, the detection and hit areas, the damage cooldown and the sounds.
#include <memory>
#include <string>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"

namespace game {
using namespace engine;

namespace {
std::unique_ptr<Node> build_chicken() {
  auto c = std::make_unique<Chicken>();
  c->add_to_group("animals");
  // Chickens on layer 3; solid tiles (layer 8) stop them.
  c->set_collision_layer(layer_bit(3));
  c->set_collision_mask(layer_bit(8));
  c->add_shape(std::make_shared<CircleShape2D>(5.0f), Vector2(0, 4));
  auto* sprite = c->create_child<AnimatedSprite2D>("sprite");
  if (auto frames = content().load_sprite_frames(Chicken::SPRITES)) sprite->set_sprite_frames(frames);
  sprite->set_offset(Vector2(0, -8));
  // The wander timer is started by hand each time, one shot.
  c->create_child<Timer>(3.0, true)->set_name("Timer");
  // Survivors (layer 1) and zombies (layer 2) within 150 scare it.
  auto* detect = c->create_child<Area2D>("player_detection");
  detect->set_collision_layer(0);
  detect->set_collision_mask(layer_bit(1) | layer_bit(2));
  detect->add_shape(std::make_shared<CircleShape2D>(float(c->flee_detection_radius)));
  // Bullets (layer 4) and creature hits (layer 14) find the hitbox; it
  // hears the hit areas the survivors carry (layer 5).
  auto* hitbox = c->create_child<Area2D>("chicken_hitbox");
  hitbox->set_collision_layer(layer_bit(4) | layer_bit(14));
  hitbox->set_collision_mask(layer_bit(5));
  hitbox->add_shape(std::make_shared<CircleShape2D>(10.0f), Vector2(0, -4));
  c->create_child<Timer>(Chicken::DAMAGE_COOLDOWN, true)->set_name("Take_damage_cooldown");
  c->create_child<AudioStreamPlayer2D>("chicken_streamplayer");
  auto* sounds = c->create_child<Node>("sounds");
  for (const char* name :
       {"ChickenClucking", "ChickenClucking2", "ChickenClucking3", "ChickenClucking4", "ChickenDie", "ChickenDie2"})
    sounds->create_child<AudioStreamPlayer>(name)->set_stream(content().load_audio("audio/chicken/" + std::string(name) + ".wav"));
  Chicken* self = c.get();
  c->get_node<Timer>("Timer")->timeout.connect(self, &Chicken::_on_timer_timeout);
  c->get_node<Timer>("Take_damage_cooldown")->timeout.connect(self, &Chicken::_on_take_damage_cooldown_timeout);
  detect->body_entered.connect(self, &Chicken::_on_player_detection_body_entered);
  detect->body_exited.connect(self, &Chicken::_on_player_detection_body_exited);
  hitbox->area_entered.connect(self, &Chicken::_on_chicken_hitbox_area_entered);
  return c;
}
}  // namespace

void register_animal_scenes() { content().register_scene(Chicken::SCENE, build_chicken); }

}  // namespace game
