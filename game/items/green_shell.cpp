/*
 * Assembles a casing from two sprites, an area and a timer, then lets signals run it. build makes
 * the parts, _ready picks the sprite to show and connects the area, and the area's signals switch
 * the shading until the timer's timeout frees the node. The parts are found again by name, so the
 * names given in build must match those used elsewhere.
 */
#include "game/items/green_shell.h"

#include "engine/canvas/sprite_2d.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"

namespace game {
using namespace engine;

void GreenShell::_bind_members(ClassInfo& info) {
  info.bind_method("set_unshaded_on_all_sprites", &GreenShell::set_unshaded_on_all_sprites);
  info.bind_method("_on_queue_timer_timeout", &GreenShell::_on_queue_timer_timeout);
}

std::unique_ptr<GreenShell> GreenShell::build() {
  auto shell = std::make_unique<GreenShell>();
  shell->create_child<Sprite2D>("shell_1")->set_texture(content().load_known_texture(PICTURE_1));
  shell->create_child<Sprite2D>("shell_2")->set_texture(content().load_known_texture(PICTURE_2));
  // It watches the lit areas of houses (layer 13).
  auto* area = shell->create_child<Area2D>("area");
  // On no layer itself, the area is not found by others; it only looks for what its mask names.
  area->set_collision_layer(0);
  area->set_collision_mask(layer_bit(13));
  area->add_shape(std::make_shared<CircleShape2D>(4.0f));
  auto* timer = shell->create_child<Timer>(LIFETIME, true, true);
  timer->set_name("queue_timer");
  timer->timeout.connect(shell.get(), &GreenShell::_on_queue_timer_timeout);
  return shell;
}

// Null when neither sprite is there and visible.
Sprite2D* GreenShell::shown() const {
  for (const char* name : {"shell_1", "shell_2"})
    if (auto* s = get_node<Sprite2D>(name); s && s->is_visible()) return s;
  return nullptr;
}

void GreenShell::_ready() {
  // Its own generator: the tree's belongs to the host's draws.
  RandomNumberGenerator rng;
  rng.randomize();
  // One draw sets both sprites, so exactly one is shown; a second draw mirrors that one.
  bool first = rng.randf() < 0.5;
  auto* one = get_node<Sprite2D>("shell_1");
  auto* two = get_node<Sprite2D>("shell_2");
  if (one) one->set_visible(first);
  if (two) two->set_visible(!first);
  if (Sprite2D* s = first ? one : two) s->set_flip_h(rng.randf() < 0.5);
  if (auto* area = get_node<Area2D>("area")) {
    area->area_entered.connect(this, &GreenShell::_on_area_entered);
    area->area_exited.connect(this, &GreenShell::_on_area_exited);
  }
}

// The hidden sprite is switched too, so the shading does not depend on which picture was drawn.
void GreenShell::set_unshaded_on_all_sprites(bool enable) {
  for (const char* name : {"shell_1", "shell_2"})
    if (auto* s = get_node<Sprite2D>(name)) s->set_unshaded(enable);
}

void GreenShell::_on_area_entered(Area2D* area) {
  if (area && area->is_in_group("light_house")) set_unshaded_on_all_sprites(true);
}

void GreenShell::_on_area_exited(Area2D* area) {
  if (area && area->is_in_group("light_house")) set_unshaded_on_all_sprites(false);
}

}  // namespace game
