#pragma once

#include "engine/core/routine.h"

namespace game {

class Player;

// Fainting and sleep on the survivor's owner: the trials every few seconds
// (a blood faint below 30 blood, sleep when exhausted), the episodes that
// close the eyes on the overlays "ui/faint" and "ui/eyes", drop what is in
// the hands and on the head, lay the body down and open the eyes again,
// the bed's closing and opening, the bear trap's forced faint and the
// shock wake-ups. Each sequence checks the marks after every wait, which is
// how a wake-up, a death or a respawn ends it. The `Player` holds one.
class PlayerEyes {
 public:
  explicit PlayerEyes(Player& player) : p_(player) {}

  // 20 s at blood 10 or less, 15 at 20, 10 at 30, else 0.
  static double faint_time_by_blood(float blood);

  // The two trial timers' timeouts.
  void blood_faint_trial();
  void sleep_trial();
  void force_faint();
  void wake_from_faint();
  void wake_from_sleep();
  // The bed's closing and opening (awaitable).
  static engine::Routine<> close_eyes(Player* p);
  static engine::Routine<> open_eyes(Player* p);
  static engine::Routine<> open_eyes_faint(Player* p);

  // What a trial leads to; `success` decides the episode.
  static engine::Routine<> blood_faint(Player* p, bool success);
  static engine::Routine<> sleep_faint(Player* p, bool success);

 private:
  static engine::Routine<> forced(Player* p);
  static engine::Routine<> faint_surprise(Player* p);
  static engine::Routine<> sleep_surprise(Player* p);
  Player& p_;
};

}  // namespace game
