#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class BaseButton;

// Toggle buttons of which at most one is pressed; pressing one lets the
// others go. Without `allow_unpress` the pressed one stays pressed when
// pressed again (and reports the press again).
class ButtonGroup {
 public:
  void set_allow_unpress(bool on) { allow_unpress_ = on; }
  bool is_allow_unpress() const { return allow_unpress_; }
  BaseButton* get_pressed_button() const;
  std::vector<BaseButton*> get_buttons() const;
  Signal<BaseButton*> pressed;

  void _add(BaseButton* b);
  void _remove(BaseButton* b);

 private:
  std::vector<Ref<BaseButton>> buttons_;
  bool allow_unpress_ = false;
};

}  // namespace engine
