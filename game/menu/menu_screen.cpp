/*
 * Gives the small screens their common behaviour: fitting the panel to the window, playing sounds
 * by name and turning the close button's first valid release into a single on_close call. It works
 * on nodes built elsewhere and finds them by name, so the tree should be complete before _ready
 * runs.
 */
#include "game/menu/menu_screen.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/ui/base_button.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/screen_scaler.h"

namespace game {
using namespace engine;

void MenuScreen::_bind_members(ClassInfo& info) {
  info.bind_method("_on_close_button_button_down", &MenuScreen::_on_close_button_button_down);
  info.bind_method("_on_close_button_button_up", &MenuScreen::_on_close_button_button_up);
  info.bind_field("is_closing", &MenuScreen::is_closing);
  info.bind_field("current_scale_factor", &MenuScreen::current_scale_factor);
}

MenuScreen::MenuScreen(std::string name) : CanvasLayer(std::move(name)) { set_layer(LAYER); }

Control* MenuScreen::get_panel() const { return get_node<Control>("panel"); }
BaseButton* MenuScreen::get_close_button() const {
  // The search is recursive because the button usually sits inside the dialog. The result is null
  // if it is absent or not a BaseButton.
  return dynamic_cast<BaseButton*>(find_child("close_button", true));
}

// Fits once at the start, since the signal reports only later changes. A subclass that overrides
// this must call it, or its panel is never fitted.
void MenuScreen::_ready() {
  _update_scaled_values();
  if (GuiManager* gui = GuiManager::of(this))
    gui->size_changed.connect(this, [this] { _update_scaled_values(); });
}

void MenuScreen::_update_scaled_values() {
  Control* panel = get_panel();
  GuiManager* gui = GuiManager::of(this);
  if (!panel || !gui) return;
  Vector2 window = gui->get_viewport_size();
  // A minimised window has no size: the screen keeps the scale it had.
  if (window.x < 2 || window.y < 2) return;
  // The smaller ratio wins: a 2560 by 1080 window gives min(1.33, 1) = 1, leaving bands at the
  // left and right.
  current_scale_factor = ScreenScaler::apply(panel, window, reference_resolution);
}

void MenuScreen::play_sfx(const std::string& name) {
  if (auto* p = get_node<AudioStreamPlayer>("sfx/" + name)) p->play();
}

// Takes its random number from the scene tree, so the screen must already be in it.
void MenuScreen::play_open_sound() { play_sfx("Open" + std::to_string(get_tree()->rng().randi_range(1, 5))); }

void MenuScreen::_on_close_button_button_down() { play_sfx("Press"); }

void MenuScreen::_on_close_button_button_up() {
  if (is_closing) return;
  // Returns before is_closing is set, so a release on a disabled button does not use up the one
  // close.
  if (BaseButton* b = get_close_button(); b && b->is_disabled()) return;
  // Set before on_close runs, so a release arriving during the closing is ignored. Nothing here
  // clears it again.
  is_closing = true;
  play_sfx("Release");
  on_close();
}

std::shared_ptr<Tween> MenuScreen::fade(Node* item, double alpha, double seconds, bool ease_out) {
  auto tw = create_tween();
  tw->tween_property(item, "modulate:a", alpha, seconds)
      .set_trans(TransitionType::SINE)
      .set_ease(ease_out ? EaseType::OUT : EaseType::IN);
  return tw;
}

}  // namespace game
