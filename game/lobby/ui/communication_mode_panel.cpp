/*
 * Shows the lobby's communication mode and lets the host change it. _ready creates one toggle
 * button for each mode and listens to the lobby system; a change reported there runs through
 * _on_lobby_changed to _update_ui_from_lobby, which copies the mode into current_mode and redraws
 * icons and buttons from it. A host's click goes the other way, through choose_mode to the lobby
 * system. The buttons must stay in the grid in mode order, because a button's position among them
 * is read as its mode number.
 */
#include "game/lobby/ui/communication_mode_panel.h"

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/ui/button.h"
#include "engine/ui/button_group.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

namespace {
TextureRect* icon(Node* parent, const char* name, const char* path) {
  auto* t = parent->create_child<TextureRect>(name);
  t->set_texture(content().load_known_texture(path));
  t->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  t->set_ignore_texture_size(true);
  t->set_custom_minimum_size(Vector2(48, 48));
  return t;
}
}  // namespace

CommunicationModePanel::CommunicationModePanel(std::string name) : VBoxContainer(std::move(name)) {}

void CommunicationModePanel::_bind_members(ClassInfo& info) {
  info.bind_method("choose_mode", &CommunicationModePanel::choose_mode);
  info.bind_method("choose_default_mode", &CommunicationModePanel::choose_default_mode);
  info.bind_field("current_mode", &CommunicationModePanel::current_mode);
}

// Creates only the fixed nodes; the buttons come in _ready. The names given here are looked up
// later with find_child, so a rename has to be made in both places. The caller owns the panel
// returned.
std::unique_ptr<CommunicationModePanel> CommunicationModePanel::build() {
  auto panel = std::make_unique<CommunicationModePanel>();
  panel->add_theme_constant_override("separation", 10);
  panel->create_child<GridContainer>("CommunicationGrid")->set_h_size_flags(SIZE_EXPAND_FILL);
  auto* icons = panel->create_child<HBoxContainer>("Icons");
  icons->set_alignment(BoxContainer::Alignment::CENTER);
  icons->add_theme_constant_override("separation", 16);
  icon(icons, "text_texture", "ui/text_icon.png");
  icon(icons, "voice_texture", "ui/voice_icon.png");
  return panel;
}

// Looked up by name at each call and null when the layout has no such node, so callers check the
// result.
CanvasItem* CommunicationModePanel::text_icon() const {
  return dynamic_cast<CanvasItem*>(find_child("text_texture"));
}
CanvasItem* CommunicationModePanel::voice_icon() const {
  return dynamic_cast<CanvasItem*>(find_child("voice_texture"));
}

void CommunicationModePanel::_ready() {
  Node* holder = find_child("CommunicationGrid");
  if (!holder) holder = create_child<GridContainer>("CommunicationGrid");
  if (auto* grid = dynamic_cast<GridContainer*>(holder))
    grid->set_columns(1);
  else
    print_warning("[CommunicationMode] CommunicationGrid deveria ser um GridContainer");
  toggle_group_ = std::make_shared<ButtonGroup>();
  // The sounds live beside the panel, as the lobby screen has them.
  Node* sounds_owner = get_parent() ? get_parent() : this;
  // The mode number serves as caption index, node name and click argument: mode 1 gives the button
  // "Mode1" with the caption "Text + Voice". CAPTIONS and the enum must therefore keep the same
  // order.
  for (int64_t mode = TEXT_ONLY; mode <= VOICE_ONLY; ++mode) {
    auto* b = holder->create_child<Button>(CAPTIONS[mode], "Mode" + std::to_string(mode));
    b->set_toggle_mode(true);
    b->set_font_size(30);
    b->set_alignment(HAlign::CENTER);
    b->set_custom_minimum_size(Vector2(0, 75));
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_button_group(toggle_group_);
    lobby_ui::add_button_sounds(b, sounds_owner);
    b->toggled.connect(this, [this, mode](bool on) { choose_mode(on, mode); });
  }
  if (LobbySystem* lobby = get_lobby_system(this)) {
    for (auto* s : {&lobby->signal_lobby_created, &lobby->signal_lobby_joined, &lobby->signal_lobby_changed})
      s->connect(this, &CommunicationModePanel::_on_lobby_changed);
  }
  // The lobby may exist already when the panel opens, so the first drawing doesn't wait for a
  // signal.
  _update_ui_from_lobby();
}

void CommunicationModePanel::_exit_tree() {
  if (LobbySystem* lobby = get_lobby_system(this))
    for (auto* s : {&lobby->signal_lobby_created, &lobby->signal_lobby_joined, &lobby->signal_lobby_changed})
      s->disconnect(this, &CommunicationModePanel::_on_lobby_changed);
  VBoxContainer::_exit_tree();
}

void CommunicationModePanel::_on_lobby_changed(const Variant& lobby) {
  const Dictionary* d = lobby.dictionary_ptr();
  if (!d || d->empty()) return;
  _update_ui_from_lobby();
  LobbySystem* system = get_lobby_system(this);
  if (!system || !system->is_local_player_host()) return;
  const Dictionary* data = d->get_ref("lobbyData").dictionary_ptr();
  // Only a record without a mode gets the default. Once the key is there this returns, so the
  // update sent below can't start an endless round of changes.
  if (data && data->has("communication_mode")) return;
  current_mode = TEXT_ONLY;
  system->lobby_update_data(Dictionary{{"communication_mode", int64_t(TEXT_ONLY)}});
}

void CommunicationModePanel::_update_ui_from_lobby() {
  if (!text_icon() || !voice_icon()) return;
  LobbySystem* lobby = get_lobby_system(this);
  current_mode = lobby ? lobby->get_lobby_communication_mode() : TEXT_ONLY;
  _update_icons();
  bool host = lobby && lobby->is_local_player_host();
  Node* holder = find_child("CommunicationGrid");
  if (!holder) return;
  int64_t i = 0;
  for (Node* c : holder->get_children()) {
    auto* b = dynamic_cast<BaseButton*>(c);
    if (!b) continue;
    // Pressed without a signal, since toggled would run choose_mode and send the mode just
    // received back again. With current_mode 1 this is the second button.
    if (i == current_mode) b->set_pressed_no_signal(true);
    b->set_disabled(!host);
    // A member still sees which mode the host chose: the chosen button keeps
    // its pressed look while disabled.
    if (i == current_mode)
      b->add_theme_stylebox_override("disabled", b->get_theme_stylebox("pressed"));
    else
      b->remove_theme_stylebox_override("disabled");
    // Counts buttons only; other children of the grid are skipped above and don't shift the mode
    // numbers.
    ++i;
  }
}

void CommunicationModePanel::choose_mode(bool on, int64_t mode) {
  LobbySystem* lobby = get_lobby_system(this);
  // toggled reports a button going off as well; ignoring that leaves one update for each choice.
  if (!on || !lobby || !lobby->is_local_player_host()) return;
  // Set before the server answers, so the icons follow the click at once; the next lobby change
  // reads the mode from the lobby again.
  current_mode = mode;
  _update_icons();
  lobby->lobby_update_data(Dictionary{{"communication_mode", mode}});
}

void CommunicationModePanel::_update_icons() {
  CanvasItem* text = text_icon();
  CanvasItem* voice = voice_icon();
  if (!text || !voice) return;
  // Mode 0 shows the text icon alone, 1 shows both and 2 the voice icon alone.
  text->set_visible(current_mode != VOICE_ONLY);
  voice->set_visible(current_mode != TEXT_ONLY);
}

}  // namespace game
