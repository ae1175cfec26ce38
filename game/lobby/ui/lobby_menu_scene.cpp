// The lobby screen's layout: three columns on a 1920x1080 panel.
#include "engine/io/content.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/ui/lobby_chat_panel.h"
#include "game/lobby/ui/lobby_color_grid.h"
#include "game/lobby/ui/lobby_menu.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

namespace {
// The margin goes on all four sides, so padding comes from the style and not from extra nodes. A
// column passes radius 10 and margin 20, while the full-screen background passes 0 for both and
// leaves its padding to the Margin node.
std::shared_ptr<StyleBoxFlat> flat(Color c, float radius, float margin) {
  auto s = std::make_shared<StyleBoxFlat>(c);
  s->corner_radius = radius;
  s->set_content_margin_all(margin);
  return s;
}

// The caller names the container type. The raw pointer returned is only for further setup, since
// the new box is already a child of the parent.
template <class T>
T* box(Node* parent, const char* name, int separation) {
  auto* b = parent->create_child<T>(name);
  b->add_theme_constant_override("separation", separation);
  return b;
}

// The zero width leaves the width to the caption and the size flags. A caller that wants a fixed
// width replaces the whole minimum, so it has to pass the height of 56 again.
Button* make_button(Node* parent, const char* name, const char* caption, int size = 28) {
  auto* b = parent->create_child<Button>(caption, name);
  b->set_font_size(size);
  b->set_custom_minimum_size(Vector2(0, 56));
  return b;
}

// Vertical centring lines the text up with the taller buttons and lights that share a row with it.
TextLabel* caption(Node* parent, const char* name, const char* text, int size) {
  auto* l = parent->create_child<TextLabel>(name);
  l->set_text(text);
  l->set_font_size(size);
  l->set_vertical_alignment(VAlign::CENTER);
  return l;
}

// A column: a panel holding a vertical box, so hiding the panel hides all.
VBoxContainer* column(Node* parent, const char* panel_name, const char* box_name, float min_width) {
  auto* panel = parent->create_child<PanelContainer>(panel_name);
  panel->add_theme_stylebox_override("panel", flat(Color(0.12f, 0.12f, 0.14f, 0.96f), 10, 20));
  panel->set_custom_minimum_size(Vector2(min_width, 0));
  // Callers get the inner box, so what they add lands inside the padding. They reach the panel
  // itself through get_parent_control().
  return box<VBoxContainer>(panel, box_name, 14);
}

// Returns the scroller, so that callers can set its stretch. The list inside is found later by its
// name, as the current-lobby view does with "LobbyUserList".
ScrollContainer* scroller(Node* parent, const char* name, const char* list_name, int separation) {
  auto* s = parent->create_child<ScrollContainer>(name);
  s->set_horizontal_enabled(false);
  s->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  s->set_clip_contents(true);
  auto* list = box<VBoxContainer>(s, list_name, separation);
  // With horizontal scrolling off, the list fills the width of the scroller, and so can the rows
  // in it.
  list->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  return s;
}

TextureRect* light(Node* parent, const char* name) {
  auto* t = parent->create_child<TextureRect>(name);
  // If the image is not among the content, the rect stays without a texture but still keeps its
  // 24x24 place in the row.
  if (content().exists(LobbyMenu::CONNECTION_LIGHT))
    t->set_texture(content().load_texture(LobbyMenu::CONNECTION_LIGHT));
  // The minimum size below then decides how large the light is, whatever the size of the image.
  t->set_ignore_texture_size(true);
  t->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  t->set_custom_minimum_size(Vector2(24, 24));
  t->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  return t;
}
}  // namespace

// Only creates and arranges nodes; no signal is connected here. Boxes lay out children in the
// order they are created, so moving a statement moves the control on screen. The node names are
// lookup keys: lobby_menu_view.cpp finds "LabelLobbyTitle", "ColumnLobby" and others by these
// strings, so a rename must be made in both places.
std::unique_ptr<LobbyMenu> LobbyMenu::build() {
  auto menu = std::make_unique<LobbyMenu>();
  menu->add_theme_stylebox_override("panel", flat(Color(0.05f, 0.05f, 0.06f, 0.97f), 0, 0));
  auto* margin = menu->create_child<MarginContainer>("Margin");
  margin->set_margin_all(32);
  margin->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* rows = box<VBoxContainer>(margin, "Rows", 20);

  auto* top = box<HBoxContainer>(rows, "TopBar", 16);
  caption(top, "Heading", "MULTIPLAYER", 44);
  // An empty control that takes the spare width, which pushes the light, the status and the close
  // button to the right edge.
  top->create_child<Control>("TopSpacer")->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  light(top, "ConnectionLight");
  caption(top, "ConnectionStatus", "Not connected", 26);
  make_button(top, "ButtonClose", "Close")->set_custom_minimum_size(Vector2(160, 56));

  auto* columns = box<HBoxContainer>(rows, "Columns", 24);
  columns->set_v_size_flags(Control::SIZE_EXPAND_FILL);

  // Who you are: name, connection, colour, who is online.
  VBoxContainer* user = column(columns, "ColumnUser", "UserBox", 420);
  caption(user, "NameCaption", "User name", 26);
  auto* name = user->create_child<LineEdit>("InputUsername");
  name->set_font_size(30);
  name->set_placeholder("Your name");
  name->set_focus_mode(Control::FocusMode::ALL);
  auto* connect = box<HBoxContainer>(user, "ConnectRow", 10);
  make_button(connect, "ButtonConnect", "Connect")->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  make_button(connect, "ButtonDisconnect", "Disconnect")->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  user->add_child(LobbyColorGrid::build());
  caption(user, "UsersCaption", "Online", 30);
  scroller(user, "UserScroll", "UserList", 4);

  // The servers, with the global chat below them.
  VBoxContainer* servers = column(columns, "ColumnLobbyList", "LobbyListColumn", 560);
  // The flag belongs on the panel, the direct child of Columns, and not on the box that column()
  // returned. Only this column expands. At 1920 wide, 64 of margins and 48 of gaps leave 1808;
  // with the side columns at their minimums of 420 and 620, this one gets 768.
  servers->get_parent_control()->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  auto* hint = caption(servers, "LobbyListHint", "Connect to see the servers.", 30);
  hint->set_font_color(Color(0.7f, 0.7f, 0.7f, 1));
  // The hint stays outside this box, so that either can be shown without the other.
  auto* list_box = box<VBoxContainer>(servers, "LobbyListBox", 14);
  list_box->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  auto* head = box<HBoxContainer>(list_box, "ServersHeader", 10);
  caption(head, "ServersCaption", "Servers", 34)->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  make_button(head, "ButtonRefresh", "Refresh", 24);
  make_button(head, "ButtonLobbyCreate", "Create lobby", 24);
  make_button(head, "ButtonGlobalChat", "GLOBAL CHAT: OFF", 24);
  auto* notice = caption(list_box, "JoinNotice", "", 26);
  notice->set_font_color(Color(1, 0.45f, 0.35f, 1));
  // Both the server list and the global chat expand vertically, and the ratio gives the list the
  // larger weight. While the chat is hidden it claims no share.
  scroller(list_box, "LobbyScroll", "LobbyList", 12)->set_stretch_ratio(2);
  auto* global = list_box->add_child(LobbyChatPanel::build(LobbyChatPanel::Kind::GLOBAL, "Global_Chat"));
  global->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  // Starts hidden to agree with the "GLOBAL CHAT: OFF" caption of its button.
  global->hide();

  // The lobby the user is in.
  VBoxContainer* current = column(columns, "ColumnLobby", "CurrentLobbyBox", 620);
  current->get_parent_control()->set_custom_minimum_size(Vector2(620, 0));
  caption(current, "LabelLobbyTitle", "", 36);
  auto* status = box<HBoxContainer>(current, "StatusRow", 10);
  light(status, "StatusLightCurrent");
  caption(status, "StatusLabelCurrent", "", 26);
  scroller(current, "LobbyUserScroll", "LobbyUserList", 8);
  auto* bots = box<HBoxContainer>(current, "BotRow", 10);
  caption(bots, "BotCaption", "Bots", 28)->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  make_button(bots, "ButtonBotRemove", "-")->set_custom_minimum_size(Vector2(56, 56));
  auto* count = caption(bots, "DisplayBotCount", "0", 30);
  count->set_horizontal_alignment(HAlign::CENTER);
  count->set_custom_minimum_size(Vector2(56, 0));
  make_button(bots, "ButtonBotAdd", "+")->set_custom_minimum_size(Vector2(56, 56));
  // This box and the next start empty. build_communication_mode_controls and
  // build_player_limit_controls look them up by name and fill them, and return without building if
  // the name is not found.
  box<VBoxContainer>(current, "communication_mode", 0);
  box<VBoxContainer>(current, "player_limit", 0);
  auto* chat = current->add_child(LobbyChatPanel::build(LobbyChatPanel::Kind::LOBBY, "LobbyChatPanel"));
  // The player list above expands, so the chat needs a minimum height of its own to keep its
  // place.
  chat->set_custom_minimum_size(Vector2(0, 230));
  auto* actions = box<HBoxContainer>(current, "ActionRow", 10);
  make_button(actions, "ButtonLobbyLeave", "Leave")->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  make_button(actions, "ButtonLobbyStart", "Start match")->set_h_size_flags(Control::SIZE_EXPAND_FILL);

  menu->add_child(lobby_ui::make_sfx(true));
  return menu;
}

}  // namespace game
