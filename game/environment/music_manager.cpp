/*
 * Starts, pauses and fades out the music track, with two flags guarding the order. tocar_musica
 * starts the track and then connects the houses; the first reported exit sets
 * first_time_exiting_house, which bars later starts, and hands over to parar_musica. music_playing
 * stays true until the fade's callback has run, so a start requested mid-fade does nothing to the
 * track.
 */
#include "game/environment/music_manager.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

namespace game {
using namespace engine;

MusicManager::MusicManager() : Node("MusicManager") {}

void MusicManager::_bind_members(ClassInfo& info) {
  info.bind_method("parar_musica", &MusicManager::parar_musica);
  info.bind_method("pausar_musica", &MusicManager::pausar_musica);
  info.bind_method("continuar_musica", &MusicManager::continuar_musica);
  info.bind_method("conectar_com_casa", &MusicManager::conectar_com_casa);
  info.bind_field("music_playing", &MusicManager::music_playing);
  info.bind_field("first_time_exiting_house", &MusicManager::first_time_exiting_house);
}

void MusicManager::_ready() {
  add_to_group("music_manager");
  // Only this peer's own survivor counts: a remote one leaving a house
  // must not end this peer's music.
  houses_.on_change = [this](bool entered) {
    if (!entered) _on_body_exited_from_house();
  };
}

AudioStreamPlayer* MusicManager::track() const { return get_node<AudioStreamPlayer>(TRACK); }

bool MusicManager::is_fading() const { return tween_ && tween_->is_valid(); }

Routine<> MusicManager::tocar_musica() {
  if (first_time_exiting_house) {
    print("⚠ Música não iniciada - jogador já saiu da casa pela primeira vez");
    co_return;
  }
  AudioStreamPlayer* t = track();
  if (t && !t->is_playing() && !music_playing) {
    print("🎵 Iniciando música do jogo");
    t->set_volume_db(float(volume_normal));
    t->play();
    music_playing = true;
  }
  // Reached even when the track was already playing, so the houses get connected either way.
  co_await get_tree()->wait(0.1);
  conectar_com_casa();
}

void MusicManager::conectar_com_casa() {
  size_t before = houses_.house_count();
  size_t now = houses_.connect_houses(this);
  (void)before;
  for (size_t i = 0; i < now; ++i) print("🎵 Conectado à casa para controle de música");
}

void MusicManager::_on_body_exited_from_house() {
  if (first_time_exiting_house) {
    print("🎵 Jogador saiu da casa novamente (música já parou)");
    return;
  }
  print("🎵 Primeira vez saindo da casa - parando música");
  // Set even when no music plays, so leaving a house before the start keeps tocar_musica from
  // starting the track later.
  first_time_exiting_house = true;
  parar_musica();
}

void MusicManager::parar_musica() {
  AudioStreamPlayer* t = track();
  // A direct call leaves first_time_exiting_house alone, so the track may start again once the
  // fade is over.
  if (!t || !t->is_playing() || !music_playing) return;
  // Two live tweens would both write the volume, and the older one's callback would cut the newer
  // fade short.
  if (tween_) tween_->kill();
  print("🎵 Primeira vez saindo da casa - iniciando fade out da música");
  tween_ = create_tween();
  tween_->tween_property(t, "volume_db", -80.0, fade_out_time).set_trans(TransitionType::SINE).set_ease(EaseType::OUT);
  // Should the track be freed before the callback runs, the reference reads empty and only the
  // flag is cleared.
  Ref<AudioStreamPlayer> ref(t);
  tween_->tween_callback([this, ref] {
    if (AudioStreamPlayer* p = ref.get()) {
      p->stop();
      p->set_volume_db(float(volume_normal));
    }
    music_playing = false;
    print("🎵 Música parada completamente");
  });
}

void MusicManager::pausar_musica() {
  if (AudioStreamPlayer* t = track()) t->set_stream_paused(true);
}

void MusicManager::continuar_musica() {
  if (AudioStreamPlayer* t = track()) t->set_stream_paused(false);
}

}  // namespace game
