#pragma once

#include <memory>

#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "game/environment/house_presence.h"

namespace engine {
class AudioStreamPlayer;
class Tween;
}  // namespace engine

namespace game {

// "MusicManager": plays the match's track and closes it for good, with a
// long fade, the first time this peer's survivor walks out of a house.
// Each peer runs its own; another survivor's steps never end this one's.
class MusicManager : public engine::Node {
  HT_OBJECT(MusicManager, engine::Node)
 public:
  static constexpr const char* TRACK = "music_track";
  MusicManager();
  static void _bind_members(engine::ClassInfo& info);

  double fade_out_time = 50.0;
  double volume_normal = -26.0;
  bool first_time_exiting_house = false;
  bool music_playing = false;

  engine::Routine<> tocar_musica();
  void parar_musica();
  void pausar_musica();
  void continuar_musica();
  void conectar_com_casa();
  void _on_body_exited_from_house();

  engine::AudioStreamPlayer* track() const;
  bool is_fading() const;
  void _ready() override;

 private:
  std::shared_ptr<engine::Tween> tween_;
  HousePresence houses_;
};

}  // namespace game
