/*
 * Helpers shared by the lobby widgets. The sound functions depend on one layout: make_sfx()
 * creates a node "sfx" with named players, the widget adds it as a direct child, and the handlers
 * from add_button_sounds() reach the players by path through play_once().
 */
#include "game/lobby/ui/lobby_ui_kit.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/multiplayer.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/ui/base_button.h"
#include "game/lobby/lobby_system.h"

namespace game::lobby_ui {
using namespace engine;

std::string open_sound_path(int n) { return "audio/ui/Open" + std::to_string(n) + ".wav"; }

namespace {
void add_player(Node* sfx, const std::string& name, const std::string& path) {
  auto* p = sfx->create_child<AudioStreamPlayer>(name);
  // A sound file that does not exist leaves a player without a stream, so lookups by name still
  // find the node.
  if (content().exists(path)) p->set_stream(content().load_audio(path));
}
}  // namespace

std::unique_ptr<Node> make_sfx(bool with_openers) {
  auto sfx = std::make_unique<Node>("sfx");
  if (with_openers)
    for (int i = 1; i <= 5; ++i) add_player(sfx.get(), "Open" + std::to_string(i), open_sound_path(i));
  add_player(sfx.get(), "Press", PRESS_SOUND);
  add_player(sfx.get(), "Release", RELEASE_SOUND);
  return sfx;
}

void play_once(Node* owner, const char* sfx_path) {
  auto* p = owner ? owner->get_node<AudioStreamPlayer>(sfx_path) : nullptr;
  if (p && !p->is_playing()) p->play();
}

void add_button_sounds(BaseButton* button, Node* owner) {
  button->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
  button->button_down.connect(owner, [owner] { play_once(owner, "sfx/Press"); });
  button->button_up.connect(owner, [owner] { play_once(owner, "sfx/Release"); });
}

Color parse_color(std::string_view text) {
  bool ok = false;
  Color c = Color::parse(text, &ok);
  return ok ? c : Color(1, 1, 1, 1);
}

std::string strip_spaces(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(ws);
  // Both positions are inclusive, hence the + 1: for " ab " a is 1 and b is 2, which keeps two
  // characters.
  return std::string(s.substr(a, b - a + 1));
}

void remove_all_children(Node* node) {
  for (Node* c : node->get_children()) node->remove_child(c);
}

int64_t own_peer_id(const LobbySystem* lobby) {
  if (!lobby) return 0;
  // The lobby's id wins if it parses as a number. The result is 0 when neither source is there.
  if (auto id = parse_int(lobby->ws_peer_id)) return *id;
  MultiplayerApi* mp = lobby->get_multiplayer();
  return mp ? mp->get_unique_id() : 0;
}

}  // namespace game::lobby_ui
