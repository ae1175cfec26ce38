/*
 * Exercises LobbySystem and LobbyConfig, mostly over real TLS connections to a server on this
 * machine. A Peer is one game: a SceneTree with its services and a LobbySystem pointed at a given
 * address. The server is either the harness's lobby server or a ScriptedServer whose answers the
 * test chooses, and some tests skip the socket and hand frames straight to _ws_parse_packet. Tests
 * connect their signal handlers, make a request, then let pump step the trees until the handlers
 * have seen the result. LobbyConfig's own tests work on environment variables and files, which are
 * shared by the whole process and so are put back at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/engine/net/tls_test_server.h"
#include "tests/support/silent_listener.h"

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// A tree with the services, talking to the harness's lobby server.
struct Peer {
  // Takes the harness's port and certificate but lets the caller replace the secret, which is how
  // a test gets a peer with the wrong key.
  explicit Peer(const Harness& h, const std::string& tag, std::string secret = Harness::kSecret)
      : Peer(config(h, std::move(secret)), tag) {}
  // The tag names the settings file, so peers living side by side in one test need different tags
  // or they would share it. The lobby is looked up last because install_lobby_services has to put
  // it in the tree first.
  Peer(const LobbyConfig& c, const std::string& tag) {
    install_core_services(tree, {::testing::TempDir() + "ht_lobby_" + tag + ".cfg"});
    install_lobby_services(tree, &c);
    content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
  }
  static LobbyConfig config(const Harness& h, std::string secret) {
    LobbyConfig c = game::testing::harness_config(h, "TEST-OFFICIAL-KEY-123");
    c.secret_key = std::move(secret);
    return c;
  }
  SceneTree tree;
  // Points into the tree, which owns the node; it is valid only as long as this Peer.
  LobbySystem* lobby = nullptr;
};

// A lobby server that says only what a test scripts: the answer to each
// frame the game sends (see TlsTestServer). It confirms every Confirm as
// user 42; a Confirm that asks for an id again marks a reconnect.
struct ScriptedServer {
  using Frames = std::vector<std::string>;
  // The serverVersion is needed here: a Confirm without one sends the game to the update screen,
  // as VersionMismatchShowsTheUpdateScreen shows.
  static constexpr const char* CONFIRM = R"({"action": "Confirm", "payload": {"webId": "42", "serverVersion": "0.5.0"}})";
  explicit ScriptedServer(std::function<Frames(const std::string& frame, bool reconnected)> script)
      : server(cert().cert_file, cert().key_file, [this, script](const std::string& frame) {
          bool confirm = frame.find(R"("action":"Confirm")") != std::string::npos;
          // Set before the script runs, so the script already sees true for the Confirm that marks
          // the reconnect.
          if (confirm && frame.find("desiredId") != std::string::npos) reconnected = true;
          Frames out = script(frame, reconnected);
          // Put in front of whatever the script returns, so the game is confirmed before it reads
          // the script's own frames.
          if (confirm) out.insert(out.begin(), CONFIRM);
          return out;
        }) {}
  static const game::lobby_server::testing::TestCertificate& cert() {
    return game::lobby_server::testing::TestCertificate::shared();
  }
  LobbyConfig config() const {
    LobbyConfig c;
    c.server = "127.0.0.1:" + std::to_string(server.port());
    c.secret_key = Harness::kSecret;
    c.ca_file = cert().cert_file;
    c.official_key = "TEST-OFFICIAL-KEY-123";
    return c;
  }
  // Declared before the server so that it exists before the server's callback can write to it and
  // outlives the server on destruction. It is atomic because no test steps the server: the
  // callback runs beside the test's own thread.
  std::atomic<bool> reconnected{false};
  engine::test::TlsTestServer server;
};

// A chat line that the scripts below answer by closing the connection.
constexpr const char* DROP_ME = "drop me";
// Searches the whole frame text, so it does not depend on where the chat message sits in the JSON.
bool asks_to_drop(const std::string& frame) { return frame.find(DROP_ME) != std::string::npos; }

// Runs every tree's frames until `done` holds (real sockets: real waiting).
bool pump(std::vector<Peer*> peers, const std::function<bool()>& done, double seconds = 5.0) {
  // The limit is real time, while each pass moves the trees by a fixed PHYSICS_STEP and sleeps
  // about 1 ms. The two clocks are not tied together, so a timeout counted in tree time can pass
  // sooner or later than the wall clock suggests.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // All peers get one step per pass before the condition is tested, so they advance evenly and
    // none waits on another that is standing still.
    for (Peer* p : peers) p->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked once more, for a condition that has come true since the last pass.
  return done();
}

// Stands in for the loading screen: counts its starts.
class LoadingProbe : public Node {
  HT_OBJECT(LoadingProbe, Node)
 public:
  // No test calls start_loading itself. The node name and the bound method are what the lobby code
  // can find the probe by, so both must match the real loading screen's.
  LoadingProbe() : Node("GlobalLoading") {}
  static void _bind_members(ClassInfo& info) { info.bind_method("start_loading", &LoadingProbe::start_loading); }
  void start_loading() { ++starts; }
  int starts = 0;
};

// The scenes are registered once for the suite, before a Peer installs the content into its tree.
// The server is a member, so each test starts with a fresh one that has no users or lobbies.
struct LobbyTest : ::testing::Test {
  static void SetUpTestSuite() { register_lobby_scenes(content()); }
  Harness server;
};
}  // namespace

TEST_F(LobbyTest, ConfirmsListsUsersAndLobbiesAndNeverLogsTheKey) {
  ASSERT_TRUE(server.ok());
  LogCapture logs;
  Peer a(server, "a");
  std::string confirmed;
  Array users;
  bool lists = false;
  a.lobby->signal_client_connection_confirmed.connect([&](const std::string& id) { confirmed = id; });
  a.lobby->signal_user_list_changed.connect([&](const Array& u) { users = u; });
  a.lobby->signal_lobby_list_changed.connect([&](const Array&) { lists = true; });
  a.lobby->user_connect("Ana");
  // Waits for all three signals, as the test does not rely on the order in which they come.
  ASSERT_TRUE(pump({&a}, [&] { return !confirmed.empty() && lists && !users.empty(); }));
  EXPECT_EQ(a.lobby->ws_peer_id, confirmed);
  EXPECT_EQ(a.lobby->get_player_name(std::stoll(confirmed)), "Ana");
  // The capture was started before the peer was made, so this covers what was logged from setup
  // through connecting and confirming.
  for (const auto& e : logs.entries()) EXPECT_EQ(e.text.find(Harness::kSecret), std::string::npos) << e.text;
  // A second connect while open changes nothing, not even the name.
  a.lobby->user_connect("Other");
  EXPECT_EQ(a.lobby->current_username, "Ana");
}

TEST_F(LobbyTest, CreateJoinChatColourAndStart) {
  Peer a(server, "a"), b(server, "b");
  a.lobby->user_connect("Ana");
  b.lobby->user_connect("Bo");
  ASSERT_TRUE(pump({&a, &b}, [&] { return !a.lobby->ws_peer_id.empty() && !b.lobby->ws_peer_id.empty(); }));
  // Nil until the signal comes, which is what the wait below tests for.
  Variant created;
  a.lobby->signal_lobby_created.connect([&](const Variant& l) { created = l; });
  a.lobby->lobby_create();
  ASSERT_TRUE(pump({&a, &b}, [&] { return !created.is_nil(); }));
  std::string lobby_id = created.as_dictionary().get("id").as_string();
  b.lobby->lobby_join(lobby_id);
  ASSERT_TRUE(pump({&a, &b}, [&] {
    // The lobby may hold no players array until the join is answered, so the pointer is checked
    // first. The wait is on b's own copy, since the host checks below read it.
    const Array* p = b.lobby->current_lobby.get_ref("players").array_ptr();
    return p && p->size() == 2;
  }));
  EXPECT_EQ(b.lobby->get_host_id(), std::stoll(a.lobby->ws_peer_id));
  EXPECT_EQ(a.lobby->get_host_id(), std::stoll(a.lobby->ws_peer_id));

  std::vector<std::string> chat, global;
  b.lobby->signal_lobby_chat.connect([&](const std::string& u, const std::string& t, const Color&) {
    chat.push_back(u + ":" + t);
  });
  b.lobby->signal_global_chat.connect([&](const std::string& u, const std::string& t, const Color&) {
    global.push_back(u + ":" + t);
  });
  // Sent before the real line on purpose: had it gone out, it would arrive first and take the
  // place of "hello" in chat[0].
  a.lobby->lobby_send_chat("");  // nothing goes
  a.lobby->lobby_send_chat("hello");
  a.lobby->global_send_chat("to all");
  // Written as red, green, blue, alpha in hex, so ff0000ff is the Color(1, 0, 0, 1) that b must
  // end up with.
  a.lobby->user_update_info(Dictionary{{"color", "ff0000ff"}});
  int64_t a_id = std::stoll(a.lobby->ws_peer_id);
  ASSERT_TRUE(pump({&a, &b}, [&] {
    return chat.size() == 1 && global.size() == 1 && b.lobby->get_player_color(a_id) == Color(1, 0, 0, 1);
  }));
  EXPECT_EQ(chat[0], "Ana:hello");
  EXPECT_EQ(global[0], "Ana:to all");

  int started_a = 0, started_b = 0;
  a.lobby->signal_lobby_game_started.connect([&](const Variant&) { ++started_a; });
  b.lobby->signal_lobby_game_started.connect([&](const Variant&) { ++started_b; });
  a.lobby->lobby_start_game();
  // The one who starts the game is told by the same signal as the others, and each side exactly
  // once.
  ASSERT_TRUE(pump({&a, &b}, [&] { return started_a == 1 && started_b == 1; }));
  EXPECT_TRUE(LobbySystem::is_match_in_progress(b.lobby->current_lobby));
}

TEST_F(LobbyTest, BadFramesWarnAndChangeNothing) {
  Peer a(server, "bad");
  int parsed = 0, anything = 0;
  a.lobby->signal_packet_parsed.connect([&](const Dictionary&) { ++parsed; });
  a.lobby->signal_lobby_changed.connect([&](const Variant&) { ++anything; });
  a.lobby->signal_lobby_joined.connect([&](const Variant&) { ++anything; });
  // Set by hand, as this peer never connects. It is the state that the bad frames must leave
  // alone.
  a.lobby->current_lobby = Dictionary{{"id", "7"}};
  // In order: an array, a bare number, broken JSON, no payload, no action, an action that is not
  // text, and a payload that is not an object.
  const char* bad[] = {"[1,2]", "42", "{not json", "{\"action\": \"GetUsers\"}", "{\"payload\": {}}",
                       "{\"action\": 5, \"payload\": {}}", "{\"action\": \"GetUsers\", \"payload\": []}"};
  for (const char* text : bad) {
    // A new capture for each frame, so a warning from an earlier one cannot count for a later one.
    LogCapture logs;
    a.lobby->_ws_parse_packet(text);
    EXPECT_TRUE(logs.contains("Invalid message from server received")) << text;
  }
  EXPECT_EQ(parsed, 0);
  // The shape is right, so the frame counts as parsed and is announced, though the unknown action
  // itself does nothing.
  a.lobby->_ws_parse_packet(R"({"action": "NoSuchAction", "payload": {}})");
  EXPECT_EQ(parsed, 1);
  // A lobby of the wrong type is no lobby.
  a.lobby->_ws_parse_packet(R"({"action": "JoinLobby", "payload": {"lobby": [1]}})");
  EXPECT_EQ(a.lobby->current_lobby.get("id"), Variant("7"));
  EXPECT_EQ(anything, 1);  // signal_lobby_joined(null)
}

TEST_F(LobbyTest, HugeOrBrokenFramesOnTheSocketWarnAndKeepTheConnection) {
  // Over the limit only by its padding: taken whole it would replace the lobby.
  const std::string huge_lobby = R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "9", "pad": ")" +
                                 std::string(LobbySystem::MAX_FRAME_BYTES, 'x') + R"("}}})";
  // One byte over the limit, so it tests the boundary itself.
  const std::string huge_blank(LobbySystem::MAX_FRAME_BYTES + 1, ' ');
  ScriptedServer scripted([&](const std::string& frame, bool) -> ScriptedServer::Frames {
    // The other requests the game makes go unanswered, which keeps the parsed count below exact.
    if (frame.find(R"("action":"Confirm")") == std::string::npos) return {};
    // The good event comes last: when it arrives, the three frames before it have been dealt with
    // and the connection has outlived them.
    return {huge_lobby, "{not json", huge_blank, R"({"action": "LobbyEvent", "payload": {"message": "still here"}})"};
  });
  Peer a(scripted.config(), "huge");
  a.lobby->current_lobby = Dictionary{{"id", "7"}};
  int parsed = 0, changed = 0;
  std::vector<std::string> events;
  a.lobby->signal_packet_parsed.connect([&](const Dictionary&) { ++parsed; });
  a.lobby->signal_lobby_changed.connect([&](const Variant&) { ++changed; });
  a.lobby->signal_lobby_event.connect([&](const std::string& e) { events.push_back(e); });
  LogCapture logs;
  a.lobby->user_connect("Ana");
  ASSERT_TRUE(pump({&a}, [&] { return !events.empty(); }, 10));
  EXPECT_EQ(events, std::vector<std::string>{"still here"});
  // One warning each for the oversized lobby, the broken JSON and the oversized blank.
  EXPECT_EQ(logs.count("Invalid message from server received"), 3u);
  EXPECT_EQ(parsed, 2);  // the Confirm answer and the event
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(a.lobby->current_lobby.get("id"), Variant("7"));
  EXPECT_TRUE(a.lobby->_is_web_socket_connected());
}

TEST_F(LobbyTest, GlobalChatLinesInLobbyEventsAndMissingNames) {
  Peer a(server, "chat");
  std::vector<std::string> lines;
  a.lobby->signal_global_chat.connect([&](const std::string& u, const std::string& t, const Color& c) {
    lines.push_back(u + "|" + t + "|" + c.to_html(false));
  });
  std::vector<std::string> lobby_lines;
  a.lobby->signal_lobby_chat.connect([&](const std::string& u, const std::string& t, const Color& c) {
    lobby_lines.push_back(u + "|" + t + "|" + c.to_html(false));
  });
  a.lobby->player_names[5] = "Zed";
  // The chat frame carries a name and no id, so the green expected below has to be found by
  // matching "Zed" to id 5 in player_names.
  a.lobby->player_colors[5] = Color(0, 1, 0, 1);
  // Only the first two separators divide the message. What follows the name is text and keeps its
  // own "::", giving "a::b".
  a.lobby->_ws_parse_packet(R"({"action": "LobbyEvent", "payload": {"message": "GLOBALCHAT::Zed::a::b"}})");
  // A name without a text part makes no chat line at all.
  a.lobby->_ws_parse_packet(R"({"action": "LobbyEvent", "payload": {"message": "GLOBALCHAT::Zed"}})");
  // With no sender given, the line still shows, under the name "?" and in white.
  a.lobby->_ws_parse_packet(R"({"action": "MessageToLobby", "payload": {"message": "hi"}})");
  EXPECT_EQ(lines, (std::vector<std::string>{"Zed|a::b|00ff00"}));
  EXPECT_EQ(lobby_lines, (std::vector<std::string>{"?|hi|ffffff"}));
}

TEST_F(LobbyTest, VersionMismatchShowsTheUpdateScreen) {
  Peer a(server, "ver");
  a.lobby->_ws_parse_packet(R"({"action": "Confirm", "payload": {"webId": "77"}})");
  // The screen changes during a frame, not inside the parse call; a step of zero length runs one
  // without moving the clock.
  a.tree.iteration(0);
  ASSERT_TRUE(a.tree.get_current_scene());
  EXPECT_EQ(a.tree.get_current_scene()->get_name(), "UpdateGamePlaceholder");
}

bool on_connection_lost(const Peer& p) {
  // There is no current scene until one is shown, so the pointer is checked before its name.
  return p.tree.get_current_scene() && p.tree.get_current_scene()->get_name() == "ConnectionLostPlaceholder";
}

TEST_F(LobbyTest, AConnectionNeverMadeEndsOnTheConnectionLostScreenSayingWhy) {
  using Failure = LobbySystem::ConnectFailure;
  LobbyConfig nobody = Peer::config(server, Harness::kSecret);
  {
    ::test::SilentListener closed;  // bound, then closed: nothing listens there
    nobody.server = "127.0.0.1:" + std::to_string(closed.port());
  }
  struct Case {
    const char* what;
    LobbyConfig config;
    Failure kind;
    const char* detail;
  };
  // The first case fails before any TLS or lobby traffic. In the second the server is reached and
  // turns the key down, and its own words must end up in the detail.
  const Case cases[] = {
      {"nothing listens", nobody, Failure::UNREACHABLE, "refused"},
      {"wrong key", Peer::config(server, "00000000-0000-0000-0000-000000000000"), Failure::REFUSED,
       "Couldn't authenticate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer a(c.config, std::string("never_") + c.what);
    a.lobby->user_connect("Ana");
    ASSERT_TRUE(pump({&a}, [&] { return on_connection_lost(a); }));
    EXPECT_TRUE(a.lobby->ws_peer_id.empty());
    EXPECT_EQ(a.lobby->get_connect_error().kind, c.kind);
    EXPECT_NE(a.lobby->get_connect_error().detail.find(c.detail), std::string::npos)
        << a.lobby->get_connect_error().detail;
    // The error keeps the address that was tried, so the screen can name it.
    EXPECT_EQ(a.lobby->get_connect_error().server, c.config.server);
  }
}

TEST_F(LobbyTest, AServerThatNeverAnswersIsGivenUpAfter15sAndTheGameCanConnectAgain) {
  const auto& cert = ScriptedServer::cert();
  ::test::SilentListener silent;
  // Finishes the TLS handshake but never answers the WebSocket upgrade, while the mute server
  // below upgrades and then returns no frames. With the silent listener, the game hangs at three
  // successive stages of connecting.
  engine::test::TlsTestServer tls_only(cert.cert_file, cert.key_file, {}, false);
  engine::test::TlsTestServer mute(cert.cert_file, cert.key_file,
                                   [](const std::string&) { return std::vector<std::string>{}; });
  struct Case {
    const char* what;
    int port;
  };
  const Case cases[] = {{"silent TCP", silent.port()}, {"TLS, no upgrade", tls_only.port()}, {"no Confirm answer", mute.port()}};
  std::vector<std::unique_ptr<Peer>> peers;
  for (const Case& c : cases) {
    LobbyConfig config = Peer::config(server, Harness::kSecret);
    config.server = "127.0.0.1:" + std::to_string(c.port);
    // The port is part of the tag because all three peers exist at once and each needs its own
    // settings file.
    peers.push_back(std::make_unique<Peer>(config, std::string("mute_") + std::to_string(c.port)));
    peers.back()->lobby->user_connect("Ana");
  }
  std::vector<Peer*> all;
  for (auto& p : peers) all.push_back(p.get());
  // All three wait side by side, each on its own simulated clock.
  auto run_to = [&](double t) {
    // The first tree's clock can stand for all of them, since every tree is given the same steps
    // from the start.
    while (all[0]->tree.get_time() < t) {
      for (Peer* p : all) p->tree.iteration(SceneTree::PHYSICS_STEP);
      // The trees' time is simulated but the sockets are real; without the pause the clock could
      // reach 15 s before the handshakes had a chance to finish.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  LogCapture logs;
  // Just short of the default connect_timeout of 15.0, and 15.1 below is just past it: nothing may
  // be given up before, and all three must be after.
  run_to(14.9);
  // Shows that this peer really is stuck between TLS and the upgrade: a handshake was made but no
  // session was opened.
  EXPECT_GE(tls_only.tls_handshakes(), 1);
  EXPECT_EQ(tls_only.sessions_opened(), 0);
  EXPECT_TRUE(peers[2]->lobby->ws_connection_validated);  // its Confirm went out
  for (size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(peers[i]->tree.get_current_scene(), nullptr);
  }
  run_to(15.1);
  EXPECT_EQ(logs.count("não respondeu em 15 s"), 3u);
  for (size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    Peer& p = *peers[i];
    EXPECT_TRUE(on_connection_lost(p));
    EXPECT_EQ(p.lobby->get_connect_error().kind, LobbySystem::ConnectFailure::NO_ANSWER);
    EXPECT_FALSE(p.lobby->_is_web_socket_connected());
    // An id was never confirmed, so there is nothing to resume and the game must not start trying
    // by itself.
    EXPECT_FALSE(p.lobby->is_reconnecting());
    // The player connects again, to a server that works.
    p.lobby->set_config(Peer::config(server, Harness::kSecret));
    p.lobby->user_connect("Ana");
    // Checked before any frame runs: the new attempt clears the old error at once, not only when
    // it succeeds.
    EXPECT_EQ(p.lobby->get_connect_error().kind, LobbySystem::ConnectFailure::NONE);
    ASSERT_TRUE(pump({&p}, [&] { return !p.lobby->ws_peer_id.empty(); }));
  }
}

TEST_F(LobbyTest, DedicatedServerReconnectsUnderTheSameId) {
  Peer a(server, "srv");
  // Set before connecting. It makes the peer a dedicated server, which is expected to have its
  // lobby running again after the reconnect.
  a.tree.get_root()->get_node<GameMode>("GameMode")->is_server = true;
  a.lobby->user_connect("ORV OFFICIAL #1");
  ASSERT_TRUE(pump({&a}, [&] { return !a.lobby->ws_peer_id.empty(); }));
  std::string id = a.lobby->ws_peer_id;
  int confirmations = 0;
  // Connected after the first confirmation, so a count of 1 means the reconnect.
  a.lobby->signal_client_connection_confirmed.connect([&](const std::string&) { ++confirmations; });
  // The connection drops without the user asking.
  a.lobby->_ws_close_connection(1000, "gone");
  // A confirmation alone is not the end: the lobby is restored as part of the reconnect, so the
  // wait also needs is_reconnecting to be over.
  ASSERT_TRUE(pump({&a}, [&] { return confirmations == 1 && !a.lobby->is_reconnecting(); }, 10.0));
  EXPECT_EQ(a.lobby->ws_peer_id, id);
  // Its lobby was re-created and started.
  EXPECT_TRUE(LobbySystem::is_match_in_progress(a.lobby->current_lobby));
}

TEST_F(LobbyTest, AStaleDisconnectRequestDoesNotHideALaterLoss) {
  ScriptedServer scripted([](const std::string& frame, bool) {
    return asks_to_drop(frame) ? ScriptedServer::Frames{engine::test::TlsTestServer::CLOSE} : ScriptedServer::Frames{};
  });
  Peer a(scripted.config(), "stale");
  // With no socket open, the request's flag has no close to consume.
  a.lobby->user_disconnect();
  int confirmations = 0;
  a.lobby->signal_client_connection_confirmed.connect([&](const std::string&) { ++confirmations; });
  a.lobby->user_connect("Ana");
  ASSERT_TRUE(pump({&a}, [&] { return confirmations == 1; }));
  a.lobby->lobby_send_chat(DROP_ME);
  // The server's close is a real loss: reconnect under the same id.
  ASSERT_TRUE(pump({&a}, [&] { return confirmations == 2; }, 10));
  // The script confirms everyone as 42, so the id alone proves nothing. This flag shows that the
  // second Confirm asked for its old id.
  EXPECT_TRUE(scripted.reconnected);
  EXPECT_EQ(a.lobby->ws_peer_id, "42");
  EXPECT_EQ(a.tree.get_current_scene(), nullptr);
}

TEST_F(LobbyTest, AfterAReconnectTheOwnLobbyIsTakenAsALobbyChange) {
  const char* no_lobby = R"({"action": "GetOwnLobby", "payload": {}})";
  const char* own = R"({"action": "GetOwnLobby", "payload": {"lobby": {"id": "9", "players": [)"
                    R"({"id": "5", "username": "Host"}, {"id": "42", "username": "Ana"}]}}})";
  // Before the loss this user is in no lobby; afterwards the server names the
  // one it is in (say the JoinLobby answer was lost with the connection).
  ScriptedServer scripted([&](const std::string& frame, bool reconnected) -> ScriptedServer::Frames {
    if (asks_to_drop(frame)) return {engine::test::TlsTestServer::CLOSE};
    if (frame.find(R"("action":"GetOwnLobby")") != std::string::npos) return {reconnected ? own : no_lobby};
    return {};
  });
  Peer a(scripted.config(), "own");
  a.lobby->user_connect("Ana");
  ASSERT_TRUE(pump({&a}, [&] { return !a.lobby->ws_peer_id.empty(); }));
  // The answer to the first GetOwnLobby may still be on its way. It names no lobby and must not be
  // announced as a change, or changes[0] would not be lobby 9.
  std::vector<Variant> changes;
  a.lobby->signal_lobby_changed.connect([&](const Variant& l) { changes.push_back(l); });
  a.lobby->lobby_send_chat(DROP_ME);
  ASSERT_TRUE(pump({&a}, [&] { return !changes.empty(); }, 10));
  EXPECT_TRUE(scripted.reconnected);
  EXPECT_EQ(changes[0].as_dictionary().get("id"), Variant("9"));
  EXPECT_EQ(a.lobby->current_lobby.get("id"), Variant("9"));
  // The payload names no host; 5 is the first player listed.
  EXPECT_EQ(a.lobby->get_host_id(), 5);
  // No user list was ever sent, so the name can only have come from the players in the lobby.
  EXPECT_EQ(a.lobby->get_player_name(5), "Host");
  EXPECT_FALSE(a.lobby->is_reconnecting());
}

TEST_F(LobbyTest, ARepeatedGameStartDuringTheMatchOpensNoLoadingScreen) {
  Peer a(server, "restart");
  auto* loading = a.tree.get_root()->create_child<LoadingProbe>();
  // As the overlay does: the match root appears while the first start runs.
  a.lobby->signal_client_connection_started.connect([&] {
    if (!a.tree.get_first_node_in_group("World")) a.tree.get_root()->create_child<Node>("World")->add_to_group("World");
  });
  const char* started = R"({"action": "GameStarted", "payload": {"lobby": {"id": "7", "players": [{"id": "5"}]}}})";
  a.lobby->_ws_parse_packet(started);
  EXPECT_EQ(loading->starts, 1);
  // The dedicated server restarting its lobby under the running match.
  a.lobby->_ws_parse_packet(started);
  EXPECT_EQ(loading->starts, 1);
}

TEST(LobbyConfigTest, TheOfficialKeyComesOnlyFromTheEnvironmentOrItsFile) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_official_key_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "other");
  engine::os::set_user_data_dir(dir);
  // A value inherited from the shell would win over the files, so both are cleared before the
  // first load.
  for (const char* v : {"HOLLOWTOWN_OFFICIAL_KEY", "HOLLOWTOWN_OFFICIAL_KEY_FILE"}) ::unsetenv(v);
  // Nothing set: no key at all, so nothing counts as official.
  EXPECT_EQ(LobbyConfig::load(nullptr).official_key, "");
  std::ofstream(dir / "lobby-official-key.txt") << "  KEY-FROM-DATA-FOLDER \n";
  // The spaces and the newline around the key in the file are trimmed off.
  EXPECT_EQ(LobbyConfig::load(nullptr).official_key, "KEY-FROM-DATA-FOLDER");
  std::ofstream(dir / "other" / "key.txt") << "KEY-FROM-NAMED-FILE\n";
  ::setenv("HOLLOWTOWN_OFFICIAL_KEY_FILE", (dir / "other" / "key.txt").c_str(), 1);
  // Each source is added while the weaker ones stay in place, so the order is shown: the value
  // itself beats the named file, which beats the file in the data folder.
  EXPECT_EQ(LobbyConfig::load(nullptr).official_key, "KEY-FROM-NAMED-FILE");
  ::setenv("HOLLOWTOWN_OFFICIAL_KEY", "KEY-GIVEN-AS-A-VALUE", 1);
  EXPECT_EQ(LobbyConfig::load(nullptr).official_key, "KEY-GIVEN-AS-A-VALUE");
  // The environment and the data folder belong to the process, so whatever stayed set would reach
  // the tests that run after this one.
  for (const char* v : {"HOLLOWTOWN_OFFICIAL_KEY", "HOLLOWTOWN_OFFICIAL_KEY_FILE"}) ::unsetenv(v);
  engine::os::set_user_data_dir({});
  fs::remove_all(dir);
}

TEST(LobbyConfigTest, GraceAndConnectTimeoutMatchTheLobbyServerAndAreRead) {
  // The game waits out the grace the lobby server keeps: one default for both.
  EXPECT_EQ(LobbyConfig{}.grace_ms, game::lobby_server::ServerConfig{}.grace.count());
  EXPECT_EQ(LobbyConfig{}.connect_timeout, 15.0);
  struct Case {
    const char* grace;
    const char* timeout;
    int grace_ms;
    double connect_timeout;
  };
  // A grace of 0 is allowed, and so is a timeout of 1 second, while 0.2 is too short. Text with a
  // tail such as "12a" is rejected whole and not read as 12, and "nan" is rejected although it
  // parses as a number.
  const Case cases[] = {
      {"1200", "4.5", 1200, 4.5},
      {"0", "1", 0, 1.0},
      {"-5", "0.2", 5000, 15.0},  // out of range: the defaults stay
      {"12a", "", 5000, 15.0},
      {"9999999", "nan", 5000, 15.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grace);
    ::setenv("HOLLOWTOWN_LOBBY_GRACE_MS", c.grace, 1);
    ::setenv("HOLLOWTOWN_LOBBY_CONNECT_TIMEOUT", c.timeout, 1);
    LobbyConfig loaded = LobbyConfig::load(nullptr);
    EXPECT_EQ(loaded.grace_ms, c.grace_ms);
    EXPECT_EQ(loaded.connect_timeout, c.connect_timeout);
  }
  ::unsetenv("HOLLOWTOWN_LOBBY_GRACE_MS");
  ::unsetenv("HOLLOWTOWN_LOBBY_CONNECT_TIMEOUT");
}

TEST_F(LobbyTest, UserDisconnectIsQuiet) {
  Peer a(server, "quiet");
  a.lobby->user_connect("Ana");
  ASSERT_TRUE(pump({&a}, [&] { return !a.lobby->ws_peer_id.empty(); }));
  a.lobby->user_disconnect();
  // The condition never holds, so this simply runs frames for 0.3 s, time in which a reconnect or
  // the connection-lost screen would begin to show. The false it returns is expected and ignored.
  pump({&a}, [] { return false; }, 0.3);
  EXPECT_FALSE(a.lobby->is_reconnecting());
  EXPECT_EQ(a.tree.get_current_scene(), nullptr);
  EXPECT_TRUE(a.lobby->ws_peer_id.empty());
}
