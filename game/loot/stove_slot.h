#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/loot/loot_slot.h"

namespace engine {
class TextureRect;
class Timer;
}  // namespace engine

namespace game {

// One of a stove's four cooking slots: a loot slot that holds one chicken
// drumstick (raw, cooked or burnt) and, while its stove is on, cooks it:
// raw to cooked in 70 s, cooked to burnt 25 s later; a burnt one is gone
// 70 s after it burned, on or off. Only the host runs the clocks (a new
// host takes them over); every peer derives the stage from the item shown.
// A stage starts over only for a new item: an offer the slot refuses, or a
// broadcast of the same item, keeps the time.
class StoveSlot : public LootSlot {
  HT_OBJECT(StoveSlot, LootSlot)
 public:
  enum class CookingState { RAW, BAKED, BURNT };
  static constexpr const char* RAW = "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png";
  static constexpr const char* BAKED = "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_cooked.png";
  static constexpr const char* BURNT = "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_burnt.png";
  static constexpr double TIME_RAW_TO_BAKED = 70.0;
  static constexpr double TIME_BAKED_TO_BURNT = 25.0;
  static constexpr double TIME_TO_QUEUE_FREE = 70.0;
  static constexpr const char* ITEM_BG_STOVE_OFF_ITEM_OFF = "ui/ITEM_BG_STOVE_OFF_ITEM_OFF.png";
  static constexpr const char* ITEM_BG_STOVE_OFF_ITEM_ON = "ui/ITEM_BG_STOVE_OFF_ITEM_ON.png";
  static constexpr const char* ITEM_BG_STOVE_ON_ITEM_OFF = "ui/ITEM_BG_STOVE_ON_ITEM_OFF.png";
  static constexpr const char* ITEM_BG_STOVE_ON_ITEM_ON = "ui/ITEM_BG_STOVE_ON_ITEM_ON.png";

  explicit StoveSlot(std::string name = "stove_slot");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _draw_ui(engine::UiPainter&) const override {}

  bool stove_active = false;
  CookingState cooking_state = CookingState::RAW;
  double baked_time_remaining = 0;
  double burnt_time_remaining = 0;
  bool is_authority = false;

  engine::Signal<> cooking_timer_started, cooking_timer_stopped, burning_timer_started, burning_timer_stopped,
      state_changed_to_burnt, force_audio_update;

  void set_stove_active(bool active);
  CookingState get_cooking_state() const { return cooking_state; }
  // A raw or cooked drumstick that can still change.
  bool is_cookable() const;
  // The raw, cooked and burnt drumstick (and nothing) only, one at a time.
  bool can_accept_item(const std::string& texture_path) const override;
  int get_slot_capacity(const std::string&) const override { return 1; }
  void set_empty_slot() override;
  void update_host_id(int64_t new_host_id) override;
  void _execute_swap(LootSlot& source, LootSlot& target) override;
  engine::Timer* baked_timer() const { return baked_.get(); }
  engine::Timer* burnt_timer() const { return burnt_.get(); }
  engine::Timer* queue_free_timer() const { return queue_free_.get(); }

 protected:
  void _layout_children() override;
  void _apply_synced_data() override;
  void show_state(const SlotState& s) override;

 private:
  // The cooking-table entry of the raw item a path belongs to; null when it does not cook.
  static const char* raw_of(const std::string& path);
  bool runs_clocks() const;
  void _update_cooking_from_current_texture();
  void _retomar_cozimento();
  void _pausar_cozimento();
  void _cancel_cooking();
  void _on_baked_timeout();
  void _on_burnt_timeout();
  void _on_queue_free_timeout();
  void redraw_background();
  engine::Ref<engine::Timer> baked_, burnt_, queue_free_;
  engine::Ref<engine::TextureRect> background_;
  const char* background_path_ = nullptr;
  // The raw item whose entry is current ("": none), and the item the stage
  // runs for (path and id), so the same item shown again keeps its time.
  std::string entry_;
  std::string stage_item_;
  bool shown_filled_ = false;
};

}  // namespace game
