// What a survivor says aloud, and what the match's chat and voice ask of it:
// the owner's line goes through the match root to every peer, and each peer
// but a dedicated server draws it as a bubble over that survivor's copy.
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "game/player/chat_bubble.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
}  // namespace

void Player::_bind_chat(ClassInfo& info) {
  info.bind_method("_create_chat_message", &Player::_create_chat_message, {Variant(Color(1, 1, 1, 1))});
  // Only the survivor's owner may put words over it.
  info.bind_rpc("rpc_show_chat_message", &Player::rpc_show_chat_message, OWNER_LOCAL);
}

bool Player::can_talk() const { return player_alive && !is_dead && !is_fainted; }

bool Player::can_type() const { return can_talk() && !sleeping; }

void Player::send_chat_message(const std::string& text) {
  if (!is_owner()) return;
  std::string cut = utf8_truncate(text, CHAT_LIMIT);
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

void Player::rpc_show_chat_message(std::string msg, double red, double green, double blue) {
  if (is_dedicated_server() || !from_owner("rpc_show_chat_message")) return;
  auto part = [](double v) { return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 1.0f; };
  _create_chat_message(utf8_truncate(msg, CHAT_LIMIT), Color(part(red), part(green), part(blue), 1));
}

void Player::_create_chat_message(std::string msg, Color sender_color) {
  if (!is_inside_tree() || !chat_template) return;
  // 2. The speaker's lines, oldest first; a fourth pushes the first out.
  const std::string path = get_path_string();
  std::vector<ChatBubble*> mine;
  for (Node* n : get_tree()->get_nodes_in_group(ChatBubble::GROUP))
    if (auto* b = dynamic_cast<ChatBubble*>(n); b && !b->is_queued_for_deletion() && b->get_owner_path() == path)
      mine.push_back(b);
  while (int(mine.size()) >= ChatBubble::MAX_PER_SPEAKER) {
    mine.front()->drop();
    mine.erase(mine.begin());
  }
  // 3.
  for (ChatBubble* b : mine) b->push_up();
  // 4.
  PlayerBody* body = nullptr;
  for (Node* c : get_children())
    if (c->is_in_group("player_body") && (body = dynamic_cast<PlayerBody*>(c))) break;
  if (!body) body = get_node<PlayerBody>("player_body");
  if (!body) {
    print_warning("Player body não encontrado para exibir bolha de chat!");
    return;
  }
  // 5. Where it was said; the speaker walks on without it.
  sender_color.a = 1;
  auto bubble = std::make_unique<ChatBubble>(msg, sender_color, path, body);
  bubble->set_position(body->get_global_position() - Vector2(0, ChatBubble::ABOVE_BODY));
  get_tree()->get_root()->add_child(std::move(bubble));
}

}  // namespace game
