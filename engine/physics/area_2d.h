#pragma once

#include <vector>

#include "engine/physics/collision_object_2d.h"

namespace engine {

// A trigger: reports bodies and areas entering and leaving its shapes.
// Contacts are recomputed after each step's physics callbacks and signalled
// in tree order of the areas, every exit before any entry. For a tile layer
// the body shape index names the cell (TileMapLayer::get_coords_for_shape_index).
class Area2D : public CollisionObject2D {
  HT_OBJECT(Area2D, CollisionObject2D)
 public:
  // Every area is in it: the space reads tree order from it.
  static constexpr const char* GROUP = "__areas_2d";
  explicit Area2D(std::string name = {});
  static void _bind_members(ClassInfo& info);

  // Off: sees nothing; its contacts end at once.
  void set_monitoring(bool on);
  bool is_monitoring() const { return monitoring_; }
  // Off: other areas do not see it; their contacts with it end at once.
  void set_monitorable(bool on);
  bool is_monitorable() const { return monitorable_; }

  // As of the last step.
  std::vector<Node*> get_overlapping_bodies() const;
  std::vector<Area2D*> get_overlapping_areas() const;
  bool overlaps_body(const Node* body) const;
  bool overlaps_area(const Area2D* area) const;
  bool has_overlapping_bodies() const { return !get_overlapping_bodies().empty(); }
  bool has_overlapping_areas() const { return !get_overlapping_areas().empty(); }

  Signal<Node*> body_entered;
  Signal<Node*> body_exited;
  // (body id, body, body shape index, this area's shape index)
  Signal<ObjectID, Node*, int64_t, int> body_shape_entered;
  Signal<ObjectID, Node*, int64_t, int> body_shape_exited;
  Signal<Area2D*> area_entered;
  Signal<Area2D*> area_exited;
  Signal<ObjectID, Area2D*, int64_t, int> area_shape_entered;
  Signal<ObjectID, Area2D*, int64_t, int> area_shape_exited;

 private:
  bool monitoring_ = true;
  bool monitorable_ = true;
};

}  // namespace engine
