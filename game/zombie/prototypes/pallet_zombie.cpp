/*
 * Binds the `is_mine` accessors for use by name and registers the scene, whose builder hands
 * build_zombie_scene() a new PalletZombie on each call.
 */
#include "game/zombie/prototypes/pallet_zombie.h"

#include <memory>

#include "engine/io/content.h"
#include "game/zombie/zombie_services.h"

namespace game {
using namespace engine;

void PalletZombie::_bind_members(ClassInfo& info) {
  info.bind_method("set_is_mine", &PalletZombie::set_is_mine);
  info.bind_method("get_is_mine", &PalletZombie::get_is_mine);
}

void PalletZombie::register_scene() {
  content().register_scene(SCENE, [] { return build_zombie_scene(std::make_unique<PalletZombie>()); });
}

}  // namespace game
