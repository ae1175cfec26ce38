/*
 * Turns SFML window events into engine input and puts the rendered tree on screen. Closing,
 * resizing and losing focus are handled here; other events are translated, given their echo and
 * double-click flags, and passed to Input. The viewport is told of each new window size, and its
 * scale factor turns mouse pixels into canvas positions. Drawing renders into the back buffer and
 * then displays it, and a capture reads the pixels between those two steps.
 */
#include "engine/backend/game_window.h"

#include <algorithm>

#include "engine/backend/sfml_events.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/io/image.h"

namespace engine {

GameWindow::GameWindow(SceneTree& tree, std::string title, Vector2i size)
    : tree_(tree),
      map_watch_(title),
      window_(sf::VideoMode(unsigned(size.x), unsigned(size.y)), title, sf::Style::Default) {
  map_watch_.stop();
  // Centred on the desktop, and never above or left of it: without a window
  // manager nobody else places it.
  sf::VideoMode desk = sf::VideoMode::getDesktopMode();
  // The casts to int matter: the desktop size is unsigned, and a window larger than the desktop
  // would wrap round instead of going negative. 1920 on a 1366 desktop gives -277, raised to 0.
  window_.setPosition(sf::Vector2i(std::max(0, (int(desk.width) - size.x) / 2), std::max(0, (int(desk.height) - size.y) / 2)));
  window_.setVerticalSyncEnabled(false);
  // Repeated presses arrive while a key is held; poll_events() marks them as echoes.
  window_.setKeyRepeatEnabled(true);
  Viewport::of(&tree_)->set_window_size(size);
}

GameWindow::~GameWindow() = default;

bool GameWindow::apply_resolution_preset(const std::string& name) {
  Viewport* vp = Viewport::of(&tree_);
  if (name == "1920x1080") {
    vp->set_content_scale(ContentScaleMode::DISABLED, Vector2i(1920, 1080), true);
  } else if (name == "1280x720") {
    vp->set_content_scale(ContentScaleMode::VIEWPORT, Vector2i(1280, 720), false);
  } else {
    return false;
  }
  return true;
}

void GameWindow::poll_events() {
  Viewport* vp = Viewport::of(&tree_);
  Input* input = Input::of(&tree_);
  sf::Event e;
  while (window_.pollEvent(e)) {
    if (e.type == sf::Event::Closed) {
      // The window stays open here: the tree is only told of the request.
      tree_.notify_quit_request();
      continue;
    }
    if (e.type == sf::Event::Resized) {
      // SFML keeps the old view after a resize and would stretch it over the new size.
      window_.setView(sf::View(sf::FloatRect(0, 0, float(e.size.width), float(e.size.height))));
      vp->set_window_size(Vector2i(int(e.size.width), int(e.size.height)));
      continue;
    }
    if (e.type == sf::Event::LostFocus) {
      // Releases made while another window has the focus do not arrive here, so held keys would
      // stick. Emptying the set also makes the next press a fresh one, not an echo.
      input->release_all();
      held_keys_.clear();
      continue;
    }
    for (auto& ev : translate_sfml_event(e, vp->get_content_scale_factor(), last_mouse_)) {
      if (auto* k = dynamic_cast<InputEventKey*>(ev.get())) {
        int code = int(k->keycode);
        // The insert fails when the code is already held, which makes this press a repeat.
        if (k->pressed)
          k->echo = !held_keys_.insert(code).second;
        else
          held_keys_.erase(code);
      }
      if (auto* b = dynamic_cast<InputEventMouseButton*>(ev.get()); b && b->pressed) {
        double now = tree_.get_time();
        int idx = int(b->button_index);
        b->double_click = idx == last_click_button_ && now - last_click_time_ < 0.4 &&
                          b->position.distance_to(last_click_pos_) < 6;
        // A double click clears the time, so a third quick press starts over: presses at 1.0, 1.2
        // and 1.4 s give single, double, single.
        last_click_time_ = b->double_click ? -1 : now;
        last_click_pos_ = b->position;
        last_click_button_ = idx;
      }
      input->parse_input_event(*ev);
    }
  }
}

void GameWindow::draw() {
  if (!window_.isOpen()) return;
  renderer_.render(tree_, window_);
  window_.display();
}

std::shared_ptr<Image> GameWindow::draw_and_capture() {
  if (!window_.isOpen()) return nullptr;
  renderer_.render(tree_, window_);
  // The frame still in the back buffer, before it is shown.
  sf::Vector2u size = window_.getSize();
  sf::Texture shot;
  std::shared_ptr<Image> img;
  // If the texture cannot be made, the frame is still displayed and the result is null.
  if (shot.create(size.x, size.y)) {
    shot.update(window_);
    sf::Image pixels = shot.copyToImage();
    img = Image::create(int(size.x), int(size.y));
    // The length comes from `img`, so its data must not exceed SFML's four bytes a pixel, or the
    // copy would read past the end.
    std::copy(pixels.getPixelsPtr(), pixels.getPixelsPtr() + img->data().size(), img->data().begin());
  }
  window_.display();
  return img;
}

}  // namespace engine
