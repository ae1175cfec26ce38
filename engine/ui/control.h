#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/canvas/canvas_item.h"
#include "engine/core/variant.h"
#include "engine/ui/gui_event.h"
#include "engine/ui/theme.h"

namespace engine {

class GuiManager;
class UiPainter;

enum Side : uint8_t { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

// A rectangle of the user interface: placed by anchors and offsets inside
// its parent control (or the window), or by the container it sits in; it
// takes pointer and key input through the tree's GuiManager.
class Control : public CanvasItem {
  HT_OBJECT(Control, CanvasItem)
 public:
  Control();
  explicit Control(std::string name);
  ~Control() override;
  static void _bind_members(ClassInfo& info);

  enum SizeFlags : uint8_t {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8
  };
  enum class MouseFilter : uint8_t { STOP, PASS, IGNORE };
  enum class FocusMode : uint8_t { NONE, CLICK, ALL };
  enum class CursorShape : uint8_t { ARROW, IBEAM, POINTING_HAND, CROSS, MOVE, DRAG, FORBIDDEN };
  enum LayoutPreset : uint8_t {
    PRESET_TOP_LEFT,
    PRESET_CENTER,
    PRESET_FULL_RECT,
    PRESET_TOP_WIDE,
    PRESET_BOTTOM_WIDE,
    PRESET_LEFT_WIDE,
    PRESET_RIGHT_WIDE,
    PRESET_CENTER_TOP,
    PRESET_CENTER_BOTTOM,
    PRESET_TOP_RIGHT,
    PRESET_BOTTOM_LEFT,
    PRESET_BOTTOM_RIGHT
  };

  // --- placement ---
  void set_anchor(Side side, float anchor, bool keep_offset = false);
  float get_anchor(Side side) const { return anchor_[side]; }
  void set_offset(Side side, float offset);
  float get_offset(Side side) const { return offset_[side]; }
  // Sets anchors and makes the offsets keep the current minimum size there.
  void set_anchors_preset(LayoutPreset preset);
  void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0);
  // Position in the parent control's space (before scale), size, rect.
  void set_position(Vector2 p);
  Vector2 get_position() const { return rect_.position; }
  void set_size(Vector2 s);
  Vector2 get_size() const { return rect_.size; }
  Rect2 get_rect() const { return rect_; }
  void set_global_position(Vector2 p);
  Vector2 get_global_position() const { return get_global_transform().origin; }
  // The bounding rect in canvas space (scale and rotation included).
  Rect2 get_global_rect() const;
  void set_scale(Vector2 s) { scale_ = s; }
  Vector2 get_scale() const { return scale_; }
  void set_rotation(float r) { rotation_ = r; }
  float get_rotation() const { return rotation_; }
  void set_pivot_offset(Vector2 p) { pivot_ = p; }
  Vector2 get_pivot_offset() const { return pivot_; }
  Transform2D get_transform() const override;
  // This control's space to the canvas the pointer moves on: its canvas
  // layer's offset and scale (or the camera, for controls in the world)
  // over the global transform, as the canvas draws it.
  Transform2D get_screen_transform() const;
  // The bounding rect on that canvas.
  Rect2 get_screen_rect() const;
  // Canvas point (as get_screen_transform) to this control's space; false
  // when the transform collapses.
  bool to_local(Vector2 canvas_point, Vector2& out) const;
  // Containers place their children with this.
  void _set_layout_rect(Rect2 r);

  // --- minimum size and size flags ---
  void set_custom_minimum_size(Vector2 s);
  Vector2 get_custom_minimum_size() const { return custom_min_; }
  // What the control itself needs (text, style margins, children for containers).
  virtual Vector2 get_minimum_size() const { return {}; }
  // The larger of the custom and the own minimum, as of the last layout pass.
  Vector2 get_combined_minimum_size() const;
  // Tells the layout pass the own minimum may have moved.
  void update_minimum_size();
  void set_h_size_flags(int f);
  int get_h_size_flags() const { return h_flags_; }
  void set_v_size_flags(int f);
  int get_v_size_flags() const { return v_flags_; }
  void set_stretch_ratio(float r);
  float get_stretch_ratio() const { return stretch_ratio_; }
  void set_clip_contents(bool on) { clip_contents_ = on; }
  bool is_clipping_contents() const { return clip_contents_; }

  // --- pointer ---
  void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
  MouseFilter get_mouse_filter() const { return mouse_filter_; }
  void set_default_cursor_shape(CursorShape c) { cursor_ = c; }
  CursorShape get_default_cursor_shape() const { return cursor_; }
  virtual CursorShape get_cursor_shape(Vector2 local) const { return cursor_; }
  // Whether a point of this control's space hits it.
  virtual bool has_point(Vector2 local) const;
  bool is_hovered() const;

  // --- focus ---
  void set_focus_mode(FocusMode m);
  FocusMode get_focus_mode() const { return focus_mode_; }
  void grab_focus();
  void release_focus();
  bool has_focus() const;
  void set_focus_neighbor(Side side, NodePath path) { focus_neighbor_[side] = std::move(path); }
  const NodePath& get_focus_neighbor(Side side) const { return focus_neighbor_[side]; }
  void set_focus_next(NodePath p) { focus_next_ = std::move(p); }
  void set_focus_previous(NodePath p) { focus_previous_ = std::move(p); }
  const NodePath& get_focus_next() const { return focus_next_; }
  const NodePath& get_focus_previous() const { return focus_previous_; }
  // Visible, in the tree, focus mode not NONE.
  bool can_take_focus(bool keyboard) const;

  void set_tooltip_text(std::string t) { tooltip_ = std::move(t); }
  const std::string& get_tooltip_text() const { return tooltip_; }
  virtual std::string get_tooltip(Vector2 local) const { return tooltip_; }

  // --- look ---
  void set_theme(std::shared_ptr<Theme> t) { theme_ = std::move(t); }
  const std::shared_ptr<Theme>& get_theme() const { return theme_; }
  // The type whose theme items this control reads; its class by default.
  void set_theme_type_variation(std::string t) { theme_type_ = std::move(t); }
  void add_theme_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> box);
  void add_theme_color_override(const std::string& name, Color c);
  void add_theme_constant_override(const std::string& name, int v);
  void add_theme_font_size_override(const std::string& name, int v);
  void remove_theme_stylebox_override(const std::string& name) { style_overrides_.erase(name); }
  // Override, then the nearest ancestor theme, then the default theme; for
  // each theme the class chain (Button, then BaseButton, Control).
  std::shared_ptr<StyleBox> get_theme_stylebox(const std::string& name) const;
  Color get_theme_color(const std::string& name) const;
  int get_theme_constant(const std::string& name) const;
  int get_theme_font_size(const std::string& name = "font_size") const;
  // Width and height of a single line of `text` at `font_size`.
  Vector2 measure_text(std::string_view text, int font_size) const;

  // --- drawing ---
  // Works out the clip (this control's and its clipping ancestors' rects)
  // and hands a painter to _draw_ui. Controls draw in local space.
  void _draw(DrawList& list) const final;
  virtual void _draw_ui(UiPainter& p) const {}
  // Whether focus should be shown (keyboard navigation put it here).
  bool is_focus_visible() const;
  // The local rect where drawing still shows, or false when nothing clips.
  bool get_clip_rect(Rect2& out) const;

  // --- drag and drop (override, or forward to functions) ---
  virtual Variant _get_drag_data(Vector2 local);
  virtual bool _can_drop_data(Vector2 local, const Variant& data);
  virtual void _drop_data(Vector2 local, const Variant& data);
  void set_drag_forwarding(std::function<Variant(Vector2)> get,
                           std::function<bool(Vector2, const Variant&)> can,
                           std::function<void(Vector2, const Variant&)> drop);
  // During _get_drag_data: the control drawn under the pointer while dragging.
  void set_drag_preview(std::unique_ptr<Control> preview);
  void force_drag(const Variant& data, std::unique_ptr<Control> preview);
  bool is_drag_successful() const;
  // Every control in the tree is told when a drag begins and ends.
  virtual void _drag_begin() {}
  virtual void _drag_end(bool successful) {}

  // --- input ---
  // Pointer events arrive in local space; keys when focused. Accept to stop
  // the event reaching parents and unhandled-input callbacks.
  virtual void _gui_input(const GuiEvent& event) {}
  void accept_event();
  // Called by the router; the virtual, then the signal.
  void _dispatch_gui_input(const GuiEvent& event);

  GuiManager* get_gui() const;
  // The nearest Control ancestor (not past a top-level control), or null.
  Control* get_parent_control() const { return is_top_level() ? nullptr : parent_control_; }
  void _parent_changed() override;
  // The rect that anchors refer to: the parent control's size or the window's.
  Rect2 get_parent_anchor_rect() const;

  Signal<> resized;
  Signal<> minimum_size_changed;
  Signal<> size_flags_changed;
  Signal<> mouse_entered;
  Signal<> mouse_exited;
  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<const GuiEvent&> gui_input;

  // --- internals for the layout pass and the router ---
  virtual void _notify_focus(bool entered);
  // Text fields: while one has the focus, typed keys are no game actions.
  virtual bool _takes_text_keys() const { return false; }
  virtual void _notify_mouse(bool entered);
  virtual void _notify_theme_changed() {}
  // Overrides call these first: the manager keeps the controls that lay
  // out from the window (no parent control) as they come and go.
  void _enter_tree() override;
  void _exit_tree() override;
  // Positions from anchors and offsets; containers then place their children.
  void _layout_from_anchors();
  virtual void _layout_children() {}
  // Containers place their children; the others' children follow anchors.
  virtual bool _sorts_children() const { return false; }
  // Step of the layout pass: recompute minimum sizes bottom-up.
  void _cache_minimum_size(Vector2 own) {
    cached_min_ = own;
    min_dirty_ = false;
  }
  bool _is_min_dirty() const { return min_dirty_; }
  bool _is_accepted() const { return accepted_; }
  void _clear_accepted() { accepted_ = false; }

 protected:
  void _top_level_changed() override;
  // The theme's "focus" box around the rect, when the focus is visible here.
  void draw_focus_ring(UiPainter& p, Rect2 around, float grow = 3) const;
  // Sets the rect without touching anchors; emits resized when it changed.
  void apply_rect(Rect2 r);
  std::string theme_type() const;

 private:
  friend class GuiManager;
  void compute_offsets_from_rect();
  template <class T, class F>
  bool lookup_theme(const std::string& name, F get, T& out) const;

  Rect2 rect_;
  float anchor_[4] = {0, 0, 0, 0};
  float offset_[4] = {0, 0, 0, 0};
  Vector2 scale_{1, 1};
  Vector2 pivot_;
  float rotation_ = 0;
  Vector2 custom_min_;
  Vector2 cached_min_;
  int h_flags_ = SIZE_FILL, v_flags_ = SIZE_FILL;
  float stretch_ratio_ = 1;
  bool clip_contents_ = false;
  bool min_dirty_ = true;
  bool accepted_ = false;
  // The parent when it is a control (top-level or not), kept as it changes.
  Control* parent_control_ = nullptr;
  // Whether the tree's manager holds this control as a layout root.
  bool layout_root_ = false;
  MouseFilter mouse_filter_ = MouseFilter::STOP;
  CursorShape cursor_ = CursorShape::ARROW;
  FocusMode focus_mode_ = FocusMode::NONE;
  NodePath focus_neighbor_[4];
  NodePath focus_next_, focus_previous_;
  std::string tooltip_;
  std::shared_ptr<Theme> theme_;
  std::string theme_type_;
  std::map<std::string, std::shared_ptr<StyleBox>, std::less<>> style_overrides_;
  std::map<std::string, Color, std::less<>> color_overrides_;
  std::map<std::string, int, std::less<>> constant_overrides_;
  std::map<std::string, int, std::less<>> font_size_overrides_;
  std::function<Variant(Vector2)> fwd_get_;
  std::function<bool(Vector2, const Variant&)> fwd_can_;
  std::function<void(Vector2, const Variant&)> fwd_drop_;
};

}  // namespace engine
