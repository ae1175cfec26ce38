/*
 * A control that ignores the mouse starts at the scaler's reference size and, once ready, asks to
 * be kept fitted.
 */
#include "game/menu/fitted_frame.h"

#include "engine/ui/screen_scaler.h"

namespace game {

FittedFrame::FittedFrame(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::IGNORE);
  set_size(engine::ScreenScaler::REFERENCE_SIZE);
}

void FittedFrame::_ready() { engine::ScreenScaler::keep_fitted(this); }

}  // namespace game
