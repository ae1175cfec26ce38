#pragma once

#include <cstdint>
#include <string>

#include "engine/core/color.h"

namespace game {

// One slot's content as `remote_set_slot_data` carries it, seven values in
// this order; an empty slot has `is_empty` set and the rest is ignored.
struct SlotState {
  std::string texture_path;
  int64_t amount = 0;
  int64_t item_id = 0;
  bool is_empty = true;
  int64_t ammo = 0;
  bool cocked = true;
  engine::Color color = engine::Color(1, 1, 1, 1);

  // A state from a peer names an item of the catalogue, at most one stack of
  // it (0 allowed), a magazine within the shotgun's, and a real colour.
  // False with the reason otherwise; an empty state always passes.
  bool check(std::string& why) const;
};

}  // namespace game
