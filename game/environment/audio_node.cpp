/*
 * Offers one set of calls for both player types, each passing a small generic function to
 * with_player.
 */
#include "game/environment/audio_node.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"

namespace game {
using namespace engine;

namespace {
// Tries both player types in turn and returns `def` for anything else, null included, as
// dynamic_cast of null gives null. Both calls of `fn` must return the type of `def`.
template <class F>
auto with_player(const Node* n, F&& fn, decltype(fn(static_cast<AudioStreamPlayer*>(nullptr))) def) {
  if (auto* p = dynamic_cast<AudioStreamPlayer*>(const_cast<Node*>(n))) return fn(p);
  if (auto* p = dynamic_cast<AudioStreamPlayer2D*>(const_cast<Node*>(n))) return fn(p);
  return def;
}
}  // namespace

bool AudioNode::is_audio(const Node* n) {
  return dynamic_cast<const AudioStreamPlayer*>(n) || dynamic_cast<const AudioStreamPlayer2D*>(n);
}

bool AudioNode::playing(const Node* n) {
  return with_player(n, [](auto* p) { return p->is_playing(); }, false);
}

void AudioNode::play(Node* n, double from) {
  // The trailing 0 gives a void call a value, which with_player needs to return.
  with_player(n, [from](auto* p) { return p->play(from), 0; }, 0);
}

void AudioNode::stop(Node* n) {
  with_player(n, [](auto* p) { return p->stop(), 0; }, 0);
}

float AudioNode::volume_db(const Node* n) {
  return with_player(n, [](auto* p) { return p->get_volume_db(); }, -80.0f);
}

void AudioNode::set_volume_db(Node* n, float db) {
  with_player(n, [db](auto* p) { return p->set_volume_db(db), 0; }, 0);
}

}  // namespace game
