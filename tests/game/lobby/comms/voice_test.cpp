/*
 * Checks voice chat from the byte format up to what another player hears. The first tests take
 * VoicePacket and VoiceGate alone, without a match. Most of the others build a CommsMatch, which
 * joins several simulated peers, feed a prepared recording to one peer's microphone, hold
 * push-to-talk and advance the cluster frame by frame. They then read the results on the
 * listener's side: frames pushed per speaker, the peak on the VoiceOutput bus, the speaking icon
 * and the count of refused packets. Sound and packets move only while the cluster's frames run, so
 * an expectation has to come after enough of them.
 */
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/canvas_item.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/core/game_mode.h"
#include "game/lobby/comms/voice_packet.h"
#include "tests/game/lobby/comms/comms_fixture.h"

using namespace comms_test;

namespace {
// The unit in which the microphone is read and the gate decides, so tone lengths given in whole
// blocks make the expected frame counts exact.
constexpr int BLOCK = VoiceChat::FRAMES_PER_READ;

// Tone, half a second of silence, tone: block-aligned, so the gate's
// decisions fall on whole blocks.
std::shared_ptr<AudioStream> speech() {
  return through_wav(tone_sequence({{12 * BLOCK, 0.3f}, {22 * BLOCK, 0.0f}, {12 * BLOCK, 0.3f}}));
}

// Holds push-to-talk on `id` for `seconds`, as the V key does, and lets the
// last packets arrive. Returns the loudest the listener's voice bus got.
float talk(CommsMatch& m, int id, int listener, double seconds) {
  // Input belongs to a tree, so pressing the action here makes only this peer talk.
  Input::of(&m.tree(id))->action_press("push_to_talk");
  float peak = 0;
  // Frames are counted at 60 a second: 1.5 seconds gives 90 of them, and the ten after the release
  // are added to that.
  for (int f = 0; f < int(seconds * 60); ++f) {
    m.cluster.frame();
    peak = std::max(peak, m.bus_peak(listener, "VoiceOutput"));
  }
  Input::of(&m.tree(id))->action_release("push_to_talk");
  for (int f = 0; f < 10; ++f) {
    m.cluster.frame();
    peak = std::max(peak, m.bus_peak(listener, "VoiceOutput"));
  }
  return peak;
}
}  // namespace

TEST(VoicePacket, PacksAndUnpacksAsTheWireSays) {
  // Samples are clamped to -1..1, scaled by 32767 and cut toward zero: 0.5 gives 16383.5, hence
  // 16383, and -0.5 gives -16383. NaN has no order to clamp by and becomes silence.
  struct Case {
    float in;
    int16_t wire;
  } cases[] = {{-1.0f, -32767}, {1.0f, 32767}, {2.5f, 32767}, {-7.0f, -32767}, {0.5f, 16383},
               {-0.5f, -16383}, {0.0f, 0},     {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(VoicePacket::to_sample(c.in), c.wire) << c.in;
  PackedByteArray p = VoicePacket::pack(-2, {{-1.0f, 0.5f}, {0.25f, 1.0f}});
  // Eight bytes of header (id and rate, four each) plus two frames of two 16-bit samples: 8 + 2 *
  // 4 = 16.
  ASSERT_EQ(p.size(), 16u);
  // Little-endian: id -2, rate 44100, then -32767 and 16383.
  EXPECT_EQ(p[0], 0xFE);
  // The id is a signed 32-bit number, so -2 is FE FF FF FF on the wire; the top byte shows the
  // sign is carried through.
  EXPECT_EQ(p[3], 0xFF);
  EXPECT_EQ(p[4] | p[5] << 8 | p[6] << 16, 44100);
  EXPECT_EQ(int16_t(p[8] | p[9] << 8), -32767);
  EXPECT_EQ(int16_t(p[10] | p[11] << 8), 16383);
  auto c = VoicePacket::unpack(p);
  EXPECT_EQ(c.packet_id, -2);
  ASSERT_EQ(c.frames.size(), 2u);
  EXPECT_FLOAT_EQ(c.frames[0].x, -1.0f);
  EXPECT_NEAR(c.frames[1].y, 1.0f, 1e-6);
  // A header alone holds no frames; bytes short of a whole frame are ignored.
  EXPECT_TRUE(VoicePacket::unpack(PackedByteArray(p.begin(), p.begin() + 8)).frames.empty());
  // 19 bytes now: the 11 after the header hold two whole frames and three bytes left over.
  p.resize(p.size() + 3, 0x7F);
  EXPECT_EQ(VoicePacket::unpack(p).frames.size(), 2u);
  EXPECT_FALSE(VoicePacket::unpack(PackedByteArray(5, 0)).has_header);
}

TEST(VoiceGate, KeepsLoudBlocksAndEightAfterTheLast) {
  // The two left levels lie on either side of the gate's threshold, with 0.0299 just under it.
  std::vector<Vector2> loud(BLOCK, Vector2(0.05f, 0)), quiet(BLOCK, Vector2(0.0299f, 0.9f));
  VoiceGate gate;
  // The level is the left channel's: a loud right channel does not open it.
  EXPECT_FALSE(gate.take(quiet));
  EXPECT_TRUE(gate.take(loud));
  // The hold counts blocks since the last loud one. The quiet block after the eighth closes the
  // gate, and a loud one opens it again at once, with no delay.
  for (int i = 0; i < VoiceGate::HOLD_BLOCKS; ++i) EXPECT_TRUE(gate.take(quiet)) << i;
  EXPECT_FALSE(gate.take(quiet));
  EXPECT_TRUE(gate.take(loud));
}

TEST(VoiceChat, ASpeakerIsHeardFromItsBodyWithinRangeAndOnlyWhatTheGateLetsThrough) {
  CommsMatch m({1, 2});
  m.place(2, Vector2(0, 0));
  m.place(1, Vector2(300, 0));
  m.speak_from(1, speech());
  // The button must stay down through the whole recording and the eight held blocks after it, or
  // the frame count below falls short.
  float peak = talk(m, 1, 2, 1.5);
  EXPECT_GT(peak, 0.02f);
  // Both tones and the eight blocks held after each: the silence between
  // them, past its first eight blocks, never went.
  EXPECT_EQ(m.receiver(2)->frames_pushed(1), (12 + 8 + 12 + 8) * BLOCK);
  // Heard from the speaker's own body, on its voice player, not the listener's.
  auto* voice = m.player(2, 1)->get_node<AudioStreamPlayer2D>("body/VoicePlayer");
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->get_bus(), "VoiceOutput");
  EXPECT_FALSE(m.player(2, 2)->has_node("body/VoicePlayer"));
  // The speaker's own voice is not played back to it.
  EXPECT_EQ(m.bus_peak(1, "VoiceOutput"), 0.0f);
  EXPECT_EQ(m.speakers[1].peak, 0.0f);
}

TEST(VoiceChat, BeyondRangeOrInATextOnlyLobbyNothingIsHeard) {
  for (int64_t mode : {1, 0}) {
    CommsMatch m({1, 2}, mode);
    m.place(2, Vector2(0, 0));
    // Distance is the cause of silence only in mode 1. In mode 0 the speaker stands at 100, nearer
    // than the 300 that is heard in the test above, so there the mode alone must silence it.
    m.place(1, Vector2(mode == 1 ? 600 : 100, 0));
    m.speak_from(1, speech());
    EXPECT_EQ(talk(m, 1, 2, 0.6), 0.0f) << "mode " << mode;
    if (mode == 0) {
      EXPECT_EQ(m.manager(1)->packets_sent(), 0u);
      EXPECT_FALSE(m.player(1, 1)->get_node<CanvasItem>("ui/button_container/push_to_talk")->is_visible());
    } else {
      // The packets do arrive and are pushed to the player; it is the distance that makes them
      // inaudible, not the network.
      EXPECT_GT(m.receiver(2)->frames_pushed(1), 0);
    }
  }
}

TEST(VoiceChat, TheSpeakingIconShowsAboveTheSpeakerWhilePacketsArrive) {
  CommsMatch m({1, 2});
  m.speak_from(1, through_wav(tone_sequence({{40 * BLOCK, 0.3f}})));
  Input::of(&m.tree(1))->action_press("push_to_talk");
  m.cluster.frame(20);
  EXPECT_TRUE(m.voice(2, 1)->is_speaking_icon_shown());
  EXPECT_FALSE(m.voice(2, 2)->is_speaking_icon_shown());
  // The speaker sees its own while it holds the button.
  EXPECT_TRUE(m.voice(1, 1)->is_speaking_icon_shown());
  Input::of(&m.tree(1))->action_release("push_to_talk");
  m.cluster.frame(3);
  EXPECT_FALSE(m.voice(1, 1)->is_speaking_icon_shown());
  // The listener's icon goes out on its own some time after the last packet, not on the release,
  // so it gets more frames than the speaker's.
  m.cluster.frame(40);
  EXPECT_FALSE(m.voice(2, 1)->is_speaking_icon_shown());
}

TEST(VoiceChat, PacketsFromTheWireAreCheckedBeforeTheyPlay) {
  CommsMatch m({1, 2, 3});
  auto frames = std::vector<Vector2>(10, Vector2(0.5f, 0.5f));
  PackedByteArray good = VoicePacket::pack(7, frames);
  PackedByteArray tail = VoicePacket::pack(8, frames);
  tail.push_back(1);
  tail.push_back(2);
  // Both rates fit in two bytes (44100 is 0xAC44), so changing bytes 4 and 5 is enough; the upper
  // two stay zero.
  PackedByteArray other_rate = VoicePacket::pack(10, frames);
  other_rate[4] = 0x80;  // 48000 = 0xBB80
  other_rate[5] = 0xBB;
  struct Case {
    const char* what;
    int from;
    int64_t says;
    PackedByteArray bytes;
    // A running total over the cases, which therefore depend on their order: 10 stays 10 after the
    // repeated id 7, and id 8 brings it to 20.
    int64_t pushed;  // frames peer 2 plays for peer 1 afterwards
  } cases[] = {
      {"a packet", 1, 1, good, 10},
      {"the same packet again", 1, 1, good, 10},
      {"an odd tail", 1, 1, tail, 20},
      {"a header alone", 1, 1, PackedByteArray(good.begin(), good.begin() + 8), 20},
      {"peer 3 speaking as peer 1", 3, 1, VoicePacket::pack(9, frames), 20},
      {"too short for a header", 1, 1, PackedByteArray(5, 1), 20},
      {"past 64 KiB", 1, 1, PackedByteArray(VoicePacket::MAX_BYTES + 4, 1), 20},
      {"another rate: played at ours, with a warning", 1, 1, other_rate, 30},
  };
  LogCapture log;
  uint64_t refused = 0;
  for (const Case& c : cases) {
    m.manager(c.from)->rpc_id(2, "receive_voice", c.says, c.bytes, int64_t(frames.size()));
    m.cluster.frame(2);
    EXPECT_EQ(m.receiver(2)->frames_pushed(1), c.pushed) << c.what;
    if (m.manager(2)->packets_refused() > refused) {
      EXPECT_TRUE(log.contains("descartado")) << c.what;
      // Cleared after a refusal so that the next one has to log its own line. The rate warning
      // checked after the loop survives because its case comes last and is not refused.
      log.clear();
      refused = m.manager(2)->packets_refused();
    }
  }
  EXPECT_TRUE(log.contains("Taxa do remetente (48000) difere da local (44100)"));
  // Five of the eight cases add no frames but only three refusals are counted, so playing nothing
  // is not the same as being refused.
  EXPECT_EQ(m.manager(2)->packets_refused(), 3u);
  // The packet peer 3 sent in peer 1's name is not played as peer 3's own either.
  EXPECT_EQ(m.receiver(2)->frames_pushed(3), 0);
}

TEST(VoiceChat, AModeChangeMidMatchSendsWhatWasSaidAndSwitchesTheMicrophoneOff) {
  CommsMatch m({1, 2});
  m.speak_from(1, through_wav(tone_sequence({{200 * BLOCK, 0.3f}})));
  VoiceChat* voice = m.voice(1, 1);
  auto* button = m.player(1, 1)->get_node<CanvasItem>("ui/button_container/push_to_talk");
  ASSERT_TRUE(button->is_visible());
  Input::of(&m.tree(1))->action_press("push_to_talk");
  // Stops at a moment when something is waiting to be sent; with an empty buffer the extra packet
  // expected below would prove nothing.
  for (int f = 0; f < 30 && voice->send_buffer.empty(); ++f) m.cluster.frame();
  ASSERT_FALSE(voice->send_buffer.empty());
  uint64_t sent = m.manager(1)->packets_sent();
  m.set_mode(0);
  EXPECT_FALSE(voice->recording);
  EXPECT_TRUE(voice->send_buffer.empty());
  EXPECT_EQ(m.manager(1)->packets_sent(), sent + 1);
  EXPECT_FALSE(button->is_visible());
  m.cluster.frame(2);
  EXPECT_FALSE(AudioServer::of(&m.tree(1))->is_capture_running());
  // Back to voice: the button returns and a new press talks.
  m.set_mode(2);
  EXPECT_TRUE(button->is_visible());
  // The action has been down since before the mode change. One frame with it up makes the
  // following press a new one.
  Input::of(&m.tree(1))->action_release("push_to_talk");
  m.cluster.frame();
  Input::of(&m.tree(1))->action_press("push_to_talk");
  m.cluster.frame();
  EXPECT_TRUE(voice->recording);
}

TEST(VoiceChat, TheDeadAndTheFaintedDoNotTalk) {
  CommsMatch m({1, 2});
  m.speak_from(1, through_wav(tone_sequence({{200 * BLOCK, 0.3f}})));
  VoiceChat* voice = m.voice(1, 1);
  Player* me = m.player(1, 1);
  // One flag at a time, and each is cleared again, so either alone has to keep the recording from
  // starting.
  for (bool* flag : {&me->is_dead, &me->is_fainted}) {
    *flag = true;
    voice->_on_touch_screen_button_6_pressed();
    EXPECT_FALSE(voice->recording);
    *flag = false;
  }
  // Fainting while holding the button: what is left is never sent.
  voice->_on_touch_screen_button_6_pressed();
  ASSERT_TRUE(voice->recording);
  m.cluster.frame(10);
  me->is_fainted = true;
  // Counted once the faint is set: neither the frames that follow nor the flush a release could
  // bring may raise it.
  uint64_t sent = m.manager(1)->packets_sent();
  m.cluster.frame(10);
  voice->_on_touch_screen_button_6_released();
  m.cluster.frame(3);
  EXPECT_EQ(m.manager(1)->packets_sent(), sent);
  EXPECT_FALSE(voice->recording);
}

TEST(VoiceChat, ADedicatedServerMakesNoMicrophone) {
  SceneTree tree;
  TempFiles files;
  install_core_services(tree, {files.make("server.cfg")});
  // Set before the comms services and the player are made, so both find the server flag already in
  // place when they set themselves up.
  tree.get_root()->get_node<GameMode>("GameMode")->is_server = true;
  install_comms_services(tree);
  auto p = build_player_scene();
  p->set_name("5");
  p->set_multiplayer_authority(5);
  Player* player = tree.get_root()->add_child(std::move(p));
  tree.advance_frames(2);
  auto* voice = player->get_node<VoiceChat>("body/VoiceChat");
  ASSERT_TRUE(voice);
  EXPECT_FALSE(voice->has_node("MicPlayer"));
  EXPECT_FALSE(voice->voice_enabled);
  EXPECT_FALSE(AudioServer::of(&tree)->is_capture_running());
}
