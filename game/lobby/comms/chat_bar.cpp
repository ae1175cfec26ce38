/*
 * Lays out the match's chat row, decides when it shows, and passes a typed line either to the
 * local survivor or to the first node in the group "World". The send button and a submitted input
 * both end in send(), which reads is_global to choose between the two. switch_scope() flips that
 * flag and the caption together. The child names given in build() are the ones later lookups use,
 * so both must change together.
 */
#include "game/lobby/comms/chat_bar.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "game/lobby/comms/speaker.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

ChatBar::ChatBar(std::string name) : HBoxContainer(std::move(name)) {}

void ChatBar::_bind_members(ClassInfo& info) {
  info.bind_method("send", &ChatBar::send);
  info.bind_field("is_global", &ChatBar::is_global);
}

std::unique_ptr<ChatBar> ChatBar::build() {
  auto bar = std::make_unique<ChatBar>();
  // Along the bottom left, up to a little short of the middle, where the
  // hands are, at any window size (the HUD draws them up to 1.2 times as
  // large on a full-sized window).
  bar->set_anchor(SIDE_TOP, 1);
  // With top and bottom both anchored to the lower edge, the offsets -84 and -32 give a strip 52
  // high that ends 32 above the edge.
  bar->set_anchor(SIDE_BOTTOM, 1);
  // In a parent 1280 wide the right edge falls at 640 - 124 = 516, so the bar is 516 - 24 = 492
  // wide.
  bar->set_anchor(SIDE_RIGHT, 0.5f);
  bar->set_offset(SIDE_LEFT, 24);
  bar->set_offset(SIDE_RIGHT, -124);
  bar->set_offset(SIDE_TOP, -84);
  bar->set_offset(SIDE_BOTTOM, -32);
  bar->add_theme_constant_override("separation", 8);
  auto* input = bar->create_child<LineEdit>("ChatInput");
  input->set_font_size(22);
  input->set_placeholder("Say something");
  input->set_max_length(MAX_LENGTH);
  input->set_h_size_flags(SIZE_EXPAND_FILL);
  auto* send = bar->create_child<Button>("Send", "ChatSend");
  send->set_font_size(22);
  send->set_custom_minimum_size(Vector2(96, 0));
  auto* scope = bar->create_child<Button>(LOCAL_CAPTION, "LOCAL_GLOBAL");
  scope->set_font_size(24);
  scope->set_custom_minimum_size(Vector2(120, 0));
  return bar;
}

void ChatBar::_ready() {
  if (auto* input = get_node<LineEdit>("ChatInput")) {
    input->set_focus_mode(FocusMode::CLICK);
    input->text_submitted.connect(this, [this](const std::string&) {
      send();
      // Enter hands the keys back to the survivor.
      if (auto* i = get_node<LineEdit>("ChatInput")) i->release_focus();
    });
  }
  if (auto* b = get_node<Button>("ChatSend")) {
    b->set_default_cursor_shape(CursorShape::POINTING_HAND);
    // Without focus of its own the button leaves the keyboard where it was, so a later key press
    // does not trigger it by accident.
    b->set_focus_mode(FocusMode::NONE);
    b->pressed.connect(this, &ChatBar::send);
  }
  if (auto* b = get_node<Button>("LOCAL_GLOBAL")) {
    b->set_default_cursor_shape(CursorShape::POINTING_HAND);
    b->set_focus_mode(FocusMode::NONE);
    b->set_font_size(24);
    b->set_text(is_global ? GLOBAL_CAPTION : LOCAL_CAPTION);
    b->pressed.connect(this, &ChatBar::switch_scope);
  }
  if (LobbySystem* lobby = get_lobby_system(this)) {
    lobby->signal_lobby_changed.connect(this, [this](const Variant&) { update_visibility(); });
    lobby->signal_lobby_joined.connect(this, [this](const Variant&) { update_visibility(); });
    lobby->signal_client_disconnected.connect(this, [this] { hide(); });
  }
  // Whoever shows the HUD again (the in-game menu closing) shows no bar in
  // a voice-only lobby.
  visibility_changed.connect(this, [this] {
    // update_visibility() may hide the bar and so raise this signal again; the is_visible() test
    // ends the recursion there.
    if (is_visible()) update_visibility();
  });
  // The signals above report later changes only, so the state at start is applied by hand.
  update_visibility();
}

void ChatBar::switch_scope() {
  is_global = !is_global;
  if (auto* b = get_node<Button>("LOCAL_GLOBAL")) b->set_text(is_global ? GLOBAL_CAPTION : LOCAL_CAPTION);
}

void ChatBar::update_visibility() {
  LobbySystem* lobby = get_lobby_system(this);
  // Without a lobby the mode counts as 0, which keeps the bar shown; a mode of 2, for instance,
  // hides it.
  int64_t mode = lobby ? lobby->get_lobby_communication_mode() : 0;
  set_visible(mode == 0 || mode == 1);
}

void ChatBar::send() {
  if (!is_visible()) return;
  Speaker* speaker = Speaker::local(this);
  if (!speaker || !speaker->can_type()) return;
  auto* input = get_node<LineEdit>("ChatInput");
  if (!input) return;
  std::string text = lobby_ui::strip_spaces(input->get_text());
  if (text.empty()) return;
  // The input is emptied after the checks, so a line refused because the survivor cannot type
  // stays there for another try. Input of nothing but spaces is stripped to "" and returns before
  // this point.
  input->clear();
  if (is_global)
    send_global(text);
  else
    speaker->send_chat_message(text);
}

void ChatBar::send_global(const std::string& text) {
  LobbySystem* lobby = get_lobby_system(this);
  int64_t id = lobby_ui::own_peer_id(lobby);
  // An id of 0 means the lobby gave none; the network's own id stands in, so the name and colour
  // lookups below still have a key.
  if (id == 0)
    if (MultiplayerApi* mp = get_multiplayer()) id = mp->get_unique_id();
  std::string name = lobby ? lobby->get_player_name(id) : std::string();
  if (name.empty()) name = "Player";
  Color colour = lobby ? lobby->get_player_color(id) : Color(1, 1, 1, 1);
  Node* world = get_tree()->get_first_node_in_group("World");
  if (!world) {
    print_error("World não encontrado para global chat!");
    return;
  }
  // The colour travels as three plain numbers without its alpha. Name and colour go along with the
  // text, so the call carries what is needed to draw the line.
  world->rpc("rpc_global_chat", id, text, name, double(colour.r), double(colour.g), double(colour.b));
}

}  // namespace game
