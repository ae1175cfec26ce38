#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_voice.h"
#include "engine/canvas/node_2d.h"

namespace engine {

// A player in the world. The listener sits at the camera's screen centre:
// gain (1 - d / max_distance) ^ attenuation inside the range, 0 beyond;
// pan from the horizontal offset over half the view's width.
class AudioStreamPlayer2D : public Node2D {
  HT_OBJECT(AudioStreamPlayer2D, Node2D)
 public:
  using Node2D::Node2D;
  ~AudioStreamPlayer2D() override;
  static void _bind_members(ClassInfo& info);

  void set_stream(std::shared_ptr<AudioStream> s);
  const std::shared_ptr<AudioStream>& get_stream() const { return voice_.stream; }
  void play(double from_position = 0.0);
  void stop();
  bool is_playing() const { return voice_.playing; }
  double get_playback_position() const;
  void seek(double seconds);
  void set_volume_db(float db) { voice_.volume_db = db; }
  float get_volume_db() const { return voice_.volume_db; }
  void set_pitch_scale(float p) { voice_.pitch = p > 0.01f ? p : 0.01f; }
  float get_pitch_scale() const { return voice_.pitch; }
  void set_bus(std::string bus) { voice_.bus = std::move(bus); }
  const std::string& get_bus() const { return voice_.bus; }
  void set_max_distance(float d) { max_distance_ = d > 1 ? d : 1; }
  float get_max_distance() const { return max_distance_; }
  void set_attenuation(float e) { attenuation_ = e >= 0 ? e : 0; }
  float get_attenuation() const { return attenuation_; }
  void set_panning_strength(float s) { panning_ = s; }
  std::shared_ptr<AudioStreamGeneratorPlayback> get_stream_playback() const { return voice_.generator; }

  // Gain and pan toward the current listener, as the mixer applies them.
  float get_distance_gain() const;
  float get_pan() const;

  Signal<> finished;

  void _enter_tree() override;
  void _exit_tree() override;

 private:
  Vector2 listener() const;
  AudioVoice voice_;
  float max_distance_ = 2000;
  float attenuation_ = 1;
  float panning_ = 1;
};

}  // namespace engine
