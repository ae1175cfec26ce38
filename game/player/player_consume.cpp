// What other peers see of a survivor's timed use (eating, drinking, applying
// medicine): the bar over the character and the eating or drinking loop on
// its body. The owner sends these; the copies elsewhere show them.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/silhouette.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/io/texture.h"
#include "engine/ui/progress_bar.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
constexpr RpcConfig OWNER_FAST{RpcCaller::AUTHORITY, false, RpcTransfer::UNRELIABLE};
// The longest timed use a peer may announce (every use takes 5 s).
constexpr double MAX_USE_SECONDS = 30.0;
}  // namespace

void Player::_bind_consume(ClassInfo& info) {
  info.bind_rpc("rpc_sync_consume_start", &Player::rpc_sync_consume_start, OWNER_LOCAL);
  info.bind_rpc("rpc_sync_consume_progress", &Player::rpc_sync_consume_progress, OWNER_FAST);
  info.bind_rpc("rpc_sync_consume_cancel", &Player::rpc_sync_consume_cancel, OWNER_LOCAL);
  info.bind_rpc("rpc_sync_consume_complete", &Player::rpc_sync_consume_complete, OWNER_LOCAL);
  info.bind_rpc("rpc_sync_vbox_size", &Player::rpc_sync_vbox_size, OWNER_LOCAL);
  info.bind_rpc("rpc_play_eat_sound", &Player::rpc_play_eat_sound, OWNER_LOCAL);
  info.bind_rpc("rpc_play_drinking_sound", &Player::rpc_play_drinking_sound, OWNER_LOCAL);
  info.bind_rpc("rpc_stop_eat_sound", &Player::rpc_stop_eat_sound, OWNER_LOCAL);
  info.bind_rpc("rpc_stop_drinking_sound", &Player::rpc_stop_drinking_sound, OWNER_LOCAL);
}

bool Player::shows_mirror() const {
  // The owner runs the use itself; a dedicated server draws nothing.
  return !is_dedicated_server() && !is_owner();
}

TextureProgressBar* Player::progress_bar_node() const { return texture_progress_bar_.get(); }

void Player::rpc_sync_consume_start(std::string texture_path, double duration) {
  if (!shows_mirror() || !from_owner("rpc_sync_consume_start")) return;
  TextureProgressBar* bar = progress_bar_node();
  if (!bar) return;
  // Only an item's own picture, never a path a peer makes up.
  auto picture = content().load_known_texture(texture_path);
  if (!picture || !std::isfinite(duration)) {
    print_warning("[Player] rpc_sync_consume_start recusado: \"{}\"", texture_path);
    return;
  }
  duration = std::clamp(duration, 0.0, MAX_USE_SECONDS);
  if (remote_bar_tween_) remote_bar_tween_->kill();
  bar->texture_under = make_silhouette(*picture, Color(0, 0, 0, 1));
  bar->texture_progress = picture;
  bar->texture_over.reset();
  place_use_bar(bar, picture->get_size());
  bar->set_value(0);
  bar->set_visible(true);
  remote_bar_tween_ = create_tween();
  remote_bar_tween_->tween_property(bar, "value", 100.0, duration);
}

void Player::rpc_sync_consume_progress(double value) {
  if (!shows_mirror() || !std::isfinite(value)) return;
  if (TextureProgressBar* bar = progress_bar_node()) bar->set_value(std::clamp(value, 0.0, 100.0));
}

void Player::hide_use_bar() {
  if (remote_bar_tween_) remote_bar_tween_->kill();
  remote_bar_tween_.reset();
  if (TextureProgressBar* bar = progress_bar_node()) {
    bar->set_visible(false);
    bar->set_value(0);
    bar->texture_under.reset();
    bar->texture_progress.reset();
  }
}

void Player::rpc_sync_consume_cancel() {
  if (shows_mirror() && from_owner("rpc_sync_consume_cancel")) hide_use_bar();
}
void Player::rpc_sync_consume_complete() {
  if (shows_mirror() && from_owner("rpc_sync_consume_complete")) hide_use_bar();
}

void Player::set_progress_box_size(bool expanded) {
  if (auto* box = get_node<Control>("body/progress_bar/box"))
    box->set_custom_minimum_size(Vector2(64, expanded ? 132 : 192));
}

void Player::rpc_sync_vbox_size(bool expanded) {
  if (shows_mirror() && from_owner("rpc_sync_vbox_size")) set_progress_box_size(expanded);
}

void Player::play_use_loop(const char* sound, double offset) {
  auto* source = get_node<AudioStreamPlayer>(std::string("sounds/") + sound);
  auto* voice = get_node<AudioStreamPlayer2D>("body/audio_stream_player_2d");
  if (!source || !voice || !source->get_stream() || !std::isfinite(offset)) return;
  std::shared_ptr<AudioStream> stream = source->get_stream();
  stream->set_loop(true);
  voice->set_stream(stream);
  voice->play(std::clamp(offset, 0.0, stream->get_length()));
}

void Player::stop_use_loop(const char* sound) {
  auto* source = get_node<AudioStreamPlayer>(std::string("sounds/") + sound);
  auto* voice = get_node<AudioStreamPlayer2D>("body/audio_stream_player_2d");
  if (source && voice && voice->is_playing() && voice->get_stream() == source->get_stream()) voice->stop();
}

void Player::rpc_play_eat_sound(double offset) {
  if (shows_mirror() && from_owner("rpc_play_eat_sound")) play_use_loop("Eat", offset);
}
void Player::rpc_play_drinking_sound(double offset) {
  if (shows_mirror() && from_owner("rpc_play_drinking_sound")) play_use_loop("Drinking", offset);
}
void Player::rpc_stop_eat_sound() {
  if (shows_mirror() && from_owner("rpc_stop_eat_sound")) stop_use_loop("Eat");
}
void Player::rpc_stop_drinking_sound() {
  if (shows_mirror() && from_owner("rpc_stop_drinking_sound")) stop_use_loop("Drinking");
}

void Player::place_use_bar(TextureProgressBar* bar, Vector2i picture) {
  // Centred over the head, at the picture's own size.
  Vector2 size(float(std::max(1, picture.x)), float(std::max(1, picture.y)));
  bar->set_size(size);
  bar->set_position(Vector2(-size.x / 2, -size.y - 4));
}

}  // namespace game
