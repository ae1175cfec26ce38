/*
 * Runs the multiplayer screen: connecting under a user name, listing lobbies, joining or creating
 * one, and fading out when closed or when a game starts. Buttons call the lobby system, and its
 * signals drive the redrawing, so most of the view follows what the server reports. lobby_item_map
 * links each lobby id to its entry in the list, which lets a single changed lobby be redrawn
 * without rebuilding the rest. The official user is left out of player lists and counts
 * throughout. Nodes are looked up by name, and a missing one usually just turns its part of the
 * screen off.
 */
#include "game/lobby/ui/lobby_menu.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/screen_scaler.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/ui_painter.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "game/lobby/ui/rich_text_box.h"

namespace game {
using namespace engine;

namespace {
const Color GREEN(0, 1, 0, 1);
const Color RED(1, 0, 0, 1);
const Color WHITE(1, 1, 1, 1);

// Accepts an id stored as a number or as text, so 7 and "7" give the same result. Anything else
// gives no id, and the user list then draws that name in white.
std::optional<int64_t> id_of(const Variant& user) {
  const Dictionary* d = user.dictionary_ptr();
  if (!d) return std::nullopt;
  const Variant& id = d->get_ref("id");
  if (id.is(VariantType::INT)) return id.as_int();
  if (id.is(VariantType::STRING)) return parse_int(id.string_ref());
  return std::nullopt;
}

// Asks first whether the file exists, so a missing image leaves an icon without a texture instead
// of a failed load.
std::shared_ptr<Texture> texture(const char* path) {
  return content().exists(path) ? content().load_texture(path) : nullptr;
}

TextureRect* icon(Node* parent, const char* name, const char* path, float size) {
  auto* t = parent->create_child<TextureRect>(name);
  t->set_texture(texture(path));
  t->set_ignore_texture_size(true);
  t->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  t->set_custom_minimum_size(Vector2(size, size));
  t->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  return t;
}

TextLabel* label(Node* parent, const char* name, const std::string& text, int size, Color c = WHITE) {
  auto* l = parent->create_child<TextLabel>(name);
  l->set_text(text);
  l->set_font_size(size);
  l->set_font_color(c);
  l->set_vertical_alignment(VAlign::CENTER);
  return l;
}
}  // namespace

LobbyMenu::LobbyMenu() : Panel("LobbyMenu") {}
LobbyMenu::~LobbyMenu() = default;

void LobbyMenu::_bind_members(ClassInfo& info) {
  info.bind_signal("multiplayer_closed_1", &LobbyMenu::multiplayer_closed_1);
  info.bind_method("show_with_fade", &LobbyMenu::show_with_fade);
  info.bind_method("_on_button_close_button_down", &LobbyMenu::_on_button_close_button_down);
  info.bind_method("_on_button_close_button_up", &LobbyMenu::_on_button_close_button_up);
  info.bind_method("_on_button_global_chat_pressed", &LobbyMenu::_on_button_global_chat_pressed);
}

// Fetched anew at each use and possibly null, which is why the handlers test it every time.
LobbySystem* LobbyMenu::lobby() const { return get_lobby_system(this); }
Control* LobbyMenu::ctl(const char* name) const { return dynamic_cast<Control*>(find_child(name)); }
BaseButton* LobbyMenu::button(const char* name) const { return dynamic_cast<BaseButton*>(find_child(name)); }

void LobbyMenu::_ready() {
  // Called once here because size_changed reports only later changes of the window.
  _update_scaled_values();
  if (GuiManager* g = get_gui()) g->size_changed.connect(this, [this] { _update_scaled_values(); });

  lobby_ui::play_once(this, ("sfx/Open" + std::to_string(get_tree()->rng().randi_range(1, 5))).c_str());

  Color m = get_modulate();
  // Starts fully transparent even when hidden. A menu that is not visible now stays transparent
  // until show_with_fade brings it in.
  set_modulate(Color(m.r, m.g, m.b, 0));
  if (is_visible()) fade(1.0, true);

  wire_buttons();

  if (auto* input = dynamic_cast<LineEdit*>(find_child("InputUsername"))) {
    input->set_max_length(USERNAME_MAX);
    input->text_changed.connect(this, [this](const std::string& t) {
      username_value = t;
      // Saved at each change of the text, so the name is kept even if the player never connects.
      if (auto* s = get_tree()->get_root()->get_node<SettingsData>("SettingsData")) s->save_username(t);
    });
    if (auto* s = get_tree()->get_root()->get_node<SettingsData>("SettingsData")) {
      std::string saved = s->load_username();
      if (!saved.empty()) {
        username_value = saved;
        input->set_text(saved);
      }
    }
  }

  // The state before any connection: no current lobby, no list, and the hint in the list's place.
  // The connection signals below switch these.
  if (Control* c = ctl("ColumnLobby")) c->hide();
  if (Control* c = ctl("LobbyListBox")) c->hide();
  if (Control* c = ctl("LobbyListHint")) c->show();
  show_join_notice(false);
  set_connection_status("Not connected");

  connect_lobby_signals();
  // The lobby server tells nobody about new lobbies: while the list is on
  // screen it is asked again now and then, so it stays current by itself.
  auto* refresh = create_child<Timer>(LIST_REFRESH_SECONDS, false, true);
  refresh->set_name("ListRefreshTimer");
  refresh->timeout.connect(this, [this] {
    Control* box = ctl("LobbyListBox");
    LobbySystem* l = lobby();
    // Asks only while the list can be seen and the socket is up; a hidden menu causes no traffic.
    if (l && box && box->is_visible_in_tree() && l->_is_web_socket_connected()) l->lobbies_get();
  });
  build_communication_mode_controls();
  build_player_limit_controls();
}

void LobbyMenu::wire_buttons() {
  const char* nine[] = {"ButtonConnect",    "ButtonDisconnect", "ButtonLobbyCreate",
                        "ButtonLobbyLeave", "ButtonLobbyStart", "ButtonClose",
                        "ButtonBotRemove",  "ButtonBotAdd",     "ButtonRefresh"};
  for (const char* n : nine)
    if (BaseButton* b = button(n)) lobby_ui::add_button_sounds(b, this);
  if (BaseButton* b = button("ButtonGlobalChat")) {
    lobby_ui::add_button_sounds(b, this);
    b->pressed.connect(this, [this] { _on_button_global_chat_pressed(); });
  }
  // Connects an action to a button by name and skips names the layout doesn't have, so a layout
  // may leave buttons out.
  auto on = [this](const char* name, std::function<void()> fn) {
    if (BaseButton* b = button(name)) b->pressed.connect(this, std::move(fn));
  };
  on("ButtonConnect", [this] { _new_user_connect(); });
  on("ButtonDisconnect", [this] {
    if (LobbySystem* l = lobby()) l->user_disconnect();
  });
  on("ButtonLobbyCreate", [this] {
    if (LobbySystem* l = lobby()) l->lobby_create();
  });
  on("ButtonLobbyLeave", [this] {
    if (LobbySystem* l = lobby()) l->lobby_leave();
    // Hidden at once rather than when the server confirms that the player has left.
    _hide_current_lobby_view();
  });
  on("ButtonRefresh", [this] {
    if (LobbySystem* l = lobby()) l->lobbies_get();
    show_join_notice(false);
    print("Lista de servidores atualizada!");
  });
  on("ButtonLobbyStart", [this] {
    if (LobbySystem* l = lobby()) l->lobby_start_game();
  });
  on("ButtonBotAdd", [this] { _change_bot_count(true); });
  on("ButtonBotRemove", [this] { _change_bot_count(false); });
  if (BaseButton* b = button("ButtonClose")) {
    // Closing uses down and up instead of pressed: the press only plays a sound, and the release
    // starts the closing.
    b->button_down.connect(this, [this] { _on_button_close_button_down(); });
    b->button_up.connect(this, [this] { _on_button_close_button_up(); });
  }
}

// Routes the lobby system's signals to the view. Several handlers don't draw but ask the server
// again; the answer comes back as a list signal and is drawn from there. Without a lobby system
// nothing is connected and the screen stays in its unconnected state.
void LobbyMenu::connect_lobby_signals() {
  LobbySystem* l = lobby();
  if (!l) return;
  l->signal_client_connection_confirmed.connect(this, [this](const std::string&) {
    if (Control* c = ctl("LobbyListBox")) c->show();
    if (Control* c = ctl("LobbyListHint")) c->hide();
    set_connection_status("Connected");
  });
  l->signal_client_disconnected.connect(this, [this] {
    if (Control* c = ctl("LobbyListBox")) c->hide();
    if (Control* c = ctl("LobbyListHint")) c->show();
    _hide_current_lobby_view();
    _render_connection_light(false);
    set_connection_status("Not connected");
  });
  // Any packet counts as a sign of life, so the light blinks with the traffic.
  l->signal_packet_parsed.connect(this, [this](const Dictionary&) { _render_connection_light(true); });
  l->signal_user_list_changed.connect(this, [this](const Array& users) { _render_user_list(users); });
  l->signal_lobby_list_changed.connect(this, [this](const Array& lobbies) { _render_lobby_list(lobbies); });
  l->signal_lobby_changed.connect(this, [this](const Variant& v) { _on_lobby_changed(v); });
  l->signal_lobby_joined.connect(this, [this](const Variant& v) {
    // A successful join carries the lobby record and needs nothing here, since _on_lobby_changed
    // draws the lobby. A payload that is no dictionary means the join was refused.
    if (v.dictionary_ptr()) return;
    print("ERROR: Failed to join server.");
    show_join_notice(true);
  });
  l->signal_lobby_game_started.connect(this, [this](const Variant& v) { _on_game_started(v); });
  l->signal_user_joined.connect(this, [this](const Variant&) {
    if (LobbySystem* s = lobby()) s->users_get();
  });
  l->signal_user_left.connect(this, [this](const Variant&) {
    if (LobbySystem* s = lobby()) {
      s->users_get();
      s->lobbies_get();
    }
  });
  l->signal_player_color_changed.connect(this, [this] {
    // The names in the user list are drawn in the players' colours, so a new colour needs a new
    // list.
    if (LobbySystem* s = lobby()) s->users_get();
  });
}

void LobbyMenu::set_connection_status(const std::string& text) {
  if (auto* l = dynamic_cast<TextLabel*>(find_child("ConnectionStatus"))) l->set_text(text);
}

void LobbyMenu::show_join_notice(bool shown) {
  if (auto* l = dynamic_cast<TextLabel*>(find_child("JoinNotice"))) {
    l->set_text(shown ? JOIN_REFUSED_TEXT : "");
    l->set_visible(shown);
  }
}

void LobbyMenu::_new_user_connect() {
  LobbySystem* l = lobby();
  if (!l) return;
  // With no name typed or saved, one is generated, shown in the input and saved, so the player
  // keeps it the next time. This has to come before user_connect, which sends the name.
  if (username_value.empty()) {
    username_value = l->generate_random_name();
    if (auto* input = dynamic_cast<LineEdit*>(find_child("InputUsername"))) input->set_text(username_value);
    if (auto* s = get_tree()->get_root()->get_node<SettingsData>("SettingsData"))
      s->save_username(username_value);
  }
  l->user_connect(username_value);
  // Shown at once; a connection that cannot start leads to the
  // connection-lost screen instead.
  if (Control* c = ctl("LobbyListBox")) c->show();
  if (Control* c = ctl("LobbyListHint")) c->hide();
  set_connection_status("Connecting...");
}

// The members to show, in the record's order, without the official user. Each element returned is
// sure to be a dictionary, and other methods rely on that when they use dictionary_ptr()
// unchecked. A record without a players array gives an empty result, and without a lobby system no
// one can be told apart as official.
Array LobbyMenu::listed_players(const Dictionary& lobby_record) const {
  Array out;
  LobbySystem* l = lobby();
  if (const Array* players = lobby_record.get_ref("players").array_ptr())
    for (const Variant& p : *players)
      if (p.dictionary_ptr() && !(l && l->is_official_user(p))) out.push_back(p);
  return out;
}

int64_t LobbyMenu::count_listed(const Dictionary& lobby_record) const {
  return int64_t(listed_players(lobby_record).size());
}

void LobbyMenu::_render_user_list(const Array& users) {
  Node* list = find_child("UserList");
  if (!list) return;
  lobby_ui::remove_all_children(list);
  LobbySystem* l = lobby();
  for (const Variant& u : users) {
    const Dictionary* d = u.dictionary_ptr();
    // A record without a user name is skipped, so the lookup of the name further down always finds
    // the key.
    if (!d || !d->has("username") || (l && l->is_official_user(u))) continue;
    auto id = id_of(u);
    Color c = id && l ? l->get_player_color(*id) : WHITE;
    // The name is numbered by the children present before this one. Skipped users take no number,
    // so the rows have no gaps.
    auto* line = list->create_child<RichTextBox>("User" + std::to_string(list->get_child_count()));
    line->set_fit_content(true);
    line->set_wrap(false);
    line->set_default_font_size(30);
    line->set_clip_contents(true);
    // The name is escaped because a player chose it and the row is read as markup; brackets in it
    // are shown as typed.
    line->set_text("[color=#" + c.to_html(false) + "]" + escape_bbcode(d->get("username").to_string()) +
                   "[/color]");
  }
}

void LobbyMenu::_render_lobby_list(const Array& lobbies) {
  Node* list = find_child("LobbyList");
  if (!list) return;
  // Emptied together with the list, so no id keeps pointing to an entry that is being removed.
  lobby_item_map.clear();
  lobby_ui::remove_all_children(list);
  // Holds pointers into the array passed in, which spares copying the records; they are good for
  // this call only.
  std::vector<const Dictionary*> sorted;
  for (const Variant& v : lobbies)
    if (const Dictionary* d = v.dictionary_ptr()) sorted.push_back(d);
  LobbySystem* l = lobby();
  // Official lobbies first; nothing else orders the list.
  std::stable_sort(sorted.begin(), sorted.end(), [l](const Dictionary* a, const Dictionary* b) {
    // True only when the first is official and the second is not. Two lobbies of the same sort
    // count as equal, and the stable sort keeps their order: with B and D official, A, B, C, D
    // becomes B, D, A, C.
    return l && l->is_official_lobby(*a) && !l->is_official_lobby(*b);
  });
  for (const Dictionary* d : sorted) {
    Control* entry = list->add_child(_new_lobby_item(*d));
    lobby_item_map[d->get("id").to_string()] = entry;
  }
}

// Works out a mode for a lobby that states none, from what its members have chosen. Someone with 0
// and someone with 2 together give TEXT_AND_VOICE; members with 2 alone give VOICE_ONLY. A member
// without metadata counts as 0, and a lobby with no listed members comes out as TEXT_ONLY.
int64_t LobbyMenu::derived_communication_mode(const Dictionary& lobby_record) const {
  bool text = false, voice = false;
  for (const Variant& p : listed_players(lobby_record)) {
    const Dictionary* meta = p.dictionary_ptr()->get_ref("metadata").dictionary_ptr();
    int64_t m = meta ? meta->get("communication_mode").as_int(0) : 0;
    text = text || m == 0 || m == 1;
    voice = voice || m == 1 || m == 2;
  }
  if (text && voice) return TEXT_AND_VOICE;
  if (voice) return VOICE_ONLY;
  return TEXT_ONLY;
}

// Builds one entry of the list from a lobby record. The same method serves the full rendering and
// the replacement of a single entry, so both look alike. The caller receives ownership and hands
// it to the list with add_child.
std::unique_ptr<Control> LobbyMenu::_new_lobby_item(const Dictionary& lobby_record) {
  LobbySystem* l = lobby();
  bool in_progress = LobbySystem::is_match_in_progress(lobby_record);
  bool official = l && l->is_official_lobby(lobby_record);
  Array players = listed_players(lobby_record);
  int64_t count = int64_t(players.size());
  const Dictionary* data = lobby_record.get_ref("lobbyData").dictionary_ptr();
  // The limit is taken from "player_limit" first, then from "max_players", and is 4 when the
  // record has neither.
  int64_t limit = 4;
  if (data && data->has("player_limit"))
    limit = data->get("player_limit").as_int(4);
  else if (data && data->has("max_players"))
    limit = data->get("max_players").as_int(4);
  std::string id = lobby_record.get("id").to_string();

  // Named after its lobby, so entries never clash with each other.
  std::string node_name = "LobbyItem_";
  // Characters other than letters, digits and hyphens become underscores, so the id "a#1" gives
  // "LobbyItem_a_1". The cast is needed because isalnum is undefined for negative char values.
  for (char c : id) node_name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  auto entry = std::make_unique<VBoxContainer>(node_name);
  entry->set_meta("lobby_id", Variant(id));
  entry->add_theme_constant_override("separation", 8);
  auto* header = entry->create_child<HBoxContainer>("Header");
  auto* info = header->create_child<VBoxContainer>("Info");
  info->set_h_size_flags(SIZE_EXPAND_FILL);
  auto* title = info->create_child<RichTextBox>("Title");
  title->set_fit_content(true);
  title->set_wrap(false);
  title->set_default_font_size(38);
  title->set_clip_contents(true);
  if (official) {
    title->set_text("[b][font_size=38][color=#ff0000]ORV OFFICIAL[/color][/font_size][/b]");
  } else if (!players.empty()) {
    // The first listed member gives the lobby its title. The official user is already filtered
    // out, and the branch guarantees at least one element.
    const Dictionary* host = players[0].dictionary_ptr();
    std::string name = host->has("username") ? host->get("username").to_string() : "Unknown";
    title->set_text("[font_size=38]" + escape_bbcode(name) + "'s Lobby[/font_size]");
  } else {
    title->set_text("[font_size=38]Lobby " + escape_bbcode(id) + "[/font_size]");
  }
  auto* status = info->create_child<HBoxContainer>("StatusRow");
  status->add_theme_constant_override("separation", 10);
  auto* light = icon(status, "StatusLight", CONNECTION_LIGHT, 24);
  light->set_self_modulate(in_progress ? RED : GREEN);
  // An official lobby shows neither light nor state, only the player count.
  light->set_visible(!official);
  auto* state =
      label(status, "StatusLabel", in_progress ? "SURVIVING" : "WAITING", 26, in_progress ? RED : GREEN);
  state->set_visible(!official);
  label(status, "CountLabel", "Players: " + std::to_string(count) + "/" + std::to_string(limit), 26);

  // A mode set for the lobby wins; the members' own choices count only when it is missing.
  int64_t mode = data && data->has("communication_mode") ? data->get("communication_mode").as_int(0)
                                                         : derived_communication_mode(lobby_record);
  auto* icons = header->create_child<HBoxContainer>("Icons");
  icons->set_v_size_flags(SIZE_SHRINK_CENTER);
  const Color dim(1, 1, 1, 0.3f);
  // Both icons are always present and the unused one is dimmed, so the entries keep the same width
  // whatever the mode.
  icon(icons, "TextIcon", TEXT_ICON, 50)->set_self_modulate(mode == 0 || mode == 1 ? WHITE : dim);
  icon(icons, "VoiceIcon", VOICE_ICON, 50)->set_self_modulate(mode == 1 || mode == 2 ? WHITE : dim);

  // Uses the filtered count: the official user and three players under a limit of 4 show as 3/4,
  // and the lobby can still be joined.
  bool full = count >= limit;
  auto* join = entry->create_child<Button>(full ? "Full" : "Join Server", "JoinButton");
  join->set_font_size(38);
  join->set_disabled(full);
  lobby_ui::add_button_sounds(join, this);
  // The id is captured by value, as the button outlives the record this entry was built from.
  join->pressed.connect(this, [this, id] {
    show_join_notice(false);
    if (LobbySystem* s = lobby()) s->lobby_join(id);
  });
  auto* divider = entry->create_child<ColorRect>("Divider", Color(1, 1, 1, 0.15f));
  divider->set_custom_minimum_size(Vector2(0, 2));
  return entry;
}

// Handles both the loss of the current lobby and a change to it. An empty value hides the view.
// Otherwise the lobby's entry in the list is replaced, if it has one, and the current view is
// drawn. A lobby not listed yet gets no entry here; it appears with the next full list.
void LobbyMenu::_on_lobby_changed(const Variant& v) {
  const Dictionary* d = v.dictionary_ptr();
  if (!d || d->empty()) {
    _hide_current_lobby_view();
    return;
  }
  // Without an id the record can't be matched to an entry, so it is ignored altogether.
  if (!d->has("id")) return;
  show_join_notice(false);
  std::string id = d->get("id").to_string();
  auto it = lobby_item_map.find(id);
  Node* list = find_child("LobbyList");
  if (it != lobby_item_map.end() && it->second && list) {
    Control* old = it->second.get();
    // Read before the removal, because the position is lost with it.
    int at = old->get_index();
    LobbySystem* l = lobby();
    if (l && l->is_official_lobby(*d)) at = 0;
    // The old entry goes first: the new one takes its name.
    list->remove_child(old);
    Control* fresh = list->add_child(_new_lobby_item(*d));
    // add_child appends at the end, so the entry is moved back to its old place. With five entries
    // and the third one changed, at is 2: four remain after the removal, the new one arrives at
    // index 4 and moves to 2. The minimum keeps the index inside the list.
    list->move_child(fresh, std::min(at, list->get_child_count() - 1));
    // Without this the map would keep the removed entry and the next change would not find the one
    // on screen.
    it->second = fresh;
  }
  _render_current_lobby_view(v);
}

void LobbyMenu::_hide_current_lobby_view() {
  if (Control* c = ctl("ColumnLobby")) c->hide();
  // The members are removed too, so reopening the column never shows those of an earlier lobby.
  if (Node* list = find_child("LobbyUserList")) lobby_ui::remove_all_children(list);
}

// Turns the light white at once; when connected, it goes green again a moment later, which makes
// the blink. After a loss it stays white. Raising light_generation_ makes blinks still waiting
// give up.
void LobbyMenu::_render_connection_light(bool connected) {
  auto* light = dynamic_cast<TextureRect*>(find_child("ConnectionLight"));
  if (!light) return;
  light->set_self_modulate(WHITE);
  ++light_generation_;
  if (connected) light_blink().is_valid();
}

Routine<> LobbyMenu::light_blink() {
  // Kept from before the wait for comparison after it. With packets at 0 and 0.05 seconds, the
  // first blink wakes at 0.08, sees a newer number and stops, and the second turns the light green
  // at 0.13.
  int generation = light_generation_;
  co_await get_tree()->wait(0.08);
  // A later call (a loss, say) decides the colour instead.
  if (generation != light_generation_) co_return;
  if (auto* light = dynamic_cast<TextureRect*>(find_child("ConnectionLight")))
    light->set_self_modulate(GREEN);
}

void LobbyMenu::_update_scaled_values() {
  GuiManager* g = get_gui();
  // Without a GUI manager the reference resolution stands in for the window, so the layout is
  // fitted to its own design size.
  Vector2 window = g ? g->get_viewport_size() : reference_resolution;
  current_scale_factor = ScreenScaler::apply(this, window, reference_resolution);
}

void LobbyMenu::_draw_ui(UiPainter& p) const {
  // The background reaches over the bands beside the fitted layout too, so
  // the menu behind never shows through as a strip.
  Rect2 area(Vector2(), get_size());
  GuiManager* g = GuiManager::of(this);
  Vector2 scale = get_scale();
  // Converts the whole viewport into the menu's own coordinates, undoing position and scale. At
  // position 240 and scale 0.5 in a viewport 1440 wide, the area starts at -480 and is 2880 wide,
  // which covers the screen from edge to edge. The test keeps a zero scale out of the division.
  if (g && scale.x > 0 && scale.y > 0)
    area = Rect2(-get_position() / scale, g->get_viewport_size() / scale).merge(area);
  p.style_box(*get_theme_stylebox("panel"), area);
}

// Animates only the alpha, leaving the colour channels alone. The tween is returned so that a
// caller can wait for its end, as fade_out_then does.
std::shared_ptr<Tween> LobbyMenu::fade(double to, bool ease_out) {
  auto t = create_tween();
  t->tween_property(this, "modulate:a", Variant(to), fade_time)
      .set_trans(TransitionType::SINE)
      .set_ease(ease_out ? EaseType::OUT : EaseType::IN);
  return t;
}

void LobbyMenu::show_with_fade() {
  Color m = get_modulate();
  // Made transparent before show(), or the menu would flash at full strength before the fade
  // begins.
  set_modulate(Color(m.r, m.g, m.b, 0));
  show();
  fade(1.0, true);
}

void LobbyMenu::_on_button_close_button_down() { lobby_ui::play_once(this, "sfx/Press"); }

void LobbyMenu::_on_button_close_button_up() {
  // Closing runs over several frames, and the button can be released again meanwhile. The flag
  // keeps a second release from disconnecting and emitting the signal twice.
  if (is_closing) return;
  is_closing = true;
  if (LobbySystem* l = lobby()) l->user_disconnect();
  lobby_ui::play_once(this, "sfx/Release");
  fade_out_then(true).is_valid();
}

void LobbyMenu::_on_game_started(const Variant&) {
  print("[LOBBY MENU] Jogo iniciado, fechando menu...");
  fade_out_then(false).is_valid();
}

// Waits for the fade and then either ends the menu or only hides it. Closing tells the listeners
// first and frees the node afterwards, so the menu still exists while they run. After a game start
// the node stays, hidden and transparent, and show_with_fade can bring it back.
Routine<> LobbyMenu::fade_out_then(bool close) {
  auto t = fade(0.0, false);
  co_await t->finished;
  if (close) {
    multiplayer_closed_1.emit();
    queue_free();
  } else {
    hide();
  }
}

void LobbyMenu::_on_button_global_chat_pressed() {
  Control* chat = ctl("Global_Chat");
  if (!chat) return;
  chat->set_visible(!chat->is_visible());
  // Read after the switch, so the caption names the new state.
  if (auto* b = dynamic_cast<Button*>(button("ButtonGlobalChat")))
    b->set_text(chat->is_visible() ? "GLOBAL CHAT: ON" : "GLOBAL CHAT: OFF");
}

}  // namespace game
