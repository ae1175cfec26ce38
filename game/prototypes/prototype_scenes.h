#pragma once

namespace game {

// Registers the stand-alone prototypes kept beside the game (the remote-call
// test bed, the car, the death-screen backdrop), each under its path. None
// of them is part of a match; `hollowtown --scene PATH` opens one.
void register_prototype_scenes();

}  // namespace game
