#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/ui/control.h"
#include "game/core/host_hold.h"
#include "game/items/inventory_slot.h"
#include "game/items/loot_source.h"
#include "game/items/slot_state.h"
#include "game/loot/loot_tables.h"

namespace engine {
class TextLabel;
class TextureRect;
}  // namespace engine

namespace game {

class LootContainer;

// One cell of a container's grid, its content shared by every peer and kept
// by the host: the host draws it, answers the clients' requests and
// broadcasts every change as a `SlotState`. A client shows its own moves at
// once as a prediction, on this peer only, until the host's word arrives.
//
// Takes out of the slot (into an inventory, onto the ground, as a shell)
// are one request each, which the host grants to the first taker while the
// slot still holds the item; inventory items dropped on the slot are
// transferred by the host, which answers with what goes back.
//
// One class over three sources: loot_slot.cpp (state, display, start-up,
// host changes, sync), loot_slot_moves.cpp (the rules for moves, transfers
// and splits, drag and drop), loot_slot_take.cpp (takes and the requests
// that wait for the host).
class LootSlot : public engine::Control, public LootSource {
  HT_OBJECT(LootSlot, engine::Control)
 public:
  static constexpr float SIZE = 64;
  // A request the host has not answered within this is undone.
  static constexpr double REQUEST_TIMEOUT = 5.0;
  // How long start-up waits for another peer to connect.
  static constexpr double CONNECTION_WAIT = 5.0;
  static constexpr size_t MAX_REQUEST_ID = 64;

  explicit LootSlot(std::string name = "loot_slot", LootSlotType type = LootSlotType::GENERIC);
  ~LootSlot() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;
  void _draw_ui(engine::UiPainter& p) const override;
  bool _sorts_children() const override { return true; }

  // --- settings and bookkeeping ---
  LootSlotType slot_type = LootSlotType::GENERIC;
  // The peer this slot treats as host (1 until start-up decides).
  int64_t host_id = 1;
  bool is_initialized = false;
  std::string slot_id;
  engine::Ref<LootContainer> parent_container;

  // --- the state the host keeps (the last one it sent, on a client) ---
  std::string synced_texture_path;
  int64_t synced_amount = 0;
  int64_t synced_item_id = 0;
  bool synced_is_empty = true;
  int64_t synced_ammo = 0;
  bool synced_cocked = true;
  engine::Color synced_color{1, 1, 1, 1};
  SlotState get_state() const;
  // Every display of the state, whether or not anything changed.
  engine::Signal<bool> slot_changed;

  // --- look-ups (merged loot table; stove slots narrow them) ---
  bool can_accept_item(const std::string& texture_path) const override;
  int get_slot_capacity(const std::string& texture_path) const override;
  int get_max_stack(const std::string& texture_path) const;
  bool can_drop_item(const std::string& texture_path) const;

  // --- plain operations ---
  // Sets the state on this peer and shows it (an empty path empties); never broadcasts.
  virtual void update_from_network(std::string texture_path, int64_t amount, int64_t item_id, int64_t ammo = 0,
                                   bool cocked = true, engine::Color color = engine::Color(1, 1, 1, 1));
  // Empties the slot; the host also tells every peer.
  virtual void set_empty_slot();
  // Fills or empties the slot by a draw; the host broadcasts the outcome.
  void generate_random_item();
  // The host sends this slot's state to one peer (a late joiner).
  void sync_to_peer(int64_t peer_id);
  // A lobby change: the recorded host moves; requests waiting for the old
  // one are undone.
  virtual void update_host_id(int64_t new_host_id);
  bool is_host() const;
  // The peer moves and takes are sent to: the lobby's host, else the first
  // connected peer, else this one.
  int64_t request_host() const;

  // --- remote calls ---
  // `request_id` and `taker`: the take the host granted with this state
  // (empty and 0 for any other change).
  void remote_set_slot_data(std::string texture_path, int64_t amount, int64_t item_id, bool is_empty,
                            int64_t ammo, bool cocked, engine::Color color, std::string request_id = {},
                            int64_t taker = 0);
  void request_sync();
  void request_swap_loot_slots(engine::NodePath source_path, engine::NodePath target_path);
  void request_split(engine::NodePath slot_path);
  // `resent`: as for a take; the answer to a re-sent one is `take_result`
  // (kept as shown, or given back whole), since what goes back is the old
  // host's to say.
  void request_inventory_to_loot_transfer(engine::NodePath target_path, std::string texture_path, int64_t amount,
                                          int64_t item_id, int64_t max_stack, int64_t ammo, bool cocked,
                                          std::string request_id, engine::Color color, bool resent = false);
  void inventory_transfer_result(std::string request_id, std::string texture_path, int64_t amount,
                                 int64_t item_id, int64_t ammo, bool cocked, engine::Color color);
  // `resent`: a take that waited for a host that left, asked again of the
  // new one, which only settles it: granted when an earlier host granted
  // it (as this peer heard), refused otherwise.
  void request_take(std::string texture_path, int64_t item_id, int64_t amount, std::string request_id,
                    engine::Dictionary exchange_item, engine::Variant ground_position, bool resent = false);
  void take_result(std::string request_id, bool granted);

  // --- what the inventory takes (LootSource) ---
  SlotState shown_state() const override;
  bool is_locked() const override { return !pending_takes_.empty() || !pending_transfers_.empty(); }
  void take(LootTake take) override;
  size_t pending_count() const { return pending_takes_.size() + pending_transfers_.size(); }

  // --- the rules, as pure steps on states ---
  struct Moved {
    SlotState source, target;
  };
  // A loot-to-loot move; `target_takes` and `source_takes_back` are the two
  // slots' acceptance of the other's item, `capacity` the target's for the
  // source item and `max_stack` that item's stack in loot slots.
  static Moved swap_rule(const SlotState& source, const SlotState& target, bool target_takes,
                         bool source_takes_back, int capacity, int max_stack);
  struct Transferred {
    SlotState target, back;  // back: what returns to the inventory slot
    bool target_changed = false;
  };
  // An inventory item onto a loot slot of `capacity` (0: the slot refuses it).
  static Transferred transfer_rule(const SlotState& target, const SlotState& dragged, int64_t max_stack,
                                   int capacity);

  // --- moves on this peer ---
  // A drop from another loot or stove slot onto this one (the target).
  virtual void _execute_swap(LootSlot& source, LootSlot& target);
  // The host's split of this slot into the first empty loot slot beside it.
  void perform_split();
  // Sends this slot's state to every peer, this one included.
  void _sync_slot();

  // --- drag and drop ---
  engine::Dictionary make_drag_payload() const;
  engine::Variant _get_drag_data(engine::Vector2 local) override;
  bool _can_drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _gui_input(const engine::GuiEvent& event) override;

  engine::TextureRect* sprite() const { return sprite_.get(); }
  engine::TextLabel* amount_label() const { return amount_label_.get(); }

 protected:
  void _layout_children() override;
  // Shows the synced state and reports it (`slot_changed`).
  virtual void _apply_synced_data();
  // Shows any state, the synced one or a prediction, without reporting it.
  virtual void show_state(const SlotState& s);
  // Shows a prediction on this peer until the host's next word.
  void predict(const SlotState& s);
  void end_prediction();
  // Sets the synced fields.
  void store(const SlotState& s);
  // The host changes the state: it is sent to every peer, this one included.
  void publish(const SlotState& s, const std::string& request_id = {}, int64_t taker = 0);
  int64_t own_id() const;

 private:
  engine::Routine<> start_up();
  void determine_host();
  bool linked_to(int64_t peer) const;
  void request_sync_from_host();
  // Host side of a take: checked against what the slot holds now.
  bool apply_take(int64_t taker, const std::string& path, int64_t item_id, int64_t amount,
                  const SlotState& exchange, const engine::Variant& ground, const std::string& request_id);
  // A lobby change: takes and transfers that waited for the old host go to
  // the new one. False when none could go (they are undone then).
  bool resend_takes(int64_t new_host);
  bool granted_before(const std::string& request_id, int64_t taker) const;
  void inventory_drop(InventorySlot& source, const engine::Variant& data);
  void loot_drop(LootSlot& source);
  std::string make_request_id();
  void settle_take(const std::string& request_id, bool granted);
  // The inventory slot of a transfer gets what the host sends back.
  void settle_transfer(const std::string& request_id, const SlotState& back);
  void undo_all_requests(const char* why);
  void watch_deadlines();

  struct PendingTake {
    std::function<void(bool)> settled;
    double deadline = 0;
    // What was asked, to ask it again of a new host.
    LootTake asked;
  };
  // The last takes granted here, as this peer heard the host say so.
  struct GrantedTake {
    std::string request_id;
    int64_t taker = 0, host = 0;
  };
  static constexpr size_t GRANTS_KEPT = 8;
  std::deque<GrantedTake> granted_takes_;
  // Takes into the inventory an earlier host granted this peer lately: a
  // new host that may not have heard the grant is asked them again (it
  // applies what it missed; the answer finds nothing waiting here).
  static constexpr double RECENT_GRANT_SECONDS = 2.0;
  struct RecentTake {
    double at = 0;
    std::string request_id;
    LootTake asked;
  };
  std::deque<RecentTake> recent_takes_;
  // A take that reaches this peer before its lobby change made it the host
  // (a take sent again after a handover can) is kept up to 2 s and run, as
  // from its sender, once it is.
  static constexpr double TAKE_HOLD_SECONDS = 2.0;
  static constexpr size_t TAKE_HOLD_LIMIT = 32;
  HostHold held_takes_{TAKE_HOLD_SECONDS, TAKE_HOLD_LIMIT};
  void ask_recent_takes_again(int64_t new_host);
  struct PendingTransfer {
    engine::Ref<InventorySlot> slot;
    InventorySlot::Content dragged;
    double deadline = 0;
    int64_t max_stack = 1;
  };
  void send_transfer(int64_t host, const std::string& request_id, const PendingTransfer& p, bool resent);
  struct RecentTransfer {
    double at = 0;
    std::string request_id;
    PendingTransfer asked;
  };
  std::deque<RecentTransfer> recent_transfers_;
  std::map<std::string, PendingTake> pending_takes_;
  std::map<std::string, PendingTransfer> pending_transfers_;
  bool predicted_ = false;
  SlotState shown_;
  std::string picture_;
  engine::Ref<engine::TextureRect> sprite_;
  engine::Ref<engine::TextLabel> amount_label_, id_label_;
  // Request ids and split ids of their own, so the host's draws keep the
  // tree's sequence.
  engine::RandomNumberGenerator ids_;
};

}  // namespace game
