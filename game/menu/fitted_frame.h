#pragma once

#include "engine/ui/control.h"

namespace game {

// A 1920 by 1080 design area kept fitted to the window (the smaller ratio,
// centred) for as long as it lives. Takes no pointer itself.
class FittedFrame : public engine::Control {
  HT_OBJECT(FittedFrame, engine::Control)
 public:
  explicit FittedFrame(std::string name = "frame");
  void _ready() override;
};

}  // namespace game
