#pragma once

#include <SFML/Window/Event.hpp>
#include <memory>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine {

Key key_from_sfml(sf::Keyboard::Key k);

// One SFML event as engine events (a wheel step gives a press and a
// release; touches become the left button). `mouse_scale` maps window
// pixels to canvas pixels.
std::vector<std::unique_ptr<InputEvent>> translate_sfml_event(const sf::Event& e, float mouse_scale,
                                                              Vector2& last_mouse);

}  // namespace engine
