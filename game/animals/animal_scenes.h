#pragma once

namespace game {

// Registers "animals/chicken/scenes/chicken_white".
void register_animal_scenes();

}  // namespace game
