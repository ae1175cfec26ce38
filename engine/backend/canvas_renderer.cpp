#include "engine/backend/canvas_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/backend/triangles.h"
#include "engine/canvas/canvas_item.h"
#include "engine/canvas/font.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"

namespace engine {

namespace {
// Lit items: their colour times the light buffer under each pixel (the
// buffer already holds the world tint plus every light that reaches them).
const char* LIT_SHADER = R"(
uniform sampler2D texture;
uniform sampler2D light;
uniform vec2 target_size;
void main() {
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  vec4 l = texture2D(light, gl_FragCoord.xy / target_size);
  gl_FragColor = vec4(c.rgb * l.rgb, c.a);
}
)";
// A light's texture times its colour and energy (which may pass 1).
const char* LIGHT_SHADER = R"(
uniform sampler2D texture;
uniform vec4 light_color;
void main() {
  vec4 t = texture2D(texture, gl_TexCoord[0].xy);
  gl_FragColor = vec4(t.rgb * t.a * light_color.rgb, 1.0);
}
)";

sf::Color to_sf(const Color& c) {
  auto q = [](float v) { return sf::Uint8(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f + 0.5f)); };
  return sf::Color(q(c.r), q(c.g), q(c.b), q(c.a));
}

// Off a halfway offset: there texel edges fall on pixel centres, where the
// rounding is the driver's.
bool clear_of_half(float v) { return std::abs(v - std::floor(v) - 0.5f) > 0.01f; }

sf::Transform to_sf(const Transform2D& t) {
  return sf::Transform(t.x.x, t.y.x, t.origin.x, t.x.y, t.y.y, t.origin.y, 0, 0, 1);
}
}  // namespace

CanvasRenderer::CanvasRenderer() {
#if defined(__GLIBC__)
  // Mesa's software renderer allocates each frame's scene memory and frees
  // it once the frame is drawn. glibc gives a freed heap top back to the
  // system, so every frame faulted hundreds of fresh pages in again (about
  // a millisecond); keeping up to 32 MiB of free heap stops that.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  sf::Image w;
  w.create(2, 2, sf::Color::White);
  white_.loadFromImage(w);
  // The soft round falloff of lights without a texture.
  const int n = 128;
  sf::Image l;
  l.create(n, n, sf::Color::Black);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (float(x) + 0.5f) / n * 2 - 1, dy = (float(y) + 0.5f) / n * 2 - 1;
      float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      float v = (1 - d) * (1 - d);
      auto b = sf::Uint8(v * 255);
      l.setPixel(unsigned(x), unsigned(y), sf::Color(b, b, b, 255));
    }
  default_light_.loadFromImage(l);
  default_light_.setSmooth(true);
  fonts_ok_ = font_regular_.loadFromFile(Font::REGULAR_PATH) && font_bold_.loadFromFile(Font::BOLD_PATH);
  if (!fonts_ok_) print_error("[backend] DejaVu fonts missing: text is not drawn");
  fallback_ok_ = Font::fallback() && font_fallback_.loadFromFile(Font::FALLBACK_PATH);
  if (sf::Shader::isAvailable()) {
    lit_shader_ = std::make_unique<sf::Shader>();
    if (!lit_shader_->loadFromMemory(LIT_SHADER, sf::Shader::Fragment)) lit_shader_.reset();
    light_shader_ = std::make_unique<sf::Shader>();
    if (!light_shader_->loadFromMemory(LIGHT_SHADER, sf::Shader::Fragment)) light_shader_.reset();
  }
  if (!lit_shader_ || !light_shader_) print_warning("[backend] no shaders: lights are not drawn");
  floor_pages_.warm_up(white_);
}

CanvasRenderer::~CanvasRenderer() = default;

CanvasRenderer::TextureEntry* CanvasRenderer::entry_for(const std::shared_ptr<const Texture>& t,
                                                        bool nearest) {
  if (!t) return nullptr;
  auto& slot = textures_[t.get()];
  bool stale = !slot || slot->source.lock() != t || slot->revision != t->get_revision();
  if (stale) {
    if (!slot) slot = std::make_unique<TextureEntry>();
    slot->source = t;
    slot->revision = t->get_revision();
    slot->margins.clear();
    slot->image = t->get_image();
    const auto& img = slot->image;
    if (!img || img->is_empty() || !slot->gpu.create(unsigned(img->width()), unsigned(img->height()))) {
      slot->gpu = white_;
      slot->image.reset();
    } else {
      slot->gpu.update(img->data().data());
    }
    slot->gpu.setSmooth(!nearest);
  }
  return slot.get();
}

const sf::Texture* CanvasRenderer::texture_for(const std::shared_ptr<const Texture>& t, bool nearest) {
  TextureEntry* e = entry_for(t, nearest);
  return e ? &e->gpu : &white_;
}

bool CanvasRenderer::cut_clear_margins(TextureEntry* e, const sf::Transform& m, float& x0, float& y0,
                                       float& x1, float& y1, float& u0, float& v0, float& u1, float& v1) {
  // A clear texel leaves the pixel under it as it was (alpha blending, the
  // lit shader keeps the alpha), so a pixel the cut drops loses nothing.
  // Those it keeps must sample the texel they did: the cut is exact where
  // texel edges land a whole number of pixels apart and clear of pixel
  // centres, with nearest sampling, no material and no rotation.
  if (!e || !e->image || e->gpu.isSmooth() || batch_opaque_) return true;
  if (batch_shader_ && batch_shader_ != lit_shader_.get()) return true;
  const float* a = m.getMatrix();
  if (a[1] != 0 || a[4] != 0 || a[0] <= 0 || a[5] <= 0 || x1 <= x0 || y1 <= y0) return true;
  float tw = std::abs(u1 - u0), th = std::abs(v1 - v0);
  float ul = std::min(u0, u1), vt = std::min(v0, v1);
  if (tw < 1 || th < 1 || ul != std::floor(ul) || vt != std::floor(vt) || tw != std::floor(tw) ||
      th != std::floor(th) || ul < 0 || vt < 0 || ul + tw > float(e->image->width()) ||
      vt + th > float(e->image->height()))
    return true;
  float sx = a[0] * (x1 - x0) / tw, sy = a[5] * (y1 - y0) / th;
  float rx = std::round(sx), ry = std::round(sy);
  if (rx < 1 || ry < 1 || std::abs(sx - rx) * tw > 0.002f || std::abs(sy - ry) * th > 0.002f) return true;
  if (!clear_of_half(a[0] * x0 + a[12]) || !clear_of_half(a[5] * y0 + a[13])) return true;
  ClearMargins::Box b = e->margins.visible(*e->image, int(ul), int(vt), int(tw), int(th));
  if (b.w == 0) return false;
  if (b.w == int(tw) && b.h == int(th)) return true;
  // Texel u lands at x0 + (u - u0) * kx (kx < 0 when flipped).
  float kx = (x1 - x0) / (u1 - u0), ky = (y1 - y0) / (v1 - v0);
  float nu0 = u0 < u1 ? float(b.x) : float(b.x + b.w), nu1 = u0 < u1 ? float(b.x + b.w) : float(b.x);
  float nv0 = v0 < v1 ? float(b.y) : float(b.y + b.h), nv1 = v0 < v1 ? float(b.y + b.h) : float(b.y);
  float nx0 = x0 + (nu0 - u0) * kx, nx1 = x0 + (nu1 - u0) * kx;
  float ny0 = y0 + (nv0 - v0) * ky, ny1 = y0 + (nv1 - v0) * ky;
  x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
  u0 = nu0, u1 = nu1, v0 = nv0, v1 = nv1;
  return true;
}

void CanvasRenderer::flush(sf::RenderTarget& target) {
  if (vertices_.empty()) return;
  clip_to_target(vertices_, clipped_, target, states_.transform);
  if (vertices_.empty()) return;
  // Where the run lands (view space), a pixel wider for rounding.
  float lx = vertices_[0].position.x, hx = lx, ly = vertices_[0].position.y, hy = ly;
  for (const sf::Vertex& v : vertices_) {
    lx = std::min(lx, v.position.x);
    hx = std::max(hx, v.position.x);
    ly = std::min(ly, v.position.y);
    hy = std::max(hy, v.position.y);
  }
  sf::FloatRect area = states_.transform.transformRect(sf::FloatRect(lx, ly, hx - lx, hy - ly));
  area = sf::FloatRect(area.left - 1, area.top - 1, area.width + 2, area.height + 2);
  // The run may join an earlier batch of its kind if nothing drawn since
  // then overlaps it: draws that share no pixel give the same picture in
  // either order, and the driver pays per draw call.
  auto overlaps = [&](const PendingBatch& b) {
    if (!b.area.intersects(area)) return false;
    for (const sf::FloatRect& r : b.runs)
      if (r.intersects(area)) return true;
    return false;
  };
  PendingBatch* into = nullptr;
  for (size_t i = pending_count_, looked = 0; i-- > 0 && looked < 32; ++looked) {
    PendingBatch& b = pending_[i];
    if (b.texture == batch_texture_ && b.opaque == batch_opaque_ && b.shader == batch_shader_ &&
        b.light == batch_light_) {
      into = &b;
      break;
    }
    if (overlaps(b)) break;
  }
  if (!into) {
    if (pending_count_ == pending_.size()) pending_.emplace_back();
    into = &pending_[pending_count_++];
    into->texture = batch_texture_;
    into->opaque = batch_opaque_;
    into->shader = batch_shader_;
    into->light = batch_light_;
    into->vertices.clear();
    into->runs.clear();
    into->area = area;
  }
  into->vertices.insert(into->vertices.end(), vertices_.begin(), vertices_.end());
  into->runs.push_back(area);
  float l = std::min(into->area.left, area.left), t = std::min(into->area.top, area.top);
  float r = std::max(into->area.left + into->area.width, area.left + area.width);
  float b = std::max(into->area.top + into->area.height, area.top + area.height);
  into->area = sf::FloatRect(l, t, r - l, b - t);
  vertices_.clear();
}

void CanvasRenderer::use_light(const sf::Texture& light, sf::Vector2u target_size) {
  lit_shader_->setUniform("texture", sf::Shader::CurrentTexture);
  lit_shader_->setUniform("light", light);
  lit_shader_->setUniform("target_size", sf::Glsl::Vec2(float(target_size.x), float(target_size.y)));
}

void CanvasRenderer::draw_pending(sf::RenderTarget& target) {
  flush(target);
  sf::RenderStates st = states_;
  sf::Vector2u size = target.getSize();
  for (size_t i = 0; i < pending_count_; ++i) {
    const PendingBatch& b = pending_[i];
    st.texture = b.texture;
    st.blendMode = b.opaque ? sf::BlendNone : sf::BlendAlpha;
    st.shader = b.shader;
    if (b.light && b.shader == lit_shader_.get()) use_light(*b.light, size);
    if (sized_shader_ && b.shader == sized_shader_ && b.texture)
      sized_shader_->setUniform("texture_size",
                                sf::Glsl::Vec2(float(b.texture->getSize().x), float(b.texture->getSize().y)));
    target.draw(b.vertices.data(), b.vertices.size(), sf::Triangles, st);
    ++draw_calls_;
  }
  pending_count_ = 0;
}

void CanvasRenderer::use_batch(sf::RenderTarget& target, const sf::Texture* t, bool opaque) {
  if (t != batch_texture_ || opaque != batch_opaque_) {
    flush(target);
    batch_texture_ = t;
    batch_opaque_ = opaque;
  }
}

bool CanvasRenderer::plan_floor(const DrawItem& d, const sf::Transform& view, const sf::View& tv,
                                PreparedFloor& out) {
  // The conditions of the opaque diamond path in emit_command, for every
  // command of the item, and quads that add no colour of their own (the
  // pages keep the texture's pixels; the tint comes when they are shown).
  if (d.count == 0 || d.material) return false;
  const auto& cmds = frame_.commands.commands();
  const Transform2D& xf = d.transform;
  const float* m = view.getMatrix();
  if (xf.x != Vector2(1, 0) || xf.y != Vector2(0, 1) || m[0] != 1 || m[1] != 0 || m[4] != 0 || m[5] != 1)
    return false;
  Vector2 total(m[12] + xf.origin.x, m[13] + xf.origin.y);
  if (!clear_of_half(total.x) || !clear_of_half(total.y)) return false;
  const DrawCommand& c0 = cmds[d.first];
  if (to_sf(c0.color * d.modulate).a != 255) return false;
  // Item space lands on the target at the whole-pixel offset `snapped`.
  Vector2 snapped(std::ceil(total.x - 0.5f), std::ceil(total.y - 0.5f));
  out.origin = xf.origin + (snapped - total);
  out.visible = Rect2(tv.getCenter().x - tv.getSize().x * 0.5f - snapped.x,
                      tv.getCenter().y - tv.getSize().y * 0.5f - snapped.y, tv.getSize().x, tv.getSize().y);
  out.sources.clear();
  for (size_t i = d.first; i < d.first + d.count; ++i) {
    const DrawCommand& c = cmds[i];
    if (c.kind != DrawCommand::Kind::QUADS || !c.quads || !c.quads->diamonds || c.color != c0.color)
      return false;
    const sf::Texture* t = texture_for(c.quads->texture, c.nearest);
    if (t->isSmooth()) return false;
    FloorPages::Source s{c.quads, t, c.quads->texture ? c.quads->texture->get_revision() : 0, {}, 0};
    bool first = true;
    for (const QuadBatch::Quad& q : c.quads->quads) {
      if (q.color != Color(1, 1, 1, 1)) return false;
      s.bounds = first ? q.dest : s.bounds.merge(q.dest);
      first = false;
      if (q.dest.intersects(out.visible)) s.shown_area += q.dest.get_area() * 0.5f;
    }
    if (!first) out.sources.push_back(std::move(s));
  }
  return true;
}

void CanvasRenderer::prepare_floors(const sf::RenderTarget& target, const sf::Transform& view) {
  // Every floor of the frame says which pages it shows before any page is
  // made, so no page made in this frame takes the place of one shown.
  floor_of_item_.assign(frame_.world.size(), -1);
  floor_count_ = 0;
  for (size_t i = 0; i < frame_.world.size(); ++i) {
    if (floor_count_ == floors_.size()) floors_.emplace_back();
    PreparedFloor& f = floors_[floor_count_];
    if (!plan_floor(frame_.world[i], view, target.getView(), f)) continue;
    // Pages a page wide around the view are made ahead, as room allows.
    Rect2 ahead = f.visible.grow(float(floor_pages_.get_page_size()));
    if (!floor_pages_.show(frame_.world[i].item, f.sources, f.visible, ahead, f.shown, f.missing)) continue;
    floor_of_item_[i] = int(floor_count_++);
  }
}

bool CanvasRenderer::draw_floor_pages(sf::RenderTarget& target, size_t index, const Color& color) {
  if (index >= floor_of_item_.size() || floor_of_item_[index] < 0) return false;
  PreparedFloor& f = floors_[size_t(floor_of_item_[index])];
  const DrawItem& d = frame_.world[index];
  sf::Color col = to_sf(frame_.commands.commands()[d.first].color * color);
  if (col.a != 255) return false;
  const Vector2 origin = f.origin;
  // Pages never overlap: the opaque ones go first, together.
  std::stable_partition(f.shown.begin(), f.shown.end(), [](const FloorPages::Shown& p) { return p.opaque; });
  for (const FloorPages::Shown& p : f.shown) {
    use_batch(target, p.atlas, p.opaque);
    const std::vector<sf::Vector2f>& o = *p.outline;
    sf::Vector2f at(p.dest.position.x + origin.x, p.dest.position.y + origin.y);
    auto vertex = [&](const sf::Vector2f& q) { return sf::Vertex(at + q, col, p.source + q); };
    for (size_t k = 1; k + 1 < o.size(); ++k) {
      vertices_.push_back(vertex(o[0]));
      vertices_.push_back(vertex(o[k]));
      vertices_.push_back(vertex(o[k + 1]));
    }
  }
  // Squares whose pages wait for a later frame: their diamonds as they
  // are, cut to the square.
  for (const Rect2& m : f.missing) {
    for (const FloorPages::Source& s : f.sources) {
      if (!s.bounds.intersects(m)) continue;
      use_batch(target, s.texture, true);
      page_tris_.clear();
      for (const QuadBatch::Quad& q : s.batch->quads) {
        if (!q.dest.intersects(m)) continue;
        float x0 = q.dest.position.x + origin.x, y0 = q.dest.position.y + origin.y;
        append_diamond(page_tris_, x0, y0, x0 + q.dest.size.x, y0 + q.dest.size.y, q, col);
      }
      clip_to_rect(page_tris_, clipped_, m.position.x + origin.x, m.position.y + origin.y,
                   m.end().x + origin.x, m.end().y + origin.y);
      vertices_.insert(vertices_.end(), page_tris_.begin(), page_tris_.end());
    }
  }
  return true;
}

void CanvasRenderer::emit_command(sf::RenderTarget& target, const DrawCommand& c, const DrawItem& item,
                                  const Color& color, const sf::Transform& view, const sf::FloatRect& cull) {
  const Transform2D& xf = item.transform;
  sf::Color col = to_sf(c.color * color);
  auto push_quad = [&](Vector2 a, Vector2 b, Vector2 cc, Vector2 d, sf::Vector2f ta, sf::Vector2f tb,
                       sf::Vector2f tc, sf::Vector2f td) {
    Vector2 p[4] = {xf.xform(a), xf.xform(b), xf.xform(cc), xf.xform(d)};
    float minx = std::min({p[0].x, p[1].x, p[2].x, p[3].x}),
          maxx = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    float miny = std::min({p[0].y, p[1].y, p[2].y, p[3].y}),
          maxy = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    if (maxx < cull.left || minx > cull.left + cull.width || maxy < cull.top || miny > cull.top + cull.height)
      return;
    sf::Vertex v[4] = {{{p[0].x, p[0].y}, col, ta},
                       {{p[1].x, p[1].y}, col, tb},
                       {{p[2].x, p[2].y}, col, tc},
                       {{p[3].x, p[3].y}, col, td}};
    vertices_.push_back(v[0]);
    vertices_.push_back(v[1]);
    vertices_.push_back(v[2]);
    vertices_.push_back(v[0]);
    vertices_.push_back(v[2]);
    vertices_.push_back(v[3]);
  };
  auto use_texture = [&](const sf::Texture* t, bool opaque = false) { use_batch(target, t, opaque); };
  sf::Vector2f w0(0.5f, 0.5f), w1(1.5f, 1.5f);
  switch (c.kind) {
    case DrawCommand::Kind::TEXTURE_RECT: {
      TextureEntry* e = entry_for(c.texture, c.nearest);
      const sf::Texture* t = e ? &e->gpu : &white_;
      use_texture(t);
      Rect2 src = c.source;
      if (src.size.x <= 0 || src.size.y <= 0)
        src = Rect2(Vector2(), Vector2(float(t->getSize().x), float(t->getSize().y)));
      float u0 = src.position.x, u1 = src.position.x + src.size.x;
      float v0 = src.position.y, v1 = src.position.y + src.size.y;
      if (c.flip_h) std::swap(u0, u1);
      if (c.flip_v) std::swap(v0, v1);
      float x0 = c.rect.position.x, y0 = c.rect.position.y, x1 = c.rect.end().x, y1 = c.rect.end().y;
      const float base = y1;
      if (!cut_clear_margins(e, view * to_sf(xf), x0, y0, x1, y1, u0, v0, u1, v1)) break;
      // A leaning picture keeps its base and shifts each row by its height above it.
      float top = lean_ * (base - y0), bottom = lean_ * (base - y1);
      push_quad({x0 + top, y0}, {x1 + top, y0}, {x1 + bottom, y1}, {x0 + bottom, y1}, {u0, v0}, {u1, v0}, {u1, v1},
                {u0, v1});
      break;
    }
    case DrawCommand::Kind::RECT: {
      use_texture(&white_);
      Rect2 r = c.rect;
      if (c.filled) {
        // Corner to corner of the white texture: the colour is the same,
        // and a material's shader reads 0 to 1 across the rectangle.
        float tw = float(white_.getSize().x), th = float(white_.getSize().y);
        push_quad(r.position, Vector2(r.end().x, r.position.y), r.end(), Vector2(r.position.x, r.end().y),
                  {0, 0}, {tw, 0}, {tw, th}, {0, th});
      } else {
        float w = c.width;
        Vector2 a = r.position, e = r.end();
        auto bar = [&](Vector2 p0, Vector2 p1) {
          push_quad(p0, Vector2(p1.x, p0.y), p1, Vector2(p0.x, p1.y), w0, w1, w1, w0);
        };
        bar(a, Vector2(e.x, a.y + w));
        bar(Vector2(a.x, e.y - w), e);
        bar(Vector2(a.x, a.y + w), Vector2(a.x + w, e.y - w));
        bar(Vector2(e.x - w, a.y + w), Vector2(e.x, e.y - w));
      }
      break;
    }
    case DrawCommand::Kind::LINE: {
      use_texture(&white_);
      for (size_t i = 0; i + 1 < c.points.size(); ++i) {
        Vector2 a = c.points[i], b = c.points[i + 1];
        Vector2 n = (b - a).normalized().orthogonal() * (c.width * 0.5f);
        push_quad(a + n, b + n, b - n, a - n, w0, w1, w1, w0);
      }
      break;
    }
    case DrawCommand::Kind::POLYGON: {
      use_texture(&white_);
      // A fan: fine for the convex shapes items draw.
      for (size_t i = 1; i + 1 < c.points.size(); ++i) {
        Vector2 p[3] = {xf.xform(c.points[0]), xf.xform(c.points[i]), xf.xform(c.points[i + 1])};
        for (auto& q : p) vertices_.push_back(sf::Vertex({q.x, q.y}, col, w0));
      }
      break;
    }
    case DrawCommand::Kind::QUADS: {
      const QuadBatch& b = *c.quads;
      TextureEntry* e = entry_for(b.texture, c.nearest);
      const sf::Texture* t = e ? &e->gpu : &white_;
      // Diamonds go without blending only where they land on whole pixels,
      // which a pure translation gives once snapped the way nearest
      // sampling of the quad would place its texels.
      const float* m = view.getMatrix();
      bool shift_only =
          xf.x == Vector2(1, 0) && xf.y == Vector2(0, 1) && m[0] == 1 && m[1] == 0 && m[4] == 0 && m[5] == 1;
      // Halfway offsets put texel edges on pixel centres, where rounding is
      // the driver's: those frames blend.
      Vector2 total(m[12] + xf.origin.x, m[13] + xf.origin.y);
      bool diamonds = b.diamonds && shift_only && col.a == 255 && !t->isSmooth() && clear_of_half(total.x) &&
                      clear_of_half(total.y);
      use_texture(t, diamonds);
      Color tint = c.color * color;
      if (xf.x != Vector2(1, 0) || xf.y != Vector2(0, 1)) {
        for (const QuadBatch::Quad& q : b.quads) {
          Rect2 r = q.dest;
          col = to_sf(q.color * tint);
          push_quad(r.position, Vector2(r.end().x, r.position.y), r.end(), Vector2(r.position.x, r.end().y),
                    {q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1});
        }
        break;
      }
      Transform2D at = xf;
      if (diamonds) {
        Vector2 snapped(std::ceil(total.x - 0.5f), std::ceil(total.y - 0.5f));
        at.origin = xf.origin + (snapped - total);
      }
      float cl = cull.left - at.origin.x, cr = cl + cull.width;
      float ct = cull.top - at.origin.y, cb = ct + cull.height;
      for (const QuadBatch::Quad& q : b.quads) {
        const Rect2& r = q.dest;
        if (r.position.x > cr || r.position.x + r.size.x < cl || r.position.y > cb ||
            r.position.y + r.size.y < ct)
          continue;
        sf::Color qc = q.color == Color(1, 1, 1, 1) ? to_sf(tint) : to_sf(q.color * tint);
        float x0 = r.position.x + at.origin.x, y0 = r.position.y + at.origin.y;
        float x1 = x0 + r.size.x, y1 = y0 + r.size.y;
        if (diamonds) {
          append_diamond(vertices_, x0, y0, x1, y1, q, qc);
        } else {
          float u0 = q.u0, v0 = q.v0, u1 = q.u1, v1 = q.v1;
          if (!cut_clear_margins(e, view, x0, y0, x1, y1, u0, v0, u1, v1)) continue;
          sf::Vertex a({x0, y0}, qc, {u0, v0}), bb({x1, y0}, qc, {u1, v0});
          sf::Vertex cc({x1, y1}, qc, {u1, v1}), d({x0, y1}, qc, {u0, v1});
          vertices_.push_back(a);
          vertices_.push_back(bb);
          vertices_.push_back(cc);
          vertices_.push_back(a);
          vertices_.push_back(cc);
          vertices_.push_back(d);
        }
      }
      break;
    }
    case DrawCommand::Kind::TEXT: {
      if (!fonts_ok_ || c.text.empty()) break;
      draw_pending(target);
      const Font& face = Font::get(c.bold);
      unsigned size = unsigned(std::max(1, c.font_size));
      // SFML puts the first baseline one character size down; the layout
      // put it one ascent down.
      float ascent = face.get_ascent(c.font_size);
      sf::RenderStates st = states_;
      st.transform = view * to_sf(xf);
      if (batch_light_ && states_.shader == lit_shader_.get()) use_light(*batch_light_, target.getSize());
      auto draw_run = [&](const sf::String& run, const sf::Font& font, float x) {
        sf::Text text;
        text.setFont(font);
        text.setString(run);
        text.setCharacterSize(size);
        text.setFillColor(col);
        if (c.outline_size > 0) {
          text.setOutlineThickness(float(c.outline_size));
          text.setOutlineColor(to_sf(c.outline_color * Color(1, 1, 1, color.a)));
        }
        text.setPosition(c.rect.position.x + x, c.rect.position.y + std::round(ascent - float(size)));
        target.draw(text, st);
        ++draw_calls_;
      };
      const sf::Font& main_font = c.bold ? font_bold_ : font_regular_;
      std::vector<uint32_t> cps = utf8_decode(c.text);
      bool mixed = false;
      if (fallback_ok_)
        for (uint32_t cp : cps) mixed = mixed || face.uses_fallback(cp);
      if (!mixed) {
        draw_run(sf::String::fromUtf8(c.text.begin(), c.text.end()), main_font, 0);
        break;
      }
      // Runs of one face each, placed by the layout's own advances.
      float x = 0;
      size_t start = 0;
      for (size_t i = 1; i <= cps.size(); ++i) {
        if (i < cps.size() && face.uses_fallback(cps[i]) == face.uses_fallback(cps[start])) continue;
        sf::String run;
        float width = 0;
        for (size_t k = start; k < i; ++k) {
          run += sf::Uint32(cps[k]);
          width += face.get_char_advance(cps[k], k + 1 < i ? cps[k + 1] : 0, c.font_size);
        }
        draw_run(run, face.uses_fallback(cps[start]) ? font_fallback_ : main_font, x);
        x += width;
        start = i;
      }
      break;
    }
  }
}

void CanvasRenderer::draw_lights(sf::RenderTarget& target, uint32_t mask, const Color& tint,
                                 const sf::Transform& view) {
  // Light changes slowly across the screen: a buffer a quarter of the
  // target's width and height costs a sixteenth of the fill, and read
  // without smoothing (which the software renderer pays for at every lit
  // pixel) its 4x4 blocks step too gently to see.
  sf::Vector2u full = target.getSize();
  sf::Vector2u size((full.x + 3) / 4, (full.y + 3) / 4);
  auto& rt = light_buffers_[mask];
  if (!rt || rt->getSize() != size) {
    rt = std::make_unique<sf::RenderTexture>();
    if (!rt->create(size.x, size.y)) {
      rt.reset();
      return;
    }
    rt->setSmooth(false);
  }
  sf::Transform to_buffer;
  to_buffer.scale(float(size.x) / float(full.x), float(size.y) / float(full.y));
  rt->clear(to_sf(Color(tint.r, tint.g, tint.b, 1)));
  for (const DrawLight& l : frame_.lights) {
    if ((l.cull_mask & mask) == 0) continue;
    const sf::Texture* t = l.texture ? texture_for(l.texture, false) : &default_light_;
    Vector2 half = l.texture ? Vector2(float(t->getSize().x), float(t->getSize().y)) * 0.5f * l.texture_scale
                             : Vector2(l.default_radius, l.default_radius);
    sf::VertexArray quad(sf::Quads, 4);
    float tw = float(t->getSize().x), th = float(t->getSize().y);
    Vector2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    sf::Vector2f uv[4] = {{0, 0}, {tw, 0}, {tw, th}, {0, th}};
    sf::Transform to_target = to_buffer * view;
    float lo_x = 1e30f, hi_x = -1e30f, lo_y = 1e30f, hi_y = -1e30f;
    for (int i = 0; i < 4; ++i) {
      Vector2 p = l.transform.xform(corners[i]);
      quad[size_t(i)] = sf::Vertex({p.x, p.y}, sf::Color::White, uv[i]);
      sf::Vector2f q = to_target.transformPoint(p.x, p.y);
      lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x);
      lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
    }
    // A light off the buffer adds nothing: the map's lamps are mostly
    // elsewhere, and each would cost a draw.
    if (hi_x < 0 || hi_y < 0 || lo_x > float(size.x) || lo_y > float(size.y)) continue;
    light_shader_->setUniform("texture", sf::Shader::CurrentTexture);
    light_shader_->setUniform("light_color", sf::Glsl::Vec4(l.color.r, l.color.g, l.color.b, 1));
    sf::RenderStates st(sf::BlendAdd, to_buffer * view, t, light_shader_.get());
    rt->draw(quad, st);
    ++draw_calls_;
  }
  rt->display();
}

bool CanvasRenderer::is_sway(const DrawItem& d) {
  return d.material && d.material->get_shader() == SWAY_SHADER;
}

void CanvasRenderer::draw_items(sf::RenderTarget& target, const std::vector<DrawItem>& items,
                                const sf::Transform& view, const Color& tint, bool world,
                                const sf::FloatRect& cull) {
  bool lights = world && !frame_.lights.empty() && lit_shader_ && light_shader_;
  if (lights) {
    // One buffer per light mask among the lit items.
    std::vector<uint32_t> masks;
    for (const DrawItem& d : items)
      if (!d.unshaded && (!d.material || is_sway(d) || shaders_.takes_light(d.material->get_shader())) &&
          std::find(masks.begin(), masks.end(), d.light_mask) == masks.end())
        masks.push_back(d.light_mask);
    for (uint32_t m : masks) draw_lights(target, m, tint, view);
  }
  const auto& cmds = frame_.commands.commands();
  for (size_t index = 0; index < items.size(); ++index) {
    const DrawItem& d = items[index];
    const sf::Shader* shader = nullptr;
    const sf::Texture* light = nullptr;
    Color color = d.modulate;
    // Sway is geometry, not a shader: the item draws as one without material.
    lean_ = is_sway(d) ? std::tan(float(d.material->get_shader_parameter("skew") * (PI / 180.0))) : 0.0f;
    if (!std::isfinite(lean_) || std::abs(lean_) > 4.0f) lean_ = 0;
    sf::Shader* mat = d.material && !is_sway(d) ? shaders_.get(d.material->get_shader()) : nullptr;
    const sf::Texture* mat_light = nullptr;
    if (mat) {
      shader = mat;
      if (lights && !d.unshaded && shaders_.takes_light(d.material->get_shader()))
        if (auto it = light_buffers_.find(d.light_mask); it != light_buffers_.end() && it->second)
          mat_light = &it->second->getTexture();
      if (world && !mat_light) color = color * tint;
    } else if (lights && !d.unshaded) {
      auto it = light_buffers_.find(d.light_mask);
      if (it != light_buffers_.end() && it->second) {
        shader = lit_shader_.get();
        light = &it->second->getTexture();
      } else if (world) {
        color = color * tint;
      }
    } else if (world && !d.unshaded) {
      // Unshaded items are left alone by lights and the world's tint alike.
      color = color * tint;
    }
    if (shader != batch_shader_ || light != batch_light_ || mat) {
      flush(target);
      batch_shader_ = shader;
      batch_light_ = light;
      states_.shader = shader;
      if (mat) {
        // Its parameters are the item's own: what waits is drawn first.
        draw_pending(target);
        mat->setUniform("texture", sf::Shader::CurrentTexture);
        sized_shader_ = shaders_.takes_texture_size(d.material->get_shader()) ? mat : nullptr;
        for (const auto& [name, value] : d.material->get_parameters()) mat->setUniform(name, float(value));
        if (shaders_.takes_light(d.material->get_shader())) {
          mat->setUniform("lit", mat_light ? 1.0f : 0.0f);
          if (mat_light) {
            mat->setUniform("light", *mat_light);
            sf::Vector2u ts = target.getSize();
            mat->setUniform("target_size", sf::Glsl::Vec2(float(ts.x), float(ts.y)));
          }
        }
      }
    }
    if (!mat && world && draw_floor_pages(target, index, color)) continue;
    for (size_t i = d.first; i < d.first + d.count; ++i) emit_command(target, cmds[i], d, color, view, cull);
    if (mat) draw_pending(target);
  }
  draw_pending(target);
  lean_ = 0;
  batch_shader_ = nullptr;
  sized_shader_ = nullptr;
  batch_light_ = nullptr;
  states_.shader = nullptr;
}

void CanvasRenderer::render(SceneTree& tree, sf::RenderTarget& target) {
  draw_calls_ = 0;
  floor_pages_.next_frame();
  Viewport* vp = Viewport::of(&tree);
  sf::Vector2u size = target.getSize();
  vp->set_window_size(Vector2i(int(size.x), int(size.y)));
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  build_canvas_frame(tree, frame_);
  auto t1 = Clock::now();
  // The target's own pixels: a window keeps the default view of the size it
  // opened at, which would squeeze a resized window's picture into a corner.
  target.setView(sf::View(sf::FloatRect(0, 0, float(size.x), float(size.y))));
  float scale = vp->get_content_scale_factor();
  sf::Transform screen;
  screen.scale(scale, scale);
  sf::Transform world_view = screen * to_sf(frame_.world_transform);
  prepare_floors(target, world_view);
  // The pages asked for, before the frame's own drawing (measured: the
  // software renderer then fills them beside the frame's pixels, where
  // after the frame they held the main thread about twice as long).
  floor_pages_.draw_pages();
  target.clear(sf::Color::Black);
  states_ = sf::RenderStates();
  states_.blendMode = sf::BlendAlpha;

  // Culling happens in each pass's own space before the view applies.
  sf::FloatRect layer_cull(-64, -64, frame_.view_size.x + 128, frame_.view_size.y + 128);
  auto draw_layer = [&](const DrawLayer& l) {
    states_.transform = screen;
    draw_items(target, l.items, screen, Color(1, 1, 1, 1), false, layer_cull);
  };
  for (const DrawLayer& l : frame_.layers)
    if (l.layer < 0) draw_layer(l);

  Rect2 wr = vp->get_visible_world_rect().grow(64);
  states_.transform = world_view;
  draw_items(target, frame_.world, world_view, frame_.tint, true,
             sf::FloatRect(wr.position.x, wr.position.y, wr.size.x, wr.size.y));

  for (const DrawLayer& l : frame_.layers)
    if (l.layer >= 0) draw_layer(l);

  // Forget textures whose resources are gone.
  for (auto it = textures_.begin(); it != textures_.end();)
    it = it->second->source.expired() ? textures_.erase(it) : std::next(it);
  auto t2 = Clock::now();
  build_ms_ = std::chrono::duration<double, std::milli>(t1 - t0).count();
  submit_ms_ = std::chrono::duration<double, std::milli>(t2 - t1).count();
}

std::shared_ptr<Image> CanvasRenderer::render_to_image(SceneTree& tree, Vector2i size) {
  sf::RenderTexture rt;
  if (size.x <= 0 || size.y <= 0 || !rt.create(unsigned(size.x), unsigned(size.y))) return nullptr;
  render(tree, rt);
  rt.display();
  sf::Image shot = rt.getTexture().copyToImage();
  auto img = Image::create(int(shot.getSize().x), int(shot.getSize().y));
  std::copy(shot.getPixelsPtr(), shot.getPixelsPtr() + img->data().size(), img->data().begin());
  return img;
}

}  // namespace engine
