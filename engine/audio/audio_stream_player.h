#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_voice.h"
#include "engine/core/node.h"

namespace engine {

// A non-positional player. `finished` fires on a natural end only, never
// on stop. Leaving the tree stops it.
class AudioStreamPlayer : public Node {
  HT_OBJECT(AudioStreamPlayer, Node)
 public:
  using Node::Node;
  ~AudioStreamPlayer() override;
  static void _bind_members(ClassInfo& info);

  void set_stream(std::shared_ptr<AudioStream> s);
  const std::shared_ptr<AudioStream>& get_stream() const { return voice_.stream; }
  void play(double from_position = 0.0);
  void stop();
  bool is_playing() const { return voice_.playing; }
  // A paused player stays playing at its place and is not heard.
  void set_stream_paused(bool on) { voice_.paused = on; }
  bool get_stream_paused() const { return voice_.paused; }
  double get_playback_position() const;
  void seek(double seconds);
  void set_volume_db(float db) { voice_.volume_db = db; }
  float get_volume_db() const { return voice_.volume_db; }
  void set_pitch_scale(float p) { voice_.pitch = p > 0.01f ? p : 0.01f; }
  float get_pitch_scale() const { return voice_.pitch; }
  void set_bus(std::string bus) { voice_.bus = std::move(bus); }
  const std::string& get_bus() const { return voice_.bus; }
  void set_autoplay(bool on) { autoplay_ = on; }
  // The push side of a generated stream, live from play() on; null otherwise.
  std::shared_ptr<AudioStreamGeneratorPlayback> get_stream_playback() const { return voice_.generator; }

  Signal<> finished;

  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 protected:
  AudioVoice voice_;

 private:
  bool autoplay_ = false;
};

}  // namespace engine
