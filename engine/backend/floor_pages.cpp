#include "engine/backend/floor_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/backend/triangles.h"

namespace engine {

FloorPages::FloorPages(int page, int atlas, int max_atlases, int pages_per_frame)
    : page_(std::max(1, page)),
      atlas_(std::max(page_, atlas)),
      max_atlases_(max_atlases),
      per_row_(atlas_ / page_),
      per_atlas_(per_row_ * per_row_),
      pages_per_frame_(std::max(1, pages_per_frame)) {}

FloorPages::~FloorPages() = default;

size_t FloorPages::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.owner);
  h ^= std::hash<int64_t>()((int64_t(k.x) << 32) ^ int64_t(uint32_t(k.y))) + 0x9e3779b97f4a7c15ull +
       (h << 6) + (h >> 2);
  return h;
}

sf::Vector2f FloorPages::slot_origin(int slot) const {
  int s = slot % per_atlas_;
  return {float((s % per_row_) * page_), float((s / per_row_) * page_)};
}

size_t FloorPages::slots_to_spare() const {
  size_t n = size_t(std::max(0, max_atlases_ - int(atlases_.size()))) * size_t(per_atlas_);
  for (const Slot& s : slots_) {
    if (!s.taken) {
      ++n;
      continue;
    }
    auto it = pages_.find(s.key);
    n += it == pages_.end() || it->second.shown < frame_;
  }
  return n;
}

int FloorPages::take_slot() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].taken) return int(i);
  // The page shown longest ago, if not in this frame.
  int oldest = -1;
  uint64_t when = frame_;
  for (size_t i = 0; i < slots_.size(); ++i) {
    auto it = pages_.find(slots_[i].key);
    if (it != pages_.end() && it->second.shown < when) {
      when = it->second.shown;
      oldest = int(i);
    }
  }
  if (oldest >= 0) {
    pages_.erase(slots_[size_t(oldest)].key);
    slots_[size_t(oldest)].taken = false;
    return oldest;
  }
  return add_atlas() ? int(slots_.size() - size_t(per_atlas_)) : -1;
}

bool FloorPages::add_atlas() {
  if (atlases_.size() >= size_t(max_atlases_)) return false;
  auto rt = std::make_unique<sf::RenderTexture>();
  if (!rt->create(unsigned(atlas_), unsigned(atlas_))) return false;
  rt->setSmooth(false);
  rt->clear(sf::Color::Transparent);
  atlases_.push_back(std::move(rt));
  slots_.resize(slots_.size() + size_t(per_atlas_));
  return true;
}

void FloorPages::warm_up(const sf::Texture& texture) {
  if (atlases_.empty() && !add_atlas()) return;
  // What drawing a page asks of the driver, once, into a free place: the
  // first page of a game costs no more than the others.
  sf::RenderTexture& rt = *atlases_[0];
  rt.setView(sf::View(sf::FloatRect(0, 0, float(atlas_), float(atlas_))));
  const sf::Vector2f s = sf::Vector2f(texture.getSize());
  sf::Vertex quad[6] = {{{0, 0}, {0, 0}}, {{1, 0}, {s.x, 0}}, {{1, 1}, s},
                        {{0, 0}, {0, 0}}, {{1, 1}, s},        {{0, 1}, {0, s.y}}};
  rt.draw(quad, 6, sf::Triangles, sf::RenderStates(sf::BlendNone));
  rt.draw(quad, 6, sf::Triangles,
          sf::RenderStates(sf::BlendNone, sf::Transform::Identity, &texture, nullptr));
  rt.clear(sf::Color::Transparent);
  rt.display();
}

void FloorPages::draw_page(const Key& key, Page& page, const std::vector<Source>& in) {
  sf::RenderTexture& rt = *atlases_[size_t(page.slot / per_atlas_)];
  sf::Vector2f at = slot_origin(page.slot);
  Rect2 r(float(key.x * page_), float(key.y * page_), float(page_), float(page_));
  sf::View view(sf::FloatRect(r.position.x, r.position.y, float(page_), float(page_)));
  const float a = float(atlas_);
  view.setViewport(sf::FloatRect(at.x / a, at.y / a, float(page_) / a, float(page_) / a));
  // SFML's cache of GL state can keep a tile texture bound through the
  // replacement of its pixels, and the page would show the old ones: the
  // atlas binds everything afresh.
  rt.resetGLStates();
  rt.setView(view);
  sf::RenderStates plain(sf::BlendNone);
  // Clear: what no diamond covers stays transparent.
  sf::Vector2f p0(r.position.x, r.position.y), p1(r.end().x, r.end().y);
  sf::Vertex clear[6] = {{p0, sf::Color::Transparent}, {{p1.x, p0.y}, sf::Color::Transparent},
                         {p1, sf::Color::Transparent}, {p0, sf::Color::Transparent},
                         {p1, sf::Color::Transparent}, {{p0.x, p1.y}, sf::Color::Transparent}};
  rt.draw(clear, 6, sf::Triangles, plain);
  // The diamonds, in their order, exactly as the screen would get them.
  cover_.assign(size_t(page_) * page_, 0);
  row_lo_.assign(size_t(page_) + 1, float(page_) + 1);
  row_hi_.assign(size_t(page_) + 1, -1.0f);
  page.batches.clear();
  page.revisions.clear();
  for (const Source& src : in) {
    const Source* s = &src;
    page.batches.push_back(s->batch);
    page.revisions.push_back(s->revision);
    tris_.clear();
    for (const QuadBatch::Quad& q : s->batch->quads) {
      const Rect2& d = q.dest;
      if (!d.intersects(r)) continue;
      append_diamond(tris_, d.position.x, d.position.y, d.end().x, d.end().y, q, sf::Color::White);
      // Pixels whose centres lie inside the diamond (a hair in, to stay
      // clear of the rasteriser's own rounding on its edges).
      float cx = d.position.x + d.size.x * 0.5f, cy = d.position.y + d.size.y * 0.5f;
      float hx = d.size.x * 0.5f, hy = d.size.y * 0.5f;
      int y0 = std::max(0, int(std::floor(d.position.y - r.position.y)));
      int y1 = std::min(page_ - 1, int(std::ceil(d.end().y - r.position.y)));
      for (int y = y0; y <= y1; ++y) {
        float dy = std::abs(r.position.y + float(y) + 0.5f - cy);
        if (dy >= hy) continue;
        float half = hx * (1 - dy / hy) - 1.0f / 64;
        if (half <= 0) continue;
        int xs = std::max(0, int(std::floor(cx - half - r.position.x - 0.5f)) + 1);
        int xe = std::min(page_ - 1, int(std::ceil(cx + half - r.position.x - 0.5f)) - 1);
        if (xs <= xe) std::memset(&cover_[size_t(y) * page_ + size_t(xs)], 1, size_t(xe - xs + 1));
      }
    }
    clip_to_target(tris_, scratch_, rt, sf::Transform::Identity);
    if (tris_.empty()) continue;
    // The page's drawn pixels have their centres inside these triangles:
    // their corners, rounded outwards to whole pixels, bound the outline.
    // Of the corners on one row only the outermost two count.
    const float side = float(page_);
    for (const sf::Vertex& v : tris_) {
      float px = v.position.x - r.position.x, py = v.position.y - r.position.y;
      float lo = std::clamp(std::floor(px), 0.0f, side), hi = std::clamp(std::ceil(px), 0.0f, side);
      for (float y : {std::floor(py), std::ceil(py)}) {
        size_t row = size_t(std::clamp(y, 0.0f, side));
        row_lo_[row] = std::min(row_lo_[row], lo);
        row_hi_[row] = std::max(row_hi_[row], hi);
      }
    }
    sf::RenderStates st(sf::BlendNone, sf::Transform::Identity, s->texture, nullptr);
    rt.draw(tris_.data(), tris_.size(), sf::Triangles, st);
  }
  ++pages_drawn_;
  page.opaque = std::find(cover_.begin(), cover_.end(), 0) == cover_.end();
  outline_of_rows(page.opaque, page.outline);
}

void FloorPages::outline_of_rows(bool full, std::vector<sf::Vector2f>& out) {
  const float side = float(page_);
  out.clear();
  if (full) {
    out = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    return;
  }
  // Their convex hull: a monotone chain over the points in order of y,
  // then x, which is the order the rows give them in.
  std::vector<sf::Vector2f>& points = points_;
  points.clear();
  for (size_t y = 0; y < row_lo_.size(); ++y) {
    if (row_hi_[y] < 0) continue;
    points.push_back({row_lo_[y], float(y)});
    if (row_hi_[y] != row_lo_[y]) points.push_back({row_hi_[y], float(y)});
  }
  if (points.empty()) return;
  auto turn = [](const sf::Vector2f& o, const sf::Vector2f& a, const sf::Vector2f& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<sf::Vector2f> hull(points.size() * 2);
  size_t k = 0;
  for (const sf::Vector2f& p : points) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  out = std::move(hull);
  // Too thin to enclose anything: the whole page, as before.
  if (out.size() < 3) out = {{0, 0}, {side, 0}, {side, side}, {0, side}};
}

bool FloorPages::show(const void* owner, const std::vector<Source>& sources, const Rect2& visible,
                      const Rect2& ahead, std::vector<Shown>& out, std::vector<Rect2>& missing) {
  out.clear();
  missing.clear();
  if (sources.empty()) return true;
  Rect2 all = sources[0].bounds;
  for (const Source& s : sources) all = all.merge(s.bounds);
  if (!all.intersects(visible)) return true;
  Rect2 near = ahead.merge(visible);
  float lx = std::max(all.position.x, near.position.x), ly = std::max(all.position.y, near.position.y);
  float hx = std::min(all.end().x, near.end().x), hy = std::min(all.end().y, near.end().y);
  int x0 = int(std::floor(lx / page_)), x1 = int(std::ceil(hx / page_));
  int y0 = int(std::floor(ly / page_)), y1 = int(std::ceil(hy / page_));

  struct Want {
    Key key;
    std::vector<const Source*> in;
    bool in_view = false;
    bool fresh = false;  // drawn already from these sources
  };
  std::vector<Want> wants;
  size_t in_view = 0, to_place = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rect2 r(float(x * page_), float(y * page_), float(page_), float(page_));
      Want w{{owner, x, y}, {}, r.intersects(visible), false};
      for (const Source& s : sources)
        if (s.bounds.intersects(r)) w.in.push_back(&s);
      if (w.in.empty()) continue;
      auto it = pages_.find(w.key);
      if (it != pages_.end()) {
        Page& p = it->second;
        p.shown = frame_;  // keep it from being taken below
        w.fresh = p.batches.size() == w.in.size();
        for (size_t i = 0; w.fresh && i < w.in.size(); ++i)
          w.fresh = p.batches[i] == w.in[i]->batch && p.revisions[i] == w.in[i]->revision;
      }
      if (w.in_view && (it == pages_.end() || it->second.slot < 0)) ++to_place;
      in_view += w.in_view;
      wants.push_back(std::move(w));
    }

  float shown = 0;
  for (const Source& s : sources) shown += s.shown_area;
  if (shown < 0.125f * float(in_view) * float(page_) * float(page_)) return false;
  // Every page in view must find a place, now or in a later frame.
  if (to_place > slots_to_spare()) return false;

  // Pages in view first, then those about to come into view.
  for (int pass = 0; pass < 2; ++pass)
    for (Want& w : wants) {
      if (w.fresh || w.in_view != (pass == 0)) continue;
      if (w.in_view)
        missing.push_back(Rect2(float(w.key.x * page_), float(w.key.y * page_), float(page_), float(page_)));
      if (queue_.size() >= size_t(pages_per_frame_)) continue;
      Page& p = pages_[w.key];
      p.shown = frame_;
      if (p.queued == frame_) continue;
      p.queued = frame_;
      Job job{w.key, {}};
      for (const Source* src : w.in) job.in.push_back(*src);
      queue_.push_back(std::move(job));
    }

  for (const Want& w : wants) {
    if (!w.in_view || !w.fresh) continue;
    const Page& p = pages_.at(w.key);
    if (p.outline.empty()) continue;  // nothing on it
    size_t atlas = size_t(p.slot / per_atlas_);
    Shown s;
    s.atlas = &atlases_[atlas]->getTexture();
    s.dest = Rect2(float(w.key.x * page_), float(w.key.y * page_), float(page_), float(page_));
    s.source = slot_origin(p.slot);
    s.opaque = p.opaque;
    s.outline = &p.outline;
    out.push_back(s);
  }
  return true;
}

void FloorPages::draw_pages() {
  std::vector<bool> touched(size_t(max_atlases_), false);
  for (const Job& job : queue_) {
    auto it = pages_.find(job.key);
    if (it == pages_.end()) continue;
    Page& p = it->second;
    if (p.slot < 0) {
      int slot = take_slot();
      if (slot < 0) {
        pages_.erase(it);  // no room this frame: asked for again later
        continue;
      }
      slots_[size_t(slot)] = {true, job.key};
      p.slot = slot;
    }
    draw_page(job.key, p, job.in);
    touched[size_t(p.slot / per_atlas_)] = true;
  }
  queue_.clear();
  for (size_t i = 0; i < atlases_.size(); ++i)
    if (touched[i]) atlases_[i]->display();
}

}  // namespace engine
