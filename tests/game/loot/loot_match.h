#pragma once

// The items' match of three loopback peers with loot: containers and stoves
// under every match root at the same path, as the chunk maps put them.

#include <string>

#include "game/loot/loot_container.h"
#include "game/loot/loot_manager.h"
#include "game/loot/loot_scenes.h"
#include "game/loot/loot_slot.h"
#include "game/loot/stove_button.h"
#include "game/loot/stove_slot.h"
#include "tests/game/world/items_match.h"

namespace loot_match {
using namespace engine;
using namespace game;

inline const char* const APPLE = "itens/textures/food/apple.png";

struct LootMatch : items_match::ItemsMatch {
  explicit LootMatch(std::vector<int> ids, items_match::MatchOptions options = {})
      : ItemsMatch(ids, std::move(options)) {
    static bool registered = (LootScenes::register_scenes(), true);
    (void)registered;
  }
  // A piece of furniture (a container kind or "stove") under every match
  // root, named `name`, at `at`; its slots have started once this returns.
  void add(const std::string& kind, const std::string& name, Vector2 at = Vector2(200, 200)) {
    for (int id : ids_) add_on(id, kind, name, at);
    cluster.frame(4);
  }
  void add_on(int id, const std::string& kind, const std::string& name, Vector2 at) {
    std::unique_ptr<Node> n = kind == "stove" ? LootScenes::build_stove() : LootScenes::build_container(kind);
    n->set_name(name);
    static_cast<Node2D*>(n.get())->set_position(at);
    world[id]->add_child_node(std::move(n));
  }
  LootSlot* loot(int on, const std::string& name, int i = 1) {
    std::string slot = i == 1 ? "loot_slot" : "loot_slot" + std::to_string(i);
    return world[on]->get_node<LootSlot>(name + "/loot_manager/container/loot_container/" + slot);
  }
  LootManager* area(int on, const std::string& name) {
    return world[on]->get_node<LootManager>(name + "/loot_manager");
  }
  StoveSlot* stove_slot(int on, const std::string& name, int i = 1) {
    std::string slot = i == 1 ? "stove_slot" : "stove_slot" + std::to_string(i);
    return world[on]->get_node<StoveSlot>(name + "/stove_manager/container/" + slot);
  }
  StoveButton* stove_button(int on, const std::string& name) {
    return world[on]->get_node<StoveButton>(name + "/stove_manager/container/stove_button");
  }
  // The host puts this in a slot for everyone.
  void host_puts(const std::string& name, int i, const char* path, int64_t amount, int64_t id) {
    LootSlot* s = loot(ids_.front(), name, i);
    s->update_from_network(path, amount, id);
    s->_sync_slot();
    cluster.frame(3);
  }
  // Empties every slot of a container on the host, for everyone.
  void host_empties(const std::string& name) {
    for (int i = 1; i <= LootScenes::SLOTS; ++i) loot(ids_.front(), name, i)->set_empty_slot();
    cluster.frame(3);
  }
};

inline std::string describe(const SlotState& s) {
  return s.is_empty ? std::string("empty") : s.texture_path + "x" + std::to_string(s.amount);
}

}  // namespace loot_match
