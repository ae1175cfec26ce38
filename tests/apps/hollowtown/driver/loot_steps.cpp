/*
 * Each frame, first moves a scripted looter one stage along, then reports the containers whose
 * state has changed, so the lines already show what that step did. The looter waits and picks a
 * container, moves onto it, holds the key until it opens, drags one item and then watches the slot
 * that received it. The stage, the next allowed time and the refs to container and slot carry over
 * between frames, so a stage that cannot proceed simply returns and is tried again next frame.
 */
#include "tests/apps/hollowtown/driver/loot_steps.h"

#include <algorithm>

#include "engine/canvas/node_2d.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "game/items/inventory_slot.h"
#include "game/loot/loot_manager.h"
#include "game/loot/loot_slot.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/world/world.h"

using namespace engine;
using namespace game;

// Child order is kept, since it gives the slot numbers in the "took" lines; a missing grid yields
// an empty list.
std::vector<LootSlot*> LootSteps::slots_of(LootManager* area) {
  std::vector<LootSlot*> out;
  if (Node* grid = area->get_node_or_null("container/loot_container"))
    for (Node* c : grid->get_children())
      if (auto* s = dynamic_cast<LootSlot*>(c)) out.push_back(s);
  return out;
}

std::string LootSteps::name_of(World* world, LootManager* area) {
  Node* root = area->get_parent();
  std::string path = root ? root->get_path_string() : area->get_path_string();
  // The trailing slash stops a sibling that merely starts with the world's name from matching:
  // under "/root/W", "/root/W/a/b" becomes "a/b", while "/root/W2/a" stays whole.
  std::string prefix = world->get_path_string() + "/";
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

void LootSteps::after_frame(World* world, Player* player, bool ready, const std::vector<InventorySlot*>& own) {
  if (take_ && ready && player && player->is_owner() && player->player_body) step(world, player, own);
  for (Node* n : tree_.get_nodes_in_group("loot_manager")) {
    auto* area = dynamic_cast<LootManager*>(n);
    if (!area || area->is_queued_for_deletion()) continue;
    std::string name = name_of(world, area);
    std::string& last = last_[name];
    // An empty entry means never reported, so untouched containers stay silent. After a first
    // report the entry is never empty again, and leaving or closing is reported too.
    if (area->players_inside.empty() && !area->is_container_visible && last.empty()) continue;
    // Sorting a copy leaves the container's own list alone and keeps arrival order from looking
    // like a change.
    std::vector<int64_t> ids = area->players_inside;
    std::sort(ids.begin(), ids.end());
    std::string line = "loot " + name + " inside ";
    for (size_t i = 0; i < ids.size(); ++i) line += (i ? "," : "") + std::to_string(ids[i]);
    line += std::string(" open ") + (area->is_container_visible ? "1" : "0") + " slots ";
    bool first = true;
    for (LootSlot* s : slots_of(area)) {
      SlotState st = s->shown_state();
      line += (first ? "" : ",") + (st.is_empty ? std::string("-") : st.texture_path + "x" + std::to_string(st.amount));
      if (s->is_locked()) line += "*";
      first = false;
    }
    if (line != last) {
      last = line;
      report_(line);
    }
  }
}

void LootSteps::press(bool down) {
  InputEventKey e(Key::E, down);
  tree_.push_input(e);
}

void LootSteps::step(World* world, Player* player, const std::vector<InventorySlot*>& own) {
  double now = tree_.get_time();
  if (now < next_) return;
  LootManager* area = area_.get();
  int64_t me = tree_.get_multiplayer()->get_unique_id();
  switch (stage_) {
    case 0: {
      // The slots' contents come from the host a moment after the match starts.
      if (started_ == 0) started_ = now;
      // Counted from the first call that gets here and never restarted, so a later return to this
      // stage searches at once.
      if (now - started_ < 3.0) return;
      for (Node* n : tree_.get_nodes_in_group("loot_manager")) {
        auto* a = dynamic_cast<LootManager*>(n);
        if (!a || area) continue;
        for (LootSlot* s : slots_of(a))
          if (!s->shown_state().is_empty) area = a;
      }
      if (!area) return;
      area_ = area;
      // Feet on the furniture's own cell.
      player->player_body->set_global_position(static_cast<Node2D*>(area->get_parent())->get_global_position() +
                                               Vector2(0, -23));
      stage_ = 1;
      next_ = now + 0.3;
      return;
    }
    case 1:
      if (!area) {
        stage_ = 0;
        return;
      }
      if (std::find(area->players_inside.begin(), area->players_inside.end(), me) == area->players_inside.end())
        return;
      press(true);
      stage_ = 2;
      return;
    case 2:
      // Held until the grid shows.
      if (!area || area->is_container_visible) {
        press(false);
        // The key is let go even if the container has vanished, or it would stay held while the
        // search starts over.
        stage_ = area ? 3 : 0;
      }
      return;
    case 3: {
      InventorySlot* free = nullptr;
      for (InventorySlot* s : own)
        if (s->slot_type == SlotType::Inventory && !s->has_item() && !s->is_locked() && s->is_visible()) {
          free = s;
          break;
        }
      std::vector<LootSlot*> slots = area ? slots_of(area) : std::vector<LootSlot*>();
      for (size_t i = 0; i < slots.size() && free; ++i) {
        SlotState st = slots[i]->shown_state();
        // Filled slots are passed over while they are locked or hold something the free slot won't
        // accept.
        if (st.is_empty || slots[i]->is_locked() || !free->accepts(st.texture_path)) continue;
        free->_drop_data({}, slots[i]->make_drag_payload());
        // Uses the state read before the drop, which may have changed the slot since; index 0 is
        // reported as slot 1.
        report_("took " + name_of(world, area) + " " + std::to_string(i + 1) + " " + st.texture_path + "x" +
                std::to_string(st.amount));
        taken_into_ = free;
        stage_ = 4;
        next_ = now + 1.5;
        return;
      }
      return;
    }
    // While the item stays in the slot this stage is final, so one successful take ends the
    // script.
    case 4:
      // A refusal gives the slot back empty: then try again.
      if (InventorySlot* s = taken_into_.get(); s && !s->has_item() && !s->is_locked()) stage_ = 3;
      return;
  }
}
