#pragma once

#include <functional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

class Camera2D;
class CanvasModulate;

// How the window shows the canvas: at its own size, or a fixed content size
// scaled to the window (aspect "expand": the shorter side fits, the longer
// one shows more).
enum class ContentScaleMode : uint8_t { DISABLED, VIEWPORT };

// The tree's canvas service (a root child named "Viewport", made on first
// use): window size and scaling, the current camera, the world tint, and the
// once-a-frame canvas pass that advances sprites and cameras and lays out
// text after the per-frame callbacks and tweens.
class Viewport : public Node {
  HT_OBJECT(Viewport, Node)
 public:
  static constexpr const char* NODE_NAME = "Viewport";
  Viewport() : Node(NODE_NAME) {}
  ~Viewport() override;
  static void _bind_members(ClassInfo& info);
  // The tree's viewport, made on first use; null without a tree.
  static Viewport* of(SceneTree* tree);
  static Viewport* of(const Node* node) { return node ? of(node->get_tree()) : nullptr; }
  // The tree's viewport if it exists (for leaving the tree: never makes one).
  static Viewport* find(const Node* node);

  // --- window and scaling ---
  void set_window_size(Vector2i size);
  Vector2i get_window_size() const { return window_size_; }
  void set_content_scale(ContentScaleMode mode, Vector2i size, bool integer_steps);
  ContentScaleMode get_content_scale_mode() const { return scale_mode_; }
  // The canvas size the game sees (the window's, or the expanded content size).
  Vector2 get_visible_size() const;
  // Canvas pixels to window pixels.
  float get_content_scale_factor() const;
  Rect2 get_visible_rect() const { return Rect2(Vector2(), get_visible_size()); }
  Signal<> size_changed;

  // --- world view ---
  Camera2D* get_camera() const;
  void _set_camera(Camera2D* cam);
  // World to canvas: the current camera's, or the identity (view at the origin).
  Transform2D get_canvas_transform() const;
  // The world rect in view.
  Rect2 get_visible_world_rect() const;
  // The world tint (CanvasModulate), white without one.
  Color get_canvas_tint() const;
  void _add_canvas_modulate(CanvasModulate* m);
  void _remove_canvas_modulate(CanvasModulate* m);

  // --- the canvas pass, in phases: animation, camera, layout ---
  enum Phase { PHASE_ANIMATE = 0, PHASE_CAMERA = 1, PHASE_LAYOUT = 2 };
  // `fn` runs once per idle frame while `owner` can process (layout always).
  int add_frame_callback(Node* owner, Phase phase, std::function<void(double)> fn);
  void remove_frame_callback(int id);
  void run_canvas_pass(double delta);

  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Callback {
    int id;
    Node* owner;
    Phase phase;
    std::function<void(double)> fn;
  };
  Vector2i window_size_{1920, 1080};
  Vector2i content_size_{1920, 1080};
  ContentScaleMode scale_mode_ = ContentScaleMode::DISABLED;
  bool integer_steps_ = true;
  Ref<Camera2D> camera_;
  std::vector<Ref<CanvasModulate>> modulates_;
  std::vector<Callback> callbacks_;
  int next_id_ = 1;
  int hook_ = 0;
  bool running_ = false;
  bool removed_during_run_ = false;
};

}  // namespace engine
