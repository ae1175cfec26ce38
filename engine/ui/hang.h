#pragma once

#include "engine/ui/control.h"

namespace engine {

// Hangs a control from an anchor point of its parent (0..1 on each axis):
// its box at `offset` from that point and `size` big, whatever the parent's
// size, so a label stays put on the screen as the window changes.
inline void hang(Control* c, float ax, float ay, Vector2 offset, Vector2 size) {
  for (Side s : {SIDE_LEFT, SIDE_RIGHT}) c->set_anchor(s, ax, true);
  for (Side s : {SIDE_TOP, SIDE_BOTTOM}) c->set_anchor(s, ay, true);
  c->set_offset(SIDE_LEFT, offset.x);
  c->set_offset(SIDE_TOP, offset.y);
  c->set_offset(SIDE_RIGHT, offset.x + size.x);
  c->set_offset(SIDE_BOTTOM, offset.y + size.y);
}

}  // namespace engine
