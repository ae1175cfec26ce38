/*
 * Cuts shapes, textures and text to an optional clip rect and appends what is left to a draw list.
 * Circles, rings, rounded rects and uneven rounded borders become convex outlines that go through
 * polygon, which does their cutting. A style box is broken down into these calls, or into up to
 * nine texture calls. Painters made by clipped_to write to the same list, which a painter borrows
 * and does not own.
 */
#include "engine/ui/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/font.h"
#include "engine/io/texture.h"
#include "engine/ui/style_box.h"

namespace engine {

Rect2 rect_intersection(Rect2 a, Rect2 b) {
  float x0 = std::max(a.position.x, b.position.x), y0 = std::max(a.position.y, b.position.y);
  float x1 = std::min(a.end().x, b.end().x), y1 = std::min(a.end().y, b.end().y);
  // Rects that miss each other give a negative span: x0 = 10 and x1 = 6 would be -4 and becomes 0,
  // which callers test as "nothing to draw".
  return Rect2(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

UiPainter UiPainter::clipped_to(Rect2 r) const {
  // Nested clips can only shrink: an existing clip is intersected with the new rect, not replaced
  // by it.
  return UiPainter(list_, clipped_ ? rect_intersection(clip_, r) : r, true);
}

bool UiPainter::visible(Rect2 r) const {
  if (!clipped_) return true;
  // The comparisons are strict, so a rect that merely touches the clip's edge does not count as
  // visible.
  return r.position.x < clip_.end().x && r.end().x > clip_.position.x && r.position.y < clip_.end().y &&
         r.end().y > clip_.position.y;
}

void UiPainter::rect(Rect2 r, Color c) {
  if (c.a <= 0 || r.size.x <= 0 || r.size.y <= 0) return;
  if (clipped_) r = rect_intersection(r, clip_);
  if (r.size.x <= 0 || r.size.y <= 0) return;
  list_.add_rect(r, c);
}

void UiPainter::rect_outline(Rect2 r, Color c, float w) {
  if (w <= 0) return;
  rect(Rect2(r.position, Vector2(r.size.x, w)), c);
  rect(Rect2(r.position.x, r.end().y - w, r.size.x, w), c);
  // The side strips start below the top strip and end above the bottom one, so a translucent
  // colour is not blended twice in the corners. A height of 10 with w = 2 leaves sides 6 tall.
  rect(Rect2(r.position.x, r.position.y + w, w, r.size.y - 2 * w), c);
  rect(Rect2(r.end().x - w, r.position.y + w, w, r.size.y - 2 * w), c);
}

void UiPainter::texture(const std::shared_ptr<const Texture>& t, Rect2 dest, Rect2 source, Color c,
                        bool flip_h, bool flip_v, bool nearest) {
  if (!t || c.a <= 0 || dest.size.x <= 0 || dest.size.y <= 0) return;
  // An empty source stands for the whole texture. It has to be resolved before the cut below,
  // which takes shares of its size.
  if (source.size.x <= 0 || source.size.y <= 0) source = Rect2(Vector2(), t->get_size().to_vector2());
  if (clipped_) {
    Rect2 d = rect_intersection(dest, clip_);
    if (d.size.x <= 0 || d.size.y <= 0) return;
    if (!(d == dest)) {
      // The same share of the source as of the destination; a flip mirrors it.
      float fx0 = (d.position.x - dest.position.x) / dest.size.x,
            fx1 = (d.end().x - dest.position.x) / dest.size.x;
      float fy0 = (d.position.y - dest.position.y) / dest.size.y,
            fy1 = (d.end().y - dest.position.y) / dest.size.y;
      // If a dest 100 wide keeps its left 25, the shares are 0 to 0.25. Flipped, they become 0.75
      // to 1, because the left of the screen then shows the right of the source.
      if (flip_h) std::tie(fx0, fx1) = std::make_pair(1 - fx1, 1 - fx0);
      if (flip_v) std::tie(fy0, fy1) = std::make_pair(1 - fy1, 1 - fy0);
      source = Rect2(source.position.x + source.size.x * fx0, source.position.y + source.size.y * fy0,
                     source.size.x * (fx1 - fx0), source.size.y * (fy1 - fy0));
      dest = d;
    }
  }
  list_.add_texture_rect(t, dest, source, c, flip_h, flip_v, nearest);
}

namespace {
// Sutherland–Hodgman against one edge: keeps the side where `inside` holds.
template <class In, class Cut>
std::vector<Vector2> clip_edge(const std::vector<Vector2>& pts, In inside, Cut cut) {
  std::vector<Vector2> out;
  // One straight edge crosses a convex outline at most twice, so two spare places avoid a second
  // allocation.
  out.reserve(pts.size() + 2);
  for (size_t i = 0; i < pts.size(); ++i) {
    Vector2 a = pts[i], b = pts[(i + 1) % pts.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    // The cut is taken only when the two ends lie on different sides, so their coordinates across
    // the edge differ and the divisions in at_x and at_y cannot be by zero.
    if (ia != ib) out.push_back(cut(a, b));
  }
  return out;
}
}  // namespace

void UiPainter::polygon(std::vector<Vector2> pts, Color c) {
  if (pts.size() < 3 || c.a <= 0) return;
  if (clipped_) {
    Rect2 b(pts[0], Vector2());
    for (const Vector2& p : pts) b = b.expand(p);
    if (!visible(b)) return;
    // An outline wholly inside the clip skips the four passes and is passed on unchanged.
    if (!clip_.encloses(b)) {
      float x0 = clip_.position.x, y0 = clip_.position.y, x1 = clip_.end().x, y1 = clip_.end().y;
      auto at_x = [](Vector2 a, Vector2 b, float x) { return a.lerp(b, (x - a.x) / (b.x - a.x)); };
      auto at_y = [](Vector2 a, Vector2 b, float y) { return a.lerp(b, (y - a.y) / (b.y - a.y)); };
      pts = clip_edge(
          pts, [&](Vector2 p) { return p.x >= x0; }, [&](Vector2 a, Vector2 b) { return at_x(a, b, x0); });
      pts = clip_edge(
          pts, [&](Vector2 p) { return p.x <= x1; }, [&](Vector2 a, Vector2 b) { return at_x(a, b, x1); });
      pts = clip_edge(
          pts, [&](Vector2 p) { return p.y >= y0; }, [&](Vector2 a, Vector2 b) { return at_y(a, b, y0); });
      pts = clip_edge(
          pts, [&](Vector2 p) { return p.y <= y1; }, [&](Vector2 a, Vector2 b) { return at_y(a, b, y1); });
      // Overlapping bounds do not prove an overlap: a triangle's empty corner may be all that
      // covers the clip, and then the passes leave too few points.
      if (pts.size() < 3) return;
    }
  }
  list_.add_polygon(std::move(pts), c);
}

void UiPainter::polyline(std::vector<Vector2> pts, Color c, float width) {
  if (pts.size() < 2 || c.a <= 0) return;
  Rect2 bounds(pts[0], Vector2());
  for (const Vector2& q : pts) bounds = bounds.expand(q);
  // The points describe the middle of the line, so the bounds must grow before the visibility test
  // or a thick line just outside the clip would vanish.
  bounds = bounds.grow(width);
  if (clipped_ && !visible(bounds)) return;
  if (clipped_ && !clip_.encloses(bounds)) {
    // Each segment as a quad, so the convex clip applies to it.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      Vector2 a = pts[i], b = pts[i + 1];
      // Two equal points have no direction to take a normal from.
      if (a == b) continue;
      // Half the width goes to either side: a width of 4 moves the corners 2 away from the line.
      Vector2 n = (b - a).normalized().orthogonal() * (width * 0.5f);
      polygon({a + n, b + n, b - n, a - n}, c);
    }
    return;
  }
  list_.add_polyline(std::move(pts), c, width);
}

void UiPainter::circle(Vector2 center, float radius, Color c) {
  // Radius 10 would give 8 segments and is raised to 12, radius 40 gives 32, and from 60 up the
  // count stays at 48.
  int segs = std::clamp(int(radius * 0.8f), 12, 48);
  std::vector<Vector2> pts;
  pts.reserve(size_t(segs));
  for (int i = 0; i < segs; ++i) pts.push_back(center + Vector2::from_angle(float(TAU * i / segs)) * radius);
  polygon(std::move(pts), c);
}

void UiPainter::ring(Vector2 center, float radius, float width, Color c) {
  int segs = std::clamp(int(radius * 0.8f), 12, 48);
  // The inner radius stops at zero. Radius 5 with width 14 gives 12 outside and 0 inside, so the
  // quads shrink to triangles meeting in the centre.
  float ro = radius + width * 0.5f, ri = std::max(0.0f, radius - width * 0.5f);
  for (int i = 0; i < segs; ++i) {
    Vector2 a = Vector2::from_angle(float(TAU * i / segs)),
            b = Vector2::from_angle(float(TAU * (i + 1) / segs));
    polygon({center + a * ro, center + b * ro, center + b * ri, center + a * ri}, c);
  }
}

namespace {
// Segments for one quarter arc: radius 8 gives 6, and from 16 up the result stays at 10.
int corner_segments(float radius) { return std::clamp(int(radius / 2.0f) + 2, 2, 10); }

std::vector<Vector2> contour(Rect2 r, float radius, int segs) {
  // The radius is held to half the shorter side, so neighbouring arcs cannot overlap and the
  // outline stays convex, as polygon requires.
  radius = std::max(0.0f, std::min({radius, r.size.x / 2, r.size.y / 2}));
  std::vector<Vector2> pts;
  Vector2 a = r.position, e = r.end();
  if (radius <= 0) return {a, Vector2(e.x, a.y), e, Vector2(a.x, e.y)};
  pts.reserve(size_t(segs + 1) * 4);
  const Vector2 centers[4] = {{a.x + radius, a.y + radius},
                              {e.x - radius, a.y + radius},
                              {e.x - radius, e.y - radius},
                              {a.x + radius, e.y - radius}};
  // Clockwise on screen (y down): from the left edge's top round to it again.
  for (int k = 0; k < 4; ++k) {
    // Angle PI points left and, with y down, growing angles turn clockwise, so the first arc runs
    // from the left edge up to the top edge. Each further corner starts a quarter turn later.
    float start = float(PI) * (1.0f + 0.5f * float(k));
    for (int i = 0; i <= segs; ++i)
      pts.push_back(centers[k] +
                    Vector2::from_angle(start + float(PI) * 0.5f * float(i) / float(segs)) * radius);
  }
  return pts;
}
}  // namespace

std::vector<Vector2> UiPainter::rounded_contour(Rect2 r, float radius) {
  return contour(r, radius, corner_segments(radius));
}

void UiPainter::rounded_rect(Rect2 r, float radius, Color c) {
  if (radius <= 0.5f) {
    rect(r, c);
    return;
  }
  polygon(rounded_contour(r, radius), c);
}

void UiPainter::style_box(const StyleBox& box, Rect2 r, Color tint) {
  if (r.size.x <= 0 || r.size.y <= 0) return;
  if (const auto* f = dynamic_cast<const StyleBoxFlat*>(&box)) {
    const float* bw = f->border_width;
    bool border = (bw[0] > 0 || bw[1] > 0 || bw[2] > 0 || bw[3] > 0) && f->border_color.a > 0;
    Rect2 inner = r;
    if (border) {
      // Widths are read as left, top, right, bottom. Borders wider than the box leave an inner
      // size of zero, not a negative one.
      inner = Rect2(r.position.x + bw[0], r.position.y + bw[1], std::max(0.0f, r.size.x - bw[0] - bw[2]),
                    std::max(0.0f, r.size.y - bw[1] - bw[3]));
    }
    float radius = f->corner_radius;
    // The widest side decides: radius 12 with a widest border of 6 leaves an inner radius of 6.
    float inner_radius = std::max(0.0f, radius - std::max({bw[0], bw[1], bw[2], bw[3]}));
    if (f->shadow_size > 0 && f->shadow_color.a > 0) {
      // A soft edge from a few widening, fading copies under the box.
      const int steps = 4;
      // The widest copy goes first. A shadow_size of 8 gives growths of 8, 6, 4 and 2, each at a
      // fifth of the shadow's alpha, so the shade builds up towards the box where the copies
      // overlap.
      for (int i = steps; i >= 1; --i) {
        float g = f->shadow_size * float(i) / float(steps);
        Color sc = f->shadow_color;
        sc.a *= 1.0f / float(steps + 1);
        Rect2 sr = r.grow(g);
        sr.position += f->shadow_offset;
        rounded_rect(sr, radius + g, sc * tint);
      }
    }
    // With a border the fill covers just the inner rect, so a translucent border does not blend
    // with the background colour beneath it.
    if (f->draw_center) rounded_rect(border ? inner : r, border ? inner_radius : radius, f->bg_color * tint);
    if (!border) return;
    Color bc = f->border_color * tint;
    if (radius <= 0.5f) {
      rect(Rect2(r.position, Vector2(r.size.x, bw[1])), bc);
      rect(Rect2(r.position.x, r.end().y - bw[3], r.size.x, bw[3]), bc);
      rect(Rect2(r.position.x, r.position.y + bw[1], bw[0], r.size.y - bw[1] - bw[3]), bc);
      rect(Rect2(r.end().x - bw[2], r.position.y + bw[1], bw[2], r.size.y - bw[1] - bw[3]), bc);
      return;
    }
    // Both contours get the same segment count, so that their points can be paired by index.
    int segs = corner_segments(radius);
    if (bw[0] == bw[1] && bw[1] == bw[2] && bw[2] == bw[3]) {
      // One closed line along the middle of an even border: a single
      // command, its joints hidden by the arc's small steps.
      float w = bw[0];
      // A border 4 wide is drawn along a contour pulled in by 2, with the radius reduced by 2, so
      // the line's outer side falls on the box's edge.
      auto mid = contour(r.grow(-w * 0.5f), std::max(0.0f, radius - w * 0.5f), segs);
      mid.push_back(mid.front());
      polyline(std::move(mid), bc, w);
      return;
    }
    auto outer_pts = contour(r, radius, segs);
    auto inner_pts = contour(inner, inner_radius, segs);
    if (inner_pts.size() != outer_pts.size()) inner_pts = contour(inner, 0.01f, segs);
    for (size_t i = 0; i < outer_pts.size(); ++i) {
      size_t j = (i + 1) % outer_pts.size();
      polygon({outer_pts[i], outer_pts[j], inner_pts[j], inner_pts[i]}, bc);
    }
    return;
  }
  if (const auto* t = dynamic_cast<const StyleBoxTexture*>(&box)) {
    if (!t->texture) return;
    Vector2 ts = t->texture->get_size().to_vector2();
    if (ts.x <= 0 || ts.y <= 0) return;
    const float* m = t->texture_margin;
    Color c = t->modulate * tint;
    // Nine patches: the corners keep their size, the edges and middle stretch.
    float dx[4] = {r.position.x, r.position.x + m[0], r.end().x - m[2], r.end().x};
    // A texture 48 high with margins of 16 is cut at 0, 16, 32 and 48. On a box 100 high the cuts
    // are 0, 16, 84 and 100, so the middle stretches from 16 to 68.
    float dy[4] = {r.position.y, r.position.y + m[1], r.end().y - m[3], r.end().y};
    float sx[4] = {0, m[0], ts.x - m[2], ts.x};
    float sy[4] = {0, m[1], ts.y - m[3], ts.y};
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi) {
        Rect2 d(dx[xi], dy[yi], dx[xi + 1] - dx[xi], dy[yi + 1] - dy[yi]);
        Rect2 s(sx[xi], sy[yi], sx[xi + 1] - sx[xi], sy[yi + 1] - sy[yi]);
        // A margin of zero makes empty patches. They must be skipped here, because texture would
        // take an empty source to mean the whole image.
        if (d.size.x <= 0 || d.size.y <= 0 || s.size.x <= 0 || s.size.y <= 0) continue;
        texture(t->texture, d, s, c, false, false, t->nearest);
      }
  }
}

float UiPainter::text(Vector2 top_left, std::string_view utf8, int size, Color c, int outline_size,
                      Color outline_color, bool bold) {
  if (utf8.empty()) return 0;
  const Font& font = Font::get(bold);
  std::vector<uint32_t> cps = utf8_decode(utf8);
  // One entry more than there are characters: xs[i] is where character i starts and xs[i + 1]
  // where it ends.
  std::vector<float> xs(cps.size() + 1);
  float x = top_left.x;
  for (size_t i = 0; i < cps.size(); ++i) {
    xs[i] = x;
    x += font.get_char_advance(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, size);
  }
  xs[cps.size()] = x;
  float advance = x - top_left.x;
  // Invisible text still reports its advance, so callers can use the result for layout.
  if (c.a <= 0) return advance;
  size_t from = 0, to = cps.size();
  if (clipped_) {
    float lh = font.get_line_height(size);
    float slack = lh * 0.25f;
    // A line is dropped whole if it sticks out above or below by more than a quarter of its
    // height, which is 5 for a line height of 20.
    if (top_left.y < clip_.position.y - slack || top_left.y + lh > clip_.end().y + slack) return advance;
    while (from < to && xs[from] < clip_.position.x - 0.5f) ++from;
    while (to > from && xs[to] > clip_.end().x + 0.5f) --to;
    if (from >= to) return advance;
  }
  // Drawing starts at the first kept character's own position, so the characters dropped before it
  // do not shift the rest.
  list_.add_text(Vector2(std::floor(xs[from]), std::floor(top_left.y)),
                 from == 0 && to == cps.size() ? std::string(utf8) : utf8_encode(cps, from, to), size, c,
                 bold, outline_size, outline_color);
  return advance;
}

void UiPainter::text_in_rect(Rect2 box, std::string_view utf8, int size, Color c, HAlign h, VAlign v,
                             int outline_size, Color outline_color, bool bold) {
  const Font& font = Font::get(bold);
  float w = font.get_string_width(utf8, size);
  float lh = font.get_line_height(size);
  float x = h == HAlign::LEFT     ? box.position.x
            : h == HAlign::CENTER ? box.position.x + (box.size.x - w) * 0.5f
                                  : box.end().x - w;
  float y = v == VAlign::TOP      ? box.position.y
            : v == VAlign::CENTER ? box.position.y + (box.size.y - lh) * 0.5f
                                  : box.end().y - lh;
  // Text wider than a centred box sticks out evenly: 120 in a box of 100 starts 10 left of it.
  text(Vector2(std::floor(x), std::floor(y)), utf8, size, c, outline_size, outline_color, bold);
}

}  // namespace engine
