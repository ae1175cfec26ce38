#pragma once

#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/physics/area_2d.h"

namespace engine {
class CollisionShape2D;
class TileMapLayer;
}  // namespace engine

namespace game {

// The floor switch of a two-floor house (scene
// "map/house/house_two_floor/floor_switch"): while a survivor is on the
// ground floor the upper storey ("../walls2", "../floor2", "../roof2") is
// switched off, neither drawn nor colliding. Leaving brings walls and floor
// back, and the roof too unless the survivor went out through "exit_area"
// (up the stairs). The trigger "floor_1_off" at the stairs' top switches the
// switch's own shape and the stairway's two shapes off, which counts as
// leaving. Any survivor counts, on every peer.
class FloorSwitch : public engine::Area2D {
  HT_OBJECT(FloorSwitch, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/house_two_floor/floor_switch";
  explicit FloorSwitch(std::string name = "floor_switch");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<FloorSwitch> build();

  bool exited_via_exit = false;

  void _ready() override;
  void _on_body_entered(engine::Node* body);
  void _on_body_exited(engine::Node* body);
  void _on_exit_area_body_entered(engine::Node* body);
  void _on_exit_area_body_exited(engine::Node* body);
  void _on_floor_1_off_body_entered(engine::Node* body);

  engine::TileMapLayer* walls_2() const { return walls_2_.get(); }
  engine::TileMapLayer* floor_2() const { return floor_2_.get(); }
  engine::TileMapLayer* roof_2() const { return roof_2_.get(); }
  engine::CollisionShape2D* floor_area() const { return floor_area_.get(); }

 private:
  engine::Routine<> after_exit();
  engine::Routine<> after_exit_area_exit();
  void set_shapes_enabled(bool on);
  static void set_layer(engine::TileMapLayer* layer, bool on);

  engine::Ref<engine::TileMapLayer> walls_2_, floor_2_, roof_2_;
  engine::Ref<engine::CollisionShape2D> collision_down_, collision_up_, floor_area_;
};

// The stair triggers ("wip/stair/stair_index_down", "wip/stair/stair_index_up"):
// a survivor's body crossing one is moved to that floor: drawn under (0) or
// over (1) the ground floor, on collision layer 1 scanning 8 downstairs, on
// layer 21 scanning 20 upstairs.
class StairTrigger : public engine::Area2D {
  HT_OBJECT(StairTrigger, engine::Area2D)
 public:
  static constexpr const char* SCENE_DOWN = "wip/stair/stair_index_down";
  static constexpr const char* SCENE_UP = "wip/stair/stair_index_up";
  StairTrigger(bool up, std::string name);
  static std::unique_ptr<StairTrigger> build(bool up);
  bool goes_up() const { return up_; }

  void _ready() override;
  void _on_body_entered(engine::Node* body);

 private:
  bool up_;
};

}  // namespace game
