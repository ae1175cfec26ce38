// A peer that joins a running match is brought up to date by the host (on a
// match of the dedicated server, by the server) in nine categories, one after
// the other in one pass: each category's messages, then its completion. The
// joiner answers every completion with an acknowledgement; a category left
// unanswered for ACK_TIMEOUT sends that joiner to the time-out screen and asks
// the lobby server to kick it. The joiner, for its part, gives up on the match
// when the nine have not all arrived within CLIENT_SYNC_TIMEOUT.
//
// Every category's live calls come from the host too, in order, and a known
// item id or trap cell is never made twice: an item or trap that changes
// while a category is on its way ends on the joiner as it ends on the host.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/world/door.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

const char* sync_category_name(SyncCategory c) {
  static const char* const NAMES[SYNC_CATEGORY_COUNT] = {
      "TIME", "DOORS", "LOOT", "ITEMS", "CLOTHING", "STOVES", "ZOMBIE_COLORS", "WEATHER", "BEAR_TRAPS"};
  auto i = int64_t(c);
  return i >= 0 && i < SYNC_CATEGORY_COUNT ? NAMES[i] : "?";
}

namespace {
std::optional<SyncCategory> category_of(int64_t value) {
  if (value < 0 || value >= SYNC_CATEGORY_COUNT) return std::nullopt;
  return SyncCategory(value);
}

}  // namespace

void World::_bind_late_join(ClassInfo& info) {
  info.bind_method("sync_time_for_player", &World::sync_time_for_player);
  info.bind_method("sync_doors_for_player", &World::sync_doors_for_player);
  info.bind_method("sync_loot_for_player", &World::sync_loot_for_player);
  info.bind_method("sync_items_for_player", &World::sync_items_for_player);
  info.bind_method("sync_clothing_for_player", &World::sync_clothing_for_player);
  info.bind_method("sync_stoves_for_player", &World::sync_stoves_for_player);
  info.bind_method("sync_zombie_colors_for_player", &World::sync_zombie_colors_for_player);
  info.bind_method("sync_weather_for_player", &World::sync_weather_for_player);
  info.bind_method("sync_bear_traps_for_player", &World::sync_bear_traps_for_player);
  // Completions and the screens are the host's word alone (the network
  // layer refuses them from anyone else); an acknowledgement goes to every
  // peer and the host takes it for its sender only.
  const RpcConfig host_one{RpcCaller::HOST, false, RpcTransfer::RELIABLE};
  info.bind_rpc("sync_category_complete", &World::sync_category_complete, host_one);
  info.bind_rpc("sync_ack", &World::sync_ack, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_rpc("force_error_screen", &World::force_error_screen, host_one);
  info.bind_rpc("force_connection_lost_screen", &World::force_connection_lost_screen, host_one);
  info.bind_signal("client_sync_finished", &World::client_sync_finished);
}

void World::_exit_tree() {
  // The joiner's deadline ends with its match.
  if (auto* timer = dynamic_cast<Timer*>(client_sync_timer_.get())) timer->stop();
  client_sync_timer_ = {};
}

bool World::peer_connected_now(int64_t peer_id) const {
  std::vector<int> peers = get_multiplayer()->get_peers();
  return std::find(peers.begin(), peers.end(), int(peer_id)) != peers.end();
}

// --- the host's side ---

Routine<> World::sync_joiner(int64_t peer_id) {
  // The link may open a moment after the player was made.
  for (int waits = 0; !peer_connected_now(peer_id); ++waits) {
    if (waits == PEER_WAITS) {
      print("[World] add_player_to_game: peer {} desconectou antes do sync.", peer_id);
      co_return;
    }
    co_await get_tree()->wait(PEER_WAIT_STEP);
  }
  co_await get_tree()->wait(SETTLE_WAIT);
  if (!peer_connected_now(peer_id)) {
    print("[World] add_player_to_game: peer {} desconectou antes do sync.", peer_id);
    co_return;
  }
  print("[World] Sincronizando estado para peer {}...", peer_id);
  joining_.insert(peer_id);
  // All nine in this one frame: a category's messages reach the joiner
  // before its completion and before the next category.
  sync_time_for_player(peer_id);
  sync_doors_for_player(peer_id);
  sync_loot_for_player(peer_id);
  sync_items_for_player(peer_id);
  sync_clothing_for_player(peer_id);
  sync_stoves_for_player(peer_id);
  sync_zombie_colors_for_player(peer_id);
  sync_weather_for_player(peer_id);
  sync_bear_traps_for_player(peer_id);
  print("[World] Sync completo para peer {}.", peer_id);
}

void World::begin_category(int64_t peer_id, SyncCategory category) {
  // Each send has its own number: the deadline of an earlier send of the
  // same category (a weather re-send) never judges a later one.
  AckState& state = pending_sync_acks_[peer_id][category];
  state.acked = false;
  state.send = ++sync_sends_;
  const uint64_t send = state.send;
  get_tree()->create_timer(ACK_TIMEOUT)->timeout.connect(this, [this, peer_id, category, send] {
    on_ack_deadline(peer_id, category, send);
  });
}

void World::complete_category(int64_t peer_id, SyncCategory category) {
  rpc_id(int(peer_id), "sync_category_complete", peer_id, int64_t(category));
}

void World::on_ack_deadline(int64_t peer_id, SyncCategory category, uint64_t send) {
  auto peer = pending_sync_acks_.find(peer_id);
  if (peer == pending_sync_acks_.end()) return;
  auto entry = peer->second.find(category);
  if (entry == peer->second.end() || entry->second.acked || entry->second.send != send) return;
  print_warning("Timeout no ACK de {} do jogador {}", sync_category_name(category), peer_id);
  // The joiner has failed: its other deadlines say nothing more.
  pending_sync_acks_.erase(peer);
  joining_.erase(peer_id);
  rpc_id(int(peer_id), "force_error_screen");
  print("[World] Pedindo ao servidor de lobby que remova o jogador {}.", peer_id);
  if (LobbySystem* l = lobby()) l->lobby_kick(std::to_string(peer_id));
}

std::vector<SyncCategory> World::pending_acks_of(int64_t peer_id) const {
  std::vector<SyncCategory> out;
  auto peer = pending_sync_acks_.find(peer_id);
  if (peer == pending_sync_acks_.end()) return out;
  for (const auto& [category, state] : peer->second)
    if (!state.acked) out.push_back(category);
  return out;
}

void World::sync_ack(int64_t peer_id, int64_t category) {
  // Every peer hears it; only the host keeps the joiners' books.
  if (!is_host()) return;
  const int64_t sender = get_multiplayer()->get_remote_sender_id();
  if (peer_id != sender) {
    print_warning("[World] sync_ack recusado: peer {} confirma por {}", sender, peer_id);
    return;
  }
  auto cat = category_of(category);
  if (!cat) {
    print_warning("[World] sync_ack recusado: categoria {} fora de 0..{}", category, SYNC_CATEGORY_COUNT - 1);
    return;
  }
  auto peer = pending_sync_acks_.find(peer_id);
  if (peer == pending_sync_acks_.end()) return;
  auto entry = peer->second.find(*cat);
  if (entry == peer->second.end() || entry->second.acked) return;
  entry->second.acked = true;
  print("ACK recebido de {} para {}", peer_id, sync_category_name(*cat));
  for (const auto& [c, state] : peer->second)
    if (!state.acked) return;
  pending_sync_acks_.erase(peer);
  if (!joining_.erase(peer_id)) return;
  print("Jogador {} completamente sincronizado!", peer_id);
  player_sync_completed.emit(peer_id);
}

void World::sync_time_for_player(int64_t peer_id) { sync_time_routine(peer_id).is_valid(); }

Routine<> World::sync_time_routine(int64_t peer_id) {
  if (!is_host()) co_return;
  Node* time = get_node_or_null("time_manager");
  if (!time) {
    print_warning("[World] sync_time_for_player: time_manager é null!");
    complete_category(peer_id, SyncCategory::TIME);
    co_return;
  }
  for (int wait = 1; !peer_connected_now(peer_id); ++wait) {
    if (wait > TIME_PEER_WAITS) {
      print_warning("[World] sync_time_for_player: peer {} nunca ficou disponível.", peer_id);
      co_return;
    }
    print("[World] sync_time_for_player: aguardando peer {}... ({}/{})", peer_id, wait, TIME_PEER_WAITS);
    co_await get_tree()->wait(PEER_WAIT_STEP);
  }
  if (is_dedicated_server() && time->has_property("is_time_authority")) time->set("is_time_authority", true);
  if (time->has_method("send_time_to_peer")) time->call("send_time_to_peer", {Variant(peer_id)});
  complete_category(peer_id, SyncCategory::TIME);
}

void World::sync_doors_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::DOORS);
  for (Node* n : get_tree()->get_nodes_in_group("door"))
    if (auto* door = dynamic_cast<Door*>(n); door && is_ancestor_of(door))
      door->rpc_id(int(peer_id), "update_door_state", door->door_open, door->door_locked);
  complete_category(peer_id, SyncCategory::DOORS);
}

void World::sync_loot_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::LOOT);
  get_tree()->call_group("slot_group", "sync_to_peer", {Variant(peer_id)});
  complete_category(peer_id, SyncCategory::LOOT);
}

void World::sync_clothing_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::CLOTHING);
  const std::string own = std::to_string(peer_id);
  if (Node* container = get_node_or_null("player_container"))
    for (Node* child : container->get_children())
      if (auto* player = dynamic_cast<Player*>(child); player && child->get_name() != own)
        player->send_clothing_replay(int(peer_id));
  complete_category(peer_id, SyncCategory::CLOTHING);
}

void World::sync_stoves_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::STOVES);
  get_tree()->for_each_in_group("stove", [&](Node* stove) {
    if (!stove->has_method("sync_stove_state")) return;
    bool on = stove->get("esta_ligado").as_bool(false);
    stove->rpc_id(int(peer_id), "sync_stove_state", on);
    // The joiner hears what the stove plays now (only the host chooses it).
    std::string sound = stove->get("current_sound_type").as_string();
    if (on && !sound.empty() && sound != "none" && stove->has_method("rpc_set_audio"))
      stove->rpc_id(int(peer_id), "rpc_set_audio", sound);
  });
  complete_category(peer_id, SyncCategory::STOVES);
}

void World::sync_zombie_colors_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::ZOMBIE_COLORS);
  get_tree()->call_group("zombie", "sync_colors_to_peer", {Variant(peer_id)});
  complete_category(peer_id, SyncCategory::ZOMBIE_COLORS);
}

void World::sync_weather_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::WEATHER);
  Node* time = get_node_or_null("time_manager");
  Node* weather = time ? time->get_node_or_null("WeatherSystem") : nullptr;
  if (weather && weather->has_method("send_weather_to_peer"))
    weather->call("send_weather_to_peer", {Variant(peer_id)});
  complete_category(peer_id, SyncCategory::WEATHER);
}

// --- the joiner's side ---

void World::start_client_sync_timer() {
  client_received_.fill(false);
  client_synced_ = false;
  auto owned = std::make_unique<Timer>(CLIENT_SYNC_TIMEOUT, true, true);
  owned->set_name("sync_timeout");
  Timer* timer = add_child(std::move(owned));
  timer->timeout.connect(this, &World::on_client_sync_timeout);
  client_sync_timer_ = Ref<Node>(timer);
  print("[WORLD] Cliente iniciou timeout de sincronização (30s)");
}

void World::stop_client_sync_timer() {
  Node* timer = client_sync_timer_.get();
  client_sync_timer_ = {};
  if (!timer) return;
  static_cast<Timer*>(timer)->stop();
  if (timer->is_inside_tree()) timer->queue_free();
}

void World::on_client_sync_timeout() {
  stop_client_sync_timer();
  if (client_synced_) return;
  print_warning("[WORLD] TIMEOUT: nem todas as categorias de sincronização foram recebidas a tempo.");
  show_connection_lost_screen();
}

void World::sync_category_complete(int64_t peer_id, int64_t category) {
  auto cat = category_of(category);
  if (!cat) {
    print_warning("[WORLD] sync_category_complete recusado: categoria {} fora de 0..{}", category,
                  SYNC_CATEGORY_COUNT - 1);
    return;
  }
  if (peer_id != own_id()) {
    print_warning("[WORLD] sync_category_complete recusado: é para o peer {}", peer_id);
    return;
  }
  if (!is_host()) {
    client_received_[size_t(*cat)] = true;
    if (!client_synced_ &&
        std::all_of(client_received_.begin(), client_received_.end(), [](bool b) { return b; })) {
      client_synced_ = true;
      print("[WORLD] Cliente recebeu todas as categorias. Cancelando timeout.");
      stop_client_sync_timer();
      client_sync_finished.emit();
    }
  }
  rpc("sync_ack", peer_id, category);
}

void World::show_connection_lost_screen() {
  print("[WORLD] Redirecionando para tela de conexão perdida...");
  // The lobby's teardown: the socket and the mesh close, so the others drop
  // this player, and the screen follows.
  if (LobbySystem* l = lobby()) {
    l->go_to_connection_lost_screen();
  } else {
    get_tree()->call_deferred_change_scene(CONNECTION_LOST_SCENE);
  }
}

void World::show_time_out_screen() {
  print("[WORLD] Redirecionando para tela de erro...");
  // Kicked: leave the lobby and the mesh, so no frozen player of ours stays
  // with the others.
  if (LobbySystem* l = lobby()) l->user_disconnect();
  get_tree()->call_deferred_change_scene(ACK_TIMEOUT_SCENE);
}

void World::force_error_screen() {
  print("[WORLD] Recebido comando de erro do host.");
  show_time_out_screen();
}

void World::force_connection_lost_screen() {
  print("[WORLD] Recebido comando de conexão perdida do host.");
  show_connection_lost_screen();
}

// --- every peer: its own looks to a peer whose link opened ---

Routine<> World::send_own_looks_soon(int64_t peer_id) {
  co_await get_tree()->wait(SETTLE_WAIT);
  // The host's CLOTHING category carries its own survivor too.
  if (is_host() || !peer_connected_now(peer_id)) co_return;
  if (auto* player = dynamic_cast<Player*>(get_local_player())) player->send_clothing_replay(int(peer_id));
}

}  // namespace game
