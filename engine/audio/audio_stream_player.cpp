#include "engine/audio/audio_stream_player.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_generator.h"

namespace engine {

AudioStreamPlayer::~AudioStreamPlayer() = default;

void AudioStreamPlayer::_bind_members(ClassInfo& info) {
  info.bind_property("volume_db", &AudioStreamPlayer::get_volume_db, &AudioStreamPlayer::set_volume_db);
  info.bind_property("pitch_scale", &AudioStreamPlayer::get_pitch_scale, &AudioStreamPlayer::set_pitch_scale);
  info.bind_property("bus", &AudioStreamPlayer::get_bus, &AudioStreamPlayer::set_bus);
  info.bind_property("playing", &AudioStreamPlayer::is_playing);
  info.bind_method("play", &AudioStreamPlayer::play, {Variant(0.0)});
  info.bind_method("stop", &AudioStreamPlayer::stop);
  info.bind_method("get_playback_position", &AudioStreamPlayer::get_playback_position);
  info.bind_signal("finished", &AudioStreamPlayer::finished);
}

void AudioStreamPlayer::_enter_tree() {
  voice_.on_finished = [this] { finished.emit(); };
  // The mixer holds only voices that play; a stream holder costs it nothing.
  if (voice_.playing) AudioServer::of(this)->_add_voice(&voice_);
}

void AudioStreamPlayer::_ready() {
  if (autoplay_) play();
}

void AudioStreamPlayer::_exit_tree() {
  voice_.playing = false;
  if (AudioServer* s = AudioServer::find(this)) s->_remove_voice(&voice_);
}

void AudioStreamPlayer::set_stream(std::shared_ptr<AudioStream> s) {
  voice_.playing = false;
  voice_.generator.reset();
  voice_.stream = std::move(s);
  voice_.microphone = dynamic_cast<AudioStreamMicrophone*>(voice_.stream.get()) != nullptr;
}

void AudioStreamPlayer::play(double from) {
  if (!voice_.stream) return;
  if (auto* g = dynamic_cast<AudioStreamGenerator*>(voice_.stream.get())) {
    if (!voice_.generator) voice_.generator = g->make_playback();
  }
  voice_.position = 0;
  seek(from);
  voice_.playing = true;
  if (is_inside_tree()) AudioServer::of(this)->_add_voice(&voice_);
}

void AudioStreamPlayer::stop() { voice_.playing = false; }

double AudioStreamPlayer::get_playback_position() const {
  int rate = voice_.stream ? voice_.stream->sample_rate() : 0;
  return rate > 0 ? voice_.position / rate : 0.0;
}

void AudioStreamPlayer::seek(double seconds) {
  int rate = voice_.stream ? voice_.stream->sample_rate() : 0;
  voice_.position = rate > 0 && seconds > 0 ? seconds * rate : 0.0;
}

}  // namespace engine
