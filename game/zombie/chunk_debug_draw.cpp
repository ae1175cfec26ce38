/*
 * Records a grid of coloured, labelled chunk outlines around the camera and replays it when the
 * node is drawn. The work is split: queue_redraw reads the manager and builds the draw list, while
 * _draw only appends that list. The static functions create, find and free the overlay as a child
 * of the manager, known by NODE_NAME. The manager must be assigned before the node enters the
 * tree, because _ready builds the first drawing from it.
 */
#include "game/zombie/chunk_debug_draw.h"

#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/font.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace game {
using namespace engine;

namespace {
// A key set of the manager ("key" to true), read by name.
bool in_set(const Dictionary& set, const std::string& key) { return set.get(key, false).booleanize(); }
}  // namespace

ChunkDebugDraw::ChunkDebugDraw() : Node2D(NODE_NAME) {}

void ChunkDebugDraw::_ready() { queue_redraw(); }

// A fill with alpha 0 means outline only; queue_redraw then adds no polygon.
ChunkDebugDraw::Look ChunkDebugDraw::look_of(Role role) {
  switch (role) {
    case Role::BOTH: return {Color(1.0f, 0.5f, 0.0f, 1), Color(1.0f, 0.5f, 0.0f, 0.25f)};
    case Role::ZOMBIE: return {Color(1, 0, 0, 1), Color(1, 0, 0, 0.2f)};
    case Role::CHICKEN: return {Color(1.0f, 0.85f, 0.0f, 1), Color(1.0f, 0.85f, 0.0f, 0.2f)};
    case Role::NEAR_PLAYER: return {Color(0, 1, 1, 1), Color(0, 0, 0, 0)};
    case Role::OTHER: break;
  }
  return {Color(0.5f, 0.5f, 0.5f, 1), Color(0, 0, 0, 0)};
}

void ChunkDebugDraw::queue_redraw() {
  // Cleared first, so every early return below leaves an empty drawing rather than a stale one.
  recorded_.clear();
  Node* m = manager.get();
  if (!m || !m->get("visual_debug_enabled").booleanize() || !get_tree()) return;
  Viewport* viewport = Viewport::of(get_tree());
  Camera2D* camera = viewport ? viewport->get_camera() : nullptr;
  if (!camera) return;
  // A property that is absent or not a Vector2 takes the fallback.
  auto vec = [&](const char* name, Vector2 fallback) {
    Variant v = m->get(name);
    return v.get_type() == VariantType::VECTOR2 ? v.as_vector2() : fallback;
  };
  const Vector2 size = vec("chunk_size", Vector2(1024, 1024)), scale = vec("isometric_scale", Vector2(1, 0.5f));
  const Vector2 offset = vec("player_offset", Vector2());
  const int64_t near = m->get("despawn_distance_chunks").as_int(1);
  const Dictionary zombie_keys = m->get("_constant_spawn_chunks_map").as_dictionary();
  const Dictionary chicken_keys = m->get("_constant_chicken_chunks_map").as_dictionary();
  // Inverse of `project`. With size 1024, scale (1, 0.5) and no offset, point (512, 768) gives gx
  // 1024 and gy 512, so chunk (1, 0). Flooring puts gx -1 in chunk -1; a plain cast would give 0.
  auto chunk_of = [&](Vector2 p) {
    const Vector2 q = p - offset;
    const double gx = (q.x / scale.x + q.y / scale.y) / 2.0, gy = (q.y / scale.y - q.x / scale.x) / 2.0;
    return Vector2i(int(std::floor(gx / size.x)), int(std::floor(gy / size.y)));
  };
  auto project = [&](double gx, double gy) {
    return Vector2(float((gx - gy) * scale.x), float((gx + gy) * scale.y)) + offset;
  };
  const Vector2i centre = chunk_of(camera->get_global_position());
  std::vector<Vector2i> players;
  for (Node* n : get_tree()->get_nodes_in_group("player_body"))
    if (auto* body = dynamic_cast<Node2D*>(n)) players.push_back(chunk_of(body->get_global_position()));
  const Font& font = Font::get();
  const float text_height = font.get_line_height(16);
  Transform2D to_local;
  // Corners are worked out in world space but recorded in this node's own space; a transform with
  // no inverse leaves the drawing empty.
  if (!get_global_transform().affine_inverse(to_local)) return;
  for (int x = centre.x - VISIBLE_CHUNK_RADIUS; x <= centre.x + VISIBLE_CHUNK_RADIUS; ++x)
    for (int y = centre.y - VISIBLE_CHUNK_RADIUS; y <= centre.y + VISIBLE_CHUNK_RADIUS; ++y) {
      const std::string key = std::to_string(x) + "_" + std::to_string(y);
      const bool zombie = in_set(zombie_keys, key), chicken = in_set(chicken_keys, key);
      Role role = Role::OTHER;
      // Spawn roles win over nearness, so the player test runs only for chunks in neither set.
      // Nearness is a square: a distance of 1 covers 3 by 3 chunks around a player.
      if (zombie && chicken) role = Role::BOTH;
      else if (zombie) role = Role::ZOMBIE;
      else if (chicken) role = Role::CHICKEN;
      else
        for (Vector2i p : players)
          if (std::abs(p.x - x) <= near && std::abs(p.y - y) <= near) {
            role = Role::NEAR_PLAYER;
            break;
          }
      const Look look = look_of(role);
      const double w = size.x, h = size.y;
      std::vector<Vector2> corners = {to_local.xform(project(x * w, y * h)), to_local.xform(project((x + 1) * w, y * h)),
                                      to_local.xform(project((x + 1) * w, (y + 1) * h)),
                                      to_local.xform(project(x * w, (y + 1) * h))};
      if (look.fill.a > 0) recorded_.add_polygon(corners, look.fill);
      // Repeating the first corner closes the outline. It comes after the fill, which needs just
      // the four corners.
      corners.push_back(corners.front());
      recorded_.add_polyline(std::move(corners), look.border, 2.0f);
      const Vector2 mid = to_local.xform(project((x + 0.5) * w, (y + 0.5) * h));
      const Vector2 text_size(font.get_string_width(key, 16), text_height);
      recorded_.add_text(mid - text_size * 0.5f, key, 16, Color(1, 1, 1, 1));
    }
}

void ChunkDebugDraw::_draw(DrawList& list) const {
  Node* m = manager.get();
  // Checked again here, so switching the flag off hides the drawing without a rebuild.
  if (!m || !m->get("visual_debug_enabled").booleanize()) return;
  list.append(recorded_);
}

ChunkDebugDraw* ChunkDebugDraw::of(Node* m) {
  return m ? dynamic_cast<ChunkDebugDraw*>(m->get_node_or_null(NODE_NAME)) : nullptr;
}

void ChunkDebugDraw::setup_visual_debug(Node* m) {
  if (!m) return;
  if (ChunkDebugDraw* existing = of(m)) {
    existing->queue_free();
    // queue_free leaves the node in place for now, so the new name keeps `of` from finding it and
    // frees NODE_NAME for a successor.
    existing->set_name(std::string(NODE_NAME) + "_freed");
    return;
  }
  auto draw = std::make_unique<ChunkDebugDraw>();
  draw->manager = m;
  m->add_child(std::move(draw));
  print("[ZombieManager] Depuração visual ATIVADA.");
}

void ChunkDebugDraw::toggle_visual_debug(Node* m) {
  if (!m) return;
  const bool on = !m->get("visual_debug_enabled").booleanize();
  // Set before the map is made, since the redraw in its _ready records nothing while the flag is
  // off.
  m->set("visual_debug_enabled", on);
  if (on) {
    setup_visual_debug(m);
  } else if (ChunkDebugDraw* existing = of(m)) {
    existing->queue_free();
    existing->set_name(std::string(NODE_NAME) + "_freed");
  }
}

void ChunkDebugDraw::update_visual_debug(Node* m) {
  if (ChunkDebugDraw* existing = of(m)) existing->queue_redraw();
}

}  // namespace game
