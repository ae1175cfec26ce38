/*
 * Runs real lobby clients against a lobby server started inside the test, and checks that a
 * started match links its players into a full mesh and copes when one of them goes away. The first
 * test keeps three peers in this process, steps their scene trees in turn and destroys them one at
 * a time. The second puts the third player in a child process, so that it can be killed without
 * running any of its own shutdown code. In both, the peers meet in a lobby before the match
 * starts, and progress is awaited as a condition with a limit in seconds.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/net/network_multiplayer.h"
#include "engine/net/webrtc_mesh.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/game/lobby/match_peer.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

// POSIX leaves this declaration to the program; start_peer_process() copies the environment from
// it.
extern char** environ;

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// Stands in for the match root: records who joined the match.
class FakeWorld : public Node {
  HT_OBJECT(FakeWorld, Node)
 public:
  FakeWorld() : Node("World") { add_to_group("World"); }
  static void _bind_members(ClassInfo& info) { info.bind_method("add_player_to_game", &FakeWorld::add_player_to_game); }
  void add_player_to_game(int64_t id) {
    joined.push_back(id);
    // The node is named after the id, which is how the test later finds out that a vanished
    // player's node has been freed.
    auto* p = create_child<Node>(std::to_string(id));
    p->add_to_group("player");
  }
  // Ids are added but not taken out, so this counts joins, not the players still present.
  std::vector<int64_t> joined;
};

// One whole game instance with its own tree and, through the tag, its own settings file. The lobby
// and world pointers refer to nodes owned by the tree. The signal handler captures this, so a peer
// must stay at one address; the test holds each in a unique_ptr.
struct MeshPeer {
  MeshPeer(const Harness& h, const std::string& tag) {
    install_core_services(tree, {::testing::TempDir() + "ht_mesh_" + tag + ".cfg"});
    LobbyConfig c = game::testing::harness_config(h);
    install_lobby_services(tree, &c);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    lobby->signal_client_connection_started.connect([this] {
      // The check keeps a single world even if the signal fires again.
      if (!world) world = tree.get_root()->create_child<FakeWorld>();
    });
  }
  // std::stoll throws on an empty string, so call this only once the server has given the peer its
  // id.
  int64_t id() const { return std::stoll(lobby->ws_peer_id); }
  std::vector<int> peers() const { return tree.get_multiplayer()->get_peers(); }
  SceneTree tree;
  LobbySystem* lobby = nullptr;
  FakeWorld* world = nullptr;
};

// Steps each peer once per round and then tests the condition. The limit is measured on the real
// clock while each tree advances by a fixed step, so tree time and real time need not agree.
bool pump(const std::vector<MeshPeer*>& peers, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (MeshPeer* p : peers) p->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look, for a condition met by other threads during the final sleep, or a limit of
  // zero, where the loop body does not run.
  return done();
}
}  // namespace

TEST(Mesh, ThreePeersStartAMatchFormAFullMeshAndPing) {
  register_lobby_scenes(content());
  Harness server;
  ASSERT_TRUE(server.ok());
  auto a = std::make_unique<MeshPeer>(server, "a");
  auto b = std::make_unique<MeshPeer>(server, "b");
  auto c = std::make_unique<MeshPeer>(server, "c");
  std::vector<MeshPeer*> all{a.get(), b.get(), c.get()};
  a->lobby->user_connect("Ana");
  b->lobby->user_connect("Bo");
  c->lobby->user_connect("Cy");
  ASSERT_TRUE(pump(all, [&] {
    for (auto* p : all)
      if (p->lobby->ws_peer_id.empty()) return false;
    return true;
  }, 5));
  // The multiplayer layer's id is the lobby id.
  for (auto* p : all) EXPECT_EQ(p->tree.get_multiplayer()->get_unique_id(), p->id());

  Variant created;
  a->lobby->signal_lobby_created.connect([&](const Variant& l) { created = l; });
  a->lobby->lobby_create();
  ASSERT_TRUE(pump(all, [&] { return !created.is_nil(); }, 5));
  std::string lobby_id = created.as_dictionary().get("id").as_string();
  b->lobby->lobby_join(lobby_id);
  c->lobby->lobby_join(lobby_id);
  // The players array can still be absent, hence the null check. The match starts only when the
  // host sees all three, so nobody is left out of the mesh.
  ASSERT_TRUE(pump(all, [&] {
    const Array* p = a->lobby->current_lobby.get_ref("players").array_ptr();
    return p && p->size() == 3;
  }, 5));
  bool finished = false;
  // Connected before the start, so the signal cannot be missed.
  a->lobby->signal_game_connections_finished.connect([&] { finished = true; });
  a->lobby->lobby_start_game();
  // A full mesh of three means that each peer has two others: three links in all.
  ASSERT_TRUE(pump(all, [&] {
    for (auto* p : all)
      if (p->peers().size() != 2) return false;
    return true;
  }, 20)) << "mesh did not complete";
  EXPECT_TRUE(a->lobby->is_local_player_host());
  EXPECT_FALSE(b->lobby->is_local_player_host());
  EXPECT_EQ(b->lobby->get_host_id(), a->id());
  ASSERT_TRUE(pump(all, [&] { return finished; }, 5));
  // Each peer's world got the two others; pings flow both ways.
  for (auto* p : all) {
    ASSERT_TRUE(p->world);
    EXPECT_EQ(p->world->joined.size(), 2u);
  }
  // A ping of -1 means no value, so zero or more shows that an answer has come back.
  ASSERT_TRUE(pump(all, [&] {
    return a->lobby->get_peer_ping(b->id()) >= 0 && b->lobby->get_peer_ping(a->id()) >= 0 &&
           c->lobby->get_peer_ping(a->id()) >= 0;
  }, 10));

  // A peer that vanishes is noticed and its player freed.
  int64_t c_id = c->id();
  // The list shrinks before the peer is destroyed; otherwise pump() would step a dangling pointer.
  // The id was copied beforehand for the same reason.
  all = {a.get(), b.get()};
  c.reset();
  ASSERT_TRUE(pump(all, [&] {
    return a->peers().size() == 1 && b->peers().size() == 1 && !a->world->get_node_or_null(std::to_string(c_id));
  }, 15));
  EXPECT_EQ(a->lobby->get_peer_ping(c_id), -1);

  // The host leaves: the lobby server makes the next player first, and the
  // host-loss check hands the match to it instead of ending it.
  int64_t b_id = b->id();
  all = {b.get()};
  a.reset();
  ASSERT_TRUE(pump(all, [&] { return b->lobby->get_host_id() == b_id; }, 20));
  EXPECT_TRUE(b->lobby->is_local_player_host());
  EXPECT_EQ(b->tree.get_current_scene(), nullptr);  // no connection-lost screen
}

namespace {
// A headless player's game in a process of its own, joining `lobby_id` on
// the harness's lobby server; its log goes to a file beside its settings.
pid_t start_peer_process(const Harness& h, const std::filesystem::path& dir, const std::string& lobby_id) {
  std::filesystem::create_directories(dir);
  // The child is given this file's path in its environment, so it has to exist before the spawn.
  std::ofstream(dir / "secret.txt") << Harness::kSecret << "\n";
  std::vector<std::string> env = {
      "HOLLOWTOWN_LOBBY_SERVER=127.0.0.1:" + std::to_string(h.port()),
      "HOLLOWTOWN_LOBBY_CA_FILE=" + game::lobby_server::testing::TestCertificate::shared().cert_file,
      "HOLLOWTOWN_LOBBY_SECRET_KEY_FILE=" + (dir / "secret.txt").string(),
      "HOLLOWTOWN_ICE_ADDRESS=127.0.0.1", "HOLLOWTOWN_DATA_DIR=" + dir.string()};
  // The rest of the environment is passed on, except variables with this prefix, so settings of
  // the calling shell cannot compete with the ones above. rfind with position 0 tests only the
  // start: "PATH=..." is kept, "HOLLOWTOWN_DATA_DIR=..." is dropped.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("HOLLOWTOWN_", 0) != 0) env.emplace_back(*e);
  // Pointers are taken only after env is complete, since a growing vector moves its strings. The
  // list must end in a null pointer.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Named strings, because argv needs writable characters that live until the spawn returns.
  std::string bin = HT_MESH_PEER_HELPER, id = lobby_id, name = "Cy", log = (dir / "log.txt").string();
  char* argv[] = {bin.data(), id.data(), name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order added: output goes to the log first, then errors are duplicated
  // onto the same open file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawn returns its error instead of setting errno, and the pid is unspecified on failure,
  // so 0 is set to mean that no process was started.
  if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
}  // namespace

TEST(Mesh, APeerProcessKilledMidMatchIsCutOffByThePingsWhileTheOthersPlayOn) {
  using game::testing::MatchPeer;
  using game::testing::run_until;
  register_lobby_scenes(content());
  Harness server;
  ASSERT_TRUE(server.ok());
  // Two games here on the real clock, since the ping cut-off counts real time.
  LobbyConfig config = game::testing::harness_config(server);
  MatchPeer a(config, "kill_a", {}, true), b(config, "kill_b", {}, true);
  std::vector<MatchPeer*> here{&a, &b};
  ASSERT_TRUE(game::testing::meet(here));
  // The process id keeps test runs going on at the same time out of each other's directory.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("ht_kill_" + std::to_string(getpid()));
  pid_t other = start_peer_process(server, dir, a.lobby->current_lobby.get("id").as_string());
  ASSERT_GT(other, 0);
  // Ends the child and removes its directory on every way out of the test, including the early
  // return of a failed ASSERT.
  struct Reaper {
    pid_t pid;
    std::filesystem::path dir;
    ~Reaper() {
      // Zero means already reaped. The check matters, since kill() with pid 0 would signal the
      // test's own process group.
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      // With an error_code, a failed removal is ignored rather than thrown out of the destructor.
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } reaper{other, dir};
  ASSERT_TRUE(run_until(here, [&] { return a.lobby_size() == 3 && b.lobby_size() == 3; }, 15));
  a.lobby->lobby_start_game();
  ASSERT_TRUE(run_until(here, [&] { return a.peers().size() == 2 && b.peers().size() == 2; }, 20))
      << "mesh did not complete";
  // The server hands out the ids, so the child's is found by elimination: of the host's two peers,
  // it is the one that is not b.
  int64_t cid = 0;
  for (int p : a.peers())
    if (p != b.id()) cid = p;
  // Calls go both ways with the other process: its pongs come back.
  ASSERT_TRUE(run_until(
      here, [&] { return a.lobby->get_peer_ping(cid) >= 0 && b.lobby->get_peer_ping(cid) >= 0; }, 10));
  EXPECT_TRUE(a.has_player(cid));
  EXPECT_TRUE(b.has_player(cid));

  LogCapture logs;
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  // Once reaped, the pid may be given to another process, so the Reaper must not signal it again.
  reaper.pid = 0;
  auto killed = std::chrono::steady_clock::now();
  // WebRTC still counts its links as up; the keep-alive cuts them.
  ASSERT_TRUE(run_until(here, [&] { return a.peers().size() == 1 && b.peers().size() == 1; }, 12));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  // The wait above allows 12 seconds, so a cut-off after 9 would fail here with its measured time
  // instead of as a bare timeout.
  EXPECT_LE(took, 8.5);
  // Both survivors log to this process, one line each.
  EXPECT_EQ(logs.count("Peer " + std::to_string(cid) + " sem pong"), 2u);
  int pongs = 0;
  // Only pings of the surviving peer are counted, and only from after the cut-off, so this proves
  // that the remaining link still works.
  a.lobby->signal_ping_updated.connect(a.lobby, [&](int64_t peer, int64_t) { pongs += peer == b.id(); });
  ASSERT_TRUE(run_until(here, [&] { return pongs > 0; }, 5));
  for (MatchPeer* p : here) {
    EXPECT_FALSE(p->has_player(cid));
    EXPECT_EQ(p->lobby->get_peer_ping(cid), -1);
    EXPECT_EQ(p->scene(), "main_menu");
  }
  EXPECT_EQ(a.peers(), std::vector<int>{int(b.id())});
}
