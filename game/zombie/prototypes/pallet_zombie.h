#pragma once

#include "game/zombie/zombie.h"

namespace game {

// The zombie of the per-peer chunk spawner ("zombie/scenes/zombie_pallet_1"):
// the world's zombie, which tells its spawner when it leaves (`died`, on
// every peer once its death has played, and on its authority when it
// despawns) and knows whether the peer that spawned it is this one.
class PalletZombie : public Zombie {
  HT_OBJECT(PalletZombie, Zombie)
 public:
  static constexpr const char* SCENE = "zombie/scenes/zombie_pallet_1";
  static void _bind_members(engine::ClassInfo& info);
  bool leaves_by_signal() const override { return true; }

  void set_is_mine(bool mine) { is_mine_ = mine; }
  bool get_is_mine() const { return is_mine_; }

  static void register_scene();

 private:
  bool is_mine_ = false;
};

}  // namespace game
