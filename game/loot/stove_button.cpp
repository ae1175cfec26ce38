/*
 * Runs the stove's switch, loop sound and fire from state the host decides. A press ends in
 * set_stove_state() on the host, whose sync_stove_state call sets esta_ligado and runs
 * executar_acao_pelo_estado() for fire, sound and slots. Slot signals lead the host to
 * _update_audio_and_broadcast(), which derives a sound from the slots and sends rpc_set_audio.
 * _set_audio() then moves the player from current_sound_type to the new type, by fade or by hard
 * cut. Both fades share volume_tween_, so each start must kill the previous one first.
 */
#include "game/loot/stove_button.h"

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/node_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/audio_stream.h"
#include "engine/io/content.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"
#include "game/loot/stove_slot.h"

namespace game {
using namespace engine;

void StoveButton::_bind_members(ClassInfo& info) {
  // Any peer may ask; only the host's word switches and sounds the stove.
  info.bind_rpc("request_toggle_stove", &StoveButton::request_toggle_stove,
                {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_rpc("sync_stove_state", &StoveButton::sync_stove_state, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
  info.bind_rpc("rpc_set_audio", &StoveButton::rpc_set_audio, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
  info.bind_method("_on_pressed", &StoveButton::_on_pressed);
  info.bind_field("esta_ligado", &StoveButton::esta_ligado);
  info.bind_field("current_sound_type", &StoveButton::current_sound_type);
  info.bind_field("fogo_habilitado", &StoveButton::fogo_habilitado);
}

StoveButton::StoveButton(std::string name) : Button("OFF", std::move(name)) {
  set_toggle_mode(true);
  set_focus_mode(FocusMode::NONE);
  positions_.randomize();
}

StoveButton::~StoveButton() = default;

bool StoveButton::is_dedicated_server() const {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}

bool StoveButton::is_host() const {
  LobbySystem* lobby = get_lobby_system(this);
  return is_dedicated_server() || (lobby && lobby->is_local_player_host());
}

// Climbs to the nearest ancestor holding either marker node. One marker is enough, so the other
// may be absent and callers must still test for it.
Node* StoveButton::stove_root() const {
  for (Node* n = get_parent(); n; n = n->get_parent())
    if (n->has_node("fire_position") || n->has_node(AUDIO_PLAYER)) return n;
  return nullptr;
}

std::vector<StoveSlot*> StoveButton::slots() const {
  std::vector<StoveSlot*> out;
  for (const Ref<StoveSlot>& s : slots_)
    if (StoveSlot* slot = s.get()) out.push_back(slot);
  return out;
}

AudioStreamPlayer2D* StoveButton::audio_player() const { return audio_.get(); }

// Puts the button's look back to esta_ligado, since a toggle button flips its own pressed state
// when clicked.
void StoveButton::set_caption() {
  set_pressed_no_signal(esta_ligado);
  set_text(esta_ligado ? "ON" : "OFF");
}

void StoveButton::_ready() {
  Node* root = stove_root();
  // The map's choice of a fire rides on the stove's own node.
  if (root && root->has_meta("fogo_habilitado"))
    fogo_habilitado = root->get_meta("fogo_habilitado", false).as_bool(false);
  if (root) audio_ = root->get_node<AudioStreamPlayer2D>(AUDIO_PLAYER);
  // A missing slot is passed over wherever the four are visited.
  if (Node* parent = get_parent())
    for (const char* name : SLOT_NAMES)
      if (auto* s = parent->get_node<StoveSlot>(name)) slots_.emplace_back(s);
  set_caption();
  add_to_group("stove");
  pressed.connect(this, &StoveButton::_on_pressed);
  for (StoveSlot* s : slots()) {
    // All six signals share one handler because it ignores which one fired and works out the sound
    // again from the slots' present state.
    for (Signal<>* sig : {&s->cooking_timer_started, &s->cooking_timer_stopped, &s->burning_timer_started,
                          &s->burning_timer_stopped, &s->state_changed_to_burnt, &s->force_audio_update})
      sig->connect(this, &StoveButton::_on_slot_timer_changed);
    print_debug("[StoveButton] Conectado sinais do slot: {}", s->get_name());
  }
  // Silence and "none" go together: the first sound then takes the fade-in path in _set_audio().
  if (AudioStreamPlayer2D* a = audio_player()) a->set_volume_db(SILENCE_DB);
  current_sound_type = "none";
  if (!cooking_sound) print_error("[StoveButton] cooking_sound não atribuído no inspector!");
  if (!burning_sound) print_error("[StoveButton] burning_sound não atribuído no inspector!");
}

void StoveButton::_exit_tree() {
  if (volume_tween_) volume_tween_->kill();
  // The fire hangs under the parent of fire_position, not under this button, so it would not leave
  // along with the button by itself.
  remover_fogo();
  Button::_exit_tree();
}

// --- on and off ---

void StoveButton::_on_pressed() {
  // The caption follows the host's word only.
  set_caption();
  // The host flips the state directly and a client sends a request. With no lobby the id is 0, and
  // a client's press does nothing beyond restoring the caption.
  if (is_host()) {
    set_stove_state(!esta_ligado);
    return;
  }
  LobbySystem* lobby = get_lobby_system(this);
  int64_t host = lobby ? lobby->get_host_id() : 0;
  if (host > 0) rpc_id(int(host), "request_toggle_stove");
}

void StoveButton::request_toggle_stove() {
  // The request carries no wanted state: the host flips whatever it holds on arrival, so two
  // requests in a row end where they began. Peers that are not the host ignore it.
  if (is_host()) set_stove_state(!esta_ligado);
}

void StoveButton::set_stove_state(bool state) {
  print("[StoveButton] set_stove_state: {}", state);
  esta_ligado = state;
  // Only the flag changes above; fire, sound and slots follow when sync_stove_state runs.
  rpc("sync_stove_state", state);
}

void StoveButton::sync_stove_state(bool state) {
  print("[StoveButton] sync_stove_state: {}", state);
  esta_ligado = state;
  set_pressed_no_signal(state);
  executar_acao_pelo_estado();
}

void StoveButton::executar_acao_pelo_estado() {
  if (esta_ligado) {
    instanciar_fogo();
    // The host alone chooses the sound; every peer plays what it sends.
    if (is_host()) _update_audio_and_broadcast();
  } else {
    remover_fogo();
    // The sound goes to "none" before the slots are paused below. Pausing emits timer signals that
    // bring the host back to _update_audio_and_broadcast(), which then finds "none" on both sides
    // and sends nothing more.
    _set_audio("none");
  }
  for (StoveSlot* s : slots()) s->set_stove_active(esta_ligado);
  set_caption();
}

// --- the sound ---

std::string StoveButton::_determine_sound_type() const {
  if (!esta_ligado) return "none";
  std::vector<StoveSlot*> all = slots();
  // Burnt food outranks cooking food: one raw and one burnt item give "burning". A burnt item is
  // never cookable, so a slot raises at most one of the two flags.
  bool filled = false, burning = false, cooking = false;
  for (StoveSlot* s : all) {
    if (s->synced_is_empty) continue;
    filled = true;
    if (s->get_cooking_state() == StoveSlot::CookingState::BURNT) burning = true;
    if (s->is_cookable()) cooking = true;
  }
  if (!filled) return "none";
  if (burning) return "burning";
  return cooking ? "cooking" : "none";
}

void StoveButton::_update_audio_and_broadcast() {
  std::string type = _determine_sound_type();
  AudioStreamPlayer2D* a = audio_player();
  if (type != current_sound_type) {
    print("[StoveButton] Mudança de áudio detectada: {} -> {}", current_sound_type, type);
    rpc("rpc_set_audio", type);
  } else if (type != "none" && a && !a->is_playing() && !is_dedicated_server()) {
    print("[StoveButton] Áudio deveria estar tocando, mas não está. Reiniciando...");
    rpc("rpc_set_audio", type);
  }
}

void StoveButton::_on_slot_timer_changed() {
  print_debug("[StoveButton] _on_slot_timer_changed");
  if (is_host()) _update_audio_and_broadcast();
}

void StoveButton::rpc_set_audio(std::string type) {
  // stream_for() returns the burning sound for anything but "cooking", so unknown names have to
  // stop here. The logged text is cut to 32 characters.
  if (type != "none" && type != "cooking" && type != "burning") {
    print_warning("[StoveButton] rpc_set_audio recusado: tipo \"{}\"", type.substr(0, 32));
    return;
  }
  _set_audio(std::move(type));
}

const std::shared_ptr<AudioStream>& StoveButton::stream_for(const std::string& type) const {
  return type == "cooking" ? cooking_sound : burning_sound;
}

double StoveButton::random_start(const AudioStream& stream) {
  double length = stream.get_length();
  // A stream that reports no positive length gets a start between 0 and 1.
  return positions_.randf_range(0.0, length > 0 ? length : 1.0);
}

// Returns true only once playback has begun. Callers record current_sound_type even on false, so a
// peer that plays nothing still tracks the host's choice.
bool StoveButton::start_sound(const std::string& type, float volume_db) {
  // A dedicated server plays nothing.
  if (is_dedicated_server()) return false;
  AudioStreamPlayer2D* a = audio_player();
  const std::shared_ptr<AudioStream>& stream = stream_for(type);
  if (!stream) {
    print_error("[StoveButton] Stream de áudio não definido para {}", type);
    return false;
  }
  if (!a) return false;
  double from = random_start(*stream);
  a->set_stream(stream);
  a->set_volume_db(volume_db);
  a->play(from);
  print_debug("[StoveButton] Áudio iniciado: {} {}", type, from);
  return true;
}

void StoveButton::_set_audio(std::string type) {
  // A sound call that arrives after the stove went off is turned into "none", so it cannot start a
  // loop on a cold stove.
  if (!esta_ligado) type = "none";
  if (type == current_sound_type) {
    if (type != "none") attach_loop();
    return;
  }
  print("[StoveButton] _set_audio: {} (atual {})", type, current_sound_type);
  if (type == "none") {
    _fade_out_and_stop();
    // The loop handler comes off as the fade begins, so a track that ends during the fade is not
    // started again.
    detach_loop();
    current_sound_type = "none";
    return;
  }
  if (current_sound_type != "none") {
    print("[StoveButton] Transição instantânea: {} -> {}", current_sound_type, type);
    // A running fade would keep changing the volume, and a fade-out would stop the player at its
    // end, so it goes before the hard cut.
    if (volume_tween_) volume_tween_->kill();
    if (AudioStreamPlayer2D* a = audio_player()) {
      a->stop();
      a->set_volume_db(SILENCE_DB);
    }
    start_sound(type, target_volume_db);
    detach_loop();
    attach_loop();
    current_sound_type = type;
    return;
  }
  print("[StoveButton] Transição com fade (ligar/desligar)");
  // current_sound_type is "none" here, yet the player may still be fading from a recent
  // switch-off. That fade starts over with the full fade_out_time, the same time
  // start_after_pause() waits.
  _fade_out_and_stop();
  start_after_pause(type).is_valid();
}

// Takes the type by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
Routine<> StoveButton::start_after_pause(std::string type) {
  co_await get_tree()->wait(fade_out_time);
  // current_sound_type stays "none" during the wait, so further slot signals can queue more starts
  // of the same type. The first to wake records the type and the rest leave here. A stove switched
  // off meanwhile starts nothing.
  if (!esta_ligado || current_sound_type == type) co_return;
  if (start_sound(type, SILENCE_DB)) {
    if (volume_tween_) volume_tween_->kill();
    if (AudioStreamPlayer2D* a = audio_player()) {
      volume_tween_ = create_tween();
      // With the default times, a cold stove is silent for 3 seconds and then rises from -80 dB to
      // -10 dB over 2, reaching full volume 5 seconds after the call.
      volume_tween_->tween_property(a, "volume_db", double(target_volume_db), fade_in_time);
    }
    print("[StoveButton] Fade-in iniciado para: {}", type);
  }
  detach_loop();
  attach_loop();
  current_sound_type = type;
}

void StoveButton::_fade_out_and_stop() {
  AudioStreamPlayer2D* a = audio_player();
  // With nothing playing no tween is made, and any existing tween is left alone.
  if (!a || !a->is_playing()) return;
  if (volume_tween_) volume_tween_->kill();
  volume_tween_ = create_tween();
  volume_tween_->tween_property(a, "volume_db", double(SILENCE_DB), fade_out_time);
  // The callback holds a Ref and asks it again at the end, since the player may be gone by then.
  Ref<AudioStreamPlayer2D> player(a);
  // A later start kills this tween, and then nothing is stopped.
  volume_tween_->tween_callback([player] {
    if (AudioStreamPlayer2D* p = player.get()) p->stop();
    print("[StoveButton] Fade-out concluído e parado");
  });
}

// Makes the loop by playing again from a new random position whenever the track ends. The stream
// must still be the one for current_sound_type; otherwise the end is ignored.
void StoveButton::_on_audio_finished() {
  AudioStreamPlayer2D* a = audio_player();
  if (!esta_ligado || current_sound_type == "none" || !a || a->get_stream() != stream_for(current_sound_type))
    return;
  double from = random_start(*a->get_stream());
  a->play(from);
  print_debug("[StoveButton] Loop reiniciado para {} {}", current_sound_type, from);
}

void StoveButton::attach_loop() {
  AudioStreamPlayer2D* a = audio_player();
  // The flag prevents a second connection, which would restart the track twice per ending. Without
  // a player it stays false, so a later call can still connect.
  if (loop_attached_ || !a) return;
  a->finished.connect(this, &StoveButton::_on_audio_finished);
  loop_attached_ = true;
  print_debug("[StoveButton] Loop conectado para: {}", current_sound_type);
}

void StoveButton::detach_loop() {
  if (AudioStreamPlayer2D* a = audio_player()) a->finished.disconnect(this, &StoveButton::_on_audio_finished);
  loop_attached_ = false;
  print_debug("[StoveButton] Loop desconectado");
}

// --- the fire ---

void StoveButton::instanciar_fogo() {
  if (!fogo_habilitado) {
    print_debug("[StoveButton] Fogo desativado (fogo_habilitado = false), pulando instância");
    return;
  }
  // One fire at a time: a repeated "on" state keeps the existing one.
  if (fire_.get()) return;
  Node* root = stove_root();
  auto* at = root ? root->get_node<Node2D>("fire_position") : nullptr;
  if (!at) {
    print_error("fire_position não encontrado!");
    return;
  }
  if (!content().has_scene(FIRE_SCENE)) {
    print_warning("[StoveButton] cena de fogo \"{}\" não existe: o fogão liga sem fogo", FIRE_SCENE);
    return;
  }
  std::unique_ptr<Node> scene = get_tree()->instantiate(FIRE_SCENE);
  if (!scene) return;
  // The marker's local position can be copied as it is because the fire is added under the
  // marker's own parent.
  if (auto* f2 = dynamic_cast<Node2D*>(scene.get())) f2->set_position(at->get_position());
  Node* parent = at->get_parent();
  fire_ = parent->add_child_node(std::move(scene));
  print("[StoveButton] Fogo instanciado");
}

void StoveButton::remover_fogo() {
  Node* f = fire_.get();
  if (!f) return;
  f->queue_free();
  // queue_free() defers the deletion, so the reference is dropped now; switching on again at once
  // then builds a new fire.
  fire_.reset();
  print("[StoveButton] Fogo removido");
}

}  // namespace game
