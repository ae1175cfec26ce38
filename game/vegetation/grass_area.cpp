/*
 * Adds a collision bend to the idle sway of the base area. An entering body starts a tween on
 * current_collision_skew, and skew_value() adds that field to the idle skew whenever the base
 * class writes the material.
 */
#include "game/vegetation/grass_area.h"

#include "engine/canvas/canvas_item.h"
#include "engine/core/class_info.h"
#include "engine/core/tween.h"

namespace game {
using namespace engine;

GrassArea::GrassArea(std::string name) : SwayArea(std::move(name)) {}

void GrassArea::_bind_members(ClassInfo& info) {
  info.bind_field("impact_skew", &GrassArea::impact_skew);
  info.bind_field("bend_duration", &GrassArea::bend_duration);
  info.bind_field("return_duration", &GrassArea::return_duration);
  info.bind_field("current_collision_skew", &GrassArea::current_collision_skew);
}

void GrassArea::on_loading_started() {
  // Connected once even if loading starts again, so one entry starts one tween.
  if (!body_entered.is_connected(this, &GrassArea::_on_body_entered))
    body_entered.connect(this, &GrassArea::_on_body_entered);
}

void GrassArea::_on_body_entered(Node* body) {
  // Bodies that enter before loading is over, or when there is no material to lean, are ignored.
  if (!body || !is_loaded() || !get_sway_material() || !get_sprite()) return;
  bool bends = false;
  for (const char* g : BENDING_GROUPS) bends = bends || body->is_in_group(g);
  auto* b2 = dynamic_cast<Node2D*>(body);
  if (!bends || !b2) return;
  float dx = b2->get_global_position().x - get_global_position().x;
  double side = dx > 0 ? 1.0 : (dx < 0 ? -1.0 : 0.0);
  // The lean is away from the body: with an impact_skew of 12, a body on the right gives -12, one
  // on the left 12, and one at the same x no bend.
  double target = -side * impact_skew;
  // A bend under way goes on: the two tweens share the field.
  auto tween = create_tween();
  tween->tween_property(this, "current_collision_skew", Variant(target), bend_duration)
      .set_trans(TransitionType::CUBIC)
      .set_ease(EaseType::OUT);
  tween->tween_property(this, "current_collision_skew", Variant(0.0), return_duration)
      .set_trans(TransitionType::ELASTIC)
      .set_ease(EaseType::OUT);
}

}  // namespace game
