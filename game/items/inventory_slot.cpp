/*
 * Holds one item stack per slot, shows it, and moves stacks between slots. The item's texture path
 * is its identity: an empty path means an empty slot, and the catalogue answers stack, clothing
 * and ammunition questions by that path. Moves go through transfer, which copies both contents
 * before it writes either. On the host, request_move checks a peer's move, runs transfer and sends
 * both resulting states, and a received state is checked before it replaces the slot's content.
 */
#include "game/items/inventory_slot.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/item_catalogue.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
const Color WHITE(1, 1, 1, 1);
constexpr RpcConfig TO_HOST{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
constexpr RpcConfig FROM_OWNER{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};

std::shared_ptr<const Texture> item_texture(const std::string& path) {
  if (auto t = content().load_known_texture(path)) return t;
  // Without generated content the slot still has to count as filled, and the
  // picture's path is the item's identity.
  return Texture::from_image(Image::create(1, 1), path);
}

// The labels ignore the mouse, so a press or drag over the text still reaches the slot itself.
TextLabel* add_label(InventorySlot* slot, const char* name, int font_size, HAlign align, Color color) {
  auto* l = slot->create_child<TextLabel>(name);
  l->set_font_size(font_size);
  l->set_horizontal_alignment(align);
  l->set_font_color(color);
  l->set_outline(3, Color(0, 0, 0, 1));
  l->set_mouse_filter(Control::MouseFilter::IGNORE);
  return l;
}
}  // namespace

// The default values fill the last three arguments (ammo, cocked, colour) for callers that go by
// name and leave them out.
void InventorySlot::_bind_members(ClassInfo& info) {
  info.bind_method("update_from_network", &InventorySlot::update_from_network,
                   {Variant(int64_t(0)), Variant(true), Variant(WHITE)});
  info.bind_method("set_empty_slot", &InventorySlot::set_empty_slot);
  info.bind_method("update_ammo_display", &InventorySlot::update_ammo_display);
  info.bind_method("update_total_weight", &InventorySlot::update_total_weight);
  info.bind_method("_on_weight_update_timer_timeout", &InventorySlot::_on_weight_update_timer_timeout);
  info.bind_method("split_item", &InventorySlot::split_item);
  info.bind_field("current_ammo", &InventorySlot::current_ammo);
  info.bind_field("shotgun_cocked", &InventorySlot::shotgun_cocked);
  info.bind_field("item_color", &InventorySlot::item_color);
  info.bind_field("random_id", &InventorySlot::random_id);
  // A client's own moves tell the host, which acts only on the sender's slots.
  info.bind_rpc("request_move", &InventorySlot::request_move, TO_HOST);
  // Only the interface's owner sets its slots.
  info.bind_rpc("remote_set_slot_data", &InventorySlot::remote_set_slot_data, FROM_OWNER,
                {Variant(int64_t(0)), Variant(true), Variant(WHITE)});
}

// The children are created in drawing order: background, then the item's picture, then the labels
// on top. The text labels start hidden because a new slot is empty.
InventorySlot::InventorySlot(std::string name, SlotType type) : Control(std::move(name)), slot_type(type) {
  set_custom_minimum_size(Vector2(SIZE, SIZE));
  set_size(Vector2(SIZE, SIZE));
  auto* bg = create_child<TextureRect>("background");
  bg->set_mouse_filter(MouseFilter::IGNORE);
  background_ = bg;
  auto* sp = create_child<TextureRect>("sprite");
  sp->set_mouse_filter(MouseFilter::IGNORE);
  sp->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  sp->set_ignore_texture_size(true);
  sprite_ = sp;
  amount_label_ = add_label(this, "amount", 16, HAlign::RIGHT, WHITE);
  amount_label_->set_vertical_alignment(VAlign::BOTTOM);
  amount_label_->hide();
  // Carried along with the item; the item ids stay out of sight.
  durability_label_ = add_label(this, "durability", 12, HAlign::LEFT, Color(0.8f, 0.8f, 0.8f, 1));
  durability_label_->hide();
  id_label_ = add_label(this, "ID", 10, HAlign::LEFT, WHITE);
  id_label_->hide();
  ammo_label_ = add_label(this, "ammo", 13, HAlign::RIGHT, Color(1, 0.85f, 0.3f, 1));
  ammo_label_->hide();
}

InventorySlot::~InventorySlot() = default;

void InventorySlot::_layout_children() {
  // Fixed places inside the cell, moved sideways by the refusal shake.
  Vector2 s = get_size();
  // The shake moves the children and not the slot, so the parent's layout is left undisturbed.
  Vector2 shift(shake_offset_, 0);
  auto place = [&](Control* c, Rect2 r) {
    if (c) c->_set_layout_rect(Rect2(r.position + shift, r.size));
  };
  place(background_.get(), Rect2(Vector2(), s));
  // The picture keeps an eighth of the cell free on each side: in a cell of 80 it starts at 10 and
  // is 60 wide.
  place(sprite_.get(), Rect2(s * 0.125f, s * 0.75f));
  place(amount_label_.get(), Rect2(Vector2(4, s.y - 24), Vector2(s.x - 8, 22)));
  place(durability_label_.get(), Rect2(Vector2(4, s.y - 20), Vector2(s.x / 2, 18)));
  place(id_label_.get(), Rect2(Vector2(4, 2), Vector2(s.x / 2, 14)));
  place(ammo_label_.get(), Rect2(Vector2(4, 3), Vector2(s.x - 8, 18)));
}

// The player is looked up once and remembered, even when none was found. Before the slot is in the
// tree the lookup is put off, so an early call does not fix a null result.
Player* InventorySlot::get_player() const {
  if (!player_looked_up_ && is_inside_tree()) {
    // The interface's own survivor; in a match that is also the first
    // member of "player", the local one.
    Player* p = find_ancestor_of_type<Player>();
    if (!p) p = dynamic_cast<Player*>(get_tree()->get_first_node_in_group("player"));
    player_ = p;
    player_looked_up_ = true;
  }
  return player_.get();
}

void InventorySlot::_ready() {
  // A remote survivor's copy loses its interface this frame: nothing to set up.
  if (!is_multiplayer_authority()) return;
  // A number from 0 to 999 may repeat between slots, so it cannot serve as a unique key.
  random_id = int(get_tree()->rng().randi_range(0, 999));
  if (TextureRect* s = sprite()) s->set_meta("item_id", int64_t(random_id));
  get_player();
  // A shotgun already in the slot at this point starts with a full magazine.
  if (is_shotgun()) {
    current_ammo = get_max_ammo();
    update_ammo_display();
  } else if (ammo_label_) {
    ammo_label_->hide();
  }
  update_frame();
  if (slot_type == SlotType::BACKPACK_SLOT || is_gun_slot()) add_to_group("backpack_extra_slot");
  if (is_gun_slot()) add_to_group("slot_gun_slot");
  print_debug("[Slot] {} pronto, tipo {}", get_name(), int(slot_type));
}

// The shake and tint tweens are stopped so that they do not go on working on a slot that has left
// the tree.
void InventorySlot::_exit_tree() {
  if (shake_tween_) shake_tween_->kill();
  if (tint_tween_) tint_tween_->kill();
  Control::_exit_tree();
}

// --- content ---

std::string InventorySlot::get_amount_text() const {
  return item_path_.empty() ? std::string() : std::to_string(amount_);
}

// The number is shown only from 2 upwards. The label depends on the item path, so show_item has to
// come before this call when a slot is filled. An amount of 0 does not empty the slot; callers use
// set_empty_slot for that.
void InventorySlot::set_amount(int amount) {
  amount_ = amount;
  if (TextLabel* l = amount_label()) {
    l->set_text(item_path_.empty() ? std::string() : std::to_string(amount));
    l->set_visible(!item_path_.empty() && amount > 1);
  }
}

void InventorySlot::set_durability_text(std::string text) {
  durability_ = std::move(text);
  if (TextLabel* l = durability_label_.get()) l->set_text(durability_);
}

// The id is stored as metadata on the sprite, not in a field of the slot. 0 stands for no id or no
// sprite.
int64_t InventorySlot::get_item_id() const {
  TextureRect* s = sprite();
  return s ? s->get_meta("item_id", int64_t(0)).as_int(0) : 0;
}

// Changes the identity, picture and tint only. Amount, id, durability and ammunition stay as they
// were, so callers must set those themselves.
void InventorySlot::show_item(const std::string& path, Color color) {
  item_path_ = path;
  item_color = color;
  if (TextureRect* s = sprite()) {
    s->set_texture(path.empty() ? nullptr : item_texture(path));
    s->set_self_modulate(path.empty() ? WHITE : color);
  }
}

void InventorySlot::show_id(int64_t id) {
  if (TextureRect* s = sprite()) s->set_meta("item_id", id);
  if (TextLabel* l = id_label_.get()) l->set_text(std::to_string(id));
}

// Fills the slot from plain values but leaves the durability text alone, because it is not among
// the arguments; write_content sets that separately. An empty path clears the slot and ignores the
// other values.
void InventorySlot::update_from_network(std::string path, int64_t amount, int64_t item_id, int64_t ammo,
                                        bool cocked, Color color) {
  if (path.empty()) {
    set_empty_slot();
    return;
  }
  show_item(path, color);
  set_amount(int(amount));
  show_id(item_id);
  // is_shotgun reads the path that show_item has just stored, so this test must come after it.
  // Other items get zero shells and a cocked gun's flag, which leaves nothing behind from an
  // earlier shotgun.
  if (is_shotgun()) {
    current_ammo = int(ammo);
    shotgun_cocked = cocked;
  } else {
    current_ammo = 0;
    shotgun_cocked = true;
  }
  update_ammo_display();
  _update_player_clothing();
}

// Resets each part of the content to its empty value, so the next item does not inherit a tint,
// shells or durability. HandSlot overrides this and keeps some of them.
void InventorySlot::set_empty_slot() {
  print("[Slot] set_empty_slot chamado - ID do slot: {} Texture: {}", random_id,
        item_path_.empty() ? std::string("null") : item_path_);
  show_item("", WHITE);
  amount_ = 0;
  if (TextLabel* l = amount_label()) {
    l->set_text("");
    l->hide();
  }
  set_durability_text("");
  if (TextureRect* s = sprite()) s->remove_meta("item_id");
  if (TextLabel* l = id_label_.get()) l->set_text("");
  current_ammo = 0;
  shotgun_cocked = true;
  if (TextLabel* l = ammo_label()) l->hide();
  _update_player_clothing();
  print("[Slot] set_empty_slot concluído - slot agora vazio");
}

// The gun slot and the head, body and legs slots show their own background while empty and the
// plain one when filled. Other types take the plain frame only if they have none yet.
void InventorySlot::update_frame() {
  const char* frame = nullptr;
  bool empty = item_path_.empty();
  if (is_gun_slot())
    frame = empty ? GUN_SLOT_BG : EMPTY_SLOT;
  else if (slot_type == SlotType::HEAD)
    frame = empty ? HEAD_SLOT_BG : EMPTY_SLOT;
  else if (slot_type == SlotType::BODY)
    frame = empty ? BODY_SLOT_BG : EMPTY_SLOT;
  else if (slot_type == SlotType::LEGS)
    frame = empty ? LEGS_SLOT_BG : EMPTY_SLOT;
  else if (frame_path_.empty())
    frame = EMPTY_SLOT;  // the other slots keep the frame they were given
  // The stored path avoids loading and setting the same texture again when the frame has not
  // changed.
  if (!frame || frame_path_ == frame) return;
  frame_path_ = frame;
  if (TextureRect* bg = background()) bg->set_texture(content().load_known_texture(frame));
}

// --- catalogue ---

bool InventorySlot::is_shotgun() const { return ItemCatalogue::get().is_shotgun(item_path_); }
int InventorySlot::get_max_ammo() const { return ItemCatalogue::get().get_max_ammo(item_path_); }

void InventorySlot::update_ammo_display() {
  TextLabel* l = ammo_label();
  if (!l) return;
  // Only the first hand shows the magazine; the gun slot does not.
  if (slot_type != SlotType::Hand || !is_shotgun()) {
    l->hide();
    return;
  }
  int max = get_max_ammo();
  // With 3 shells in a magazine of 6 a cocked gun shows "3/6". An uncocked one shows "X/6", so the
  // shell count is out of sight until the pump.
  l->set_text(shotgun_cocked ? fmt::format("{}/{}", current_ammo, max) : fmt::format("X/{}", max));
  l->show();
}

// --- the accept rule ---

bool InventorySlot::accepts_dragged(const std::string& path, bool is_clothing,
                                    const std::string& clothing_slot) const {
  // An empty path is accepted anywhere, since there is no item to refuse.
  if (path.empty()) return true;
  // The shotgun is settled before the clothing rules: it fits the gun slot or the first hand and
  // nothing else, so the second hand refuses it.
  if (path == ItemCatalogue::SHOTGUN) return is_gun_slot() || slot_type == SlotType::Hand;
  if (is_gun_slot()) return false;
  const char* worn = slot_type == SlotType::HEAD       ? "head"
                     : slot_type == SlotType::BODY     ? "body"
                     : slot_type == SlotType::LEGS     ? "legs"
                     : slot_type == SlotType::BACKPACK ? "backpack"
                                                       : nullptr;
  // Slots that are not for clothes take whatever is left. A clothes slot needs both the clothing
  // flag and a matching place, so a "legs" item is refused by the head slot.
  return !worn || (is_clothing && clothing_slot == worn);
}

// Looks the clothing facts up in the catalogue, for moves between slots where no drag payload
// supplies them.
bool InventorySlot::accepts(const std::string& path) const {
  const ItemCatalogue& cat = ItemCatalogue::get();
  return accepts_dragged(path, cat.is_clothing_item(path), cat.get_clothing_slot(path));
}

// --- moves ---

SlotState InventorySlot::Content::state() const {
  SlotState s;
  s.texture_path = path;
  s.is_empty = path.empty();
  // An empty state keeps its default values, so leftovers from the content are not passed on.
  if (s.is_empty) return s;
  s.amount = amount;
  s.item_id = item_id;
  s.ammo = ammo;
  s.cocked = cocked;
  s.color = color;
  return s;
}

// Returns a copy that no longer depends on the slot, which is what lets transfer overwrite both
// sides. Ammunition and the cocked flag are read for a shotgun only; other items keep the
// defaults.
InventorySlot::Content InventorySlot::read_content() const {
  Content c;
  c.path = item_path_;
  c.amount = amount_;
  c.durability = durability_;
  c.item_id = get_item_id();
  if (is_shotgun()) {
    c.ammo = current_ammo;
    c.cocked = shotgun_cocked;
  }
  c.color = item_color;
  return c;
}

// Durability is written separately because update_from_network does not carry it. The empty case
// returns first, so an empty slot is not given a durability text.
void InventorySlot::write_content(const Content& c) {
  if (c.path.empty()) {
    set_empty_slot();
    return;
  }
  set_durability_text(c.durability);
  update_from_network(c.path, c.amount, c.item_id, c.ammo, c.cocked, c.color);
}

// Moves, merges or swaps, and returns false with both slots unchanged when the move is not
// allowed. It sends nothing itself; request_move sends both states after a success.
bool InventorySlot::transfer(InventorySlot& source, InventorySlot& target) {
  if (&source == &target || !source.has_item() || source.is_locked() || target.is_locked()) return false;
  // Both contents are copied before any write. In a swap the first write destroys one side, and
  // the copy is then the only place its item exists.
  Content from = source.read_content();
  Content to = target.read_content();
  // A swap needs consent both ways: dragging a hat from the head slot onto food fails, because the
  // food could not go back into the head slot.
  if (!target.accepts(from.path) || (!to.path.empty() && !source.accepts(to.path))) return false;
  if (to.path.empty()) {
    target.write_content(from);
    source.set_empty_slot();
  } else if (from.path == to.path) {
    // With a limit of 10, 7 dropped on 6 make 13: the target gets 10 and the source keeps 3. Only
    // amounts change in a merge, so the target keeps its own id, durability and colour.
    int limit = ItemCatalogue::get().get_max_stack(from.path);
    int total = from.amount + to.amount;
    if (total <= limit) {
      target.set_amount(total);
      source.set_empty_slot();
    } else {
      target.set_amount(limit);
      source.set_amount(total - limit);
    }
  } else {
    source.write_content(to);
    target.write_content(from);
  }
  return true;
}

// Half the stack goes to the first free visible slot under the same parent. Nothing happens for
// weapons, single items, items that do not stack, or when no such slot is free.
void InventorySlot::split_item() {
  if (is_locked() || !has_item() || amount_ < 2 || ItemCatalogue::get().is_weapon_item(item_path_)) return;
  if (ItemCatalogue::get().get_max_stack(item_path_) <= 1) return;
  Node* parent = get_parent();
  if (!parent) return;
  InventorySlot* free = nullptr;
  for (Node* n : parent->get_children()) {
    auto* s = dynamic_cast<InventorySlot*>(n);
    // A hidden slot (a backpack slot without a backpack) would hide half the stack.
    if (s && s != this && !s->has_item() && !s->is_locked() && s->is_visible()) {
      free = s;
      break;
    }
  }
  if (!free) return;
  // Integer division rounds down, so the original keeps the odd one: 5 splits into 3 here and 2 in
  // the new slot, and the total stays the same.
  int moved = amount_ / 2;
  set_amount(amount_ - moved);
  free->show_item(item_path_, item_color);
  free->set_amount(moved);
  free->set_durability_text(durability_);
  // The new half gets an id of its own, drawn afresh, so it does not share the id of the stack it
  // came from.
  free->random_id = int(get_tree()->rng().randi_range(0, 999));
  free->show_id(free->random_id);
  free->update_frame();
}

// --- network ---

bool InventorySlot::is_host() const {
  // Without a lobby system the answer is no, so request_move then does nothing.
  LobbySystem* lobby = get_lobby_system(this);
  return lobby && lobby->is_local_player_host();
}

// Amount and id are reported as 0 for an empty slot, whatever the fields still hold. The colour is
// passed on as it is.
SlotState InventorySlot::get_slot_state() const {
  SlotState s;
  s.texture_path = item_path_;
  s.amount = item_path_.empty() ? 0 : amount_;
  s.item_id = item_path_.empty() ? 0 : get_item_id();
  s.is_empty = item_path_.empty();
  if (is_shotgun()) {
    s.ammo = current_ammo;
    s.cocked = shotgun_cocked;
  }
  s.color = item_color;
  return s;
}

// The arguments must stay in the order that remote_set_slot_data declares, since the call goes by
// name and position.
void InventorySlot::send_slot_state() {
  SlotState s = get_slot_state();
  rpc("remote_set_slot_data", s.texture_path, s.amount, s.item_id, s.is_empty, s.ammo, s.cocked, s.color);
}

void InventorySlot::remote_set_slot_data(std::string path, int64_t amount, int64_t item_id, bool is_empty,
                                         int64_t ammo, bool cocked, Color color) {
  print("[Slot] remote_set_slot_data recebido - vazio: {} textura: {} amount: {}", is_empty, path, amount);
  SlotState s{path, amount, item_id, is_empty, ammo, cocked, color};
  std::string why;
  // The whole state is checked before anything is changed, so a refused message leaves the slot's
  // content as it was.
  if (!s.check(why)) {
    print_warning("[Slot] remote_set_slot_data recusado em {}: {}", get_name(), why);
    return;
  }
  if (is_empty) {
    set_empty_slot();
  } else {
    update_from_network(std::move(path), amount, item_id, ammo, cocked, color);
  }
}

void InventorySlot::request_move(NodePath source_path, NodePath target_path) {
  // Peers other than the host drop the request, so a move is carried out in one place.
  if (!is_host()) return;
  int sender = get_multiplayer()->get_remote_sender_id();
  Node* root = get_tree()->get_root();
  // The paths come from another peer. One that leads nowhere, or to a node that is not a slot,
  // gives null here and the request ends quietly below.
  auto* source = dynamic_cast<InventorySlot*>(root->get_node_or_null(source_path));
  auto* target = dynamic_cast<InventorySlot*>(root->get_node_or_null(target_path));
  if (!source || !target || !source->has_item()) return;
  // Only slots of the sender's own interface.
  if (source->get_multiplayer_authority() != sender || target->get_multiplayer_authority() != sender) {
    print_warning("[Slot] request_move recusado: peer {} não é dono dos slots", sender);
    return;
  }
  // If transfer refuses, no state is sent. After a success both slots are sent, because a merge or
  // a swap changes the two of them.
  if (!transfer(*source, *target)) return;
  source->send_slot_state();
  target->send_slot_state();
}

}  // namespace game
