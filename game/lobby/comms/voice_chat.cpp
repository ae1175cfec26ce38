/*
 * Records the local survivor's voice while push-to-talk is held, sends it in packets to the other
 * peers, and plays packets that arrive from them. On the owner's copy a press starts the
 * microphone, _physics_process() moves captured blocks through the gate into send_buffer, and the
 * timer or the release empties that buffer through send_recording(). play_voice() is the receiving
 * side: it drops repeats, finds the sender's body and feeds a generator stream placed on it. The
 * lobby's mode and the state of the capture bus together decide voice_enabled, without which no
 * recording starts.
 */
#include "game/lobby/comms/voice_chat.h"

#include "engine/audio/audio_effect_capture.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_generator.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/canvas_item.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "game/core/game_mode.h"
#include "game/lobby/comms/speaker.h"
#include "game/lobby/comms/voice_manager.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

VoiceChat::VoiceChat() : Node(NODE_NAME) {}
VoiceChat::~VoiceChat() = default;

void VoiceChat::_bind_members(ClassInfo& info) {
  info.bind_method("play_voice", &VoiceChat::play_voice);
  info.bind_method("indicate_speaking", &VoiceChat::indicate_speaking);
  info.bind_method("_on_touch_screen_button_6_pressed", &VoiceChat::_on_touch_screen_button_6_pressed);
  info.bind_method("_on_touch_screen_button_6_released", &VoiceChat::_on_touch_screen_button_6_released);
  info.bind_method("_on_send_recording_timer_timeout", &VoiceChat::_on_send_recording_timer_timeout);
  info.bind_field("recording", &VoiceChat::recording);
  info.bind_field("voice_enabled", &VoiceChat::voice_enabled);
}

std::unique_ptr<VoiceChat> VoiceChat::build() {
  auto voice = std::make_unique<VoiceChat>();
  auto* timer = voice->create_child<Timer>(SEND_INTERVAL, false, false);
  timer->set_name("send_recording_timer");
  // Connected here for a timer made by build(). _ready() connects the timeout only for a timer it
  // had to create, so a tick is not handled twice.
  timer->timeout.connect(voice.get(), &VoiceChat::_on_send_recording_timer_timeout);
  return voice;
}

Node* VoiceChat::player_node() const { return dynamic_cast<Node*>(Speaker::owning(get_parent())); }

bool VoiceChat::player_can_talk() const {
  Speaker* s = Speaker::owning(get_parent());
  return s && s->can_talk();
}

CanvasItem* VoiceChat::talk_button() const {
  Node* p = player_node();
  return p ? dynamic_cast<CanvasItem*>(p->get_node_or_null(TALK_BUTTON)) : nullptr;
}

// The icon is looked up under the direct parent, while the talk button is looked up from the
// owning speaker, which may sit higher in the tree.
CanvasItem* VoiceChat::icon() const {
  return get_parent() ? dynamic_cast<CanvasItem*>(get_parent()->get_node_or_null(ICON)) : nullptr;
}

void VoiceChat::show_icon(bool on) {
  if (CanvasItem* i = icon()) i->set_visible(on);
}

void VoiceChat::_ready() {
  add_to_group("player");
  add_to_group("voice_chat");
  add_to_group("local_player");
  MultiplayerApi* mp = get_multiplayer();
  local_player_id = mp ? mp->get_unique_id() : 0;
  show_icon(false);
  // Stays off until the owner's setup below is finished, so the copies of other survivors and a
  // dedicated server do not poll the talk key.
  set_physics_process(false);
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  // A dedicated server has no one to speak for: no microphone, no voice.
  if (mode && mode->is_server) {
    set_process(false);
    return;
  }
  set_process(true);
  owner_ = is_multiplayer_authority();
  // Only the owner's copy records; the copies of other survivors only play.
  if (!owner_) return;
  timer_ = get_node<Timer>("send_recording_timer");
  if (!timer_) {
    auto* t = create_child<Timer>(SEND_INTERVAL, false, false);
    t->set_name("send_recording_timer");
    t->timeout.connect(this, &VoiceChat::_on_send_recording_timer_timeout);
    timer_ = t;
  }
  // Must come before apply_mode(), which copies _game_ready into voice_enabled; in the other order
  // voice would stay off until the lobby next changed.
  if (setup_capture()) {
    _game_ready = true;
    print("🎤 Voz pronta no peer: {}", local_player_id);
  }
  LobbySystem* lobby = get_lobby_system(this);
  // Without a lobby the mode counts as TEXT_ONLY, so voice is off.
  apply_mode(lobby ? lobby->get_lobby_communication_mode() : TEXT_ONLY);
  if (Timer* t = timer_.get()) {
    t->set_wait_time(SEND_INTERVAL);
    t->set_one_shot(false);
  }
  if (lobby)
    lobby->signal_lobby_changed.connect(this, [this](const Variant&) {
      LobbySystem* l = get_lobby_system(this);
      apply_mode(l ? l->get_lobby_communication_mode() : TEXT_ONLY);
    });
  set_physics_process(true);
  if (_game_ready) {
    print("🎤 Microfone pronto! SAMPLE_RATE fixo: {}", SAMPLE_RATE);
    print("🔇 Noise gate ativo — threshold RMS: {}", VoiceGate::THRESHOLD);
  }
}

// Adds the microphone player without starting it, then looks for the capture effect that reads its
// sound. The effect must be the last one on the bus "Capture": with three effects, index 2 is
// taken. On failure the player node stays, but _game_ready remains false and recording cannot
// start.
bool VoiceChat::setup_capture() {
  auto mic = std::make_unique<AudioStreamPlayer>("MicPlayer");
  mic->set_stream(std::make_shared<AudioStreamMicrophone>());
  mic->set_bus("Capture");
  mic->set_pitch_scale(1.0f);
  mic_player_ = add_child(std::move(mic));
  print("🎤 Microfone configurado e DESLIGADO até o push-to-talk.");
  AudioServer* server = AudioServer::of(this);
  int bus = server ? server->get_bus_index("Capture") : -1;
  if (bus < 0) {
    print_error("Voice: Bus 'Capture' não encontrado.");
    return false;
  }
  int count = server->get_bus_effect_count(bus);
  if (count == 0) {
    print_error("Voice: Bus 'Capture' não tem nenhum efeito.");
    return false;
  }
  effect_capture = std::dynamic_pointer_cast<AudioEffectCapture>(server->get_bus_effect(bus, count - 1));
  if (!effect_capture) {
    print_error("Voice: o último efeito do bus 'Capture' deve ser o AudioEffectCapture.");
    return false;
  }
  effect_capture->set_buffer_length(1.0);
  // Drops whatever the effect had gathered before this node began using it.
  effect_capture->clear_buffer();
  return true;
}

// Leaving the tree ends a recording without sending what was still in the buffer.
void VoiceChat::_exit_tree() {
  recording = false;
  if (Timer* t = timer_.get()) t->stop();
  stop_microphone();
}

void VoiceChat::apply_mode(int64_t mode) {
  if (mode == TEXT_ONLY) {
    voice_enabled = false;
    // Ends a running recording the usual way, so its timer, microphone and icon are all reset. The
    // handler tests recording and not voice_enabled, so it still works after the flag was cleared.
    if (recording) _on_touch_screen_button_6_released();
    if (CanvasItem* b = talk_button()) b->set_visible(false);
    show_icon(false);
    if (AudioStreamPlayer* mic = mic_player_.get(); mic && mic->is_playing()) {
      mic->stop();
      print("🎤 Microfone desativado (modo TEXT_ONLY).");
    }
    return;
  }
  if (CanvasItem* b = talk_button()) b->set_visible(true);
  // A mode that allows voice is not enough: if the capture setup failed, voice stays off although
  // the button shows.
  voice_enabled = _game_ready;
}

void VoiceChat::_on_touch_screen_button_6_pressed() {
  // The key and the on-screen button may both report one press.
  if (recording || !owner_ || !voice_enabled || !player_can_talk()) return;
  if (AudioStreamPlayer* mic = mic_player_.get(); mic && !mic->is_playing()) mic->play();
  // Both buffers and the gate start afresh, so the first packet holds nothing left over from an
  // earlier press.
  send_buffer.clear();
  if (effect_capture) effect_capture->clear_buffer();
  gate_.reset();
  recording = true;
  if (Timer* t = timer_.get()) t->start(SEND_INTERVAL);
  show_icon(true);
  print("🎙️ Gravando (botão 6 pressionado)...");
}

void VoiceChat::_on_touch_screen_button_6_released() {
  if (!recording) return;
  // Cleared first, so a second report of the same release returns at the check above.
  recording = false;
  if (Timer* t = timer_.get()) t->stop();
  // A survivor that died or fainted while holding the button says nothing more.
  if (player_can_talk()) send_recording();
  // Needed when the survivor can no longer talk: send_recording() was skipped, and the unsent
  // frames must not linger.
  send_buffer.clear();
  stop_microphone();
  show_icon(false);
  print("🔇 Parou de gravar (botão 6 solto)");
}

void VoiceChat::stop_microphone() {
  if (AudioStreamPlayer* mic = mic_player_.get()) mic->stop();
}

// The key is polled before the capture is read, so a recording that starts or ends in this step is
// already taken into account below.
void VoiceChat::_physics_process(double) {
  if (!owner_) return;
  if (Input* input = Input::of(this)) {
    if (input->is_action_just_pressed("push_to_talk")) _on_touch_screen_button_6_pressed();
    if (input->is_action_just_released("push_to_talk")) _on_touch_screen_button_6_released();
  }
  if (!recording || !voice_enabled || !effect_capture) return;
  // A part block is left in the effect until enough frames have come. One step reads at most one
  // block.
  if (effect_capture->get_frames_available() < FRAMES_PER_READ) return;
  std::vector<Vector2> block = effect_capture->get_buffer(FRAMES_PER_READ);
  // A block the gate refuses is dropped, so silence takes no room in the packet.
  if (gate_.take(block)) send_buffer.insert(send_buffer.end(), block.begin(), block.end());
}

// With nothing kept by the gate since the last tick, no packet goes out. If the survivor died or
// fainted meanwhile, the gathered sound is thrown away.
void VoiceChat::_on_send_recording_timer_timeout() {
  if (!recording || send_buffer.empty()) return;
  if (!player_can_talk()) {
    send_buffer.clear();
    return;
  }
  send_recording();
}

// Packs the buffer once and sends the same packet to the peers found through their bodies. In each
// way out the buffer is left empty, so no frame is sent twice.
void VoiceChat::send_recording() {
  if (send_buffer.empty()) return;
  VoiceManager* manager = VoiceManager::find(this);
  if (!manager) {
    print_error("Voice: VoiceManager não encontrado.");
    send_buffer.clear();
    return;
  }
  // The random id lets a receiver recognise the same packet arriving again. packet_ is a member
  // that is filled anew each time.
  VoicePacket::pack_into(int32_t(get_tree()->rng().randi()), send_buffer, packet_);
  const auto frames = int64_t(send_buffer.size());
  for (Node* body : get_tree()->get_nodes_in_group("player_body")) {
    int authority = body->get_multiplayer_authority();
    // Skips this peer's own body, and bodies about to be deleted.
    if (authority != local_player_id && !body->is_queued_for_deletion())
      manager->send_voice_to_peer(authority, local_player_id, packet_, frames);
  }
  send_buffer.clear();
}

// Counts down the icon lit by indicate_speaking(). While no countdown runs it returns at once, so
// it does not hide the icon that a recording in progress has lit.
void VoiceChat::_process(double delta) {
  if (_speaking_timeout <= 0) return;
  _speaking_timeout -= delta;
  if (_speaking_timeout <= 0) {
    _speaking_timeout = 0;
    show_icon(false);
  }
}

void VoiceChat::indicate_speaking() {
  show_icon(true);
  // Sets the time again and does not add to it: the icon stays lit while packets keep coming and
  // goes out SPEAKING_DURATION after the last.
  _speaking_timeout = SPEAKING_DURATION;
}

bool VoiceChat::is_speaking_icon_shown() const {
  CanvasItem* i = icon();
  return i && i->is_visible();
}

int64_t VoiceChat::frames_pushed(int64_t sender) const {
  auto it = frames_pushed_.find(sender);
  return it == frames_pushed_.end() ? 0 : it->second;
}

// The group member may be an outer node with a child "player_body" inside; the inner one is
// preferred, as the voice player is attached to what is returned. Null means the peer has no live
// body here.
Node* VoiceChat::body_of(int64_t peer) const {
  for (Node* body : get_tree()->get_nodes_in_group("player_body"))
    if (body->get_multiplayer_authority() == peer && !body->is_queued_for_deletion()) {
      if (Node* inner = body->get_node_or_null("player_body")) return inner;
      return body;
    }
  return nullptr;
}

// Each key has its own throttle, so a flood of one warning does not silence another. The number
// held back is reported before the next line is let through.
void VoiceChat::warn(const char* key, const std::string& line) {
  double now = get_tree() ? get_tree()->get_time() : 0.0;
  LogThrottle& t = warnings_[key];
  if (uint64_t held = t.take_held_back(now)) print_warning("Voice: mais {} avisos iguais", held);
  if (t.allow(now)) print_warning("{}", line);
}

// Takes a packet from check to sound in a fixed order: id, body, player, stream, playback, frames.
// A failure at any step ends the call, and the packet is not kept for later.
void VoiceChat::play_voice(int64_t sender, const PackedByteArray& packet, int64_t) {
  if (sender == local_player_id || packet.empty()) return;
  int32_t id = 0;
  if (!VoicePacket::read_id(packet, id)) return;
  auto last = last_packet_id_.find(sender);
  // Compares with the sender's last id alone: 5, 5 drops the second, while 5, 6, 5 plays all
  // three. The ids are random, so a smaller one does not mean an older packet.
  if (last != last_packet_id_.end() && last->second == id) {
    print_debug("Voice: pacote {} repetido de {}, ignorado", id, sender);
    return;
  }
  last_packet_id_[sender] = id;
  Node* body = body_of(sender);
  if (!body) return warn("body", "Voice: Jogador remoto não encontrado para espacialização.");
  auto* player = dynamic_cast<AudioStreamPlayer2D*>(body->get_node_or_null(VOICE_PLAYER));
  // Made once under the sender's body and found by name afterwards, so the voice moves with that
  // body.
  if (!player) player = body->create_child<AudioStreamPlayer2D>(VOICE_PLAYER);
  auto* stream = dynamic_cast<AudioStreamGenerator*>(player->get_stream().get());
  // A missing stream, one of another type or one with another mix rate is replaced; otherwise the
  // sender's stream is kept from packet to packet.
  if (!stream || stream->get_mix_rate() != SAMPLE_RATE) {
    if (stream) player->stop();
    auto generator = std::make_shared<AudioStreamGenerator>();
    generator->set_mix_rate(SAMPLE_RATE);
    // Room for half a second of sound; frames beyond it are dropped by the push below, which
    // bounds how far playback can lag.
    generator->set_buffer_length(0.5);
    player->set_stream(generator);
    player->set_bus("VoiceOutput");
    player->set_position(Vector2());
    player->set_max_distance(max_hear_distance);
    player->set_attenuation(attenuation);
    player->set_pitch_scale(1.0f);
    player->play();
    // The remembered playback belonged to the stream just replaced, so it is forgotten.
    playback_map_.erase(sender);
  } else if (!player->is_playing()) {
    player->play();
  }
  std::shared_ptr<AudioStreamGeneratorPlayback> playback = playback_map_[sender].lock();
  // The map holds weak references, so an entry may have expired. The player may also have a new
  // playback after starting again; pushing into the old one would not be heard.
  if (!playback || playback != player->get_stream_playback()) {
    playback = player->get_stream_playback();
    playback_map_[sender] = playback;
  }
  if (!playback) return (void)print_error("Voice: Falha ao obter playback do gerador.");
  VoicePacket::Contents c = VoicePacket::unpack(packet);
  if (c.has_header && c.sample_rate != SAMPLE_RATE && !c.frames.empty())
    warn("rate", fmt::format("Voice: Taxa do remetente ({}) difere da local ({}) — pitch pode variar.", c.sample_rate,
                             SAMPLE_RATE));
  if (c.frames.empty()) return;
  int took = playback->push_buffer(c.frames);
  // Counts the frames accepted, not those received: if 4000 are offered and 3000 fit, 3000 are
  // added and the warning reports 1000 dropped.
  frames_pushed_[sender] += took;
  if (took < int(c.frames.size()))
    warn("full", fmt::format("Voice: Buffer cheio, {} quadros descartados.", int(c.frames.size()) - took));
  // The icon is lit on the voice node under the sender's body, which need not be this one.
  if (auto* speaker_voice = dynamic_cast<VoiceChat*>(body->get_node_or_null(NODE_NAME)))
    speaker_voice->indicate_speaking();
}

}  // namespace game
