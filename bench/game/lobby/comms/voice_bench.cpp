// The voice chat's hot paths: what the speaker's peer does with each block
// of the microphone, what a listener's peer does with each packet, and one
// send to every other player of a full match.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_generator.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/lobby/comms/comms_services.h"
#include "game/lobby/comms/speaker.h"
#include "game/lobby/comms/voice_chat.h"
#include "game/lobby/comms/voice_manager.h"
#include "game/lobby/comms/voice_packet.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using namespace game;

namespace {
std::vector<Vector2> block(float amplitude, int frames = VoiceChat::FRAMES_PER_READ) {
  std::vector<Vector2> b(static_cast<size_t>(frames));
  for (size_t i = 0; i < b.size(); ++i) {
    float v = amplitude * float(std::sin(double(i) * 0.0627));
    b[i] = Vector2(v, v);
  }
  return b;
}

// A survivor as far as the voice node asks: one that can always talk.
class BenchSpeaker : public Node2D, public Speaker {
  HT_OBJECT(BenchSpeaker, Node2D)
 public:
  using Node2D::Node2D;
  static void _bind_members(ClassInfo&) {}
  bool can_talk() const override { return true; }
  bool can_type() const override { return true; }
  void send_chat_message(const std::string&) override {}
};

// A survivor named after its peer: a speaker with a body holding the voice node.
BenchSpeaker* add_survivor(Node* parent, int peer) {
  auto* s = parent->create_child<BenchSpeaker>(std::to_string(peer));
  s->set_multiplayer_authority(peer);
  auto* body = s->create_child<Node2D>("body");
  body->add_to_group("player_body");
  body->add_child(VoiceChat::build());
  return s;
}
}  // namespace

// Aim: under 20 µs a block (one block every 23 ms while talking).
static void BM_GateAndPackOneBlock(benchmark::State& state) {
  std::vector<Vector2> loud = block(0.3f);
  VoiceGate gate;
  PackedByteArray out;
  int32_t id = 0;
  for (auto _ : state) {
    bool kept = gate.take(loud);
    if (kept) VoicePacket::pack_into(++id, loud, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GateAndPackOneBlock)->Unit(benchmark::kMicrosecond);

// Aim: under 20 µs a packet of one block, unpacked and pushed into the
// speaker's stream on the listener's peer.
static void BM_UnpackAndPushOnePacket(benchmark::State& state) {
  set_log_level(LogLevel::Error);
  SceneTree tree;
  install_comms_services(tree);
  add_survivor(tree.get_root(), 1);
  BenchSpeaker* speaker = add_survivor(tree.get_root(), 2);
  tree.advance_frames(1);
  auto* receiver = dynamic_cast<VoiceChat*>(tree.get_first_node_in_group("local_player"));
  PackedByteArray packets[2] = {VoicePacket::pack(1, block(0.3f)), VoicePacket::pack(2, block(0.3f))};
  receiver->play_voice(2, packets[0], VoiceChat::FRAMES_PER_READ);
  auto* player = speaker->get_node<AudioStreamPlayer2D>("body/VoicePlayer");
  int n = 0;
  for (auto _ : state) {
    receiver->play_voice(2, packets[++n & 1], VoiceChat::FRAMES_PER_READ);
    // The mixer drains the stream as fast as packets come in play.
    if (player->get_stream_playback()->get_frames_available() < VoiceChat::FRAMES_PER_READ)
      player->get_stream_playback()->clear_buffer();
  }
  state.counters["frames"] = double(receiver->frames_pushed(2)) / double(state.iterations() + 1);
  set_log_level(LogLevel::Info);
}
BENCHMARK(BM_UnpackAndPushOnePacket)->Unit(benchmark::kMicrosecond);

// Aim: under 0.1 ms for one send (two blocks, 0.03 s of speech) to the 11
// other players of a full match, up to the messages handed to the transport.
static void BM_SendToElevenListeners(benchmark::State& state) {
  set_log_level(LogLevel::Error);
  std::vector<int> ids;
  for (int i = 1; i <= 12; ++i) ids.push_back(i);
  test::LoopbackCluster cluster(ids);
  for (int id : ids) {
    install_comms_services(cluster.tree(id));
    for (int owner : ids) add_survivor(cluster.tree(id).get_root(), owner);
  }
  cluster.frame(3);
  auto* voice = cluster.tree(1).get_root()->get_node<VoiceChat>("1/body/VoiceChat");
  std::vector<Vector2> two_blocks = block(0.3f, 2 * VoiceChat::FRAMES_PER_READ);
  auto& api = cluster.api(1);
  uint64_t sent = 0;
  int n = 0;
  for (auto _ : state) {
    voice->recording = true;
    voice->send_buffer = two_blocks;
    voice->_on_send_recording_timer_timeout();
    api.flush();
    if (++n % 32 == 0) {
      state.PauseTiming();
      cluster.frame();
      state.ResumeTiming();
    }
  }
  voice->recording = false;
  sent = VoiceManager::find(voice)->packets_sent();
  state.counters["packets_per_send"] = double(sent) / double(state.iterations());
  set_log_level(LogLevel::Info);
}
BENCHMARK(BM_SendToElevenListeners)->Unit(benchmark::kMicrosecond);
