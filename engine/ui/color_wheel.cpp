/*
 * Edits a colour held as hue, saturation, value and alpha, turning it into RGB only when it is
 * read, drawn or emitted. A left press picks the ring or the square, and that choice holds until
 * release, so motion keeps steering the same part even outside it. Hit testing, dragging and
 * drawing share the same geometry helpers, which keeps the markers under the pointer.
 */
#include "engine/ui/color_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/io/texture.h"
#include "engine/ui/ui_painter.h"

namespace engine {

ColorWheel::ColorWheel(std::string name) : Control(std::move(name)) {
  set_custom_minimum_size(Vector2(200, 200));
  set_default_cursor_shape(CursorShape::CROSS);
}

void ColorWheel::_bind_members(ClassInfo& info) {
  info.bind_property("color", &ColorWheel::get_color, &ColorWheel::set_color);
  info.bind_signal("color_changed", &ColorWheel::color_changed);
  info.bind_signal("color_committed", &ColorWheel::color_committed);
}

void ColorWheel::set_color(Color c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v_ = mx;
  s_ = mx > 0 ? d / mx : 0;
  // A grey has no hue, so h_ keeps its last value and the ring marker stays where it was.
  if (d > 0) {
    float h;
    if (mx == c.r)
      h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g)
      h = (c.b - c.r) / d + 2;
    else
      h = (c.r - c.g) / d + 4;
    // The sixths become a fraction of a turn. For (1, 0, 0.5) the red branch gives -0.5, then
    // -0.083, which wraps to about 0.917.
    h /= 6;
    h_ = h < 0 ? h + 1 : h;
  }
  a_ = c.a;
}

Color ColorWheel::get_color() const { return Color::from_hsv(h_, s_, v_, a_); }

float ColorWheel::get_outer_radius() const { return std::min(get_size().x, get_size().y) / 2; }

Rect2 ColorWheel::get_square_rect() const {
  float inner = std::max(0.0f, get_outer_radius() - ring_width_);
  // A square fits a circle when its side is the radius times the root of two; 0.95 leaves a gap.
  // At 200 by 200 with a ring of 40, inner is 60 and side is 80.
  float side = std::floor(inner * float(std::sqrt(2.0)) * 0.95f);
  return Rect2(get_center() - Vector2(side, side) / 2, Vector2(side, side));
}

void ColorWheel::drag_to(Vector2 local) {
  if (drag_ == Drag::RING) {
    Vector2 d = local - get_center();
    // The angle runs from -half to +half a turn, so the negative half is moved up to keep hue
    // within 0 to 1.
    float a = std::atan2(d.y, d.x) / float(TAU);
    h_ = a < 0 ? a + 1 : a;
  } else if (drag_ == Drag::SQUARE) {
    Rect2 sq = get_square_rect();
    if (sq.size.x <= 0) return;
    // Clamping lets a drag run past the edge and stick there. With the square from 60 to 140, a
    // point at (80, 80) gives saturation 0.25 and value 0.75.
    s_ = clamp((local.x - sq.position.x) / sq.size.x, 0.0f, 1.0f);
    v_ = 1.0f - clamp((local.y - sq.position.y) / sq.size.y, 0.0f, 1.0f);
  }
  color_changed.emit(get_color());
}

void ColorWheel::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    if (e.pressed) {
      float r = (e.position - get_center()).length();
      if (get_square_rect().has_point(e.position))
        drag_ = Drag::SQUARE;
      else if (r <= get_outer_radius() && r >= get_outer_radius() - ring_width_)
        drag_ = Drag::RING;
      else
        return;
      accept_event();
      drag_to(e.position);
    } else if (drag_ != Drag::NONE) {
      drag_ = Drag::NONE;
      accept_event();
      color_committed.emit(get_color());
    }
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && drag_ != Drag::NONE) {
    accept_event();
    drag_to(e.position);
  }
}

}  // namespace engine

namespace engine {

namespace {
// Saturation runs white to clear left to right; value clear to black top to
// bottom. Over a full-hue fill they give every colour of that hue.
std::shared_ptr<const Texture> gradient(bool horizontal) {
  const int n = 256;
  auto img = Image::create(horizontal ? n : 1, horizontal ? 1 : n);
  for (int i = 0; i < n; ++i) {
    float t = float(i) / float(n - 1);
    if (horizontal)
      img->set_pixel(i, 0, Color(1, 1, 1, 1 - t));
    else
      img->set_pixel(0, i, Color(0, 0, 0, t));
  }
  return Texture::from_image(img, horizontal ? "ui://saturation" : "ui://value");
}
}  // namespace

void ColorWheel::_draw_ui(UiPainter& p) const {
  float outer = get_outer_radius();
  if (outer <= 2) return;
  Vector2 c = get_center();
  int d = int(std::ceil(outer * 2));
  Vector2i key(d, int(ring_width_));
  // Filling d by d pixels is costly, so the ring is rebuilt only when its pixel size or
  // whole-number width changes.
  if (!ring_texture_ || !(ring_key_ == key)) {
    ring_key_ = key;
    auto img = Image::create(d, d);
    float r_out = float(d) * 0.5f, r_in = r_out - ring_width_;
    for (int y = 0; y < d; ++y)
      for (int x = 0; x < d; ++x) {
        float dx = float(x) + 0.5f - r_out, dy = float(y) + 0.5f - r_out;
        float dist = std::sqrt(dx * dx + dy * dy);
        // One pixel of soft edge inside and out.
        float a = clamp(r_out - dist, 0.0f, 1.0f) * clamp(dist - r_in, 0.0f, 1.0f);
        float h = std::atan2(dy, dx) / float(TAU);
        Color col = Color::from_hsv(h < 0 ? h + 1 : h, 1, 1);
        col.a = a;
        img->set_pixel(x, y, col);
      }
    ring_texture_ = Texture::from_image(img, "ui://hue_ring");
  }
  p.texture(ring_texture_, Rect2(c - Vector2(float(d), float(d)) * 0.5f, Vector2(float(d), float(d))));

  // Both gradients are built on the first draw and shared by every wheel, since they do not depend
  // on hue or size.
  static const std::shared_ptr<const Texture> sat = gradient(true), val = gradient(false);
  Rect2 sq = get_square_rect();
  // The order matters: pure hue first, then white fading out to the right, then black growing
  // downward.
  p.rect(sq, Color::from_hsv(h_, 1, 1));
  p.texture(sat, sq);
  p.texture(val, sq);

  // Markers: a light ring with a dark edge reads on any colour.
  float mid = outer - ring_width_ * 0.5f;
  Vector2 hue_at = c + Vector2::from_angle(h_ * float(TAU)) * mid;
  float mr = ring_width_ * 0.5f - 4;
  p.ring(hue_at, mr + 1.5f, 1.5f, Color(0, 0, 0, 0.6f));
  p.ring(hue_at, mr - 1, 3, Color(1, 1, 1, 1));
  // The inverse of the mapping in drag_to, so the marker lands on the point that was picked.
  Vector2 sv_at(sq.position.x + s_ * sq.size.x, sq.position.y + (1 - v_) * sq.size.y);
  p.ring(sv_at, 9, 1.5f, Color(0, 0, 0, 0.6f));
  p.ring(sv_at, 7, 2.5f, Color(1, 1, 1, 1));
}

}  // namespace engine
