/*
 * Keeps an area's two visibility flags and answers overlap questions from the contact list its
 * physics space holds. The setters store a changed flag first and then notify the space; with no
 * space the flag is simply kept. The four queries do no geometry of their own, so they give an
 * empty vector or false when there is no space or it has no list for this area.
 */
#include "engine/physics/area_2d.h"

#include "engine/physics/physics_space_2d.h"

namespace engine {

void Area2D::_bind_members(ClassInfo& info) {
  info.bind_property("monitoring", &Area2D::is_monitoring, &Area2D::set_monitoring);
  info.bind_property("monitorable", &Area2D::is_monitorable, &Area2D::set_monitorable);
  info.bind_signal("body_entered", &Area2D::body_entered);
  info.bind_signal("body_exited", &Area2D::body_exited);
  info.bind_signal("body_shape_entered", &Area2D::body_shape_entered);
  info.bind_signal("body_shape_exited", &Area2D::body_shape_exited);
  info.bind_signal("area_entered", &Area2D::area_entered);
  info.bind_signal("area_exited", &Area2D::area_exited);
  info.bind_signal("area_shape_entered", &Area2D::area_shape_entered);
  info.bind_signal("area_shape_exited", &Area2D::area_shape_exited);
}

Area2D::Area2D(std::string name) : CollisionObject2D(Kind::AREA, std::move(name)) { add_to_group(GROUP); }

void Area2D::set_monitoring(bool on) {
  if (monitoring_ == on) return;
  monitoring_ = on;
  if (auto* s = get_space()) s->_area_monitoring_changed(this);
}

void Area2D::set_monitorable(bool on) {
  if (monitorable_ == on) return;
  monitorable_ = on;
  if (auto* s = get_space()) s->_area_monitorable_changed(this);
}

std::vector<Node*> Area2D::get_overlapping_bodies() const {
  std::vector<Node*> out;
  const auto* list = get_space() ? get_space()->_contacts(this) : nullptr;
  if (!list) return out;
  // Dropping repeats by comparing with the previous id alone relies on the entries of one object
  // lying next to each other: ids 7, 7, 9 give two nodes.
  ObjectID last;
  for (const auto& c : *list) {
    if (c.other_is_area || c.other == last) continue;
    last = c.other;
    // Contacts hold ids rather than pointers, so an id that no longer resolves to a Node is left
    // out.
    if (auto* n = dynamic_cast<Node*>(Object::from_id(c.other))) out.push_back(n);
  }
  return out;
}

std::vector<Area2D*> Area2D::get_overlapping_areas() const {
  std::vector<Area2D*> out;
  const auto* list = get_space() ? get_space()->_contacts(this) : nullptr;
  if (!list) return out;
  ObjectID last;
  for (const auto& c : *list) {
    if (!c.other_is_area || c.other == last) continue;
    last = c.other;
    if (auto* a = dynamic_cast<Area2D*>(Object::from_id(c.other))) out.push_back(a);
  }
  return out;
}

bool Area2D::overlaps_body(const Node* body) const {
  if (!body) return false;
  const auto* list = get_space() ? get_space()->_contacts(this) : nullptr;
  if (!list) return false;
  ObjectID id = body->get_instance_id();
  // Comparing ids needs no object lookup, and the first matching body entry settles it, however
  // many shapes touch.
  for (const auto& c : *list)
    if (c.other == id && !c.other_is_area) return true;
  return false;
}

bool Area2D::overlaps_area(const Area2D* area) const {
  if (!area) return false;
  const auto* list = get_space() ? get_space()->_contacts(this) : nullptr;
  if (!list) return false;
  ObjectID id = area->get_instance_id();
  for (const auto& c : *list)
    if (c.other == id && c.other_is_area) return true;
  return false;
}

}  // namespace engine
