/*
 * Fills a checkerboard of 64 by 32 diamonds around the node's origin, 2 * half_tiles_ to a side,
 * so 24 gives 48 by 48 tiles.
 */
#include "game/prototypes/prototype_ground.h"

#include "engine/canvas/draw_list.h"

namespace game {
using namespace engine;

void PrototypeGround::_draw(DrawList& list) const {
  const float w = 64, h = 32;
  for (int i = -half_tiles_; i < half_tiles_; ++i)
    for (int j = -half_tiles_; j < half_tiles_; ++j) {
      // One step in i moves right and down by (32, 16), one in j left and down by (-32, 16), so
      // neighbouring diamonds share an edge.
      Vector2 c((i - j) * w / 2, (i + j) * h / 2);
      bool dark = ((i + j) & 1) != 0;
      Color fill = dark ? Color(0.30f, 0.31f, 0.33f, 1) : Color(0.34f, 0.35f, 0.37f, 1);
      list.add_polygon({c + Vector2(0, -h / 2), c + Vector2(w / 2, 0), c + Vector2(0, h / 2), c + Vector2(-w / 2, 0)},
                       fill);
    }
}

}  // namespace game
