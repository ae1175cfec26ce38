#pragma once

#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/ui/control.h"
#include "game/core/slot_type.h"
#include "game/items/slot_state.h"
#include "game/player/item_slot.h"

namespace engine {
class TextLabel;
class TextureRect;
class Tween;
}  // namespace engine

namespace game {

class LootSource;
class Player;

// One cell of the local player's interface holding at most one stack of one
// kind of item: a general, backpack, gun or clothing slot. It shows its item,
// hands it over by drag and drop under fixed rules per slot type, merges,
// swaps and splits stacks, and after each change updates what the player
// wears and, after each drop, the carried weight.
//
// Every slot lives only on its player's own peer; its content reaches the
// others as world items and worn clothing.
//
// One class over three sources: inventory_slot.cpp (content, start-up,
// network, transfers, split), inventory_slot_drag.cpp (drag and drop and the
// refusal feedback), inventory_slot_wear.cpp (clothing, backpack, weight).
class InventorySlot : public engine::Control, public virtual ItemSlot {
  HT_OBJECT(InventorySlot, engine::Control)
 public:
  static constexpr float SIZE = 64;
  static constexpr const char* GUN_SLOT_NAME = "slot_gun_slot";
  static constexpr const char* EMPTY_SLOT = "ui/EMPTY_SLOT.png";
  static constexpr const char* HEAD_SLOT_BG = "ui/HEAD_SLOT_BG.png";
  static constexpr const char* BODY_SLOT_BG = "ui/BODY_SLOT_BG.png";
  static constexpr const char* LEGS_SLOT_BG = "ui/LEGS_SLOT_BG.png";
  static constexpr const char* GUN_SLOT_BG = "ui/GUN_SLOT_BG.png";
  // The refusal feedback: the frame's red and the shake's steps.
  static constexpr engine::Color REFUSAL_RED{1.0f, 0.05f, 0.05f, 1.0f};
  static constexpr double SHAKE_STEP = 0.04;

  explicit InventorySlot(std::string name = "slot", SlotType type = SlotType::Inventory);
  ~InventorySlot() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;

  SlotType slot_type = SlotType::Inventory;
  engine::Color item_color{1, 1, 1, 1};
  int current_ammo = 0;
  bool shotgun_cocked = true;
  // Drawn at start: the slot's first item id and its number in log lines.
  int random_id = 0;

  // --- content ---
  std::string get_item_path() const override { return item_path_; }
  // 0 for an empty slot.
  int get_amount() const { return amount_; }
  // The amount as the label shows it ("" for an empty slot).
  std::string get_amount_text() const;
  // Sets the stack size of a filled slot; shown only above 1.
  void set_amount(int amount);
  const std::string& get_durability_text() const { return durability_; }
  void set_durability_text(std::string text) override;
  // The item id (the picture's "item_id"); 0 when the slot has none.
  int64_t get_item_id() const;
  bool is_gun_slot() const { return get_name() == GUN_SLOT_NAME; }
  engine::TextureRect* sprite() const { return sprite_.get(); }
  engine::TextLabel* amount_label() const { return amount_label_.get(); }
  engine::TextLabel* ammo_label() const { return ammo_label_.get(); }
  engine::TextureRect* background() const { return background_.get(); }

  void update_from_network(std::string texture_path, int64_t amount, int64_t item_id, int64_t ammo = 0,
                           bool cocked = true, engine::Color color = engine::Color(1, 1, 1, 1)) override;
  void set_empty_slot() override;

  // --- catalogue, about this slot's own item ---
  bool is_shotgun() const;
  int get_max_ammo() const;
  void update_ammo_display();

  // --- the accept rule ---
  // Whether an item (by texture path) may lie here; nothing ("") fits everywhere.
  bool accepts(const std::string& path) const;
  // The same from a drag's flags, as the hover test reads them.
  bool accepts_dragged(const std::string& path, bool is_clothing, const std::string& clothing_slot) const;

  // --- moves ---
  // Moves, merges or swaps the source's item into the target; false when
  // nothing changed.
  static bool transfer(InventorySlot& source, InventorySlot& target);
  // A double click: half the stack into the first visible empty slot beside it.
  void split_item();

  // --- network (remote calls) ---
  SlotState get_slot_state() const;
  // Sends this slot's state by `remote_set_slot_data` to every peer and itself.
  void send_slot_state();
  void remote_set_slot_data(std::string texture_path, int64_t amount, int64_t item_id, bool is_empty,
                            int64_t ammo, bool cocked, engine::Color color);
  void request_move(engine::NodePath source_path, engine::NodePath target_path);

  // --- drag and drop ---
  engine::Variant _get_drag_data(engine::Vector2 local) override;
  bool _can_drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _drop_data(engine::Vector2 local, const engine::Variant& data) override;
  void _drag_end(bool successful) override;
  void _gui_input(const engine::GuiEvent& event) override;
  void _notify_mouse(bool entered) override;
  engine::Dictionary make_drag_payload() const;
  // The refusal feedback: red frame and a short shake.
  bool is_red_hover() const { return red_hover_; }
  void start_red_hover();
  void end_red_hover();
  float get_shake_offset() const { return shake_offset_; }

  // --- clothing, backpack and weight ---
  void _update_player_clothing();
  void _drop_backpack_extra_items();
  // Recomputes the carried weight; a slot with the "weight" label two
  // levels up shows it and hands it to the player. Returns the total.
  float update_total_weight();
  void _on_weight_update_timer_timeout() { update_total_weight(); }
  // One stack's weight (unit weight times amount).
  static float calculate_slot_weight(const InventorySlot& slot);

  // The local survivor this interface serves (null in a bare tree).
  Player* get_player() const;

  // --- waiting for the host ---
  // While a take from a shared slot, or a transfer into one, waits for the
  // host's word, the slot keeps still: no drag, no drop, no split, no use,
  // and no pick-up lands in it.
  bool is_locked() const override { return locks_ > 0; }
  void lock() { ++locks_; }
  void unlock() {
    if (locks_ > 0) --locks_;
  }

  // A slot's whole content, as moves and takes copy it.
  struct Content {
    std::string path;
    int amount = 0;
    std::string durability;
    int64_t item_id = 0;
    int ammo = 0;
    bool cocked = true;
    engine::Color color{1, 1, 1, 1};
    SlotState state() const;
  };
  Content read_content() const;
  // Puts a whole content in (an empty path empties), then updates clothing and frame.
  void write_content(const Content& c);

  // Children are placed by the slot itself, so the shake can move them.
  bool _sorts_children() const override { return true; }

 protected:
  void _layout_children() override;
  void show_item(const std::string& path, engine::Color color);
  void show_id(int64_t id);
  void update_frame();
  bool is_host() const;
  std::string item_path_;
  int amount_ = 0;

 private:
  // Drop step for an item from a shared slot: taken over here at once and
  // settled by the host.
  void take_from_loot(LootSource& loot, const engine::Variant& data);
  void drop_extra_slot_item(InventorySlot& slot, engine::Vector2 drop_position);

  std::string durability_;
  engine::Ref<engine::TextureRect> background_, sprite_;
  engine::Ref<engine::TextLabel> amount_label_, durability_label_, id_label_, ammo_label_;
  mutable engine::Ref<Player> player_;
  mutable bool player_looked_up_ = false;
  int locks_ = 0;
  bool red_hover_ = false;
  float shake_offset_ = 0;
  std::shared_ptr<engine::Tween> shake_tween_, tint_tween_;
  std::string frame_path_;
};

}  // namespace game
