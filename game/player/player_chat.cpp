// What the match's chat and voice ask of the survivor.
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

bool Player::can_talk() const { return player_alive && !is_dead && !is_fainted; }

bool Player::can_type() const { return can_talk() && !sleeping; }

void Player::send_chat_message(const std::string& text) {
  if (!is_owner()) return;
  std::u32string u = utf8_to_u32(text);
  if (u.size() > CHAT_LIMIT) u.resize(CHAT_LIMIT);
  std::string cut = u32_to_utf8(u);
  LobbySystem* lobby = get_lobby_system(this);
  int64_t id = lobby_ui::own_peer_id(lobby);
  if (id == 0)
    if (MultiplayerApi* mp = get_multiplayer()) id = mp->get_unique_id();
  Color colour = lobby ? lobby->get_player_color(id) : Color(1, 1, 1, 1);
  Node* world = first_in_group("World");
  if (!world) {
    print_error("World não encontrado!");
    return;
  }
  world->rpc("rpc_world_chat", id, cut, double(colour.r), double(colour.g), double(colour.b));
}

}  // namespace game
