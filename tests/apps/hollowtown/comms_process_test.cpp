#include <algorithm>

#include "tests/apps/hollowtown/official_match.h"
#include "tests/support/wav_file.h"

using namespace hollowtown_test;

// Two players' games beside `hollowtown --server`: Ana, whose microphone is
// a recording, sends a global chat line and holds push-to-talk; Bo's feed
// shows her line, with its markup as plain text, and Bo's game plays her voice.
TEST(MatchComms, OnePlayersChatLineAndVoiceReachTheOther) {
  OfficialMatch match("comms");
  ASSERT_TRUE(match.ok());
  std::filesystem::create_directories(match.dir);
  std::string wav = (match.dir / "voice.wav").string();
  ASSERT_TRUE(engine::test::write_wav(*engine::test::tone_sequence({{22050, 0.3f}, {22050, 0.0f}}), wav));
  const std::string line = "hello [b]Bo[/b]";
  auto ana = match.client("Ana", {"--voice-input", wav, "--await-players", "2", "--say", line, "--talk", "4"}, 90);
  auto bo = match.client("Bo", {"--await-players", "2"}, 90);

  ClientReport a, b;
  auto has_line = [&](const ClientReport& r) {
    return std::find(r.feed.begin(), r.feed.end(), "Ana: " + line) != r.feed.end();
  };
  bool ok = match.wait_for(
      [&] {
        a = read_client(*ana);
        b = read_client(*bo);
        return !a.id.empty() && has_line(b) && b.voice[a.id] > 0 && a.talked;
      },
      std::chrono::seconds(70), {ana.get(), bo.get()});
  ASSERT_TRUE(ok) << "server:\n" << match.server->tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  // The sender's own feed shows the line too; nobody plays its own voice.
  EXPECT_TRUE(has_line(a));
  EXPECT_EQ(a.voice.count(b.id), 0u);
  EXPECT_EQ(match.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
