/*
 * Lets the player pick one of eight colours and passes the choice on. A click, the saved colour
 * and a random draw all end in choose_color, which updates the preview, the lobby server and the
 * settings. On a confirmed connection, or when opened while connected, the widget waits one frame
 * and then applies the saved colour, or a random one if none matches. Saved colours are recognised
 * by their hex text, so the palette's values matter as well as its order.
 */
#include "game/lobby/ui/lobby_color_grid.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/color_grid.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/text_label.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

// Built once at the first call and shared after that. The position here is the swatch index used
// by select. If a value is changed, a player who saved the old one no longer matches and gets a
// random colour.
const std::array<Color, 8>& LobbyColorGrid::colors() {
  static const std::array<Color, 8> c = {
      Color::from_rgba8(0xff, 0x14, 0x93), Color::from_rgba8(0x00, 0xff, 0xff),
      Color::from_rgba8(0x41, 0x69, 0xe1), Color::from_rgba8(0xff, 0x7f, 0x50),
      Color::from_rgba8(0x22, 0x8b, 0x22), Color::from_rgba8(0xdc, 0x14, 0x3c),
      Color::from_rgba8(0x93, 0x70, 0xdb), Color::from_rgba8(0xff, 0x8c, 0x00)};
  return c;
}

LobbyColorGrid::LobbyColorGrid(std::string name) : VBoxContainer(std::move(name)) {}

void LobbyColorGrid::_bind_members(ClassInfo& info) {
  info.bind_method("choose_saved_or_random_color", &LobbyColorGrid::choose_saved_or_random_color);
  info.bind_method("choose_random_color", &LobbyColorGrid::choose_random_color);
}

std::unique_ptr<LobbyColorGrid> LobbyColorGrid::build() {
  auto w = std::make_unique<LobbyColorGrid>();
  auto* head = w->create_child<HBoxContainer>("Header");
  head->add_theme_constant_override("separation", 12);
  auto* caption = head->create_child<TextLabel>("Caption");
  caption->set_text("Your colour");
  caption->set_font_size(26);
  caption->set_vertical_alignment(VAlign::CENTER);
  caption->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  auto* preview = head->create_child<ColorRect>("ColorPreview", Color(1, 1, 1, 1));
  preview->set_custom_minimum_size(Vector2(40, 40));
  auto* grid = w->create_child<ColorGrid>("ColorGrid");
  grid->add_theme_constant_override("h_separation", 8);
  grid->add_theme_constant_override("v_separation", 8);
  return w;
}

void LobbyColorGrid::_ready() {
  if (auto* grid = get_node<ColorGrid>("ColorGrid")) {
    grid->set_colors(std::vector<Color>(colors().begin(), colors().end()), Vector2(85, 85), 3);
    // The index is not needed, as the grid hands over the colour too; true stands for a swatch
    // switched on.
    grid->color_chosen.connect(this, [this](int, Color c) { choose_color(true, c); });
  }
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) return;
  // Connected once, whatever the scene did before.
  lobby->signal_client_connection_confirmed.connect(
      this, [this](const std::string&) { next_frame_saved_or_random().is_valid(); });
  // Opened while connected: the saved colour still wins over a random one,
  // so reopening the screen never throws the user's choice away.
  if (!lobby->ws_peer_id.empty()) next_frame_saved_or_random().is_valid();
}

Routine<> LobbyColorGrid::next_frame_saved_or_random() {
  // Lets the lobby service finish its own handling of the confirmation.
  co_await get_tree()->next_frame();
  choose_saved_or_random_color();
}

// Marks the swatch without a signal and then calls choose_color itself, so the choice is sent and
// saved once rather than twice. The index must lie in 0 to 7; it is not checked.
void LobbyColorGrid::select(int index) {
  if (auto* grid = get_node<ColorGrid>("ColorGrid")) grid->select_no_signal(index);
  choose_color(true, colors()[size_t(index)]);
}

void LobbyColorGrid::choose_saved_or_random_color() {
  auto* settings = get_tree()->get_root()->get_node<SettingsData>("SettingsData");
  if (settings && settings->has_player_color()) {
    // Compared as hex text with alpha, the form in which the colour is also sent, so tiny
    // differences between float channels don't matter.
    std::string saved = settings->load_player_color().to_html(true);
    for (size_t i = 0; i < colors().size(); ++i)
      if (colors()[i].to_html(true) == saved) {
        select(int(i));
        return;
      }
  }
  // Reached with no settings node, nothing saved, or a saved colour outside the palette. The draw
  // is saved through choose_color, so the next visit finds it and keeps it.
  choose_random_color();
}

// The range covers the eight entries of colors() and has to change along with their number.
void LobbyColorGrid::choose_random_color() { select(int(get_tree()->rng().randi_range(0, 7))); }

void LobbyColorGrid::choose_color(bool toggled_on, Color color) {
  if (!toggled_on) return;
  // Searched by name through the tree because the preview sits inside "Header", while "ColorGrid"
  // is a direct child.
  if (auto* preview = dynamic_cast<ColorRect*>(find_child("ColorPreview"))) preview->set_color(color);
  // Without a lobby system the choice is still previewed and saved, and can be sent after a later
  // connection.
  if (LobbySystem* lobby = get_lobby_system(this))
    lobby->user_update_info(Dictionary{{"color", color.to_html(true)}});
  if (auto* settings = get_tree()->get_root()->get_node<SettingsData>("SettingsData"))
    settings->save_player_color(color);
}

}  // namespace game
