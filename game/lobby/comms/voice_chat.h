#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/variant.h"
#include "engine/net/net_log.h"
#include "game/lobby/comms/voice_packet.h"

namespace engine {
class AudioEffectCapture;
class AudioStreamGeneratorPlayback;
class AudioStreamPlayer;
class AudioStreamPlayer2D;
class CanvasItem;
class Timer;
}  // namespace engine

namespace game {

class Speaker;

// Push-to-talk voice, one node "VoiceChat" under every survivor's body (the
// local one and the copies of the others). On the owner's copy, holding
// push-to-talk records the microphone (the bus "Capture"), keeps the loud
// blocks and a short hold after them, and sends them every 0.03 s to the
// peer of every other survivor. A packet that arrives plays from the
// speaker's body on its own positional player "VoicePlayer" (so the body's
// other sounds never cut speech), up to 500 units away, and shows the
// speaking icon above that survivor. Text-only lobbies switch it off.
class VoiceChat : public engine::Node {
  HT_OBJECT(VoiceChat, engine::Node)
 public:
  enum CommMode : int64_t { TEXT_ONLY = 0, TEXT_AND_VOICE = 1, VOICE_ONLY = 2 };
  static constexpr int SAMPLE_RATE = 44100;
  static constexpr int FRAMES_PER_READ = 1024;
  static constexpr double SEND_INTERVAL = 0.03;
  static constexpr double SPEAKING_DURATION = 0.5;
  static constexpr const char* NODE_NAME = "VoiceChat";
  static constexpr const char* VOICE_PLAYER = "VoicePlayer";
  static constexpr const char* TALK_BUTTON = "ui/button_container/push_to_talk";
  static constexpr const char* ICON = "progress_bar/voip_texture";
  float max_hear_distance = 500.0f;
  float attenuation = 1.5f;

  VoiceChat();
  ~VoiceChat() override;
  static void _bind_members(engine::ClassInfo& info);
  // The node with its send timer.
  static std::unique_ptr<VoiceChat> build();

  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _process(double delta) override;

  // One packet from `sender_peer_id`, played from that survivor's body.
  void play_voice(int64_t sender_peer_id, const engine::PackedByteArray& packet, int64_t frame_count);
  // Shows this survivor's speaking icon for SPEAKING_DURATION.
  void indicate_speaking();
  // Push-to-talk, from the HUD's talk button and the "push_to_talk" action.
  void _on_touch_screen_button_6_pressed();
  void _on_touch_screen_button_6_released();
  void _on_send_recording_timer_timeout();
  // The lobby's mode in force: the talk button and whether talking is allowed.
  void apply_mode(int64_t mode);

  int64_t local_player_id = 0;
  bool recording = false;
  bool voice_enabled = false;
  bool _game_ready = false;
  double _speaking_timeout = 0;
  std::vector<engine::Vector2> send_buffer;
  std::shared_ptr<engine::AudioEffectCapture> effect_capture;

  // Frames handed to this peer's players for each sender (tests, reports).
  int64_t frames_pushed(int64_t sender) const;
  bool is_speaking_icon_shown() const;

 private:
  bool setup_capture();
  bool player_can_talk() const;
  engine::Node* player_node() const;
  engine::CanvasItem* talk_button() const;
  engine::CanvasItem* icon() const;
  void show_icon(bool on);
  void stop_microphone();
  void send_recording();
  void warn(const char* key, const std::string& line);
  engine::Node* body_of(int64_t peer) const;

  VoiceGate gate_;
  engine::PackedByteArray packet_;
  engine::Ref<engine::AudioStreamPlayer> mic_player_;
  engine::Ref<engine::Timer> timer_;
  std::map<int64_t, std::weak_ptr<engine::AudioStreamGeneratorPlayback>> playback_map_;
  std::map<int64_t, int32_t> last_packet_id_;
  std::map<int64_t, int64_t> frames_pushed_;
  std::map<std::string, engine::LogThrottle> warnings_;
  bool owner_ = false;
};

}  // namespace game
