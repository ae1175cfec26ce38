#include "engine/backend/triangles.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A vertex on its way through the screen clipper: its place on the screen
// (normalised device coordinates) beside what GL gets.
struct ClipVertex {
  float x, y;
  sf::Vertex v;
};

// The point where the edge from `in` (kept) to `out` crosses a clip line,
// given each end's signed distance from it (in <= 0 < out). Always measured
// from the kept end, so two triangles sharing the edge get the same point
// and stay watertight.
ClipVertex cross(const ClipVertex& in, const ClipVertex& out, float din, float dout) {
  float t = din / (din - dout);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  auto mix8 = [t](sf::Uint8 a, sf::Uint8 b) {
    return a == b ? a : sf::Uint8(std::lround(float(a) + (float(b) - float(a)) * t));
  };
  ClipVertex r;
  r.x = mix(in.x, out.x);
  r.y = mix(in.y, out.y);
  r.v.position = {mix(in.v.position.x, out.v.position.x), mix(in.v.position.y, out.v.position.y)};
  r.v.texCoords = {mix(in.v.texCoords.x, out.v.texCoords.x), mix(in.v.texCoords.y, out.v.texCoords.y)};
  r.v.color = sf::Color(mix8(in.v.color.r, out.v.color.r), mix8(in.v.color.g, out.v.color.g),
                        mix8(in.v.color.b, out.v.color.b), mix8(in.v.color.a, out.v.color.a));
  return r;
}

// Cuts `tris` to lo <= place(v) <= hi; `place` gives a vertex's place in
// the space of the bounds.
template <typename Place>
void clip_triangles(std::vector<sf::Vertex>& tris, std::vector<sf::Vertex>& scratch, Place place, float lo_x,
                    float lo_y, float hi_x, float hi_y) {
  const size_t n = tris.size();
  auto outcode = [&](const ClipVertex& c) {
    return (c.x < lo_x ? 1 : 0) | (c.x > hi_x ? 2 : 0) | (c.y < lo_y ? 4 : 0) | (c.y > hi_y ? 8 : 0);
  };
  // Most batches lie wholly inside: only copy when one does not.
  size_t first = n;
  for (size_t i = 0; i + 2 < n && first == n; i += 3)
    if (outcode(place(tris[i])) | outcode(place(tris[i + 1])) | outcode(place(tris[i + 2]))) first = i;
  if (first == n) return;
  scratch.clear();
  for (size_t i = 0; i < first; ++i) scratch.push_back(tris[i]);
  ClipVertex poly[2][9];
  for (size_t i = first; i + 2 < n; i += 3) {
    ClipVertex t[3] = {place(tris[i]), place(tris[i + 1]), place(tris[i + 2])};
    int c0 = outcode(t[0]), c1 = outcode(t[1]), c2 = outcode(t[2]);
    if ((c0 | c1 | c2) == 0) {
      for (const ClipVertex& c : t) scratch.push_back(c.v);
      continue;
    }
    if (c0 & c1 & c2) continue;  // wholly off one side
    int count = 3, cur = 0;
    std::copy(t, t + 3, poly[0]);
    // Left, right, top, bottom: signed distance outwards from each line.
    for (int edge = 0; edge < 4 && count > 0; ++edge) {
      auto dist = [&](const ClipVertex& c) {
        switch (edge) {
          case 0:
            return lo_x - c.x;
          case 1:
            return c.x - hi_x;
          case 2:
            return lo_y - c.y;
          default:
            return c.y - hi_y;
        }
      };
      const ClipVertex* src = poly[cur];
      ClipVertex* dst = poly[1 - cur];
      int out = 0;
      for (int k = 0; k < count; ++k) {
        const ClipVertex& p = src[k];
        const ClipVertex& q = src[(k + 1) % count];
        float dp = dist(p), dq = dist(q);
        if (dp <= 0) dst[out++] = p;
        if ((dp <= 0) != (dq <= 0)) dst[out++] = dp <= 0 ? cross(p, q, dp, dq) : cross(q, p, dq, dp);
      }
      count = out;
      cur = 1 - cur;
    }
    for (int k = 1; k + 1 < count; ++k) {
      scratch.push_back(poly[cur][0].v);
      scratch.push_back(poly[cur][k].v);
      scratch.push_back(poly[cur][k + 1].v);
    }
  }
  tris.swap(scratch);
}
}  // namespace

void clip_to_target(std::vector<sf::Vertex>& tris, std::vector<sf::Vertex>& scratch,
                    const sf::RenderTarget& target, const sf::Transform& transform) {
  sf::Transform m = target.getView().getTransform() * transform;
  sf::Vector2u size = target.getSize();
  sf::FloatRect vp = target.getView().getViewport();
  float lx = 1 - 1.0f / (32.0f * std::max(1.0f, vp.width * float(size.x)));
  float ly = 1 - 1.0f / (32.0f * std::max(1.0f, vp.height * float(size.y)));
  const float* a = m.getMatrix();
  auto place = [&](const sf::Vertex& v) {
    return ClipVertex{a[0] * v.position.x + a[4] * v.position.y + a[12],
                      a[1] * v.position.x + a[5] * v.position.y + a[13], v};
  };
  clip_triangles(tris, scratch, place, -lx, -ly, lx, ly);
}

void clip_to_rect(std::vector<sf::Vertex>& tris, std::vector<sf::Vertex>& scratch, float x0, float y0,
                  float x1, float y1) {
  auto place = [](const sf::Vertex& v) { return ClipVertex{v.position.x, v.position.y, v}; };
  clip_triangles(tris, scratch, place, x0, y0, x1, y1);
}

}  // namespace engine
