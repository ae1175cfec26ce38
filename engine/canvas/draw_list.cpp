/*
 * Turns drawing calls into `DrawCommand` records, appended in call order. Lines become two-point
 * polylines and circles become polygons, so a reader of the list meets fewer kinds of command.
 * Textures and quad batches are held by shared pointer, which keeps them alive until the command
 * is gone. Fields a call does not set keep the defaults of `DrawCommand`.
 */
#include "engine/canvas/draw_list.h"

#include <cmath>

namespace engine {

void DrawList::add_texture_rect(std::shared_ptr<const Texture> texture, Rect2 dest, Rect2 source, Color color,
                                bool flip_h, bool flip_v, bool nearest) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::TEXTURE_RECT;
  c.texture = std::move(texture);
  c.rect = dest;
  c.source = source;
  c.color = color;
  c.flip_h = flip_h;
  c.flip_v = flip_v;
  c.nearest = nearest;
  commands_.push_back(std::move(c));
}

void DrawList::add_rect(Rect2 rect, Color color, bool filled, float width) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::RECT;
  c.rect = rect;
  c.color = color;
  c.filled = filled;
  c.width = width;
  commands_.push_back(std::move(c));
}

void DrawList::add_line(Vector2 from, Vector2 to, Color color, float width) {
  add_polyline({from, to}, color, width);
}

void DrawList::add_polyline(std::vector<Vector2> points, Color color, float width) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::LINE;
  c.points = std::move(points);
  c.color = color;
  c.width = width;
  commands_.push_back(std::move(c));
}

void DrawList::add_polygon(std::vector<Vector2> points, Color color) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::POLYGON;
  c.points = std::move(points);
  c.color = color;
  commands_.push_back(std::move(c));
}

void DrawList::add_circle(Vector2 center, float radius, Color color, int segments) {
  std::vector<Vector2> pts;
  pts.reserve(size_t(segments));
  for (int i = 0; i < segments; ++i) {
    // Points are spaced evenly from angle 0, and the first is not repeated at the end. With 24
    // segments they are 15 degrees apart.
    float a = float(TAU * i / segments);
    pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
  }
  add_polygon(std::move(pts), color);
}

void DrawList::add_quads(std::shared_ptr<const QuadBatch> batch, Color color) {
  // A missing or empty batch adds no command, so the list can stay empty after this call.
  if (!batch || batch->quads.empty()) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::QUADS;
  // The batch is shared, not copied, and brings its own texture; the command's `texture` stays
  // null.
  c.quads = std::move(batch);
  c.color = color;
  commands_.push_back(std::move(c));
}

void DrawList::add_text(Vector2 top_left, std::string text, int font_size, Color color, bool bold,
                        int outline_size, Color outline_color) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::TEXT;
  // Only the position carries meaning; the size stays zero because the text is not measured here.
  c.rect = Rect2(top_left, Vector2());
  c.text = std::move(text);
  c.font_size = font_size;
  c.color = color;
  c.bold = bold;
  c.outline_size = outline_size;
  c.outline_color = outline_color;
  commands_.push_back(std::move(c));
}

}  // namespace engine
