/*
 * Turns a drop table into requests for items on the ground. Each row gets its own draw, and a row
 * that wins becomes a clean record with a random landing point, which the "world" node receives by
 * a call by name.
 */
#include "game/core/death_drops.h"

#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"

namespace game {
using namespace engine;

Dictionary DeathDrops::entry(const char* texture_path, int64_t durability, int64_t amount, double chance) {
  return Dictionary{
      {"texture_path", texture_path}, {"durability", durability}, {"amount", amount}, {"chance", chance}};
}

int DeathDrops::roll(const Node2D* from, const Array& drops, double min_distance, double max_distance) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  Node* world = tree ? tree->get_first_node_in_group("world") : nullptr;
  if (!world || !world->has_method("request_drop_item")) return 0;
  RandomNumberGenerator& rng = tree->rng();
  int dropped = 0;
  for (const Variant& row : drops) {
    const Dictionary* d = row.dictionary_ptr();
    if (!d || !d->has("texture_path") || !d->has("chance")) continue;
    // With a chance of 0.25 a draw of 0.10 drops the item and one of 0.60 does not.
    if (rng.randf() > d->get("chance").as_float(0.0)) continue;
    std::string path = d->get("texture_path").as_string();
    if (path.empty()) continue;
    // The chance stays behind; a missing durability becomes 0 and a missing amount 1.
    Dictionary record{{"texture_path", path},
                      {"durability", d->has("durability") ? d->get("durability") : Variant(int64_t(0))},
                      {"amount", d->has("amount") ? d->get("amount") : Variant(int64_t(1))}};
    double angle = rng.randf_range(0.0, 2 * std::numbers::pi);
    // The length is drawn evenly, not the area, so items lie denser toward the minimum distance.
    double length = rng.randf_range(min_distance, max_distance);
    Vector2 at = from->get_global_position() +
                 Vector2(float(std::cos(angle) * length), float(std::sin(angle) * length));
    world->call("request_drop_item", {Variant(record), Variant(at)});
    ++dropped;
  }
  return dropped;
}

}  // namespace game
