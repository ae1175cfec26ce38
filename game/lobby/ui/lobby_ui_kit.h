#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/node.h"

namespace engine {
class BaseButton;
class Control;
}  // namespace engine

namespace game {

class LobbySystem;

// Small pieces every lobby widget shares: its sound node, the button
// sounds and cursor, colours read from the wire, the own peer id.
namespace lobby_ui {

constexpr const char* PRESS_SOUND = "audio/ui/Press.wav";
constexpr const char* RELEASE_SOUND = "audio/ui/Release.wav";
// "audio/ui/Open1.wav" .. "audio/ui/Open5.wav".
std::string open_sound_path(int n);

// A node "sfx" holding the players "Press" and "Release" and, with
// `with_openers`, "Open1" to "Open5".
std::unique_ptr<engine::Node> make_sfx(bool with_openers);

// Press sound on button down and release sound on button up, each unless
// already playing, from `owner`'s "sfx/Press" and "sfx/Release"; the
// pointing-hand cursor.
void add_button_sounds(engine::BaseButton* button, engine::Node* owner);
void play_once(engine::Node* owner, const char* sfx_path);

// An HTML colour (6 or 8 hex digits, "#" or not) or a colour name; white
// when it cannot be read.
engine::Color parse_color(std::string_view text);

// Typed text without the white space at both ends ("" when nothing else).
std::string strip_spaces(std::string_view text);

// Frees every child at once (lists are rebuilt from scratch).
void remove_all_children(engine::Node* node);

// The own peer id: the lobby server's id for this user, else the
// multiplayer layer's.
int64_t own_peer_id(const LobbySystem* lobby);

}  // namespace lobby_ui
}  // namespace game
