/*
 * Prepares a chunk's tile layers when the wall layer becomes ready: it hides them and gives four
 * of them their light masks.
 */
#include "game/world/tile_register.h"

namespace game {
using namespace engine;

void TileRegister::_ready() {
  TileMapLayer::_ready();
  Node* parent = get_parent();
  // Gives null without a parent, for a missing name or for a node of another type, so a chunk
  // lacking some layers is accepted.
  auto sibling = [&](const char* name) {
    return parent ? dynamic_cast<TileMapLayer*>(parent->get_node_or_null(name)) : nullptr;
  };
  set_visible(false);
  for (const char* name : HIDDEN_SIBLINGS)
    if (TileMapLayer* l = sibling(name)) l->set_visible(false);
  set_light_mask(WALL_LIGHT_MASK);
  if (TileMapLayer* l = sibling("floor_layer")) l->set_light_mask(FLOOR_LIGHT_MASK);
  if (TileMapLayer* l = sibling("grass_layer")) l->set_light_mask(GRASS_LIGHT_MASK);
  if (TileMapLayer* l = sibling("props_layer")) l->set_light_mask(PROPS_LIGHT_MASK);
}

}  // namespace game
