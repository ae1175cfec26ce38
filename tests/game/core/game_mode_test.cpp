/*
 * Checks how the server mode is detected from three process-wide inputs: the command line, a build
 * feature and the display server's name. Each case sets all three before asking, so nothing
 * carries over from the case before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/os.h"
#include "game/core/game_mode.h"

using namespace engine;

TEST(GameMode, ServerByBuildFeatureArgumentOrHeadlessDisplay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool feature;
    const char* display;
    bool server;
  } cases[] = {
      {"a window", {}, false, "x11", false},
      {"undecided display", {}, false, "", false},
      {"--server", {"--server"}, false, "x11", true},
      {"--server=1", {"--server=1"}, false, "x11", true},
      {"a look-alike argument", {"--servers", "server"}, false, "x11", false},
      {"--headless alone (the display decides)", {"--headless"}, false, "x11", false},
      {"headless display", {}, false, "headless", true},
      {"dedicated-server build", {}, true, "x11", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv_text = {"hollowtown"};
    argv_text.insert(argv_text.end(), c.args.begin(), c.args.end());
    // The pointers lead into the strings' own buffers, so argv_text must be complete by now:
    // adding to it later could move them.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    os::set_cmdline(int(argv.size()), argv.data());
    // The command line may switch the feature on itself; the case decides.
    os::set_feature("dedicated_server", c.feature);
    os::set_display_server_name(c.display);
    EXPECT_EQ(game::GameMode::detect(), c.server);
  }
  // The inputs outlive the test, so a plain command line, no feature and no display name are left
  // for the tests that follow.
  char name[] = "hollowtown";
  char* none[] = {name};
  os::set_cmdline(1, none);
  os::set_feature("dedicated_server", false);
  os::set_display_server_name("");
}
