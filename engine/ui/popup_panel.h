#pragma once

#include "engine/ui/margin_container.h"

namespace engine {

// A panel drawn above everything at a canvas position; a press outside it
// closes it and still reaches what lies under the pointer.
class PopupPanel : public PanelContainer {
  HT_OBJECT(PopupPanel, PanelContainer)
 public:
  explicit PopupPanel(std::string name = "PopupPanel");
  static void _bind_members(ClassInfo& info);
  // Opens at `rect.position` with at least `rect.size`; an empty size takes
  // the content's minimum.
  void popup(Rect2 rect = Rect2());
  void close();
  bool is_open() const;
  Signal<> popup_hide;
  void _ready() override;
};

}  // namespace engine
