#pragma once

namespace engine {
class ContentLibrary;
}

namespace game {

// Registers the scenes of the house parts that chunk maps name: the wall
// area with its detector, the roof and light areas, the bed, window, clock,
// alarm and fly, the two-floor house's floor switch, stairway and stair
// triggers, and the two older see-through helpers. Registered names are
// not replaced.
void register_house_scenes(engine::ContentLibrary& lib);

}  // namespace game
