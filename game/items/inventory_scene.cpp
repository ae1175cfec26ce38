/*
 * Builds the hands and the inventory panel in code under the player's "ui" node, then registers
 * the scene factories that produce the survivor and the item scenes. Small helpers create holders,
 * slots and grids with the groups that other code searches by. Node names and nesting are part of
 * the contract, since InventoryButton finds the player and the container through relative paths.
 * build_survivor_scene needs the player scene first, because the interface is attached to its "ui"
 * node.
 */
#include "game/items/inventory_scene.h"

#include <string>

#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/text_label.h"
#include "game/items/drop_area.h"
#include "game/items/bear_trap.h"
#include "game/items/green_shell.h"
#include "game/items/hand_slot.h"
#include "game/items/inventory_button.h"
#include "game/items/inventory_slot.h"
#include "game/items/inventory_window.h"
#include "game/items/world_item.h"
#include "game/player/player.h"
#include "game/player/player_scene.h"

namespace game {
using namespace engine;

namespace {
// The layout is derived from the cell size, so changing InventorySlot::SIZE moves the columns, the
// weight line and the panel edges together.
constexpr float PAD = 16, GAP = 8, CELL = InventorySlot::SIZE;
constexpr float GRID_W = 3 * CELL + 2 * GAP;  // room for the backpack's third column
constexpr float TITLE_H = 36;
constexpr float HAND = 80;
constexpr float CLOTHES_X = PAD + GRID_W + 24;
constexpr float PANEL_W = CLOTHES_X + CELL + PAD;
// Four rows lie above the weight line: three of the general grid and one for the gun slot. The
// clothes column is four cells high as well.
constexpr float WEIGHT_Y = TITLE_H + PAD + 4 * (CELL + GAP) + 4;
constexpr float DROP_Y = WEIGHT_Y + 32;
constexpr float PANEL_H = DROP_Y + 48 + PAD;

// Holders of slots: the weight counts their children; the World hands the
// host's id to "slot_group" members, which these do not need.
template <class T>
T* holder(Node* parent, const char* name) {
  // The holder ignores the mouse, so presses between the slots go through to what lies behind.
  auto* h = parent->create_child<T>(name);
  h->add_to_group("slot_group");
  h->add_to_group("hud_slot_group");
  h->set_mouse_filter(Control::MouseFilter::IGNORE);
  return h;
}

// The type chosen here decides which items the slot accepts and which background it shows, so it
// has to match the slot's role and not just its name.
InventorySlot* slot(Node* holder, std::string name, SlotType type = SlotType::Inventory) {
  auto* s = holder->create_child<InventorySlot>(std::move(name), type);
  s->add_to_group("slot_group");
  s->add_to_group("hud_slot_group");
  return s;
}

GridContainer* grid(Node* parent, const char* name, int columns, Vector2 at) {
  auto* g = holder<GridContainer>(parent, name);
  g->set_columns(columns);
  g->add_theme_constant_override("h_separation", int(GAP));
  g->add_theme_constant_override("v_separation", int(GAP));
  g->set_position(at);
  return g;
}

Control* full_rect(Node* parent, const char* name) {
  auto* c = parent->create_child<Control>(name);
  c->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  c->set_mouse_filter(Control::MouseFilter::IGNORE);
  return c;
}
}  // namespace

void build_inventory_ui(Player& player) {
  // A player without a "ui" node gets no interface at all, and nothing below runs.
  Node* ui = player.get_node_or_null("ui");
  if (!ui) return;
  // The two hands, low in the middle of the screen.
  auto* hands = ui->create_child<Control>("hand_container");
  hands->set_mouse_filter(Control::MouseFilter::IGNORE);
  // Both side anchors sit at the middle and both vertical anchors at the bottom edge, so the
  // offsets below are measured from the bottom centre. They give a box from -84 to 84 across and
  // from -104 to -24 down, which is 168 by 80: two hands of 80 and a gap of 8.
  for (Side side : {SIDE_LEFT, SIDE_RIGHT}) hands->set_anchor(side, 0.5f);
  for (Side side : {SIDE_TOP, SIDE_BOTTOM}) hands->set_anchor(side, 1.0f);
  hands->set_offset(SIDE_LEFT, -(HAND + GAP / 2));
  hands->set_offset(SIDE_RIGHT, HAND + GAP / 2);
  hands->set_offset(SIDE_TOP, -(HAND + 24));
  hands->set_offset(SIDE_BOTTOM, -24);
  // The HUD scales the hands about the middle of their bottom edge.
  hands->set_pivot_offset(Vector2(HAND + GAP / 2, HAND));
  auto* hand_1 = holder<Control>(hands, "hand_1");
  hand_1->set_position(Vector2());
  auto* first_hand = hand_1->add_child(std::make_unique<HandSlot>("slot_hand_1", SlotType::Hand));
  first_hand->add_to_group("slot_hand_1");
  // When this timer runs out it sets can_attack again. It is connected to the first hand only.
  auto* attack = hand_1->create_child<Timer>(0.6, true, false);
  attack->set_name("attack_timer");
  attack->timeout.connect(first_hand, &HandSlot::_on_attack_timer_timeout);
  auto* hand_2 = holder<Control>(hands, "hand_2");
  hand_2->set_position(Vector2(HAND + GAP, 0));
  auto* second_hand = hand_2->add_child(std::make_unique<HandSlot>("slot_hand_2", SlotType::Hand2));
  second_hand->add_to_group("slot_hand_2");
  for (HandSlot* h : {first_hand, second_hand}) {
    // The slot's constructor gave it the ordinary cell size, so the hands are resized after they
    // are created.
    h->set_custom_minimum_size(Vector2(HAND, HAND));
    h->set_size(Vector2(HAND, HAND));
    h->add_to_group("slot_group");
    h->add_to_group("hud_slot_group");
  }

  // The container must be a direct child of "ui" under this name, because InventoryButton looks
  // for it there. It covers the whole screen but lets the mouse through; the panel inside it stops
  // presses.
  Control* box = full_rect(ui, "inventory_container");
  auto* window = box->add_child(std::make_unique<InventoryWindow>("inventory"));
  window->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* panel = window->create_child<Panel>("inventory_node");
  panel->set_position(Vector2(60, 200));
  panel->set_size(Vector2(PANEL_W, PANEL_H));
  panel->set_mouse_filter(Control::MouseFilter::STOP);

  auto* title = panel->create_child<Button>("Inventory", "Button");
  title->set_position(Vector2());
  title->set_size(Vector2(PANEL_W, TITLE_H));
  title->set_focus_mode(Control::FocusMode::NONE);

  // Six plain slots in two columns make three rows. With the three backpack slots there are nine,
  // which fill the same three rows once the grid has three columns.
  GridContainer* general = grid(panel, "GridContainer", 2, Vector2(PAD, TITLE_H + PAD));
  InventorySlot* first = slot(general, "slot");
  for (int i = 2; i <= 6; ++i) slot(general, "slot" + std::to_string(i));
  // Shown only while a backpack is worn.
  for (int i = 7; i <= 9; ++i)
    slot(general, "slot" + std::to_string(i) + "_backpack", SlotType::BACKPACK_SLOT);
  // The gun slot has a grid of its own, placed as a fourth row. split_item looks for a free slot
  // among siblings only, so half a stack never lands here from the general grid.
  GridContainer* gun = grid(panel, "GridContainer4", 1, Vector2(PAD, TITLE_H + PAD + 3 * (CELL + GAP)));
  slot(gun, InventorySlot::GUN_SLOT_NAME, SlotType::GUN_SLOT);
  GridContainer* clothes = grid(panel, "GridClothes", 1, Vector2(CLOTHES_X, TITLE_H + PAD));
  // The head slot also joins a "head" group, which the other clothes slots have no counterpart for
  // here.
  slot(clothes, "slot_head", SlotType::HEAD)->add_to_group("head");
  slot(clothes, "slot_body", SlotType::BODY);
  slot(clothes, "slot_legs", SlotType::LEGS);
  slot(clothes, "slot_backpack", SlotType::BACKPACK);

  auto* weight = panel->create_child<TextLabel>("weight");
  weight->set_text("Weight: 0.0");
  weight->set_font_size(18);
  weight->set_position(Vector2(PAD, WEIGHT_Y));
  weight->set_size(Vector2(PANEL_W - 2 * PAD, 24));
  weight->set_mouse_filter(Control::MouseFilter::IGNORE);

  auto* drop = panel->create_child<DropArea>("drop_area");
  drop->set_position(Vector2(PAD, DROP_Y));
  drop->set_size(Vector2(PANEL_W - 2 * PAD, 48));
  // Kept from the scene; it has no behaviour of its own.
  panel->create_child<Control>("inventory_manager")->set_mouse_filter(Control::MouseFilter::IGNORE);

  // The carried weight is also refreshed twice a second.
  auto* timer = panel->create_child<Timer>(0.5, false, true);
  timer->set_name("weight_update_timer");
  // The tick is connected to a single slot, so the handler runs once per tick and not once per
  // slot.
  timer->timeout.connect(first, &InventorySlot::_on_weight_update_timer_timeout);

  // The survivor's HUD holds the button panel; a bare one gets it here.
  Control* buttons = ui->get_node<Control>("button_container");
  if (!buttons) buttons = full_rect(ui, "button_container");
  auto* open = buttons->add_child(std::make_unique<InventoryButton>("inventory_button"));
  open->texture_normal = content().load_known_texture("ui/touch_inventory.png");
  // All four anchors sit in the bottom right corner. Offsets from -120 to -24 give a square of 96
  // that keeps 24 from both edges.
  open->set_anchor(SIDE_LEFT, 1);
  open->set_anchor(SIDE_RIGHT, 1);
  open->set_anchor(SIDE_TOP, 1);
  open->set_anchor(SIDE_BOTTOM, 1);
  open->set_offset(SIDE_LEFT, -120);
  open->set_offset(SIDE_RIGHT, -24);
  open->set_offset(SIDE_TOP, -120);
  open->set_offset(SIDE_BOTTOM, -24);
  // A touch press runs the same handler that the button calls for the "inventory" action, so both
  // routes obey the same death and fainting checks.
  open->pressed.connect(open, &InventoryButton::_on_pressed);
}

// The inventory goes on after the player scene is built, and ownership of the finished player
// passes to the caller.
std::unique_ptr<Player> build_survivor_scene(std::unique_ptr<Player> root) {
  auto player = build_player_scene(std::move(root));
  build_inventory_ui(*player);
  return player;
}

// The factory passes no root, and each call builds a fresh survivor with its own interface.
void register_survivor_scene() {
  content().register_scene(Player::SCENE_PATH, [] { return std::unique_ptr<Node>(build_survivor_scene()); });
}

void register_item_scenes() {
  register_survivor_scene();
  content().register_scene(WorldItem::SCENE, [] { return std::unique_ptr<Node>(WorldItem::build()); });
  content().register_scene(GreenShell::SCENE, [] { return std::unique_ptr<Node>(GreenShell::build()); });
  content().register_scene(BearTrap::SCENE, [] { return std::unique_ptr<Node>(BearTrap::build()); });
}

}  // namespace game
