#pragma once

#include <memory>

namespace game {

class Player;

// The survivor of the player scene ("player/player"): the body, the ten
// sprite layers, the camera, the HUD layer with its hands and the timers.
// The items library adds the inventory to it and registers the whole scene
// under its path; the World names it after the peer, gives it that peer's
// authority and adds it.
// `root` (a Player made by the caller, such as a stand-in of a test) takes
// the Player's place when given.
std::unique_ptr<Player> build_player_scene(std::unique_ptr<Player> root = nullptr);

}  // namespace game
