#pragma once

#include "engine/ui/control.h"

namespace game {

class LootSource;

// The region of the interface onto which the user drags an item to throw it
// to the ground at the player's feet. The host numbers the item and every
// peer creates it; the slot is emptied only once the drop is on its way.
class DropArea : public engine::Control {
  HT_OBJECT(DropArea, engine::Control)
 public:
  explicit DropArea(std::string name = "drop_area");
  void _draw_ui(engine::UiPainter& p) const override;
  bool _can_drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _drag_begin() override { dragging_ = true; }
  void _drag_end(bool) override { dragging_ = false; }

 private:
  void drop_from_loot(LootSource& loot, const engine::Variant& data);
  bool dragging_ = false;
};

}  // namespace game
