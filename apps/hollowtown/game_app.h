#pragma once

#include <cstdint>
#include <functional>

namespace engine {
class SceneTree;
class GameWindow;
}  // namespace engine

namespace hollowtown {

inline constexpr const char* VERSION = "0.5.0";
inline constexpr const char* START_SCENE = "menu/main_menu";

// Registers the game's scenes, installs the global services into `tree` and
// opens the start scene: the same game whatever drives it (the program, or a
// test driver). The tree runs on the real clock.
void set_up_game(engine::SceneTree& tree);

// Whether the tree's GameMode made this process a dedicated server.
bool is_dedicated_server(engine::SceneTree& tree);

// Gives the window the settings' resolution preset when it has changed
// since `seen` (the revision last applied, updated here).
void apply_window_config(engine::GameWindow& window, uint64_t& seen);

// Runs frames at 60 per second of real time until the tree quits, the window
// (when there is one) closes, or `max_frames` have run (negative: no limit).
// `after_frame` runs after each frame. Returns the tree's exit code.
int run_frames(engine::SceneTree& tree, engine::GameWindow* window, long max_frames,
               const std::function<void()>& after_frame = {});

}  // namespace hollowtown
