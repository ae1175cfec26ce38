/*
 * Turns a per-frame overlap test into edge signals: entering the tree registers a layout-phase
 * callback, which compares the transformed rectangle with the viewport's visible world rectangle
 * and emits only when the result differs from the stored state.
 */
#include "game/core/screen_notifier.h"

#include <algorithm>

#include "engine/canvas/viewport.h"

namespace game {
using namespace engine;

ScreenNotifier::~ScreenNotifier() = default;

void ScreenNotifier::_bind_members(ClassInfo& info) {
  info.bind_signal("screen_entered", &ScreenNotifier::screen_entered);
  info.bind_signal("screen_exited", &ScreenNotifier::screen_exited);
}

Rect2 ScreenNotifier::get_global_rect() const {
  Transform2D xf = get_global_transform();
  Vector2 c[4] = {
      rect_.position, {rect_.end().x, rect_.position.y}, rect_.end(), {rect_.position.x, rect_.end().y}};
  // Both bounds start at a real corner, not at zero, so a rectangle far from the origin is not
  // stretched to include it.
  Vector2 lo = xf.xform(c[0]), hi = lo;
  for (Vector2 p : c) {
    Vector2 g = xf.xform(p);
    lo = {std::min(lo.x, g.x), std::min(lo.y, g.y)};
    hi = {std::max(hi.x, g.x), std::max(hi.y, g.y)};
  }
  return Rect2(lo, hi - lo);
}

bool ScreenNotifier::is_in_view() const {
  if (!is_inside_tree() || !is_visible_in_tree()) return false;
  Viewport* vp = Viewport::find(this);
  if (!vp) return false;
  return vp->get_visible_world_rect().intersects(get_global_rect());
}

void ScreenNotifier::check() {
  // Hiding a node counts as leaving the view, so screen_exited follows at the next check.
  bool now = is_in_view();
  if (now == on_screen_) return;
  on_screen_ = now;
  if (now)
    screen_entered.emit();
  else
    screen_exited.emit();
}

void ScreenNotifier::_enter_tree() {
  // The layout phase runs every frame, after the cameras have moved.
  callback_ =
      Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_LAYOUT, [this](double) { check(); });
}

// Resets the state without emitting, so a node that comes back in view emits screen_entered again.
void ScreenNotifier::_exit_tree() {
  if (Viewport* vp = Viewport::find(this); vp && callback_) vp->remove_frame_callback(callback_);
  callback_ = 0;
  // Off the tree is off the screen; the owner learns of it by leaving too.
  on_screen_ = false;
}

}  // namespace game
