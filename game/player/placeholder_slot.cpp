/*
 * Shows one held item as a sprite texture and treats that texture as the record of what is held:
 * emptiness, item path and weapon type are all read back from it. The two setters read the weapon
 * type before they touch the sprite and hand the old and new types to one reporter, which turns a
 * change into hand signals. The weapon table is keyed by texture path and needs no slot, so any
 * path can be looked up without an instance.
 */
#include "game/player/placeholder_slot.h"

#include "engine/canvas/label.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/io/image.h"

namespace game {
using namespace engine;

PlaceholderSlot::PlaceholderSlot(std::string name, SlotType type) : Node2D(std::move(name)), slot_type(type) {
  // The child names are the keys that sprite() and set_durability_text() look up, so renaming one
  // here means renaming it there.
  create_child<Sprite2D>("sprite");
  create_child<Label>("durability");
}

void PlaceholderSlot::_bind_members(ClassInfo& info) {
  // The three defaults fill the last parameters, ammo, cocked and color, and repeat those in the
  // header: a call by name and a direct call that leave them out must act alike.
  info.bind_method("update_from_network", &PlaceholderSlot::update_from_network,
                   {Variant(int64_t(0)), Variant(true), Variant(Color(1, 1, 1, 1))});
  info.bind_method("set_empty_slot", &PlaceholderSlot::set_empty_slot);
  info.bind_signal<PlaceholderSlot, Signal<>>("on_hammer_hand", &PlaceholderSlot::on_hammer_hand);
  info.bind_signal<PlaceholderSlot, Signal<>>("off_hammer_hand", &PlaceholderSlot::off_hammer_hand);
  info.bind_signal<PlaceholderSlot, Signal<>>("on_shotgun_hand", &PlaceholderSlot::on_shotgun_hand);
  info.bind_signal<PlaceholderSlot, Signal<>>("off_shotgun_hand", &PlaceholderSlot::off_shotgun_hand);
}

Sprite2D* PlaceholderSlot::sprite() const { return get_node<Sprite2D>("sprite"); }

// A missing sprite node counts as empty, just like a sprite without a texture.
bool PlaceholderSlot::is_empty() const {
  Sprite2D* s = sprite();
  return !s || !s->get_texture();
}

std::string PlaceholderSlot::item_path() const {
  Sprite2D* s = sprite();
  return s && s->get_texture() ? s->get_texture()->get_path() : std::string();
}

void PlaceholderSlot::update_from_network(std::string texture_path, int64_t new_amount, int64_t new_id,
                                          int64_t ammo, bool cocked, Color color) {
  // Read before the texture changes, because item_path() would otherwise already give the new
  // item.
  std::string old_type = weapon_effects(item_path()).get("weapon_type", "").as_string();
  Sprite2D* s = sprite();
  if (!s) return;
  if (texture_path.empty()) {
    set_empty_slot();
  } else {
    // The fallback is given the path as well, since item_path() and with it the weapon type are
    // read from the texture.
    std::shared_ptr<Texture> tex = content().load_known_texture(texture_path);
    // Without generated content the slot still has to count as filled.
    if (!tex) tex = Texture::from_image(Image::create(1, 1), texture_path);
    s->set_texture(tex);
    s->set_modulate(color);
    amount = int(new_amount);
    item_id = int(new_id);
    item_color = color;
    // Ammo and the cocked state are taken for the shotgun alone; another item leaves the previous
    // values in place.
    if (texture_path == SHOTGUN_TEXTURE) {
      current_ammo = int(ammo);
      shotgun_cocked = cocked;
    }
  }
  std::string new_type = weapon_effects(item_path()).get("weapon_type", "").as_string();
  report_weapon_change(old_type, new_type);
}

void PlaceholderSlot::set_empty_slot() {
  std::string old_type = weapon_effects(item_path()).get("weapon_type", "").as_string();
  if (Sprite2D* s = sprite()) s->set_texture(nullptr);
  // Amount and id return to the values of a fresh slot, 0 and -1. Ammo, cocked state and colour
  // keep what the last item set.
  amount = 0;
  item_id = -1;
  report_weapon_change(old_type, "");
}

void PlaceholderSlot::set_durability_text(std::string text) {
  if (auto* label = get_node<Label>("durability")) label->set_text(std::move(text));
}

void PlaceholderSlot::report_weapon_change(const std::string& old_type, const std::string& new_type) {
  // Only the first hand tells the survivor what it holds.
  if (slot_type != SlotType::Hand || old_type == new_type) return;
  // The old weapon leaves before the new one arrives: going from hammer to shotgun emits
  // off_hammer_hand, then on_shotgun_hand, so a listener ends on the new weapon. The axe has no
  // signals, so going from axe to hammer emits on_hammer_hand alone.
  if (old_type == "Hammer") off_hammer_hand.emit();
  if (old_type == "Shotgun") off_shotgun_hand.emit();
  if (new_type == "Hammer") on_hammer_hand.emit();
  if (new_type == "Shotgun") on_shotgun_hand.emit();
}

bool PlaceholderSlot::weapon_item(const std::string& path) {
  return path == SHOTGUN_TEXTURE || path == HAMMER_TEXTURE || path == AXE_TEXTURE;
}

// An unknown or empty path still gives the four common keys, with false, zeros and an empty type,
// so callers can read them without a check. The key max_ammo exists for the shotgun only.
Dictionary PlaceholderSlot::weapon_effects(const std::string& path) {
  Dictionary d;
  auto fill = [&](bool is_weapon, double dmg, int64_t durability, const char* type) {
    d["is_weapon"] = is_weapon;
    d["damage"] = dmg;
    d["durability"] = durability;
    d["weapon_type"] = std::string(type);
  };
  if (path == HAMMER_TEXTURE)
    fill(true, 2.0, 100, "Hammer");
  else if (path == AXE_TEXTURE)
    fill(true, 4.0, 100, "Axe");
  else if (path == SHOTGUN_TEXTURE) {
    fill(true, 110.0, 100, "Shotgun");
    d["max_ammo"] = int64_t(8);
  } else
    fill(false, 0.0, 0, "");
  return d;
}

}  // namespace game
