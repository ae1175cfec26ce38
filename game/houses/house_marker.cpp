/*
 * Turns the loosely typed metadata of map markers into shapes, layer bits, tile references and
 * points, and answers whose body a node is. Each reader checks the type before using a value and
 * falls back to a default or an empty result, so callers need not validate first. The shape
 * helpers leave an area that already has a shape alone, which lets a part call them in `_ready`
 * whatever was set up before.
 */
#include "game/houses/house_marker.h"

#include <memory>

#include "engine/canvas/node_2d.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "game/environment/house_presence.h"

namespace game::houses {
using namespace engine;

// The result means "the area has a shape", so an existing one counts as success and the polygon is
// not read. A marker with "type" but fewer than three points gets the warning and false.
bool shape_from_marker(Area2D* area, const char* who) {
  if (!area) return false;
  if (area->get_shape_count() > 0) return true;
  // Only a map's marker is told off for lacking one; a part built in code
  // (the wall area's detector) gets its shape from its parent.
  if (!area->has_meta("type") && !area->has_meta("polygon")) return false;
  Variant poly = area->get_meta("polygon");
  PackedVector2Array pts = poly.as_vector2_array();
  if (pts.size() < 3) {
    print_warning("[House] {} \"{}\" sem polígono: nenhuma área", who, area->get_name());
    return false;
  }
  area->add_shape(std::make_shared<ConvexPolygonShape2D>(std::move(pts)));
  return true;
}

void copy_shape(const Area2D* from, Area2D* to) {
  if (!from || !to || to->get_shape_count() > 0) return;
  for (const CollisionShape2D* s : from->get_shapes())
    if (s->get_shape()) to->add_shape(s->get_shape(), s->get_position());
}

// Only an integer from 1 to 32 is accepted, since the result is one bit of a 32-bit mask: 0, 33 or
// the text "8" all give `fallback`.
uint32_t layer_from_meta(const Node* node, const char* key, uint32_t fallback) {
  Variant v = node->get_meta(key);
  if (!v.is(VariantType::INT)) return fallback;
  int64_t n = v.as_int();
  return n >= 1 && n <= 32 ? layer_bit(int(n)) : fallback;
}

bool is_player_body(const Node* body) {
  return body && body->is_in_group("player") && dynamic_cast<const CollisionObject2D*>(body);
}

bool is_local_player_body(const Node* body) { return HousePresence::is_local_body(body); }

// `was_pair` keeps apart two inputs that return the same value: [3, 4] and [3, 4, 0] both give (3,
// 4, 0), but the flag is true for the first alone. It is cleared at the start and stays false when
// nothing is returned.
std::optional<Vector3i> read_int_triple(const Variant& v, bool* was_pair) {
  if (was_pair) *was_pair = false;
  if (v.is(VariantType::VECTOR3I)) return v.as_vector3i();
  if (v.is(VariantType::VECTOR2I)) {
    if (was_pair) *was_pair = true;
    Vector2i a = v.as_vector2i();
    return Vector3i(a.x, a.y, 0);
  }
  const Array* arr = v.array_ptr();
  if (!arr || (arr->size() != 2 && arr->size() != 3)) return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (size_t i = 0; i < arr->size(); ++i) {
    if (!(*arr)[i].is(VariantType::INT)) return std::nullopt;
    parts[i] = int((*arr)[i].as_int());
  }
  if (was_pair) *was_pair = arr->size() == 2;
  return Vector3i(parts[0], parts[1], parts[2]);
}

// Adds local positions only, ignoring scale and rotation; nodes that are not Node2D add nothing. A
// node at (3, 4) in a parent at (10, 0) directly under `top` gives (13, 4).
Vector2 position_under(const Node* n, const Node* top) {
  Vector2 p;
  for (; n && n != top; n = n->get_parent())
    if (auto* n2 = dynamic_cast<const Node2D*>(n)) p += n2->get_position();
  return p;
}

std::vector<Vector2> points_from_meta(const Node* node, const char* key) {
  std::vector<Vector2> out;
  auto j = parse_json(node->get_meta(key).as_string());
  if (!j || !j->is_array()) return out;
  for (const Json& p : *j) {
    // One bad entry discards the points already read, so a caller gets the whole outline or none
    // of it.
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return {};
    out.push_back({p[0].get<float>(), p[1].get<float>()});
  }
  return out;
}

// Unlike `shape_from_marker`, an area that already has a shape gives false here: true means a
// shape was added by this call.
bool shape_from_points(Area2D* area, const std::vector<Vector2>& points) {
  if (!area || area->get_shape_count() > 0 || points.size() < 3) return false;
  area->add_shape(std::make_shared<ConvexPolygonShape2D>(points));
  return true;
}

}  // namespace game::houses
