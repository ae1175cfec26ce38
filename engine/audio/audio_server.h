#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_effect.h"
#include "engine/audio/audio_voice.h"
#include "engine/audio/capture_source.h"
#include "engine/core/node.h"

namespace engine {

// Where the mixed Master bus goes: the backend's device, or nowhere.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void write(const float* stereo, int frames) = 0;
};

// The tree's mixer (a root child named "AudioServer", made on first use).
// Buses "Master", "Capture" (the microphone; muted toward the speakers, its
// capture effect last) and "VoiceOutput". Once a frame, after the per-frame
// callbacks, it mixes the frame's worth of 44100 Hz stereo: players advance
// and finish by their stream's length with or without a device.
class AudioServer : public Node {
  HT_OBJECT(AudioServer, Node)
 public:
  static constexpr const char* NODE_NAME = "AudioServer";
  static constexpr int MIX_RATE = 44100;
  AudioServer();
  ~AudioServer() override;
  static void _bind_members(ClassInfo& info);
  static AudioServer* of(SceneTree* tree);
  static AudioServer* of(const Node* node) { return node ? of(node->get_tree()) : nullptr; }
  static AudioServer* find(const Node* node);

  // --- buses ---
  int get_bus_count() const { return int(buses_.size()); }
  int get_bus_index(std::string_view name) const;
  int add_bus(const std::string& name, const std::string& send = "Master");
  std::string get_bus_name(int bus) const;
  void set_bus_volume_db(int bus, float db);
  float get_bus_volume_db(int bus) const;
  void set_bus_mute(int bus, bool mute);
  bool is_bus_mute(int bus) const;
  void add_bus_effect(int bus, std::shared_ptr<AudioEffect> effect);
  int get_bus_effect_count(int bus) const;
  std::shared_ptr<AudioEffect> get_bus_effect(int bus, int index) const;
  // Peak of the bus's last mix, 0 to 1 (meters, tests).
  float get_bus_peak(int bus) const;

  // --- devices ---
  void set_output(AudioOutput* out) { output_ = out; }
  AudioOutput* get_output() const { return output_; }
  // The microphone; without one, microphone players hear silence. It runs
  // only while a microphone player plays.
  void set_capture_source(std::unique_ptr<CaptureSource> source);
  bool is_capture_running() const { return capture_running_; }
  CaptureSource* get_capture_source() const { return capture_.get(); }

  // --- players ---
  // Players hand in their voice when they start playing; the mixer lets go
  // of it once it has stopped.
  void _add_voice(AudioVoice* v);
  void _remove_voice(AudioVoice* v);
  // The voices the next mix reads: those that played since the last one.
  size_t voice_count() const { return voices_.size(); }
  // Mixes `frames` frames now (the frame hook calls it with the frame's share).
  void mix(int frames);

  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Bus {
    std::string name, send;
    float volume_db = 0;
    bool mute = false;
    std::vector<std::shared_ptr<AudioEffect>> effects;
    std::vector<float> buffer;
    float peak = 0;
  };
  void step(double delta);
  void mix_voice(AudioVoice& v, float* out, int frames, const float* mic, bool& ended);
  std::vector<Bus> buses_;
  std::vector<AudioVoice*> voices_;
  std::vector<float> mic_buffer_, voice_buffer_;
  std::unique_ptr<CaptureSource> capture_;
  bool capture_running_ = false;
  AudioOutput* output_ = nullptr;
  double frame_accumulator_ = 0;
  int hook_ = 0;
};

}  // namespace engine
