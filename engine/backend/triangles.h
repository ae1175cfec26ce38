#pragma once

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Transform.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <vector>

#include "engine/canvas/draw_list.h"

namespace engine {

// Cuts `tris` (three vertices a triangle, in the space that `transform`
// takes to the target's view) to the part the target shows; `scratch` is
// working room.
//
// Mesa's software renderer has no guard band: a batch with one vertex off
// the target takes its slow clipping path whole, which costs more than the
// pixels (a full floor always has its border tiles half off). Cut here,
// where it is cheap, the driver only ever sees geometry inside. The cut
// lies a hair inside the edge (far from any pixel centre) so rounding in
// the driver's transform cannot push it out; a batch wholly inside is left
// as it is.
void clip_to_target(std::vector<sf::Vertex>& tris, std::vector<sf::Vertex>& scratch,
                    const sf::RenderTarget& target, const sf::Transform& transform);

// Cuts `tris` to the rectangle (x0, y0)-(x1, y1) of their own space.
void clip_to_rect(std::vector<sf::Vertex>& tris, std::vector<sf::Vertex>& scratch, float x0, float y0,
                  float x1, float y1);

// The opaque diamond a QuadBatch::diamonds quad shows, as two triangles
// meeting on its vertical diagonal, over the rectangle (x0, y0)-(x1, y1).
inline void append_diamond(std::vector<sf::Vertex>& out, float x0, float y0, float x1, float y1,
                           const QuadBatch::Quad& q, sf::Color color) {
  float xm = (x0 + x1) * 0.5f, ym = (y0 + y1) * 0.5f;
  float um = (q.u0 + q.u1) * 0.5f, vm = (q.v0 + q.v1) * 0.5f;
  sf::Vertex top({xm, y0}, color, {um, q.v0}), right({x1, ym}, color, {q.u1, vm});
  sf::Vertex bottom({xm, y1}, color, {um, q.v1}), left({x0, ym}, color, {q.u0, vm});
  out.push_back(top);
  out.push_back(right);
  out.push_back(bottom);
  out.push_back(top);
  out.push_back(bottom);
  out.push_back(left);
}

}  // namespace engine
