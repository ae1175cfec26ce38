/*
 * Builds the setting for the item tests: one offline tree with services, a lobby and a local
 * survivor, and a World that records what it receives instead of placing objects. The constructor
 * of Inventory puts these together, and its accessors find slots and windows by node path. The
 * lobby list given to it decides who the host is, and through that whether RecordingWorld accepts
 * drops. Tests with several peers build their own trees and reuse lobby_of and the path constants.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui_manager.h"
#include "game/core/item_road.h"
#include "game/core/services.h"
#include "game/items/item_drop.h"
#include "game/items/inventory_button.h"
#include "game/items/inventory_scene.h"
#include "game/items/inventory_slot.h"
#include "game/items/inventory_window.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "tests/game/player/player_fixture.h"

namespace items_test {

// A fresh settings file for every tree.
using player_test::temp_settings;

// The path starts at the player node and ends in a slash, so a slot's name can be appended as it
// stands.
inline const char* const GRID = "ui/inventory_container/inventory/inventory_node/GridContainer/";
inline const char* const PANEL = "ui/inventory_container/inventory/inventory_node/";

// A match root that writes down every drop and pick-up it is handed, in the
// group the inventory looks in, and takes drops while a host is in reach.
class RecordingWorld : public engine::Node2D, public game::ItemRoad {
  HT_OBJECT(RecordingWorld, engine::Node2D)
 public:
  // The two group names differ only in case, so a lookup by either spelling finds this node.
  RecordingWorld() : Node2D("World") {
    add_to_group("World");
    add_to_group("world");
  }
  struct Drop {
    engine::Dictionary record;
    engine::Vector2 position;
  };
  std::vector<Drop> drops;
  std::vector<int64_t> pickups;
  std::vector<engine::Vector2> shells;
  // The host is looked up again on every call, so the answer follows the lobby and the connections
  // of the moment.
  bool can_drop() const override { return game::ItemDrop::reachable_host(this) > 0; }
  bool drop_item(engine::Dictionary record, engine::Vector2 position) override {
    // False tells the caller that nothing was taken and that it must keep the item; no entry is
    // written in that case.
    if (!can_drop()) return false;
    drops.push_back({std::move(record), position});
    return true;
  }
  // Unlike a drop, a pick-up is accepted without asking for a host, whatever the id.
  bool request_pickup(int64_t id) override {
    pickups.push_back(id);
    return true;
  }
  static void _bind_members(engine::ClassInfo& info) {
    // Callers reach the method by this name, so renaming it here would leave the shells list
    // empty.
    info.bind_rpc("spawn_green_shell_at", &RecordingWorld::spawn_green_shell_at,
                  {engine::RpcCaller::ANY_PEER, true, engine::RpcTransfer::RELIABLE});
  }
  void spawn_green_shell_at(engine::Vector2 at) { shells.push_back(at); }
};

// A lobby record whose first player is the host.
inline engine::Variant lobby_of(std::vector<int> ids) {
  // The order of the ids is kept and matters: {5, 1} makes peer 5 the host. An empty list gives a
  // lobby without players and so without a host.
  engine::Array players;
  for (int id : ids)
    players.push_back(engine::Dictionary{{"id", std::to_string(id)}, {"username", "P" + std::to_string(id)}});
  return engine::Dictionary{{"id", "L1"}, {"players", players}};
}

// One offline tree (this peer is 1): the core services, a lobby whose host
// is this peer, optionally a recording World, and the local survivor "1"
// with its inventory.
struct Inventory {
  engine::SceneTree tree;
  // The tree owns the nodes; these pointers only borrow them and are valid as long as the tree
  // member lives. world stays null when no World was asked for.
  game::Player* player = nullptr;
  game::LobbySystem* lobby = nullptr;
  RecordingWorld* world = nullptr;
  explicit Inventory(bool with_world = true, std::vector<int> lobby_ids = {1}) {
    game::install_core_services(tree, {temp_settings("inv")});
    lobby = tree.get_root()->create_child<game::LobbySystem>(game::LobbyConfig{});
    // The lobby is announced before the World and the survivor exist, so both find a known host
    // from their first frame.
    lobby->signal_lobby_changed.emit(lobby_of(lobby_ids));
    if (with_world) world = tree.get_root()->create_child<RecordingWorld>();
    auto p = game::build_survivor_scene();
    p->set_name("1");
    // The survivor hangs below the World when there is one and below the root otherwise. The cast
    // gives both branches the same pointer type.
    player = (world ? static_cast<engine::Node*>(world) : tree.get_root())->add_child(std::move(p));
    tree.advance_frames(2);
  }
  // A bare name is looked up in the main grid, while one containing a slash starts at the panel:
  // "slot2" becomes GRID + "slot2" and "GridClothes/slot_head" becomes PANEL +
  // "GridClothes/slot_head".
  game::InventorySlot* slot(const std::string& path) const {
    return player->get_node<game::InventorySlot>(path.find('/') == std::string::npos ? GRID + path
                                                                                     : PANEL + path);
  }
  // Counting starts at 1, and the first slot has no number in its name: grid(1) is "slot" and
  // grid(2) is "slot2".
  game::InventorySlot* grid(int i) const { return slot(i == 1 ? "slot" : "slot" + std::to_string(i)); }
  game::InventorySlot* head() const { return slot("GridClothes/slot_head"); }
  game::InventorySlot* body_slot() const { return slot("GridClothes/slot_body"); }
  game::InventorySlot* legs() const { return slot("GridClothes/slot_legs"); }
  game::InventorySlot* backpack() const { return slot("GridClothes/slot_backpack"); }
  game::InventorySlot* gun() const { return slot("GridContainer4/slot_gun_slot"); }
  game::InventoryButton* button() const {
    return player->get_node<game::InventoryButton>("ui/button_container/inventory_button");
  }
  game::InventoryWindow* window() const {
    return player->get_node<game::InventoryWindow>("ui/inventory_container/inventory");
  }
  engine::Control* container() const { return player->get_node<engine::Control>("ui/inventory_container"); }
  // Shows the panel at once, as the button does once the camera has zoomed.
  void show_panel() {
    // Only the container is changed, not the button or the camera, so tests of the opening itself
    // have to press the button.
    container()->show();
    container()->set_modulate(engine::Color(1, 1, 1, 1));
    tree.advance_frames(1);
  }
  engine::Vector2 centre(engine::Control* c) const { return c->get_screen_rect().get_center(); }
  engine::GuiManager* gui() { return engine::GuiManager::of(&tree); }
};

inline const char* APPLE = "itens/textures/food/apple.png";
inline const char* SHIRT = "itens/textures/clothes/shirt.png";
inline const char* BANDANA = "itens/textures/clothes/bandana.png";
inline const char* SHELLS = "itens/textures/guns/ammo/green_shells.png";
// This is the one path that ItemCatalogue::is_shotgun accepts; a different spelling would turn the
// gun into a plain item.
inline const char* SHOTGUN = "itens/textures/guns/shotgun.png";
inline const char* AXE = "itens/textures/weapons/axe.png";
inline const char* BACKPACK = "itens/textures/backpack/backpack.png";

}  // namespace items_test
