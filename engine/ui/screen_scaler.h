#pragma once

#include "engine/core/math.h"

namespace engine {

class Control;

// Full-window screens are laid out at a reference size (1920×1080) and
// shown scaled by the smaller of the two ratios, centred, with empty bands
// on the longer side.
struct ScreenFit {
  float scale = 1;
  Vector2 position;
};

class ScreenScaler {
 public:
  static constexpr Vector2 REFERENCE_SIZE{1920, 1080};
  static ScreenFit fit(Vector2 window, Vector2 reference = REFERENCE_SIZE);
  // Gives `screen` the reference size, the scale and the centred place.
  static float apply(Control* screen, Vector2 window, Vector2 reference = REFERENCE_SIZE);
  // Applies now and again on every change of the window's size, for as long
  // as `screen` lives.
  static void keep_fitted(Control* screen, Vector2 reference = REFERENCE_SIZE);
};

}  // namespace engine
