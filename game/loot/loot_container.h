#pragma once

#include <string>

#include "engine/ui/grid_container.h"

namespace game {

class LootSlot;

// The grid whose direct children are one container's loot slots, beside
// its "respawn_timer". It answers the draw's count per item, and on the
// host it fills the slots anew one respawn period after the last item left
// (an item put back first stops that).
class LootContainer : public engine::GridContainer {
  HT_OBJECT(LootContainer, engine::GridContainer)
 public:
  explicit LootContainer(std::string name = "loot_container");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  // The amounts of that item over the container's filled loot slots.
  int count_item_in_container(const std::string& texture_path) const;
  void _on_any_slot_changed(bool is_empty);
  bool _all_slots_empty() const;
  void _on_respawn_timer_timeout();

 private:
  // The host here is the lobby's.
  bool is_host() const;
};

}  // namespace game
