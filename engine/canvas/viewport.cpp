/*
 * Provides one canvas service per tree, found by name under the root and created on demand. While
 * in the tree it hooks the end of processing and runs the registered callbacks phase by phase.
 * Window and content sizes feed the scale factor, which in turn gives the visible size. Camera and
 * tint queries read what cameras and modulates have registered, with neutral defaults when there
 * are none.
 */
#include "engine/canvas/viewport.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/core/scene_tree.h"

namespace engine {

void Viewport::_bind_members(ClassInfo& info) { info.bind_signal("size_changed", &Viewport::size_changed); }

Viewport::~Viewport() = default;

Viewport* Viewport::of(SceneTree* tree) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  if (auto* v = dynamic_cast<Viewport*>(root->find_child(NODE_NAME, false))) return v;
  return root->add_child(std::make_unique<Viewport>());
}

Viewport* Viewport::find(const Node* node) {
  SceneTree* tree = node ? node->get_tree() : nullptr;
  if (!tree) return nullptr;
  // The cast gives null when the root child of that name is not a Viewport.
  return dynamic_cast<Viewport*>(tree->get_root()->find_child(NODE_NAME, false));
}

void Viewport::_enter_tree() {
  hook_ = get_tree()->add_hook(TreeHook::PROCESS_END, [this](double d) { run_canvas_pass(d); });
}

void Viewport::_exit_tree() {
  if (hook_) get_tree()->remove_hook(hook_);
  // Zero marks "no hook", so a second exit removes nothing.
  hook_ = 0;
}

void Viewport::set_window_size(Vector2i size) {
  // Sizes are held to at least 1 before the comparison, so 0 and 1 count as the same size and do
  // not emit twice.
  if (size.x < 1) size.x = 1;
  if (size.y < 1) size.y = 1;
  if (size == window_size_) return;
  window_size_ = size;
  size_changed.emit();
}

void Viewport::set_content_scale(ContentScaleMode mode, Vector2i size, bool integer_steps) {
  scale_mode_ = mode;
  // A size that is not positive keeps the previous one, so the divisors in
  // get_content_scale_factor() stay above zero.
  if (size.x > 0 && size.y > 0) content_size_ = size;
  integer_steps_ = integer_steps;
  size_changed.emit();
}

float Viewport::get_content_scale_factor() const {
  if (scale_mode_ == ContentScaleMode::DISABLED) return 1.0f;
  // The smaller ratio makes the whole content fit. A 1600x900 window over 640x360 content gives
  // 2.5; with integer steps it becomes 2 and the visible size is 800x450.
  float s = std::min(float(window_size_.x) / float(content_size_.x),
                     float(window_size_.y) / float(content_size_.y));
  if (integer_steps_) s = std::max(1.0f, std::floor(s));
  return s > 0 ? s : 1.0f;
}

Vector2 Viewport::get_visible_size() const {
  Vector2 w = window_size_.to_vector2();
  if (scale_mode_ == ContentScaleMode::DISABLED) return w;
  return w / get_content_scale_factor();
}

Camera2D* Viewport::get_camera() const {
  Camera2D* c = camera_.get();
  // A camera outside the tree counts as none, though camera_ still refers to it.
  return c && c->is_inside_tree() ? c : nullptr;
}

void Viewport::_set_camera(Camera2D* cam) { camera_ = cam; }

Transform2D Viewport::get_canvas_transform() const {
  Camera2D* c = get_camera();
  return c ? c->get_canvas_transform() : Transform2D();
}

Rect2 Viewport::get_visible_world_rect() const {
  Camera2D* c = get_camera();
  return c ? c->get_visible_world_rect() : get_visible_rect();
}

Color Viewport::get_canvas_tint() const {
  // The latest added modulate that is visible wins; hidden ones and empty refs are passed over.
  for (auto it = modulates_.rbegin(); it != modulates_.rend(); ++it) {
    CanvasModulate* m = it->get();
    if (m && m->is_visible_in_tree()) return m->get_color();
  }
  return Color(1, 1, 1, 1);
}

void Viewport::_add_canvas_modulate(CanvasModulate* m) { modulates_.emplace_back(m); }

void Viewport::_remove_canvas_modulate(CanvasModulate* m) {
  std::erase_if(modulates_, [m](const Ref<CanvasModulate>& r) { return !r || r.get() == m; });
}

int Viewport::add_frame_callback(Node* owner, Phase phase, std::function<void(double)> fn) {
  int id = next_id_++;
  // The owner is a raw pointer used on later frames, so the callback must be removed before the
  // owner is destroyed.
  callbacks_.push_back({id, owner, phase, std::move(fn)});
  return id;
}

void Viewport::remove_frame_callback(int id) {
  for (auto& c : callbacks_)
    if (c.id == id) {
      // Entries are blanked first because run_canvas_pass() may be walking the vector by index;
      // erasing now would shift the rest. The pass erases them when it ends.
      c.owner = nullptr;
      c.fn = nullptr;
      removed_during_run_ = true;
    }
  if (!running_) {
    std::erase_if(callbacks_, [](const Callback& c) { return !c.fn; });
    removed_during_run_ = false;
  }
}

void Viewport::run_canvas_pass(double delta) {
  running_ = true;
  for (int phase = PHASE_ANIMATE; phase <= PHASE_LAYOUT; ++phase) {
    // Callbacks added meanwhile join from the next frame.
    size_t n = callbacks_.size();
    // The count is taken again for each phase, so a callback added during PHASE_ANIMATE for
    // PHASE_CAMERA still runs in this pass.
    for (size_t i = 0; i < n; ++i) {
      if (callbacks_[i].phase != phase || !callbacks_[i].fn) continue;
      Node* owner = callbacks_[i].owner;
      if (phase != PHASE_LAYOUT && !owner->can_process()) continue;
      // Adding a callback can also reallocate the vector, which this copy outlives.
      auto fn = callbacks_[i].fn;  // the callback may remove itself
      fn(delta);
    }
  }
  running_ = false;
  if (removed_during_run_) {
    std::erase_if(callbacks_, [](const Callback& c) { return !c.fn; });
    removed_during_run_ = false;
  }
}

}  // namespace engine
