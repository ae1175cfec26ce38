#pragma once

#include <cstdint>
#include <unordered_map>

namespace engine {

class Image;

// Sprite and tile art leaves most of its rectangle clear: a roof tile is a
// small slope in a tall cell, a tuft of grass a few pixels in a square. The
// software renderer pays for every pixel a quad covers, clear or not, so a
// quad is better cut to the part of its texture rectangle that shows
// anything. This finds that part, once per rectangle of one picture.
class ClearMargins {
 public:
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;  // texels; w == 0 when all clear
    bool operator==(const Box&) const = default;
  };
  // The smallest box inside (x, y, w, h) holding every texel of `image` whose
  // alpha is not zero. The rectangle must lie inside the image.
  Box visible(const Image& image, int x, int y, int w, int h);
  // The picture changed: forget every box.
  void clear() { boxes_.clear(); }

 private:
  std::unordered_map<uint64_t, Box> boxes_;
};

}  // namespace engine
