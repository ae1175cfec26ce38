#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/draw_list.h"
#include "engine/core/color.h"
#include "engine/core/math.h"

namespace engine {

class CanvasItem;
class Node;
class SceneTree;
class ShaderMaterial;
class Texture;

// One item ready to draw: its commands [first, first + count) in the
// frame's list, in canvas space of its layer.
struct DrawItem {
  const CanvasItem* item = nullptr;
  Transform2D transform;
  Color modulate{1, 1, 1, 1};  // modulate chain x self modulate
  const ShaderMaterial* material = nullptr;
  uint32_t light_mask = 1;
  int z = 0;
  bool unshaded = false;
  size_t first = 0, count = 0;
};

struct DrawLight {
  Transform2D transform;  // world
  std::shared_ptr<const Texture> texture;
  float texture_scale = 1;
  float default_radius = 128;
  Color color{1, 1, 1, 1};  // colour x energy
  uint32_t cull_mask = 1;
};

struct DrawLayer {
  int layer = 0;
  Transform2D transform;
  std::vector<DrawItem> items;
};

// Everything a frame shows, in drawing order, built from the tree without a
// window: the world (z, then y among y-sorted siblings, then tree order),
// lights, the tint and the canvas layers by index. Pure data for tests and
// the backend alike.
struct CanvasFrame {
  Vector2 view_size;
  Transform2D world_transform;  // the camera's
  Color tint{1, 1, 1, 1};
  std::vector<DrawItem> world;
  std::vector<DrawLight> lights;
  std::vector<DrawLayer> layers;  // by index; layers below 0 draw under the world
  DrawList commands;
};

CanvasFrame build_canvas_frame(SceneTree& tree);
void build_canvas_frame(SceneTree& tree, CanvasFrame& out);

}  // namespace engine
