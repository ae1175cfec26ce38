#pragma once

namespace engine {
class ContentLibrary;
class Node;
}  // namespace engine

namespace game {

// The match's time, weather and ambience nodes, as the world scene holds
// them: "time_manager" with its "WeatherSystem" and the ambient players,
// "FogLayer/fog", "RainLayer/rain" and "MusicManager" with its track.
// Streams, loops and levels come from the generated audio/sounds.json.
class EnvironmentScene {
 public:
  static constexpr const char* SOUND_INDEX = "audio/sounds.json";
  static constexpr double VARIED_SONG_SECONDS = 40.0;
  static void populate(engine::Node* world_root, engine::ContentLibrary& lib);
  // Registers the stand-alone environment scenes and the match rain.
  static void register_scenes(engine::ContentLibrary& lib);
};

}  // namespace game
