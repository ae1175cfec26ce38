#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/backend/game_window.h"
#include "engine/backend/sfml_audio_output.h"
#include "engine/backend/sfml_events.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
sf::Event key(sf::Keyboard::Key code, bool press, bool shift = false) {
  sf::Event e{};
  e.type = press ? sf::Event::KeyPressed : sf::Event::KeyReleased;
  e.key.code = code;
  e.key.shift = shift;
  return e;
}
sf::Event wheel(float delta, int x, int y) {
  sf::Event e{};
  e.type = sf::Event::MouseWheelScrolled;
  e.mouseWheelScroll.wheel = sf::Mouse::VerticalWheel;
  e.mouseWheelScroll.delta = delta;
  e.mouseWheelScroll.x = x;
  e.mouseWheelScroll.y = y;
  return e;
}
sf::Event touch(sf::Event::EventType type, unsigned finger, int x, int y) {
  sf::Event e{};
  e.type = type;
  e.touch.finger = finger;
  e.touch.x = x;
  e.touch.y = y;
  return e;
}
sf::Event text(uint32_t c) {
  sf::Event e{};
  e.type = sf::Event::TextEntered;
  e.text.unicode = c;
  return e;
}
}  // namespace

// What the window hands the tree for each kind of SFML event, with window
// pixels mapped to canvas pixels at a content scale of 2.
TEST(WindowEvents, SfmlEventsBecomeEngineEvents) {
  struct Case {
    const char* what;
    sf::Event event;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"letter key", key(sf::Keyboard::W, true), {"InputEventKey W pressed"}},
      {"release", key(sf::Keyboard::Escape, false), {"InputEventKey Escape released"}},
      {"unknown key dropped", key(sf::Keyboard::Menu, true), {}},
      {"wheel up is a click", wheel(1, 200, 100),
       {"InputEventMouseButton 4 pressed at (100, 50)", "InputEventMouseButton 4 released at (100, 50)"}},
      {"wheel down", wheel(-2, 0, 0),
       {"InputEventMouseButton 5 pressed at (0, 0)", "InputEventMouseButton 5 released at (0, 0)"}},
      {"first finger is the left button", touch(sf::Event::TouchBegan, 0, 40, 20),
       {"InputEventMouseButton 1 pressed at (20, 10)"}},
      {"other fingers ignored", touch(sf::Event::TouchBegan, 1, 40, 20), {}},
      {"typed text as UTF-8", text(0xE7), {"InputEventText \xC3\xA7"}},
      {"control characters dropped", text(8), {}},
  };
  for (const Case& c : cases) {
    Vector2 last;
    std::vector<std::string> got;
    for (auto& ev : translate_sfml_event(c.event, 2.0f, last)) got.push_back(ev->as_text());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(WindowEvents, ShiftTabGoesBackAndMotionCarriesTheStepSinceTheLastPointerEvent) {
  Vector2 last;
  auto tab = translate_sfml_event(key(sf::Keyboard::Tab, true, true), 1.0f, last);
  ASSERT_EQ(tab.size(), 1u);
  EXPECT_EQ(dynamic_cast<InputEventKey&>(*tab[0]).keycode, Key::BACKTAB);

  translate_sfml_event(touch(sf::Event::TouchBegan, 0, 10, 10), 1.0f, last);
  auto out = translate_sfml_event(touch(sf::Event::TouchMoved, 0, 25, 5), 1.0f, last);
  ASSERT_EQ(out.size(), 1u);
  auto* m = dynamic_cast<InputEventMouseMotion*>(out[0].get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->position, Vector2(25, 5));
  EXPECT_EQ(m->relative, Vector2(15, -5));
  EXPECT_EQ(m->button_mask, 1u);
}

// The real window on a private X server: it opens at the asked size, knows
// both resolution presets and draws frames.
TEST(GameWindowSmoke, OpensDrawsAndTakesBothPresets) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  auto img = Image::create(16, 16);
  img->fill(Color(1, 0, 0, 1));
  auto* s = tree.get_root()->create_child<Sprite2D>("s");
  s->set_texture(Texture::from_image(img, "red.png"));
  GameWindow window(tree, "Hollowtown test", Vector2i(320, 180));
  ASSERT_TRUE(window.is_open());
  EXPECT_EQ(Viewport::of(&tree)->get_window_size(), Vector2i(320, 180));
  EXPECT_TRUE(window.apply_resolution_preset("1280x720"));
  EXPECT_TRUE(window.apply_resolution_preset("1920x1080"));
  EXPECT_FALSE(window.apply_resolution_preset("800x600"));
  for (int i = 0; i < 3; ++i) {
    window.poll_events();
    tree.advance_frames(1);
    window.draw();
  }
  window.close();
  EXPECT_FALSE(window.is_open());
  window.draw();  // a closed window is not drawn to
}

// Another window that comes over the game's window after it is made and
// before it is mapped (as a second game opened at the same moment does, with
// no window manager): the game's window still opens, while it is covered.
// SFML used to wait for it to show until the cover went away.
TEST(GameWindowSmoke, OpensWhenAnotherWindowCoversItAsItMaps) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  std::atomic<bool> opened{false}, withdrawn{false};
  std::atomic<int> covered{0};
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t cover = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, 0, 0, screen->width_in_pixels,
                    screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  const uint32_t watch_root = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &watch_root);
  xcb_map_window(c, cover);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // all of it done
  std::thread other([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!opened && std::chrono::steady_clock::now() < give_up) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY &&
            reinterpret_cast<xcb_create_notify_event_t*>(e)->window != cover) {
          const uint32_t above = XCB_STACK_MODE_ABOVE;
          xcb_configure_window(c, cover, XCB_CONFIG_WINDOW_STACK_MODE, &above);
          xcb_flush(c);
          ++covered;
        }
        free(e);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    withdrawn = !opened;
    xcb_unmap_window(c, cover);
    xcb_flush(c);
  });
  SceneTree tree;
  {
    GameWindow window(tree, "Hollowtown covered");
    opened = true;
    EXPECT_TRUE(window.is_open());
  }
  other.join();
  xcb_disconnect(c);
  ASSERT_GT(covered.load(), 0) << "the cover never came over the new window";
  EXPECT_FALSE(withdrawn.load()) << "the window opened only once the cover went away";
}

// The speakers on OpenAL's null device: writes beyond the queue's bound are
// dropped instead of growing it, and stopping does not wait on the device.
TEST(SfmlAudio, NullDeviceTakesMixesAndStops) {
  if (!SfmlAudioOutput::device_available()) GTEST_SKIP() << "no audio device, not even the null one";
  auto out = std::make_unique<SfmlAudioOutput>();
  std::vector<float> second(size_t(AudioServer::MIX_RATE) * 2, 0.25f);
  out->start();
  for (int i = 0; i < 4; ++i) out->write(second.data(), AudioServer::MIX_RATE);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = std::chrono::steady_clock::now();
  out.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}
