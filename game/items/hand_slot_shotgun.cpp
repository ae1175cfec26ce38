// The shotgun in the hand: its shells, a shot, the casing the pump ejects,
// and shells loaded by dropping a stack of them onto the hand.
#include <cmath>

#include "engine/canvas/node_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/items/drag_payload.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/items/loot_source.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

// A shot takes one shell and leaves the gun uncocked with a casing waiting in it. From 5 shells it
// goes to 4, and the first hand's label changes to the "X/max" form until pump_shotgun cocks the
// gun again.
void HandSlot::consume_shotgun_ammo() {
  if (!is_shotgun()) return;
  // The count must not fall below zero, so an empty gun returns before the cocked and casing flags
  // change.
  if (current_ammo <= 0) {
    print("Tentativa de disparo sem munição - isso não deveria ocorrer");
    return;
  }
  current_ammo -= 1;
  shotgun_cocked = false;
  spent_shell_available = true;
  update_ammo_display();
  print("Shotgun disparou, munição restante: {}", current_ammo);
}

// Each key is scored by its dot product with the normalized facing. Diagonal keys are longer than
// axis keys, so (1, 1), about (0.71, 0.71) once normalized, scores 0.71 with E and S but 1.41 with
// SE. Exactly (1, 0) scores 1 with E, SE and NE alike. A zero facing counts as south.
const HandSlot::Ejection& HandSlot::ejection_for(Vector2 facing) {
  if (facing.length_squared() == 0) facing = Vector2(0, 1);
  Vector2 f = facing.normalized();
  // Strictly better only: a facing along an axis ties with two diagonals
  // and keeps the axis, which comes first.
  const Ejection* best = &EJECTION[0];
  float best_score = -1.0f;
  for (const Ejection& e : EJECTION) {
    float score = f.dot(e.key);
    if (score > best_score) {
      best = &e;
      best_score = score;
    }
  }
  return *best;
}

// The landing place is worked out here from the survivor's last motion, and the World's rpc
// receives only the finished position. Without a body or a World nothing is sent.
void HandSlot::spawn_green_shell() {
  SceneTree* tree = get_tree();
  auto* body = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group("player_body")) : nullptr;
  Node* world = tree ? tree->get_first_node_in_group("world") : nullptr;
  if (!body || !world) {
    print_error("Player ou World não encontrados!");
    return;
  }
  Player* p = get_player();
  Vector2 facing = p ? p->previous_motion : Vector2();
  Vector2 raw = facing.length_squared() == 0 ? Vector2(0, 1) : facing;
  const Ejection& e = ejection_for(raw);
  Vector2 at = body->get_global_position() + e.offset;
  print("=== GREEN SHELL ===");
  print("Direção: {}", e.name);
  print("Facing bruto: {}", raw.to_string());
  print("Facing normalizado: {}", raw.normalized().to_string());
  print("Spawn em: {}", at.to_string());
  print("===================");
  world->rpc("spawn_green_shell_at", at);
}

// A waiting casing is dealt with before live shells, so the first pump after a shot costs no
// ammunition. Pumping a gun that is already cocked with 4 shells drops one and leaves 3.
void HandSlot::pump_shotgun() {
  if (!is_shotgun()) return;
  if (spent_shell_available) {
    // The fired casing leaves; the live shells stay in.
    spawn_green_shell();
    spent_shell_available = false;
  } else if (shotgun_cocked && current_ammo > 0) {
    // A live shell is spent only when it can land on the ground.
    Vector2 body;
    // drop_point fills in the body position that the landing point below is measured from, so it
    // has to succeed first.
    if (ItemDrop::can_send(this) && ItemDrop::drop_point(this, body)) {
      double angle = get_tree()->rng().randf_range(0.0, 2 * M_PI);
      double distance = get_tree()->rng().randf_range(8.0, 30.0);
      Vector2 at = body + Vector2(float(std::cos(angle) * distance), float(std::sin(angle) * distance));
      // The shell leaves the gun only once the send has reported success, so a failed drop loses
      // nothing.
      if (ItemDrop::send(this, ItemRecord::make(ItemCatalogue::GREEN_SHELLS, int64_t(0), int64_t(1)), at)) {
        current_ammo -= 1;
      }
    }
  }
  shotgun_cocked = true;
  update_ammo_display();
}

// True means the drop is finished with, even if no shell went in (a full gun, a locked hand).
// False hands it on to the ordinary slot drop in _drop_data.
bool HandSlot::load_shell(const Variant& data) {
  const Dictionary* d = data.dictionary_ptr();
  if (!d || !is_shotgun()) return false;
  const ItemCatalogue& cat = ItemCatalogue::get();
  std::string path = DragPayload::texture_path(data);
  if (d->get_ref("is_weapon").as_bool(false) || d->get_ref("is_clothing").as_bool(false)) return false;
  if (!cat.is_ammo_item(path) || cat.get_ammo_type(path) != "shotgun") return false;
  Object* from = DragPayload::source(data);
  if (is_locked()) return from != nullptr;
  if (auto* loot = dynamic_cast<LootSource*>(from)) return load_shell_from_loot(*loot, path);
  auto* source = dynamic_cast<InventorySlot*>(from);
  // The slot must still hold what the payload names, since its content may have changed during the
  // drag.
  if (!source || source == this || source->get_item_path() != path) return false;
  if (current_ammo >= get_max_ammo()) {
    print("Espingarda já está cheia!");
    return true;
  }
  if (ItemRecord::read_int(d->get_ref("amount"), 1) < 1) return false;
  current_ammo += 1;
  update_ammo_display();
  if (Player* p = get_player(); p && p->has_method("play_shotgun_reload_sound"))
    p->call("play_shotgun_reload_sound");
  // One drop loads one shell: a stack of 6 leaves 5 behind, and a stack of 1 empties its slot.
  int left = source->get_amount() - 1;
  if (left <= 0) {
    source->set_empty_slot();
  } else {
    source->set_amount(left);
  }
  update_total_weight();
  return true;
}

// Each path returns true, so a shell dragged from loot never falls through to the ordinary drop,
// even when the loot has changed or the gun is full.
bool HandSlot::load_shell_from_loot(LootSource& loot, const std::string& path) {
  SlotState st = loot.shown_state();
  if (st.is_empty || loot.is_locked() || st.texture_path != path || st.amount < 1) return true;
  if (current_ammo >= get_max_ammo()) {
    print("Espingarda já está cheia!");
    return true;
  }
  // One shell goes in at once; the host takes it from the shared slot, or
  // the gun gives it back.
  current_ammo += 1;
  update_ammo_display();
  if (Player* p = get_player(); p && p->has_method("play_shotgun_reload_sound"))
    p->call("play_shotgun_reload_sound");
  // The hand stays locked until the answer arrives, so the settled callback has to unlock it
  // whether the take was granted or refused.
  lock();
  Ref<HandSlot> self(this);
  LootTake take;
  take.texture_path = path;
  take.item_id = st.item_id;
  take.amount = 1;
  take.settled = [self](bool granted) {
    HandSlot* h = self.get();
    if (!h) return;
    h->unlock();
    // On a refusal the shell comes back out only if the hand still holds a shotgun with something
    // in it, which keeps the count from going negative.
    if (!granted && h->is_shotgun() && h->current_ammo > 0) {
      h->current_ammo -= 1;
      h->update_ammo_display();
    }
  };
  loot.take(std::move(take));
  return true;
}

void HandSlot::_drop_data(Vector2 local, const Variant& data) {
  if (load_shell(data)) return;
  InventorySlot::_drop_data(local, data);
}

}  // namespace game
