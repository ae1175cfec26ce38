/*
 * Runs the audio nodes and their mixer without a sound device: tree.advance(seconds) moves
 * simulated time, and the checks after it read the player's state, the voice count or the samples
 * that came out. Players feed named buses of the tree's AudioServer, which hands the final mix to
 * a Recorder where a test installs one. Microphone input takes the other way in, from a
 * CaptureSource through a playing AudioStreamMicrophone into the effect on the "Capture" bus. Each
 * test builds its own SceneTree, so no mixer state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/audio_effect_capture.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_generator.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/scene_tree.h"
#include "tests/support/wav_file.h"

using namespace engine;

namespace {
// A sine of amplitude 8000, about 0.244 of full scale, in interleaved samples. The phase follows
// the frame index i / channels, so both channels of a stereo tone carry the same value. The frame
// count is truncated before it is multiplied by the channels, which keeps the last frame whole.
std::shared_ptr<AudioStream> tone(double seconds, int rate = 22050, int channels = 1) {
  std::vector<int16_t> s(size_t(seconds * rate) * size_t(channels));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(double(i / size_t(channels)) * 0.1));
  return std::make_shared<AudioStream>(rate, channels, std::move(s));
}

// A WAV on disk, so the capture test reads its input the way the game
// reads a recording.
std::string write_wav(const std::shared_ptr<AudioStream>& a, const std::string& name) {
  // The name is used as given in the shared temp directory, and the caller removes the file.
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  test::write_wav(*a, path);
  return path;
}

// Keeps only totals of the mix. n counts stereo frames, so 2 * n floats are scanned; peak only
// rises until a test sets it back to 0.
struct Recorder : AudioOutput {
  int64_t frames = 0;
  float peak = 0;
  void write(const float* stereo, int n) override {
    frames += n;
    for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(stereo[i]));
  }
};
}  // namespace

TEST(Audio, PlayersTrackPositionAndFinishByLengthWithoutDevice) {
  SceneTree tree;
  auto* p = tree.get_root()->create_child<AudioStreamPlayer>("growl");
  p->set_stream(tone(0.5));
  int finished = 0;
  p->finished.connect([&] { ++finished; });
  p->play();
  tree.advance(0.25);
  EXPECT_TRUE(p->is_playing());
  EXPECT_NEAR(p->get_playback_position(), 0.25, 0.02);
  // 0.75 s in all, past the end of the 0.5 s tone, so the signal has fired once.
  tree.advance(0.5);
  EXPECT_FALSE(p->is_playing());
  EXPECT_EQ(finished, 1);

  p->play(0.1);  // from an offset, then stopped: no finished
  tree.advance(0.1);
  p->stop();
  tree.advance(1);
  EXPECT_EQ(finished, 1);

  p->set_pitch_scale(2.0f);  // twice as fast
  p->play();
  // At double pitch the 0.5 s tone lasts 0.25 s, so 0.3 s is enough to end it.
  tree.advance(0.3);
  EXPECT_FALSE(p->is_playing());
  EXPECT_EQ(finished, 2);

  auto loop = tone(0.2);
  loop->set_loop(true);
  p->set_stream(loop);
  p->play();
  // The pitch is still 2, so the 0.2 s loop comes round about ten times here without emitting
  // finished.
  tree.advance(1);
  EXPECT_TRUE(p->is_playing());
  EXPECT_EQ(finished, 2);
}

// Players that only hold a stream (a creature carries dozens) cost the
// mixer nothing; one that plays is mixed until it ends, and again when
// played again, also after leaving and re-entering the tree.
TEST(Audio, TheMixerReadsOnlyPlayingVoices) {
  SceneTree tree;
  for (int i = 0; i < 200; ++i) {
    auto* holder = tree.get_root()->create_child<AudioStreamPlayer>("holder" + std::to_string(i));
    holder->set_stream(tone(0.5));
  }
  auto* p = tree.get_root()->create_child<AudioStreamPlayer2D>("growl");
  p->set_stream(tone(0.2));
  tree.advance(0.1);
  AudioServer* server = AudioServer::of(p);
  EXPECT_EQ(server->voice_count(), 0u);
  p->play();
  // A second play() restarts the same voice and must not register it twice.
  p->play();
  EXPECT_EQ(server->voice_count(), 1u);
  tree.advance(0.1);
  EXPECT_TRUE(p->is_playing());
  tree.advance(0.3);
  EXPECT_FALSE(p->is_playing());
  EXPECT_EQ(server->voice_count(), 0u);
  // remove_child hands over ownership; holding it in moved keeps p valid while play() is called
  // outside the tree. The voice counts again once the node is added back.
  auto moved = tree.get_root()->remove_child(p);
  p->play();
  tree.get_root()->add_child_node(std::move(moved));
  EXPECT_EQ(server->voice_count(), 1u);
  tree.advance(0.1);
  EXPECT_TRUE(p->is_playing());
}

TEST(Audio, BusesVolumesAndOutput) {
  SceneTree tree;
  AudioServer* server = AudioServer::of(&tree);
  Recorder rec;
  server->set_output(&rec);
  for (const char* b : {"Master", "Capture", "VoiceOutput"}) EXPECT_GE(server->get_bus_index(b), 0) << b;
  int capture = server->get_bus_index("Capture");
  ASSERT_EQ(server->get_bus_effect_count(capture), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<AudioEffectCapture>(server->get_bus_effect(capture, 0)));

  auto* p = tree.get_root()->create_child<AudioStreamPlayer>("p");
  p->set_stream(tone(2));
  p->play();
  tree.advance(0.5);
  // Output is counted at 44100 frames a second, whatever the stream's own rate: 22050 frames for
  // 0.5 s of a 22050 Hz tone.
  EXPECT_NEAR(double(rec.frames), 0.5 * 44100, 50);
  float loud = rec.peak;
  EXPECT_GT(loud, 0.2f);
  rec.peak = 0;
  p->set_volume_db(-80);  // silent
  tree.advance(0.2);
  // Exact zero means -80 dB is cut off altogether: as a plain factor of 0.0001 it would still
  // leave a peak near 0.00002.
  EXPECT_EQ(rec.peak, 0.0f);
  p->set_volume_db(0);
  server->set_bus_volume_db(0, -6.0f);
  tree.advance(0.2);
  // -6 dB is a factor of about 0.501, so the peak drops from about 0.244 to 0.122. No reset is
  // needed first, as the silent stretch left peak at 0.
  EXPECT_NEAR(rec.peak, loud * 0.5f, 0.03f);
}

TEST(Audio, PositionalGainAndPanFollowTheCamera) {
  SceneTree tree;
  auto* cam = tree.get_root()->create_child<Camera2D>("cam");
  cam->make_current();
  auto* p = tree.get_root()->create_child<AudioStreamPlayer2D>("voice");
  p->set_max_distance(500);
  struct Case {
    Vector2 pos;
    float exponent, gain;
  };
  // The expected gain is (1 - distance / 500) ^ exponent: 250 away gives 0.5, or 0.25 with
  // exponent 2. Exponent 0 keeps full gain within range, yet 600 is beyond the maximum distance
  // and gives 0 all the same.
  for (Case c : {Case{{0, 0}, 1, 1}, Case{{250, 0}, 1, 0.5f}, Case{{250, 0}, 2, 0.25f}, Case{{0, 250}, 0, 1},
                 Case{{600, 0}, 0, 0}}) {
    p->set_position(c.pos);
    p->set_attenuation(c.exponent);
    EXPECT_NEAR(p->get_distance_gain(), c.gain, 1e-4) << c.pos.to_string();
  }
  p->set_position(Vector2(480, 0));
  EXPECT_NEAR(p->get_pan(), 0.5f, 1e-4);
  cam->set_position(Vector2(480, 0));
  tree.advance_frames(1);
  // The voice has not moved; pan and gain depend on its offset from the camera, now zero.
  EXPECT_NEAR(p->get_pan(), 0.0f, 1e-4);
  EXPECT_NEAR(p->get_distance_gain(), 1.0f, 1e-4);
}

TEST(Audio, GeneratedStreamFillsAndDrains) {
  SceneTree tree;
  auto* p = tree.get_root()->create_child<AudioStreamPlayer2D>("voice");
  p->set_bus("VoiceOutput");
  auto gen = std::make_shared<AudioStreamGenerator>();
  EXPECT_EQ(gen->get_mix_rate(), 44100);
  EXPECT_EQ(gen->get_buffer_length(), 0.5);
  p->set_stream(gen);
  p->play();
  auto pb = p->get_stream_playback();
  ASSERT_TRUE(pb);
  // On a generator, frames available means free room: 44100 * 0.5 = 22050 when empty. On the
  // capture effect below it means frames waiting to be read.
  EXPECT_EQ(pb->get_frames_available(), 22050);
  std::vector<Vector2> block(30000, Vector2(0.1f, -0.1f));
  EXPECT_EQ(pb->push_buffer(block), 22050);  // takes only what fits
  EXPECT_EQ(pb->get_frames_available(), 0);
  EXPECT_EQ(pb->push_buffer(block), 0);
  tree.advance(0.25);
  EXPECT_NEAR(pb->get_frames_available(), 11025, 50);
  tree.advance(0.5);
  // The 11025 frames still queued last 0.25 s, so the buffer has run empty and all its room is
  // free.
  EXPECT_EQ(pb->get_frames_available(), 22050);
  EXPECT_TRUE(p->is_playing());  // a generated stream never ends by itself
}

TEST(Audio, CaptureFedFromAFile) {
  SceneTree tree;
  AudioServer* server = AudioServer::of(&tree);
  Recorder rec;
  server->set_output(&rec);
  std::string wav = write_wav(tone(2.0, 44100, 2), "ht_capture_input.wav");
  auto recording = AudioStream::load_file(wav);
  // Removed before the assertion, so a failed load leaves no file behind.
  std::filesystem::remove(wav);
  ASSERT_TRUE(recording);
  server->set_capture_source(std::make_unique<StreamCaptureSource>(recording));
  auto* mic = tree.get_root()->create_child<AudioStreamPlayer>("mic");
  mic->set_stream(std::make_shared<AudioStreamMicrophone>());
  mic->set_bus("Capture");
  auto cap = std::dynamic_pointer_cast<AudioEffectCapture>(
      server->get_bus_effect(server->get_bus_index("Capture"), 0));
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->get_frames_available(), 0);
  mic->play();
  tree.advance(0.1);
  int avail = cap->get_frames_available();
  EXPECT_NEAR(avail, 4410, 50);
  auto frames = cap->get_buffer(avail);
  ASSERT_EQ(int(frames.size()), avail);
  float peak = 0;
  for (auto f : frames) peak = std::max(peak, std::abs(f.x));
  // The file's level arrives unchanged through the microphone and the bus.
  EXPECT_NEAR(peak, 8000.0f / 32768.0f, 0.01f);
  EXPECT_EQ(cap->get_frames_available(), 0);
  EXPECT_FALSE(cap->can_get_buffer(1));
  // The capture bus stays off the speakers.
  EXPECT_EQ(rec.peak, 0.0f);
  // Unread, the buffer holds one second and then drops the newest frames.
  tree.advance(1.5);
  // 1.5 s brings about 66150 frames, of which 44100 are kept. The 2 s recording has not run out by
  // then.
  EXPECT_EQ(cap->get_frames_available(), 44100);
  cap->clear_buffer();
  EXPECT_EQ(cap->get_frames_available(), 0);
}

// The device records only while a microphone player plays: what was said
// before a push-to-talk is never read. A looped recording never runs dry.
TEST(Audio, TheMicrophoneRunsOnlyWhileHeardAndALoopedRecordingNeverEnds) {
  struct Counting : CaptureSource {
    int starts = 0, stops = 0;
    bool start() override { return ++starts, true; }
    void stop() override { ++stops; }
    int read(float* stereo, int frames) override { return frames; }
  };
  SceneTree tree;
  AudioServer* server = AudioServer::of(&tree);
  auto source = std::make_unique<Counting>();
  // The server takes ownership of the source, so a plain pointer is kept to read the counters.
  Counting* c = source.get();
  server->set_capture_source(std::move(source));
  auto* mic = tree.get_root()->create_child<AudioStreamPlayer>("mic");
  mic->set_stream(std::make_shared<AudioStreamMicrophone>());
  mic->set_bus("Capture");
  tree.advance(0.1);
  EXPECT_EQ(c->starts, 0);
  mic->play();
  tree.advance(0.1);
  EXPECT_EQ(c->starts, 1);
  EXPECT_TRUE(server->is_capture_running());
  mic->stop();
  tree.advance(0.05);
  EXPECT_EQ(c->stops, 1);
  EXPECT_FALSE(server->is_capture_running());

  StreamCaptureSource looped(tone(0.01, 44100, 2), true);
  std::vector<float> buf(2 * 2000);
  // The tone has 441 frames: four full passes give 1764, and the last 236 come from a fifth.
  EXPECT_EQ(looped.read(buf.data(), 2000), 2000);
  EXPECT_FALSE(looped.is_finished());
  StreamCaptureSource once(tone(0.01, 44100, 2));
  // Without looping, the read returns a short count and the source reports its end.
  EXPECT_EQ(once.read(buf.data(), 2000), 441);
  EXPECT_TRUE(once.is_finished());
}
