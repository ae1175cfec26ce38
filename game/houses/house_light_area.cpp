/*
 * Keeps what overlaps a house drawn unshaded and keeps the survivors' indoor state in step with
 * it. Overlap signals connected in `_ready` drive everything: bodies go through `switch_body`,
 * areas through `_on_area_entered` and `_on_area_exited`, and both end in `switch_sprite`, which
 * records each drawable it touches in `material_cache_`. Survivor bodies also pass through
 * `tell_inside`, which consults the other members of group "house" before reporting an exit. A
 * fire reaching the child area undoes the recorded switches, reports the survivors out and queues
 * the node for deletion.
 */
#include "game/houses/house_light_area.h"

#include <algorithm>

#include "engine/canvas/sprite_base_2d.h"
#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

namespace {
bool drawable(Node* n) { return dynamic_cast<SpriteBase2D*>(n) != nullptr; }
}  // namespace

HouseLightArea::HouseLightArea(std::string name) : Area2D(std::move(name)) {
  // On layer 13; it watches survivors (1), zombies (2) and the areas of
  // items and traps (12).
  set_collision_layer(layer_bit(13));
  set_collision_mask(layer_bit(1) | layer_bit(2) | layer_bit(12));
}

HouseLightArea::~HouseLightArea() = default;

void HouseLightArea::_bind_members(ClassInfo& info) {
  info.bind_field("first_exit", &HouseLightArea::first_exit);
  info.bind_signal("player_entered", &HouseLightArea::player_entered);
  info.bind_signal("player_exited", &HouseLightArea::player_exited);
}

std::unique_ptr<HouseLightArea> HouseLightArea::build() {
  auto area = std::make_unique<HouseLightArea>();
  // The child sits on no layer itself and watches fires alone, so fires stay out of the area
  // signals that handle traps and items. Its shape comes later, in `_ready`, once the parent has
  // one.
  auto* fire = area->create_child<Area2D>("fire_check");
  fire->set_collision_layer(0);
  fire->set_collision_mask(layer_bit(FIRE_LAYER));
  return area;
}

void HouseLightArea::_ready() {
  add_to_group("house");
  add_to_group("light_house");
  // The constructor's layer serves as the fallback, so a marker without a usable "collision_layer"
  // leaves it unchanged.
  set_collision_layer(houses::layer_from_meta(this, "collision_layer", get_collision_layer()));
  houses::shape_from_marker(this, "light_area");
  body_entered.connect(this, &HouseLightArea::_on_body_entered);
  body_exited.connect(this, &HouseLightArea::_on_body_exited);
  area_entered.connect(this, &HouseLightArea::_on_area_entered);
  area_exited.connect(this, &HouseLightArea::_on_area_exited);
  if (auto* fire = get_node<Area2D>("fire_check")) {
    // Must follow `shape_from_marker`: `copy_shape` copies what the parent holds at this moment,
    // and a parent without shapes would leave the fire check with none.
    houses::copy_shape(this, fire);
    fire->area_entered.connect(this, &HouseLightArea::_on_fire_check_area_entered);
  }
}

void HouseLightArea::_exit_tree() {
  // Drops the references without switching anything back; the fire handler restores the drawables
  // itself before it queues the deletion.
  material_cache_.clear();
  Area2D::_exit_tree();
}

// Null and non-sprite nodes are ignored, so callers can pass the result of a failed lookup
// straight in. A drawable is recorded once however often it is switched, and stays recorded after
// being switched off, which is why `switched_count` does not fall when something leaves.
void HouseLightArea::switch_sprite(Node* n, bool on) {
  if (!n || !drawable(n)) return;
  auto* item = dynamic_cast<CanvasItem*>(n);
  if (std::none_of(material_cache_.begin(), material_cache_.end(), [&](const auto& r) { return r == item; }))
    material_cache_.emplace_back(item);
  item->set_unshaded(on);
}

void HouseLightArea::switch_body(Node* body, bool on) {
  if (body->is_in_group("player")) {
    for (const char* name : PLAYER_SPRITES) switch_sprite(body->get_node_or_null(name), on);
  } else if (body->is_in_group("enemies")) {
    for (const char* name : ZOMBIE_SPRITES) switch_sprite(body->get_node_or_null(name), on);
  }
}

// Switches the first two drawable children; children of other kinds do not use up the count. With
// children shape, sprite, sprite, sprite, the second and third are switched. Entry and exit pick
// by the same child order.
void HouseLightArea::switch_trap(Node* trap, bool on) {
  int n = 0;
  for (Node* c : trap->get_children())
    if (drawable(c) && n++ < 2) switch_sprite(c, on);
}

// Starts at the parent, so the area's own groups are not tested. Returns the nearest ancestor in
// "bear_trap", however deep the area lies below it, or null at the top of the tree.
Node* HouseLightArea::bear_trap_of(Area2D* area) {
  for (Node* n = area->get_parent(); n; n = n->get_parent())
    if (n->is_in_group("bear_trap")) return n;
  return nullptr;
}

// The survivor's state lives on the body's parent, reached by method name, so a parent without
// `set_inside_house` is skipped. Entering is reported at once; leaving is reported only if no
// other area in group "house" still overlaps the body.
void HouseLightArea::tell_inside(Node* body, bool inside) {
  Node* status = body->get_parent();
  if (!status || !status->has_method("set_inside_house")) return;
  if (!inside) {
    // Overlapping houses: the survivor is still indoors while another holds it.
    for (Node* n : get_tree()->get_nodes_in_group("house"))
      if (auto* other = dynamic_cast<Area2D*>(n); other && other != this && other->overlaps_body(body)) return;
  }
  status->call("set_inside_house", {Variant(inside)});
}

void HouseLightArea::stop_music() {
  for (Node* n : get_tree()->get_nodes_in_group("music_manager"))
    if (n->has_method("parar_musica")) n->call("parar_musica");
}

void HouseLightArea::_on_body_entered(Node* body) {
  if (!body || !(body->is_in_group("player") || body->is_in_group("enemies"))) return;
  switch_body(body, true);
  if (!body->is_in_group("player")) return;
  player_entered.emit();
  // Entering re-arms the flag, so this peer's next walk out calls `stop_music` again. The signal
  // above fires for any survivor, local or not.
  if (houses::is_local_player_body(body)) first_exit = false;
  tell_inside(body, true);
}

void HouseLightArea::_on_body_exited(Node* body) {
  if (!body || !(body->is_in_group("player") || body->is_in_group("enemies"))) return;
  switch_body(body, false);
  if (!body->is_in_group("player")) return;
  player_exited.emit();
  tell_inside(body, false);
  // The menu music ends the first time this peer's own survivor walks out;
  // another survivor's steps do not end it here.
  if (houses::is_local_player_body(body) && !first_exit) {
    first_exit = true;
    stop_music();
  }
}

void HouseLightArea::_on_area_entered(Area2D* area) {
  if (!area) return;
  // The trap test comes first, so an area that is in group "item" but lies under a bear trap is
  // handled as a trap.
  if (Node* trap = bear_trap_of(area)) {
    print("[LightHouse] BearTrap entrou na área: {}", trap->get_name());
    switch_trap(trap, true);
  } else if (area->is_in_group("item")) {
    // For an item, just the first drawable child is switched; the exit handler makes the same
    // choice, so it restores the same one.
    for (Node* c : area->get_children())
      if (drawable(c)) {
        switch_sprite(c, true);
        break;
      }
  }
}

void HouseLightArea::_on_area_exited(Area2D* area) {
  if (!area) return;
  if (Node* trap = bear_trap_of(area)) {
    print("[LightHouse] BearTrap saiu da área: {}", trap->get_name());
    switch_trap(trap, false);
  } else if (area->is_in_group("item")) {
    for (Node* c : area->get_children())
      if (drawable(c)) {
        switch_sprite(c, false);
        break;
      }
  }
}

void HouseLightArea::_on_fire_check_area_entered(Area2D* area) {
  // Deletion is deferred, so a second fire can still arrive while the node waits; the queued check
  // keeps the work below from running twice.
  if (!area || !area->is_in_group("fire") || is_queued_for_deletion()) return;
  // What it drew unshaded goes back to the lights, and the survivors it held
  // are outdoors as far as this house goes: no exit will come for them.
  for (auto& ref : material_cache_)
    if (CanvasItem* item = ref.get()) item->set_unshaded(false);
  // Leaving the groups before the deletion takes effect matters for overlapping houses: another
  // house's `tell_inside` in the meantime no longer counts this one as shelter.
  remove_from_group("house");
  remove_from_group("light_house");
  for (Node* body : get_overlapping_bodies())
    if (body->is_in_group("player")) tell_inside(body, false);
  queue_free();
}

}  // namespace game
