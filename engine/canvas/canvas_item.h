#pragma once

#include <memory>

#include "engine/canvas/draw_list.h"
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

class ShaderMaterial;

// Anything drawn on the canvas: visibility, modulate chains, z-order and the
// light mask, kept as plain data so the headless build holds the same state
// a window would show.
class CanvasItem : public Node {
  HT_OBJECT(CanvasItem, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info);

  void set_visible(bool v);
  bool is_visible() const { return visible_; }
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  // Visible here and in every canvas-item ancestor.
  bool is_visible_in_tree() const;
  Signal<> visibility_changed;

  void set_modulate(Color c) { modulate_ = c; }
  Color get_modulate() const { return modulate_; }
  void set_self_modulate(Color c) { self_modulate_ = c; }
  Color get_self_modulate() const { return self_modulate_; }
  // The product of every ancestor's modulate and this item's own.
  Color get_global_modulate() const;

  void set_z_index(int z) { z_index_ = z; }
  int get_z_index() const { return z_index_; }
  void set_z_as_relative(bool on) { z_relative_ = on; }
  bool is_z_relative() const { return z_relative_; }
  // Absolute z: relative items add their parents'.
  int get_effective_z_index() const;
  void set_y_sort_enabled(bool on) { y_sort_ = on; }
  bool is_y_sort_enabled() const { return y_sort_; }
  void set_light_mask(uint32_t mask) { light_mask_ = mask; }
  uint32_t get_light_mask() const { return light_mask_; }
  void set_top_level(bool on) {
    if (top_level_ == on) return;
    top_level_ = on;
    _top_level_changed();
  }
  bool is_top_level() const { return top_level_; }
  // Lit items take the light pass; unshaded ones skip it.
  void set_unshaded(bool on) { unshaded_ = on; }
  bool is_unshaded() const { return unshaded_; }

  // A shader material drawn with this item; "use parent material" takes the
  // nearest ancestor's instead.
  void set_material(std::shared_ptr<ShaderMaterial> m) { material_ = std::move(m); }
  const std::shared_ptr<ShaderMaterial>& get_material() const { return material_; }
  void set_use_parent_material(bool on) { use_parent_material_ = on; }
  bool get_use_parent_material() const { return use_parent_material_; }
  ShaderMaterial* get_effective_material() const;

  // What this item shows, in its own space. Sprites, labels, tile layers and
  // controls all draw through this, so the backend needs no list of types.
  virtual void _draw(DrawList& list) const {}
  // For an item whose parts sort one by one among y-sorted siblings (a
  // y-sorted tile layer's cells): draws them as pieces and answers true.
  // Others answer false and are drawn whole by `_draw`.
  virtual bool _draw_pieces(DrawList& list, std::vector<DrawPiece>& pieces) const { return false; }

  // The transform from this item's space to its parent's.
  virtual Transform2D get_transform() const { return {}; }
  // To canvas (world) space.
  Transform2D get_global_transform() const;
  // The parent when it is a canvas item and this item is not top-level, or null.
  CanvasItem* get_parent_item() const { return top_level_ ? nullptr : parent_item_; }
  void _parent_changed() override { parent_item_ = dynamic_cast<CanvasItem*>(get_parent()); }

 protected:
  // The global transform may now be another.
  virtual void _top_level_changed() {}

 private:
  std::shared_ptr<ShaderMaterial> material_;
  CanvasItem* parent_item_ = nullptr;  // the parent, when it is a canvas item
  Color modulate_{1, 1, 1, 1};
  Color self_modulate_{1, 1, 1, 1};
  uint32_t light_mask_ = 1;
  int z_index_ = 0;
  bool visible_ = true;
  bool z_relative_ = true;
  bool y_sort_ = false;
  bool top_level_ = false;
  bool unshaded_ = false;
  bool use_parent_material_ = false;
};

}  // namespace engine
