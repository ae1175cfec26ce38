#pragma once

#include <string>
#include <vector>

#include "game/loot/loot_manager.h"

namespace game {

// The area through which a survivor opens a stove: the loot container's
// interaction, held for half a second, showing two panels together (the
// four cooking slots with the power button, and the button panel). Fire
// never removes a stove, and the hand may still eat while a stove opens
// (the stove is no "loot_manager").
class StoveManager : public LootManager {
  HT_OBJECT(StoveManager, LootManager)
 public:
  explicit StoveManager(std::string name = "stove_manager");

 protected:
  std::vector<std::string> panel_names() const override { return {"container", "button_container"}; }
  bool reports_missing_panels() const override { return true; }
  const char* group_name() const override { return "stove_manager"; }
  bool burns() const override { return false; }
  const char* consume_cancel_line() const override {
    return "Consumo ativo detectado – cancelando para abrir stove.";
  }
};

}  // namespace game
