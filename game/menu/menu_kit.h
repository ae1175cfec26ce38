#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "engine/ui/text_label.h"

namespace engine {
class Button;
class Panel;
class StyleBoxFlat;
}  // namespace engine

namespace game {

class MenuScreen;

// The front end's shared look: colours, the dialog frame, captions, the
// close button and the sounds every screen has.
namespace menu_kit {

inline const engine::Color INK(0.92f, 0.90f, 0.86f, 1);
inline const engine::Color MUTED(0.62f, 0.62f, 0.64f, 1);
inline const engine::Color AMBER(0.95f, 0.68f, 0.25f, 1);

// A new child control at `rect` in its parent's space.
template <class T, class... A>
T* place(engine::Node* parent, engine::Rect2 rect, A&&... args) {
  auto* c = parent->create_child<T>(std::forward<A>(args)...);
  c->set_position(rect.position);
  c->set_size(rect.size);
  return c;
}

// A caption that takes no pointer.
engine::TextLabel* text(engine::Node* parent, const char* name, engine::Rect2 rect, std::string s, int size,
                        engine::Color color, engine::HAlign align = engine::HAlign::CENTER);
std::shared_ptr<engine::StyleBoxFlat> box(engine::Color bg, engine::Color border, float border_width,
                                          float radius);
// The dark rounded frame of a screen's content, named "dialog".
engine::Panel* dialog(engine::Node* parent, engine::Rect2 rect);
// "sfx/Press", "sfx/Release", "sfx/Open1".."Open5".
void add_sfx(engine::Node* screen);
// A "close_button" whose press and release go to the screen's handlers.
engine::Button* close_button(engine::Node* parent, engine::Rect2 rect, const char* caption, MenuScreen* screen);
// A screen's shade: the 1920x1080 design area and far past it, so the bands
// beside the fitted area are shaded (and their clicks held) as well.
constexpr engine::Rect2 BEYOND_BANDS(-7680, -4320, 17280, 9720);
// A full-screen "panel" of 1920 by 1080 for a screen, with a shade that
// dims what lies behind (the bands beside it too) and keeps its clicks off it.
engine::Control* screen_panel(engine::Node* screen, engine::Color shade);

}  // namespace menu_kit
}  // namespace game
