#pragma once

namespace engine {
class Node;
}

namespace game {

class Player;

// The airborne virus: a sick survivor's owner gathers the survivors whose
// areas reach its "panic_area" while it is sick, and each fast tick sends
// each healthy one (sick 1.0 or less) a gain by its own sickness; on the
// receiver's owner a full `air_virus` turns into 20 pre-sickness, which the
// "pre_sick" timer delivers. The `Player` holds one.
class PlayerSickness {
 public:
  static constexpr double MAX_REMOTE_VIRUS = 100.0;
  explicit PlayerSickness(Player& player) : p_(player) {}

  // The survivor among the area and its ancestors, the nearest first.
  static Player* player_from_area(engine::Node* area);
  // Per second: 3.0 from sick 75, 2.0 from 50, 1.0 from 25, else 0.5.
  static float spread_rate(float sick);

  void area_entered(engine::Node* area);
  void area_exited(engine::Node* area);
  // The fast tick's step (owner only).
  void spread(double timer_delta);
  // On the receiving survivor's owner.
  void receive(float amount);
  void deliver();

 private:
  Player& p_;
};

}  // namespace game
