/*
 * Plays a scripted survivor's part at doors and bear traps and reports what this client sees of
 * them. Each step first sends the door and trap lines, but only when their text has changed, then
 * counts down a pending key press, works the traps and last the door. Nothing here waits: progress
 * lives in fields such as door_, press_in_ and tried_, and each call moves it on a little. Traps
 * and the door share the one press countdown, so a later request replaces an earlier one.
 */
#include "tests/apps/hollowtown/driver/door_trap_steps.h"

#include <algorithm>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/items/bear_trap.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/world/door.h"
#include "game/world/world.h"

using namespace engine;
using namespace game;

namespace hollowtown_test {

// Relies on the door hanging under a house that hangs under a chunk; a missing level gives "?" for
// the chunk. Reports and the "door toggled" line both use this key, so a test can look up one
// client's door in another client's list.
std::string DoorTrapSteps::door_key(const Door* door) {
  const Node* house = door->get_parent();
  const Node* chunk = house ? house->get_parent() : nullptr;
  Vector2i c = door->get_door_cell_position();
  return (chunk ? chunk->get_name() : std::string("?")) + ":" + std::to_string(c.x) + "," + std::to_string(c.y);
}

void DoorTrapSteps::step(World* world, Player* player, bool ready) {
  if (!world || !player || !player->player_body) return;
  report_doors(player);
  report_traps(world);
  if (!ready) return;
  // A value of 2 set during one call is read as 2, 1 and 0 by the next three ready calls, and the
  // press goes out on the third. It then rests at -1, meaning nothing is pending.
  if (press_in_ >= 0 && press_in_-- == 0) press("interact");
  use_traps(world, player);
  // A trap to lay goes first: the survivor walks off it to the door.
  auto* hand = player->get_node<HandSlot>("ui/hand_container/hand_1/slot_hand_1");
  // Laying lasts from the start until the trap has been given and has left the hand. Going to the
  // door earlier would move the survivor while the trap is still to be laid.
  bool laying = options_.place_trap && (!trap_given_ || (hand && hand->has_item() &&
                                                         hand->get_item_path() == ItemCatalogue::BEAR_TRAP));
  if (options_.toggle_door && !door_done_ && !laying) toggle_door(player);
}

// Press and release are pushed together, so the action isn't left held down for later frames.
void DoorTrapSteps::press(const char* action) {
  InputEventAction down(action, true);
  tree_.push_input(down);
  InputEventAction up(action, false);
  tree_.push_input(up);
}

void DoorTrapSteps::put_feet(Player* player, Vector2 at) {
  // The body's origin is not at its feet: origin plus FOOT_OFFSET is the foot point, so the offset
  // is taken off to land the feet on the target.
  player->player_body->set_global_position(at - HandSlot::FOOT_OFFSET);
}

void DoorTrapSteps::report_doors(Player* player) {
  Vector2 me = player->player_body->get_global_position();
  std::vector<std::string> open;
  int near = 0;
  for (Node* n : tree_.get_nodes_in_group("door")) {
    auto* door = dynamic_cast<Door*>(n);
    if (!door || door->get_global_position().distance_to(me) > DOOR_REACH) continue;
    // Counts closed doors too, so the line tells "none open" from "no doors here". One open door
    // among three gives "doors open chunk_0_0:12,30 near 3".
    ++near;
    if (door->door_open) open.push_back(door_key(door));
  }
  // Sorted so that a change in the group's order alone doesn't make a new line.
  std::sort(open.begin(), open.end());
  std::string line = "doors open ";
  for (size_t i = 0; i < open.size(); ++i) line += (i ? "," : "") + open[i];
  line += " near " + std::to_string(near);
  if (line != last_doors_) {
    last_doors_ = line;
    report_(line);
  }
}

void DoorTrapSteps::report_traps(World* world) {
  std::vector<std::string> traps;
  for (Node* n : tree_.get_nodes_in_group("bear_trap")) {
    auto* trap = dynamic_cast<BearTrap*>(n);
    if (!trap || trap->is_queued_for_deletion() || !world->is_ancestor_of(trap)) continue;
    // Sprung is tested first and wins over the armed flag. Entries look like "12,30=armed" and are
    // joined by semicolons, so a line without one holds at most one trap.
    const char* state = trap->activated ? "sprung" : trap->is_functional ? "armed" : "open";
    traps.push_back(std::to_string(trap->cell.x) + "," + std::to_string(trap->cell.y) + "=" + state);
  }
  std::sort(traps.begin(), traps.end());
  std::string line = "traps ";
  for (size_t i = 0; i < traps.size(); ++i) line += (i ? ";" : "") + traps[i];
  if (line != last_traps_) {
    last_traps_ = line;
    report_(line);
  }
}

// To the nearest door: the survivor's door probe over it, "interact" two
// frames later (once physics has seen it there), again each second until
// the host's word has turned the door.
void DoorTrapSteps::toggle_door(Player* player) {
  // Compared with the state noted when the door was chosen, not at the latest press, so a change
  // that arrives late still ends the retries.
  if (Door* d = door_.get(); d && d->door_open != door_was_open_) {
    door_done_ = true;
    report_("door toggled " + door_key(d) + (d->door_open ? " open" : " closed"));
    return;
  }
  if (tree_.get_time() < next_try_) return;
  // Moved on before the search, so finding no door also waits a second before looking again.
  next_try_ = tree_.get_time() + 1.0;
  Vector2 me = player->player_body->get_global_position();
  Door* nearest = door_.get();
  if (!nearest)
    for (Node* n : tree_.get_nodes_in_group("door")) {
      auto* door = dynamic_cast<Door*>(n);
      if (!door || !door->tiles.is_found()) continue;
      if (!nearest || door->get_global_position().distance_to(me) < nearest->get_global_position().distance_to(me))
        nearest = door;
    }
  if (!nearest) return;
  // The door and its first state are noted once; later tries go back to the same door even if
  // another is now nearer.
  if (!door_.get()) {
    door_ = nearest;
    door_was_open_ = nearest->door_open;
  }
  auto* probe = player->player_body->get_node<Area2D>("door_collision");
  Vector2 offset = probe ? probe->get_position() : Vector2(0, 23);
  // Places the body so that its probe, not its origin, lies on the door.
  player->player_body->set_global_position(nearest->get_global_position() - offset);
  press_in_ = 2;
}

void DoorTrapSteps::use_traps(World* world, Player* player) {
  const char* TRAP = ItemCatalogue::BEAR_TRAP;
  if (options_.place_trap && !trap_given_) {
    auto* hand = player->get_node<HandSlot>("ui/hand_container/hand_1/slot_hand_1");
    // With something already in the hand the trap isn't given, and the check comes round again
    // next frame.
    if (hand && !hand->has_item()) {
      trap_given_ = true;
      hand->update_from_network(TRAP, 1, int64_t(tree_.rng().randi_range(1, 999999)));
      press("action");
    }
  }
  if (!options_.step_on_trap && !options_.take_trap) return;
  for (Node* n : tree_.get_nodes_in_group("bear_trap")) {
    auto* trap = dynamic_cast<BearTrap*>(n);
    if (!trap || trap->is_queued_for_deletion() || !world->is_ancestor_of(trap)) continue;
    std::string key = std::to_string(trap->cell.x) + "," + std::to_string(trap->cell.y);
    // A reference into the map, so writing to it sets the trap's next turn. A cell seen for the
    // first time starts at 0 and is due at once.
    double& next = tried_[key];
    if (tree_.get_time() < next) continue;
    Vector2 feet = player->player_body->get_global_position() + HandSlot::FOOT_OFFSET;
    bool on_it = feet.distance_to(trap->get_global_position()) < 40;
    if (options_.step_on_trap && !trap->activated && trap->safe_time_elapsed && !trap->is_functional && on_it) {
      // It waits for this survivor (who stood there when it was laid) to leave.
      put_feet(player, trap->get_global_position() + Vector2(300, 0));
      continue;
    }
    bool step_in = options_.step_on_trap && !trap->activated && trap->is_functional;
    bool take = options_.take_trap && trap->activated && trap->can_pickup;
    if (!step_in && !take) continue;
    next = tree_.get_time() + 1.0;
    if (take && on_it) {
      // Off it first, so the trap takes this survivor for its picker when
      // it steps on again.
      put_feet(player, trap->get_global_position() + Vector2(300, 0));
      // Taking a trap while standing on it needs two visits: off it now, back on after 0.2
      // seconds, with "interact" following a few frames later.
      next = tree_.get_time() + 0.2;
      return;
    }
    put_feet(player, trap->get_global_position());
    if (take) press_in_ = 3;
    // One visit per call; going on to another trap would move the feet again before this one had
    // noticed them.
    return;
  }
}

}  // namespace hollowtown_test
