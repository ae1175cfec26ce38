#include "game/loot/loot_scenes.h"

#include <utility>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "engine/ui/box_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/text_label.h"
#include "game/loot/loot_container.h"
#include "game/loot/loot_manager.h"
#include "game/loot/loot_slot.h"
#include "game/loot/stove_button.h"
#include "game/loot/stove_manager.h"
#include "game/loot/stove_slot.h"

namespace game {
using namespace engine;

namespace {
constexpr std::pair<const char*, LootSlotType> KINDS[] = {
    {"fridge", LootSlotType::FRIDGE_FOOD}, {"cupboard", LootSlotType::TABLE_FOOD},
    {"wardrobe", LootSlotType::CLOTHES},   {"med_cabinet", LootSlotType::MEDICAL},
    {"toolbox", LootSlotType::WEAPONS},    {"gun_locker", LootSlotType::GUNS},
    {"crate", LootSlotType::GENERIC}};
// Above everything standing in the world; the HUD's layers stay above it.
constexpr int PANEL_Z = 10;
// Where the panel's lower edge sits above the furniture's foot.
constexpr float PANEL_LIFT = 60;

// The furniture's picture: a 32 by 64 drawing whose floor diamond is centred
// on the node.
void add_furniture(Node* root, const std::string& picture) {
  auto* sprite = root->create_child<Sprite2D>("sprite");
  sprite->set_texture(content().load_texture(picture));
  sprite->set_offset(Vector2(0, -24));
}

// The area where a survivor stands to open it: the furniture's own floor
// cell, a little grown, so a survivor stepping onto it opens that piece
// and not, in a kitchen's row, the one beside it too. It watches the
// players' bodies (layer 1).
template <class Area>
Area* add_area(Node* root, const char* name) {
  auto* area = root->create_child<Area>(name);
  area->set_collision_layer(0);
  area->set_collision_mask(layer_bit(1));
  area->add_shape(std::make_shared<ConvexPolygonShape2D>(
      std::vector<Vector2>{Vector2(0, -8.8f), Vector2(17.6f, 0), Vector2(0, 8.8f), Vector2(-17.6f, 0)}));
  // Fire is on layer 11.
  auto* check = area->template create_child<Area2D>("object_check");
  check->set_collision_layer(0);
  check->set_collision_mask(layer_bit(11));
  check->add_shape(std::make_shared<CircleShape2D>(16.0f));
  return area;
}

// A panel floating over the furniture, `width` by `height` before scaling.
void place_panel(Control* panel, Vector2 size) {
  panel->set_scale(Vector2(LootScenes::PANEL_SCALE, LootScenes::PANEL_SCALE));
  panel->set_size(size);
  Vector2 world = size * LootScenes::PANEL_SCALE;
  panel->set_position(Vector2(-world.x / 2, -PANEL_LIFT - world.y));
  panel->set_z_index(PANEL_Z);
}
}  // namespace

LootSlotType LootScenes::slot_type_of(const std::string& kind) {
  for (const auto& [name, type] : KINDS)
    if (kind == name) return type;
  return LootSlotType::GENERIC;
}

std::unique_ptr<Node> LootScenes::build_container(const std::string& kind) {
  auto root = std::make_unique<Node2D>(kind);
  add_furniture(root.get(), std::string(CONTAINER_PREFIX) + "sprites/" + kind + ".png");
  auto* area = add_area<LootManager>(root.get(), "loot_manager");
  auto* panel = area->create_child<PanelContainer>("container");
  auto* grid = panel->create_child<LootContainer>();
  grid->set_columns(2);
  grid->add_theme_constant_override("h_separation", 6);
  grid->add_theme_constant_override("v_separation", 6);
  LootSlotType type = slot_type_of(kind);
  for (int i = 1; i <= SLOTS; ++i) {
    auto* slot = grid->create_child<LootSlot>(i == 1 ? std::string("loot_slot") : "loot_slot" + std::to_string(i),
                                             type);
    slot->add_to_group("slot_group");
  }
  auto* respawn = grid->create_child<Timer>(RESPAWN_SECONDS, true, false);
  respawn->set_name("respawn_timer");
  place_panel(panel, Vector2(2 * LootSlot::SIZE + 6 + 16, 2 * LootSlot::SIZE + 6 + 16));
  return root;
}

std::unique_ptr<Node> LootScenes::build_stove() {
  auto root = std::make_unique<Node2D>("stove");
  add_furniture(root.get(), "map/stove/stove.png");
  root->create_child<Node2D>("fire_position")->set_position(Vector2(0, -20));
  root->create_child<AudioStreamPlayer2D>(StoveButton::AUDIO_PLAYER);
  auto* area = add_area<StoveManager>(root.get(), "stove_manager");
  auto* grid = area->create_child<GridContainer>("container");
  grid->set_columns(5);
  grid->add_theme_constant_override("h_separation", 6);
  for (const char* name : StoveButton::SLOT_NAMES) grid->create_child<StoveSlot>(name)->add_to_group("slot_group");
  auto* button = grid->create_child<StoveButton>();
  button->set_custom_minimum_size(Vector2(LootSlot::SIZE, LootSlot::SIZE));
  button->set_font_size(20);
  button->cooking_sound = content().load_audio("audio/objects/cooking_sound.wav");
  button->burning_sound = content().load_audio("audio/objects/burning_sound.wav");
  Vector2 grid_size(5 * LootSlot::SIZE + 4 * 6, LootSlot::SIZE);
  place_panel(grid, grid_size);
  // The second panel: the stove's name over the slots.
  auto* names = area->create_child<VBoxContainer>("button_container");
  auto* title = names->create_child<TextLabel>("title");
  title->set_text("Stove");
  title->set_font_size(20);
  title->set_horizontal_alignment(HAlign::CENTER);
  title->set_outline(3, Color(0, 0, 0, 1));
  title->set_custom_minimum_size(Vector2(grid_size.x, 28));
  place_panel(names, Vector2(grid_size.x, 28));
  names->set_position(names->get_position() - Vector2(0, grid_size.y * PANEL_SCALE));
  return root;
}

void LootScenes::register_scenes() {
  for (const auto& [kind, type] : KINDS) {
    std::string k = kind;
    content().register_scene(CONTAINER_PREFIX + k, [k] { return build_container(k); });
  }
  content().register_scene(STOVE, [] { return build_stove(); });
}

}  // namespace game
