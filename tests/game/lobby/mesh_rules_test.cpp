// The start sequence and the mesh rules, with loopback meshes: every game
// talks to the stand-in lobby server as in play, but its links come up
// without GStreamer, so these runs are quick and repeatable.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/log.h"
#include "engine/net/loopback_hub.h"
#include "engine/net/loopback_mesh.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/game/lobby/match_peer.h"
#include "tests/support/tcp_cutter.h"

using namespace engine;
using namespace game;
using game::testing::full_mesh;
using game::testing::MatchPeer;
using game::testing::meet;
using game::testing::run_until;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {

game::lobby_server::ServerConfig long_grace() {
  auto c = Harness::test_config();
  c.grace = std::chrono::seconds(10);  // a reconnect comes back into its place
  return c;
}

bool has(const std::vector<int>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct LoopbackMatch : ::testing::Test {
  static void SetUpTestSuite() { register_lobby_scenes(content()); }

  std::unique_ptr<MatchPeer> player(const std::string& tag) {
    return player(tag, game::testing::harness_config(server));
  }
  std::unique_ptr<MatchPeer> player(const std::string& tag, const LobbyConfig& config, bool real_clock = false) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    auto hub = this->hub;
    return std::make_unique<MatchPeer>(
        config, name + "_" + tag, [hub](int32_t id) { return std::make_shared<LoopbackMesh>(hub, id); },
        real_clock);
  }
  static LoopbackMesh* mesh(const MatchPeer& p) {
    return dynamic_cast<LoopbackMesh*>(p.lobby->web_rtc_peer.get());
  }

  std::shared_ptr<LoopbackHub> hub = LoopbackHub::create();
  Harness server{long_grace()};
};

TEST_F(LoopbackMatch, TheGreaterIdOffersAndARepeatedAnnouncementChangesNothing) {
  for (bool lower_hosts : {true, false}) {
    SCOPED_TRACE(lower_hosts ? "17 hosts" : "42 hosts");
    std::map<std::string, std::vector<std::string>> got;  // signalling received, by id
    auto low = player(lower_hosts ? "a17" : "b17"), high = player(lower_hosts ? "a42" : "b42");
    for (MatchPeer* p : {low.get(), high.get()})
      p->lobby->signal_packet_parsed.connect(p->lobby, [&got, p](const Dictionary& msg) {
        std::string action = msg.get("action").as_string();
        const Dictionary* payload = msg.get_ref("payload").dictionary_ptr();
        if (payload && (action == "Offer" || action == "Answer" || action == "Candidate"))
          got[p->lobby->ws_peer_id].push_back(action + " from " + payload->get("orgPeer").to_string());
      });
    std::vector<MatchPeer*> both = lower_hosts ? std::vector<MatchPeer*>{low.get(), high.get()}
                                               : std::vector<MatchPeer*>{high.get(), low.get()};
    ASSERT_TRUE(meet(
        both, lower_hosts ? std::vector<std::string>{"17", "42"} : std::vector<std::string>{"42", "17"}));
    ASSERT_EQ(low->id(), 17);
    ASSERT_EQ(high->id(), 42);
    both[0]->lobby->lobby_start_game();
    ASSERT_TRUE(run_until(
        both, [&] { return full_mesh(both); }, 10));
    auto count = [&](const std::string& id, const std::string& what) {
      return std::count(got[id].begin(), got[id].end(), what);
    };
    EXPECT_EQ(count("17", "Offer from 42"), 1);
    EXPECT_EQ(count("42", "Answer from 17"), 1);
    EXPECT_EQ(count("42", "Offer from 17"), 0);
    EXPECT_EQ(count("17", "Answer from 42"), 0);
    EXPECT_GE(count("17", "Candidate from 42"), 1);
    EXPECT_GE(count("42", "Candidate from 17"), 1);
    EXPECT_TRUE(low->has_player(42));
    EXPECT_TRUE(high->has_player(17));

    // The host starts again: the server announces every pair once more, and
    // an announcement of the own id comes in too. Nothing is renegotiated.
    LogCapture logs;
    got.clear();
    std::shared_ptr<MeshLink> link = mesh(*low)->get_link(42);
    int starts = 0;
    for (MatchPeer* p : both)
      p->lobby->signal_lobby_game_started.connect(p->lobby, [&](const Variant&) { ++starts; });
    both[0]->lobby->lobby_start_game();
    low->lobby->_ws_parse_packet(R"({"action": "NewPeerConnection", "payload": {"id": "17"}})");
    ASSERT_TRUE(run_until(
        both, [&] { return starts == 2; }, 5));
    run_until(
        both, [] { return false; }, 1.0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(logs.count("já existe no mesh"), 2u);
    EXPECT_EQ(mesh(*low)->links_created(), 1);
    EXPECT_EQ(mesh(*high)->links_created(), 1);
    EXPECT_EQ(mesh(*low)->get_link(42), link);
    EXPECT_TRUE(full_mesh(both));
    // A start under a running match puts up no loading screen.
    EXPECT_FALSE(logs.contains("Partida iniciada"));
  }
}

TEST_F(LoopbackMatch, TheMeshWaitEndsAtTheCheckAfterTheLastLinkOrIsCancelledAfter15s) {
  struct Case {
    const char* name;
    double held;      // how long the third peer's links cannot finish; < 0: for ever
    double finished;  // when the wait reports the full mesh; < 0: never
  };
  const Case cases[] = {
      {"every link at once", 0, 1.0}, {"one peer 4 s late", 4.0, 5.0}, {"one peer never", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    auto a = player("a"), b = player("b"), x = player("x");
    std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
    ASSERT_TRUE(meet(all));
    if (c.held != 0) mesh(*x)->hold(true);
    double started = -1, finished = -1;
    a->lobby->signal_lobby_game_started.connect(a->lobby,
                                                [&](const Variant&) { started = a->tree.get_time(); });
    a->lobby->signal_game_connections_finished.connect(a->lobby, [&] { finished = a->tree.get_time(); });
    a->lobby->lobby_start_game();
    run_until(
        all,
        [&] {
          if (started >= 0 && c.held > 0 && a->tree.get_time() >= started + c.held) mesh(*x)->hold(false);
          return finished >= 0;
        },
        18);
    ASSERT_GE(started, 0);
    if (c.finished > 0) {
      EXPECT_NEAR(finished - started, c.finished, 0.05);
      EXPECT_TRUE(full_mesh(all));
      EXPECT_TRUE(a->has_player(x->id()));
    } else {
      EXPECT_LT(finished, 0);
      EXPECT_EQ(logs.count("[WEBRTC] Cancelado, parando de esperar peers."), 3u);
      // One line a second on each of the three games until the cancel.
      EXPECT_GE(logs.count("[WEBRTC] esperando peers..."), 3u * 14);
      EXPECT_LE(logs.count("[WEBRTC] esperando peers..."), 3u * 15);
      EXPECT_EQ(a->peers(), std::vector<int>{int(b->id())});
      EXPECT_FALSE(a->has_player(x->id()));
    }
  }
}

// A link that never comes up, because a relayed description was lost or
// its ICE gave up, is negotiated again; it used to stay down for good, so
// the two survivors never met.
TEST_F(LoopbackMatch, ALinkThatDoesNotComeUpIsNegotiatedAgain) {
  enum class Fault { LOSE_OFFER, LOSE_ANSWER, OFFERER_FAILS, ANSWERER_FAILS };
  struct Case {
    const char* name;
    Fault fault;
    double up_after, up_by;  // seconds after the start
    const char* logged;
  };
  // Timeout 2.5 s, keep-alive ticks every 2 s: a stalled link is replaced at
  // the first tick past 2.5 s, a failed one at the next tick.
  const Case cases[] = {
      {"the offer is lost", Fault::LOSE_OFFER, 2.5, 5.0, "não abriu em"},
      {"the answer is lost", Fault::LOSE_ANSWER, 2.5, 5.0, "recomeçou a negociação"},
      {"the offering side fails", Fault::OFFERER_FAILS, 1.0, 3.5,
       "falhou antes de abrir; negociando de novo"},
      {"the answering side fails", Fault::ANSWERER_FAILS, 2.5, 5.0, "esperando uma nova oferta"},
  };
  LobbyConfig config = game::testing::harness_config(server);
  config.link_setup_timeout = 2.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    auto low = player(std::string("l") + char('0' + int(c.fault)), config);
    auto high = player(std::string("h") + char('0' + int(c.fault)), config);
    std::vector<MatchPeer*> both{low.get(), high.get()};
    ASSERT_TRUE(meet(both, {"17", "42"}));  // 42 offers
    const bool fails = c.fault == Fault::OFFERER_FAILS || c.fault == Fault::ANSWERER_FAILS;
    if (c.fault == Fault::LOSE_OFFER) mesh(*high)->lose_descriptions(1);
    if (c.fault == Fault::LOSE_ANSWER) mesh(*low)->lose_descriptions(1);
    if (fails) {
      mesh(*low)->hold(true);
      mesh(*high)->hold(true);
    }
    double started = -1, finished = -1;
    low->lobby->signal_lobby_game_started.connect(low->lobby,
                                                  [&](const Variant&) { started = low->tree.get_time(); });
    low->lobby->signal_game_connections_finished.connect(low->lobby,
                                                         [&] { finished = low->tree.get_time(); });
    low->lobby->lobby_start_game();
    if (fails) {
      ASSERT_TRUE(run_until(
          both, [&] { return started >= 0 && low->tree.get_time() >= started + 1.0; }, 5));
      mesh(*(c.fault == Fault::OFFERER_FAILS ? high : low))->fail_pending_links();
      mesh(*low)->hold(false);
      mesh(*high)->hold(false);
    }
    ASSERT_TRUE(run_until(
        both, [&] { return full_mesh(both); }, 8));
    const double up = low->tree.get_time() - started;
    EXPECT_GT(up, c.up_after);
    EXPECT_LT(up, c.up_by);
    EXPECT_TRUE(logs.contains(c.logged));
    EXPECT_EQ(mesh(*high)->links_created(), 2);
    EXPECT_TRUE(low->has_player(42));
    EXPECT_TRUE(high->has_player(17));
    // The player waiting on the loading screen sees the whole match.
    ASSERT_TRUE(run_until(
        both, [&] { return finished >= 0; }, 2));
  }
}

// A link to a peer that leaves before the link came up is given up, not
// negotiated for ever.
TEST_F(LoopbackMatch, ALinkThatNeverCameUpIsGivenUpWhenItsPeerLeavesTheLobby) {
  LogCapture logs;
  auto a = player("a"), b = player("b"), x = player("x");
  std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
  ASSERT_TRUE(meet(all));
  mesh(*x)->hold(true);
  a->lobby->lobby_start_game();
  ASSERT_TRUE(run_until(
      all, [&] { return a->lobby->web_rtc_peer->has_peer(int32_t(x->id())) && a->peers().size() == 1; }, 5));
  x->lobby->lobby_leave();
  ASSERT_TRUE(run_until(
      all, [&] { return !a->lobby->web_rtc_peer->has_peer(int32_t(x->id())); }, 4));
  EXPECT_TRUE(logs.contains("Peer " + std::to_string(x->id()) + " saiu da lobby antes de a conexão abrir"));
  EXPECT_EQ(a->peers(), std::vector<int>{int(b->id())});
  EXPECT_FALSE(a->has_player(x->id()));
}

// A link that was up and went while both games stay in the lobby (cut by
// the keep-alive, say, after a long stall) is negotiated again: the two
// survivors meet again instead of never seeing each other for the rest of
// the match. A player who lost its link to the host is not sent away when
// the link comes back while it checks.
TEST_F(LoopbackMatch, ALostLinkBetweenTwoGamesStillInTheLobbyIsNegotiatedAgain) {
  struct Case {
    const char* name;
    int from, to;  // the game that drops its link, and the peer it drops
  };
  const Case cases[] = {{"between two players", 30, 42}, {"to the host", 42, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(c.to);
    auto a = player("a" + tag), b = player("b" + tag), x = player("x" + tag);
    std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
    ASSERT_TRUE(meet(all, {"17", "30", "42"}));  // 17 hosts
    a->lobby->lobby_start_game();
    ASSERT_TRUE(run_until(
        all, [&] { return full_mesh(all) && b->has_player(42) && x->has_player(30); }, 10));
    MatchPeer* from = c.from == 30 ? b.get() : x.get();
    MatchPeer* to = c.to == 42 ? x.get() : a.get();
    LogCapture logs;
    from->lobby->web_rtc_peer->disconnect_peer(c.to);
    ASSERT_TRUE(run_until(
        all, [&] { return !has(from->peers(), c.to) && !has(to->peers(), c.from); }, 1));
    ASSERT_TRUE(run_until(
        all, [&] { return full_mesh(all); }, 8));
    EXPECT_EQ(logs.count("caiu, mas ele continua na lobby"), 2u);
    EXPECT_TRUE(to->has_player(c.from));
    EXPECT_TRUE(from->has_player(c.to));
    // The player who lost the host asks the lobby server until the check
    // ends (its grace is 10 s here); the host is back by then.
    run_until(
        all, [&] { return c.to == 17 && logs.contains("conectado de novo ao mesh"); }, c.to == 17 ? 12 : 1);
    for (MatchPeer* p : all) {
      EXPECT_EQ(p->lobby->get_host_id(), 17);
      EXPECT_TRUE(p->world());
    }
    EXPECT_FALSE(logs.contains("o host realmente saiu"));
    EXPECT_EQ(logs.contains("Host 17 conectado de novo ao mesh"), c.to == 17);
  }
}

// A game that runs no frames for longer than the keep-alive allows (a long
// hitch) is cut off by everyone, and they offer it new links while it is
// still frozen. Its stuck frame then ends with its clock 8 s on; it takes
// those offers at once, even before its own tick made fresh links, and keeps
// its match and its host (the check whether the host left is not timed out
// by the stuck frame's length). On WebRTC it hears of the closed links only
// later (here a second on), so the offers find the old links still up: it
// replaces them, and its keep-alive, overdue after the freeze, leaves the new
// ones to come up instead of cutting them as silent.
struct FrozenGame : LoopbackMatch {
  void meets_everyone_again(int close_notice_delay);
};

TEST_F(FrozenGame, MeetsEveryoneAgainWhenItRuns) { meets_everyone_again(0); }
TEST_F(FrozenGame, MeetsEveryoneAgainWhenItHearsOfTheClosedLinksLate) { meets_everyone_again(60); }

void FrozenGame::meets_everyone_again(int close_notice_delay) {
  hub->set_close_notice_delay(close_notice_delay);
  auto a = player("a"), b = player("b"), x = player("x");
  std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
  ASSERT_TRUE(meet(all, {"17", "30", "42"}));  // 17 hosts; 42 offers to 30
  a->lobby->lobby_start_game();
  ASSERT_TRUE(run_until(
      all, [&] { return full_mesh(all) && a->lobby->get_peer_ping(30) >= 0; }, 10));
  LogCapture logs;
  std::vector<MatchPeer*> others{a.get(), x.get()};
  ASSERT_TRUE(run_until(
      others, [&] { return logs.count("caiu, mas ele continua na lobby") >= 2; }, 12));
  run_until(
      others, [] { return false; }, 0.5);
  // The frame it was stuck in ends: its clock has gone on all that while.
  b->tree.iteration(a->tree.get_time() - b->tree.get_time());
  const double resumed = b->tree.get_time();
  ASSERT_TRUE(run_until(
      all, [&] { return full_mesh(all); }, 8));
  // 42's offer was waiting: no wait for 42 to give its new link up.
  EXPECT_LT(b->tree.get_time() - resumed, 4.0);
  EXPECT_EQ(logs.count("Peer 30 sem pong"), 2u);
  EXPECT_TRUE(b->has_player(42));
  EXPECT_TRUE(x->has_player(30));
  EXPECT_TRUE(a->has_player(30));
  ASSERT_TRUE(run_until(
      all, [&] { return logs.contains("Host 17 conectado de novo ao mesh"); }, 12));
  EXPECT_FALSE(logs.contains("o host realmente saiu"));
  EXPECT_TRUE(b->world());
}

TEST_F(LoopbackMatch, APeerThatFallsSilentIsCutOffAtTheFirstTickPast6s) {
  LogCapture logs;
  auto a = player("a"), b = player("b"), x = player("x");
  std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
  ASSERT_TRUE(meet(all));
  a->lobby->lobby_start_game();
  ASSERT_TRUE(run_until(
      all, [&] { return full_mesh(all); }, 10));
  const int64_t xid = x->id();
  double last_pong[2] = {-1, -1};
  MatchPeer* others[2] = {a.get(), b.get()};
  int a_pongs_from_b = 0;
  for (int i = 0; i < 2; ++i)
    others[i]->lobby->signal_ping_updated.connect(others[i]->lobby, [&, i](int64_t peer, int64_t) {
      if (peer == xid) last_pong[i] = others[i]->tree.get_time();
      if (i == 0 && peer == b->id()) ++a_pongs_from_b;
    });
  ASSERT_TRUE(run_until(
      all, [&] { return last_pong[0] >= 0 && last_pong[1] >= 0; }, 5));

  // Its process dies: it runs no more frames, nothing it sent arrives, and
  // nothing says so.
  hub->cut(a->id(), xid);
  hub->cut(b->id(), xid);
  std::vector<MatchPeer*> alive{a.get(), b.get()};
  double gone[2] = {-1, -1};
  ASSERT_TRUE(run_until(
      alive,
      [&] {
        for (int i = 0; i < 2; ++i)
          if (gone[i] < 0 && !has(others[i]->peers(), xid)) gone[i] = others[i]->tree.get_time();
        return gone[0] >= 0 && gone[1] >= 0;
      },
      12));
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(gone[i] - last_pong[i], 6.0);
    EXPECT_LE(gone[i] - last_pong[i], 8.1);
    EXPECT_FALSE(others[i]->has_player(xid));
    EXPECT_EQ(others[i]->lobby->get_peer_ping(xid), -1);
    EXPECT_EQ(others[i]->lobby->get_player_name(xid), "");
    EXPECT_EQ(others[i]->scene(), "main_menu");
  }
  EXPECT_EQ(logs.count("Peer " + std::to_string(xid) + " sem pong"), 2u);
  // The two left play on.
  int before = a_pongs_from_b;
  ASSERT_TRUE(run_until(
      alive, [&] { return a_pongs_from_b > before; }, 3));
  EXPECT_EQ(a->peers(), std::vector<int>{int(b->id())});
}

TEST_F(LoopbackMatch, NameAndColourTablesFollowUserListsLobbiesAndUpdates) {
  auto g = player("g");
  LobbySystem& l = *g->lobby;
  // Each packet, then the tables as "id name colour".
  struct Step {
    const char* what;
    const char* packet;
    std::vector<std::string> tables;
  };
  const Step steps[] = {
      {"a user list: the colour from the metadata, else white; the official server left out",
       R"({"action": "GetUsers", "payload": {"users": [
            {"id": "5", "username": "Ana", "metadata": {"color": "ff0000ff"}},
            {"id": "6", "username": "Bo"},
            {"id": "7", "username": "ORV OFFICIAL #1",
             "metadata": {"official_key": "TEST-OFFICIAL-KEY-123"}}]}})",
       {"5 Ana ff0000", "6 Bo ffffff"}},
      {"an update of one user",
       R"({"action": "PlayerInfoUpdate",
           "payload": {"id": "6", "username": "Bo", "metadata": {"color": "00ff00"}}})",
       {"5 Ana ff0000", "6 Bo 00ff00"}},
      {"a user list without colours keeps the table's",
       R"({"action": "GetUsers", "payload": {"users": [
            {"id": "5", "username": "Ana"}, {"id": "6", "username": "Bo"}, {"id": "8", "username": "Cy"}]}})",
       {"5 Ana ff0000", "6 Bo 00ff00", "8 Cy ffffff"}},
      {"a lobby without a colour makes it white",
       R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "L1", "players": [
            {"id": "5", "username": "Ana", "metadata": {"color": "0000ff"}}, {"id": "6", "username": "Bo"},
            {"id": "7", "username": "ORV OFFICIAL #1",
             "metadata": {"official_key": "TEST-OFFICIAL-KEY-123"}}]}}})",
       {"5 Ana 0000ff", "6 Bo ffffff"}},
      {"two players of one name",
       R"({"action": "GetUsers", "payload": {"users": [
            {"id": "3", "username": "Ana", "metadata": {"color": "00ffff"}},
            {"id": "5", "username": "Ana", "metadata": {"color": "ff0000"}}]}})",
       {"3 Ana 00ffff", "5 Ana ff0000"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    l._ws_parse_packet(s.packet);
    std::vector<std::string> tables;
    for (const auto& [id, name] : l.player_names)
      tables.push_back(std::to_string(id) + " " + name + " " + l.get_player_color(id).to_html(false));
    EXPECT_EQ(tables, s.tables);
    EXPECT_EQ(l.player_colors.size(), l.player_names.size());
  }
  EXPECT_EQ(l.get_player_color_by_name("Ana").to_html(false), "00ffff");  // the first found
  EXPECT_EQ(l.get_player_color_by_name("Nobody"), Color(1, 1, 1, 1));
  EXPECT_EQ(l.get_player_color(99), Color(1, 1, 1, 1));
  EXPECT_EQ(l.get_player_name(99), "");
}

TEST_F(LoopbackMatch, AVanishedHostEndsTheMatchUnlessTheLobbyNamesAnotherHost) {
  for (bool host_left_lobby : {false, true}) {
    SCOPED_TRACE(host_left_lobby ? "another player is first" : "the lobby still names it");
    LogCapture logs;
    auto a = player(host_left_lobby ? "a2" : "a1"), b = player(host_left_lobby ? "b2" : "b1"),
         x = player(host_left_lobby ? "x2" : "x1");
    std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
    ASSERT_TRUE(meet(all));
    a->lobby->lobby_start_game();
    ASSERT_TRUE(run_until(
        all, [&] { return full_mesh(all); }, 10));
    const int64_t aid = a->id();
    ASSERT_EQ(b->lobby->initial_game_host_id, aid);
    if (host_left_lobby) {
      a->lobby->lobby_leave();
      ASSERT_TRUE(run_until(
          all, [&] { return b->lobby_size() == 2 && x->lobby_size() == 2; }, 5));
    }
    // The host's links drop; its lobby connection, if any, stays.
    mesh(*a)->close();
    if (!host_left_lobby) {
      ASSERT_TRUE(run_until(
          all,
          [&] {
            return b->scene() == "ConnectionLostPlaceholder" && x->scene() == "ConnectionLostPlaceholder";
          },
          15));
      EXPECT_EQ(logs.count("Confirmado: o host realmente saiu"), 2u);
      // Not on the first answer: only once the lobby server's grace was over.
      EXPECT_GE(logs.count("ainda consta na lobby"), 2u);
      EXPECT_EQ(b->lobby->web_rtc_peer, nullptr);
      EXPECT_TRUE(b->lobby->current_lobby.empty());
    } else {
      ASSERT_TRUE(run_until(
          all, [&] { return logs.count("Falso alarme") == 2; }, 8));
      run_until(
          all, [] { return false; }, 0.5);
      EXPECT_EQ(b->lobby->get_host_id(), b->id());
      EXPECT_EQ(x->lobby->get_host_id(), b->id());
      EXPECT_TRUE(b->lobby->is_local_player_host());
      EXPECT_FALSE(x->lobby->is_local_player_host());
      EXPECT_EQ(b->peers(), std::vector<int>{int(x->id())});
      EXPECT_FALSE(b->has_player(aid));
      EXPECT_EQ(b->scene(), "main_menu");
      EXPECT_EQ(x->scene(), "main_menu");
    }
  }
}

TEST_F(LoopbackMatch, AHostKilledWhileTheLobbyServerStillHoldsItLeavesEveryoneWithOneNewHost) {
  // The host's process dies: its lobby connection breaks without a goodbye,
  // so the lobby server keeps it first in the lobby for its grace, and its
  // links go at once. Every other player's check asks while it is held.
  // Real clocks: the grace runs on the lobby server's.
  auto config = Harness::test_config();
  config.grace = std::chrono::milliseconds(1500);
  Harness held(config);
  test::TcpCutter cutter(held.port());
  const LobbyConfig direct = game::testing::harness_config(held);
  LobbyConfig through = direct;
  through.server = "127.0.0.1:" + std::to_string(cutter.port());
  auto a = player("a", through, true), b = player("b", direct, true), x = player("x", direct, true),
       y = player("y", direct, true);
  std::vector<MatchPeer*> all{a.get(), b.get(), x.get(), y.get()};
  ASSERT_TRUE(meet(all));
  a->lobby->lobby_start_game();
  ASSERT_TRUE(run_until(
      all, [&] { return full_mesh(all); }, 10));
  const int64_t aid = a->id();

  LogCapture logs;
  cutter.cut();
  mesh(*a)->close();
  std::vector<MatchPeer*> left{b.get(), x.get(), y.get()};  // a runs no more
  ASSERT_TRUE(run_until(
      left, [&] { return logs.count("Falso alarme") == 3; }, 10));
  run_until(
      left, [] { return false; }, 0.5);
  EXPECT_TRUE(held.logged("user " + std::to_string(aid) + " lost its connection"));
  EXPECT_GE(logs.count("ainda consta na lobby"), 3u);
  EXPECT_FALSE(logs.contains("Confirmado"));
  for (MatchPeer* p : left) {
    SCOPED_TRACE(p->lobby->current_username);
    EXPECT_EQ(p->scene(), "main_menu");
    EXPECT_EQ(p->lobby->get_host_id(), b->id());
    EXPECT_EQ(p->lobby->is_local_player_host(), p == b.get());
    EXPECT_FALSE(p->has_player(aid));
    for (MatchPeer* q : left) EXPECT_TRUE(p->has_player(q->id()));
    EXPECT_EQ(p->peers().size(), 2u);
  }
}

TEST_F(LoopbackMatch, APlayerWhoseLobbyConnectionDropsKeepsItsLobbyAndItsMesh) {
  for (bool host_drops : {false, true}) {
    SCOPED_TRACE(host_drops ? "the host" : "a client");
    test::TcpCutter cutter(server.port());
    LobbyConfig through = game::testing::harness_config(server);
    through.server = "127.0.0.1:" + std::to_string(cutter.port());
    auto a = host_drops ? player("a2", through) : player("a1");
    auto b = host_drops ? player("b2") : player("b1", through);
    auto x = player(host_drops ? "x2" : "x1");
    std::vector<MatchPeer*> all{a.get(), b.get(), x.get()};
    MatchPeer* d = host_drops ? a.get() : b.get();
    MatchPeer* other = host_drops ? b.get() : a.get();
    ASSERT_TRUE(meet(all));
    d->lobby->user_update_info(Dictionary{{"color", "ff8c00ff"}});
    a->lobby->lobby_start_game();
    ASSERT_TRUE(run_until(
        all, [&] { return full_mesh(all) && other->lobby->get_peer_ping(d->id()) >= 0; }, 10));
    auto snapshot = [](const MatchPeer& p) {
      std::string s = p.lobby->ws_peer_id + "|" + p.lobby->current_lobby.get("id").to_string() + "|" +
                      std::to_string(p.lobby->get_host_id()) + "|" +
                      (p.lobby->is_local_player_host() ? "host" : "");
      for (const auto& [id, name] : p.lobby->player_names)
        s += "|" + std::to_string(id) + name + p.lobby->get_player_color(id).to_html(false);
      for (int peer : p.peers()) s += "|peer" + std::to_string(peer) + (p.has_player(peer) ? "+" : "");
      return s;
    };
    const std::string before = snapshot(*d);
    SignalledMesh* mesh_before = d->lobby->web_rtc_peer.get();

    cutter.cut();
    ASSERT_TRUE(run_until(
        all, [&] { return d->lobby->is_reconnecting(); }, 5));
    // While the lobby server is away the match runs on and nothing is forgotten.
    int pings = 0;
    other->lobby->signal_ping_updated.connect(other->lobby,
                                              [&](int64_t peer, int64_t) { pings += peer == d->id(); });
    run_until(
        all, [] { return false; }, 1.0);
    EXPECT_FALSE(d->lobby->_is_web_socket_connected());
    EXPECT_EQ(snapshot(*d), before);
    ASSERT_TRUE(run_until(
        all, [&] { return !d->lobby->is_reconnecting() && d->lobby->_is_web_socket_connected(); }, 15));
    run_until(
        all, [] { return false; }, 0.5);
    EXPECT_GE(pings, 1);
    // Back under its own id, in its place in the lobby, with the same mesh.
    EXPECT_EQ(snapshot(*d), before);
    EXPECT_EQ(d->lobby->web_rtc_peer.get(), mesh_before);
    EXPECT_EQ(d->lobby_size(), 3u);
    EXPECT_EQ(other->lobby_size(), 3u);
    EXPECT_TRUE(server.logged("again within its grace"));
  }
}

}  // namespace
