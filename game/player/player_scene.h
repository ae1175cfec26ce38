#pragma once

#include <memory>

namespace game {

class Player;

// The player scene ("player/player"): the survivor with its body, the ten
// sprite layers, the camera, the HUD layer and the timers. The World names
// it after the peer, gives it that peer's authority and adds it.
std::unique_ptr<Player> build_player_scene();
// Registers the scene under its path with the content library.
void register_player_scene();

}  // namespace game
