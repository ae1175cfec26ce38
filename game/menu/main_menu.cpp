/*
 * Runs a carousel of five buttons, one in the middle, two beside it and two behind, and opens the
 * overlay of the middle one. Places are derived from current_center_ and the scaled values, so
 * changing the centre or the window size and calling _position_buttons is enough to move them.
 * Entry, opening and return are routines made of tweens; can_interact, settings_open and
 * is_in_initial_pause keep button presses out while these run, and _process blends tints and sets
 * labels in between. An overlay reports its end by a named signal, which brings the carousel back.
 */
#include "game/menu/main_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_events.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"

namespace game {
using namespace engine;

namespace {
const Color BLACK_CLEAR(0, 0, 0, 0);
const Color WHITE(1, 1, 1, 1);

Tween::Tweener& sine(Tween::Tweener& t, EaseType e) { return t.set_trans(TransitionType::SINE).set_ease(e); }
}  // namespace

void MainMenu::_bind_members(ClassInfo& info) {
  info.bind_field("tween_duration", &MainMenu::tween_duration);
  info.bind_field("entry_tween_duration", &MainMenu::entry_tween_duration);
  info.bind_field("initial_center_scale", &MainMenu::initial_center_scale);
  info.bind_field("initial_center_offset", &MainMenu::initial_center_offset);
  info.bind_field("drag_threshold", &MainMenu::drag_threshold);
  info.bind_field("can_interact", &MainMenu::can_interact);
  info.bind_field("settings_open", &MainMenu::settings_open);
  info.bind_field("current_scale_factor", &MainMenu::current_scale_factor);
  info.bind_method("_on_overlay_closed", &MainMenu::_on_overlay_closed);
}

MainMenu::MainMenu() : Control("main_menu") {
  // The menu is a frame for its layers and overlays; it takes no pointer itself.
  set_mouse_filter(MouseFilter::IGNORE);
}

BaseButton* MainMenu::get_button(int index) const {
  return index >= 0 && index < 5 ? button_order_[size_t(index)].get() : nullptr;
}

int MainMenu::index_of(const BaseButton* button) const {
  for (size_t i = 0; i < button_order_.size(); ++i)
    if (button && button_order_[i].get() == button) return int(i);
  return -1;
}

BaseButton* MainMenu::_get_relative_button(BaseButton* center, int offset) const {
  int i = index_of(center);
  if (i < 0) return nullptr;
  // C++ keeps the sign of a remainder, so 5 is added and the remainder taken again: from index 0,
  // offset -1 gives -1, then 4, the last button.
  return get_button(((i + offset) % 5 + 5) % 5);
}

Vector2 MainMenu::screen_center() const {
  GuiManager* gui = GuiManager::of(this);
  return (gui ? gui->get_viewport_size() : reference_resolution) / 2;
}

Vector2 MainMenu::place_position(const BaseButton* b, Vector2 offset) const {
  // Positions are top-left corners, so half the size is taken off: a centre of (960, 540) and a
  // button of 300 by 200 give (810, 440). The scale is left out because _ready puts the pivot in
  // the button's middle.
  return screen_center() - b->get_size() / 2 + offset;
}

Vector2 MainMenu::place_offset(int relative) const {
  switch (relative) {
    case 0:
      return {0, center_offset};
    case -1:
      return {-side_offset, side_vertical_offset};
    case 1:
      return {side_offset, side_vertical_offset};
    case -2:
      // The rear buttons stand at 35 percent of the side distance: a side offset of 400 puts them
      // 140 from the centre line.
      return {-side_offset * 0.35f, behind_offset};
    default:
      return {side_offset * 0.35f, behind_offset};
  }
}

Vector2 MainMenu::place_scale(int relative) const {
  if (relative == 0) return center_scale;
  return std::abs(relative) == 1 ? side_scale : behind_scale;
}

float MainMenu::place_tint(int relative) const {
  if (relative == 0) return 1.0f;
  return std::abs(relative) == 1 ? mid_darken : max_darken;
}

void MainMenu::_ready() {
  _update_scaled_values();
  can_interact = false;
  for (size_t i = 0; i < BUTTONS.size(); ++i) {
    auto* b = dynamic_cast<BaseButton*>(find_child(BUTTONS[i].node, true));
    if (!b) {
      print_error("[MainMenu] botão {} não encontrado", BUTTONS[i].node);
      continue;
    }
    // The slot follows BUTTONS, so one index serves for the button, its label, its scene and its
    // close signal; a missing button leaves its slot empty.
    button_order_[i] = b;
    button_colors_[BUTTONS[i].node] = Color(0, 0, 0, 1);
    b->set_focus_mode(FocusMode::NONE);
    // Only the button's own picture and label show: never a highlight box.
    auto clear = std::make_shared<StyleBoxEmpty>();
    for (const char* look : {"normal", "hover", "pressed", "focus", "disabled"})
      b->add_theme_stylebox_override(look, clear);
    b->set_pivot_offset(b->get_size() / 2);
    // The lambda keeps a Ref instead of the bare pointer, so a button freed meanwhile yields null.
    Ref<BaseButton> ref(b);
    b->pressed.connect(this, [this, ref] {
      if (BaseButton* pressed = ref.get()) _on_button_pressed(pressed);
    });
  }
  // The menu opens on index 1. Without that button there is nothing to centre, and _ready stops
  // before the resize connection and the entry.
  current_center_ = get_button(1);
  BaseButton* play = current_center_.get();
  if (!play) return;
  _set_z_index_for_buttons();
  for (auto& r : button_order_) {
    if (BaseButton* b = r.get(); b && b != play) {
      b->hide();
      b->set_modulate(BLACK_CLEAR);
    }
  }
  play->set_position(place_position(play, Vector2()) + initial_center_offset * current_scale_factor);
  play->set_scale(initial_center_scale * current_scale_factor);
  play->set_modulate(Color(1, 1, 1, 0));
  if (GuiManager* gui = GuiManager::of(this)) gui->size_changed.connect(this, [this] { _on_resized(); });
  start_sequence().is_valid();
}

Routine<> MainMenu::start_sequence() {
  co_await get_tree()->wait(0.1);
  _start_initial_animation().is_valid();
  is_initial_entry = false;
}

Routine<> MainMenu::_start_initial_animation() {
  // Set through the fade as well as the pause, so a click during the fade is remembered: the fade
  // still runs its full second, and the 2 s pause is then skipped.
  is_in_initial_pause = true;
  _skip_entry = false;
  if (BaseButton* play = current_center_.get()) {
    auto tw = create_tween();
    sine(tw->tween_property(play, "modulate", WHITE, 1.0), EaseType::IN_OUT);
    co_await tw->finished;
  }
  double paused_from = get_tree()->get_time();
  while (get_tree()->get_time() - paused_from < 2.0 && !_skip_entry) co_await get_tree()->next_frame();
  is_in_initial_pause = false;
  co_await _animation_explode_out();
  can_interact = true;
}

Routine<> MainMenu::_animation_explode_out() {
  BaseButton* mid = current_center_.get();
  if (!mid) co_return;
  BaseButton* places[5] = {_get_relative_button(mid, -2), _get_relative_button(mid, -1), mid,
                           _get_relative_button(mid, 1), _get_relative_button(mid, 2)};
  for (BaseButton* b : places) b->show();
  // Every movement of the entry starts from the place that centres the middle button.
  Vector2 base = place_position(mid, Vector2());
  float f = current_scale_factor;
  mid->set_scale(initial_center_scale * f);
  mid->set_position(base + initial_center_offset * f);
  mid->set_modulate(WHITE);
  for (BaseButton* b : places) {
    if (b == mid) continue;
    b->set_position(base);
    b->set_scale(Vector2(0.1f, 0.1f));
    b->set_modulate(Color(0, 0, 0, 0));
  }
  auto tw = create_tween();
  tw->set_parallel(true);
  _entry_tween = tw;
  auto move = [&](BaseButton* b, int relative, double delay) {
    Vector2 off(place_offset(relative));
    tw->tween_property(b, "position", base + off, entry_tween_duration)
        .set_trans(TransitionType::EXPO)
        .set_ease(EaseType::OUT)
        .set_delay(delay);
    tw->tween_property(b, "scale", place_scale(relative), entry_tween_duration)
        .set_trans(TransitionType::EXPO)
        .set_ease(EaseType::OUT)
        .set_delay(delay);
    if (relative != 0) {
      float t = place_tint(relative);
      tw->tween_property(b, "modulate", Color(t, t, t, 1), entry_tween_duration)
          .set_trans(TransitionType::EXPO)
          .set_ease(EaseType::OUT)
          .set_delay(delay);
    }
  };
  // The carousel opens outwards: the sides start 0.2 s after the middle, the rear pair at 0.35 s.
  // At normal speed the whole entry lasts entry_tween_duration plus 0.35 s.
  move(mid, 0, 0.0);
  move(places[1], -1, 0.2);
  move(places[3], 1, 0.2);
  move(places[0], -2, 0.35);
  move(places[4], 2, 0.35);
  co_await tw->finished;
  _entry_tween.reset();
  // A resize during the entry: its tweens ran to the places of the old size.
  if (place_position(mid, Vector2()) != base) _position_buttons();
  is_initial_entry = false;
  can_interact = true;
}

void MainMenu::_update_scaled_values() {
  GuiManager* gui = GuiManager::of(this);
  Vector2 visible = gui ? gui->get_viewport_size() : reference_resolution;
  // The smaller ratio keeps the layout inside the window: 1.5 times the reference width and 1.2
  // times its height give 1.2. The values below come from the unscaled bases, so repeated resizes
  // do not add up.
  current_scale_factor = std::min(visible.x / reference_resolution.x, visible.y / reference_resolution.y);
  float f = current_scale_factor;
  side_offset = base_side_offset * f;
  behind_offset = base_behind_offset * f;
  side_vertical_offset = base_side_vertical_offset * f;
  center_offset = base_center_offset * f;
  center_scale = base_center_scale * f;
  side_scale = base_side_scale * f;
  behind_scale = base_behind_scale * f;
}

void MainMenu::_on_resized() {
  _update_scaled_values();
  _position_buttons();
}

void MainMenu::_set_z_index_for_buttons() {
  BaseButton* mid = current_center_.get();
  for (auto& r : button_order_)
    if (BaseButton* b = r.get()) b->set_z_index(0);
  if (!mid) return;
  // Offsets -2 to 2 reach each of the five buttons once. The middle lies above its neighbours, and
  // those lie above the rear pair.
  for (int rel = -2; rel <= 2; ++rel)
    if (BaseButton* b = _get_relative_button(mid, rel))
      b->set_z_index(rel == 0 ? 4 : std::abs(rel) == 1 ? 3 : 2);
}

void MainMenu::_position_buttons() {
  BaseButton* mid = current_center_.get();
  if (!mid) return;
  for (int rel = -2; rel <= 2; ++rel) {
    BaseButton* b = _get_relative_button(mid, rel);
    if (!b) continue;
    auto tw = create_tween();
    tw->set_parallel(true);
    sine(tw->tween_property(b, "position", place_position(b, place_offset(rel)), tween_duration),
         EaseType::OUT);
    sine(tw->tween_property(b, "scale", place_scale(rel), tween_duration), EaseType::OUT);
  }
}

void MainMenu::_process(double delta) {
  // During the entry fade and while an overlay opens, tweens set the buttons' colours, and the
  // blending here would pull against them.
  if (settings_open || is_initial_entry || is_in_initial_pause) return;
  _update_colors_based_on_position(delta);
  _update_button_texts();
}

void MainMenu::_update_colors_based_on_position(double delta) {
  BaseButton* mid = current_center_.get();
  if (!mid) return;
  for (int rel = -2; rel <= 2; ++rel) {
    BaseButton* b = _get_relative_button(mid, rel);
    if (!b) continue;
    float t = place_tint(rel);
    Color target(t, t, t, 1);
    button_colors_[b->get_name()] = target;
    // Capped so a long frame lands on the target instead of past it.
    float w = std::min(1.0f, float(delta) * darken_speed);
    b->set_modulate(b->get_modulate().lerp(target, w));
  }
}

void MainMenu::set_label(BaseButton* b, const std::string& text) {
  if (auto* label = b->get_node<TextLabel>("label")) {
    label->set_text(text);
    sharpen_label(b, label);
  } else if (auto* button = dynamic_cast<Button*>(b)) {
    button->set_text(text);
  }
}

void MainMenu::sharpen_label(BaseButton* b, TextLabel* label) {
  // The label grows with its button; drawn at the grown size and scaled back,
  // its glyphs stay sharp instead of being a small font magnified.
  if (!label->has_meta("design_size")) {
    // Remembered at the first call, since the lines below overwrite these values; working from the
    // changed ones would scale the label again each frame.
    label->set_meta("design_size", Variant(label->get_size()));
    label->set_meta("design_font", Variant(int64_t(label->get_font_size())));
    label->set_meta("design_outline", Variant(int64_t(label->get_theme_constant("outline_size"))));
  }
  // For a button scale of 1.5 and a design font of 40, the label is laid out 1.5 times larger with
  // font 60 and scaled by 0.67, so it covers the same area. The floor of 0.01 avoids a division by
  // zero.
  float s = std::max(b->get_scale().x, 0.01f);
  Vector2 size = label->get_meta("design_size").as_vector2();
  int font = int(label->get_meta("design_font").as_int());
  label->set_scale(Vector2(1 / s, 1 / s));
  label->set_size(size * s);
  label->set_font_size(std::max(1, int(std::lround(font * s))));
  label->add_theme_constant_override(
      "outline_size", int(std::lround(double(label->get_meta("design_outline").as_int()) * s)));
}

void MainMenu::_update_button_texts() {
  // Just the middle button shows its label; the others get an empty text.
  for (size_t i = 0; i < button_order_.size(); ++i)
    if (BaseButton* b = button_order_[i].get())
      set_label(b, b == current_center_.get() ? BUTTONS[i].label : "");
}

void MainMenu::_input(InputEvent& event) {
  auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
  if (!mb || mb->button_index != MouseButton::LEFT) return;
  if (mb->pressed && is_in_initial_pause) {
    _skip_entry = true;
    return;
  }
  // The pause is over but the entry still runs: a press triples its speed rather than cutting it
  // off.
  if (mb->pressed && _entry_tween && !can_interact) {
    _entry_tween->set_speed_scale(3.0);
    return;
  }
  if (!can_interact || settings_open) return;
  if (mb->pressed) {
    is_dragging = true;
    drag_start_pos = mb->position;
    return;
  }
  // A release ends a drag when its press was accepted above; one whose press came while input was
  // locked is ignored.
  if (!is_dragging) return;
  is_dragging = false;
  float dx = mb->position.x - drag_start_pos.x;
  if (std::abs(dx) <= drag_threshold) return;
  // With a threshold of 50, moving 80 to the left brings in the right neighbour; a move of 50 or
  // less is left to the buttons as a click.
  BaseButton* next = _get_relative_button(current_center_.get(), dx < 0 ? 1 : -1);
  if (!next) return;
  _on_button_pressed(next);
  // Marked after the call: _on_button_pressed refuses presses in the marked frame, so that the
  // release of a swipe does not also click the button under the pointer, and marking first would
  // refuse the swipe itself.
  swipe_frame_ = get_tree()->get_frames();
}

void MainMenu::_on_button_pressed(BaseButton* button) {
  if (!can_interact || is_in_initial_pause || settings_open) return;
  if (swipe_frame_ == get_tree()->get_frames()) return;
  // Null has no index, so it stops here; otherwise it would equal an empty centre and start the
  // action.
  if (index_of(button) < 0) return;
  if (button == current_center_.get()) {
    _execute_action();
    return;
  }
  current_center_ = button;
  _set_z_index_for_buttons();
  _position_buttons();
}

void MainMenu::_execute_action() {
  if (!can_interact || is_in_initial_pause || settings_open) return;
  // Both locks are set before the routine starts, so a second press cannot open another overlay.
  can_interact = false;
  settings_open = true;
  open_sequence(current_center_.get()).is_valid();
}

Routine<> MainMenu::open_sequence(BaseButton* pressed) {
  if (!pressed) co_return;
  // The button may be freed during the wait; the Ref then gives null, and index_of turns that into
  // -1.
  Ref<BaseButton> keep(pressed);
  auto tw = create_tween();
  tw->set_parallel(true);
  for (auto& r : button_order_) {
    BaseButton* b = r.get();
    if (!b) continue;
    Vector2 centred = place_position(b, Vector2());
    if (b == pressed) {
      sine(tw->tween_property(b, "scale", center_scale * 1.2f, tween_duration), EaseType::IN_OUT);
      sine(tw->tween_property(b, "modulate", Color(1, 1, 1, 0), tween_duration), EaseType::IN_OUT);
    } else {
      sine(tw->tween_property(b, "scale", center_scale, tween_duration), EaseType::IN_OUT);
      sine(tw->tween_property(b, "modulate", BLACK_CLEAR, tween_duration), EaseType::IN_OUT);
    }
    sine(tw->tween_property(b, "position", centred, tween_duration), EaseType::IN_OUT);
  }
  co_await tw->finished;
  for (auto& r : button_order_)
    if (BaseButton* b = r.get()) b->hide();
  int i = index_of(keep.get());
  if (i < 0) co_return;
  _show_overlay(BUTTONS[size_t(i)].scene, BUTTONS[size_t(i)].close_signal);
}

void MainMenu::_show_overlay(const std::string& scene_path, const std::string& close_signal) {
  std::unique_ptr<Node> made = get_tree()->instantiate(scene_path);
  if (!made) {
    print_error("Erro ao carregar: {}", scene_path);
    // Nothing was opened, so no closing signal will come: the carousel is brought back here, and
    // the end of that animation unlocks input.
    settings_open = false;
    _reset_to_carousel_with_animation().is_valid();
    return;
  }
  Node* overlay = add_child_node(std::move(made));
  current_overlay_ = overlay;
  // The title sits on the carousel's layer, above the world an overlay
  // draws in: it goes away while an overlay is open.
  set_carousel_text_visible(false);
  Signal<>* closed = nullptr;
  // Looked up by name, so overlays of unrelated classes fit as long as they bind a signal without
  // arguments; one with arguments fails the cast.
  if (const SignalInfo* info = overlay->get_class_info().find_signal(close_signal))
    closed = dynamic_cast<Signal<>*>(info->get(overlay));
  if (!closed) {
    print_warning("Aviso: A cena não tem o sinal '{}'", close_signal);
    return;
  }
  closed->connect(this, [this] { _on_overlay_closed(); });
}

void MainMenu::_on_overlay_closed() {
  if (Node* overlay = current_overlay_.get(); overlay && !overlay->is_queued_for_deletion())
    overlay->queue_free();
  current_overlay_.reset();
  settings_open = false;
  _reset_to_carousel_with_animation().is_valid();
}

void MainMenu::set_carousel_text_visible(bool on) {
  for (const char* name : {"carousel/frame/title", "carousel/frame/subtitle"})
    if (auto* item = dynamic_cast<CanvasItem*>(get_node_or_null(name))) item->set_visible(on);
}

Routine<> MainMenu::_reset_to_carousel_with_animation() {
  settings_open = false;
  set_carousel_text_visible(true);
  for (auto& r : button_order_) {
    BaseButton* b = r.get();
    if (!b) continue;
    b->set_position(place_position(b, Vector2()));
    b->set_scale(center_scale);
    b->show();
    b->set_modulate(BLACK_CLEAR);
  }
  _set_z_index_for_buttons();
  _position_buttons();
  auto tw = create_tween();
  tw->set_parallel(true);
  // This brings each button to white, whatever its place; once it ends, _process blends the sides
  // and the rear pair to their tints.
  for (auto& r : button_order_)
    if (BaseButton* b = r.get())
      sine(tw->tween_property(b, "modulate", WHITE, tween_duration), EaseType::IN_OUT);
  co_await tw->finished;
  // Unlocked last, so presses during the return are ignored.
  can_interact = true;
}

}  // namespace game
