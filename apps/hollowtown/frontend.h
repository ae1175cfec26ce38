#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {
class SceneTree;
}

namespace hollowtown {

// The game's window and speakers, as the frame loop sees them. They live in
// a module of their own (the window module) that only a process opening a
// window loads, so a dedicated server never maps the window, GL and sound
// libraries.
class Frontend {
 public:
  virtual ~Frontend();
  virtual bool is_open() const = 0;
  // "1920x1080" or "1280x720" (see GameWindow).
  virtual void apply_resolution_preset(const std::string& name) = 0;
  // Delivers pending window events (the frame's first step).
  virtual void poll_events() = 0;
  virtual void draw() = 0;
};

// The window module built beside the game program.
std::filesystem::path window_module_path();

// Loads the window module and opens a window of `size` over `tree`, with
// sound when `sound` is set and a device is there. Null, with an error logged,
// when the module cannot be loaded.
std::unique_ptr<Frontend> open_frontend(engine::SceneTree& tree, const std::filesystem::path& module,
                                        const std::string& title, engine::Vector2i size, bool sound);

// What the module exports under WINDOW_MODULE_ENTRY.
using OpenFrontendFn = Frontend* (*)(engine::SceneTree* tree, const char* title, int width, int height, bool sound);
inline constexpr const char* WINDOW_MODULE_ENTRY = "hollowtown_open_frontend";
inline constexpr const char* WINDOW_MODULE_FILE = "hollowtown-window.so";

}  // namespace hollowtown
