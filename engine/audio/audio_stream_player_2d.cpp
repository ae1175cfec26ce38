/*
 * Plays a stream from a place in the world through one voice that the audio server mixes. Entering
 * the tree installs the hook that sets the voice's left and right gain from the listener's place
 * before each mix. The voice goes to the server once it is both playing and in the tree, whichever
 * comes first, and leaving the tree takes it back.
 */
#include "engine/audio/audio_stream_player_2d.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_generator.h"
#include "engine/canvas/viewport.h"

namespace engine {

AudioStreamPlayer2D::~AudioStreamPlayer2D() = default;

void AudioStreamPlayer2D::_bind_members(ClassInfo& info) {
  info.bind_property("volume_db", &AudioStreamPlayer2D::get_volume_db, &AudioStreamPlayer2D::set_volume_db);
  info.bind_property("pitch_scale", &AudioStreamPlayer2D::get_pitch_scale,
                     &AudioStreamPlayer2D::set_pitch_scale);
  info.bind_property("bus", &AudioStreamPlayer2D::get_bus, &AudioStreamPlayer2D::set_bus);
  info.bind_property("max_distance", &AudioStreamPlayer2D::get_max_distance,
                     &AudioStreamPlayer2D::set_max_distance);
  info.bind_property("attenuation", &AudioStreamPlayer2D::get_attenuation,
                     &AudioStreamPlayer2D::set_attenuation);
  info.bind_property("playing", &AudioStreamPlayer2D::is_playing);
  info.bind_method("play", &AudioStreamPlayer2D::play, {Variant(0.0)});
  info.bind_method("stop", &AudioStreamPlayer2D::stop);
  info.bind_method("get_playback_position", &AudioStreamPlayer2D::get_playback_position);
  info.bind_signal("finished", &AudioStreamPlayer2D::finished);
}

void AudioStreamPlayer2D::_enter_tree() {
  voice_.on_finished = [this] { finished.emit(); };
  voice_.prepare = [this](AudioVoice& v) {
    float g = get_distance_gain();
    float pan = get_pan();
    // The near side stays at g and the far side is turned down: pan 0.5 gives 0.5 g left and g
    // right.
    v.gain_l = g * std::min(1.0f, 1.0f - pan);
    v.gain_r = g * std::min(1.0f, 1.0f + pan);
  };
  // The mixer holds only voices that play; a stream holder costs it nothing.
  if (voice_.playing) AudioServer::of(this)->_add_voice(&voice_);
}

void AudioStreamPlayer2D::_exit_tree() {
  // Cleared so that entering the tree again does not resume the sound.
  voice_.playing = false;
  if (AudioServer* s = AudioServer::find(this)) s->_remove_voice(&voice_);
}

Vector2 AudioStreamPlayer2D::listener() const {
  Viewport* vp = Viewport::find(this);
  return vp ? vp->get_visible_world_rect().get_center() : Vector2();
}

float AudioStreamPlayer2D::get_distance_gain() const {
  float d = get_global_position().distance_to(listener());
  // Also keeps the base of the power above zero. At 500 of 2000 with attenuation 2 the gain is
  // 0.75 squared, 0.5625.
  if (d >= max_distance_) return 0.0f;
  return std::pow(1.0f - d / max_distance_, attenuation_);
}

float AudioStreamPlayer2D::get_pan() const {
  Viewport* vp = Viewport::find(this);
  float half = vp ? vp->get_visible_world_rect().size.x * 0.5f : 960.0f;
  float dx = get_global_position().x - listener().x;
  // With half at 960, an offset of 480 at strength 1 pans 0.5.
  return std::clamp(dx / std::max(half, 1.0f) * panning_, -1.0f, 1.0f);
}

void AudioStreamPlayer2D::set_stream(std::shared_ptr<AudioStream> s) {
  // The generator's playback is dropped too, so the next play() makes one for the new stream.
  voice_.playing = false;
  voice_.generator.reset();
  voice_.stream = std::move(s);
  voice_.microphone = dynamic_cast<AudioStreamMicrophone*>(voice_.stream.get()) != nullptr;
}

void AudioStreamPlayer2D::play(double from) {
  if (!voice_.stream) return;
  if (auto* g = dynamic_cast<AudioStreamGenerator*>(voice_.stream.get()))
    if (!voice_.generator) voice_.generator = g->make_playback();
  seek(from);
  voice_.playing = true;
  if (is_inside_tree()) AudioServer::of(this)->_add_voice(&voice_);
}

void AudioStreamPlayer2D::stop() { voice_.playing = false; }

double AudioStreamPlayer2D::get_playback_position() const {
  int rate = voice_.stream ? voice_.stream->sample_rate() : 0;
  return rate > 0 ? voice_.position / rate : 0.0;
}

void AudioStreamPlayer2D::seek(double seconds) {
  int rate = voice_.stream ? voice_.stream->sample_rate() : 0;
  // Counted in source frames: 1.5 s at 44100 Hz is 66150. A negative time gives 0.
  voice_.position = rate > 0 && seconds > 0 ? seconds * rate : 0.0;
}

}  // namespace engine
