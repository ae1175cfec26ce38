/*
 * Sends voice packets to single peers by remote call and screens those that come in before the
 * local voice node plays them. A packet leaves through send_voice_to_peer, arrives in
 * receive_voice on the target, and ends either in VoiceChat::play_voice or in refuse. Refusals are
 * throttled per calling peer, while setup errors share one throttle.
 */
#include "game/lobby/comms/voice_manager.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "game/lobby/comms/voice_chat.h"
#include "game/lobby/comms/voice_packet.h"

namespace game {
using namespace engine;

VoiceManager::VoiceManager() : Node(NODE_NAME) {}

void VoiceManager::_bind_members(ClassInfo& info) {
  info.bind_rpc("receive_voice", &VoiceManager::receive_voice,
                {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE_ORDERED});
}

// Gives null when `any` is null or outside the tree, or when the root has no such node.
VoiceManager* VoiceManager::find(const Node* any) {
  SceneTree* tree = any ? any->get_tree() : nullptr;
  return tree ? dynamic_cast<VoiceManager*>(tree->get_root()->find_child(NODE_NAME, false)) : nullptr;
}

void VoiceManager::send_voice_to_peer(int64_t target, int64_t sender, const PackedByteArray& packet,
                                      int64_t frames) {
  MultiplayerApi* mp = get_multiplayer();
  if (!mp || !mp->has_multiplayer_peer()) {
    complain("VoiceManager: Sem multiplayer peer");
    return;
  }
  // Some thirty sends a second to every listener: only on asking.
  print_debug("📤 RPC send_voice_to_peer -> target:{} sender:{} bytes:{}", target, sender, packet.size());
  rpc_id(int(target), "receive_voice", sender, packet, frames);
  ++sent_;
}

void VoiceManager::receive_voice(int64_t sender, PackedByteArray packet, int64_t frames) {
  MultiplayerApi* mp = get_multiplayer();
  int caller = mp ? mp->get_remote_sender_id() : 0;
  // The claimed sender must be the peer that made the call, or one peer could speak from another's
  // body. The refusal is booked under the caller, since the claimed id may be false.
  if (sender != caller) return refuse(caller, "fala por outro peer", packet.size());
  // Both bounds are inclusive: 8 to 65536 bytes pass, so a header without frames gets through
  // here.
  if (packet.size() < size_t(VoicePacket::HEADER_BYTES) || packet.size() > VoicePacket::MAX_BYTES)
    return refuse(caller, "tamanho fora dos limites", packet.size());
  print_debug("📨 VoiceManager.receive_voice() chamado de {}", sender);
  Node* node = get_tree()->get_first_node_in_group("local_player");
  if (!node) return complain("VoiceManager: Nenhum jogador local encontrado no grupo 'local_player'");
  auto* voice = dynamic_cast<VoiceChat*>(node);
  if (!voice) return complain("VoiceManager: Jogador local não possui método play_voice()");
  ++taken_;
  voice->play_voice(sender, packet, frames);
}

void VoiceManager::refuse(int sender, const char* why, size_t bytes) {
  ++refused_;
  LogThrottle& t = refusal_logs_[sender];
  double now = get_tree() ? get_tree()->get_time() : 0.0;
  // Refusals held back earlier are reported before the line for this one, so the log keeps their
  // order.
  if (uint64_t held = t.take_held_back(now))
    print_warning("[VoiceManager] mais {} pacotes de voz do peer {} descartados", held, sender);
  if (t.allow(now)) print_warning("[VoiceManager] pacote de voz do peer {} descartado: {} ({} bytes)", sender, why, bytes);
}

void VoiceManager::complain(const char* line) {
  double now = get_tree() ? get_tree()->get_time() : 0.0;
  if (error_log_.allow(now)) print_error("{}", line);
}

}  // namespace game
