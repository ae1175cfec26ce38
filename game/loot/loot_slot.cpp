/*
 * Keeps one loot cell's content in step between a host and its clients, and displays it. The
 * synced_ fields hold the last state applied, while predicted_ and shown_ lay a local guess over
 * them until the next state arrives. A change made by the host leaves through publish, enters
 * remote_set_slot_data on every peer including the host itself, and runs from there through store
 * and _apply_synced_data to the display and the slot_changed signal. Start-up has to settle
 * host_id first, since it decides whether this peer draws an item or asks for one. A later change
 * of host goes through update_host_id, which re-asks or undoes what was waiting.
 */
#include "game/loot/loot_slot.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/ui_painter.h"
#include "game/items/item_catalogue.h"
#include "game/lobby/lobby_system.h"
#include "game/loot/loot_container.h"

namespace game {
using namespace engine;

namespace {
const Color WHITE(1, 1, 1, 1);
// Requests go to the host; the host's word comes back only from the host.
constexpr RpcConfig TO_HOST{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
// The second value sets this apart from HOST_ONE: the call also runs on the host that sends it.
// publish depends on that, as it does not store the state itself.
constexpr RpcConfig HOST_ALL{RpcCaller::HOST, true, RpcTransfer::RELIABLE};
constexpr RpcConfig HOST_ONE{RpcCaller::HOST, false, RpcTransfer::RELIABLE};

std::shared_ptr<const Texture> item_texture(const std::string& path) {
  if (auto t = content().load_known_texture(path)) return t;
  // Without generated content the item keeps its identity all the same.
  return Texture::from_image(Image::create(1, 1), path);
}

// One NaN or infinite channel is enough to fail the colour, and remote_set_slot_data then refuses
// the whole state.
bool finite(Color c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
}  // namespace

void LootSlot::_bind_members(ClassInfo& info) {
  // Stand for the trailing ammo, cocked and color of update_from_network, in that order, and must
  // match the defaults in its declaration.
  const std::vector<Variant> state_defaults{Variant(int64_t(0)), Variant(true), Variant(WHITE)};
  // The trailing take (request id and taker) is named only by a take's grant.
  info.bind_rpc("remote_set_slot_data", &LootSlot::remote_set_slot_data, HOST_ALL,
                {Variant(int64_t(0)), Variant(true), Variant(WHITE), Variant(std::string()), Variant(int64_t(0))});
  info.bind_rpc("request_sync", &LootSlot::request_sync, TO_HOST);
  info.bind_rpc("request_swap_loot_slots", &LootSlot::request_swap_loot_slots, TO_HOST);
  info.bind_rpc("request_split", &LootSlot::request_split, TO_HOST);
  info.bind_rpc("request_inventory_to_loot_transfer", &LootSlot::request_inventory_to_loot_transfer, TO_HOST,
                {Variant(WHITE), Variant(false)});
  info.bind_rpc("inventory_transfer_result", &LootSlot::inventory_transfer_result, HOST_ONE, {Variant(WHITE)});
  info.bind_rpc("request_take", &LootSlot::request_take, TO_HOST, {Variant(false)});
  info.bind_rpc("take_result", &LootSlot::take_result, HOST_ONE);
  info.bind_method("update_from_network", &LootSlot::update_from_network, state_defaults);
  info.bind_method("set_empty_slot", &LootSlot::set_empty_slot);
  info.bind_method("generate_random_item", &LootSlot::generate_random_item);
  info.bind_method("sync_to_peer", &LootSlot::sync_to_peer);
  info.bind_method("update_host_id", &LootSlot::update_host_id);
  info.bind_field("host_id", &LootSlot::host_id);
  info.bind_field("is_initialized", &LootSlot::is_initialized);
  info.bind_field("synced_texture_path", &LootSlot::synced_texture_path);
  info.bind_field("synced_amount", &LootSlot::synced_amount);
  info.bind_field("synced_item_id", &LootSlot::synced_item_id);
  info.bind_field("synced_is_empty", &LootSlot::synced_is_empty);
  info.bind_field("synced_ammo", &LootSlot::synced_ammo);
  info.bind_field("synced_cocked", &LootSlot::synced_cocked);
  info.bind_field("synced_color", &LootSlot::synced_color);
  info.bind_signal("slot_changed", &LootSlot::slot_changed);
}

LootSlot::LootSlot(std::string name, LootSlotType type) : Control(std::move(name)), slot_type(type) {
  set_custom_minimum_size(Vector2(SIZE, SIZE));
  set_size(Vector2(SIZE, SIZE));
  auto* sp = create_child<TextureRect>("sprite");
  // The picture and both labels ignore the mouse, so that clicks and drags on them reach the slot
  // underneath.
  sp->set_mouse_filter(MouseFilter::IGNORE);
  sp->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  sp->set_ignore_texture_size(true);
  sprite_ = sp;
  auto* amount = create_child<TextLabel>("amount");
  amount->set_font_size(16);
  amount->set_horizontal_alignment(HAlign::RIGHT);
  amount->set_vertical_alignment(VAlign::BOTTOM);
  amount->set_font_color(WHITE);
  amount->set_outline(3, Color(0, 0, 0, 1));
  amount->set_mouse_filter(MouseFilter::IGNORE);
  amount->hide();
  amount_label_ = amount;
  auto* id = create_child<TextLabel>("ID");
  id->set_font_size(10);
  id->set_mouse_filter(MouseFilter::IGNORE);
  id->hide();  // the id travels with the item; players do not need to read it
  id_label_ = id;
  ids_.randomize();
}

LootSlot::~LootSlot() = default;

// Places the children by the slot's current size. At 64 by 64 the picture gets 48 by 48 from (8,
// 8), the amount a 56 by 22 strip from (4, 40), and the id 28 by 14 from (4, 2).
void LootSlot::_layout_children() {
  Vector2 s = get_size();
  if (auto* c = sprite_.get()) c->_set_layout_rect(Rect2(s * 0.125f, s * 0.75f));
  if (auto* c = amount_label_.get()) c->_set_layout_rect(Rect2(Vector2(4, s.y - 24), Vector2(s.x - 8, 22)));
  if (auto* c = id_label_.get()) c->_set_layout_rect(Rect2(Vector2(4, 2), Vector2(s.x / 2, 14)));
}

void LootSlot::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  p.rounded_rect(r, 6, Color(0.12f, 0.11f, 0.1f, 0.85f));
  p.rect_outline(Rect2(Vector2(2, 2), get_size() - Vector2(4, 4)), Color(0.75f, 0.68f, 0.55f, 0.9f), 2);
}

int64_t LootSlot::own_id() const { return get_multiplayer()->get_unique_id(); }
// Goes by the recorded host_id and not by the lobby, so the answer changes only when host_id is
// written, by determine_host or update_host_id.
bool LootSlot::is_host() const { return own_id() == host_id; }

// Worked out afresh on each call and not stored, so it can name a new host before update_host_id
// has moved host_id.
int64_t LootSlot::request_host() const {
  LobbySystem* lobby = get_lobby_system(this);
  int64_t host = lobby ? lobby->get_host_id() : 0;
  if (host > 0) return host;
  std::vector<int> peers = get_multiplayer()->get_peers();
  return peers.empty() ? own_id() : peers.front();
}

// --- state and display ---

SlotState LootSlot::get_state() const {
  SlotState s;
  s.is_empty = synced_is_empty;
  // An empty slot yields a default SlotState with just the flag set, whatever the other synced
  // fields hold.
  if (synced_is_empty) return s;
  s.texture_path = synced_texture_path;
  s.amount = synced_amount;
  s.item_id = synced_item_id;
  s.ammo = synced_ammo;
  s.cocked = synced_cocked;
  s.color = synced_color;
  return s;
}

SlotState LootSlot::shown_state() const { return predicted_ ? shown_ : get_state(); }

// Brings every empty state to one form: a set flag or a missing path clears all the fields
// together. A state with no path but an amount of 3 is stored as empty with amount 0, cocked and
// white.
void LootSlot::store(const SlotState& s) {
  bool empty = s.is_empty || s.texture_path.empty();
  synced_is_empty = empty;
  synced_texture_path = empty ? std::string() : s.texture_path;
  synced_amount = empty ? 0 : s.amount;
  synced_item_id = empty ? 0 : s.item_id;
  synced_ammo = empty ? 0 : s.ammo;
  synced_cocked = empty ? true : s.cocked;
  synced_color = empty ? WHITE : s.color;
}

// Repeats the empty test of store, because a prediction is shown without passing through store.
void LootSlot::show_state(const SlotState& s) {
  bool empty = s.is_empty || s.texture_path.empty();
  if (TextureRect* sp = sprite()) {
    // The same picture again (most states of a slot) is not looked up anew.
    const std::string& path = empty ? std::string() : s.texture_path;
    // picture_ remembers the path on display and starts empty, so an empty slot's first display
    // leaves the texture alone. The tint below is set each time, as it can change while the
    // picture stays.
    if (path != picture_) {
      sp->set_texture(empty ? nullptr : item_texture(path));
      picture_ = path;
    }
    sp->set_self_modulate(empty ? WHITE : s.color);
    if (empty)
      sp->remove_meta("item_id");
    else
      sp->set_meta("item_id", s.item_id);
  }
  if (TextLabel* l = amount_label()) {
    l->set_text(empty ? std::string() : std::to_string(s.amount));
    // A single item shows no number: with amount 1 the text is set but hidden, and from 2 upwards
    // it is visible.
    l->set_visible(!empty && s.amount > 1);
  }
  if (TextLabel* l = id_label_.get()) l->set_text(empty ? std::string() : std::to_string(s.item_id));
}

// Drops the prediction first, so the applied state wins even while requests are still pending. The
// signal comes last, when listeners can already read the new state and see it displayed.
void LootSlot::_apply_synced_data() {
  predicted_ = false;
  shown_ = get_state();
  show_state(shown_);
  slot_changed.emit(synced_is_empty);
}

// Leaves the synced fields untouched, which is what lets end_prediction go back to them.
void LootSlot::predict(const SlotState& s) {
  predicted_ = true;
  shown_ = s;
  show_state(s);
}

// Emits no slot_changed, since the synced state did not change. Without a prediction there is
// nothing to restore.
void LootSlot::end_prediction() {
  if (!predicted_) return;
  predicted_ = false;
  shown_ = get_state();
  show_state(shown_);
}

void LootSlot::update_from_network(std::string path, int64_t amount, int64_t item_id, int64_t ammo, bool cocked,
                                   Color color) {
  // The empty flag is passed as false here; store turns it to true when the path is empty.
  store(SlotState{std::move(path), amount, item_id, false, ammo, cocked, color});
  _apply_synced_data();
}

void LootSlot::set_empty_slot() {
  if (is_host()) {
    // No local store is needed on the host, because the broadcast runs here as well.
    publish(SlotState{});
  } else {
    store(SlotState{});
    _apply_synced_data();
  }
}

// The host's own copy changes only when the call arrives in remote_set_slot_data, so its state
// passes the same checks as everyone else's. An empty state is sent with neutral values in place
// of any left in its fields.
void LootSlot::publish(const SlotState& s, const std::string& request_id, int64_t taker) {
  rpc("remote_set_slot_data", s.is_empty ? std::string() : s.texture_path, s.is_empty ? 0 : s.amount,
      s.is_empty ? 0 : s.item_id, s.is_empty, s.is_empty ? 0 : s.ammo, s.is_empty ? true : s.cocked,
      s.is_empty ? WHITE : s.color, request_id, taker);
}

// Sends the synced state and not shown_state, so a local prediction does not spread to other
// peers.
void LootSlot::_sync_slot() { publish(get_state()); }

void LootSlot::remote_set_slot_data(std::string path, int64_t amount, int64_t item_id, bool is_empty,
                                    int64_t ammo, bool cocked, Color color, std::string request_id,
                                    int64_t taker) {
  print_debug("[LootSlot] remote_set_slot_data - vazio: {} path: {} ammo: {}", is_empty, path, ammo);
  if (!is_empty) {
    // Only an item a slot may hold, within the slot's room.
    const char* why = nullptr;
    // The item test comes first, so capacity and ammunition are looked up just for known items.
    // Both bounds are inclusive: with a capacity of 5, amounts 0 to 5 pass and 6 is refused.
    if (!LootTables::is_item(path))
      why = "item desconhecido";
    else if (amount < 0 || amount > get_slot_capacity(path))
      why = "quantidade fora da capacidade";
    else if (ammo < 0 || ammo > ItemCatalogue::get().get_max_ammo(path))
      why = "munição inválida";
    else if (!finite(color))
      why = "cor inválida";
    if (why) {
      print_warning("[LootSlot] remote_set_slot_data recusado em {}: {} (\"{}\" x{})", get_name(), why, path,
                    amount);
      // A refused state leaves the stored content, the display, any prediction and the list of
      // grants as they were.
      return;
    }
  }
  if (!request_id.empty() && request_id.size() <= MAX_REQUEST_ID && taker > 0) {
    int sender = get_multiplayer()->get_remote_sender_id();
    // A sender of 0 means the call ran locally, so this peer is itself the host that granted the
    // take. The list keeps the newest GRANTS_KEPT entries: a ninth grant pushes out the oldest.
    granted_takes_.push_back({std::move(request_id), taker, sender == 0 ? own_id() : int64_t(sender)});
    if (granted_takes_.size() > GRANTS_KEPT) granted_takes_.pop_front();
  }
  store(SlotState{std::move(path), amount, item_id, is_empty, ammo, cocked, color});
  _apply_synced_data();
}

// --- look-ups ---

bool LootSlot::can_accept_item(const std::string&) const { return true; }
// remote_set_slot_data checks amounts through this virtual call, so a subclass with a smaller
// capacity also tightens what it accepts from the host.
int LootSlot::get_slot_capacity(const std::string& path) const { return get_max_stack(path); }
int LootSlot::get_max_stack(const std::string& path) const { return LootTables::get().get_max_stack(path); }
bool LootSlot::can_drop_item(const std::string& path) const { return LootTables::get().can_drop_item(path); }

// --- start-up, draws, host changes ---

void LootSlot::_ready() {
  slot_id = get_path_string();
  set_process(false);
  // Starts the routine without waiting for it: _ready returns while the start-up goes on over
  // later frames.
  start_up().is_valid();
}

void LootSlot::_exit_tree() {
  // A slot that goes (fire takes its container) gives back what waits on it.
  undo_all_requests("slot removido");
  Control::_exit_tree();
}

Routine<> LootSlot::start_up() {
  SceneTree* tree = get_tree();
  // The container registers itself first.
  co_await tree->next_frame();
  MultiplayerApi* mp = get_multiplayer();
  // Both waits below share this one start time, so together they last about CONNECTION_WAIT. If
  // the first peer takes 3 of the 5 seconds to appear, 2 remain for the link to the host.
  const uint64_t start = tree->get_ticks_msec(), wait_ms = uint64_t(CONNECTION_WAIT * 1000);
  if (mp->has_multiplayer_peer()) {
    while (mp->get_peers().empty() && tree->get_ticks_msec() - start < wait_ms) co_await tree->next_frame();
  }
  // Must follow the wait for peers: with no host known to the lobby and an empty peer list, this
  // peer would name itself host and draw its own item.
  determine_host();
  if (own_id() == host_id) {
    generate_random_item();
    co_return;
  }
  // A request sent before the link to the host stands would be lost; the
  // host's push to a joiner brings the contents all the same.
  while (!linked_to(host_id) && tree->get_ticks_msec() - start < wait_ms) co_await tree->next_frame();
  // If the link did not come in time, nothing is sent and is_initialized stays false, which leaves
  // update_host_id free to ask later.
  if (linked_to(host_id)) call_deferred([this] { request_sync_from_host(); });
}

bool LootSlot::linked_to(int64_t peer) const {
  for (int p : get_multiplayer()->get_peers())
    if (p == peer) return true;
  return false;
}

void LootSlot::determine_host() {
  LobbySystem* lobby = get_lobby_system(this);
  int64_t host = lobby ? lobby->get_host_id() : 0;
  if (host == 0) {
    std::vector<int> peers = get_multiplayer()->get_peers();
    host = peers.empty() ? own_id() : peers.front();
  }
  host_id = host;
}

void LootSlot::request_sync_from_host() {
  // The flag records that a request was sent, not that an answer came. It keeps the slot from
  // asking twice.
  if (is_initialized) return;
  rpc_id(int(host_id), "request_sync");
  is_initialized = true;
}

void LootSlot::generate_random_item() {
  SlotState s;
  if (LootContainer* c = parent_container.get()) {
    // Lets the draw take account of what the container already holds. A slot without a container
    // passes null in its place.
    std::function<int(const std::string&)> count = [c](const std::string& p) {
      return c->count_item_in_container(p);
    };
    s = LootTables::draw(slot_type, get_tree()->rng(), &count);
  } else {
    s = LootTables::draw(slot_type, get_tree()->rng(), nullptr);
  }
  // set_empty_slot tells host and client apart by itself, so the empty outcome needs no branch of
  // its own for each.
  if (s.is_empty) {
    set_empty_slot();
  } else if (is_host()) {
    publish(s);
  } else {
    update_from_network(s.texture_path, s.amount, s.item_id, s.ammo, s.cocked, s.color);
  }
}

void LootSlot::request_sync() {
  if (!is_host()) return;
  int sender = get_multiplayer()->get_remote_sender_id();
  sync_to_peer(sender);
}

void LootSlot::sync_to_peer(int64_t peer_id) {
  // The host already holds its own state, so a request that names its own id is dropped.
  if (!is_host() || peer_id == own_id()) return;
  SlotState s = get_state();
  // The request id and taker are left to their bound defaults, so the receiver records no grant
  // for a plain sync.
  rpc_id(int(peer_id), "remote_set_slot_data", s.texture_path, s.amount, s.item_id, s.is_empty, s.ammo, s.cocked,
         s.color);
}

void LootSlot::update_host_id(int64_t new_host) {
  int64_t old = host_id;
  // Written before the steps below, so that is_host already answers for the new host when the held
  // takes run.
  host_id = new_host;
  print_debug("[LootSlot] Host ID atualizado para {} no slot {}", new_host, slot_id);
  // A repeated announcement of the same host leaves pending requests alone and goes straight to
  // the sync check at the end.
  if (new_host != old) {
    // Takes the old host may have granted go to the new one, which settles
    // them by what it heard; what else waited for the old host is undone.
    ask_recent_takes_again(new_host);
    bool resent = resend_takes(new_host);
    if (new_host == own_id()) held_takes_.run_all(get_tree()->get_time());
    if (!resent) undo_all_requests("host mudou");
    // With nothing left pending, no answer will come to confirm a prediction, so the synced state
    // is shown again. Takes that were sent on keep theirs until the new host replies.
    if (!is_locked()) end_prediction();
  }
  // Catches a slot whose start-up never got to ask. A slot that already holds an item has been
  // filled by a broadcast and needs no request.
  if (synced_is_empty && !is_initialized && own_id() != new_host && linked_to(new_host)) {
    rpc_id(int(new_host), "request_sync");
    is_initialized = true;
  }
}

}  // namespace game
