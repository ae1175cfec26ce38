// Items on the ground: every drop goes to the host, which numbers it and
// has every peer create it once; every pick-up is the host's to grant, to
// the first who asks. Spent shells are pictures each peer makes itself.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/items/world_item.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player_body.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

namespace {
// Used whenever a record brings no usable colour, both in the check and when the checked record is
// read back.
const Color WHITE(1, 1, 1, 1);
// Counted in bytes. The ids made in drop_item are two integers joined by a colon, at most 41
// characters, so they fit.
constexpr size_t MAX_DROP_ID = 64;
// Durability is clamped to this, while an amount or ammo out of range refuses the whole record.
constexpr int64_t MAX_DURABILITY = 1000000;

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(Color c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// The local survivor's body: the first of "player_body" this peer owns.
PlayerBody* local_body(SceneTree* tree) {
  for (Node* n : tree->get_nodes_in_group("player_body"))
    if (auto* b = dynamic_cast<PlayerBody*>(n); b && b->is_multiplayer_authority()) return b;
  // With no body, give_to_local_survivor drops the item at the place in its record instead.
  return nullptr;
}
}  // namespace

// A held request runs long after the remote call that brought it, when the network layer no longer
// names its requester. The sender stored with it therefore comes first; 0 there means no held
// request is running.
int64_t World::caller_id() const {
  if (held_requests_.sender() != 0) return held_requests_.sender();
  return word_sender();
}

// A sender of 0 means no remote call is running, so the word is this peer's own. despawn_item
// notes the granting host through this and not through caller_id, which would name the requester
// while a held request runs.
int64_t World::word_sender() const {
  int sender = get_multiplayer()->get_remote_sender_id();
  return sender == 0 ? own_id() : sender;
}

// True tells the calling request to return at once, false that this peer is the host and may
// settle it. The stored function calls the same request again later, and by then it passes this
// test.
bool World::hold_until_host(std::function<void()> run) {
  if (is_host()) return false;
  int64_t sender = caller_id();
  // This peer's own request is not stored here. A pick-up made through request_pickup still has
  // its entry in pending_pickups_, which a host change sends again or the timeout ends.
  if (sender == own_id()) return true;
  if (!held_requests_.keep(get_tree()->get_time(), sender, std::move(run)))
    print_warning("[World] pedido de {} descartado: não sou o host e já guardo {}", sender, held_requests_.size());
  // Also true when the request could not be kept: a peer that is not the host must not settle it.
  return true;
}

// `clean` is written only once every check has passed, and `why` only on refusal, so create_item
// can tell a refused record from one that merely lacks an id.
bool World::check_record(const Dictionary& r, Dictionary& clean, std::string& why) {
  const ItemCatalogue& cat = ItemCatalogue::get();
  std::string path = r.get_ref("texture_path").as_string();
  if (!cat.is_known(path)) {
    why = "item desconhecido \"" + path + "\"";
    return false;
  }
  int64_t amount = ItemRecord::read_int(r.get_ref("amount"), 1);
  // Both limits depend on the item, so the path has to be known first. For an item that stacks to
  // 30, amounts 1 to 30 pass while 0 and 31 are refused.
  if (amount < 1 || amount > cat.get_max_stack(path)) {
    why = "quantidade " + std::to_string(amount);
    return false;
  }
  int64_t ammo = ItemRecord::read_int(r.get_ref("ammo"), 0);
  if (ammo < 0 || ammo > cat.get_max_ammo(path)) {
    why = "munição " + std::to_string(ammo);
    return false;
  }
  const Variant& colour = r.get_ref("item_color");
  Color c = colour.is(VariantType::COLOR) ? colour.as_color() : WHITE;
  // Tested before the clamps below, since std::clamp hands a NaN back unchanged.
  if (!finite(c)) {
    why = "cor inválida";
    return false;
  }
  const Variant& place = r.get_ref("position");
  Vector2 at = place.as_vector2();
  if (!finite(at)) {
    why = "posição inválida";
    return false;
  }
  const Variant& drop = r.get_ref("drop_id");
  // A record without a drop id passes; any other value must be a string within the limit, because
  // create_item keeps these ids in seen_drops_.
  if (!drop.is_nil() && (!drop.is(VariantType::STRING) || drop.string_ref().size() > MAX_DROP_ID)) {
    why = "drop_id inválido";
    return false;
  }
  const Variant& cocked = r.get_ref("cocked");
  clean = Dictionary{{"texture_path", path},
                     {"durability", std::clamp(ItemRecord::read_int(r.get_ref("durability"), 0), int64_t(0),
                                               MAX_DURABILITY)},
                     {"amount", amount},
                     {"ammo", ammo},
                     {"cocked", cocked.is(VariantType::BOOL) ? cocked.as_bool() : true},
                     {"item_color", Color(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                          std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f))},
                     {"position", at}};
  if (drop.is(VariantType::STRING)) clean.set("drop_id", drop.string_ref());
  // A negative id is not refused here: create_item rejects it, and accept_drop overwrites whatever
  // the sender put with the host's own number.
  const Variant& id = r.get_ref("item_id");
  if (!id.is_nil()) clean.set("item_id", ItemRecord::read_int(id, -1));
  return true;
}

// --- the road of a drop ---

bool World::can_drop() const { return ItemDrop::reachable_host(this) > 0; }

// True means the drop is on its way, not that the item exists; the entry stays in pending_drops_
// until create_item meets the same drop id. False leaves everything untouched. The third drop of
// peer 7 is named "7:3".
bool World::drop_item(Dictionary record, Vector2 position) {
  if (!can_drop()) return false;
  std::string id = std::to_string(own_id()) + ":" + std::to_string(++drop_serial_);
  record.set("drop_id", id);
  PendingDrop& drop = pending_drops_[id];
  drop = {std::move(record), position};
  send_drop(drop);
  return true;
}

void World::send_drop(const PendingDrop& drop) {
  int64_t host = ItemDrop::reachable_host(this);
  if (host <= 0) return;  // kept; a new host gets it
  if (host == own_id()) {
    // Direct, also when this runs inside another peer's call (a take from
    // a loot slot onto the ground): the drop is this peer's own.
    accept_drop(own_id(), drop.record, drop.position);
  } else {
    rpc_id(int(host), "request_drop_item", drop.record, drop.position);
  }
}

// When run again from the hold, caller_id gives the stored sender, so the drop id is still checked
// against the peer that made it.
void World::request_drop_item(Dictionary record, Vector2 position) {
  if (hold_until_host([this, record, position] { request_drop_item(record, position); })) return;
  accept_drop(caller_id(), std::move(record), position);
}

void World::accept_drop(int64_t sender, Dictionary record, Vector2 position) {
  if (!is_host()) return;
  // Replaces any position inside the record, and check_record then tests this one for finite
  // values.
  record.set("position", position);
  Dictionary clean;
  std::string why;
  if (!check_record(record, clean, why)) {
    print_warning("[World] request_drop_item de {} recusado: {}", sender, why);
    return;
  }
  // A drop is named by its sender: nobody can spend another's drop id.
  std::string drop = clean.get_ref("drop_id").as_string();
  // The colon is part of the prefix: peer 12 may send "12:4", but peer 1 may not, as "1:" does not
  // match.
  if (!drop.empty() && !drop.starts_with(std::to_string(sender) + ":")) {
    print_warning("[World] request_drop_item de {} recusado: drop_id {} não é dele", sender, drop);
    return;
  }
  // A drop sent again (to a new host, say) that already lies here: an
  // earlier host made it and left before every peer heard, its dropper
  // perhaps among them. They get it now; those who have it keep theirs.
  if (!drop.empty() && seen_drops_.count(drop)) {
    print("[World] drop {} já criado, ignorado", drop);
    // Nothing found means the item has since been taken or removed, and a repeated drop must not
    // bring it back.
    if (WorldItem* made = find_item_by_drop(drop)) {
      Dictionary again = made->to_record();
      again.set("drop_id", drop);
      rpc("_create_item", again);
    }
    return;
  }
  // Taken only after every refusal, so a refused or repeated drop uses up no number.
  clean.set("item_id", next_item_id++);
  rpc("_create_item", clean);
}

// --- items on every peer ---

void World::_create_item(Dictionary record) { create_item(record, "_create_item"); }
void World::_sync_item(Dictionary record) { create_item(record, "_sync_item"); }

// The order matters: the number is raised and the waiting drop settled first, even if the item
// turns out to be here already; then a known drop may be renumbered; then duplicates are ignored;
// only what is left is built.
void World::create_item(const Dictionary& record, const char* via) {
  Dictionary r;
  std::string why;
  if (!check_record(record, r, why) || r.get_ref("item_id").as_int(-1) < 0) {
    print_warning("[World] {} recusado: {}", via, why.empty() ? "sem item_id" : why);
    return;
  }
  int64_t id = r.get_ref("item_id").as_int();
  // With 5 as the next number, seeing id 9 makes it 10, while seeing id 3 leaves it at 5.
  next_item_id = std::max(next_item_id, id + 1);
  std::string drop = r.get_ref("drop_id").as_string();
  if (!drop.empty()) {
    auto own = pending_drops_.find(drop);
    if (own != pending_drops_.end()) {
      // Moved out before the erase, because the function remembered below needs the record to send
      // the drop again.
      PendingDrop made = std::move(own->second);
      pending_drops_.erase(own);
      // Sent again, a drop the new host has is not made twice.
      remember_grant([this, made](int64_t) { send_drop(made); });
    }
  }
  if (!drop.empty() && seen_drops_.count(drop) && !find_item(id)) {
    // This peer has it under an earlier host's number that the new host
    // never heard: it goes by the host's number from now on.
    if (WorldItem* same = find_item_by_drop(drop); same && same->item_id != id) {
      print("[World] {}: item {} passa a ser {}", via, same->item_id, id);
      // The old key is read from the item, so it must go before item_id changes. If this peer has
      // the drop as 14 and the host says 11, key 14 disappears and 11 leads to the same node,
      // under its new name.
      items_by_id_.erase(same->item_id);
      same->item_id = id;
      same->set_name("Item_" + std::to_string(id));
      items_by_id_[id] = same;
      return;
    }
  }
  // The drop id is tested as well as the number, so a late repeat does not recreate an item that
  // was already picked up here.
  if (find_item(id) || (!drop.empty() && seen_drops_.count(drop))) {
    print("[World] {}: item {} já existe, ignorado", via, id);
    return;
  }
  if (!drop.empty()) seen_drops_.insert(drop);
  std::unique_ptr<Node> node = get_tree()->instantiate(ITEM_SCENE);
  auto* item = dynamic_cast<WorldItem*>(node.get());
  if (!item) {
    print_error("[World] cena de item \"{}\" não disponível", ITEM_SCENE);
    return;
  }
  item->set_name("Item_" + std::to_string(id));
  item->apply_item_data(r.get_ref("texture_path").as_string(), r.get_ref("durability").as_int(),
                        r.get_ref("amount").as_int(1), r.get_ref("position").as_vector2(), id,
                        r.get_ref("ammo").as_int(), r.get_ref("cocked").as_bool(true),
                        r.get_ref("item_color").as_color(WHITE));
  item->drop_id = drop;
  Node* container = get_node_or_null("item_container");
  if (!container) container = this;
  // Ownership passes to the tree while `item` still points at the same node. The global position
  // is set afterwards because it depends on the parent.
  container->add_child_node(std::move(node));
  item->set_global_position(r.get_ref("position").as_vector2());
  items_by_id_[id] = item;
}

WorldItem* World::find_item_by_drop(const std::string& drop) const {
  for (const auto& [id, ref] : items_by_id_)
    if (WorldItem* item = ref.get(); item && !item->is_queued_for_deletion() && item->drop_id == drop) return item;
  return nullptr;
}

// An item waiting for deletion counts as gone, so a second request in the same frame cannot be
// granted it.
WorldItem* World::find_item(int64_t id) const {
  auto it = items_by_id_.find(id);
  WorldItem* item = it == items_by_id_.end() ? nullptr : it->second.get();
  return item && !item->is_queued_for_deletion() ? item : nullptr;
}

void World::despawn_item(int64_t id, int64_t taker) {
  if (WorldItem* item = find_item(id)) {
    if (taker > 0) {
      // The record is copied while the item still exists; a later host can hand it to the taker
      // from here. Removals without a taker leave no such entry.
      taken_items_[id] = Granted{taker, word_sender(), item->to_record()};
      // The map is ordered by item number, so the lowest number goes first, which need not be the
      // oldest grant.
      if (taken_items_.size() > GRANTS_KEPT) taken_items_.erase(taken_items_.begin());
    }
    item->queue_free();
    items_by_id_.erase(id);
    print("[World] Item com ID {} removido no peer {}", id, own_id());
  } else {
    print("[World] Item ID {} não encontrado no peer {}", id, own_id());
  }
}

// The category is begun and completed even when there is no container or no item, so the joiner
// still gets its completion.
void World::sync_items_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::ITEMS);
  if (Node* container = get_node_or_null("item_container"))
    for (Node* c : container->get_children())
      if (auto* item = dynamic_cast<WorldItem*>(c); item && !item->is_queued_for_deletion())
        rpc_id(int(peer_id), "_sync_item", item->to_record());
  complete_category(peer_id, SyncCategory::ITEMS);
}

// The node is not entered in items_by_id_ and next_item_id does not move, so find_item does not
// know it. The caller owns the result, which is null for a refused record or a scene that is no
// WorldItem.
std::unique_ptr<Node> World::_spawn_item(const Dictionary& record) {
  print("[WORLD _spawn_item] Chamado no peer {}", own_id());
  print("[WORLD _spawn_item] Dados recebidos: {}", Variant(record).to_string());
  Dictionary r;
  std::string why;
  if (!check_record(record, r, why)) {
    print_warning("[WORLD _spawn_item] recusado: {}", why);
    return nullptr;
  }
  std::unique_ptr<Node> node = get_tree()->instantiate(ITEM_SCENE);
  auto* item = dynamic_cast<WorldItem*>(node.get());
  if (!item) return nullptr;
  item->apply_item_data(r.get_ref("texture_path").as_string(), r.get_ref("durability").as_int(),
                        r.get_ref("amount").as_int(1), r.get_ref("position").as_vector2(), -1,
                        r.get_ref("ammo").as_int(), r.get_ref("cocked").as_bool(true),
                        r.get_ref("item_color").as_color(WHITE));
  print("[WORLD _spawn_item] {} {} x{} id {}", item->get_texture_path(), item->item_durability,
        item->item_amount, item->item_id);
  print("[WORLD _spawn_item] Item criado: {}", item->get_texture_path());
  return node;
}

// --- pick-ups: the host grants each item once ---

bool World::request_pickup(int64_t id) {
  if (pending_pickups_.count(id)) return false;
  int64_t host = ItemDrop::reachable_host(this);
  if (host <= 0) return false;
  // Both entries must exist before asking: on the host the call is direct, and pickup_granted
  // checks asked_pickups_ before this method returns.
  pending_pickups_[id] = get_tree()->get_time();
  asked_pickups_.insert(id);
  ask_host(host, "request_pickup_item", &World::request_pickup_item, id);
  return true;
}

void World::request_pickup_item(int64_t id) {
  if (hold_until_host([this, id] { request_pickup_item(id); })) return;
  int64_t taker = caller_id();
  WorldItem* item = find_item(id);
  auto earlier = taken_items_.find(id);
  // Say host 2 gave item 14 to peer 7 and left. Peer 7 asking again gets it from the stored
  // record, while peer 8 is refused. Grants this host made itself do not count, so it never
  // delivers one twice this way.
  if (!item && earlier != taken_items_.end() && granted_before(earlier->second, taker)) {
    // An earlier host gave it to this taker and left before its grant
    // arrived: it is the taker's, and peers that missed the removal lose it.
    Dictionary record = earlier->second.record;
    // Erased so that the grant settles one request only; the record was copied first because the
    // entry dies here.
    taken_items_.erase(earlier);
    print("[World] item {} já era de {} pelo host anterior: entregue", id, taker);
    rpc("despawn_item", id, taker);
    if (taker == own_id())
      pickup_granted(record);
    else
      rpc_id(int(taker), "pickup_granted", record);
    return;
  }
  if (!item) {
    // Already taken (or never there): the taker's item stays where it is.
    if (taker == own_id())
      pickup_refused(id);
    else
      rpc_id(int(taker), "pickup_refused", id);
    return;
  }
  // Read before the removal frees the item. The removal goes out ahead of the grant, so other
  // peers know the taker even if this host leaves before its verdict arrives.
  Dictionary record = item->to_record();
  rpc("despawn_item", id, taker);
  if (taker == own_id())
    pickup_granted(record);
  else
    rpc_id(int(taker), "pickup_granted", record);
}

// Checked against asked_pickups_ and not pending_pickups_, so a grant that comes after the timeout
// still brings the item. A second grant for the same request is refused, as the first erased the
// id.
void World::pickup_granted(Dictionary record) {
  Dictionary r;
  std::string why;
  int64_t id = record.get_ref("item_id").as_int(-1);
  if (!asked_pickups_.count(id) || !check_record(record, r, why)) {
    print_warning("[World] pickup_granted recusado: item {} {}", id, why.empty() ? "não pedido" : why);
    return;
  }
  asked_pickups_.erase(id);
  pending_pickups_.erase(id);
  remember_grant([this, id](int64_t host) {
    ask_host(host, "request_pickup_item", &World::request_pickup_item, id);
  });
  give_to_local_survivor(r);
}

void World::give_to_local_survivor(const Dictionary& r) {
  PickupRecord p;
  std::string path = r.get_ref("texture_path").as_string();
  int64_t id = r.get_ref("item_id").as_int(-1);
  p.texture = content().load_known_texture(path);
  // Gives the record a texture under the same path even when none could be loaded.
  if (!p.texture) p.texture = Texture::from_image(Image::create(1, 1), path);
  p.amount = int(r.get_ref("amount").as_int(1));
  p.durability = int(r.get_ref("durability").as_int());
  p.item_id = int(id);
  p.ammo = int(r.get_ref("ammo").as_int());
  p.cocked = r.get_ref("cocked").as_bool(true);
  p.item_color = r.get_ref("item_color").as_color(WHITE);
  PlayerBody* body = local_body(get_tree());
  if (body && body->add_item_inventory(p)) {
    if (Node* slot = get_tree()->get_first_node_in_group("slot_gun_slot"))
      if (slot->has_method("update_total_weight")) slot->call("update_total_weight");
    return;
  }
  // The slot filled meanwhile (or the survivor fainted): it lands at the feet.
  Dictionary again =
      ItemRecord::make(path, r.get_ref("durability"), r.get_ref("amount"), p.ammo, p.cocked, p.item_color);
  Vector2 at = body ? body->get_global_position() : r.get_ref("position").as_vector2();
  // Goes out as a new drop with its own drop id, and the host gives it a new item number.
  if (!drop_item(again, at)) print_error("[World] item {} recebido sem lugar nem host: perdido", path);
}

void World::pickup_refused(int64_t id) {
  asked_pickups_.erase(id);
  lapse_pickup(id);
}

// Ends the waiting but leaves the id in asked_pickups_, so a late grant is still accepted. Only a
// refusal or a grant removes it there.
void World::lapse_pickup(int64_t id) {
  pending_pickups_.erase(id);
  if (WorldItem* item = find_item(id)) item->can_pickup = true;
}

Routine<> World::settle_own_requests_soon() {
  double now = get_tree()->get_time();
  // The times are renewed because the wait below counts against PICKUP_TIMEOUT: a request sent 4.8
  // s ago would otherwise lapse before it is settled.
  for (auto& [id, sent] : pending_pickups_) sent = now;
  for (auto& [cell, p] : pending_places_) p.sent = now;
  for (auto& [cell, sent] : pending_trap_pickups_) sent = now;
  co_await get_tree()->wait(0.5);
  // Looked up after the wait, since the host may have changed again; without one, the pick-ups
  // lapse.
  int64_t host = ItemDrop::reachable_host(this);
  resend_pickups(host);
  resend_trap_requests(host);
}

void World::remember_grant(std::function<void(int64_t)> again) {
  // The host's own grants need no second asking while it is the host.
  if (is_host()) return;
  double now = get_tree()->get_time();
  // Entries are added in time order, so the oldest is in front. At time 10.0 one from 7.5 is
  // removed and one from 8.5 stays.
  while (!recent_grants_.empty() &&
         (now - recent_grants_.front().at > RECENT_GRANT_SECONDS || recent_grants_.size() >= GRANTS_KEPT))
    recent_grants_.pop_front();
  recent_grants_.push_back({now, std::move(again)});
}

void World::ask_recent_grants_again(int64_t host) {
  std::deque<RecentGrant> recent;
  // Taken out first, so the loop does not walk a list that remember_grant may change. It also
  // empties the list when there is no host to ask.
  recent.swap(recent_grants_);
  if (host <= 0) return;
  double now = get_tree()->get_time();
  for (RecentGrant& g : recent)
    if (now - g.at <= RECENT_GRANT_SECONDS) g.again(host);
}

void World::resend_pickups(int64_t host) {
  // The ids are copied because asking can settle a request on the spot, when this peer is the
  // host, and erase it from the map.
  std::vector<int64_t> waiting;
  for (const auto& [id, sent] : pending_pickups_) waiting.push_back(id);
  for (int64_t id : waiting) {
    if (host <= 0) {
      lapse_pickup(id);
      continue;
    }
    // The new host gets the full timeout, whatever the old one had used up.
    pending_pickups_[id] = get_tree()->get_time();
    asked_pickups_.insert(id);
    ask_host(host, "request_pickup_item", &World::request_pickup_item, id);
  }
}

void World::_process(double) {
  // Runs before the early return below, which concerns pick-ups only.
  lapse_trap_requests(false);
  if (pending_pickups_.empty()) return;
  double now = get_tree()->get_time();
  // Collected first, as lapse_pickup erases from the map being walked.
  std::vector<int64_t> lapsed;
  for (const auto& [id, sent] : pending_pickups_)
    if (now - sent >= PICKUP_TIMEOUT) lapsed.push_back(id);
  for (int64_t id : lapsed) lapse_pickup(id);
}

void World::on_host_changed() {
  // A request the old host may have granted before it left is asked of the
  // new one: given back here, it could also stand granted in the world.
  int64_t host = ItemDrop::reachable_host(this);
  ask_recent_grants_again(host);
  if (host == own_id()) {
    // The other peers' held requests are settled at once, while this peer's own wait half a
    // second, so grants the others heard can arrive first.
    held_requests_.run_all(get_tree()->get_time());
    settle_own_requests_soon().is_valid();
  } else {
    resend_pickups(host);
    resend_trap_requests(host);
  }
  // Drops the old host never answered go to the new one; one it did create
  // is known by its drop id and not made again.
  for (const auto& [id, drop] : pending_drops_) send_drop(drop);
}

// --- spent shells ---

void World::spawn_green_shell_at(Vector2 position) {
  if (is_dedicated_server()) return;
  if (!finite(position)) {
    print_warning("[World] spawn_green_shell_at recusado: posição inválida");
    return;
  }
  std::unique_ptr<Node> shell = get_tree()->instantiate(SHELL_SCENE);
  if (!shell) return;
  // Taken before the move; it stays valid because the tree keeps the same node. A shell that is no
  // Node2D is still added, just not placed.
  auto* s2d = dynamic_cast<Node2D*>(shell.get());
  Node* added = add_child_node(std::move(shell));
  if (s2d && added) s2d->set_global_position(position);
}

}  // namespace game
