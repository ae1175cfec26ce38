// Connections that drop and return, the program itself, and a bounded load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/support/tcp_cutter.h"

using namespace game::lobby_server;
using namespace game::lobby_server::testing;
using Json = nlohmann::json;

TEST(LobbySession, AReconnectWithinTheGraceKeepsIdAndLobbyQuietly) {
  ServerConfig config = LobbyServerHarness::test_config();
  // Long enough for the return below to fall well inside it; the default of the test config is 300
  // ms.
  config.grace = std::chrono::milliseconds(3000);
  LobbyServerHarness server(config);
  auto a = server.join("alice");
  auto b = server.join("bob");
  std::string lobby = LobbyServerHarness::lobby_with(a, b);
  // Ends the connection without a leave, so the server holds alice's place for the length of the
  // grace.
  a->drop();
  auto back = server.join("alice", false, a.id);
  EXPECT_EQ(back.id, a.id);
  // Pushed without being asked for, so a returning client learns its lobby again.
  auto pushed = back->expect("LobbyChanged");
  ASSERT_TRUE(pushed) << back->last_unexpected();
  EXPECT_EQ((*pushed)["lobby"]["id"], lobby);
  // Alice is still in the first seat, so bob was not moved up to host while she was away.
  EXPECT_EQ((*pushed)["lobby"]["players"][0]["id"], a.id);
  // Bob heard of no leave and no join.
  EXPECT_TRUE(b->nothing_pending());
  // And the restored host is host again.
  back->send("LobbyChanged", {{"lobbyData", {{"state", "waiting"}}}});
  // "state" is a key that the server drops when an ordinary member sends it, so bob receiving this
  // change proves that alice has her host rights back.
  EXPECT_TRUE(b->expect("LobbyChanged"));
}

TEST(LobbySession, AfterTheGraceTheUserIsGoneAndComesBackWithoutItsLobby) {
  LobbyServerHarness server;  // 300 ms grace
  auto a = server.join("alice");
  auto b = server.join("bob");
  LobbyServerHarness::lobby_with(a, b);
  a->drop();
  // The wait has to outlast the 300 ms grace, because nothing is sent to bob until it runs out.
  auto changed = b->expect("LobbyChanged", std::chrono::milliseconds(3000));
  ASSERT_TRUE(changed) << b->last_unexpected();
  ASSERT_EQ((*changed)["lobby"]["players"].size(), 1u);
  EXPECT_EQ((*changed)["lobby"]["players"][0]["id"], b.id);
  EXPECT_TRUE(b->expect("LobbyEvent"));
  auto left = b->expect("PlayerLeft");
  ASSERT_TRUE(left) << b->last_unexpected();
  // PlayerLeft names the user in "webId", while PlayerJoin uses "id".
  EXPECT_EQ((*left)["webId"], a.id);

  // The freed id is handed back on request.
  auto back = server.join("alice", false, std::stoll(a.id));
  EXPECT_EQ(back.id, a.id);
  // No LobbyChanged is pushed this time: the id came back, but the seat did not.
  EXPECT_TRUE(back->nothing_pending());
  EXPECT_EQ((*b->expect("PlayerJoin"))["id"], a.id);
}

TEST(LobbySession, AClientThatSentACloseFrameLeavesAtOnceThoughItsLinkThenResets) {
  ServerConfig config = LobbyServerHarness::test_config();
  // Much longer than the 2000 ms wait for PlayerLeft below, so that message can arrive in time
  // only if the close frame skipped the grace.
  config.grace = std::chrono::seconds(10);
  LobbyServerHarness server(config);
  // Alice connects through the cutter and bob goes straight to the server, so cutting the link
  // hits alice alone.
  test::TcpCutter cutter(server.port());
  auto b = server.join("bob");
  LobbyTestClient a;
  ASSERT_TRUE(a.connect(cutter.port(), TestCertificate::shared().cert_file)) << a.error();
  a.send("Confirm", {{"secretKey", LobbyServerHarness::kSecret}, {"username", "alice"}});
  auto confirmed = a.expect("Confirm");
  ASSERT_TRUE(confirmed) << a.last_unexpected();
  ASSERT_TRUE(b->wait_for("PlayerJoin"));
  // The close handshake completes; the end of the TCP link then comes as a reset.
  a.close();
  cutter.cut();
  auto left = b->wait_for("PlayerLeft", std::chrono::milliseconds(2000));
  ASSERT_TRUE(left) << "alice was kept as if she had dropped";
  EXPECT_EQ((*left)["webId"], (*confirmed)["webId"]);
  // The later reset must not be taken for a lost connection once the client has said goodbye.
  EXPECT_FALSE(server.logged("lost its connection"));
}

TEST(LobbySession, LoadOf200ClientsIn50LobbiesLosesAndReordersNothing) {
  ServerConfig config = LobbyServerHarness::test_config();
  LobbyServerHarness server(config);
  constexpr int kLobbies = 50, kPerLobby = 4, kLines = 5;
  std::vector<LobbyServerHarness::Member> members;
  std::vector<std::string> lobby_ids;
  for (int l = 0; l < kLobbies; ++l) {
    for (int p = 0; p < kPerLobby; ++p) {
      members.push_back(server.join("u" + std::to_string(l) + "_" + std::to_string(p)));
      ASSERT_FALSE(members.back().id.empty());
      // Taken after push_back, because a growing vector may move its elements; the reference holds
      // only until the next push_back.
      auto& m = members.back();
      // The first of every four clients creates the lobby and the other three join it, which puts
      // lobby l at indexes l * 4 to l * 4 + 3.
      if (p == 0) {
        m->send("CreateLobby", Json::object());
        auto created = m->wait_for("CreateLobby");
        ASSERT_TRUE(created);
        lobby_ids.push_back((*created)["lobby"]["id"]);
      } else {
        m->send("JoinLobby", {{"id", lobby_ids.back()}});
        auto joined = m->wait_for("JoinLobby");
        // A refused join is also answered, so the answer alone is not enough; it must contain the
        // lobby.
        ASSERT_TRUE(joined && joined->contains("lobby"));
      }
    }
  }
  // Rounds are the outer loop, so all 200 clients talk in turn and the lobbies' traffic mixes.
  // Nobody reads until all 1000 lines are sent.
  for (int round = 0; round < kLines; ++round)
    for (auto& m : members) m->send("MessageToLobby", {{"message", m.id + ":" + std::to_string(round)}});
  for (int l = 0; l < kLobbies; ++l) {
    std::set<std::string> lobby_members;
    for (int p = 0; p < kPerLobby; ++p) lobby_members.insert(members[l * kPerLobby + p].id);
    for (int p = 0; p < kPerLobby; ++p) {
      auto& m = members[l * kPerLobby + p];
      std::map<std::string, int> next;  // per sender, the next line expected
      // Four members with five lines each make 20 messages per reader, its own included.
      for (int n = 0; n < kPerLobby * kLines; ++n) {
        auto chat = m->wait_for("MessageToLobby");
        ASSERT_TRUE(chat) << "lobby " << l << " member " << p << " after " << n;
        std::string text = (*chat)["message"];
        // Lines look like "17:3", sender id then round; the part before the colon is the sender.
        std::string sender = text.substr(0, text.find(':'));
        // A sender from outside the set means that chat leaked from another lobby.
        ASSERT_TRUE(lobby_members.count(sender)) << text;
        // The count for a sender starts at 0 and goes up with each line, so a lost, repeated or
        // swapped line breaks the match. Lines from different senders may mix freely.
        EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[sender]++) << text;
      }
      EXPECT_TRUE(m->nothing_pending());
    }
  }
}

// Far more than the socket buffers hold, so the server's writes wait for the
// socket and then go on from where they stopped, while another socket is
// written meanwhile; sizes cross the batch size and the TLS record size.
TEST(LobbySession, AReaderThatStallsGetsEveryFrameWholeAndInOrderOnceItReadsAgain) {
  // The queue must hold everything the slow reader leaves unread, at most 600 offers of about
  // 60000 bytes or 36 MB, or the server would disconnect it as too slow.
  LobbyServerHarness server(LobbyServerHarness::unthrottled_config(64 * 1024 * 1024));
  auto [slow, talker] = server.join_stalled_reader();
  constexpr int kOffers = 600;
  // Depends on i alone, so the reading side can rebuild what it should get. For i = 1 it is "1:"
  // and 7919 times 'b'; for i = 8, 63352 % 60000 leaves 3352 times 'i'. The prefix tells the
  // offers apart even when the tail is empty.
  auto data_of = [](int i) {
    return std::to_string(i) + ":" + std::string(std::size_t(i * 7919 % 60000), char('a' + i % 26));
  };
  for (int i = 0; i < kOffers; ++i) {
    ASSERT_TRUE(talker->send("Offer", {{"peer", slow.id}, {"data", data_of(i)}}));
    // The talker's own socket is written while the slow one's writes wait.
    std::string echo_data = std::to_string(i) + std::string(60000, 'Z');
    talker->send("Offer", {{"peer", talker.id}, {"data", echo_data}});
    // Waiting for each echo shows that the talker is served while writes to the stalled client are
    // blocked.
    auto echo = talker->expect("Offer");
    ASSERT_TRUE(echo) << talker->last_unexpected();
    ASSERT_EQ((*echo)["data"], echo_data);
  }
  slow->resume_reading();
  for (int i = 0; i < kOffers; ++i) {
    auto offer = slow->expect("Offer", std::chrono::milliseconds(5000));
    ASSERT_TRUE(offer) << "offer " << i << ": " << slow->last_unexpected();
    // Comparing in full finds bytes that were lost, doubled or mixed between frames when a partial
    // write was continued.
    ASSERT_EQ((*offer)["data"], data_of(i));
    // The talker sent no orgPeer at all; the server added it.
    EXPECT_EQ((*offer)["orgPeer"], talker.id);
  }
  EXPECT_TRUE(slow->nothing_pending());
}

#ifdef HT_LOBBY_EXECUTABLE
namespace {

// err_fd is the read end of a pipe from the child's stderr. The caller closes it and collects the
// process with wait_exit; a pid that is not positive means nothing was started.
struct Child {
  pid_t pid = -1;
  int err_fd = -1;
};

Child spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    // Stderr is pointed at the pipe first; then both original ends can go, leaving descriptor 2 as
    // the child's only write end.
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    // The pointers refer to the strings in `args`, which stay alive until execv replaces the
    // process.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 cannot be confused with the 2 or 0 that the tests expect.
    _exit(127);
  }
  // The parent gives up its write end, or reading would never see the end of the stream after the
  // child exits.
  close(fds[1]);
  return {pid, fds[0]};
}

// Polls every 10 ms and returns the exit code, or 128 if a signal ended the child. On timeout it
// kills the child, collects it so that no zombie stays, and returns -1.
int wait_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Reads the child's stderr until `pattern` matches; gives the first group.
std::string read_until(int fd, const std::regex& pattern, int timeout_ms) {
  std::string seen;
  char buf[512];
  // Each pass counts as 20 ms even if poll returns sooner, so 5000 allows at most 250 passes.
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      // Output is gathered over several reads, because the wanted line may arrive in pieces.
      seen.append(buf, std::size_t(n));
      std::smatch m;
      if (std::regex_search(seen, m, pattern)) return m[1];
    }
  }
  return "";
}

}  // namespace

TEST(LobbyProgram, RefusesBadFlagsAndMissingKeys) {
  std::string exe = HT_LOBBY_EXECUTABLE;
  const TestCertificate& cert = TestCertificate::shared();
  std::string empty_key = cert.dir + "/empty-key.txt";
  // A key file with nothing but whitespace counts as a missing key. The temporary stream closes at
  // the end of this statement, so the text is on disk before a child reads it.
  std::ofstream(empty_key) << "  \n";
  // In order: no flags at all, a port above 65535, an unknown flag, and valid flags with the blank
  // key file.
  const std::vector<std::vector<std::string>> cases = {
      {exe},
      {exe, "--port", "70000", "--cert", cert.cert_file, "--key", cert.key_file, "--secret-key-file",
       empty_key},
      {exe, "--bogus", "1"},
      {exe, "--port", "0", "--cert", cert.cert_file, "--key", cert.key_file, "--secret-key-file", empty_key},
  };
  for (const auto& args : cases) {
    Child child = spawn(args);
    ASSERT_GT(child.pid, 0);
    // Bad usage must end with code 2; a server that started anyway would run into the timeout and
    // give -1.
    EXPECT_EQ(wait_exit(child.pid, 5000), 2) << args.size();
    close(child.err_fd);
  }
}

TEST(LobbyProgram, ServesWithACertificateFromTheScriptAndStopsCleanlyOnSigterm) {
  std::string dir = TestCertificate::make_temp_dir();
  std::string script = std::string(HT_LOBBY_CERT_SCRIPT) + " " + dir + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(script.c_str()), 0);
  // Run twice: the second run keeps what is there.
  std::ifstream first(dir + "/lobby-cert.pem");
  // Read before the script runs again, so the comparison below would notice a regenerated
  // certificate.
  std::string pem((std::istreambuf_iterator<char>(first)), {});
  ASSERT_EQ(std::system(script.c_str()), 0);
  std::ifstream second(dir + "/lobby-cert.pem");
  EXPECT_EQ(pem, std::string((std::istreambuf_iterator<char>(second)), {}));

  std::string secret;
  ASSERT_TRUE(ServerConfig::read_secret_file(dir + "/lobby-secret-key.txt", secret, secret));
  // Port 0 lets the system choose a free one, which is why the real port is then read from the
  // child's stderr.
  Child child =
      spawn({HT_LOBBY_EXECUTABLE, "--port", "0", "--cert", dir + "/lobby-cert.pem", "--key",
             dir + "/lobby-key.pem", "--secret-key-file", dir + "/lobby-secret-key.txt", "--grace-ms", "50"});
  ASSERT_GT(child.pid, 0);
  std::string port = read_until(child.err_fd, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), 5000);
  ASSERT_FALSE(port.empty());

  LobbyTestClient client;
  ASSERT_TRUE(client.connect(std::uint16_t(std::stoi(port)), dir + "/lobby-cert.pem")) << client.error();
  client.send("Confirm", {{"secretKey", secret}, {"username", "alice"}});
  auto answer = client.expect("Confirm");
  ASSERT_TRUE(answer) << client.last_unexpected();
  EXPECT_TRUE(answer->contains("webId"));

  // A certificate the client was not told to trust is refused.
  LobbyTestClient stranger;
  // Same server and port, but this client trusts only the shared test certificate, so the TLS
  // connection must fail.
  EXPECT_FALSE(stranger.connect(std::uint16_t(std::stoi(port)), TestCertificate::shared().cert_file));

  // Sent while a client is still connected, so the stop has to close that socket too.
  kill(child.pid, SIGTERM);
  EXPECT_TRUE(client.wait_closed());
  // Code 0 means that the program handled the signal and ended by itself; dying from SIGTERM would
  // show up as 128.
  EXPECT_EQ(wait_exit(child.pid, 3000), 0);
  close(child.err_fd);
}
#endif
