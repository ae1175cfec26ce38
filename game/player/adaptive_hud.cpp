/*
 * Derives a set of scales and a particle count from the viewport size and hands them to the HUD's
 * nodes. _ready applies them once and then on each size change; the arithmetic sits apart in
 * scales_for, which touches no node. Nodes are looked up anew on every pass, so panels and loot
 * containers may come and go between passes.
 */
#include "game/player/adaptive_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"

namespace game {
using namespace engine;

AdaptiveHud::AdaptiveHud(std::string name) : CanvasLayer(std::move(name)) {}

void AdaptiveHud::_bind_members(ClassInfo& info) {
  info.bind_field("base_resolution", &AdaptiveHud::base_resolution);
  info.bind_field("min_scale", &AdaptiveHud::min_scale);
  info.bind_field("max_scale", &AdaptiveHud::max_scale);
  info.bind_field("fps_min_scale", &AdaptiveHud::fps_min_scale);
  info.bind_field("hand_min_scale", &AdaptiveHud::hand_min_scale);
  info.bind_field("hand_max_scale", &AdaptiveHud::hand_max_scale);
  info.bind_method("_apply_resolution_scale", &AdaptiveHud::_apply_resolution_scale);
}

void AdaptiveHud::_ready() {
  _apply_resolution_scale();
  if (Viewport* vp = Viewport::of(this)) vp->size_changed.connect(this, &AdaptiveHud::_apply_resolution_scale);
}

// At 1280x720 both ratios are 0.667, so general is 0.667, loot 0.3 * 0.667 = 0.2, and hand and fps
// are held up at 0.8. The base resolution must not be zero in either direction.
AdaptiveHud::Scales AdaptiveHud::scales_for(Vector2 viewport) const {
  float sx = viewport.x / base_resolution.x, sy = viewport.y / base_resolution.y;
  // The tighter direction decides, so items shrink enough to fit both ways.
  float raw = std::min(sx, sy);
  bool full = viewport.x >= base_resolution.x && viewport.y >= base_resolution.y;
  Scales s;
  s.general = full ? max_scale : std::clamp(raw, min_scale, max_scale);
  s.loot = LOOT_CONTAINER_BASE_SCALE * (full ? 1.0f : std::clamp(raw, min_scale, 1.0f));
  // Below full size raw stays under 1, so the hand jumps to 1.2 only when both directions reach
  // the base.
  s.hand = full ? hand_max_scale : std::clamp(raw, hand_min_scale, hand_max_scale);
  s.fps = full ? max_scale : std::clamp(raw, fps_min_scale, max_scale);
  // One particle for every 2000 square units: 1280x720 gives 460.8, floored to 460.
  s.particles = std::clamp(int(std::floor(double(viewport.x) * double(viewport.y) / 2000.0)), 200, 1200);
  return s;
}

bool AdaptiveHud::set_item_scale(Node* item, float scale) {
  // Controls and 2D nodes have separate set_scale methods, hence two casts. A null item fails both
  // and returns false, which lets callers pass on a failed lookup unchecked.
  if (auto* c = dynamic_cast<Control*>(item)) {
    c->set_scale(Vector2(scale, scale));
    return true;
  }
  if (auto* n = dynamic_cast<Node2D*>(item)) {
    n->set_scale(Vector2(scale, scale));
    return true;
  }
  return false;
}

void AdaptiveHud::_apply_resolution_scale() {
  Viewport* vp = Viewport::of(this);
  if (!vp) return;
  Vector2 size = vp->get_visible_size();
  // A window with no size to speak of (minimised) keeps what it had.
  if (size.x < 2 || size.y < 2) return;
  Scales s = scales_for(size);
  for (const char* panel : GENERAL_PANELS) set_item_scale(get_node_or_null(NodePath(panel)), s.general);
  _apply_loot_containers_scale(s.loot);
  set_item_scale(get_node_or_null(NodePath("hand_container")), s.hand);
  set_item_scale(get_node_or_null(NodePath("fps_counter")), s.fps);
  apply_particles(size, s.particles);
}

void AdaptiveHud::_apply_loot_containers_scale(float loot_scale) {
  if (!get_tree()) return;
  // Loot containers are found through their managers' group, so they need not be children of this
  // layer.
  for (Node* loot : get_tree()->get_nodes_in_group("loot_manager"))
    if (!loot->is_queued_for_deletion()) set_item_scale(loot->get_node_or_null(NodePath("container")), loot_scale);
}

void AdaptiveHud::apply_particles(Vector2 viewport, int amount) {
  auto* emitter = find_child_of_type<CPUParticles2D>();
  if (!emitter) return;
  // Across the whole screen, falling from its top edge.
  emitter->set_emission_box_extents(Vector2(viewport.x / 2, viewport.y / 2));
  // The extents reach half the width to either side, so centring the emitter covers the screen
  // from edge to edge.
  emitter->set_position(Vector2(viewport.x / 2, 0));
  emitter->set_amount(amount);
}

}  // namespace game
