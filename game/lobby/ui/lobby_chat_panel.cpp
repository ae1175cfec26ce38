/*
 * Carries chat between the player and the lobby system, for either the global or the lobby
 * channel. The kind given to the constructor decides the node names, the signal listened to and
 * the call that sends. Typed text goes through send to the lobby system and is not drawn there;
 * lines arrive by signal, are turned into markup by the static line builders and appended to the
 * text area. The nodes from build, or a layout with the same names, must be in place before
 * _ready, which wires whichever of them it finds.
 */
#include "game/lobby/ui/lobby_chat_panel.h"

#include "engine/canvas/rich_text_label.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/text_label.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "game/lobby/ui/rich_text_box.h"

namespace game {
using namespace engine;

namespace {
// The column in NAMES below, whose rows are the global panel first and the lobby panel second. A
// new entry needs a name in both rows at the same position.
enum Which { INPUT, SEND, AREA };
const char* const NAMES[2][3] = {{"GlobalChatInput", "GlobalChatSend", "GlobalChat"},
                                 {"LobbyChatInput", "LobbyChatSend", "LobbyChat"}};

}  // namespace

LobbyChatPanel::LobbyChatPanel(Kind kind, std::string name) : VBoxContainer(std::move(name)), kind_(kind) {}

void LobbyChatPanel::_bind_members(ClassInfo& info) {
  info.bind_method("send", &LobbyChatPanel::send);
  info.bind_method("render_event", &LobbyChatPanel::render_event);
}

// For a lobby panel, node_name(AREA) reads NAMES[1][2], which is "LobbyChat". The index is not
// checked, so pass a Which value.
const char* LobbyChatPanel::node_name(int which) const { return NAMES[kind_ == Kind::LOBBY ? 1 : 0][which]; }

// Null when the layout lacks the area or has another type of node under that name; the render
// methods then drop the line.
RichTextBox* LobbyChatPanel::get_area() const {
  return dynamic_cast<RichTextBox*>(find_child(node_name(AREA)));
}

// Lays out the nodes only; no signal is connected until _ready. Takes its node names from
// node_name, the same source the lookups use, so the two can't drift apart. The caller owns the
// result.
std::unique_ptr<LobbyChatPanel> LobbyChatPanel::build(Kind kind, std::string name) {
  auto p = std::make_unique<LobbyChatPanel>(kind, std::move(name));
  p->add_theme_constant_override("separation", 8);
  auto* caption = p->create_child<TextLabel>("Caption");
  caption->set_text(kind == Kind::LOBBY ? "Lobby chat" : "Global chat");
  caption->set_font_size(26);
  caption->set_font_color(Color(0.75f, 0.75f, 0.78f, 1));
  auto* frame = p->create_child<PanelContainer>("ChatFrame");
  auto look = std::make_shared<StyleBoxFlat>(Color(0.07f, 0.07f, 0.08f, 1));
  look->corner_radius = 6;
  look->set_content_margin_all(10);
  frame->add_theme_stylebox_override("panel", look);
  frame->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  auto* area = frame->create_child<RichTextBox>(p->node_name(AREA));
  area->set_default_font_size(24);
  area->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  area->set_clip_contents(true);
  auto* row = p->create_child<HBoxContainer>("InputRow");
  row->add_theme_constant_override("separation", 8);
  auto* input = row->create_child<LineEdit>(p->node_name(INPUT));
  input->set_font_size(24);
  input->set_placeholder(kind == Kind::LOBBY ? "Message to the lobby" : "Message to everyone");
  input->set_max_length(200);
  input->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  auto* button = row->create_child<Button>("Send", p->node_name(SEND));
  button->set_font_size(24);
  button->set_custom_minimum_size(Vector2(110, 0));
  // The panel brings its own sounds, because _ready names the panel itself as the owner of the
  // send button's sounds.
  p->add_child(lobby_ui::make_sfx(false));
  return p;
}

void LobbyChatPanel::_ready() {
  if (auto* area = get_area()) area->set_scroll_following(true);
  if (auto* input = dynamic_cast<LineEdit*>(find_child(node_name(INPUT)))) {
    input->set_focus_mode(FocusMode::ALL);
    // The submitted text is ignored: send reads the input line itself, so the enter key and the
    // button take the same path.
    input->text_submitted.connect(this, [this](const std::string&) { send(); });
  }
  if (auto* button = dynamic_cast<BaseButton*>(find_child(node_name(SEND)))) {
    lobby_ui::add_button_sounds(button, this);
    button->pressed.connect(this, [this] { send(); });
  }
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) return;
  // Bound by reference to the one signal for this kind, so a panel never shows the other channel's
  // chat.
  auto& chat = kind_ == Kind::LOBBY ? lobby->signal_lobby_chat : lobby->signal_global_chat;
  chat.connect(this, [this](const std::string& u, const std::string& t, const Color& c) {
    render_chat_line(u, t, c);
  });
  if (kind_ == Kind::LOBBY)
    lobby->signal_lobby_event.connect(this, [this](const std::string& t) { render_event(t); });
  lobby->signal_lobby_changed.connect(this, [this](const Variant& l) { render_clear(l); });
}

void LobbyChatPanel::send() {
  auto* input = dynamic_cast<LineEdit*>(find_child(node_name(INPUT)));
  if (!input) return;
  std::string text = input->get_text();
  // A blank line is neither sent nor cleared; the spaces stay in the input.
  if (lobby_ui::strip_spaces(text).empty()) return;
  if (LobbySystem* lobby = get_lobby_system(this)) {
    // The lobby panel sends the text as typed; only the global one trims it.
    if (kind_ == Kind::LOBBY)
      lobby->lobby_send_chat(text);
    else
      lobby->global_send_chat(lobby_ui::strip_spaces(text));
  }
  input->clear();
}

// Builds two coloured spans, the name in the user's colour without alpha and the text in white,
// and ends the line itself because append_text continues where the last one stopped. Both strings
// are escaped so that brackets typed by a user don't act as markup.
std::string LobbyChatPanel::chat_line(const std::string& user, const std::string& text, Color color) {
  return "[color=#" + color.to_html(false) + "]" + escape_bbcode(user) +
         "[/color][color=FFFFFF]: " + escape_bbcode(text) + "[/color]\n";
}

std::string LobbyChatPanel::event_line(const std::string& text) {
  return "[color=808080]" + escape_bbcode(text) + "\n";
}

void LobbyChatPanel::render_chat_line(const std::string& user, const std::string& text, Color color) {
  if (auto* area = get_area()) area->append_text(chat_line(user, text, color));
}

void LobbyChatPanel::render_event(const std::string& text) {
  if (auto* area = get_area()) area->append_text(event_line(text));
}

void LobbyChatPanel::render_clear(const Variant& lobby) {
  const Dictionary* d = lobby.dictionary_ptr();
  // A lobby with content leaves the lines alone, so a changed setting or member does not wipe the
  // conversation.
  if (d && !d->empty()) return;
  if (auto* area = get_area()) area->clear();
}

}  // namespace game
