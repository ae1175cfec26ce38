#pragma once

#include <string>
#include <vector>

#include "engine/canvas/draw_list.h"
#include "engine/canvas/node_2d.h"

namespace game {

// The zombie spawn manager's map of the spawn chunks around the camera,
// drawn in the world: 41 by 41 chunks, each outlined and coloured by its role
// (zombie spawn, chicken, both, near a player, other) and labelled with its
// key. It reads the manager by name (chunk_size, isometric_scale,
// player_offset, despawn_distance_chunks, visual_debug_enabled and the two
// key sets), and draws what its last redraw found: redraws come only on
// request (`queue_redraw`), as the chunk lists change.
class ChunkDebugDraw : public engine::Node2D {
  HT_OBJECT(ChunkDebugDraw, engine::Node2D)
 public:
  static constexpr int VISIBLE_CHUNK_RADIUS = 20;
  static constexpr const char* NODE_NAME = "ChunkDebugDraw";

  ChunkDebugDraw();
  void _ready() override;
  void _draw(engine::DrawList& list) const override;

  engine::Ref<engine::Node> manager;
  // Rebuilds the drawing from the manager, the camera and the survivors now.
  void queue_redraw();
  const engine::DrawList& recorded() const { return recorded_; }

  enum class Role { BOTH, ZOMBIE, CHICKEN, NEAR_PLAYER, OTHER };
  struct Look {
    engine::Color border, fill;
  };
  static Look look_of(Role role);

  // The manager's overlay switch: makes the map as its child when it has
  // none (logging it), else frees it. What the manager's set-up of its visual
  // debug view calls.
  static void setup_visual_debug(engine::Node* manager);
  // Flips the manager's `visual_debug_enabled`; on, the map is made; off, it is freed.
  static void toggle_visual_debug(engine::Node* manager);
  // Asks the manager's map, when it has one, for a redraw.
  static void update_visual_debug(engine::Node* manager);
  static ChunkDebugDraw* of(engine::Node* manager);

 private:
  engine::DrawList recorded_;
};

}  // namespace game
