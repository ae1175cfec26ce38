#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/canvas/draw_list.h"
#include "engine/canvas/label.h"
#include "engine/core/color.h"
#include "engine/core/math.h"

namespace engine {

class StyleBox;
class Texture;

// What a control draws with: the canvas draw list plus the rect it may
// paint in (its clipping ancestors' rects in its own space). The draw list
// has no clip of its own, so everything is cut here on the CPU: rects and
// textures to the clip, convex polygons by the clip's four edges, text by
// whole characters and lines.
class UiPainter {
 public:
  // `clip` in local space; `clipped` false means "paint anywhere".
  UiPainter(DrawList& list, Rect2 clip, bool clipped) : list_(list), clip_(clip), clipped_(clipped) {}
  // A painter that also stays inside `r` (local space).
  UiPainter clipped_to(Rect2 r) const;
  bool is_clipped() const { return clipped_; }
  Rect2 get_clip() const { return clip_; }
  // Whether anything of `r` can show.
  bool visible(Rect2 r) const;

  void rect(Rect2 r, Color c);
  void rect_outline(Rect2 r, Color c, float width);
  void texture(const std::shared_ptr<const Texture>& t, Rect2 dest, Rect2 source = {},
               Color c = Color(1, 1, 1, 1), bool flip_h = false, bool flip_v = false, bool nearest = false);
  // Convex outline, in order (either winding).
  void polygon(std::vector<Vector2> points, Color c);
  void polyline(std::vector<Vector2> points, Color c, float width);
  void circle(Vector2 center, float radius, Color c);
  void ring(Vector2 center, float radius, float width, Color c);
  // A style box over `r`, tinted by `tint`.
  void style_box(const StyleBox& box, Rect2 r, Color tint = Color(1, 1, 1, 1));
  // A rounded rect (radius clamped to half the short side).
  void rounded_rect(Rect2 r, float radius, Color c);

  // One line of text with its top at `top_left.y`; characters outside the
  // clip are left out whole. Returns the advance of the whole line.
  float text(Vector2 top_left, std::string_view utf8, int size, Color c, int outline_size = 0,
             Color outline_color = Color(0, 0, 0, 1), bool bold = false);
  // One line placed in `box` by the alignments.
  void text_in_rect(Rect2 box, std::string_view utf8, int size, Color c, HAlign h, VAlign v,
                    int outline_size = 0, Color outline_color = Color(0, 0, 0, 1), bool bold = false);

  // The contour of a rounded rect, clockwise from the top-left corner.
  static std::vector<Vector2> rounded_contour(Rect2 r, float radius);

 private:
  DrawList& list_;
  Rect2 clip_;
  bool clipped_;
};

// The overlap of two rects (empty size when they do not meet).
Rect2 rect_intersection(Rect2 a, Rect2 b);

}  // namespace engine
