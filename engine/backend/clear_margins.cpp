/*
 * Finds the tight box of non-clear texels by scanning each row's alpha inwards from both ends, and
 * remembers the answer per rectangle.
 */
#include "engine/backend/clear_margins.h"

#include <algorithm>

#include "engine/io/image.h"

namespace engine {

ClearMargins::Box ClearMargins::visible(const Image& image, int x, int y, int w, int h) {
  // The picture is not part of the key, so one object serves one image until clear(); each number
  // keeps its low 16 bits.
  const uint64_t key = uint64_t(uint16_t(x)) | uint64_t(uint16_t(y)) << 16 | uint64_t(uint16_t(w)) << 32 |
                       uint64_t(uint16_t(h)) << 48;
  auto [it, added] = boxes_.try_emplace(key);
  if (!added) return it->second;
  const uint8_t* px = image.data().data();
  const size_t stride = size_t(image.width()) * 4;
  // Starts inside out: with x = 4, w = 3, an all-clear rectangle stays at x0 = 7, x1 = 3 and gives
  // the empty box.
  int x0 = x + w, x1 = x - 1, y0 = y + h, y1 = y - 1;
  for (int row = y; row < y + h; ++row) {
    const uint8_t* line = px + size_t(row) * stride;
    int first = -1, last = -1;
    for (int col = x; col < x + w; ++col)
      if (line[size_t(col) * 4 + 3]) {
        first = col;
        break;
      }
    if (first < 0) continue;
    // Stops at first at the latest, so last is always set.
    for (int col = x + w - 1; col >= first; --col)
      if (line[size_t(col) * 4 + 3]) {
        last = col;
        break;
      }
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, row);
    y1 = row;
  }
  Box b;
  if (x1 >= x0) b = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  it->second = b;
  return b;
}

}  // namespace engine
