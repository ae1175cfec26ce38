/*
 * Keeps each control's rect in step with its anchors and offsets, and links the control to the
 * GuiManager for focus, hover and dragging. Layout runs both ways: _layout_from_anchors derives
 * the rect from anchors and offsets, while direct moves and container placement set the rect and
 * then rewrite the offsets to match. Minimum sizes feed into that layout, and a change marks the
 * control and its ancestors dirty. Theme values come from the control's own overrides, then the
 * themes up the parent chain, then the default theme.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/ui_painter.h"

namespace engine {

Control::Control() { set_name("Control"); }
Control::Control(std::string name) : CanvasItem(std::move(name)) {}
Control::~Control() = default;

void Control::_bind_members(ClassInfo& info) {
  info.bind_property("position", &Control::get_position, &Control::set_position);
  info.bind_property("size", &Control::get_size, &Control::set_size);
  info.bind_property("scale", &Control::get_scale, &Control::set_scale);
  info.bind_property("rotation", &Control::get_rotation, &Control::set_rotation);
  info.bind_property("pivot_offset", &Control::get_pivot_offset, &Control::set_pivot_offset);
  info.bind_property("global_position", &Control::get_global_position, &Control::set_global_position);
  info.bind_property("custom_minimum_size", &Control::get_custom_minimum_size,
                     &Control::set_custom_minimum_size);
  info.bind_property("tooltip_text", &Control::get_tooltip_text, &Control::set_tooltip_text);
  info.bind_method("grab_focus", &Control::grab_focus);
  info.bind_method("release_focus", &Control::release_focus);
  info.bind_method("has_focus", &Control::has_focus);
  info.bind_signal("resized", &Control::resized);
  info.bind_signal("mouse_entered", &Control::mouse_entered);
  info.bind_signal("mouse_exited", &Control::mouse_exited);
  info.bind_signal("focus_entered", &Control::focus_entered);
  info.bind_signal("focus_exited", &Control::focus_exited);
  info.bind_signal("minimum_size_changed", &Control::minimum_size_changed);
}

// --- placement ---

void Control::_parent_changed() {
  CanvasItem::_parent_changed();
  // Cached so that walks up the tree, such as the theme lookup, need no cast per step. It is null
  // under a plain node, which ends those walks there.
  parent_control_ = dynamic_cast<Control*>(get_parent());
}

// The area that anchors are fractions of: the parent control, else the viewport, else a fixed size
// while the control is outside the tree.
Rect2 Control::get_parent_anchor_rect() const {
  if (Control* p = get_parent_control()) return {Vector2(), p->get_size()};
  if (GuiManager* g = get_gui()) return g->get_viewport_rect();
  return {Vector2(), Vector2(1920, 1080)};
}

void Control::compute_offsets_from_rect() {
  Rect2 pr = get_parent_anchor_rect();
  // An offset is the distance from the anchor point to the edge. In a parent 800 wide, with both
  // side anchors at 1, a control at x 700 and 80 wide gets a left offset of -100 and a right one
  // of -20.
  offset_[SIDE_LEFT] = rect_.position.x - anchor_[SIDE_LEFT] * pr.size.x;
  offset_[SIDE_TOP] = rect_.position.y - anchor_[SIDE_TOP] * pr.size.y;
  offset_[SIDE_RIGHT] = rect_.position.x + rect_.size.x - anchor_[SIDE_RIGHT] * pr.size.x;
  offset_[SIDE_BOTTOM] = rect_.position.y + rect_.size.y - anchor_[SIDE_BOTTOM] * pr.size.y;
}

// The rect does not move here. Without keep_offset the offsets are rewritten to hold it in place;
// with it, the new anchor shows at the next layout.
void Control::set_anchor(Side side, float anchor, bool keep_offset) {
  anchor_[side] = anchor;
  if (!keep_offset) compute_offsets_from_rect();
}

void Control::set_offset(Side side, float offset) {
  offset_[side] = offset;
  _layout_from_anchors();
}

void Control::set_anchors_preset(LayoutPreset p) {
  // Edges a preset does not name stay at 0, the parent's left or top.
  float l = 0, t = 0, r = 0, b = 0;
  switch (p) {
    case PRESET_TOP_LEFT:
      break;
    case PRESET_CENTER:
      l = r = t = b = 0.5f;
      break;
    case PRESET_FULL_RECT:
      r = b = 1;
      break;
    case PRESET_TOP_WIDE:
      r = 1;
      break;
    case PRESET_BOTTOM_WIDE:
      t = b = r = 1;
      break;
    case PRESET_LEFT_WIDE:
      b = 1;
      break;
    case PRESET_RIGHT_WIDE:
      l = r = b = 1;
      break;
    case PRESET_CENTER_TOP:
      l = r = 0.5f;
      break;
    case PRESET_CENTER_BOTTOM:
      l = r = 0.5f;
      t = b = 1;
      break;
    case PRESET_TOP_RIGHT:
      l = r = 1;
      break;
    case PRESET_BOTTOM_LEFT:
      t = b = 1;
      break;
    case PRESET_BOTTOM_RIGHT:
      l = r = t = b = 1;
      break;
  }
  anchor_[SIDE_LEFT] = l;
  anchor_[SIDE_TOP] = t;
  anchor_[SIDE_RIGHT] = r;
  anchor_[SIDE_BOTTOM] = b;
  // Only the anchors change: the offsets take up the difference, so the control stays put until
  // its parent changes size.
  compute_offsets_from_rect();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset p, float margin) {
  set_anchors_preset(p);
  Vector2 ms = get_combined_minimum_size();
  Vector2 sz = rect_.size;
  // The current size is kept unless the minimum is larger, so a control that has not been sized
  // yet still gets room for its content.
  float w = std::max(ms.x, sz.x), h = std::max(ms.y, sz.y);
  // Offsets that keep the control at its size at the anchored edge or centre.
  auto span = [&](float a0, float a1, float len, float& o0, float& o1) {
    // Differing anchors stretch the control, so its length comes from the parent and len is
    // unused; the margin insets both ends.
    if (a0 != a1) {
      o0 = margin;
      o1 = -margin;
    } else if (a0 == 0.5f) {
      // Centred controls ignore the margin: a len of 200 gives offsets of -100 and 100.
      o0 = -len / 2;
      o1 = len / 2;
    } else if (a0 == 1.0f) {
      // Measured back from the far edge: a len of 200 with a margin of 10 gives -210 and -10.
      o0 = -len - margin;
      o1 = -margin;
    } else {
      o0 = margin;
      o1 = margin + len;
    }
  };
  span(anchor_[SIDE_LEFT], anchor_[SIDE_RIGHT], w, offset_[SIDE_LEFT], offset_[SIDE_RIGHT]);
  span(anchor_[SIDE_TOP], anchor_[SIDE_BOTTOM], h, offset_[SIDE_TOP], offset_[SIDE_BOTTOM]);
  _layout_from_anchors();
}

// Works out the rect from anchors and offsets and enforces the minimum size. The offsets are left
// as they are, so a control widened by its minimum can shrink back at a later layout once the
// minimum falls.
void Control::_layout_from_anchors() {
  Rect2 pr = get_parent_anchor_rect();
  Vector2 p0(anchor_[SIDE_LEFT] * pr.size.x + offset_[SIDE_LEFT],
             anchor_[SIDE_TOP] * pr.size.y + offset_[SIDE_TOP]);
  Vector2 p1(anchor_[SIDE_RIGHT] * pr.size.x + offset_[SIDE_RIGHT],
             anchor_[SIDE_BOTTOM] * pr.size.y + offset_[SIDE_BOTTOM]);
  Vector2 size = p1 - p0;
  Vector2 ms = get_combined_minimum_size();
  // Too small a rect grows toward the side its anchors grow to.
  if (size.x < ms.x) {
    float d = ms.x - size.x;
    // Anchored to the far edge, the control keeps that edge and grows backward. An x span of 780
    // to 790 with a minimum of 50 becomes 740 to 790. Centred anchors split the growth, and other
    // anchors keep the near edge.
    if (anchor_[SIDE_LEFT] == anchor_[SIDE_RIGHT] && anchor_[SIDE_LEFT] == 1.0f)
      p0.x -= d;
    else if (anchor_[SIDE_LEFT] == 0.5f && anchor_[SIDE_RIGHT] == 0.5f)
      p0.x -= d / 2;
    size.x = ms.x;
  }
  if (size.y < ms.y) {
    float d = ms.y - size.y;
    if (anchor_[SIDE_TOP] == anchor_[SIDE_BOTTOM] && anchor_[SIDE_TOP] == 1.0f)
      p0.y -= d;
    else if (anchor_[SIDE_TOP] == 0.5f && anchor_[SIDE_BOTTOM] == 0.5f)
      p0.y -= d / 2;
    size.y = ms.y;
  }
  apply_rect({p0, size});
}

void Control::apply_rect(Rect2 r) {
  // Compared before rect_ is overwritten, and emitted after, so handlers read the new size. A mere
  // move emits nothing.
  bool resized_now = !(r.size == rect_.size);
  rect_ = r;
  if (resized_now) resized.emit();
}

// The way in for containers. The rect is taken as given, with no minimum applied, and written back
// into the offsets so that a later anchor layout in the same parent area agrees with it.
void Control::_set_layout_rect(Rect2 r) {
  apply_rect(r);
  compute_offsets_from_rect();
}

void Control::set_position(Vector2 p) {
  rect_.position = p;
  compute_offsets_from_rect();
}

void Control::set_size(Vector2 s) {
  Vector2 ms = get_combined_minimum_size();
  // A request below the minimum is raised to it on each axis separately.
  s.x = std::max(s.x, ms.x);
  s.y = std::max(s.y, ms.y);
  apply_rect({rect_.position, s});
  compute_offsets_from_rect();
}

void Control::set_global_position(Vector2 p) {
  Transform2D parent;
  if (CanvasItem* pi = get_parent_item()) parent = pi->get_global_transform();
  Transform2D inv;
  // A parent scaled to zero has no inverse, so no local position can be found and the control
  // stays where it is.
  if (!parent.affine_inverse(inv)) return;
  Vector2 local = inv.xform(p);
  // The transform's origin includes the pivot shift when scaled or rotated.
  Vector2 shift = get_transform().origin - rect_.position;
  set_position(local - shift);
}

Transform2D Control::get_transform() const {
  // Scale and rotation turn about the pivot.
  Transform2D t(rotation_, scale_, 0, Vector2());
  // Chosen so that the pivot itself always maps to position plus pivot, whatever the scale or
  // rotation.
  Vector2 origin = rect_.position + pivot_ - t.basis_xform(pivot_);
  return Transform2D(t.x, t.y, origin);
}

Rect2 Control::get_global_rect() const {
  Transform2D t = get_global_transform();
  Vector2 c[4] = {t.xform({0, 0}), t.xform({rect_.size.x, 0}), t.xform({0, rect_.size.y}),
                  t.xform(rect_.size)};
  // The upright box around all four corners, so a rotated control reports more than its own area:
  // a 100 by 100 square turned by an eighth gives about 141 each way.
  Rect2 r(c[0], Vector2());
  for (int i = 1; i < 4; ++i) r = r.expand(c[i]);
  return r;
}

Transform2D Control::get_screen_transform() const {
  Transform2D g = get_global_transform();
  const CanvasItem* top = this;
  while (CanvasItem* p = top->get_parent_item()) top = p;
  // Mirrors the frame builder: inside a canvas layer the layer's transform
  // (and that of canvas items above plain nodes) applies, unless a top-level
  // item cut the chain; in the world the camera applies to everything.
  bool cut = top->is_top_level();
  Transform2D above;
  // Climbs from the topmost linked canvas item and stops at the first canvas layer. Each ancestor
  // is multiplied in on the left, since outer transforms apply last.
  for (const Node* n = top->get_parent(); n; n = n->get_parent()) {
    if (auto* layer = dynamic_cast<const CanvasLayer*>(n))
      return cut ? g : layer->get_transform() * above * g;
    if (auto* ci = dynamic_cast<const CanvasItem*>(n); ci && !cut) {
      above = ci->get_transform() * above;
      if (ci->is_top_level()) cut = true;
    }
  }
  if (Viewport* vp = Viewport::find(this)) return vp->get_canvas_transform() * g;
  return g;
}

Rect2 Control::get_screen_rect() const {
  Transform2D t = get_screen_transform();
  Vector2 c[4] = {t.xform({0, 0}), t.xform({rect_.size.x, 0}), t.xform({0, rect_.size.y}),
                  t.xform(rect_.size)};
  Rect2 r(c[0], Vector2());
  for (int i = 1; i < 4; ++i) r = r.expand(c[i]);
  return r;
}

// Returns false and leaves out untouched when the transform cannot be inverted, as with a zero
// scale; callers must check before using the point.
bool Control::to_local(Vector2 canvas_point, Vector2& out) const {
  Transform2D inv;
  if (!get_screen_transform().affine_inverse(inv)) return false;
  out = inv.xform(canvas_point);
  return true;
}

bool Control::has_point(Vector2 local) const { return Rect2(Vector2(), rect_.size).has_point(local); }

// --- drawing ---

bool Control::get_clip_rect(Rect2& out) const {
  bool clipped = false;
  Transform2D inv;
  bool have_inv = false;
  for (const Control* c = this; c; c = c->get_parent_control()) {
    if (!c->clip_contents_) continue;
    Rect2 r(Vector2(), c->rect_.size);
    if (c != this) {
      // The ancestor's rect in this control's space.
      if (!have_inv) {
        if (!get_global_transform().affine_inverse(inv)) return false;
        have_inv = true;
      }
      // Ancestor space to global, then global to this control's space.
      Transform2D t = inv * c->get_global_transform();
      Vector2 p[4] = {t.xform({0, 0}), t.xform({r.size.x, 0}), t.xform({0, r.size.y}), t.xform(r.size)};
      r = Rect2(p[0], Vector2());
      for (int i = 1; i < 4; ++i) r = r.expand(p[i]);
    }
    out = clipped ? rect_intersection(out, r) : r;
    clipped = true;
  }
  return clipped;
}

void Control::_draw(DrawList& list) const {
  Rect2 clip;
  bool clipped = get_clip_rect(clip);
  UiPainter p(list, clip, clipped);
  // Wholly clipped controls draw nothing (their children decide for themselves).
  if (clipped && !p.visible(Rect2(Vector2(), rect_.size).grow(8))) return;
  _draw_ui(p);
}

void Control::draw_focus_ring(UiPainter& p, Rect2 around, float grow) const {
  if (!is_focus_visible()) return;
  p.style_box(*get_theme_stylebox("focus"), around.grow(grow));
}

bool Control::is_focus_visible() const {
  GuiManager* g = GuiManager::find(this);
  // Owning the focus is not enough: the manager must also be showing it.
  return g && g->get_focus_owner() == this && g->is_focus_visible();
}

// --- minimum size ---

void Control::set_custom_minimum_size(Vector2 s) {
  // Setting the same size again would otherwise mark the whole ancestor chain dirty for nothing.
  if (s == custom_min_) return;
  custom_min_ = s;
  update_minimum_size();
}

Vector2 Control::get_combined_minimum_size() const {
  // While dirty, the size is asked for anew on each call, as this const read does not fill the
  // cache. The larger value wins per axis: an own (80, 20) with a custom (100, 10) gives (100,
  // 20).
  Vector2 own = min_dirty_ ? get_minimum_size() : cached_min_;
  return {std::max(own.x, custom_min_.x), std::max(own.y, custom_min_.y)};
}

void Control::update_minimum_size() {
  min_dirty_ = true;
  // Containers above re-sort; their minimum may have moved too.
  for (Control* p = get_parent_control(); p; p = p->get_parent_control()) p->min_dirty_ = true;
  minimum_size_changed.emit();
}

// The flag and stretch setters store and announce; they move nothing themselves.
void Control::set_h_size_flags(int f) {
  h_flags_ = f;
  size_flags_changed.emit();
}
void Control::set_v_size_flags(int f) {
  v_flags_ = f;
  size_flags_changed.emit();
}
void Control::set_stretch_ratio(float r) {
  stretch_ratio_ = r;
  size_flags_changed.emit();
}

// --- pointer and focus ---

GuiManager* Control::get_gui() const { return is_inside_tree() ? GuiManager::of(get_tree()) : nullptr; }

bool Control::is_hovered() const {
  GuiManager* g = GuiManager::find(this);
  return g && g->get_hovered() == this;
}

void Control::set_focus_mode(FocusMode m) {
  focus_mode_ = m;
  // A control that can no longer take focus must not go on holding it.
  if (m == FocusMode::NONE && has_focus()) release_focus();
}

bool Control::can_take_focus(bool keyboard) const {
  if (!is_inside_tree() || !is_visible_in_tree()) return false;
  // Keyboard focus needs mode ALL, while the pointer accepts any mode but NONE.
  return keyboard ? focus_mode_ == FocusMode::ALL : focus_mode_ != FocusMode::NONE;
}

void Control::grab_focus() {
  // The tree check has to come first: get_gui() is null outside the tree and is used unchecked
  // below.
  if (focus_mode_ == FocusMode::NONE || !is_inside_tree()) return;
  get_gui()->set_focus(this);
}

void Control::release_focus() {
  if (GuiManager* g = GuiManager::find(this)) g->release_focus(this);
}

bool Control::has_focus() const {
  GuiManager* g = GuiManager::find(this);
  return g && g->get_focus_owner() == this;
}

void Control::_notify_focus(bool entered) {
  if (entered)
    focus_entered.emit();
  else
    focus_exited.emit();
}

void Control::_notify_mouse(bool entered) {
  if (entered)
    mouse_entered.emit();
  else
    mouse_exited.emit();
}

void Control::accept_event() {
  // Marks the event as taken both on this control and for the whole tree, so input handling beyond
  // the GUI can see it too.
  accepted_ = true;
  if (SceneTree* t = get_tree()) t->set_input_as_handled();
}

void Control::_dispatch_gui_input(const GuiEvent& event) {
  // The handler may destroy this control, for instance a button that closes its own panel. The
  // reference then tests false, and the gui_input member is not touched.
  Ref<Control> self(this);
  _gui_input(event);
  if (self) gui_input.emit(event);
}

void Control::_enter_tree() {
  if (GuiManager* g = GuiManager::find(this)) g->_control_entered(this);
}

void Control::_exit_tree() {
  if (GuiManager* g = GuiManager::find(this)) g->_control_exiting(this);
}

void Control::_top_level_changed() {
  // Top-level controls lay out from the window: a root of their own.
  if (is_inside_tree())
    if (GuiManager* g = GuiManager::find(this)) g->_control_entered(this);
}

// --- look ---

std::string Control::theme_type() const {
  return theme_type_.empty() ? std::string(get_class()) : theme_type_;
}

void Control::add_theme_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> box) {
  style_overrides_[name] = std::move(box);
  update_minimum_size();
}
// A colour cannot change the minimum size, so unlike the other overrides this one triggers no
// update.
void Control::add_theme_color_override(const std::string& name, Color c) { color_overrides_[name] = c; }
void Control::add_theme_constant_override(const std::string& name, int v) {
  constant_overrides_[name] = v;
  update_minimum_size();
}
void Control::add_theme_font_size_override(const std::string& name, int v) {
  font_size_overrides_[name] = v;
  update_minimum_size();
}

template <class T, class F>
bool Control::lookup_theme(const std::string& name, F get, T& out) const {
  // The class chain, most derived first, with the type variation in front.
  // Looked up several times per control per frame: no allocation here.
  const char* types[16];
  size_t n = 0;
  if (!theme_type_.empty()) types[n++] = theme_type_.c_str();
  for (const ClassInfo* ci = &get_class_info(); ci && n < 16; ci = ci->parent()) {
    types[n++] = ci->name();
    // Classes above Control are not searched.
    if (std::string_view(ci->name()) == "Control") break;
  }
  // Distance beats type: each theme is tried with the full type list before moving to the parent.
  // For a ColorWheel, a near theme that only has a Control entry wins over a farther one with a
  // ColorWheel entry.
  for (const Control* c = this; c; c = c->parent_control_) {
    if (!c->theme_) continue;
    for (size_t i = 0; i < n; ++i)
      if (get(*c->theme_, types[i], name, out)) return true;
  }
  for (size_t i = 0; i < n; ++i)
    if (get(Theme::get_default(), types[i], name, out)) return true;
  return false;
}

std::shared_ptr<StyleBox> Control::get_theme_stylebox(const std::string& name) const {
  auto it = style_overrides_.find(name);
  if (it != style_overrides_.end()) return it->second;
  std::shared_ptr<StyleBox> out;
  lookup_theme(
      name,
      [](const Theme& th, std::string_view t, const std::string& n, std::shared_ptr<StyleBox>& o) {
        // Asking first lets a theme without the entry pass the search on to the next type or
        // theme.
        if (!th.has_stylebox(t, n)) return false;
        o = th.get_stylebox(t, n);
        return true;
      },
      out);
  if (!out) {
    // One empty box is shared by all callers, so a name found nowhere still gives something to
    // dereference, as draw_focus_ring does. Treat it as read-only.
    static const std::shared_ptr<StyleBox> empty = std::make_shared<StyleBoxEmpty>();
    return empty;
  }
  return out;
}

Color Control::get_theme_color(const std::string& name) const {
  auto it = color_overrides_.find(name);
  if (it != color_overrides_.end()) return it->second;
  // The fallback when neither an override nor a theme has the name; the constant and font size
  // getters below likewise start from 0 and 16.
  Color out(1, 1, 1, 1);
  lookup_theme(
      name,
      [](const Theme& th, std::string_view t, const std::string& n, Color& o) {
        return th.get_color(t, n, o);
      },
      out);
  return out;
}

int Control::get_theme_constant(const std::string& name) const {
  auto it = constant_overrides_.find(name);
  if (it != constant_overrides_.end()) return it->second;
  int out = 0;
  lookup_theme(
      name,
      [](const Theme& th, std::string_view t, const std::string& n, int& o) {
        return th.get_constant(t, n, o);
      },
      out);
  return out;
}

int Control::get_theme_font_size(const std::string& name) const {
  auto it = font_size_overrides_.find(name);
  if (it != font_size_overrides_.end()) return it->second;
  int out = 16;
  lookup_theme(
      name,
      [](const Theme& th, std::string_view t, const std::string& n, int& o) {
        return th.get_font_size(t, n, o);
      },
      out);
  return out;
}

Vector2 Control::measure_text(std::string_view text, int font_size) const {
  if (GuiManager* g = GuiManager::find(this)) return g->measure_text(text, font_size);
  // Without a manager only an estimate is available, so text may measure differently once the
  // control is in the tree.
  return GuiManager::estimate_text_size(text, font_size);
}

// --- drag and drop ---

Variant Control::_get_drag_data(Vector2 local) { return fwd_get_ ? fwd_get_(local) : Variant(); }
bool Control::_can_drop_data(Vector2 local, const Variant& data) {
  return fwd_can_ ? fwd_can_(local, data) : false;
}
void Control::_drop_data(Vector2 local, const Variant& data) {
  if (fwd_drop_) fwd_drop_(local, data);
}

void Control::set_drag_forwarding(std::function<Variant(Vector2)> get,
                                  std::function<bool(Vector2, const Variant&)> can,
                                  std::function<void(Vector2, const Variant&)> drop) {
  // All three are replaced together, so an empty function clears that hook's forwarding.
  fwd_get_ = std::move(get);
  fwd_can_ = std::move(can);
  fwd_drop_ = std::move(drop);
}

void Control::set_drag_preview(std::unique_ptr<Control> preview) {
  // Ownership passes to the manager; outside the tree there is none, and the preview is destroyed
  // on return.
  if (GuiManager* g = get_gui()) g->_set_drag_preview(std::move(preview));
}

void Control::force_drag(const Variant& data, std::unique_ptr<Control> preview) {
  if (GuiManager* g = get_gui()) g->start_drag(this, data, std::move(preview));
}

bool Control::is_drag_successful() const {
  GuiManager* g = GuiManager::find(this);
  return g && g->is_drag_successful();
}

}  // namespace engine
