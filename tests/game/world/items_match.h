#pragma once

// Three peers (or more) on the loopback hub, each with the core services, a
// lobby fed its record by hand, and the real match root with the survivors
// and their inventories: the items' multi-peer fixture.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/zombie/zombie_services.h"
#include "game/items/drop_area.h"
#include "game/items/inventory_scene.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_record.h"
#include "game/items/world_item.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/world/world.h"
#include "tests/support/loopback_cluster.h"

namespace items_match {
using namespace engine;
using namespace game;

inline constexpr const char* OFFICIAL_KEY = "TEST-OFFICIAL-KEY-123";

// The lobby record; with `official_first` its first player is the dedicated
// server, marked with the official key.
inline Variant lobby_of(std::vector<int> ids, bool official_first = false) {
  Array players;
  for (int id : ids) {
    Dictionary p{{"id", std::to_string(id)}, {"username", "P" + std::to_string(id)}};
    if (official_first && id == ids.front()) p.set("metadata", Dictionary{{"official_key", OFFICIAL_KEY}});
    players.push_back(p);
  }
  return Dictionary{{"id", "L1"}, {"players", players}};
}

// How a match is made: the first peer a dedicated server (no survivor of
// its own), and what each match root gets before it starts.
struct MatchOptions {
  bool dedicated = false;
  std::function<void(World&)> furnish;
  // The match root of a peer (null: the real one).
  std::function<std::unique_ptr<World>(int id)> make_world;
};

struct ItemsMatch {
  test::LoopbackCluster cluster;
  std::map<int, LobbySystem*> lobby;
  std::map<int, World*> world;
  std::vector<int> ids_;
  MatchOptions options_;

  static void register_scenes() {
    static bool registered = (register_item_scenes(), true);
    (void)registered;
  }
  explicit ItemsMatch(std::vector<int> ids, MatchOptions options = {})
      : cluster(ids), ids_(ids), options_(std::move(options)) {
    register_scenes();
    for (int id : ids) set_up(id);
    cluster.frame(3);
  }
  // A peer that comes into the running match (the host stays the first).
  // With `link_all` false its links open only through cluster.hub().link().
  void join(int id, bool link_all = true) {
    ids_.push_back(id);
    cluster.add_peer(id, ids_.front(), link_all);
    set_up(id);
  }
  void set_up(int id) {
    SceneTree& t = cluster.tree(id);
    content().install(t);
    auto dir = std::filesystem::temp_directory_path();
    install_core_services(
        t, {(dir / ("ht_items_match_" + std::to_string(getpid()) + "_" + std::to_string(id) + ".cfg"))
                .string()});
    install_zombie_services(t);
    if (options_.dedicated && id == ids_.front()) t.get_root()->get_node<GameMode>("GameMode")->is_server = true;
    LobbyConfig config;
    if (options_.dedicated) config.official_key = OFFICIAL_KEY;
    lobby[id] = t.get_root()->create_child<LobbySystem>(config);
    lobby[id]->signal_lobby_changed.emit(lobby_of(ids_, options_.dedicated));
    LobbySystem* l = lobby[id];
    t.get_multiplayer()->peer_connected.connect(l, [l](int peer) { l->add_player_to_game(peer); });
    t.get_multiplayer()->peer_disconnected.connect(l, [l](int peer) { l->remove_player_from_game(peer); });
    std::unique_ptr<World> w = options_.make_world ? options_.make_world(id) : nullptr;
    if (!w) w = std::make_unique<World>();
    for (const char* child : {"player_container", "item_container"}) w->create_child<Node2D>(child);
    auto* objects = w->create_child<TileMapLayer>("floor_object_layer");
    objects->add_to_group("floor_object_layer");
    if (options_.furnish) options_.furnish(*w);
    Node* main = t.get_root()->create_child<Node>("main_menu")->create_child<Node>("Main");
    world[id] = main->add_child(std::move(w));
  }
  // A new lobby record on every remaining peer (the lobby server's answer).
  void lobby_changed(std::vector<int> ids) {
    for (int id : ids) lobby[id]->signal_lobby_changed.emit(lobby_of(ids, options_.dedicated));
  }
  // The host reads what came in one frame of its own and acts on it; then
  // its process dies with what it sent delivered to the peers in `heard`
  // only (its links to the others were cut first), and the lobby makes the
  // next peer the host. Which peers heard the host's last word is what
  // matters for a request it granted before its verdict arrived. With
  // `new_host_last`, the new host hears of the lobby change a few frames
  // after the others (what they send it meanwhile comes before).
  void host_acts_then_leaves(std::vector<int> heard, bool new_host_last = false) {
    const int host = ids_.front();
    cluster.tree(host).iteration(1.0 / 60.0);
    std::vector<int> rest;
    for (int id : ids_)
      if (id != host) rest.push_back(id);
    for (int id : rest)
      if (std::find(heard.begin(), heard.end(), id) == heard.end()) cluster.hub().cut(host, id);
    for (int id : heard) cluster.tree(id).iteration(1.0 / 60.0);
    cluster.peer(host).close();
    cluster.frame(2);
    if (!new_host_last) return lobby_changed(rest);
    Variant record = lobby_of(rest);
    for (size_t i = 1; i < rest.size(); ++i) lobby[rest[i]]->signal_lobby_changed.emit(record);
    cluster.frame(3);
    lobby[rest.front()]->signal_lobby_changed.emit(record);
  }
  Player* player(int on, int peer) {
    return dynamic_cast<Player*>(world[on]->get_node_or_null("player_container/" + std::to_string(peer)));
  }
  // A slot of the peer's own inventory ("slot", "GridClothes/slot_body", ...).
  InventorySlot* slot(int peer, const std::string& path) {
    std::string full = path.find('/') == std::string::npos ? "GridContainer/" + path : path;
    return player(peer, peer)
        ->get_node<InventorySlot>("ui/inventory_container/inventory/inventory_node/" + full);
  }
  ItemSlot* hand(int peer) {
    return player(peer, peer)->get_node<ItemSlot>("ui/hand_container/hand_1/slot_hand_1");
  }
  DropArea* drop_area(int peer) {
    return player(peer, peer)
        ->get_node<DropArea>("ui/inventory_container/inventory/inventory_node/drop_area");
  }
  std::vector<WorldItem*> items(int on) {
    std::vector<WorldItem*> out;
    for (Node* c : world[on]->get_node("item_container")->get_children())
      if (auto* i = dynamic_cast<WorldItem*>(c); i && !i->is_queued_for_deletion()) out.push_back(i);
    return out;
  }
  WorldItem* item_named(int on, const std::string& name) {
    for (WorldItem* i : items(on))
      if (i->get_name() == name) return i;
    return nullptr;
  }
  // One item the host drops, as it lies on peer `on` once every peer has it.
  WorldItem* host_drops(const char* path, int amount, Vector2 at, int on) {
    world[ids_.front()]->drop_item(ItemRecord::make(path, int64_t(0), int64_t(amount)), at);
    cluster.frame(3);
    std::vector<WorldItem*> all = items(on);
    return all.empty() ? nullptr : all.back();
  }
  // Every slot a pick-up could fill, filled.
  void fill_inventory(int peer, const char* path) {
    dynamic_cast<InventorySlot*>(hand(peer))->update_from_network(path, 1, 1);
    for (int i = 1; i <= 6; ++i)
      slot(peer, i == 1 ? "slot" : "slot" + std::to_string(i))->update_from_network(path, 1, 1);
  }
  // Puts the peer's survivor with its feet on the item, in its own tree, and
  // lets physics see it.
  void stand_on(int peer, WorldItem* item) {
    player(peer, peer)->player_body->set_global_position(item->get_global_position() - Vector2(0, 23));
    cluster.frame(2);
  }
};

// Debug lines captured for a test (the doors' and traps' sounds say who
// played them, at debug level).
struct DebugLog {
  LogLevel saved = get_log_level();
  LogCapture log;
  DebugLog() { set_log_level(LogLevel::Debug); }
  ~DebugLog() { set_log_level(saved); }
};

}  // namespace items_match
