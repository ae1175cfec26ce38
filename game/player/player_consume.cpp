// What other peers see of a survivor's timed use (eating, drinking, applying
// medicine) and of its holding "interact" at a loot container or a stove:
// the bar over the character and the eating or drinking loop on its body.
// The owner sends these; the copies elsewhere show them.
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
// These calls run on the owner as well, where `shows_mirror` drops them, so the owner's own bar
// and sounds are not touched twice.
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
// Progress may get lost on the way, because the next value replaces it. Start, cancel and complete
// go reliably: a lost cancel would leave the bar standing over the character.
constexpr RpcConfig OWNER_FAST{RpcCaller::AUTHORITY, false, RpcTransfer::UNRELIABLE};
// The longest timed use a peer may announce (every use takes 5 s or less).
constexpr double MAX_USE_SECONDS = 30.0;
// The closing slash matters to the prefix test: without it a sibling folder whose name merely
// starts with "itens/textures" would pass too.
constexpr const char* ITEM_PICTURES = "itens/textures/";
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
  info.bind_rpc("rpc_sync_loot_open_start", &Player::rpc_sync_loot_open_start, OWNER_LOCAL);
  info.bind_rpc("rpc_sync_loot_open_cancel", &Player::rpc_sync_loot_open_cancel, OWNER_LOCAL);
  info.bind_rpc("rpc_sync_loot_open_complete", &Player::rpc_sync_loot_open_complete, OWNER_LOCAL);
}

// Every test is made on the normalized key, so the folder prefix is compared with the same
// spelling the content library looks up. The picture must be known there and be either the generic
// one or a ".png" under the item folder: "itens/textures/guns/shotgun.png" passes if it is known,
// a known picture from another folder does not.
bool Player::is_progress_picture(const std::string& path) {
  std::string key = ContentLibrary::normalize(path);
  if (key.empty() || !content().is_known(key)) return false;
  return key == GENERIC_PROGRESS_PICTURE || (key.starts_with(ITEM_PICTURES) && key.ends_with(".png"));
}

bool Player::shows_mirror() const {
  // The owner runs the use itself; a dedicated server draws nothing.
  return !is_dedicated_server() && !is_owner();
}

// May be null, so callers test it before use.
TextureProgressBar* Player::progress_bar_node() const { return texture_progress_bar_.get(); }

// Shared by timed uses and loot opening; `what` only names the call in the warnings. The duration
// is checked before anything changes, so a refused start leaves a bar that is already running as
// it was.
void Player::start_use_bar(const char* what, const std::string& texture_path, double duration) {
  TextureProgressBar* bar = progress_bar_node();
  if (!bar) return;
  // `isfinite` has to be asked as well: NaN compares false with both bounds and would slip through
  // the range tests.
  if (!std::isfinite(duration) || duration <= 0 || duration > MAX_USE_SECONDS) {
    print_warning("[Player] {} recusado: duração {}", what, duration);
    return;
  }
  // Only an item's own picture or the generic one, never a path a peer makes
  // up; another keeps the bar's pictures, and the bar still fills.
  std::shared_ptr<Texture> picture = is_progress_picture(texture_path) ? content().load_texture(texture_path) : nullptr;
  // A picture with no width or height counts as unknown, since it could not give the bar a size.
  // The black silhouette lies under the picture, so the part not yet filled shows as a dark shape.
  if (picture && picture->get_size().x > 0 && picture->get_size().y > 0) {
    bar->texture_under = make_silhouette(*picture, Color(0, 0, 0, 1));
    bar->texture_progress = picture;
    bar->texture_over.reset();
    place_use_bar(bar, picture->get_size());
  } else {
    print_warning("[Player] {}: imagem \"{}\" desconhecida; a barra mantém a anterior", what, texture_path);
  }
  // The value goes back to 0 before the tween is made, because the tween starts from the value the
  // bar holds. The earlier tween is killed first; otherwise two of them would write the same value
  // and the bar would jump between them.
  bar->set_value(0);
  bar->set_visible(true);
  if (_remote_consume_tween) _remote_consume_tween->kill();
  _remote_consume_tween = create_tween();
  _remote_consume_tween->tween_property(bar, "value", 100.0, duration);
}

// `shows_mirror` comes first, so on the owner and on a dedicated server the sender is not even
// looked at.
void Player::rpc_sync_consume_start(std::string texture_path, double duration) {
  if (shows_mirror() && from_owner("rpc_sync_consume_start"))
    start_use_bar("rpc_sync_consume_start", texture_path, duration);
}

void Player::rpc_sync_consume_progress(double value) {
  // A dedicated server keeps its copy's value too, though it draws nothing.
  if (is_owner() || !std::isfinite(value)) return;
  // A value out of range is reported and pulled to the nearest end, so 130 shows as 100. NaN has
  // already been turned away above, as a clamp would let it through.
  if (value < 0 || value > 100) {
    print_warning("[Player] rpc_sync_consume_progress: {} fora de 0..100", value);
    value = std::clamp(value, 0.0, 100.0);
  }
  if (TextureProgressBar* bar = progress_bar_node()) bar->set_value(value);
}

// Ends any use, finished or broken off. The tween is killed before the value is cleared, or it
// would go on filling the hidden bar. Dropping the pictures keeps those of the last use from
// showing in the next one. It does no harm when no bar is running.
void Player::hide_use_bar() {
  if (_remote_consume_tween) _remote_consume_tween->kill();
  _remote_consume_tween.reset();
  if (TextureProgressBar* bar = progress_bar_node()) {
    bar->set_visible(false);
    bar->set_value(0);
    bar->texture_under.reset();
    bar->texture_progress.reset();
    bar->texture_over.reset();
  }
}

void Player::rpc_sync_consume_cancel() {
  if (shows_mirror() && from_owner("rpc_sync_consume_cancel")) hide_use_bar();
}
void Player::rpc_sync_consume_complete() {
  if (shows_mirror() && from_owner("rpc_sync_consume_complete")) hide_use_bar();
}

// Loot opening differs from a timed use only in the box: it is resized here, and both the cancel
// and the complete call must set it back before hiding the bar.
void Player::rpc_sync_loot_open_start(std::string texture_path, double duration) {
  if (!shows_mirror() || !from_owner("rpc_sync_loot_open_start")) return;
  set_progress_box_size(true);
  start_use_bar("rpc_sync_loot_open_start", texture_path, duration);
}

void Player::rpc_sync_loot_open_cancel() {
  if (!shows_mirror() || !from_owner("rpc_sync_loot_open_cancel")) return;
  set_progress_box_size(false);
  hide_use_bar();
}

void Player::rpc_sync_loot_open_complete() {
  if (!shows_mirror() || !from_owner("rpc_sync_loot_open_complete")) return;
  set_progress_box_size(false);
  hide_use_bar();
}

// `true` gives the lower box, 64 by 132, and `false` the taller one, 64 by 192. Both the minimum
// and the current size are set, since a control cannot be smaller than its minimum.
void Player::set_progress_box_size(bool expanded) {
  if (auto* box = get_node<Control>("body/progress_bar/box")) {
    Vector2 size(64, expanded ? 132 : 192);
    box->set_custom_minimum_size(size);
    box->set_size(size);
  }
}

void Player::rpc_sync_vbox_size(bool expanded) {
  if (shows_mirror() && from_owner("rpc_sync_vbox_size")) set_progress_box_size(expanded);
}

// Borrows the stream of a node under "sounds/" and plays it on the body's positional player, so it
// is heard from where the survivor stands. The offset lets a copy join the loop partway; it is
// held within the stream, so 6 s into a 4 s sound becomes 4. The loop flag is set on the stream
// itself, which the source node shares.
void Player::play_use_loop(const char* sound, double offset) {
  auto* source = get_node<AudioStreamPlayer>(std::string("sounds/") + sound);
  auto* voice = get_node<AudioStreamPlayer2D>("body/audio_stream_player_2d");
  if (!source || !voice || !source->get_stream() || !std::isfinite(offset)) return;
  std::shared_ptr<AudioStream> stream = source->get_stream();
  stream->set_loop(true);
  voice->set_stream(stream);
  voice->play(std::clamp(offset, 0.0, stream->get_length()));
}

// The body has one voice for several sounds, so it is stopped only while it still holds this
// sound's stream. Otherwise a stop for eating that comes late would cut off a drinking loop that
// has started since.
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

// A 32 by 32 picture lands at (-16, -46): centred on the origin, with its lower edge 14 above it.
// The size is kept at 1 or more on each side.
void Player::place_use_bar(TextureProgressBar* bar, Vector2i picture) {
  // Centred over the head, at the picture's own size, above the name tag.
  Vector2 size(float(std::max(1, picture.x)), float(std::max(1, picture.y)));
  bar->set_size(size);
  bar->set_position(Vector2(-size.x / 2, -size.y - 14));
}

}  // namespace game
