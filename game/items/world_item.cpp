/*
 * Puts an item on the ground and lets the local player ask for it. build() assembles the node,
 * apply_item_data() fills in its values, and _ready() shows them, places the item and connects the
 * area signals. Those signals keep item_range and player_in_area, which try_pickup() reads when
 * "interact" is pressed. A pickup is a request sent over the ItemRoad; this code does not remove
 * the node itself. to_record() turns the current values back into a dictionary.
 */
#include "game/items/world_item.h"

#include "engine/canvas/label.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/core/item_road.h"
#include "game/items/item_drop.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
Label* small_label(Node* parent, const char* name, Vector2 at) {
  auto* l = parent->create_child<Label>(name);
  l->set_font_size(8);
  l->set_outline_size(2);
  l->set_outline_color(Color(0, 0, 0, 1));
  l->set_position(at);
  return l;
}
}  // namespace

void WorldItem::_bind_members(ClassInfo& info) {
  // The four defaults belong to the trailing parameters id, ammo, cocked and color, so a call by
  // name can stop after the position; the id of -1 then asks for a random one.
  info.bind_method("apply_item_data", &WorldItem::apply_item_data,
                   {Variant(int64_t(-1)), Variant(int64_t(0)), Variant(true), Variant(Color(1, 1, 1, 1))});
  info.bind_method("get_item_id", &WorldItem::get_item_id);
  info.bind_method("get_ammo", &WorldItem::get_ammo);
  info.bind_method("is_cocked", &WorldItem::is_cocked);
  info.bind_field("item_durability", &WorldItem::item_durability);
  info.bind_field("item_amount", &WorldItem::item_amount);
  info.bind_field("item_id", &WorldItem::item_id);
  info.bind_field("item_ammo", &WorldItem::item_ammo);
  info.bind_field("item_cocked", &WorldItem::item_cocked);
  info.bind_field("item_color", &WorldItem::item_color);
  info.bind_field("can_pickup", &WorldItem::can_pickup);
  info.bind_field("item_range", &WorldItem::item_range);
}

WorldItem::WorldItem(std::string name) : Area2D(std::move(name)) {}

std::unique_ptr<WorldItem> WorldItem::build() {
  auto item = std::make_unique<WorldItem>();
  // Items and traps on layer 12, watching the players' bodies (layer 1).
  item->set_collision_layer(layer_bit(12));
  item->set_collision_mask(layer_bit(1));
  item->add_shape(std::make_shared<CircleShape2D>(12.0f));
  item->add_to_group("item");
  auto* sprite = item->create_child<Sprite2D>("item_sprite");
  sprite->set_scale(Vector2(0.5f, 0.5f));
  small_label(item.get(), "amount", Vector2(3, 1));
  // Starts hidden, and refresh() updates its text without showing it.
  small_label(item.get(), "durability", Vector2(-12, 1))->set_visible(false);
  return item;
}

Sprite2D* WorldItem::item_sprite() const { return get_node<Sprite2D>("item_sprite"); }

// The texture's path is the item's identity, so an item without a texture has an empty one.
std::string WorldItem::get_texture_path() const {
  return item_texture ? item_texture->get_path() : std::string();
}

// Call this before the item enters the tree: the values are just stored then, and _ready() shows
// them and applies target_position, which is read nowhere else here. On an item already in the
// tree the look is refreshed at once. An empty path keeps the current texture.
void WorldItem::apply_item_data(std::string path, int64_t durability, int64_t amount, Vector2 position,
                                int64_t id, int64_t ammo, bool cocked, Color color) {
  if (!path.empty()) {
    std::shared_ptr<Texture> t = content().load_known_texture(path);
    // Without generated content the item keeps its identity all the same.
    item_texture = t ? t : Texture::from_image(Image::create(1, 1), path);
  }
  item_durability = durability;
  item_amount = amount;
  target_position = position;
  item_ammo = ammo;
  item_cocked = cocked;
  item_color = color;
  if (id == -1) {
    // A draw of its own: the tree's generator keeps the host's sequence.
    RandomNumberGenerator local;
    local.randomize();
    // Both ends are included, so a drawn id cannot be -1, the value that asks for a draw.
    id = local.randi_range(0, 999999);
  }
  item_id = id;
  can_pickup = true;
  if (is_inside_tree()) refresh();
}

void WorldItem::refresh() {
  if (Sprite2D* s = item_sprite()) {
    s->set_texture(item_texture);
    s->set_modulate(item_color);
  }
  if (auto* l = get_node<Label>("amount")) {
    l->set_text(std::to_string(item_amount));
    // A single item shows no number; the label appears from 2 up.
    l->set_visible(item_amount > 1);
  }
  if (auto* l = get_node<Label>("durability")) l->set_text(std::to_string(item_durability));
}

void WorldItem::_ready() {
  print_debug("[WorldItem] peer {} {} {}", get_multiplayer()->get_unique_id(), get_name(), get_path_string());
  // Shows what apply_item_data() stored while the item was outside the tree, where it skips the
  // refresh.
  refresh();
  // A target of (0, 0) counts as no position given, and the item stays where its parent and own
  // transform put it.
  if (!(target_position == Vector2())) set_global_position(target_position);
  body_entered.connect(this, &WorldItem::_on_body_entered);
  body_exited.connect(this, &WorldItem::_on_body_exited);
}

void WorldItem::_on_body_entered(Node* body) {
  auto* b = dynamic_cast<PlayerBody*>(body);
  if (!b || !b->is_in_group("player")) return;
  item_range = true;
  player_in_area = b;
}

void WorldItem::_on_body_exited(Node* body) {
  auto* b = dynamic_cast<PlayerBody*>(body);
  // A passer-by leaving does not take the item from the local survivor
  // still standing on it: only the local body clears the range.
  if (!b || !b->is_multiplayer_authority()) return;
  if (player_in_area.get() && player_in_area.get() != b) return;
  // Clearing the flag is enough to stop pickups, as try_pickup() asks for item_range as well as a
  // body.
  item_range = false;
}

void WorldItem::_unhandled_input(InputEvent& event) {
  // The press goes on to every other item and to whatever else listens.
  if (event.is_action_pressed("interact")) try_pickup();
}

// True means the request went out, not that the item is in the inventory. The local conditions
// come first: a body in range that this peer controls, and room for the item.
bool WorldItem::try_pickup() {
  PlayerBody* body = player_in_area.get();
  if (!item_range || !body || !can_pickup || !body->is_multiplayer_authority()) return false;
  if (!body->can_add_item(get_texture_path())) return false;
  ItemRoad* road = ItemDrop::road(this);
  if (!road) {
    print_error("World não encontrado para remover item");
    return false;
  }
  // Set before the request goes out, so another press while it is pending cannot ask for the same
  // item twice. If the road turns the request down the flag is restored and the player can try
  // again.
  can_pickup = false;
  if (!road->request_pickup(item_id)) {
    can_pickup = true;
    return false;
  }
  return true;
}

// Holds the keys of ItemRecord::make plus "position" and "item_id". The position is where the node
// is now, not the stored target_position.
Dictionary WorldItem::to_record() const {
  return Dictionary{{"texture_path", get_texture_path()},
                    {"durability", item_durability},
                    {"amount", item_amount},
                    {"position", get_global_position()},
                    {"item_id", item_id},
                    {"ammo", item_ammo},
                    {"cocked", item_cocked},
                    {"item_color", item_color}};
}

}  // namespace game
