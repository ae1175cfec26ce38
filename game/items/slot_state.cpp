/*
 * Holds a slot state against the catalogue's limits, stopping at the first broken rule; `why` is
 * written just on failure.
 */
#include "game/items/slot_state.h"

#include <cmath>

#include "game/items/item_catalogue.h"

namespace game {

bool SlotState::check(std::string& why) const {
  if (is_empty) return true;
  const ItemCatalogue& cat = ItemCatalogue::get();
  if (!cat.is_known(texture_path)) {
    why = "item desconhecido \"" + texture_path + "\"";
    return false;
  }
  if (amount < 0 || amount > cat.get_max_stack(texture_path)) {
    why = "quantidade " + std::to_string(amount) + " fora de 0.." +
          std::to_string(cat.get_max_stack(texture_path));
    return false;
  }
  int max_ammo = cat.get_max_ammo(texture_path);
  // Anything but the shotgun has a limit of 0, so an axe with 1 round fails, while a shotgun
  // passes with 0 to 8.
  if (ammo < 0 || ammo > max_ammo) {
    why = "munição " + std::to_string(ammo) + " fora de 0.." + std::to_string(max_ammo);
    return false;
  }
  for (float c : {color.r, color.g, color.b, color.a})
    if (!std::isfinite(c)) {
      why = "cor inválida";
      return false;
    }
  return true;
}

}  // namespace game
