// The lobby screen's current-lobby column and the host's controls.
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/button_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_menu.h"
#include "game/lobby/ui/lobby_player_row.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

namespace {
const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color WHITE(1, 1, 1, 1);
// Indexed by mode, in the order of CommunicationMode. The buttons are created in this order too,
// so the three must stay in step.
const char* const MODE_CAPTIONS[3] = {"Text Only", "Text + Voice", "Voice Only"};

// Mode 0 shows the text icon, 2 the voice icon and 1 both. A value outside 0 to 2 shows neither.
bool shows_text(int64_t mode) { return mode == 0 || mode == 1; }
bool shows_voice(int64_t mode) { return mode == 1 || mode == 2; }

// Accepts an id held as an integer or as a string of digits, so 42 and "42" compare equal.
// Anything else gives 0, which callers treat as no id.
int64_t id_number(const Variant& user) {
  const Dictionary* d = user.dictionary_ptr();
  if (!d) return 0;
  const Variant& id = d->get_ref("id");
  if (id.is(VariantType::INT)) return id.as_int();
  if (id.is(VariantType::STRING)) return parse_int(id.string_ref()).value_or(0);
  return 0;
}

Button* trigger(Node* parent, const char* name, const std::string& caption) {
  auto* b = parent->create_child<Button>(caption, name);
  b->set_font_size(30);
  b->set_custom_minimum_size(Vector2(0, 60));
  b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  return b;
}

void spacer(Node* parent) { parent->create_child<Control>("Spacer")->set_custom_minimum_size(Vector2(0, 8)); }

std::string limit_text(int64_t limit) { return "Limit: " + std::to_string(limit); }
// Three players with a limit of four give "Jogadores: 3 / 4".
std::string count_text(int64_t count, int64_t limit) {
  return "Jogadores: " + std::to_string(count) + " / " + std::to_string(limit);
}
}  // namespace

void LobbyMenu::build_communication_mode_controls() {
  Node* box = find_child("communication_mode");
  if (!box) return;
  // Clearing the box first lets the controls be built again without a second set appearing beside
  // the first.
  lobby_ui::remove_all_children(box);
  Button* open = trigger(box, "CommunicationTrigger", "Communication Mode");
  lobby_ui::add_button_sounds(open, this);
  spacer(box);
  auto* row = box->create_child<HBoxContainer>("CommunicationButtons");
  row->add_theme_constant_override("separation", 8);
  row->hide();
  // Each build starts a new group, so its indexes count only the buttons made below.
  // _update_communication_mode_ui uses the mode as an index into it, which is why the loop adds
  // them from 0 upwards.
  comm_button_group = std::make_shared<ButtonGroup>();
  for (int64_t mode = 0; mode < 3; ++mode) {
    auto* b = row->create_child<Button>(MODE_CAPTIONS[mode], "Mode" + std::to_string(mode));
    b->set_toggle_mode(true);
    b->set_button_group(comm_button_group);
    b->set_font_size(30);
    b->set_custom_minimum_size(Vector2(0, 90));
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    lobby_ui::add_button_sounds(b, this);
    // The pressed one sends its mode again when pressed again.
    b->pressed.connect(this, [this, mode] { _set_communication_mode(mode); });
  }
  // The lambda holds raw pointers to the trigger and the row. Both are children of the same box,
  // so they are removed together.
  open->pressed.connect(this, [open, row] {
    row->set_visible(!row->is_visible());
    open->set_text(row->is_visible() ? "▼ Communication mode" : "▶ Communication mode");
  });
}

void LobbyMenu::build_player_limit_controls() {
  Node* box = find_child("player_limit");
  if (!box) return;
  lobby_ui::remove_all_children(box);
  Button* open = trigger(box, "PlayerLimitTrigger", "Player Limit: " + std::to_string(current_player_limit));
  lobby_ui::add_button_sounds(open, this);
  spacer(box);
  auto* column = box->create_child<VBoxContainer>("PlayerLimitColumn");
  column->hide();
  auto* value = column->create_child<TextLabel>("PlayerLimitValue");
  value->set_text(limit_text(current_player_limit));
  value->set_font_size(28);
  value->set_horizontal_alignment(HAlign::CENTER);
  auto* slider = column->create_child<HSlider>("PlayerLimitSlider");
  slider->set_min(1);
  slider->set_max(6);
  slider->set_step(1);
  // Seeded silently, so that building the slider does not run the preview handler.
  slider->set_value_no_signal(double(current_player_limit));
  slider->set_custom_minimum_size(Vector2(0, 40));
  slider->set_h_size_flags(SIZE_EXPAND_FILL);
  // Dragging is handled in two stages: each change of value only rewrites the label, and the
  // release decides whether to send the limit. The server therefore gets at most one update per
  // drag.
  slider->value_changed.connect(this, [this](double v) { _on_player_limit_preview(v); });
  slider->drag_ended.connect(this, [this](bool changed) { _on_player_limit_drag_ended(changed); });
  // Other methods reach the slider and label through these two members and test them for null
  // first, so a lobby can be rendered before the controls exist.
  player_limit_slider = slider;
  player_limit_value_label = value;
  open->pressed.connect(this, [open, column] {
    column->set_visible(!column->is_visible());
    open->set_text(column->is_visible() ? "▼ Player limit" : "▶ Player limit");
  });
}

// Redraws the whole column from one lobby. The old view is hidden before the data is checked, so a
// null or empty lobby ends with no lobby shown. The steps depend on order: rows must exist before
// the mode and limit updates, and the locks for a running match come last because they override
// what was set earlier.
void LobbyMenu::_render_current_lobby_view(const Variant& v) {
  _hide_current_lobby_view();
  const Dictionary* d = v.dictionary_ptr();
  if (!d || d->empty()) return;
  // Kept so that the player limit methods can count the players again between renders.
  current_lobby_data = *d;
  LobbySystem* l = lobby();
  bool official = l && l->is_official_lobby(*d);
  Array players = listed_players(*d);
  // The first listed player counts as the host. With no listed players there is no host, and the
  // code below falls back to defaults.
  const Dictionary* host = players.empty() ? nullptr : players[0].dictionary_ptr();

  auto* title = dynamic_cast<TextLabel*>(find_child("LabelLobbyTitle"));
  if (title) {
    if (official) {
      title->set_text("ORV OFFICIAL");
      title->set_font_color(RED);
    } else {
      // A host without a username gives "Unknown's Lobby"; a lobby without listed players gives
      // "Unknown Lobby".
      title->set_text(host ? (host->has("username") ? host->get("username").to_string() : "Unknown") +
                                 "'s Lobby"
                           : "Unknown Lobby");
      title->set_font_color(WHITE);
    }
  }
  // Must come before the two update calls further down, since they skip the icons and the player
  // counter while this column is hidden.
  if (Control* c = ctl("ColumnLobby")) c->show();

  int64_t host_id = host ? id_number(players[0]) : 0;
  // The test against 0 matters: without it, a lobby with no readable host id would match an own id
  // of 0 and show the host's controls.
  bool is_host = host_id != 0 && lobby_ui::own_peer_id(l) == host_id;
  for (const char* n : {"communication_mode", "player_limit"})
    if (Control* c = ctl(n)) c->set_visible(is_host);

  const Dictionary* data = d->get_ref("lobbyData").dictionary_ptr();
  int64_t mode = TEXT_ONLY;
  // The lobby's own mode wins, then the mode in the host's metadata, and text only is the last
  // resort.
  if (data && data->has("communication_mode")) {
    mode = data->get("communication_mode").as_int(0);
  } else if (host) {
    const Dictionary* meta = host->get_ref("metadata").dictionary_ptr();
    if (meta && meta->has("communication_mode")) mode = meta->get("communication_mode").as_int(0);
  }

  int64_t count = int64_t(players.size());
  int64_t limit = data && data->has("player_limit") ? data->get("player_limit").as_int(4) : 4;
  Node* list = find_child("LobbyUserList");
  if (list) {
    auto* counter = list->create_child<TextLabel>("PlayerCountLimitLabel");
    counter->set_text(count_text(count, limit));
    counter->set_font_size(32);
    counter->set_font_color(Color(0.9f, 0.9f, 0.9f, 1));
    // Index 0 keeps the counter above the player rows. It shares their parent, so code that walks
    // this list has to expect a child that is not a row.
    list->move_child(counter, 0);
    for (const Variant& p : players) {
      const Dictionary* pd = p.dictionary_ptr();
      const Dictionary* meta = pd->get_ref("metadata").dictionary_ptr();
      auto row = LobbyPlayerRow::build();
      std::string pid = pd->get("id").to_string();
      row->set_name(pid);
      row->peer_id = pid;
      row->username = pd->has("username") ? pd->get("username").to_string() : "";
      row->color = meta && meta->has("color") ? meta->get("color").to_string() : "#ffffff";
      // The host can kick everyone but themselves; other users get no kick control on any row.
      row->can_kick = is_host && id_number(p) != host_id;
      auto* text_icon = dynamic_cast<CanvasItem*>(row->find_child("TextIcon"));
      auto* voice_icon = dynamic_cast<CanvasItem*>(row->find_child("VoiceIcon"));
      if (text_icon && voice_icon) {
        text_icon->set_visible(shows_text(mode));
        voice_icon->set_visible(shows_voice(mode));
      } else {
        print_warning("A row do jogador não possui os nós VoiceIcon e/ou TextIcon. Verifique a cena.");
      }
      // The list takes ownership here, so the row must be set up before this line and not touched
      // through this pointer after it.
      list->add_child(std::move(row));
    }
  }

  _update_communication_mode_ui(mode);
  _update_player_limit_ui(limit);
  if (HSlider* s = player_limit_slider.get()) {
    // The slider cannot go below the number of players present, or below 1 in an empty lobby. With
    // three players the minimum is 3, and a slider standing at 2 is moved to 3 without a signal,
    // so the correction is not taken for a drag.
    s->set_min(double(std::max<int64_t>(1, count)));
    if (s->get_value() < s->get_min()) s->set_value_no_signal(s->get_min());
  }

  if (auto* bots = dynamic_cast<TextLabel*>(find_child("DisplayBotCount")))
    bots->set_text(data && data->has("bot_count") ? data->get("bot_count").to_string() : "0");

  bool in_progress = LobbySystem::is_match_in_progress(*d);
  if (auto* light = dynamic_cast<TextureRect*>(find_child("StatusLightCurrent"))) {
    light->set_visible(!official);
    light->set_self_modulate(in_progress ? RED : GREEN);
  }
  if (auto* status = dynamic_cast<TextLabel*>(find_child("StatusLabelCurrent"))) {
    status->set_visible(!official);
    status->set_text(in_progress ? "Status: PROGRESS" : "Status: WAITING");
    status->set_font_color(in_progress ? RED : GREEN);
  }

  BaseButton* start = button("ButtonLobbyStart");
  // Runs after the title was set above and overrides it: a running match turns any title red, and
  // only the official lobby's text changes as well.
  if (in_progress) {
    if (start) start->hide();
    if (title) {
      if (official) title->set_text("ORV OFFICIAL [IN PROGRESS]");
      title->set_font_color(RED);
    }
  } else if (start) {
    start->set_visible(is_host);
    start->set_disabled(!is_host);
  }
  for (const char* n : {"ButtonBotAdd", "ButtonBotRemove"})
    if (BaseButton* b = button(n)) b->set_disabled(in_progress);
  // The cast picks out the player rows and passes over the counter label.
  if (list)
    for (Node* c : list->get_children())
      if (auto* row = dynamic_cast<LobbyPlayerRow*>(c)) row->set_kick_disabled(in_progress);
  // Other users have these two boxes hidden, so their state matters only for the host.
  if (is_host) set_host_controls_enabled(!in_progress);
}

// Walks each box with an explicit stack and so reaches buttons at any depth, the triggers that
// open the sections included. The slider is locked separately, through its editable flag.
void LobbyMenu::set_host_controls_enabled(bool enabled) {
  for (const char* n : {"communication_mode", "player_limit"}) {
    Node* box = find_child(n);
    if (!box) continue;
    std::vector<Node*> stack{box};
    while (!stack.empty()) {
      Node* node = stack.back();
      stack.pop_back();
      if (auto* b = dynamic_cast<BaseButton*>(node)) b->set_disabled(!enabled);
      for (Node* c : node->get_children()) stack.push_back(c);
    }
  }
  if (HSlider* s = player_limit_slider.get()) s->set_editable(enabled);
}

// Takes the current count from the label, which the render fills from "bot_count"; text that is
// not a number counts as 0. The result stays within 0 and BOTS_MAX, so 12 plus one stays 12 and 0
// minus one stays 0. The label is not changed here but by the next render. The count is sent as a
// string, unlike the mode and the player limit.
void LobbyMenu::_change_bot_count(bool increase) {
  int64_t n = 0;
  if (auto* bots = dynamic_cast<TextLabel*>(find_child("DisplayBotCount")))
    n = parse_int(bots->get_text()).value_or(0);
  n = std::clamp<int64_t>(n + (increase ? 1 : -1), 0, BOTS_MAX);
  if (LobbySystem* l = lobby()) l->lobby_update_data(Dictionary{{"bot_count", std::to_string(n)}});
}

void LobbyMenu::_set_communication_mode(int64_t mode) {
  if (LobbySystem* l = lobby()) l->lobby_update_data(Dictionary{{"communication_mode", mode}});
  // Shows the choice at once, without waiting for the lobby change to come back.
  _update_communication_mode_ui(mode);
}

void LobbyMenu::_update_communication_mode_ui(int64_t mode) {
  if (comm_button_group) {
    auto buttons = comm_button_group->get_buttons();
    // The press is silent because this also runs on a render, which must not act like a press by
    // the user. A mode outside the group leaves the pressed button as it was.
    if (mode >= 0 && mode < int64_t(buttons.size())) buttons[size_t(mode)]->set_pressed_no_signal(true);
  }
  current_comm_mode = mode;
  if (Control* c = ctl("ColumnLobby"); c && c->is_visible()) _update_player_icons_in_current_lobby(mode);
}

// The counter label in the same list has neither icon. The lookups then give null, the casts pass
// null on, and the child is skipped.
void LobbyMenu::_update_player_icons_in_current_lobby(int64_t mode) {
  Node* list = find_child("LobbyUserList");
  if (!list) return;
  for (Node* c : list->get_children()) {
    if (auto* t = dynamic_cast<CanvasItem*>(c->find_child("TextIcon"))) t->set_visible(shows_text(mode));
    if (auto* v = dynamic_cast<CanvasItem*>(c->find_child("VoiceIcon"))) v->set_visible(shows_voice(mode));
  }
}

// The slider moves in whole steps, so the cast loses nothing. Only the label changes;
// current_player_limit keeps the last confirmed value for the comparison on release.
void LobbyMenu::_on_player_limit_preview(double value) {
  if (TextLabel* l = player_limit_value_label.get()) l->set_text(limit_text(int64_t(value)));
}

void LobbyMenu::_on_player_limit_drag_ended(bool value_changed) {
  HSlider* s = player_limit_slider.get();
  if (!value_changed || !s) return;
  int64_t limit = int64_t(s->get_value());
  int64_t players = current_lobby_data.empty() ? 0 : count_listed(current_lobby_data);
  // Raises the choice to the number of players present before comparing it. With three players and
  // a limit of 4, a release at 2 sends 3; a release at 4 sends nothing.
  limit = std::max(limit, players);
  if (limit == current_player_limit) return;
  // The controls keep the preview until the lobby change comes back.
  if (LobbySystem* l = lobby()) l->lobby_update_data(Dictionary{{"player_limit", limit}});
}

// Brings the stored limit and its four displays into line: slider, value label, trigger caption
// and player counter. The slider is set silently to keep the preview handler out of it. The
// counter is rewritten only while the column is visible and a lobby is stored, since it needs that
// lobby's player count.
void LobbyMenu::_update_player_limit_ui(int64_t limit) {
  current_player_limit = limit;
  if (HSlider* s = player_limit_slider.get()) s->set_value_no_signal(double(limit));
  if (TextLabel* l = player_limit_value_label.get()) l->set_text(limit_text(limit));
  if (auto* t = dynamic_cast<Button*>(find_child("PlayerLimitTrigger")))
    t->set_text("Player Limit: " + std::to_string(limit));
  Control* column = ctl("ColumnLobby");
  if (column && column->is_visible() && !current_lobby_data.empty())
    if (auto* counter = dynamic_cast<TextLabel*>(find_child("PlayerCountLimitLabel")))
      counter->set_text(count_text(count_listed(current_lobby_data), limit));
}

// Drops any fraction, so 4.9 becomes 4, and does nothing if that is already the limit. Unlike the
// drag handler, it updates the controls at once.
void LobbyMenu::_set_player_limit(double limit) {
  int64_t whole = int64_t(limit);
  if (whole == current_player_limit) return;
  if (LobbySystem* l = lobby()) l->lobby_update_data(Dictionary{{"player_limit", whole}});
  _update_player_limit_ui(whole);
}

}  // namespace game
