#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class SceneTree;
}  // namespace engine

namespace hollowtown {

class Frontend;

inline constexpr const char* VERSION = "0.5.0";
inline constexpr const char* START_SCENE = "menu/main_menu";

// Registers the game's scenes, installs the global services into `tree` and
// opens the start scene (or `start_scene`, a registered scene's path): the
// same game whatever drives it (the program, or a test driver). The tree
// runs on the real clock. False, with one error line, when `start_scene` is
// no registered scene.
bool set_up_game(engine::SceneTree& tree, const std::string& start_scene = START_SCENE);
// Registers every scene of the game in the process's content library
// (set_up_game does it too).
void register_game_scenes();

// The microphone is the recording at `voice_input`, played over and over
// (false, with one error line, when it cannot be read); nothing when the
// name is empty. Without it the window's sound takes the recording device.
bool set_voice_input(engine::SceneTree& tree, const std::string& voice_input);

// Whether the tree's GameMode made this process a dedicated server.
bool is_dedicated_server(engine::SceneTree& tree);

// The settings' resolution preset ("1920x1080" or "1280x720") when it has
// changed since `seen` (the revision last applied, updated here); else empty.
std::string changed_resolution_preset(uint64_t& seen);
// Gives a window (the Frontend, or a GameWindow in tests) that preset.
template <class Window>
void apply_window_config(Window& window, uint64_t& seen) {
  if (std::string preset = changed_resolution_preset(seen); !preset.empty()) window.apply_resolution_preset(preset);
}

// Runs frames at 60 per second of real time until the tree quits, the window
// (when there is one) closes, or `max_frames` have run (negative: no limit).
// `after_frame` runs after each frame. Returns the tree's exit code.
int run_frames(engine::SceneTree& tree, Frontend* window, long max_frames,
               const std::function<void()>& after_frame = {});

}  // namespace hollowtown
