#pragma once

#include <memory>

namespace game {

class Player;

// The player's hands and inventory as the player scene holds them under "ui":
//   hand_container/{hand_1/{slot_hand_1, attack_timer}, hand_2/slot_hand_2}
//   inventory_container/inventory/inventory_node/{Button, GridContainer/{slot,
//   slot2..slot6, slot7_backpack..slot9_backpack}, GridContainer4/slot_gun_slot,
//   GridClothes/{slot_head, slot_body, slot_legs, slot_backpack}, weight,
//   drop_area, inventory_manager, weight_update_timer}
//   button_container/inventory_button
// The holders and the slots join "slot_group" (the carried weight counts the
// holders' children).
void build_inventory_ui(Player& player);
// The whole survivor of "player/player": the player's scene with the inventory.
std::unique_ptr<Player> build_survivor_scene(std::unique_ptr<Player> root = nullptr);
// Registers it under the player scene's path.
void register_survivor_scene();
// The survivor, the world item ("wip/itemworld/item"), the spent shell
// ("itens/textures/guns/ammo/green_shell") and the bear trap
// ("map/placemente/bear_trap/bear_trap").
void register_item_scenes();

}  // namespace game
