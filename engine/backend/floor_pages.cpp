#include "engine/backend/floor_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/backend/triangles.h"

namespace engine {

FloorPages::FloorPages(int page, int atlas, int max_atlases)
    : page_(std::max(1, page)),
      atlas_(std::max(page_, atlas)),
      max_atlases_(max_atlases),
      per_row_(atlas_ / page_),
      per_atlas_(per_row_ * per_row_) {}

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
  if (atlases_.size() >= size_t(max_atlases_)) return -1;
  auto rt = std::make_unique<sf::RenderTexture>();
  if (!rt->create(unsigned(atlas_), unsigned(atlas_))) return -1;
  rt->setSmooth(false);
  rt->clear(sf::Color::Transparent);
  atlases_.push_back(std::move(rt));
  slots_.resize(slots_.size() + per_atlas_);
  return int(slots_.size() - per_atlas_);
}

void FloorPages::draw_page(const Key& key, Page& page, const std::vector<const Source*>& in) {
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
  page.batches.clear();
  page.revisions.clear();
  for (const Source* s : in) {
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
    sf::RenderStates st(sf::BlendNone, sf::Transform::Identity, s->texture, nullptr);
    rt.draw(tris_.data(), tris_.size(), sf::Triangles, st);
  }
  ++pages_drawn_;
  page.opaque = std::find(cover_.begin(), cover_.end(), 0) == cover_.end();
}

bool FloorPages::show(const void* owner, const std::vector<Source>& sources, const Rect2& visible,
                      std::vector<Shown>& out) {
  out.clear();
  if (sources.empty()) return true;
  Rect2 all = sources[0].bounds;
  for (const Source& s : sources) all = all.merge(s.bounds);
  if (!all.intersects(visible)) return true;
  float lx = std::max(all.position.x, visible.position.x), ly = std::max(all.position.y, visible.position.y);
  float hx = std::min(all.end().x, visible.end().x), hy = std::min(all.end().y, visible.end().y);
  int x0 = int(std::floor(lx / page_)), x1 = int(std::ceil(hx / page_));
  int y0 = int(std::floor(ly / page_)), y1 = int(std::ceil(hy / page_));

  struct Want {
    Key key;
    std::vector<const Source*> in;
    bool fresh = false;  // drawn already from these sources
  };
  std::vector<Want> wants;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rect2 r(float(x * page_), float(y * page_), float(page_), float(page_));
      Want w{{owner, x, y}, {}, false};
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
      wants.push_back(std::move(w));
    }

  // Pages cost only what of them is in view (the rest is cut before the
  // driver sees it), which at a close zoom is well under their whole area.
  float shown = 0, in_view = 0;
  for (const Source& s : sources) shown += s.shown_area;
  for (const Want& w : wants) {
    float x = float(w.key.x * page_), y = float(w.key.y * page_);
    float wx = std::min(x + float(page_), visible.end().x) - std::max(x, visible.position.x);
    float wy = std::min(y + float(page_), visible.end().y) - std::max(y, visible.position.y);
    if (wx > 0 && wy > 0) in_view += wx * wy;
  }
  if (shown < 0.5f * in_view) return false;

  // Places for the new pages, all or none.
  std::vector<int> taken;
  for (const Want& w : wants) {
    if (w.fresh || pages_.count(w.key)) continue;
    int s = take_slot();
    if (s < 0) {
      for (int t : taken) slots_[size_t(t)].taken = false;
      return false;
    }
    slots_[size_t(s)] = {true, w.key};
    taken.push_back(s);
  }
  size_t next = 0;
  std::vector<bool> touched(atlases_.size(), false);
  for (const Want& w : wants) {
    if (w.fresh) continue;
    Page& p = pages_[w.key];
    if (p.slot < 0) p.slot = taken[next++];
    p.shown = frame_;
    draw_page(w.key, p, w.in);
    touched[size_t(p.slot / per_atlas_)] = true;
  }
  for (size_t i = 0; i < atlases_.size(); ++i)
    if (touched[i]) atlases_[i]->display();

  for (const Want& w : wants) {
    const Page& p = pages_.at(w.key);
    Shown s;
    s.atlas = &atlases_[size_t(p.slot / per_atlas_)]->getTexture();
    s.dest = Rect2(float(w.key.x * page_), float(w.key.y * page_), float(page_), float(page_));
    s.source = slot_origin(p.slot);
    s.opaque = p.opaque;
    out.push_back(s);
  }
  return true;
}

}  // namespace engine
