#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"

namespace engine {

class Texture;

// Quads of one texture made once and drawn for many frames (a tile layer's
// chunk). Each quad is a destination rectangle in the emitting item's space,
// its texture rectangle in pixels (flips already applied: u0 may exceed u1)
// and a colour.
struct QuadBatch {
  struct Quad {
    Rect2 dest;
    float u0, v0, u1, v1;
    Color color;
  };
  std::shared_ptr<const Texture> texture;
  std::vector<Quad> quads;
  // Every quad shows an opaque diamond that fills exactly the pixels whose
  // centres lie inside the diamond on its rectangle's edge midpoints, and is
  // clear elsewhere. Drawn at whole-pixel offsets, such a quad may be drawn
  // as that diamond without blending: the same pixels, half the fill.
  bool diamonds = false;
};

// One drawing primitive in the emitting item's local space. Items describe
// what they show through these, so the backend draws sprites, tile layers,
// labels and controls through one path without knowing their types.
struct DrawCommand {
  enum class Kind : uint8_t { TEXTURE_RECT, RECT, LINE, POLYGON, TEXT, QUADS };
  Kind kind = Kind::RECT;
  std::shared_ptr<const Texture> texture;  // TEXTURE_RECT (optional for POLYGON)
  Rect2 rect;                              // destination in local space (TEXTURE_RECT, RECT)
  Rect2 source;                            // texture pixels; empty means the whole texture
  Color color{1, 1, 1, 1};
  bool flip_h = false, flip_v = false;
  bool filled = true;           // RECT: outline when false
  bool nearest = true;          // texture filtering
  float width = 1.0f;           // LINE, RECT outline
  std::vector<Vector2> points;  // LINE (polyline), POLYGON
  // TEXT: one run drawn with its baseline-independent top-left at rect.position.
  std::string text;
  int font_size = 16;
  bool bold = false;
  Color outline_color{0, 0, 0, 1};
  int outline_size = 0;
  std::shared_ptr<const QuadBatch> quads;  // QUADS
};

// A part of an item that takes its own place among y-sorted siblings: its
// commands [first, first + count) sort at `sort_point` (item space), ties
// broken by `bias` and then by the order the parts were made.
struct DrawPiece {
  Vector2 sort_point;
  double bias = 0;
  size_t first = 0, count = 0;
};

class DrawList {
 public:
  void add_texture_rect(std::shared_ptr<const Texture> texture, Rect2 dest, Rect2 source = {},
                        Color color = Color(1, 1, 1, 1), bool flip_h = false, bool flip_v = false,
                        bool nearest = true);
  void add_rect(Rect2 rect, Color color, bool filled = true, float width = 1.0f);
  void add_line(Vector2 from, Vector2 to, Color color, float width = 1.0f);
  void add_polyline(std::vector<Vector2> points, Color color, float width = 1.0f);
  void add_polygon(std::vector<Vector2> points, Color color);
  void add_circle(Vector2 center, float radius, Color color, int segments = 24);
  // A prepared batch, kept alive by the list for the frame.
  void add_quads(std::shared_ptr<const QuadBatch> batch, Color color = Color(1, 1, 1, 1));
  void add_text(Vector2 top_left, std::string text, int font_size, Color color, bool bold = false,
                int outline_size = 0, Color outline_color = Color(0, 0, 0, 1));

  // Every command of `other`, after this list's own (a drawing kept between frames).
  void append(const DrawList& other) { commands_.insert(commands_.end(), other.commands_.begin(), other.commands_.end()); }
  const std::vector<DrawCommand>& commands() const { return commands_; }
  bool empty() const { return commands_.empty(); }
  void clear() { commands_.clear(); }

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace engine
