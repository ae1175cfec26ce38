#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// Three processes on one machine: `hollowtown --server` and two players'
// games without a window, meeting on the lobby server on 127.0.0.1.
TEST(MatchSmoke, DedicatedServerAndTwoClientsReachARunningMatch) {
  OfficialMatch match("smoke");
  ASSERT_TRUE(match.ok());
  ChildProcess& server = *match.server;
  auto ana = match.client("Ana", {"--open-menu"}), bo = match.client("Bo", {"--open-menu"});

  ClientReport a, b;
  std::set<std::string> on_server, expected;
  bool ok = match.wait_for(
      [&] {
        a = read_client(*ana);
        b = read_client(*bo);
        on_server = read_server_players(server);
        expected = {a.id, b.id};
        // Each player's in-game menu lists both of them, not the server.
        return !a.id.empty() && !b.id.empty() && a.players == expected && b.players == expected &&
               on_server == expected && a.menu == expected && b.menu == expected;
      },
      std::chrono::seconds(40), {ana.get(), bo.get()});
  ASSERT_TRUE(ok) << "server:\n" << server.tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  // The server is the match's host and holds no survivor of its own.
  EXPECT_FALSE(a.host.empty());
  EXPECT_EQ(a.host, b.host);
  EXPECT_EQ(expected.count(a.host), 0u);

  // Closing the server sends both players to the server-closed screen; each
  // process then ends cleanly.
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
