#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_effect_capture.h"
#include "engine/core/scene_tree.h"

namespace engine {

float db_to_linear(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }
float linear_to_db(float l) { return l <= 0.0001f ? -80.0f : 20.0f * std::log10(l); }

void AudioServer::_bind_members(ClassInfo& info) {}

AudioServer::AudioServer() : Node(NODE_NAME) {
  buses_.push_back({"Master", "", 0, false, {}, {}, 0});
  buses_.push_back({"Capture", "Master", 0, true, {}, {}, 0});
  buses_.push_back({"VoiceOutput", "Master", 0, false, {}, {}, 0});
  buses_[1].effects.push_back(std::make_shared<AudioEffectCapture>(1.0, MIX_RATE));
}

AudioServer::~AudioServer() = default;

AudioServer* AudioServer::of(SceneTree* tree) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  if (auto* s = dynamic_cast<AudioServer*>(root->find_child(NODE_NAME, false))) return s;
  return root->add_child(std::make_unique<AudioServer>());
}

AudioServer* AudioServer::find(const Node* node) {
  SceneTree* tree = node ? node->get_tree() : nullptr;
  return tree ? dynamic_cast<AudioServer*>(tree->get_root()->find_child(NODE_NAME, false)) : nullptr;
}

void AudioServer::_enter_tree() {
  hook_ = get_tree()->add_hook(TreeHook::PROCESS_END, [this](double d) { step(d); });
}

void AudioServer::_exit_tree() {
  if (hook_) get_tree()->remove_hook(hook_);
  hook_ = 0;
}

int AudioServer::get_bus_index(std::string_view name) const {
  for (size_t i = 0; i < buses_.size(); ++i)
    if (buses_[i].name == name) return int(i);
  return -1;
}

int AudioServer::add_bus(const std::string& name, const std::string& send) {
  int i = get_bus_index(name);
  if (i >= 0) return i;
  buses_.push_back({name, send, 0, false, {}, {}, 0});
  return int(buses_.size()) - 1;
}

std::string AudioServer::get_bus_name(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? buses_[size_t(bus)].name : std::string();
}

void AudioServer::set_bus_volume_db(int bus, float db) {
  if (bus >= 0 && bus < get_bus_count()) buses_[size_t(bus)].volume_db = db;
}

float AudioServer::get_bus_volume_db(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? buses_[size_t(bus)].volume_db : 0.0f;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
  if (bus >= 0 && bus < get_bus_count()) buses_[size_t(bus)].mute = mute;
}

bool AudioServer::is_bus_mute(int bus) const {
  return bus >= 0 && bus < get_bus_count() && buses_[size_t(bus)].mute;
}

void AudioServer::add_bus_effect(int bus, std::shared_ptr<AudioEffect> effect) {
  if (bus >= 0 && bus < get_bus_count() && effect) buses_[size_t(bus)].effects.push_back(std::move(effect));
}

int AudioServer::get_bus_effect_count(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? int(buses_[size_t(bus)].effects.size()) : 0;
}

std::shared_ptr<AudioEffect> AudioServer::get_bus_effect(int bus, int index) const {
  if (bus < 0 || bus >= get_bus_count()) return nullptr;
  const auto& fx = buses_[size_t(bus)].effects;
  return index >= 0 && index < int(fx.size()) ? fx[size_t(index)] : nullptr;
}

float AudioServer::get_bus_peak(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? buses_[size_t(bus)].peak : 0.0f;
}

void AudioServer::set_capture_source(std::unique_ptr<CaptureSource> source) {
  if (capture_ && capture_running_) capture_->stop();
  capture_running_ = false;
  capture_ = std::move(source);
}

void AudioServer::_add_voice(AudioVoice* v) {
  if (std::find(voices_.begin(), voices_.end(), v) == voices_.end()) voices_.push_back(v);
}

void AudioServer::_remove_voice(AudioVoice* v) { std::erase(voices_, v); }

void AudioServer::step(double delta) {
  frame_accumulator_ += delta * MIX_RATE;
  int frames = int(frame_accumulator_);
  frame_accumulator_ -= frames;
  if (frames > 0) mix(std::min(frames, MIX_RATE));  // a stall does not mix a backlog
}

void AudioServer::mix_voice(AudioVoice& v, float* out, int frames, const float* mic, bool& ended) {
  float vol = db_to_linear(v.volume_db);
  float gl = vol * v.gain_l, gr = vol * v.gain_r;
  if (v.generator) {
    voice_buffer_.resize(size_t(frames) * 2);
    v.generator->pull(voice_buffer_.data(), frames);
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += voice_buffer_[size_t(2 * i)] * gl;
      out[2 * i + 1] += voice_buffer_[size_t(2 * i + 1)] * gr;
    }
    return;
  }
  if (v.microphone) {
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += mic[2 * i] * gl;
      out[2 * i + 1] += mic[2 * i + 1] * gr;
    }
    return;
  }
  const AudioStream* s = v.stream.get();
  size_t total = s ? s->frame_count() : 0;
  if (!s || total == 0 || s->sample_rate() <= 0) {
    ended = true;
    return;
  }
  const auto& data = s->samples();
  int ch = s->channels();
  double step = double(v.pitch > 0.01f ? v.pitch : 0.01f) * s->sample_rate() / MIX_RATE;
  bool silent = gl == 0 && gr == 0;
  for (int i = 0; i < frames; ++i) {
    if (v.position >= double(total)) {
      if (s->is_loop()) {
        v.position = std::fmod(v.position, double(total));
      } else {
        ended = true;
        return;
      }
    }
    if (!silent) {
      size_t f = size_t(v.position) * size_t(ch);
      float l = float(data[f]) / 32768.0f;
      float r = ch > 1 ? float(data[f + 1]) / 32768.0f : l;
      out[2 * i] += l * gl;
      out[2 * i + 1] += r * gr;
    }
    v.position += step;
  }
  if (v.position >= double(total) && !s->is_loop()) ended = true;
}

void AudioServer::mix(int frames) {
  for (auto& b : buses_) {
    b.buffer.assign(size_t(frames) * 2, 0.0f);
    b.peak = 0;
  }
  // Voices that stopped leave the list; playing again brings them back.
  std::erase_if(voices_, [](const AudioVoice* v) { return !v->playing; });
  bool any_mic = false;
  for (AudioVoice* v : voices_) any_mic |= v->microphone;
  mic_buffer_.assign(size_t(frames) * 2, 0.0f);
  // The device records only while someone listens to it.
  if (capture_ && any_mic != capture_running_) {
    if (any_mic) {
      capture_running_ = capture_->start();
    } else {
      capture_->stop();
      capture_running_ = false;
    }
  }
  if (any_mic && capture_running_) capture_->read(mic_buffer_.data(), frames);

  std::vector<AudioVoice*> ended_list;
  for (AudioVoice* v : voices_) {
    if (!v->playing || v->paused) continue;
    if (v->prepare) v->prepare(*v);
    int bus = get_bus_index(v->bus);
    if (bus < 0) bus = 0;
    bool ended = false;
    mix_voice(*v, buses_[size_t(bus)].buffer.data(), frames, mic_buffer_.data(), ended);
    if (ended) ended_list.push_back(v);
  }
  // Buses feed their send (Master by default) after their effects.
  for (size_t i = buses_.size(); i-- > 0;) {
    Bus& b = buses_[i];
    float* buf = b.buffer.data();
    for (auto& fx : b.effects) fx->process(buf, frames);
    float vol = db_to_linear(b.volume_db);
    for (size_t k = 0; k < b.buffer.size(); ++k) {
      buf[k] *= vol;
      b.peak = std::max(b.peak, std::abs(buf[k]));
    }
    if (i == 0 || b.mute) continue;
    int send = get_bus_index(b.send);
    if (send < 0 || size_t(send) == i) send = 0;
    float* dst = buses_[size_t(send)].buffer.data();
    for (size_t k = 0; k < b.buffer.size(); ++k) dst[k] += buf[k];
  }
  if (output_ && !buses_[0].mute) output_->write(buses_[0].buffer.data(), frames);
  for (AudioVoice* v : ended_list) {
    // A handler may free players: check each is still registered.
    if (std::find(voices_.begin(), voices_.end(), v) == voices_.end()) continue;
    v->playing = false;
    if (v->on_finished) v->on_finished();
  }
}

}  // namespace engine
