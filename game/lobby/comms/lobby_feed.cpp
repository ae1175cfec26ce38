/*
 * Shows short-lived lines about peers coming and going and about global chat. The start of the
 * match, by signal or found already under way in _ready(), sets match_active and begins listening
 * to the network's peer signals. Those handlers and add_global_chat_notification() build markup
 * and hand it to add_line(), which copies the look of a hidden template, trims the column to its
 * limit and sets a timer to remove the line. The template must stay the column's first child,
 * since it is found by position.
 */
#include "game/lobby/comms/lobby_feed.h"

#include "engine/canvas/rich_text_label.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/json.h"
#include "engine/ui/box_container.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/rich_text_box.h"
#include "engine/ui/style_box.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

namespace {
constexpr float WIDTH = 620;

// The look set here is read back from the template by add_line(), so a change of style here
// reaches the lines added later.
void style_line(RichTextBox* line) {
  auto look = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0.45f));
  look->corner_radius = 4;
  look->set_content_margin_all(6);
  line->add_theme_stylebox_override("normal", look);
  line->add_theme_constant_override("outline_size", 2);
  line->add_theme_color_override("font_outline_color", Color(0, 0, 0, 1));
  line->set_font_size(22);
  line->set_fit_content(true);
  line->set_mouse_filter(Control::MouseFilter::IGNORE);
}
}  // namespace

LobbyFeed::LobbyFeed(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

void LobbyFeed::_bind_members(ClassInfo& info) {
  info.bind_method("add_global_chat_notification", &LobbyFeed::add_global_chat_notification);
  info.bind_field("match_active", &LobbyFeed::match_active);
}

std::unique_ptr<LobbyFeed> LobbyFeed::build() {
  auto feed = std::make_unique<LobbyFeed>();
  // Down the left side, above the chat bar.
  feed->set_anchor(SIDE_TOP, 1);
  // The feed is 420 - 96 = 324 high. Its lower edge at -96 leaves a gap of 12 above the chat bar,
  // whose top is at -84.
  feed->set_anchor(SIDE_BOTTOM, 1);
  feed->set_offset(SIDE_LEFT, 24);
  feed->set_offset(SIDE_RIGHT, 24 + WIDTH);
  feed->set_offset(SIDE_TOP, -420);
  feed->set_offset(SIDE_BOTTOM, -96);
  auto* margin = feed->create_child<MarginContainer>("MarginContainer");
  margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
  margin->set_mouse_filter(MouseFilter::IGNORE);
  auto* column = margin->create_child<VBoxContainer>("VBoxContainer");
  column->add_theme_constant_override("separation", 6);
  // Lines gather at the lower end, so the newest sits nearest the chat bar and older ones move up.
  column->set_alignment(BoxContainer::Alignment::END);
  column->set_mouse_filter(MouseFilter::IGNORE);
  // Made before any other line, because template_line() takes child 0. It is hidden but stays in
  // the column as the pattern for the others.
  auto* line = column->create_child<RichTextBox>("template");
  style_line(line);
  line->hide();
  // add_line() takes the wait time of this timer as a line's life; the countdown itself runs on a
  // separate tree timer for each line, so lines expire independently.
  feed->create_child<Timer>(LINE_SECONDS, true, false)->set_name("feed_timer");
  return feed;
}

Node* LobbyFeed::column() const { return get_node_or_null("MarginContainer/VBoxContainer"); }

// Gives null when the column is missing or empty, or when its first child is of another type;
// add_line() then shows nothing.
RichTextBox* LobbyFeed::template_line() const {
  Node* c = column();
  return c && c->get_child_count() ? dynamic_cast<RichTextBox*>(c->get_child(0)) : nullptr;
}

void LobbyFeed::_ready() {
  add_to_group(GROUP);
  if (RichTextBox* t = template_line()) t->hide();
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) return;
  // The check keeps a second run of _ready() from connecting the handler twice.
  if (!lobby->signal_lobby_game_started.is_connected(this, &LobbyFeed::_on_game_started))
    lobby->signal_lobby_game_started.connect(this, &LobbyFeed::_on_game_started);
  // Made after the match began: it is under way already.
  const Dictionary* data = lobby->current_lobby.get_ref("lobbyData").dictionary_ptr();
  // The start signal has already passed in this case, so the handler is called directly to set
  // match_active and begin listening.
  if (data && data->get("match_in_progress").as_bool()) _on_game_started(Variant(lobby->current_lobby));
}

void LobbyFeed::_exit_tree() {
  if (LobbySystem* lobby = get_lobby_system(this)) lobby->signal_lobby_game_started.disconnect(this, &LobbyFeed::_on_game_started);
  listen_to_peers(false);
  Control::_exit_tree();
}

// peers_connected_ remembers the current state, so a repeated call with the same value does
// nothing. Without it a second "on" would connect the handlers twice and announce a peer twice.
void LobbyFeed::listen_to_peers(bool on) {
  MultiplayerApi* mp = get_multiplayer();
  if (!mp || on == peers_connected_) return;
  peers_connected_ = on;
  if (on) {
    mp->peer_connected.connect(this, &LobbyFeed::_on_peer_connected);
    mp->peer_disconnected.connect(this, &LobbyFeed::_on_peer_disconnected);
  } else {
    mp->peer_connected.disconnect(this, &LobbyFeed::_on_peer_connected);
    mp->peer_disconnected.disconnect(this, &LobbyFeed::_on_peer_disconnected);
  }
}

void LobbyFeed::_on_game_started(const Variant&) {
  if (match_active) return;
  match_active = true;
  listen_to_peers(true);
}

// Finds the peer's record in the lobby's player list and asks the lobby about it. With no lobby,
// no list or no matching record the answer is false, so the peer is announced like anyone else.
bool LobbyFeed::is_official(int64_t peer) const {
  LobbySystem* lobby = get_lobby_system(this);
  const Array* players = lobby ? lobby->current_lobby.get_ref("players").array_ptr() : nullptr;
  if (!players) return false;
  for (const Variant& p : *players) {
    const Dictionary* d = p.dictionary_ptr();
    if (!d) continue;
    const Variant& id = d->get_ref("id");
    // An id may be stored as a number or as text: both 7 and "7" match peer 7. Text that does not
    // parse as a number matches no one.
    std::optional<int64_t> n = id.is(VariantType::INT) ? std::optional<int64_t>(id.as_int()) : parse_int(id.as_string());
    if (n && *n == peer) return lobby->is_official_user(p);
  }
  return false;
}

void LobbyFeed::_on_peer_connected(int peer) {
  if (!match_active || is_official(peer)) return;
  LobbySystem* lobby = get_lobby_system(this);
  // The local player's own arrival is not announced. Both the lobby's id and the network's id are
  // compared, since either may be the one that is known.
  if (peer == lobby_ui::own_peer_id(lobby)) return;
  MultiplayerApi* mp = get_multiplayer();
  if (mp && peer == mp->get_unique_id()) return;
  std::string name = lobby ? lobby->get_player_name(peer) : std::string();
  if (name.empty()) name = "Player";
  Color colour = lobby ? lobby->get_player_color(peer) : Color(1, 1, 1, 1);
  // Kept for the leave line, so that it shows the same name and colour even if the lobby no longer
  // knows the player by then.
  player_data_in_match[peer] = {name, colour};
  add_line(coloured_name(name, colour) + " joined the world.");
}

void LobbyFeed::_on_peer_disconnected(int peer) {
  if (!match_active || is_official(peer)) return;
  // A peer that was connected before the feed began listening has no entry, so its leaving is
  // shown as a white "Player".
  PlayerData data{"Player", Color(1, 1, 1, 1)};
  if (auto it = player_data_in_match.find(peer); it != player_data_in_match.end()) {
    data = it->second;
    player_data_in_match.erase(it);
  }
  add_line(coloured_name(data.name, data.color) + " left the world.");
}

std::string LobbyFeed::coloured_name(const std::string& name, Color colour) {
  // The name is escaped before the tags go round it, so a name such as "[b]x" appears as typed and
  // cannot close or change the colour tag.
  return "[color=#" + colour.to_html(true) + "]" + escape_bbcode(name) + "[/color]";
}

void LobbyFeed::add_global_chat_notification(std::string name, Color colour, std::string message) {
  add_line(coloured_name(name, colour) + ": " + escape_bbcode(message));
}

// Expects finished markup: callers must escape any text a player chose before passing it in.
void LobbyFeed::add_line(const std::string& markup) {
  Node* c = column();
  RichTextBox* pattern = template_line();
  if (!c || !pattern) return;
  auto line = std::make_unique<RichTextBox>("line");
  line->add_theme_stylebox_override("normal", pattern->get_theme_stylebox("normal"));
  line->add_theme_constant_override("outline_size", pattern->get_theme_constant("outline_size"));
  line->add_theme_color_override("font_outline_color", pattern->get_theme_color("font_outline_color"));
  line->set_font_size(pattern->get_theme_font_size());
  line->set_fit_content(pattern->is_fit_content_enabled());
  line->set_autowrap(pattern->has_autowrap());
  line->set_mouse_filter(MouseFilter::IGNORE);
  line->set_text(markup);
  RichTextBox* shown = c->add_child(std::move(line));
  // Runs after the new line is in the column, so a fifth line pushes out the oldest and four
  // remain.
  _enforce_feed_limit();
  auto* timer = get_node<Timer>("feed_timer");
  double life = timer ? timer->get_wait_time() : LINE_SECONDS;
  // The limit may remove the line before its time is up. The timer therefore holds a Ref and
  // checks it, not a raw pointer that could dangle.
  Ref<RichTextBox> ref(shown);
  get_tree()->create_timer(life)->timeout.connect(this, [ref] {
    if (RichTextBox* l = ref.get(); l && l->get_parent()) l->get_parent()->remove_child(l);
  });
}

// Skips the template, so it counts neither toward the limit nor in shown_lines(). Child order
// gives oldest first, as lines are added at the end.
std::vector<RichTextBox*> LobbyFeed::shown_line_nodes() const {
  std::vector<RichTextBox*> out;
  Node* c = column();
  RichTextBox* pattern = template_line();
  if (!c) return out;
  for (Node* n : c->get_children())
    if (auto* l = dynamic_cast<RichTextBox*>(n); l && l != pattern) out.push_back(l);
  return out;
}

std::vector<std::string> LobbyFeed::shown_lines() const {
  std::vector<std::string> out;
  for (RichTextBox* l : shown_line_nodes()) out.push_back(l->get_parsed_text());
  return out;
}

void LobbyFeed::_enforce_feed_limit() {
  std::vector<RichTextBox*> lines = shown_line_nodes();
  // Written as a sum because sizes are unsigned: with two lines, 2 - 4 would wrap to a huge
  // number, while 0 + 4 < 2 is simply false. With six lines, indexes 0 and 1 go. The loop walks a
  // copied list, so removing children does not disturb it.
  for (size_t i = 0; i + feed_limit < lines.size(); ++i) lines[i]->get_parent()->remove_child(lines[i]);
}

}  // namespace game
