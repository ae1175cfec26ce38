#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"

namespace engine {
class AudioStream;
class AudioStreamPlayer2D;
class Tween;
}  // namespace engine

namespace game {

class StoveSlot;

// A stove's power button, beside its four cooking slots. The host keeps the
// on/off state: a client asks it to toggle, and it sends the new state to
// every peer. While the stove is on its slots cook, a "cooking" or
// "burning" loop plays at the stove (the host chooses which and tells every
// peer), and, where the map asks for it, a fire burns at the stove.
class StoveButton : public engine::Button {
  HT_OBJECT(StoveButton, engine::Button)
 public:
  static constexpr const char* FIRE_SCENE = "fire/fire";
  static constexpr const char* AUDIO_PLAYER = "AudioStreamPlayer2D";
  static constexpr float SILENCE_DB = -80.0f;
  static constexpr const char* SLOT_NAMES[4] = {"stove_slot", "stove_slot2", "stove_slot3", "stove_slot4"};

  explicit StoveButton(std::string name = "stove_button");
  ~StoveButton() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;

  bool esta_ligado = false;
  std::string current_sound_type = "none";
  // Settings of the stove scene (and of the map, for the fire).
  bool fogo_habilitado = false;
  std::shared_ptr<engine::AudioStream> cooking_sound, burning_sound;
  double fade_in_time = 2.0;
  double fade_out_time = 3.0;
  float target_volume_db = -10.0f;

  void _on_pressed();
  // Remote calls.
  void request_toggle_stove();
  void sync_stove_state(bool state);
  void rpc_set_audio(std::string sound_type);
  // On the host.
  void set_stove_state(bool state);

  void executar_acao_pelo_estado();
  std::string _determine_sound_type() const;
  void _update_audio_and_broadcast();
  void _set_audio(std::string sound_type);
  void _fade_out_and_stop();
  void _on_audio_finished();
  void instanciar_fogo();
  void remover_fogo();
  void _on_slot_timer_changed();

  std::vector<StoveSlot*> slots() const;
  engine::AudioStreamPlayer2D* audio_player() const;
  engine::Node* fire() const { return fire_.get(); }
  bool is_host() const;
  bool is_dedicated_server() const;

 private:
  engine::Node* stove_root() const;
  void set_caption();
  const std::shared_ptr<engine::AudioStream>& stream_for(const std::string& type) const;
  double random_start(const engine::AudioStream& stream);
  bool start_sound(const std::string& type, float volume_db);
  engine::Routine<> start_after_pause(std::string type);
  void attach_loop();
  void detach_loop();
  engine::Ref<engine::Node> fire_;
  std::vector<engine::Ref<StoveSlot>> slots_;
  engine::Ref<engine::AudioStreamPlayer2D> audio_;
  std::shared_ptr<engine::Tween> volume_tween_;
  bool loop_attached_ = false;
  // Start positions of the loops: a generator of its own, not the tree's.
  engine::RandomNumberGenerator positions_;
};

}  // namespace game
