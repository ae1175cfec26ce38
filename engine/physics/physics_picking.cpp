/*
 * Brings mouse events to the collision objects under the pointer. While in the tree, the node is
 * the scene tree's picking handler; pick turns the screen position into a world one, queries the
 * physics space there and emits in order of y.
 */
#include "engine/physics/physics_picking.h"

#include <algorithm>

#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/physics_space_2d.h"

namespace engine {

PhysicsPicking::PhysicsPicking() : Node(NODE_NAME) {}

void PhysicsPicking::install(SceneTree* tree) {
  if (!tree || tree->get_root()->get_node_or_null(NODE_NAME)) return;
  tree->get_root()->create_child<PhysicsPicking>();
}

void PhysicsPicking::_enter_tree() {
  get_tree()->set_picking_input_handler([this](InputEvent& e) { pick(e); });
}

// The handler captures `this`, so it must not outlast the node's time in the tree.
void PhysicsPicking::_exit_tree() { get_tree()->set_picking_input_handler(nullptr); }

bool PhysicsPicking::pick(InputEvent& event) {
  Vector2 screen;
  if (auto* b = dynamic_cast<InputEventMouseButton*>(&event))
    screen = b->position;
  else if (auto* m = dynamic_cast<InputEventMouseMotion*>(&event))
    screen = m->position;
  else
    return false;
  SceneTree* tree = get_tree();
  PhysicsSpace2D* space = PhysicsSpace2D::get(tree, false);
  if (!space) return false;
  Transform2D to_world;
  if (!Viewport::of(tree)->get_canvas_transform().affine_inverse(to_world)) return false;
  Vector2 world = to_world.xform(screen);
  struct Hit {
    Ref<CollisionObject2D> object;
    int shape;
    float y;
  };
  std::vector<Hit> hits;
  for (const ShapeHit& h : space->intersect_point(world, 0xFFFFFFFF, 32, {}, true, true)) {
    auto* o = dynamic_cast<CollisionObject2D*>(h.collider);
    if (!o || !o->is_pickable()) continue;
    // An object with several shapes here gets the event once, with the first shape found.
    if (std::any_of(hits.begin(), hits.end(), [o](const Hit& x) { return x.object.get() == o; })) continue;
    hits.push_back({o, int(h.shape), o->get_global_position().y});
  }
  // Equal heights keep the order of the query.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.y > b.y; });
  for (const Hit& h : hits) {
    if (tree->is_input_handled()) break;
    // An earlier callback may have destroyed this object, so the Ref is asked again.
    if (CollisionObject2D* o = h.object.get()) o->input_event.emit(event, h.shape);
  }
  // True if a pickable object was found, whether or not it handled the event.
  return !hits.empty();
}

}  // namespace engine
