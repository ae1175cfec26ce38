#pragma once

namespace engine {
class Area2D;
class Node;
}  // namespace engine

namespace game {

class Player;

// A survivor's fear on its owner: held up 10 a foreign area that overlaps
// the body's "panic_area" (12 at most), falling 0.8 a second above that (a
// drunk survivor's only falls), and heard as the owner's own heartbeat in
// four levels, which slows to a stop on death. The `Player` holds one.
class PlayerPanic {
 public:
  explicit PlayerPanic(Player& player) : p_(player) {}

  static float calculate_panic(int areas) { return float(areas) * 10.0f; }
  // -1 (silent) below 21, then 0 to 3 from 21, 40, 60 and 80.
  static int heart_level(float panic);

  // Areas of anything but a survivor count (owner only).
  void area_entered(engine::Node* area);
  void area_exited(engine::Node* area);
  // Each fixed-rate step of a survivor awake and alive.
  void update(double delta);
  void update_heart_sound();
  void slow_down_heart_and_stop(double duration = 3.0);
  bool heart_stopping() const;

 private:
  static bool belongs_to_a_survivor(engine::Node* area);
  Player& p_;
};

}  // namespace game
