/*
 * Translates SFML keys, buttons and events into the engine's own, giving a list that is empty when
 * an event has no counterpart. Positions are scaled from window to canvas pixels. The caller keeps
 * `last` between calls: button, motion and first-finger touch events update it, and each motion
 * measures its relative step from it. Echo and double-click flags are left for the caller to set,
 * since they depend on earlier events.
 */
#include "engine/backend/sfml_events.h"

#include "engine/input/input_events.h"

namespace engine {

Key key_from_sfml(sf::Keyboard::Key k) {
  using K = sf::Keyboard;
  // Letters and digits become their ASCII codes by offset, so K::C gives 'A' + 2 = 'C'. This
  // relies on SFML numbering each range without gaps.
  if (k >= K::A && k <= K::Z) return Key(uint32_t('A') + uint32_t(k - K::A));
  if (k >= K::Num0 && k <= K::Num9) return Key(uint32_t('0') + uint32_t(k - K::Num0));
  // Both enums must list F1 to F12 in a row: F5 is Key::F1 + 4.
  if (k >= K::F1 && k <= K::F12) return Key(uint32_t(Key::F1) + uint32_t(k - K::F1));
  switch (k) {
    case K::Space:
      return Key::SPACE;
    case K::Escape:
      return Key::ESCAPE;
    case K::Tab:
      return Key::TAB;
    case K::BackSpace:
      return Key::BACKSPACE;
    case K::Enter:
      return Key::ENTER;
    case K::Insert:
      return Key::INSERT;
    case K::Delete:
      return Key::DELETE;
    case K::Pause:
      return Key::PAUSE;
    case K::Home:
      return Key::HOME;
    case K::End:
      return Key::END;
    case K::Left:
      return Key::LEFT;
    case K::Right:
      return Key::RIGHT;
    case K::Up:
      return Key::UP;
    case K::Down:
      return Key::DOWN;
    case K::PageUp:
      return Key::PAGEUP;
    case K::PageDown:
      return Key::PAGEDOWN;
    // Left and right modifiers become one key, so the game cannot tell them apart.
    case K::LShift:
    case K::RShift:
      return Key::SHIFT;
    case K::LControl:
    case K::RControl:
      return Key::CTRL;
    case K::LAlt:
    case K::RAlt:
      return Key::ALT;
    case K::LSystem:
    case K::RSystem:
      return Key::META;
    case K::Hyphen:
      return Key::MINUS;
    case K::Equal:
      return Key::EQUAL;
    case K::Add:
      return Key::KP_ADD;
    case K::Subtract:
      return Key::KP_SUBTRACT;
    // translate_sfml_event() drops NONE, so a key missing from this table produces no event at
    // all.
    default:
      return Key::NONE;
  }
}

namespace {
MouseButton button_from_sfml(sf::Mouse::Button b) {
  switch (b) {
    case sf::Mouse::Left:
      return MouseButton::LEFT;
    case sf::Mouse::Right:
      return MouseButton::RIGHT;
    case sf::Mouse::Middle:
      return MouseButton::MIDDLE;
    default:
      return MouseButton::NONE;
  }
}
}  // namespace

std::vector<std::unique_ptr<InputEvent>> translate_sfml_event(const sf::Event& e, float scale,
                                                              Vector2& last) {
  std::vector<std::unique_ptr<InputEvent>> out;
  // A scale of 1.5 takes window x 300 to canvas x 200. Zero or a negative scale leaves positions
  // as they are, which avoids a division by zero.
  float inv = scale > 0 ? 1.0f / scale : 1.0f;
  auto at = [&](int x, int y) { return Vector2(float(x), float(y)) * inv; };
  switch (e.type) {
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased: {
      // SFML repeats KeyPressed while held; the game learns of repeats by
      // the echo flag, which the window sets from its held-key set.
      auto k = std::make_unique<InputEventKey>(key_from_sfml(e.key.code), e.type == sf::Event::KeyPressed);
      k->shift = e.key.shift;
      k->ctrl = e.key.control;
      k->alt = e.key.alt;
      // Shift+Tab gets a key of its own, with the shift flag still set.
      if (k->keycode == Key::TAB && k->shift) k->keycode = Key::BACKTAB;
      if (k->keycode != Key::NONE) out.push_back(std::move(k));
      break;
    }
    case sf::Event::TextEntered:
      // Control characters such as backspace (8), and delete (127), are no text; those keys
      // already arrive as key events.
      if (e.text.unicode >= 32 && e.text.unicode != 127) {
        // One code point may take several bytes: 233 (é) becomes two in UTF-8.
        sf::String s(e.text.unicode);
        auto bytes = s.toUtf8();
        out.push_back(std::make_unique<InputEventText>(std::string(bytes.begin(), bytes.end())));
      }
      break;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased: {
      MouseButton b = button_from_sfml(e.mouseButton.button);
      // Leaves before `last` changes, so an unmapped button has no effect on later motion.
      if (b == MouseButton::NONE) break;
      last = at(e.mouseButton.x, e.mouseButton.y);
      out.push_back(
          std::make_unique<InputEventMouseButton>(b, e.type == sf::Event::MouseButtonPressed, last));
      break;
    }
    case sf::Event::MouseMoved: {
      auto m = std::make_unique<InputEventMouseMotion>();
      m->position = at(e.mouseMove.x, e.mouseMove.y);
      // Must come before `last` is overwritten: from (10, 10) to (16, 12) gives (6, 2), the other
      // order always (0, 0).
      m->relative = m->position - last;
      last = m->position;
      // SFML's move event carries no button state, so the buttons are asked for as they are now.
      // Bit 1 is left, bit 2 right.
      if (sf::Mouse::isButtonPressed(sf::Mouse::Left)) m->button_mask |= 1;
      if (sf::Mouse::isButtonPressed(sf::Mouse::Right)) m->button_mask |= 2;
      out.push_back(std::move(m));
      break;
    }
    case sf::Event::MouseWheelScrolled: {
      // Sideways scrolling is ignored, and a zero delta has no direction to report.
      if (e.mouseWheelScroll.wheel != sf::Mouse::VerticalWheel || e.mouseWheelScroll.delta == 0) break;
      MouseButton b = e.mouseWheelScroll.delta > 0 ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN;
      Vector2 p = at(e.mouseWheelScroll.x, e.mouseWheelScroll.y);
      // One press and release for each event, whatever the size of delta, so no wheel button stays
      // held.
      out.push_back(std::make_unique<InputEventMouseButton>(b, true, p));
      out.push_back(std::make_unique<InputEventMouseButton>(b, false, p));
      break;
    }
    case sf::Event::TouchBegan:
    case sf::Event::TouchEnded:
      // Only the first finger acts as the pointer; a second would make it jump between two places.
      if (e.touch.finger != 0) break;
      // Setting `last` at the touch makes the first drag step start from the finger, not from
      // where the pointer was before.
      last = at(e.touch.x, e.touch.y);
      out.push_back(
          std::make_unique<InputEventMouseButton>(MouseButton::LEFT, e.type == sf::Event::TouchBegan, last));
      break;
    case sf::Event::TouchMoved: {
      if (e.touch.finger != 0) break;
      auto m = std::make_unique<InputEventMouseMotion>();
      m->position = at(e.touch.x, e.touch.y);
      m->relative = m->position - last;
      // A moving finger is always down, so the left button's bit is set without asking the mouse.
      m->button_mask = 1;
      last = m->position;
      out.push_back(std::move(m));
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace engine
