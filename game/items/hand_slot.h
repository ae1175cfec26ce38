#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "game/items/inventory_slot.h"
#include "game/player/held_item_slot.h"

namespace engine {
class Range;
class Timer;
class Tween;
class AudioStreamPlayer;
}  // namespace engine

namespace game {

// The slot that holds the item in the survivor's hand, and where items are
// used: the "action" press eats, drinks or applies the item over a timed use
// of 5 s (a bar over the character, a looping sound, both mirrored to the
// other peers through the Player), starts an attack with a weapon or a
// punch with an empty hand, and the slot tells the Player when a hammer or
// the shotgun comes or goes. The first hand (type Hand) also keeps the
// shotgun's shells. A second hand (type Hand2) is a plain inventory slot.
//
// One class over three sources: hand_slot.cpp (use and attacks),
// hand_slot_shotgun.cpp (shells, firing, the pump's casing),
// hand_slot_trap.cpp (placing a trap under the feet).
class HandSlot : public InventorySlot, public HeldItemSlot {
  HT_OBJECT(HandSlot, InventorySlot)
 public:
  static constexpr engine::Vector2 FOOT_OFFSET{0, 25};
  // The eight facing keys and where the casing lands beside the body.
  struct Ejection {
    engine::Vector2 key;
    const char* name;
    engine::Vector2 offset;
  };
  static constexpr Ejection EJECTION[] = {
      {{0, 1}, "S", {-20, 30}},  {{0, -1}, "N", {20, 30}},    {{1, 0}, "E", {0, 40}},
      {{-1, 0}, "W", {0, 40}},   {{1, 1}, "SE", {-15, 40}},   {{-1, 1}, "SW", {20, 40}},
      {{1, -1}, "NE", {20, 40}}, {{-1, -1}, "NW", {-20, 40}},
  };

  explicit HandSlot(std::string name = "slot_hand_1", SlotType type = SlotType::Hand);
  ~HandSlot() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;
  void _unhandled_input(engine::InputEvent& event) override;

  // --- the item ---
  std::string get_item_path() const override { return InventorySlot::get_item_path(); }
  void update_from_network(std::string texture_path, int64_t amount, int64_t item_id, int64_t ammo = 0,
                           bool cocked = true, engine::Color color = engine::Color(1, 1, 1, 1)) override {
    InventorySlot::update_from_network(std::move(texture_path), amount, item_id, ammo, cocked, color);
  }
  void set_durability_text(std::string text) override { InventorySlot::set_durability_text(std::move(text)); }
  // The hand's own emptying: the durability, colour and cocked flag stay.
  void set_empty_slot() override;
  bool is_weapon_item(const std::string& texture_path) const override;
  engine::Dictionary get_weapon_effects(const std::string& texture_path) const override;

  // --- timed use ---
  double consume_time = 5.0;
  bool is_consuming = false;
  std::string consume_item_path;
  bool can_attack = true;
  int64_t current_item_id = -1;
  bool was_hammer = false, was_shotgun = false;
  void start_consuming(std::string texture_path);
  void cancel_consuming();
  bool has_consume_tween() const;
  void _on_attack_timer_timeout() { can_attack = true; }
  // A press of "action" (the form the touch button gives, or a bound key).
  void press_action();

  // --- the shotgun in the hand ---
  bool spent_shell_available = false;
  void consume_shotgun_ammo();
  void spawn_green_shell();
  // The casing's place: the body plus the offset of the facing's key.
  static const Ejection& ejection_for(engine::Vector2 facing);
  // The pump, as far as the hand goes: a fired casing is ejected (the
  // shells stay); a cocked gun with shells sheds one live shell onto the
  // ground, but only when the drop can go; then the gun is cocked.
  void pump_shotgun();
  engine::Range* progress_bar() const { return bar_.get(); }

  // The trap item's use: a trap on the cell under the feet (FOOT_OFFSET below
  // the body) of the floor-object layer, if that cell is free and the host
  // grants it; the item leaves the hand meanwhile and comes back on a
  // refusal. False (the item stays) when nothing could be asked.
  virtual bool place_bear_trap(const std::string& texture_path);
  // A placing asked by another peer: it cannot arise (only the owner has
  // the hands) and is refused with a log line.
  void _rpc_place_bear_trap(std::string texture_path);

  // Shells dropped on the shotgun load it; anything else drops as on any slot.
  void _drop_data(engine::Vector2 local, const engine::Variant& data) override;

 private:
  void refresh_weapon_kind();
  void find_progress_bar();
  void handle_weapon_attack(int64_t weapon_id);
  void unarmed_attack();
  bool loot_is_opening() const;
  void complete_consuming(const std::string& path);
  void consume_item();
  // One unit of the item is used up; the last one empties the hand.
  void spend_one();
  void reset_use(bool cancelled);
  void fade_out_sounds();
  void check_consuming();
  void sync_progress();
  // Sends one of the Player's mirror calls when a multiplayer peer is active.
  template <class... A>
  void mirror(const char* method, A&&... args);
  engine::AudioStreamPlayer* sound(const char* name) const;
  bool load_shell(const engine::Variant& data);
  bool load_shell_from_loot(LootSource& loot, const std::string& path);

  std::string cached_path_;
  bool cached_once_ = false;
  engine::Ref<engine::Range> bar_;
  std::shared_ptr<engine::Tween> consume_tween_;
  engine::Ref<engine::Timer> progress_timer_, check_timer_;
};

}  // namespace game
