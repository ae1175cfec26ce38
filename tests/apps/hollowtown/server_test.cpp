/*
 * Runs the real game binary as `--server` processes against lobby servers started inside the test,
 * and judges them by exit code, log file and what an in-process client sees. start_server spawns a
 * process with its own folder, settings and log; wait_exit later collects it. The client lives in
 * this process, so it makes progress only while pump iterates its scene tree. The tests cover
 * hosting and shutdown by signal, a lobby server that can't be reached or disappears, and a start
 * without an official key.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/engine/net/tls_test_server.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/support/silent_listener.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

extern char** environ;

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

namespace {
constexpr const char* OFFICIAL_KEY = "TEST-OFFICIAL-KEY-123";

// Creates the folder as well, which start_server relies on: the spawned process opens its log in
// that folder, and O_CREAT makes a file but no directory.
std::string write_file(const fs::path& dir, const std::string& name, const std::string& text) {
  fs::create_directories(dir);
  std::ofstream(dir / name) << text << "\n";
  return (dir / name).string();
}

// A `hollowtown --server` process pointed at a lobby server on 127.0.0.1,
// its output in dir/server.log. An empty official key gives it none at all.
pid_t start_server(int lobby_port, const fs::path& dir, const std::string& credential_file,
                   const std::string& official_key = OFFICIAL_KEY, std::vector<std::string> env = {}) {
  // The test's settings go in ahead of the inherited environment, so a front-to-back lookup meets
  // them before a variable of the same name from the developer's shell.
  env.insert(env.end(), {
      "HOLLOWTOWN_LOBBY_SERVER=127.0.0.1:" + std::to_string(lobby_port),
      "HOLLOWTOWN_LOBBY_CA_FILE=" + game::lobby_server::testing::TestCertificate::shared().cert_file,
      "HOLLOWTOWN_LOBBY_SECRET_KEY_FILE=" + write_file(dir, "secret.txt", Harness::kSecret),
      "HOLLOWTOWN_OFFICIAL_CREDENTIAL_FILE=" + credential_file,
      "HOLLOWTOWN_OFFICIAL_KEY=" + official_key,
      "HOLLOWTOWN_OFFICIAL_KEY_FILE=" + (dir / "no-official-key.txt").string(),
      "HOLLOWTOWN_DATA_DIR=" + dir.string()});
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // These pointers refer to the strings inside `env`, so they are collected only once it has
  // stopped growing; a later insertion could move the strings and leave the pointers dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = HT_GAME_BINARY, flag = "--server";
  char* argv[] = {bin.data(), flag.data(), nullptr};
  std::string log = (dir / "server.log").string();
  posix_spawn_file_actions_t out;
  posix_spawn_file_actions_init(&out);
  // The order counts: stdout is opened on the log first, then stderr is duplicated from it. Both
  // share one file offset, so their output doesn't overwrite each other. O_TRUNC drops the log of
  // an earlier run.
  posix_spawn_file_actions_addopen(&out, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&out, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, bin.c_str(), &out, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&out);
  return pid;
}

// A file that doesn't exist yet reads as an empty text, so a test can poll a log before its
// process has created it.
std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back. The socket is closed without ever listening.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Gives the exit code of a process that ended by itself, -1 if a signal ended it, and -2 if it
// outlasted `seconds` and was killed here. A check for 0 or 1 therefore also fails on a crash or a
// hang. The client's tree isn't iterated during the wait.
int wait_exit(pid_t pid, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}

// A player's side of the match without a process of its own. The services are installed before the
// LobbySystem node is looked up, and `lobby` points to a node in `tree`, so it is usable only as
// long as the tree lives.
struct Client {
  explicit Client(const Harness& h) {
    install_core_services(tree, {::testing::TempDir() + "ht_server_client.cfg"});
    LobbyConfig c = game::testing::harness_config(h, OFFICIAL_KEY);
    install_lobby_services(tree, &c);
    content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    // The client's match root lies where the server's does.
    Node* menu = tree.get_root()->create_child<Node>("main_menu");
    tree.set_current_scene(menu);
    menu->add_child_node(content().instantiate(MultiplayerOverlay::SCENE));
  }
  SceneTree tree;
  LobbySystem* lobby = nullptr;
};

// Runs frames until `done` holds or `seconds` of real time have passed. The condition is tested
// after each frame and once more at the end, so with a limit of 0 it is still tested once, without
// a frame.
bool pump(Client& c, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    c.tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}
}  // namespace

TEST(DedicatedServer, HostsTheOfficialLobbyAndClosesItsClientsOnSigint) {
  // Must come before the Client is built, whose constructor instantiates the overlay scene from
  // this content.
  register_lobby_scenes(content());
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_server_" + std::to_string(getpid()));
  fs::remove_all(dir);
  std::string credential = write_file(dir / "real", "credential.txt", Harness::kOfficial);
  pid_t real = start_server(lobby_server.port(), dir / "real", credential);
  // A second server without the credential may create a lobby, but cannot make it official.
  pid_t impostor = start_server(lobby_server.port(), dir / "fake", (dir / "fake" / "none.txt").string());

  Client client(lobby_server);
  Array lobbies;
  client.lobby->signal_lobby_list_changed.connect([&](const Array& l) { lobbies = l; });
  client.lobby->user_connect("Ana");
  double next_ask = 0;
  // The result points into `lobbies`, which the signal handler replaces with each new list. It is
  // therefore looked up afresh at each use and not kept across a pump.
  auto official = [&]() -> const Dictionary* {
    for (const auto& l : lobbies)
      if (const Dictionary* d = l.dictionary_ptr(); d && client.lobby->is_official_lobby(*d)) return d;
    return nullptr;
  };
  auto count_started = [&] {
    int n = 0;
    for (const auto& l : lobbies)
      if (const Dictionary* d = l.dictionary_ptr(); d && LobbySystem::is_match_in_progress(*d)) ++n;
    return n;
  };
  // Asks for the list again every half second. Waiting for two running matches makes the count
  // below meaningful: with only the first server listed, one official lobby would prove nothing
  // about the second.
  ASSERT_TRUE(pump(client, [&] {
    if (client.tree.get_time() > next_ask) {
      next_ask = client.tree.get_time() + 0.5;
      client.lobby->lobbies_get();
    }
    return official() && count_started() == 2;
  }, 30)) << "no official lobby listed";
  int official_count = 0;
  for (const auto& l : lobbies)
    if (const Dictionary* d = l.dictionary_ptr(); d && client.lobby->is_official_lobby(*d)) ++official_count;
  EXPECT_EQ(official_count, 1);
  const Dictionary* data = official()->get_ref("lobbyData").dictionary_ptr();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->get("player_limit").as_int(), 12);
  EXPECT_EQ(data->get("communication_mode").as_int(), 1);
  EXPECT_EQ(data->get("state").as_string(), "surviving");

  // Joining goes straight into the running match, meshed with the server process.
  client.lobby->lobby_join(official()->get("id").as_string());
  ASSERT_TRUE(pump(client, [&] { return client.tree.get_multiplayer()->get_peers().size() == 1; }, 20));
  // A pong from the server shows that it counts this client among its peers.
  int64_t server_id = client.lobby->get_host_id();
  ASSERT_TRUE(pump(client, [&] { return client.lobby->get_peer_ping(server_id) >= 0; }, 20));
  for (const auto& [id, name] : client.lobby->player_names) EXPECT_NE(name, "ORV OFFICIAL #1");
  // The path starts at the node named "main_menu" that Client creates, so renaming that node
  // breaks this lookup.
  Node* world = client.tree.get_root()->get_node_or_null("/root/main_menu/Main/World");
  ASSERT_TRUE(world);

  // Only the official server is stopped here. The client is pumped before the process is
  // collected, because it needs frames to notice the closing and change its scene.
  kill(real, SIGINT);
  ASSERT_TRUE(pump(client, [&] {
    return client.tree.get_current_scene() && client.tree.get_current_scene()->get_name() == "ServerClosePlaceholder";
  }, 10));
  EXPECT_EQ(wait_exit(real, 10), 0);
  // SIGTERM is a quit notice as well.
  kill(impostor, SIGTERM);
  EXPECT_EQ(wait_exit(impostor, 10), 0);
  // Neither key nor the credential ever reaches the server's log.
  std::string log = read_file(dir / "real" / "server.log");
  // The ready line shows that the log was really written and read; an empty text would pass the
  // search for secrets below.
  EXPECT_NE(log.find("[SERVER] Servidor pronto!"), std::string::npos);
  for (const char* secret : {OFFICIAL_KEY, Harness::kOfficial, Harness::kSecret})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(DedicatedServer, ExitsOneWhenTheLobbyServerIsUnreachableOrGoneForGood) {
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_server_exit_" + std::to_string(getpid()));
  fs::remove_all(dir);
  // Held by pointer so that the test can destroy it midway, while the server processes are still
  // running.
  auto lobby_server = std::make_unique<Harness>();
  ASSERT_TRUE(lobby_server->ok());
  std::string credential = write_file(dir, "credential.txt", Harness::kOfficial);
  // A lobby server that takes the connection and then hangs, before TLS or
  // before the web-socket upgrade, counts as unreachable after the connect
  // time-out (shortened here).
  ::test::SilentListener silent;
  const auto& cert = game::lobby_server::testing::TestCertificate::shared();
  engine::test::TlsTestServer tls_only(cert.cert_file, cert.key_file, {}, false);
  const std::vector<std::string> short_timeout = {"HOLLOWTOWN_LOBBY_CONNECT_TIMEOUT=1"};
  // All run side by side: the reconnect's waits make them slow.
  pid_t unreachable = start_server(closed_port(), dir / "unreachable", credential);
  pid_t hangs = start_server(silent.port(), dir / "hangs", credential, OFFICIAL_KEY, short_timeout);
  pid_t stalls = start_server(tls_only.port(), dir / "stalls", credential, OFFICIAL_KEY, short_timeout);
  pid_t gone = start_server(lobby_server->port(), dir / "gone", credential);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The "gone" server must have registered before the lobby server is destroyed; otherwise it
  // would only repeat the unreachable case.
  while (!lobby_server->logged("as the official server") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(lobby_server->logged("as the official server"));
  lobby_server.reset();  // gone for good
  // The limits are counted one after another while all four processes run, so a later one has at
  // least its own 40 s. Exit code 1 means that the server gave up by itself.
  EXPECT_EQ(wait_exit(unreachable, 40), 1);
  EXPECT_EQ(wait_exit(hangs, 40), 1);
  EXPECT_EQ(wait_exit(stalls, 40), 1);
  EXPECT_EQ(wait_exit(gone, 40), 1);
  // Shows that the stalled server got through TLS, so its failure belongs to the step after the
  // handshake.
  EXPECT_GE(tls_only.tls_handshakes(), 1);
  // The 1 s in the message is the shortened time-out, which shows that the setting reached the
  // process.
  EXPECT_NE(read_file(dir / "hangs" / "server.log").find("não respondeu em 1 s"), std::string::npos);
}

TEST(DedicatedServer, WithoutAnOfficialKeyItSaysSoAndHostsNothing) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_server_keyless_" + std::to_string(getpid()));
  fs::remove_all(dir);
  // The credential is valid and the lobby server reachable, so the empty key is the one thing that
  // holds this server back.
  pid_t keyless = start_server(lobby_server.port(), dir, write_file(dir, "credential.txt", Harness::kOfficial), "");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (read_file(dir / "server.log").find("no official key") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Past the 2 s in which a server with a key would have connected.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  kill(keyless, SIGTERM);
  EXPECT_EQ(wait_exit(keyless, 10), 0);
  EXPECT_NE(read_file(dir / "server.log").find("no official key"), std::string::npos);
  // Looks at the lobby server's own log, so the check doesn't depend on what the keyless process
  // says about itself.
  EXPECT_FALSE(lobby_server.logged("confirmed"));
}
