#pragma once

#include <memory>
#include <string>

#include "game/loot/loot_tables.h"

namespace engine {
class Node;
}

namespace game {

// The searchable furniture and the stove, as scenes by path:
// "map/loot/containers/<kind>" (fridge, cupboard, wardrobe, med_cabinet,
// toolbox, gun_locker, crate; four loot slots of the kind's table each)
// and "map/stove/stove" (four cooking slots and the power button). The
// chunk maps name them, so they register before any chunk is built.
struct LootScenes {
  static constexpr const char* CONTAINER_PREFIX = "map/loot/containers/";
  static constexpr const char* STOVE = "map/stove/stove";
  static constexpr int SLOTS = 4;
  static constexpr double RESPAWN_SECONDS = 600.0;
  // The panels' size in the world: slots of 64 drawn at this scale.
  static constexpr float PANEL_SCALE = 0.3f;

  static void register_scenes();
  // The slot type of a kind; GENERIC for a kind not listed.
  static LootSlotType slot_type_of(const std::string& kind);
  static std::unique_ptr<engine::Node> build_container(const std::string& kind);
  static std::unique_ptr<engine::Node> build_stove();
};

}  // namespace game
