/*
 * Routes decoded input to controls, remembers which one is hovered, captured, focused or dragged
 * from, and lays out the control tree at the end of each process step. Pointer events go to the
 * topmost control hit or the one holding the press, keys to the focused one, and both climb to
 * parent controls until something stops them. Layout, hit testing and focus order all start from a
 * registry of layout roots, the controls without a parent control. Callbacks may free controls at
 * many points, so Refs are tested again after them.
 */
#include "engine/ui/gui_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/font.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/ui/text_label.h"
#include "engine/core/utf8.h"

namespace engine {

namespace {
// Open popups are hit before anything else, the newest first.
constexpr int POPUP_LAYER = 1 << 20;
}  // namespace

// Reader, action factory and tooltip factory get defaults here. Their users test them first:
// without a reader input is dropped, without an action factory nothing is raised, and without a
// tooltip factory only the tooltip's text and owner are recorded.
GuiManager::GuiManager()
    : Node(NODE_NAME), reader_(read_input_event), clipboard_(std::make_unique<MemoryClipboard>()) {
  make_action_ = [](const std::string& action, bool pressed) -> std::unique_ptr<InputEvent> {
    return std::make_unique<InputEventAction>(action, pressed);
  };
  make_tooltip_ = [](const std::string& text) -> std::unique_ptr<Control> {
    auto label = std::make_unique<TextLabel>("Tooltip");
    label->set_theme_type_variation("TooltipLabel");
    label->set_text(text);
    return label;
  };
}
GuiManager::~GuiManager() = default;

void GuiManager::_bind_members(ClassInfo& info) {
  info.bind_signal("size_changed", &GuiManager::size_changed);
  info.bind_signal("drag_ended", &GuiManager::drag_ended);
}

// Makes the manager under the root on first use; find() below only looks it up and also wants it
// inside the tree.
GuiManager* GuiManager::of(SceneTree* tree) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  if (auto* g = dynamic_cast<GuiManager*>(root->find_child(NODE_NAME, false))) return g;
  return root->add_child(std::make_unique<GuiManager>());
}

GuiManager* GuiManager::find(const Node* node) {
  SceneTree* tree = node ? node->get_tree() : nullptr;
  if (!tree) return nullptr;
  auto* g = dynamic_cast<GuiManager*>(tree->get_root()->find_child(NODE_NAME, false));
  return g && g->is_inside_tree() ? g : nullptr;
}

// The handlers and the hook set here capture this, so _exit_tree has to take them back.
void GuiManager::_enter_tree() {
  SceneTree* tree = get_tree();
  tree->set_gui_input_handler([this](InputEvent& e) { route_input(e); });
  tree->set_text_entry_query([this] {
    Control* f = focus_.get();
    return f && f->_takes_text_keys() && f->is_visible_in_tree();
  });
  // Controls that came before the manager (it is made on first use).
  std::vector<Node*> stack{tree->get_root()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (kind_of(n) & CONTROL) {
      auto* c = static_cast<Control*>(n);
      if (c->is_inside_tree()) _control_entered(c);
    }
    // Pushed last to first so that children come off the stack in tree order, which registers the
    // roots already sorted for gather_roots.
    for (int i = n->get_child_count(); i-- > 0;) stack.push_back(n->get_child(i));
  }
  // Layout runs before the tooltip, so the hovered control is asked through its up-to-date
  // transform.
  hook_ = tree->add_hook(TreeHook::PROCESS_END, [this](double d) {
    layout();
    process_tooltip(d);
  });
  // The controls see the canvas size the game sees.
  Viewport* vp = Viewport::of(tree);
  set_viewport_size(vp->get_visible_size());
  vp->size_changed.connect(this, [this, vp] { set_viewport_size(vp->get_visible_size()); });
  // Holds drag previews and tooltips. It is built only if there is none yet, so entering the tree
  // again reuses it, and IGNORE keeps it from catching the pointer over the whole window.
  if (!overlay_) {
    auto overlay = std::make_unique<Control>("Overlay");
    overlay->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto layer = std::make_unique<CanvasLayer>("OverlayLayer");
    layer->set_layer(OVERLAY_LAYER);
    overlay_ = add_child(std::move(layer))->add_child(std::move(overlay));
  }
}

void GuiManager::_exit_tree() {
  SceneTree* tree = get_tree();
  tree->set_gui_input_handler(nullptr);
  tree->set_text_entry_query(nullptr);
  if (hook_) tree->remove_hook(hook_);
  hook_ = 0;
  // The flag must go along with the registry: _control_entered skips a control that still has it
  // set, which would then never be registered again.
  for (Root& r : roots_) r.control->layout_root_ = false;
  roots_.clear();
  shown_roots_.clear();
}

void GuiManager::set_viewport_size(Vector2 size) {
  // Clamped before the comparison, so a change from 0 by 0 to 1 by 1 emits nothing.
  size.x = std::max(size.x, 1.0f);
  size.y = std::max(size.y, 1.0f);
  if (size == viewport_size_) return;
  viewport_size_ = size;
  size_changed.emit();
}

// Needs no font: 0.6 of the font size per code point and 1.25 per line. "ab", newline, "abcd" at
// size 16 gives 4 * 16 * 0.6 = 38.4, rounded up to 39, by 2 * 16 * 1.25 = 40.
Vector2 GuiManager::estimate_text_size(std::string_view text, int font_size) {
  size_t longest = 0, line = 0, lines = 1;
  for (char32_t c : utf8_to_u32(text)) {
    if (c == U'\n') {
      ++lines;
      line = 0;
      continue;
    }
    longest = std::max(longest, ++line);
  }
  return {std::ceil(float(longest) * float(font_size) * 0.6f),
          std::ceil(float(lines) * float(font_size) * 1.25f)};
}

Vector2 GuiManager::font_text_size(std::string_view text, int font_size) {
  const Font& font = Font::get(false);
  float widest = 0;
  int lines = 1;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    // On the last line nl is npos, and substr cuts the oversized count down to what is left. Empty
    // text still counts as one line, and a trailing newline adds another.
    widest = std::max(widest, font.get_string_width(text.substr(start, nl - start), font_size));
    if (nl == std::string_view::npos) break;
    ++lines;
    start = nl + 1;
  }
  return {std::ceil(widest), float(lines) * font.get_line_height(font_size)};
}

Vector2 GuiManager::measure_text(std::string_view text, int font_size) const {
  if (measurer_) return measurer_(text, font_size);
  // The size comes first and its digits cannot contain the bar, so different pairs never share a
  // key: size 1 with "2|a" gives "1|2|a", size 12 with "a" gives "12|a". A custom measurer
  // bypasses this cache.
  std::string key = std::to_string(font_size);
  key += '|';
  key += text;
  auto it = measured_.find(key);
  if (it != measured_.end()) return it->second;
  // The whole cache is dropped once it passes 8192 entries, which bounds its memory without
  // tracking the age of entries.
  if (measured_.size() > 8192) measured_.clear();
  Vector2 size = font_text_size(text, font_size);
  measured_.emplace(std::move(key), size);
  return size;
}

// --- hit testing ---

uint8_t GuiManager::kind_of(const Node* n) const {
  // Works out the kind once per dynamic class. A small table indexed by the type_info address
  // answers first, then the map, and only a class seen for the first time pays for the casts.
  const std::type_info* type = &typeid(*n);
  KindSlot& slot = kind_slots_[(reinterpret_cast<uintptr_t>(type) >> 4) % std::size(kind_slots_)];
  if (slot.type == type) return slot.kind;
  auto [it, added] = kinds_.try_emplace(type, PLAIN);
  if (added) {
    // Control is tested before CanvasItem because it is one too; it gets both bits, so tests for
    // ITEM also match controls.
    if (dynamic_cast<const Control*>(n))
      it->second = ITEM | CONTROL;
    else if (dynamic_cast<const CanvasItem*>(n))
      it->second = ITEM;
    else if (dynamic_cast<const CanvasLayer*>(n))
      it->second = LAYER;
  }
  // Classes that share a slot evict each other, but the map keeps both answers.
  slot = {type, it->second};
  return it->second;
}

// Later popups get higher numbers and so lie on top. INT_MIN means that the control is no open
// popup.
int GuiManager::popup_layer(const Control* c) const {
  for (size_t i = 0; i < popups_.size(); ++i)
    if (popups_[i].get() == c) return POPUP_LAYER + int(i);
  return INT_MIN;
}

// A hidden control cuts off its whole subtree. One with the IGNORE filter is left out itself, but
// its children can still be hit. An open popup raises its own layer and that of the controls
// walked below it.
void GuiManager::collect(Control* c, int layer, std::vector<Hit>& out) const {
  if (!c->is_visible()) return;
  if (!popups_.empty())
    if (int p = popup_layer(c); p != INT_MIN) layer = p;
  if (c->get_mouse_filter() != Control::MouseFilter::IGNORE)
    out.push_back({c, layer, c->get_effective_z_index(), c->_order_key()});
  // Children that are no control, or top-level ones, lie under roots of
  // their own, walked from the registry.
  for (int i = 0, n = c->get_child_count(); i < n; ++i) {
    Node* child = c->get_child(i);
    if (!(kind_of(child) & CONTROL)) continue;
    auto* cc = static_cast<Control*>(child);
    if (cc->is_top_level()) continue;
    collect(cc, layer, out);
  }
}

// Collects every candidate, sorts them from bottom to top, and returns the first from the top that
// contains the point and is not clipped there. Layer outranks z: layer 1 with z 0 lies above layer
// 0 with z 5.
Control* GuiManager::find_control_at(Vector2 point) const {
  if (!is_inside_tree()) return nullptr;
  std::vector<const Root*> roots;
  gather_roots(true, true, roots);
  std::vector<Hit> hits;
  for (const Root* r : roots) collect(r->control, root_layer(*r), hits);
  // Layers, then z, then tree order (the later drawn on top).
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.z != b.z) return a.z < b.z;
    return a.order < b.order;
  });
  for (size_t i = hits.size(); i-- > 0;) {
    Control* c = hits[i].control;
    if (c->is_queued_for_deletion()) continue;
    Vector2 local;
    if (!c->to_local(point, local) || !c->has_point(local)) continue;
    // Any clipping ancestor must hold the point too.
    bool clipped = false;
    // get_parent_control is null for a top-level control, so such a control escapes the clipping
    // of those around it. When a candidate is clipped, the search goes on to whatever lies beneath
    // it.
    for (Control* p = c->get_parent_control(); p; p = p->get_parent_control()) {
      if (!p->is_clipping_contents()) continue;
      Vector2 pl;
      if (!p->to_local(point, pl) || !Rect2(Vector2(), p->get_size()).has_point(pl)) {
        clipped = true;
        break;
      }
    }
    if (!clipped) return c;
  }
  return nullptr;
}

Control::CursorShape GuiManager::get_cursor_shape() const {
  if (dragging_) return drop_target_ ? Control::CursorShape::DRAG : Control::CursorShape::FORBIDDEN;
  // The control holding the press decides before the hovered one, so the shape stays the same when
  // the pointer slides off during a press.
  Control* c = captured_ ? captured_.get() : hovered_.get();
  if (!c) return Control::CursorShape::ARROW;
  Vector2 local;
  c->to_local(mouse_pos_, local);
  return c->get_cursor_shape(local);
}

// --- routing ---

void GuiManager::route_input(InputEvent& event) {
  if (!reader_) return;
  GuiEvent ev;
  if (!reader_(event, ev)) return;
  // Action queries go through this pointer. It refers to the caller's event, so a GuiEvent kept
  // beyond the dispatch must not use it.
  ev.source = &event;
  route_gui_event(ev);
}

void GuiManager::update_hover(Control* c) {
  if (hovered_.get() == c) return;
  Ref<Control> old = hovered_;
  // The new state is stored before any callback runs, so callbacks see the new hover, and the
  // tooltip delay starts over.
  hovered_ = c;
  hover_time_ = 0;
  if (tooltip_visible_) {
    tooltip_visible_ = false;
    if (tooltip_) tooltip_->hide();
  }
  if (old) old->_notify_mouse(false);
  // The exit callback may have moved the hover on or freed c; the comparison then fails and c is
  // not touched.
  if (c && hovered_.get() == c) c->_notify_mouse(true);
}

void GuiManager::send_pointer(Control* target, GuiEvent& event, bool bubble) {
  SceneTree* tree = get_tree();
  Vector2 canvas_pos = event.position;
  for (Ref<Control> c = target; c;) {
    Control* cur = c.get();
    if (cur->get_mouse_filter() != Control::MouseFilter::IGNORE) {
      // Each control gets its own copy, converted from the canvas position, so conversions do not
      // pile up while the event climbs.
      GuiEvent local = event;
      if (!cur->to_local(canvas_pos, local.position)) break;
      Vector2 zero;
      cur->to_local(canvas_pos - event.relative, zero);
      // The difference of two converted points carries scale and rotation but no translation:
      // under a scale of 2, a move of 10 on the canvas becomes 5 here.
      local.relative = local.position - zero;
      cur->_clear_accepted();
      cur->_dispatch_gui_input(local);
      // The Ref empties when the callback freed the control, and cur must then not be read.
      if (!c) break;
      if (cur->_is_accepted()) break;
      // The wheel goes on past controls that stop the pointer, so a list of
      // buttons still scrolls; whoever uses it accepts it.
      if (cur->get_mouse_filter() == Control::MouseFilter::STOP && !event.is_wheel()) {
        tree->set_input_as_handled();
        break;
      }
    }
    // A control with the IGNORE filter is skipped, not a barrier: its parent still gets the event.
    // A top-level control ends the climb.
    if (!bubble || cur->is_top_level()) break;
    c = cur->get_parent_control();
  }
}

void GuiManager::route_gui_event(GuiEvent& ev) {
  // Empties if a callback frees the manager; it is tested after the release dispatch and after a
  // drag may have begun, before members are read again.
  Ref<GuiManager> self(this);
  switch (ev.kind) {
    case GuiEvent::Kind::MOUSE_BUTTON: {
      mouse_pos_ = ev.position;
      if (ev.is_wheel()) {
        // The wheel acts on its press only and leaves capture, focus and popups alone.
        if (!ev.pressed) return;
        if (Control* t = find_control_at(ev.position)) send_pointer(t, ev, true);
        return;
      }
      // Button 3 gives 1 << 2 = 4; button 0 has no bit.
      uint32_t bit = ev.button > 0 ? 1u << (ev.button - 1) : 0;
      if (ev.pressed) {
        button_mask_ |= bit;
        // Further presses are swallowed during a drag, but their bit is already recorded, so the
        // mask stays true for the releases to come.
        if (dragging_) {
          get_tree()->set_input_as_handled();
          return;
        }
        // Popups close before the hit test, so the same press reaches the control that was beneath
        // them.
        close_popups_outside(ev.position);
        // With one button already down, a second goes to the control holding the first, wherever
        // the pointer is.
        if (captured_) {
          send_pointer(captured_.get(), ev, true);
          return;
        }
        Control* t = find_control_at(ev.position);
        if (!t) return;
        // Capture lasts until the last button is up. It is set before the hover and focus
        // callbacks, which may remove the control again; hence the test before the press is sent.
        captured_ = t;
        focus_visible_ = false;
        update_hover(t);
        if (t->get_focus_mode() != Control::FocusMode::NONE && focus_.get() != t) t->grab_focus();
        if (ev.button == MOUSE_BUTTON_LEFT) {
          // This only arms a drag. Motion beyond DRAG_THRESHOLD from this point starts it, and the
          // release of the left button disarms it.
          drag_source_ = t;
          press_pos_ = ev.position;
          press_may_drag_ = true;
        }
        if (captured_) send_pointer(captured_.get(), ev, true);
        return;
      }
      button_mask_ &= ~bit;
      if (ev.button == MOUSE_BUTTON_LEFT) press_may_drag_ = false;
      if (dragging_ && ev.button == MOUSE_BUTTON_LEFT) {
        finish_drag(ev);
        get_tree()->set_input_as_handled();
        return;
      }
      if (captured_) {
        Ref<Control> c = captured_;
        // With left and right held, releasing left keeps the capture. It is dropped before the
        // last release is sent, so handlers see no capture, and the local Ref still names the
        // receiver.
        if (button_mask_ == 0) captured_.reset();
        send_pointer(c.get(), ev, true);
        // During the capture no other control could be hovered, so the one under the pointer is
        // looked up afresh.
        if (self && button_mask_ == 0) update_hover(find_control_at(ev.position));
        return;
      }
      if (Control* t = find_control_at(ev.position)) send_pointer(t, ev, true);
      return;
    }
    case GuiEvent::Kind::MOUSE_MOTION: {
      mouse_pos_ = ev.position;
      if (!dragging_ && press_may_drag_ && ev.position.distance_to(press_pos_) > DRAG_THRESHOLD) {
        begin_drag_if_moved(ev);
        if (!self) return;
      }
      if (dragging_) {
        drag_motion(ev);
        return;
      }
      if (captured_) {
        Control* c = captured_.get();
        Vector2 local;
        // While captured, the hover is either the captured control or nothing: a pressed button
        // loses its hover when the pointer leaves it, and neighbours are not entered.
        bool inside = c->to_local(ev.position, local) && c->has_point(local);
        update_hover(inside ? c : nullptr);
        if (captured_) send_pointer(captured_.get(), ev, true);
        return;
      }
      Control* t = find_control_at(ev.position);
      update_hover(t);
      // The enter and exit callbacks may have changed the hover or freed t.
      if (t && hovered_.get() == t) send_pointer(t, ev, true);
      return;
    }
    case GuiEvent::Kind::KEY:
    case GuiEvent::Kind::TEXT:
    case GuiEvent::Kind::ACTION:
      handle_key(ev);
      return;
    case GuiEvent::Kind::NONE:
      return;
  }
}

void GuiManager::handle_key(GuiEvent& ev) {
  SceneTree* tree = get_tree();
  // Cancelling a drag comes before the focused control, which never sees this key press.
  if (dragging_ && ev.pressed && (ev.key == GuiKey::ESCAPE || ev.is_action_pressed("ui_cancel"))) {
    cancel_drag();
    tree->set_input_as_handled();
    return;
  }
  Control* f = focus_.get();
  // Without a visible focused control the event stays unhandled.
  if (!f || !f->is_visible_in_tree()) return;
  for (Ref<Control> c = f; c;) {
    Control* cur = c.get();
    cur->_clear_accepted();
    cur->_dispatch_gui_input(ev);
    // Stops when the callback freed the control, accepted the event or had the tree mark it as
    // handled; navigation below is then skipped too.
    if (!c || cur->_is_accepted() || tree->is_input_handled()) return;
    if (cur->is_top_level()) break;
    c = cur->get_parent_control();
  }
  // Navigation gets only presses that nobody claimed, so a text field that accepts its arrow keys
  // keeps the focus. The callbacks may also have cleared the focus.
  if (ev.kind == GuiEvent::Kind::TEXT || !ev.pressed || !focus_) return;
  Control* to = nullptr;
  bool moved = false;
  bool tab = ev.key == GuiKey::TAB && !ev.ctrl && !ev.alt;
  // Echoes are allowed, so holding the key walks on through the controls.
  if (ev.is_action_pressed("ui_focus_next", true) || (tab && !ev.shift)) {
    to = find_next_focus(focus_.get(), false);
    moved = true;
  } else if (ev.is_action_pressed("ui_focus_prev", true) || (tab && ev.shift)) {
    to = find_next_focus(focus_.get(), true);
    moved = true;
  } else {
    static constexpr std::pair<const char*, GuiKey> dirs[4] = {{"ui_left", GuiKey::LEFT},
                                                               {"ui_up", GuiKey::UP},
                                                               {"ui_right", GuiKey::RIGHT},
                                                               {"ui_down", GuiKey::DOWN}};
    for (int s = 0; s < 4; ++s) {
      if (ev.is_action_pressed(dirs[s].first, true) ||
          (ev.kind == GuiEvent::Kind::KEY && ev.key == dirs[s].second)) {
        // The table above is in the order of Side, left, top, right, bottom, which is what makes
        // this cast valid.
        to = find_focus_neighbor(focus_.get(), Side(s));
        moved = true;
        break;
      }
    }
  }
  if (!moved) return;
  if (to) {
    // Set before the grab, so callbacks of the focus change already find it visible; a pointer
    // press clears it. The key counts as handled even when there is nowhere to go.
    focus_visible_ = true;
    to->grab_focus();
  }
  tree->set_input_as_handled();
}

// --- focus ---

void GuiManager::set_focus(Control* c) {
  if (focus_.get() == c) return;
  Ref<Control> old = focus_;
  // Stored before the notifications. If the old control's callback sends the focus elsewhere, the
  // comparison below fails and c is not told that it entered.
  focus_ = c;
  if (old) old->_notify_focus(false);
  if (c && focus_.get() == c) c->_notify_focus(true);
  focus_changed.emit(c);
}

void GuiManager::release_focus(Control* c) {
  // Only the control that has the focus can release it; for others nothing happens.
  if (focus_.get() != c) return;
  focus_.reset();
  c->_notify_focus(false);
  focus_changed.emit(nullptr);
}

std::vector<Control*> GuiManager::focusable_in_order() const {
  return controls_in_order(true, [](Control* c) { return c->get_focus_mode() == Control::FocusMode::ALL; });
}

Control* GuiManager::find_next_focus(Control* from, bool backwards) const {
  if (from) {
    // A named path wins if it leads to a control that can take the focus; otherwise the tree order
    // decides.
    const NodePath& named = backwards ? from->get_focus_previous() : from->get_focus_next();
    if (!named.is_empty())
      if (auto* c = dynamic_cast<Control*>(from->get_node_or_null(named)); c && c->can_take_focus(true))
        return c;
  }
  std::vector<Control*> list = focusable_in_order();
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), from);
  // A start that is null or not in the list, such as one with focus mode CLICK, enters at the near
  // end.
  if (it == list.end()) return backwards ? list.back() : list.front();
  size_t i = size_t(it - list.begin());
  size_t n = list.size();
  // Wraps around. Adding n first keeps the unsigned index from going below zero: backwards from 0
  // of 3 gives (0 + 3 - 1) % 3 = 2.
  return list[backwards ? (i + n - 1) % n : (i + 1) % n];
}

Control* GuiManager::find_focus_neighbor(Control* from, Side side) const {
  if (!from) return nullptr;
  const NodePath& named = from->get_focus_neighbor(side);
  if (!named.is_empty()) {
    auto* c = dynamic_cast<Control*>(from->get_node_or_null(named));
    // Unlike in find_next_focus, a named neighbor is final: if it cannot take the focus, no other
    // control is searched for.
    return c && c->can_take_focus(true) ? c : nullptr;
  }
  static constexpr Vector2 dirs[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  Vector2 dir = dirs[side];
  Rect2 fr = from->get_screen_rect();
  Vector2 origin = fr.get_center();
  Control* best = nullptr;
  float best_score = 0;
  for (Control* c : focusable_in_order()) {
    if (c == from) continue;
    Vector2 d = c->get_screen_rect().get_center() - origin;
    float along = d.dot(dir);
    // Drops controls that lie behind or level with the start, measured between centers.
    if (along <= 0.5f) continue;
    float across = std::abs(d.cross(dir));
    // Straight ahead beats closer but off to the side.
    float score = along + across * 2.0f;
    if (!best || score < best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

// --- drag and drop ---

void GuiManager::begin_drag_if_moved(GuiEvent& ev) {
  // Cleared first, so the source is asked at most once per press, even if it has nothing to drag.
  press_may_drag_ = false;
  Control* src = drag_source_.get();
  if (!src) return;
  Vector2 local;
  // Uses the point of the press, not the present one, so the data belongs to what was under the
  // pointer when the button went down.
  if (!src->to_local(press_pos_, local)) return;
  Variant data = src->_get_drag_data(local);
  // The drag flag is tested as well because the callback may have started a drag itself; that one
  // and its preview are left alone.
  if (data.is_nil() || dragging_) {
    // A preview made without data has nothing to follow.
    if (!dragging_ && drag_preview_) {
      drag_preview_->queue_free();
      drag_preview_.reset();
    }
    return;
  }
  Ref<Control> preview = drag_preview_;
  drag_preview_.reset();
  // A preview set during _get_drag_data is already in the overlay, so none is passed on; it is
  // held aside and put back afterwards.
  start_drag(src, data, nullptr);
  if (preview) drag_preview_ = preview;
  if (drag_preview_) drag_preview_->set_global_position(mouse_pos_);
}

void GuiManager::_set_drag_preview(std::unique_ptr<Control> preview) {
  if (drag_preview_) drag_preview_->queue_free();
  drag_preview_.reset();
  if (!preview) return;
  // Without this the preview, lying on top at the pointer, would be hit instead of the drop
  // target.
  preview->set_mouse_filter(Control::MouseFilter::IGNORE);
  preview->set_top_level(true);
  drag_preview_ = overlay_->add_child(std::move(preview));
  drag_preview_->set_global_position(mouse_pos_);
}

void GuiManager::start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview) {
  // Only one drag runs at a time; the running one ends as unsuccessful before the new state is
  // written.
  if (dragging_) cancel_drag();
  if (preview) _set_drag_preview(std::move(preview));
  dragging_ = true;
  drag_successful_ = false;
  drag_data_ = data;
  press_may_drag_ = false;
  // The source loses the press: its release belongs to the drop.
  captured_.reset();
  drop_target_.reset();
  // Flags and data are complete by now, so _drag_begin can already read them.
  notify_all([](Control* c) { c->_drag_begin(); });
  drag_started.emit();
}

namespace {
// The control under the point that accepts `data`, walking up from the
// topmost one until a control that stops the pointer.
Control* drop_candidate(Control* hit, Vector2 point, const Variant& data, Vector2& local_out) {
  // local_out is written only when a control accepts. Controls with the IGNORE filter are passed
  // over without being asked, while one with STOP ends the search even if it refuses.
  for (Control* c = hit; c; c = c->get_parent_control()) {
    if (c->get_mouse_filter() != Control::MouseFilter::IGNORE) {
      Vector2 local;
      if (c->to_local(point, local) && c->_can_drop_data(local, data)) {
        local_out = local;
        return c;
      }
      if (c->get_mouse_filter() == Control::MouseFilter::STOP) break;
    }
    if (c->is_top_level()) break;
  }
  return nullptr;
}
}  // namespace

void GuiManager::drag_motion(GuiEvent& ev) {
  Ref<GuiManager> self(this);
  if (drag_preview_) drag_preview_->set_global_position(mouse_pos_);
  Control* hit = find_control_at(ev.position);
  update_hover(hit);
  // Controls still receive motion during a drag, which lets them react to what hovers over them.
  if (hit && hovered_.get() == hit) send_pointer(hit, ev, true);
  if (!self || !dragging_) return;
  Vector2 local;
  // Worked out again on every motion, from the hover as the callbacks left it; get_cursor_shape
  // reads the result.
  drop_target_ = drop_candidate(hovered_.get(), ev.position, drag_data_, local);
}

void GuiManager::finish_drag(GuiEvent& ev) {
  Ref<GuiManager> self(this);
  Vector2 local;
  // Looked up at the release point rather than taken from drop_target_, which dates from the last
  // motion.
  Control* target = drop_candidate(find_control_at(ev.position), ev.position, drag_data_, local);
  bool ok = false;
  if (target) {
    // A copy, because the drop callback may cancel the drag or start another, which changes
    // drag_data_.
    Variant data = drag_data_;
    target->_drop_data(local, data);
    ok = true;
  }
  if (self) end_drag(ok);
}

void GuiManager::cancel_drag() {
  if (dragging_) end_drag(false);
}

void GuiManager::end_drag(bool successful) {
  // The flag falls before any callback, so cancel_drag called from one of them does nothing.
  dragging_ = false;
  drag_successful_ = successful;
  drop_target_.reset();
  if (drag_preview_) {
    // Hidden at once, since queue_free only queues the removal.
    drag_preview_->hide();
    drag_preview_->queue_free();
  }
  drag_preview_.reset();
  notify_all([successful](Control* c) { c->_drag_end(successful); });
  drag_ended.emit(successful);
  // Cleared last, so _drag_end and drag_ended handlers can still read the data.
  drag_data_ = Variant();
  // The drop may have changed what lies under the pointer, and no motion event need follow.
  if (is_inside_tree()) update_hover(find_control_at(mouse_pos_));
}

void GuiManager::notify_all(const std::function<void(Control*)>& fn) {
  if (!is_inside_tree()) return;
  // Collected as Refs before the first call: callbacks may free controls, which are then skipped,
  // or add some, which are not told. Hidden controls are included.
  std::vector<Ref<Control>> all;
  for (Control* c : controls_in_order(false, [](Control*) { return true; })) all.emplace_back(c);
  for (auto& r : all)
    if (r) fn(r.get());
}

// --- popups ---

void GuiManager::open_popup(Control* popup) {
  if (!popup) return;
  // Reopening moves the popup to the top of the stack instead of listing it twice.
  close_popup(popup);
  popups_.emplace_back(popup);
  popup->show();
}

void GuiManager::close_popup(Control* popup) {
  auto it =
      std::find_if(popups_.begin(), popups_.end(), [&](const Ref<Control>& r) { return r.get() == popup; });
  if (it == popups_.end()) return;
  // Taken off the list before hide(), so callbacks find it closed. A popup that is not open is
  // left as it is.
  popups_.erase(it);
  popup->hide();
}

bool GuiManager::is_popup_open(const Control* popup) const {
  return std::any_of(popups_.begin(), popups_.end(), [&](const Ref<Control>& r) { return r.get() == popup; });
}

void GuiManager::close_popups_outside(Vector2 point) {
  // Newest first; a press inside a popup keeps it and the ones under it.
  while (!popups_.empty()) {
    Control* top = popups_.back().get();
    if (!top) {
      popups_.pop_back();
      continue;
    }
    Vector2 local;
    // With a menu and its submenu open, a press in the menu closes the submenu and stops here; a
    // press outside both closes both.
    if (top->to_local(point, local) && top->has_point(local)) return;
    popups_.pop_back();
    top->hide();
  }
}

// --- raised actions ---

void GuiManager::raise_action(const std::string& action, bool pressed) {
  if (!make_action_ || !is_inside_tree()) return;
  // Shared ownership keeps the event alive inside the queued function until it has run.
  std::shared_ptr<InputEvent> ev(make_action_(action, pressed).release());
  if (!ev) return;
  SceneTree* tree = get_tree();
  // Queued rather than pushed at once, so an action raised inside an input handler does not start
  // a second dispatch within the first.
  tree->queue_deferred(this, [tree, ev] { tree->push_input(*ev); });
}

// --- tooltips ---

void GuiManager::process_tooltip(double delta) {
  Control* h = hovered_.get();
  // No tooltip comes up during a drag or while a button is held; the time gathered so far is kept.
  if (!h || dragging_ || captured_) return;
  Vector2 local;
  if (!h->to_local(mouse_pos_, local)) return;
  std::string text = h->get_tooltip(local);
  if (text.empty()) return;
  // Time counts only while there is text to show, and update_hover sets it back to zero when the
  // hover changes.
  hover_time_ += delta;
  if (tooltip_visible_ || hover_time_ < TOOLTIP_DELAY) return;
  tooltip_text_ = text;
  tooltip_owner_ = h;
  tooltip_visible_ = true;
  if (make_tooltip_) {
    if (tooltip_) tooltip_->queue_free();
    tooltip_ = overlay_->add_child(make_tooltip_(text));
    tooltip_->set_mouse_filter(Control::MouseFilter::IGNORE);
    tooltip_->set_top_level(true);
    Vector2 size = tooltip_->get_combined_minimum_size();
    Vector2 pos = mouse_pos_ + Vector2(16, 16);
    // Keeps the far edge inside the window. In a width of 800, a tooltip 120 wide with the pointer
    // at 750 would start at 766 and is moved to 680. One wider than the window starts at 0.
    pos.x = std::min(pos.x, viewport_size_.x - size.x);
    pos.y = std::min(pos.y, viewport_size_.y - size.y);
    tooltip_->set_position(Vector2(std::max(0.0f, pos.x), std::max(0.0f, pos.y)));
    tooltip_->set_size(size);
  }
}

// --- layout ---

void GuiManager::layout_subtree(Control* c) {
  // The control places its children before the walk descends, so each level works from its
  // parent's final rect. The child count is read again on each turn because callbacks may change
  // it.
  c->_layout_children();
  bool sorted = c->_sorts_children();
  for (int i = 0; i < c->get_child_count(); ++i) {
    Node* node = c->get_child(i);
    auto* child = kind_of(node) & CONTROL ? static_cast<Control*>(node) : nullptr;
    if (!child || !child->is_visible()) continue;
    if (child->is_top_level()) continue;  // a layout root of its own
    // A container has just set these rects; following the anchors here would overwrite them.
    if (!sorted) child->_layout_from_anchors();
    layout_subtree(child);
  }
}

void GuiManager::cache_min_sizes(Control* c) {
  for (int i = 0, n = c->get_child_count(); i < n; ++i) {
    Node* child = c->get_child(i);
    if (!(kind_of(child) & CONTROL)) continue;
    auto* cc = static_cast<Control*>(child);
    if (cc->is_visible() && !cc->is_top_level()) cache_min_sizes(cc);
  }
  // Comes after the children because a container's minimum is built from theirs: GridContainer
  // reads get_combined_minimum_size of each child.
  c->_cache_minimum_size(c->get_minimum_size());
}

void GuiManager::layout() {
  if (!is_inside_tree()) return;
  // Hidden items and everything under them wait: nothing is drawn or hit
  // there, and the first pass after they show lays them out before the
  // frame is drawn. (A world full of closed containers costs nothing then.)
  // The pass starts from the layout roots only: the plain nodes of the
  // world around them are never visited.
  // The roots shown now; callbacks during the pass may add or remove some
  // (or lay out again), so the pass keeps its own list.
  std::vector<const Root*>& found = found_roots_;
  // The second argument is false, so roots on a hidden canvas layer are laid out all the same;
  // find_control_at passes true and leaves them out.
  gather_roots(true, false, found);
  std::vector<Ref<Control>> shown;
  // Takes over the buffer of the last pass to reuse its memory. A nested layout() finds the member
  // empty and works on a list of its own.
  shown.swap(shown_roots_);
  shown.clear();
  // The found pointers refer into roots_, which callbacks may change, so the pass goes on with
  // Refs to the controls.
  for (const Root* r : found) shown.emplace_back(r->control);
  found.clear();
  // Minimum sizes bottom-up (a container's reads its children's): roots
  // inside others (popups) come later in tree order, so backwards they are
  // measured before the controls around them.
  for (size_t i = shown.size(); i-- > 0;) cache_min_sizes(shown[i].get());
  // Then rects top-down, in tree order.
  for (auto& r : shown) {
    // Freed by a callback earlier in this pass.
    if (!r) continue;
    r->_layout_from_anchors();
    layout_subtree(r.get());
  }
  shown.clear();
  if (shown_roots_.empty()) shown_roots_.swap(shown);
}

// --- layout roots ---

void GuiManager::_control_entered(Control* c) {
  // Can be called repeatedly for the same control: the flag prevents double entries, and a control
  // that has gained a parent control leaves the registry. Top-level controls count as roots, as
  // their parent control reads as null.
  const bool root = c->get_parent_control() == nullptr;
  if (root && !c->layout_root_)
    add_root(c);
  else if (!root && c->layout_root_)
    remove_root(c);
}

void GuiManager::add_root(Control* c) {
  // Records the ancestors with a nonzero kind, nearest first, so that root_shown and root_layer
  // need not climb past plain nodes. root_layer depends on that order.
  Root r{c, {}};
  for (Node* n = c->get_parent(); n; n = n->get_parent())
    if (uint8_t k = kind_of(n)) r.above.emplace_back(n, k);
  c->layout_root_ = true;
  roots_.push_back(std::move(r));
}

void GuiManager::remove_root(Control* c) {
  c->layout_root_ = false;
  // Erasing keeps the others in order.
  auto it = std::find_if(roots_.begin(), roots_.end(), [c](const Root& r) { return r.control == c; });
  if (it != roots_.end()) roots_.erase(it);
}

// Fills out with pointers into roots_ in tree order. They hold until a root is added or removed or
// the next gather reorders the entries, which this method does although it is const.
void GuiManager::gather_roots(bool shown_only, bool layers, std::vector<const Root*>& out) const {
  out.clear();
  if (!get_tree()) return;
  std::vector<size_t>& slots = gather_slots_;
  slots.clear();
  for (size_t i = 0; i < roots_.size(); ++i) {
    const Root& r = roots_[i];
    if (shown_only && (!r.control->is_visible() || !root_shown(r, layers))) continue;
    slots.push_back(i);
  }
  // Sorted among themselves, they keep those slots in that order: the next
  // frame finds them sorted.
  auto before = [this](size_t a, size_t b) { return roots_[a].control->_order_key() < roots_[b].control->_order_key(); };
  if (!std::is_sorted(slots.begin(), slots.end(), before)) {
    // Only the selected entries trade places. If slots 0, 2 and 5 hold order keys 30, 10 and 20,
    // they end up with 10, 20 and 30, and the slots between stay put.
    std::vector<size_t> order = slots;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<Root> moved;
    moved.reserve(order.size());
    // All are moved out before any goes back; writing in place would overwrite entries not yet
    // moved.
    for (size_t i : order) moved.push_back(std::move(roots_[i]));
    for (size_t k = 0; k < slots.size(); ++k) roots_[slots[k]] = std::move(moved[k]);
  }
  out.reserve(slots.size());
  for (size_t i : slots) out.push_back(&roots_[i]);
}

bool GuiManager::root_shown(const Root& r, bool layers_too) const {
  // Covers the ancestors only; gather_roots checks the root's own visibility first.
  for (const auto& [n, kind] : r.above) {
    if ((kind & ITEM) && !static_cast<const CanvasItem*>(n)->is_visible()) return false;
    if (layers_too && (kind & LAYER) && !static_cast<const CanvasLayer*>(n)->is_visible()) return false;
  }
  return true;
}

int GuiManager::root_layer(const Root& r) const {
  // The nearest match decides: a canvas layer inside a popup gives its own number, a root directly
  // under a popup gets the popup's. With neither, the layer is 0.
  for (const auto& [n, kind] : r.above) {
    if (kind & LAYER) return static_cast<const CanvasLayer*>(n)->get_layer();
    if ((kind & CONTROL) && !popups_.empty())
      if (int p = popup_layer(static_cast<const Control*>(n)); p != INT_MIN) return p;
  }
  return 0;
}

std::vector<Control*> GuiManager::controls_in_order(bool shown_only,
                                                    const std::function<bool(Control*)>& keep) const {
  std::vector<Control*> out;
  if (!is_inside_tree()) return out;
  std::vector<const Root*> roots;
  gather_roots(shown_only, false, roots);
  std::function<void(Control*)> walk = [&](Control* c) {
    if (shown_only && !c->is_visible()) return;
    // keep only filters the result: the children of a rejected control are still visited, whereas
    // a hidden control ends its branch when shown_only is set.
    if (keep(c)) out.push_back(c);
    for (int i = 0, n = c->get_child_count(); i < n; ++i) {
      Node* child = c->get_child(i);
      if (!(kind_of(child) & CONTROL) || static_cast<Control*>(child)->is_top_level()) continue;
      walk(static_cast<Control*>(child));
    }
  };
  for (const Root* r : roots) walk(r->control);
  // Roots inside others (under plain nodes, or top-level) fall among the
  // controls around them.
  std::sort(out.begin(), out.end(), [](const Control* a, const Control* b) { return a->_order_key() < b->_order_key(); });
  return out;
}

std::vector<Control*> GuiManager::get_layout_roots() {
  std::vector<const Root*> roots;
  // Includes hidden roots, unlike the layout pass.
  gather_roots(false, false, roots);
  std::vector<Control*> out;
  out.reserve(roots.size());
  for (const Root* r : roots) out.push_back(r->control);
  return out;
}

// Drops what the manager remembers of a control leaving the tree. A Ref empties only when its
// control is freed, so one that is merely taken out has to be cleared by hand. Hover and focus go
// without _notify_mouse or _notify_focus; only focus_changed is emitted.
void GuiManager::_control_exiting(Control* c) {
  if (c->layout_root_) remove_root(c);
  if (hovered_.get() == c) hovered_.reset();
  if (captured_.get() == c) captured_.reset();
  if (focus_.get() == c) {
    focus_.reset();
    focus_changed.emit(nullptr);
  }
  if (drag_source_.get() == c) {
    drag_source_.reset();
    // Disarms the drag, so later motion does not ask for data from a source that has left.
    press_may_drag_ = false;
  }
  if (drop_target_.get() == c) drop_target_.reset();
  if (tooltip_owner_.get() == c) {
    tooltip_owner_.reset();
    tooltip_visible_ = false;
    if (tooltip_) tooltip_->hide();
  }
  // Sweeps out popups that were freed along the way, too.
  std::erase_if(popups_, [c](const Ref<Control>& r) { return r.get() == c || !r; });
}

}  // namespace engine
