#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/math.h"
#include "engine/core/object_id.h"
#include "engine/core/routine.h"
#include "engine/physics/area_2d.h"

namespace engine {
class TileMapLayer;
}

namespace game {

class Player;

// The bed (scene "map/house/bed/bed"): this peer's survivor on it presses
// "interact" when tired below 40, and unless it bleeds, panics or hurts it
// closes its eyes and sleeps, gaining `recovery_rate` tiredness and stamina
// a second until rested, then wakes. Anything else that wakes it ends the
// sleep; so does the survivor leaving the match.
class Bed : public engine::Area2D {
  HT_OBJECT(Bed, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/bed/bed";
  explicit Bed(std::string name = "bed");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<Bed> build();

  double recovery_rate = 0.5;
  bool player_in_area = false;
  bool sleep_active = false;

  void _ready() override;
  void _input(engine::InputEvent& event) override;
  void _on_body_entered(engine::Node* body);
  void _on_body_exited(engine::Node* body);
  // What "interact" does; false when the survivor may not sleep now.
  bool try_sleep();
  Player* sleeper() const { return sleeper_.get(); }

 private:
  engine::Routine<> sleep(engine::Ref<Player> who);
  engine::Ref<Player> sleeper_;
};

// A breakable window (scene "map/break_window/break_window"), over a cell of
// the chunk's "frames_layer": the first hit of an attack area (group
// "damage") shows the broken glass that the frame tile names
// ("broken_window") and plays "Bottlesmash"; a survivor climbing out through
// its cut area bleeds on its own peer. Local to each peer.
class BreakWindow : public engine::Area2D {
  HT_OBJECT(BreakWindow, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/break_window/break_window";
  static constexpr int BROKEN_SOURCE = 1;
  static constexpr int CUT_BLEED = 20;
  explicit BreakWindow(std::string name = "break_window");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<BreakWindow> build();

  engine::Vector2i frames_cell_position{-1, -1};
  bool broken = false;
  engine::Vector3i broken_coords;

  void _ready() override;
  void _on_area_entered(engine::Area2D* area);
  void _on_cut_self_body_exited(engine::Node* body);
  engine::TileMapLayer* frames_layer() const { return frames_layer_.get(); }

 private:
  engine::Ref<engine::TileMapLayer> frames_layer_;
  bool has_broken_tile_ = false;
};

// The house clock (scene "map/house/clock/clock", group "clock_area"): tells
// the clock display that a survivor came ("clock_area") or left
// ("clock_off_area"); a fire takes it away.
class HouseClock : public engine::Area2D {
  HT_OBJECT(HouseClock, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/clock/clock";
  explicit HouseClock(std::string name = "clock");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<HouseClock> build();

  engine::Signal<> clock_area;
  engine::Signal<> clock_off_area;

  void _ready() override;
  void _on_body_entered(engine::Node* body);
  void _on_body_exited(engine::Node* body);
  void _on_area_entered(engine::Area2D* area);
};

// The house alarm (scene "map/house/alarm_house/alarm_house"): a survivor
// walking in may set it off, once in its life, with `alarm_chance`; it
// sounds "alarm_sound" and tells the members of "enemies" that offer
// `_on_alarm_triggered` where it is.
class HouseAlarm : public engine::Area2D {
  HT_OBJECT(HouseAlarm, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/alarm_house/alarm_house";
  explicit HouseAlarm(std::string name = "alarm_house");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<HouseAlarm> build();

  double alarm_chance = 0.0;
  bool has_triggered = false;
  engine::Signal<engine::Vector2> alarm_triggered;

  void _ready() override;
  void _on_body_entered(engine::Node* body);

 private:
  // The enemies connected to `alarm_triggered` when it was ready.
  std::unordered_set<engine::ObjectID> told_by_signal_;
};

// A fly circling over a kitchen (scene "map/details/fly/fly").
class Fly : public engine::AnimatedSprite2D {
  HT_OBJECT(Fly, engine::AnimatedSprite2D)
 public:
  static constexpr const char* SCENE = "map/details/fly/fly";
  explicit Fly(std::string name = "fly");
  static std::unique_ptr<Fly> build();
  void _ready() override;
};

}  // namespace game
