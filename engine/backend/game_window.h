#pragma once

#include <SFML/Graphics/RenderWindow.hpp>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/backend/canvas_renderer.h"
#include "engine/backend/window_map_watch.h"
#include "engine/core/math.h"

namespace engine {

class Image;
class SceneTree;

// The game's window: opens at 1920x1080 (resizable), turns SFML events into
// engine events for the tree, and draws the tree once a frame. Only the
// game executable makes one; tests and the dedicated server never do.
class GameWindow {
 public:
  static constexpr int DEFAULT_WIDTH = 1920;
  static constexpr int DEFAULT_HEIGHT = 1080;
  explicit GameWindow(SceneTree& tree, std::string title = "Hollowtown",
                      Vector2i size = Vector2i(DEFAULT_WIDTH, DEFAULT_HEIGHT));
  ~GameWindow();
  bool is_open() const { return window_.isOpen(); }
  void close() { window_.close(); }

  // "1920x1080": content scaling off (integer steps); "1280x720": the
  // 1280x720 canvas scaled to the window (fractional). False for others.
  bool apply_resolution_preset(const std::string& name);
  // Delivers pending window events (the frame's first step).
  void poll_events();
  void draw();
  // Draws a frame as draw() does and returns a copy of its pixels, as the
  // window shows them (screenshots; null when the window is closed).
  std::shared_ptr<Image> draw_and_capture();
  CanvasRenderer& renderer() { return renderer_; }
  sf::RenderWindow& window() { return window_; }

 private:
  SceneTree& tree_;
  WindowMapWatch map_watch_;  // made before the window, ended once it is open
  sf::RenderWindow window_;
  CanvasRenderer renderer_;
  Vector2 last_mouse_;
  double last_click_time_ = -1;
  Vector2 last_click_pos_;
  int last_click_button_ = -1;
  std::unordered_set<int> held_keys_;
};

}  // namespace engine
