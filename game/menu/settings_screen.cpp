/*
 * Lays out the settings dialog in code and fills its list once the screen is ready. Rows are
 * stacked by a running index: each option widget is added to the dialog first, then gets its
 * place, caption and two boxes from one helper. The widgets do the loading and storing themselves;
 * the screen keeps no setting of its own.
 */
#include "game/menu/settings_screen.h"

#include "engine/ui/button.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "game/menu/menu_kit.h"
#include "game/menu/resolution_setting.h"
#include "game/menu/setting_pair.h"

namespace game {
using namespace engine;
using namespace menu_kit;

namespace {
constexpr float ROW_TOP = 140, ROW_HEIGHT = 84;

// The node name matters more than the caption: TickPair::yes() and no() find their boxes by it,
// and a pair whose boxes are missing gives up in its _ready.
CheckBox* tick_box(Node* row, const char* name, const char* caption, float x) {
  auto* b = place<CheckBox>(row, Rect2(x, 12, 220, 56), caption, name);
  b->set_font_size(28);
  b->set_focus_mode(Control::FocusMode::NONE);
  return b;
}

// A row: its caption on the left, the two boxes on the right.
template <class Widget>
Widget* row(Panel* d, int index, Widget* w, const char* caption, const char* yes, const char* no) {
  // Row 0 starts at y 140 and row 3 at 140 + 84 * 3 = 392; a height of 80 leaves a gap of 4
  // between rows.
  w->set_position(Vector2(60, ROW_TOP + ROW_HEIGHT * float(index)));
  w->set_size(Vector2(920, 80));
  text(w, "caption", Rect2(0, 0, 450, 80), caption, 30, INK, HAlign::LEFT);
  tick_box(w, "yes", yes, 470);
  tick_box(w, "no", no, 700);
  return w;
}
}  // namespace

SettingsScreen::SettingsScreen() : InfoScreen("settings") {}

void SettingsScreen::_bind_members(ClassInfo& info) {
  info.bind_signal("settings_closed", &SettingsScreen::settings_closed);
}

std::unique_ptr<SettingsScreen> SettingsScreen::build() {
  auto screen = std::make_unique<SettingsScreen>();
  Control* panel = screen_panel(screen.get(), Color(0, 0, 0, 0.72f));
  Panel* d = dialog(panel, Rect2(460, 70, 1000, 940));
  text(d, "title", Rect2(0, 30, 1000, 70), "Settings", 48, AMBER);
  // Counts rows placed, not specs, because the resolution row takes an index without having an
  // entry in SPECS.
  int i = 0;
  for (const SettingPair::Spec& spec : SettingPair::SPECS) {
    // The resolution sits among them, after the particles.
    if (std::string_view(spec.name) == "show_fps")
      row(d, i++, d->add_child(std::make_unique<ResolutionSetting>()), "Resolution", "1920x1080", "1280x720");
    row(d, i++, d->add_child(std::make_unique<SettingPair>(spec)), spec.caption, "Yes", "No");
  }
  // Five specs and the resolution leave i at 6, so the list's row starts at 140 + 84 * 6 = 644 and
  // ends at 724, above the close button at 820. Two more rows of 84 would run into that button.
  text(d, "draw_velocity_caption", Rect2(60, ROW_TOP + ROW_HEIGHT * float(i), 470, 80), "Draw velocity", 30,
       INK, HAlign::LEFT);
  auto* list = place<OptionButton>(d, Rect2(530, ROW_TOP + ROW_HEIGHT * float(i) + 10, 340, 60), "draw_velocity");
  list->set_font_size(26);
  list->set_focus_mode(Control::FocusMode::NONE);
  close_button(d, Rect2(320, 820, 360, 80), "Close", screen.get());
  add_sfx(screen.get());
  return screen;
}

void SettingsScreen::_ready() {
  InfoScreen::_ready();
  // The list only offers its entries: a choice stores and changes nothing.
  if (auto* list = dynamic_cast<OptionButton*>(find_child("draw_velocity", true))) {
    // Emptied first, so a repeated _ready does not double the entries.
    list->clear();
    for (const char* item : DRAW_VELOCITY_ITEMS) list->add_item(item);
    list->select(0);
  }
}

}  // namespace game
