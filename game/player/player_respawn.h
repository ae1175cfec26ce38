#pragma once

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/variant.h"

namespace engine {
class Node;
}

namespace game {

class Player;

// What a survivor lets go of and how it comes back: a faint drops what is
// in the hands and on the head, a death everything carried, each item to
// its own spot 8 to 40 units from the body by the match root's item road
// to the host; the death screen's button asks the host for a spawn point,
// and the owner resets the survivor there and stands its copies up again.
// The `Player` holds one.
class PlayerRespawn {
 public:
  explicit PlayerRespawn(Player& player) : p_(player) {}

  // The record of a slot's item, as the host takes it; with the shotgun's
  // shells and cock when `hand` and it is the shotgun. Empty when the slot
  // holds nothing.
  static engine::Dictionary record_of(engine::Node* slot, bool hand);
  // Drops one slot's item; the slot keeps it when no host can take it, or
  // when its amount reads 0 or less.
  bool drop_from_slot(engine::Node* slot, bool hand);
  void drop_hand_items();
  void drop_head_item();
  void drop_all();

  // The death screen's button.
  void request();
  // The owner's reset, then one and two frames later the last steps.
  void respawn_local(engine::Vector2 at);
  // The other copies (a dedicated server's too, for its own rules).
  void stand_up_copy();

 private:
  static engine::Routine<> after_frames(Player* p);
  engine::Vector2 drop_spot();
  Player& p_;
};

}  // namespace game
