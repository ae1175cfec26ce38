/*
 * Fits a screen laid out at a fixed reference size into the window by one uniform scale, centred,
 * and can repeat that on each size change.
 */
#include "engine/ui/screen_scaler.h"

#include <algorithm>

#include "engine/ui/control.h"
#include "engine/ui/gui_manager.h"

namespace engine {

ScreenFit ScreenScaler::fit(Vector2 window, Vector2 reference) {
  ScreenFit f;
  if (reference.x <= 0 || reference.y <= 0 || window.x <= 0 || window.y <= 0) return f;
  // The smaller ratio keeps both axes inside: 1920×1080 in 1280×1024 scales by 2/3 to 1280×720,
  // placed at (0, 152).
  f.scale = std::min(window.x / reference.x, window.y / reference.y);
  f.position = (window - reference * f.scale) / 2;
  return f;
}

float ScreenScaler::apply(Control* screen, Vector2 window, Vector2 reference) {
  ScreenFit f = fit(window, reference);
  screen->set_anchors_preset(Control::PRESET_TOP_LEFT);
  // The offset from fit() assumes scaling from the top left corner.
  screen->set_pivot_offset(Vector2());
  screen->set_size(reference);
  screen->set_scale(Vector2(f.scale, f.scale));
  screen->set_position(f.position);
  return f.scale;
}

void ScreenScaler::keep_fitted(Control* screen, Vector2 reference) {
  GuiManager* g = screen->get_gui();
  // Without a GUI manager nothing is applied or connected.
  if (!g) return;
  apply(screen, g->get_viewport_size(), reference);
  g->size_changed.connect(screen,
                          [screen, g, reference] { apply(screen, g->get_viewport_size(), reference); });
}

}  // namespace engine
