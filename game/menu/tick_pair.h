#pragma once

#include <string>

#include "engine/ui/control.h"

namespace engine {
class CheckBox;
}

namespace game {

class SettingsData;

// An option of the settings screen shown as two tick boxes, "yes" and
// "no", of which one stays ticked: a click on the ticked box leaves it so.
// What a newly ticked box means is the subclass's.
class TickPair : public engine::Control {
  HT_OBJECT(TickPair, engine::Control)
 public:
  explicit TickPair(std::string name);
  engine::CheckBox* yes() const;
  engine::CheckBox* no() const;

 protected:
  // Connects the boxes' changes; call once both exist.
  void connect_boxes();
  // The box `yes_box` has just been ticked by the player.
  virtual void on_ticked(bool yes_box) = 0;
  // Ticks one box and unticks the other, telling nobody.
  void show(bool yes_ticked);
  SettingsData* settings() const;

 private:
  void on_toggled(bool yes_box, bool on);
};

}  // namespace game
