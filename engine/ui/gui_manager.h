#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/clipboard.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_event.h"

namespace engine {

// The tree's user-interface service (a root child named "GuiManager", made
// on first use). It routes input to controls as the tree's gui input
// handler, keeps focus, hover, pointer capture, drag and drop, popups and
// tooltips, and lays the controls out once a frame after the per-frame
// callbacks, so a size set or a text changed this frame is measured by the
// frame's end and read correctly from the next frame on.
class GuiManager : public Node {
  HT_OBJECT(GuiManager, Node)
 public:
  static constexpr const char* NODE_NAME = "GuiManager";
  // Pointer travel (canvas units) that turns a press into a drag.
  static constexpr float DRAG_THRESHOLD = 10.0f;
  static constexpr double TOOLTIP_DELAY = 0.5;

  GuiManager();
  ~GuiManager() override;
  static void _bind_members(ClassInfo& info);
  static GuiManager* of(SceneTree* tree);
  static GuiManager* of(const Node* node) {
    return node && node->get_tree() ? of(node->get_tree()) : nullptr;
  }
  // The tree's manager if it exists; never makes one.
  static GuiManager* find(const Node* node);

  void _enter_tree() override;
  void _exit_tree() override;

  // --- the window as the controls see it ---
  void set_viewport_size(Vector2 size);
  Vector2 get_viewport_size() const { return viewport_size_; }
  Rect2 get_viewport_rect() const { return {Vector2(), viewport_size_}; }
  Signal<> size_changed;

  // --- input ---
  void set_event_reader(GuiEventReader reader) { reader_ = std::move(reader); }
  // The tree's gui input handler.
  void route_input(InputEvent& event);
  // Routes an already decoded event (positions in canvas space).
  void route_gui_event(GuiEvent& event);
  Vector2 get_mouse_position() const { return mouse_pos_; }
  // The topmost control under a canvas point that takes the pointer.
  Control* find_control_at(Vector2 canvas_point) const;
  Control* get_hovered() const { return hovered_.get(); }
  Control* get_pressed_control() const { return captured_.get(); }
  Control::CursorShape get_cursor_shape() const;

  // --- focus ---
  Control* get_focus_owner() const { return focus_.get(); }
  // True when keyboard navigation moved the focus last (buttons then show a
  // focus ring); a pointer press turns it off.
  bool is_focus_visible() const { return focus_visible_; }
  void set_focus(Control* c);
  void release_focus(Control* c);
  // The next or previous control that takes keyboard focus, in tree order,
  // wrapping around; or the one named by focus_next / focus_previous.
  Control* find_next_focus(Control* from, bool backwards) const;
  // The neighbour named for that side, or the nearest focusable control
  // whose centre lies that way.
  Control* find_focus_neighbor(Control* from, Side side) const;
  Signal<Control*> focus_changed;

  // --- drag and drop ---
  bool is_dragging() const { return dragging_; }
  const Variant& get_drag_data() const { return drag_data_; }
  Control* get_drag_preview() const { return drag_preview_.get(); }
  bool is_drag_successful() const { return drag_successful_; }
  void _set_drag_preview(std::unique_ptr<Control> preview);
  void start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview);
  // Drops nothing; every control hears the end as unsuccessful.
  void cancel_drag();
  Signal<> drag_started;
  Signal<bool> drag_ended;

  // --- popups: closed by a press outside them, which still goes on ---
  void open_popup(Control* popup);
  void close_popup(Control* popup);
  bool is_popup_open(const Control* popup) const;

  // --- tooltips ---
  const std::string& get_tooltip_text() const { return tooltip_text_; }
  bool is_tooltip_visible() const { return tooltip_visible_; }
  Control* get_tooltip_control() const { return tooltip_.get(); }
  // Builds the control shown for a tooltip text (a themed label by default).
  void set_tooltip_factory(std::function<std::unique_ptr<Control>(const std::string&)> f) {
    make_tooltip_ = std::move(f);
  }

  // --- action events raised by on-screen buttons ---
  // The input layer supplies how an action event is made; it is pushed
  // through the tree after the event being routed, at the frame's deferred
  // calls, so it is seen like any other input.
  using ActionEventFactory =
      std::function<std::unique_ptr<InputEvent>(const std::string& action, bool pressed)>;
  void set_action_event_factory(ActionEventFactory f) { make_action_ = std::move(f); }
  void raise_action(const std::string& action, bool pressed);

  // --- services the controls use ---
  void set_clipboard(std::unique_ptr<Clipboard> c) { clipboard_ = std::move(c); }
  Clipboard& get_clipboard() { return *clipboard_; }
  using TextMeasurer = std::function<Vector2(std::string_view text, int font_size)>;
  void set_text_measurer(TextMeasurer m) { measurer_ = std::move(m); }
  Vector2 measure_text(std::string_view text, int font_size) const;
  // The game face's metrics (DejaVu Sans, the face the backend draws):
  // widest line by the line height times the lines.
  static Vector2 font_text_size(std::string_view text, int font_size);
  // Fixed estimate: 0.6 em a code point, 1.25 em a line.
  static Vector2 estimate_text_size(std::string_view text, int font_size);
  // Controls drawn above everything (drag preview, tooltip), in a canvas
  // layer of their own above the game's.
  Control* get_overlay() const { return overlay_.get(); }
  static constexpr int OVERLAY_LAYER = 1000;

  // --- layout ---
  // Minimum sizes bottom-up, then rects top-down, for every control shown
  // (hidden items and everything under them wait).
  void layout();
  // A control entered the tree or turned top-level (or back): it is a
  // layout root when no parent control places it.
  void _control_entered(Control* c);
  void _control_exiting(Control* c);
  // The layout roots, in tree order (for tests and tools).
  std::vector<Control*> get_layout_roots();

 private:
  struct Hit {
    Control* control;
    int layer;
    int z;
    // Where the control sits in the tree (its order key).
    uint64_t order;
  };
  void collect(Control* c, int layer, std::vector<Hit>& out) const;
  // A control that lays out from the window (no parent control places it),
  // with what lies above it: the walks start from these, so a world of
  // plain nodes beside the interface costs nothing.
  struct Root {
    Control* control;
    // Canvas items, layers and controls above it, the nearest first; fixed
    // while it is registered (a move leaves the tree and comes back).
    std::vector<std::pair<Node*, uint8_t>> above;
  };
  void add_root(Control* c);
  void remove_root(Control* c);
  // The roots (with `shown_only`, those shown: their own and every canvas
  // item above shown, and with `layers` every canvas layer too), in tree
  // order (by the nodes' order keys).
  void gather_roots(bool shown_only, bool layers, std::vector<const Root*>& out) const;
  // Every canvas item above the root is shown (and every layer, for hits).
  bool root_shown(const Root& r, bool layers_too) const;
  // The hit layer the walk down from the tree's root would give it.
  int root_layer(const Root& r) const;
  int popup_layer(const Control* c) const;
  void cache_min_sizes(Control* c);
  // Every control under the roots for which `keep` holds, in tree order;
  // `shown_only` leaves out hidden items and what lies under them.
  std::vector<Control*> controls_in_order(bool shown_only, const std::function<bool(Control*)>& keep) const;
  // What a node is to the interface, found once per type: the walks ask it
  // of every child of every control they pass.
  enum Kind : uint8_t { PLAIN = 0, ITEM = 1, CONTROL = 2, LAYER = 4 };
  uint8_t kind_of(const Node* n) const;
  // Keyed by the type's own record: no name is hashed or compared.
  mutable std::unordered_map<const std::type_info*, uint8_t> kinds_;
  // The last types asked about, by their record's address: the walks ask
  // for every child of every control.
  struct KindSlot {
    const std::type_info* type = nullptr;
    uint8_t kind = PLAIN;
  };
  mutable KindSlot kind_slots_[64];
  std::vector<Control*> focusable_in_order() const;
  void update_hover(Control* c);
  void send_pointer(Control* target, GuiEvent& event, bool bubble);
  void handle_key(GuiEvent& event);
  void begin_drag_if_moved(GuiEvent& event);
  void drag_motion(GuiEvent& event);
  void finish_drag(GuiEvent& event);
  void end_drag(bool successful);
  void notify_all(const std::function<void(Control*)>& fn);
  void layout_subtree(Control* c);
  mutable std::vector<Root> roots_;
  std::vector<Ref<Control>> shown_roots_;
  std::vector<const Root*> found_roots_;
  mutable std::vector<size_t> gather_slots_;
  void process_tooltip(double delta);
  void close_popups_outside(Vector2 point);

  GuiEventReader reader_;
  Vector2 viewport_size_{1920, 1080};
  Vector2 mouse_pos_;
  uint32_t button_mask_ = 0;
  Ref<Control> hovered_, captured_, focus_;
  // Press that may become a drag.
  Ref<Control> drag_source_;
  Vector2 press_pos_;
  bool press_may_drag_ = false;
  bool dragging_ = false;
  bool drag_successful_ = false;
  Variant drag_data_;
  Ref<Control> drag_preview_;
  Ref<Control> drop_target_;
  std::vector<Ref<Control>> popups_;
  Ref<Control> tooltip_;
  Ref<Control> tooltip_owner_;
  std::string tooltip_text_;
  double hover_time_ = 0;
  bool tooltip_visible_ = false;
  bool focus_visible_ = false;
  Ref<Control> overlay_;
  std::unique_ptr<Clipboard> clipboard_;
  TextMeasurer measurer_;
  // Sizes of recent texts: every layout pass asks for each caption again.
  mutable std::unordered_map<std::string, Vector2> measured_;
  std::function<std::unique_ptr<Control>(const std::string&)> make_tooltip_;
  ActionEventFactory make_action_;
  int hook_ = 0;
};

}  // namespace engine
