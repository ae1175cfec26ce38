/*
 * Switches a house between floors as player bodies cross its areas. FloorSwitch disables the upper
 * tile layers on entry and enables them a frame after exit, with exited_via_exit deciding about
 * the roof; its child areas set that flag and turn collision shapes on and off. StairTrigger works
 * on the crossing body instead, changing its draw order and its collision bits.
 */
#include "game/houses/two_floor_house.h"

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

FloorSwitch::FloorSwitch(std::string name) : Area2D(std::move(name)) {
  set_collision_layer(0);
  set_collision_mask(layer_bit(1));
}

void FloorSwitch::_bind_members(ClassInfo& info) {
  info.bind_field("exited_via_exit", &FloorSwitch::exited_via_exit);
}

std::unique_ptr<FloorSwitch> FloorSwitch::build() {
  auto sw = std::make_unique<FloorSwitch>();
  for (const char* name : {"exit_area", "floor_1_off"}) {
    auto* a = sw->create_child<Area2D>(name);
    a->set_collision_layer(0);
    // The children also scan layer 21, where StairTrigger puts bodies that go upstairs; the switch
    // itself scans layer 1 alone.
    a->set_collision_mask(layer_bit(1) | layer_bit(21));
  }
  return sw;
}

void FloorSwitch::_ready() {
  houses::shape_from_marker(this, "floor_switch");
  walls_2_ = get_node<TileMapLayer>("../walls2");
  floor_2_ = get_node<TileMapLayer>("../floor2");
  roof_2_ = get_node<TileMapLayer>("../roof2");
  // Gives null for a missing node, another node type or a body with no shapes. The stairway must
  // therefore have added its shapes before this runs, or set_shapes_enabled will pass them over.
  auto first_shape = [](Node* body) -> CollisionShape2D* {
    auto* o = dynamic_cast<CollisionObject2D*>(body);
    return o && o->get_shape_count() > 0 ? o->get_shapes().front() : nullptr;
  };
  collision_down_ = first_shape(get_node_or_null("../stairway_new/staitway_down_collision"));
  collision_up_ = first_shape(get_node_or_null("../stairway_new/stairway_up_collision"));
  // Read after shape_from_marker above, which is what gives this area its shape.
  floor_area_ = get_shape_count() > 0 ? get_shapes().front() : nullptr;
  body_entered.connect(this, &FloorSwitch::_on_body_entered);
  body_exited.connect(this, &FloorSwitch::_on_body_exited);
  if (auto* exit = get_node<Area2D>("exit_area")) {
    houses::shape_from_points(exit, houses::points_from_meta(this, "exit_polygon"));
    exit->body_entered.connect(this, &FloorSwitch::_on_exit_area_body_entered);
    exit->body_exited.connect(this, &FloorSwitch::_on_exit_area_body_exited);
  }
  if (auto* off = get_node<Area2D>("floor_1_off")) {
    houses::shape_from_points(off, houses::points_from_meta(this, "floor_1_off_polygon"));
    off->body_entered.connect(this, &FloorSwitch::_on_floor_1_off_body_entered);
  }
}

void FloorSwitch::set_layer(TileMapLayer* layer, bool on) {
  if (!layer) return;
  layer->set_enabled(on);
}

void FloorSwitch::_on_body_entered(Node* body) {
  if (!houses::is_player_body(body)) return;
  // Each entry starts a new visit, so an earlier way out no longer holds the roof back.
  exited_via_exit = false;
  set_layer(walls_2(), false);
  set_layer(floor_2(), false);
  set_layer(roof_2(), false);
  print("Player entrou - paredes, chão e teto desativados.");
}

void FloorSwitch::_on_body_exited(Node* body) {
  if (houses::is_player_body(body)) after_exit().is_valid();
}

Routine<> FloorSwitch::after_exit() {
  // The flag is read a frame later, so an exit_area entry reported just after this exit still
  // counts.
  co_await get_tree()->next_frame();
  set_layer(walls_2(), true);
  set_layer(floor_2(), true);
  // With the flag set the roof stays off while walls and floor return; only a later exit with the
  // flag clear turns it on.
  if (!exited_via_exit) set_layer(roof_2(), true);
  print("Player saiu - paredes e chão ativados novamente.");
}

void FloorSwitch::set_shapes_enabled(bool on) {
  for (auto* ref : {&floor_area_, &collision_down_, &collision_up_})
    if (CollisionShape2D* s = ref->get()) s->set_disabled(!on);
}

void FloorSwitch::_on_exit_area_body_entered(Node* body) {
  if (!houses::is_player_body(body)) return;
  // The shapes change in a deferred call, not inside the overlap signal being handled. The Ref
  // covers a switch that is gone by the time the call runs.
  Ref<FloorSwitch> self(this);
  get_tree()->queue_deferred(this, [self] {
    if (FloorSwitch* s = self.get()) s->set_shapes_enabled(true);
  });
  exited_via_exit = true;
  print("Player entrou na área de saída.");
}

void FloorSwitch::_on_exit_area_body_exited(Node* body) {
  if (houses::is_player_body(body)) after_exit_area_exit().is_valid();
}

Routine<> FloorSwitch::after_exit_area_exit() {
  co_await get_tree()->next_frame();
  if (exited_via_exit) print("Player saiu da área de saída.");
}

void FloorSwitch::_on_floor_1_off_body_entered(Node* body) {
  if (!houses::is_player_body(body)) return;
  print("Player entrou no trigger - desativando floor_area");
  Ref<FloorSwitch> self(this);
  get_tree()->queue_deferred(this, [self] {
    if (FloorSwitch* s = self.get()) s->set_shapes_enabled(false);
  });
}

StairTrigger::StairTrigger(bool up, std::string name) : Area2D(std::move(name)), up_(up) {
  set_collision_layer(0);
  // Bodies on either floor cross the stairs.
  set_collision_mask(layer_bit(1) | layer_bit(21));
}

std::unique_ptr<StairTrigger> StairTrigger::build(bool up) {
  return std::make_unique<StairTrigger>(up, up ? "stair_index_up" : "stair_index_down");
}

void StairTrigger::_ready() {
  houses::shape_from_marker(this, "stair");
  body_entered.connect(this, &StairTrigger::_on_body_entered);
}

void StairTrigger::_on_body_entered(Node* body) {
  auto* b = dynamic_cast<CollisionObject2D*>(body);
  if (!b || !houses::is_player_body(body)) return;
  print("{}", up_ ? "FLOOR_UP" : "FLOOR_DOWN");
  // The bits are set in opposite pairs, so a body belongs to one floor at a time. Going up clears
  // layer 1 and mask 8 and sets layer 21 and mask 20; going down reverses all four. Once up, the
  // body is off the one layer FloorSwitch scans, so the switch no longer reacts to it.
  b->set_z_index(up_ ? 1 : 0);
  b->set_collision_layer_value(1, !up_);
  b->set_collision_layer_value(21, up_);
  b->set_collision_mask_value(8, !up_);
  b->set_collision_mask_value(20, up_);
}

}  // namespace game
