/*
 * Finds or creates two static bodies, puts each on its floor's layer and fills them from the
 * node's metadata: one solid polygon and one closed ring of segments. Bodies that already have
 * shapes keep them.
 */
#include "game/houses/stairway.h"

#include "engine/core/log.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "engine/physics/segment_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

Stairway::Stairway(std::string name) : Node2D(std::move(name)) {}

void Stairway::_ready() {
  auto make = [&](const char* name, int layer) {
    auto* body = get_node<StaticBody2D>(name);
    if (!body) body = create_child<StaticBody2D>(name);
    body->set_collision_layer(layer_bit(layer));
    // The bodies scan nothing themselves; they block whoever has their layer in its mask.
    body->set_collision_mask(0);
    return body;
  };
  StaticBody2D* down = make("staitway_down_collision", GROUND_LAYER);
  StaticBody2D* up = make("stairway_up_collision", UPPER_LAYER);
  std::vector<Vector2> well = get_meta("polygon").as_vector2_array();
  if (down->get_shape_count() == 0 && well.size() >= 3)
    down->add_shape(std::make_shared<ConvexPolygonShape2D>(well));
  std::vector<Vector2> rim = houses::points_from_meta(this, "upper_polygon");
  // The modulo joins the last point to the first: four points give segments 0-1, 1-2, 2-3 and 3-0.
  // Fewer than three give none.
  if (up->get_shape_count() == 0)
    for (size_t i = 0; rim.size() >= 3 && i < rim.size(); ++i)
      up->add_shape(std::make_shared<SegmentShape2D>(rim[i], rim[(i + 1) % rim.size()]));
  if (well.size() < 3 || rim.size() < 3) print_warning("[House] escada \"{}\" sem polígonos", get_name());
}

}  // namespace game
