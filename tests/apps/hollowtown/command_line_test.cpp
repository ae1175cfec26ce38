/*
 * Checks the command line from both sides: the parser called directly, and the built game run as a
 * child process. The first test feeds CommandLine::parse a table of argument lists and compares
 * the result and the exact error text. The second takes its option names from the usage text, pins
 * that list, then looks for each name in the output of --help and in the README. The process tests
 * wait for the child with a bounded poll, then stop it and compare its exit code and logged lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/hollowtown/command_line.h"
#include "tests/apps/hollowtown/child_process.h"

using hollowtown::CommandLine;

namespace {
// The option names the help text lists, in its order.
std::vector<std::string> listed_options() {
  std::vector<std::string> out;
  std::istringstream in(CommandLine::usage());
  for (std::string line; std::getline(in, line);) {
    // Splitting on white space loses the layout of the help, so an option is found wherever it
    // stands in a line. The extraction yields no empty words, which is what lets back() be called
    // below.
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      // Names listed together are parted by commas, so "--help," becomes "--help" before it is
      // stored.
      if (w.back() == ',') w.pop_back();
      // Any word with a leading dash counts, so one used inside a description would join the list
      // and fail the exact comparison in the second test.
      if (w.starts_with("-") && w != "[options]") out.push_back(w);
    }
  }
  return out;
}
}  // namespace

TEST(CommandLine, TakesItsOptionsAndRefusesEverythingElseWithOneLine) {
  struct Case {
    // The views point at string literals, which live as long as the program, so the table may hold
    // them without owning copies.
    std::vector<std::string_view> args;
    std::string error;  // empty: accepted
  };
  // Both spellings of a value are covered, "--frames 5" and "--frames=7". A following option is
  // not taken as a value: "--data-dir --server" is a missing value, while "--frames -3" is a bad
  // number and is quoted back.
  const Case cases[] = {
      {{}, ""},
      {{"--headless", "--frames", "5", "--data-dir", "/tmp/d"}, ""},
      {{"--server", "--frames=7", "--data-dir=/tmp/e"}, ""},
      {{"--console"}, ""},
      {{"--console=on"}, "--console takes no value"},
      {{"--help"}, ""},
      {{"-h", "--version"}, ""},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--data_dir", "/tmp/d"}, "unknown option --data_dir"},
      {{"-x"}, "unknown option -x"},
      {{"--frames"}, "--frames needs a value"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"--data-dir", "--server"}, "--data-dir needs a value"},
      {{"--data-dir="}, "--data-dir needs a value"},
      {{"--frames", "abc"}, "--frames needs a whole number of at least 1, not \"abc\""},
      {{"--frames", "5x"}, "--frames needs a whole number of at least 1, not \"5x\""},
      {{"--frames", "0"}, "--frames needs a whole number of at least 1, not \"0\""},
      {{"--frames", "-3"}, "--frames needs a whole number of at least 1, not \"-3\""},
      {{"--frames", "99999999999999999999"},
       "--frames needs a whole number of at least 1, not \"99999999999999999999\""},
      {{"--server=yes"}, "--server takes no value"},
      {{"--voice-input", "/tmp/v.wav"}, ""},
      {{"--voice-input"}, "--voice-input needs a value"},
      {{"--scene", "map/chunk/map_world"}, ""},
      {{"--scene"}, "--scene needs a value"},
      {{"--scene="}, "--scene needs a value"},
      {{"--list-scenes"}, ""},
      {{"--list-scenes=all"}, "--list-scenes takes no value"},
      {{"play"}, "unexpected argument \"play\""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so an error left by a refused line can't show up in the comparison for
    // the next accepted one.
    CommandLine cl;
    std::string error;
    bool ok = CommandLine::parse(c.args, cl, error);
    std::string what = c.args.empty() ? "(none)" : std::string(c.args[0]);
    // The return value and the message must agree: true goes with an empty error, false with the
    // exact text in the table.
    EXPECT_EQ(ok, c.error.empty()) << what;
    EXPECT_EQ(error, c.error) << what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << what;
  }
  // Accepted values are checked by field here, since the table looks at acceptance alone. The same
  // object serves all three parses, so after the later two only the field just given is compared.
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(CommandLine::parse({"--headless", "--frames", "5", "--data-dir", "/tmp/d"}, cl, error));
  EXPECT_TRUE(cl.headless);
  EXPECT_FALSE(cl.server);
  EXPECT_EQ(cl.frames, 5);
  EXPECT_EQ(cl.data_dir, "/tmp/d");
  ASSERT_TRUE(CommandLine::parse({"--voice-input=/tmp/v.wav"}, cl, error));
  EXPECT_EQ(cl.voice_input, "/tmp/v.wav");
  ASSERT_TRUE(CommandLine::parse({"--scene", "map/chunk/map_world"}, cl, error));
  EXPECT_EQ(cl.scene, "map/chunk/map_world");
}

// The program itself: a bad command line prints one error line and the
// usage and exits 2 before anything starts; --help lists every option, and
// so does the README.
TEST(CommandLine, TheProgramExitsTwoOnABadLineAndDocumentsEveryOption) {
  const std::vector<std::string> options = listed_options();
  // The comparison is exact in names and order, so a new option in the help must be added here
  // too. It is an ASSERT because the later loops would prove little with a wrong or empty list.
  ASSERT_EQ(options, (std::vector<std::string>{"--headless", "--server", "--console", "--data-dir", "--scene",
                                                "--list-scenes", "--frames",
                                                "--voice-input", "--version", "--help", "-h"}));
  auto dir = std::filesystem::path(testing::TempDir()) / "ht_cmdline";
  std::filesystem::create_directories(dir);
  auto run = [&](std::vector<std::string> args, const char* log) {
    hollowtown_test::ChildProcess p(HT_GAME_BINARY, std::move(args), {}, dir / log);
    // Waits at most about 5 seconds, 500 polls of 10 ms, and leaves early once the program has
    // exited. The stop that follows keeps a hanging child from holding up the test.
    for (int i = 0; i < 500 && p.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int code = p.stop(SIGKILL, 1);
    return std::make_pair(code, p.lines());
  };
  for (const char* bad : {"--bogus", "--data_dir", "--frames abc", "--frames"}) {
    std::vector<std::string> args;
    std::istringstream words(bad);
    // Each entry is one string cut at spaces, so "--frames abc" becomes two arguments and
    // "--frames" stays one with its value missing.
    for (std::string w; words >> w;) args.push_back(w);
    auto [code, lines] = run(args, "bad.log");
    EXPECT_EQ(code, 2) << bad;
    // Must hold before lines[0] and lines[1] are read below; a shorter log ends the test here.
    ASSERT_GE(lines.size(), 2u) << bad;
    EXPECT_TRUE(lines[0].starts_with("hollowtown: ")) << bad << ": " << lines[0];
    EXPECT_TRUE(lines[1].starts_with("usage: hollowtown")) << bad << ": " << lines[1];
  }
  auto [code, lines] = run({"--help"}, "help.log");
  EXPECT_EQ(code, 0);
  std::string help;
  for (const auto& l : lines) help += l + "\n";
  for (const auto& o : options) EXPECT_NE(help.find(o), std::string::npos) << o;

  // Needs HT_SOURCE_DIR in the environment, naming the directory that holds README.md.
  std::ifstream readme(std::string(std::getenv("HT_SOURCE_DIR")) + "/README.md");
  std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  // The opening backtick fixes where the name starts, so "-h" isn't satisfied by the tail of
  // "--help".
  for (const auto& o : options) EXPECT_NE(text.find("`" + o), std::string::npos) << o << " is not in the README";
}

// --scene opens a registered scene, here the streaming test world without a
// window; a path that names none is one error line and exit 2.
TEST(CommandLine, SceneOpensARegisteredSceneOnly) {
  auto dir = std::filesystem::path(testing::TempDir()) / "ht_cmdline_scene";
  std::filesystem::create_directories(dir);
  auto run = [&](std::vector<std::string> args, const char* log) {
    hollowtown_test::ChildProcess p(HT_GAME_BINARY, std::move(args), {}, dir / log);
    // Up to about 15 seconds here, 1500 polls of 10 ms, since the good run has a world to open and
    // 90 frames to go through.
    for (int i = 0; i < 1500 && p.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int code = p.stop(SIGKILL, 1);
    std::string all;
    for (const auto& l : p.lines()) all += l + "\n";
    return std::make_pair(code, all);
  };
  // The path is no registered scene name, and the error has to quote it unchanged.
  auto [bad_code, bad] = run({"--headless", "--scene", "../../etc/passwd", "--data-dir", dir.string()}, "bad.log");
  EXPECT_EQ(bad_code, 2);
  EXPECT_NE(bad.find("no scene \"../../etc/passwd\""), std::string::npos) << bad;
  auto [code, out] =
      run({"--headless", "--scene", "map/chunk/map_world", "--frames", "90", "--data-dir", dir.string()}, "ok.log");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Spawnando em: "), std::string::npos) << out;
  EXPECT_NE(out.find("[POOL] Sistema de chunks inicializado"), std::string::npos) << out;
  EXPECT_NE(out.find("[CHUNK_MANAGER] Novo chunk criado: 0_0"), std::string::npos) << out;
}
