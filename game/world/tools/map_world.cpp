/*
 * Places the world's player at a random spawn point: a draw from 0 to 100 picks a rarity, and a
 * second draw picks a point from that rarity's list. The same rarity choice serves the probability
 * test, which moves nobody.
 */
#include "game/world/tools/map_world.h"

#include <fmt/format.h>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace game {
using namespace engine;

MapWorld::MapWorld() : Node2D("map_world") {}

void MapWorld::_bind_members(ClassInfo& info) {
  info.bind_field("common_chance", &MapWorld::common_chance);
  info.bind_field("medium_chance", &MapWorld::medium_chance);
  info.bind_method("spawn_player", &MapWorld::spawn_player);
}

void MapWorld::_ready() {
  // Looked up before the spawn, which moves whatever this reference holds.
  player_ = dynamic_cast<Node2D*>(get_node_or_null("player"));
  spawn_player();
}

// The chances add up as upper bounds: with 90 and 10, a draw of 50 is common and 95 is medium. An
// empty list passes its draws on to the next rarer one, so 95 without medium or rare points gives
// NONE.
MapWorld::Rarity MapWorld::pick_rarity(double v) const {
  if (v <= common_chance && !common_spawns.empty()) return Rarity::COMMON;
  if (v <= common_chance + medium_chance && !medium_spawns.empty()) return Rarity::MEDIUM;
  if (!rare_spawns.empty()) return Rarity::RARE;
  return Rarity::NONE;
}

bool MapWorld::spawn_player() {
  if (common_spawns.empty() && medium_spawns.empty() && rare_spawns.empty()) {
    print_error("Nenhuma posição de spawn definida!");
    return false;
  }
  RandomNumberGenerator& rng = get_tree()->rng();
  const double v = rng.randf_range(0.0, 100.0);
  const std::vector<Vector2>* list = nullptr;
  switch (pick_rarity(v)) {
    case Rarity::COMMON:
      list = &common_spawns;
      print("Categoria: Comum");
      break;
    case Rarity::MEDIUM:
      list = &medium_spawns;
      print("Categoria: Média");
      break;
    case Rarity::RARE:
      list = &rare_spawns;
      print("Categoria: Rara");
      break;
    case Rarity::NONE:
      // NONE means the rare list is empty; as the check at the top found some point, common or
      // medium must have one.
      if (!common_spawns.empty()) {
        list = &common_spawns;
        print("Fallback: Comum");
      } else {
        list = &medium_spawns;
        print("Fallback: Média");
      }
      break;
  }
  // The list has at least one point here, so the remainder is a valid index.
  const Vector2 point = (*list)[rng.randi() % list->size()];
  if (Node2D* p = player_.get()) p->set_global_position(point);
  print("Spawnando em: {}", point.to_string());
  return true;
}

MapWorld::Counts MapWorld::test_probabilities(int runs) {
  Counts c;
  // Shares the tree's generator with real spawns, so a test run shifts their later draws.
  RandomNumberGenerator& rng = get_tree()->rng();
  for (int i = 0; i < runs; ++i) switch (pick_rarity(rng.randf_range(0.0, 100.0))) {
      case Rarity::COMMON: ++c.common; break;
      case Rarity::MEDIUM: ++c.medium; break;
      case Rarity::RARE: ++c.rare; break;
      case Rarity::NONE: break;
    }
  // No runs, no shares: 0 per cent rather than a division by zero.
  auto share = [runs](int n) { return runs > 0 ? double(n) / double(runs) * 100.0 : 0.0; };
  print("=== TESTE DE PROBABILIDADES ===");
  print("Total de runs: {}", runs);
  print("Comum: {} ({}%)", c.common, share(c.common));
  print("Média: {} ({}%)", c.medium, share(c.medium));
  print("Rara: {} ({}%)", c.rare, share(c.rare));
  return c;
}

}  // namespace game
