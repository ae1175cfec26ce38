#pragma once

namespace engine {
class Node;
}

namespace game {

// Plain and positional audio players alike, as the weather and the
// soundscape drive them; a null or non-audio node answers silence.
struct AudioNode {
  static bool is_audio(const engine::Node* n);
  static bool playing(const engine::Node* n);
  static void play(engine::Node* n, double from = 0.0);
  static void stop(engine::Node* n);
  static float volume_db(const engine::Node* n);
  static void set_volume_db(engine::Node* n, float db);
};

}  // namespace game
