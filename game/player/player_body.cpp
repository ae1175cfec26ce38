/*
 * Ties the body to Global and the player groups, keeps a debug label switched by F3, and finds a
 * place for picked-up items. A pickup passes two gates, the survivor's state and then a free slot,
 * before its record is written into that slot. can_add_item runs the same gates without writing.
 * Each call searches afresh and reserves nothing, so a slot found by can_add_item may be gone when
 * add_item_inventory runs.
 */
#include "game/player/player_body.h"

#include <fmt/format.h>

#include "engine/canvas/label.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/io/texture.h"
#include "game/core/global.h"
#include "game/player/item_slot.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

void PlayerBody::_bind_members(ClassInfo& info) {
  info.bind_field("debug_enabled", &PlayerBody::debug_enabled);
  info.bind_field("debug_visible", &PlayerBody::debug_visible);
}

void PlayerBody::_ready() {
  if (Global* g = get_global(this)) g->register_player(this);
  add_to_group("player");
  add_to_group("player_body");
  auto label = std::make_unique<Label>("DebugLabel");
  label->set_horizontal_alignment(HAlign::LEFT);
  label->set_vertical_alignment(VAlign::TOP);
  label->set_position(Vector2(-100, -80));
  label->set_font_color(Color(1, 1, 1, 1));
  label->set_outline_color(Color(0, 0, 0, 1));
  label->set_outline_size(2);
  label->set_font_size(12);
  debug_label_ = add_child(std::move(label));
  apply_debug_visibility();
}

// Undoes the registration made in _ready before the base class does its own leaving.
void PlayerBody::_exit_tree() {
  if (Global* g = get_global(this)) g->unregister_player(this);
  CharacterBody2D::_exit_tree();
}

void PlayerBody::_physics_process(double) {
  Label* label = debug_label_.get();
  // The text is built only while both flags are on, so a hidden label costs no formatting.
  if (label && debug_enabled && debug_visible) label->set_text(debug_text());
}

std::string PlayerBody::debug_text() const {
  Vector2 p = get_global_position();
  std::string out = "PLAYER DEBUG INFO\n";
  out += fmt::format("Position: ({:.1f}, {:.1f})\n", p.x, p.y);
  // A cell is 16 units wide: x = 40 gives 2.5 and shows as 2.
  out += fmt::format("Grid: ({}, {})\n", int(p.x / 16), int(p.y / 16));
  out += fmt::format("Velocity: ({:.1f}, {:.1f})\n", get_velocity().x, get_velocity().y);
  out += fmt::format("Speed: {:.1f}\n", get_velocity().length());
  out += fmt::format("FPS: {}\n", get_tree() ? int(get_tree()->get_fps()) : 0);
  out += "\n[F3] Toggle Debug";
  return out;
}

void PlayerBody::apply_debug_visibility() {
  if (Label* label = debug_label_.get()) label->set_visible(debug_enabled && debug_visible);
}

void PlayerBody::_input(InputEvent& event) {
  auto* key = dynamic_cast<InputEventKey*>(&event);
  // Echoes are ignored, so holding the key down toggles once.
  if (!key || !key->pressed || key->echo || key->keycode != Key::F3) return;
  debug_visible = !debug_visible;
  apply_debug_visibility();
  // Asks the label, not the flag: with debug_enabled off, F3 still flips debug_visible, but the
  // label stays hidden and this prints OFF.
  bool shown = debug_label_.get() && debug_label_->is_visible();
  print("Debug position: {}", shown ? "ON" : "OFF");
}

// Null or a node that is no ItemSlot counts as not free, so slot_for can pass its lookups in
// unchecked.
bool PlayerBody::slot_is_free(Node* slot) {
  auto* s = dynamic_cast<ItemSlot*>(slot);
  return s && !s->has_item() && !s->is_locked();
}

bool PlayerBody::fill_slot(Node* slot, const std::string& path, const PickupRecord& r) {
  auto* s = dynamic_cast<ItemSlot*>(slot);
  if (!s) return false;
  s->update_from_network(path, r.amount, r.item_id, r.ammo, r.cocked, r.item_color);
  // Durability goes in separately, as text, because the call above does not carry it.
  s->set_durability_text(std::to_string(r.durability));
  return true;
}

// A body without a parent takes nothing; a parent that is not a Player has no state to ask, so it
// only earns a warning and the pickup goes on.
bool PlayerBody::can_take_items() const {
  Node* parent = get_parent();
  if (!parent) return false;
  if (auto* player = dynamic_cast<Player*>(parent)) {
    if (!player->player_alive || player->is_dead || player->is_fainted || player->sleeping) return false;
  } else {
    print_warning("Nó pai não é o Player ou não possui estado – permitindo coleta.");
  }
  return true;
}

// The hand comes first for every item. A shotgun then tries only the gun slot, so it is turned
// away when that is taken or hidden, even with room in the grid. Other items take the first free
// grid slot in child order; null means no place.
Node* PlayerBody::slot_for(const std::string& path) const {
  Node* parent = get_parent();
  if (!parent) return nullptr;
  Node* hand = parent->get_node_or_null("ui/hand_container/hand_1/slot_hand_1");
  if (slot_is_free(hand)) return hand;
  if (path == SHOTGUN_TEXTURE) {
    // A shotgun goes to the hand or the gun slot, never into the grid.
    Node* gun = get_tree() ? get_tree()->get_first_node_in_group("slot_gun_slot") : nullptr;
    auto* gun_item = dynamic_cast<CanvasItem*>(gun);
    return gun_item && gun_item->is_visible() && slot_is_free(gun) ? gun : nullptr;
  }
  Node* node = parent->get_node_or_null("ui/inventory_container/inventory/inventory_node");
  Node* grid = node ? node->get_node_or_null("GridContainer") : nullptr;
  if (!grid) return nullptr;
  for (Node* slot : grid->get_children()) {
    auto* item = dynamic_cast<CanvasItem*>(slot);
    // A hidden slot is passed over even when empty, so the visible slots set the capacity.
    if (item && item->is_visible() && slot_is_free(slot)) return slot;
  }
  return nullptr;
}

bool PlayerBody::can_add_item(const std::string& path) const { return can_take_items() && slot_for(path); }

bool PlayerBody::add_item_inventory(const PickupRecord& r) {
  if (!can_take_items()) return false;
  // Without a texture the path is empty, which takes the ordinary route of hand, then grid.
  std::string path = r.texture ? r.texture->get_path() : std::string();
  Node* slot = slot_for(path);
  return slot && fill_slot(slot, path, r);
}

}  // namespace game
