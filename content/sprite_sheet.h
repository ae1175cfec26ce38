#pragma once

#include <string>
#include <vector>

#include "content/image.h"
#include "content/output.h"

namespace content {

struct Anim {
  std::string name;
  std::vector<Image> frames;
  double fps = 10;
  bool loop = true;
};

// Writes "<path>.png" (one row per animation, frames left to right) and
// "<path>.sprites.json" describing it. `origin` is the pixel of a cell that
// sits on the node's position.
void write_sprite_set(Output& out, const std::string& path, int cell_w, int cell_h, int origin_x,
                      int origin_y, const std::vector<Anim>& anims);

struct Facing {
  const char* name;
  double fx, fy;
};
// The five drawn directions; the left ones are these mirrored by the game.
extern const Facing FACINGS[5];

}  // namespace content
