/*
 * Builds and runs the overlay menu of a running match. build makes the tree, and later code finds
 * the list and the leave button again by node name. A lobby change rebuilds the rows, each named
 * after its user's id; a ping change looks its row up by that name and touches nothing else.
 * Disconnecting takes its own path: it locks the menu, tells the lobby, lets the scene tree
 * schedule the main menu and fades out without emitting community_closed.
 */
#include "game/menu/gameplay_menu.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/ui/base_button.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_player_row.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_kit.h"

namespace game {
using namespace engine;
using namespace menu_kit;

namespace {
// A user id as the lobby server sends it: digits that fit a peer id.
std::optional<int64_t> peer_id_of(const std::string& id) {
  // std::isdigit takes the value of an unsigned char or EOF; a plain char may be negative, as
  // bytes of accented text can be, so it is cast first.
  auto digit = [](char c) { return std::isdigit(uint8_t(c)) != 0; };
  // At 18 digits the largest value is 999999999999999999, below the int64_t limit of about
  // 9.22e18, so std::stoll cannot throw for range. The digit test also turns away signs and
  // leading spaces, which std::stoll would accept.
  if (id.empty() || id.size() > 18 || !std::all_of(id.begin(), id.end(), digit)) return std::nullopt;
  return std::stoll(id);
}
}  // namespace

GameplayMenu::GameplayMenu() : InfoScreen("gameplay_menu") { set_layer(LAYER); }

void GameplayMenu::_bind_members(ClassInfo& info) {
  info.bind_signal("community_closed", &GameplayMenu::community_closed);
  info.bind_field("is_disconnecting", &GameplayMenu::is_disconnecting);
  info.bind_method("_on_disconect_button_button_down", &GameplayMenu::_on_disconect_button_button_down);
  info.bind_method("_on_disconect_button_button_up", &GameplayMenu::_on_disconect_button_button_up);
}

std::unique_ptr<GameplayMenu> GameplayMenu::build() {
  auto menu = std::make_unique<GameplayMenu>();
  Control* panel = screen_panel(menu.get(), Color(0, 0, 0, 0.5f));
  Panel* d = dialog(panel, Rect2(560, 110, 800, 860));
  text(d, "title", Rect2(0, 30, 800, 70), "Menu", 48, AMBER);
  text(d, "subtitle", Rect2(0, 100, 800, 40), "Survivors in this match", 26, MUTED);
  auto* scroll = place<ScrollContainer>(d, Rect2(60, 160, 680, 500), "players");
  scroll->set_horizontal_enabled(false);
  auto* list = scroll->create_child<VBoxContainer>("LobbyUserList");
  list->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  list->add_theme_constant_override("separation", 10);
  close_button(d, Rect2(60, 710, 320, 90), "Back to game", menu.get());
  auto* leave = place<Button>(d, Rect2(420, 710, 320, 90), "Disconnect", "disconect_button");
  leave->set_font_size(30);
  leave->set_focus_mode(Control::FocusMode::NONE);
  add_sfx(menu.get());
  return menu;
}

Node* GameplayMenu::get_user_list() const { return find_child("LobbyUserList", true); }

void GameplayMenu::_ready() {
  for (int k = 1; k <= 5; ++k)
    if (auto* p = get_node<AudioStreamPlayer>("sfx/Open" + std::to_string(k))) open_sounds.emplace_back(p);
  if (auto* leave = dynamic_cast<BaseButton*>(find_child("disconect_button", true))) {
    // A second connection could run the handler twice for one click, so an existing one is kept.
    if (!leave->button_down.is_connected(this, &GameplayMenu::_on_disconect_button_button_down))
      leave->button_down.connect(this, &GameplayMenu::_on_disconect_button_button_down);
    if (!leave->button_up.is_connected(this, &GameplayMenu::_on_disconect_button_button_up))
      leave->button_up.connect(this, &GameplayMenu::_on_disconect_button_button_up);
  }
  // The scaling, the fade-in and one of the opening sounds.
  InfoScreen::_ready();
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) return;
  // Connected before lobby_get_own below, so a lobby change that the request brings about is not
  // missed.
  lobby->signal_lobby_changed.connect(this, &GameplayMenu::_on_lobby_changed);
  lobby->signal_ping_updated.connect(this, &GameplayMenu::_on_ping_updated);
  if (!lobby->current_lobby.empty())
    _render_lobby_players(lobby->current_lobby.get("players"));
  else
    lobby->lobby_get_own();
}

void GameplayMenu::_render_lobby_players(const Variant& users) {
  Node* list = get_user_list();
  if (!list) return;
  const Array* array = users.array_ptr();
  if (!array) {
    print_warning("[GameplayMenu] a lista de jogadores do lobby não é um array");
    return;
  }
  // Gone at once, so the new rows can take the users' ids as names.
  while (list->get_child_count() > 0) list->remove_child(list->get_child(0));
  LobbySystem* lobby = get_lobby_system(this);
  for (const Variant& user : *array) {
    const Dictionary* d = user.dictionary_ptr();
    // Entries that are no dictionary or have no name are passed over in silence; one with a bad id
    // is logged below. Such a user does not stop the rest of the list.
    if (!d || !d->has("username")) continue;
    if (lobby && lobby->is_official_user(user)) continue;
    std::string id = d->get("id").to_string();
    if (!peer_id_of(id)) {
      print_warning("[GameplayMenu] jogador com id inválido ignorado: {}", id);
      continue;
    }
    std::unique_ptr<Node> made = get_tree()->instantiate(LOBBY_PLAYER_ROW);
    auto* row = dynamic_cast<LobbyPlayerRow*>(made.get());
    if (!row) return;
    const Dictionary* meta = d->get_ref("metadata").dictionary_ptr();
    // The node name is the key to the row: _refresh_ping_labels parses it back to a peer id, and
    // _on_ping_updated looks it up.
    row->set_name(id);
    row->peer_id = id;
    row->username = d->get("username").to_string();
    const Variant colour = meta ? meta->get("color") : Variant();
    // A missing or non-string colour falls back to white.
    row->color = colour.is(VariantType::STRING) ? colour.as_string() : "#ffffff";
    row->can_kick = false;
    list->add_child_node(std::move(made));
  }
  // Fresh rows have not been given a ping yet; the lobby's current values fill them without
  // waiting for the next update.
  _refresh_ping_labels();
}

void GameplayMenu::_refresh_ping_labels() {
  Node* list = get_user_list();
  LobbySystem* lobby = get_lobby_system(this);
  if (!list || !lobby) return;
  for (Node* c : list->get_children()) {
    auto* row = dynamic_cast<LobbyPlayerRow*>(c);
    std::optional<int64_t> id = peer_id_of(c->get_name());
    if (row && id) row->set_ping(lobby->get_peer_ping(*id));
  }
}

// The value sent with the signal is ignored in favour of get_peer_ping, so this path and
// _refresh_ping_labels show the same figure.
void GameplayMenu::_on_ping_updated(int64_t peer_id, int64_t) {
  Node* list = get_user_list();
  LobbySystem* lobby = get_lobby_system(this);
  if (!list || !lobby) return;
  if (auto* row = dynamic_cast<LobbyPlayerRow*>(list->get_node_or_null(std::to_string(peer_id))))
    row->set_ping(lobby->get_peer_ping(peer_id));
}

void GameplayMenu::_on_lobby_changed(const Variant& lobby) {
  const Dictionary* d = lobby.dictionary_ptr();
  // Without a player list the rows stay as they were.
  if (!d || d->empty() || !d->has("players")) return;
  _render_lobby_players(d->get("players"));
}

void GameplayMenu::_on_disconect_button_button_down() {
  if (!is_disconnecting && !is_closing) play_sfx("Press");
}

void GameplayMenu::_on_disconect_button_button_up() {
  if (is_disconnecting || is_closing) return;
  // Set at once, so a second release during the fade cannot disconnect twice.
  is_disconnecting = true;
  play_sfx("Release");
  // Nothing closes a menu on its way out of the match.
  if (BaseButton* close = get_close_button()) close->set_disabled(true);
  if (LobbySystem* lobby = get_lobby_system(this)) lobby->user_disconnect();
  // The tree makes the change after the fade, whatever becomes of this menu.
  SceneTree* tree = get_tree();
  // Waits fade_time, the same span as the panel's fade below, so the scene changes when the menu
  // has faded; the lambda holds the tree and not this.
  tree->create_timer(fade_time)->timeout.connect([tree] { tree->change_scene_to_file(MainMenu::SCENE); });
  fade_out_and_switch_to_menu().is_valid();
}

Routine<> GameplayMenu::fade_out_and_switch_to_menu() {
  if (Control* panel = get_panel()) co_await fade(panel, 0.0, fade_time, false)->finished;
  // The main menu has replaced the match by the next frame's end.
  co_await get_tree()->next_frame();
  co_await get_tree()->next_frame();
  queue_free();
}

}  // namespace game
