/*
 * Turns a key code into display text: printable codes spell themselves, named keys get a word, and
 * the rest read "Key".
 */
#include "engine/input/keys.h"

namespace engine {

const char* key_name(Key k) {
  // One buffer serves the printable keys: a second call for such a key changes the text the first
  // returned, so copy it to keep it.
  static char printable[2] = {0, 0};
  uint32_t c = uint32_t(k);
  if (c > ' ' && c < 0x7F) {
    printable[0] = char(c);
    return printable;
  }
  switch (k) {
    case Key::SPACE:
      return "Space";
    case Key::ESCAPE:
      return "Escape";
    case Key::TAB:
      return "Tab";
    case Key::ENTER:
      return "Enter";
    case Key::BACKSPACE:
      return "BackSpace";
    case Key::LEFT:
      return "Left";
    case Key::RIGHT:
      return "Right";
    case Key::UP:
      return "Up";
    case Key::DOWN:
      return "Down";
    case Key::SHIFT:
      return "Shift";
    case Key::CTRL:
      return "Ctrl";
    case Key::ALT:
      return "Alt";
    case Key::F1:
      return "F1";
    case Key::F3:
      return "F3";
    default:
      return "Key";
  }
}

}  // namespace engine
