// The protocol core without sockets: exact "nothing was sent" checks and a
// clock the test moves by hand.
#include "apps/hollowtown-lobby/lobby_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

using namespace game::lobby_server;
using namespace std::chrono_literals;

namespace {

struct Rig : LobbyOutbox {
  // The sink and the outbox both hold on to this Rig, so it must stay where it was built and not
  // be copied or moved.
  explicit Rig(ServerConfig c = make_config()) : config(std::move(c)), core(config, *this, sink(), 7) {}

  static ServerConfig make_config() {
    ServerConfig c;
    c.secret_key = "shared-key";
    c.official_credential = "official-credential";
    return c;
  }
  LogSink sink() {
    // The view is copied into a string because its text need not outlive the call.
    return [this](std::string_view line) { logs.emplace_back(line); };
  }
  void send(ConnId conn, const Frame& frame) override {
    // Parsing here checks every frame as well: text that is not valid JSON throws and fails the
    // test. The parsed form loses the exact bytes, so last_text keeps them for the relay test.
    sent[conn].push_back(Json::parse(*frame));
    last_text = *frame;
  }

  ConnId open() {
    // Numbers only go up, so a user who comes back has a new connection and is recognised by the
    // id asked for, not by the old number.
    ConnId c = next++;
    core.on_open(c, now);
    return c;
  }
  void msg(ConnId c, std::string_view action, const Json& payload) {
    // dump() can only produce well-formed JSON and throws on invalid UTF-8, so broken input has to
    // go to core.on_message directly.
    core.on_message(c, Json{{"action", action}, {"payload", payload}}.dump(), now);
  }
  // Opens and confirms; gives the connection and its webId.
  std::pair<ConnId, std::string> user(const std::string& name, const Json& desired = nullptr) {
    ConnId c = open();
    Json p{{"secretKey", "shared-key"}, {"username", name}};
    // Without a wish the field is left out altogether, not sent as null.
    if (!desired.is_null()) p["desiredId"] = desired;
    msg(c, "Confirm", p);
    // The reply to Confirm must be the first frame on the connection. Only that one is removed;
    // anything pushed after it stays queued, which the grace test relies on to see the restored
    // lobby.
    std::string id = sent[c].front()["payload"].value("webId", "");
    sent[c].erase(sent[c].begin());
    return {c, id};
  }
  // Hands over the queued frames and leaves the queue empty, so the next take shows only what came
  // since.
  std::vector<Json> take(ConnId c) { return std::exchange(sent[c], {}); }
  // Counts over all connections, so a "nothing was sent" check also catches a frame to somebody
  // else. Every queue must be taken empty beforehand.
  std::size_t total_sent() const {
    std::size_t n = 0;
    for (const auto& [c, v] : sent) n += v.size();
    return n;
  }
  static std::vector<std::string> actions(const std::vector<Json>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(f["action"]);
    return out;
  }

  // Members are built in the order they stand here. The core comes after the config it is given
  // and after the containers that send() and the sink write to, so these exist before it can call
  // back.
  ServerConfig config;
  std::map<ConnId, std::vector<Json>> sent;
  std::vector<std::string> logs;
  std::string last_text;  // the last frame as sent
  LobbyCore core;
  Clock::time_point now = Clock::time_point() + 1h;
  ConnId next = 1;
};

}  // namespace

TEST(LobbyCore, MalformedAndMistypedMessagesSendNothingAndAreLogged) {
  Rig rig;
  auto [a, a_id] = rig.user("alice");
  auto [b, b_id] = rig.user("bob");
  rig.take(a);
  rig.msg(a, "CreateLobby", Json::object());
  std::string lobby = rig.take(a)[0]["payload"]["lobby"]["id"];
  rig.msg(b, "JoinLobby", {{"id", lobby}});
  // Joining leaves frames queued; both queues are emptied or total_sent would not start from zero.
  rig.take(a);
  rig.take(b);

  // These go in as raw text: broken JSON, JSON that is no object, a missing or mistyped payload,
  // an action that is no string, and bytes that are not UTF-8.
  const std::vector<std::string> raw = {"{not json",
                                        "[1,2]",
                                        "42",
                                        "\"text\"",
                                        R"({"action":"GetUsers"})",
                                        R"({"action":"GetUsers","payload":[]})",
                                        R"({"action":7,"payload":{}})",
                                        "\xff\xfe{}"};
  // These are well-formed messages with bad content. Rows that name b_id use a real peer, so the
  // other field must be what gets them refused. "12a" is not all digits, and 1e300 is far beyond
  // any whole-number id.
  const std::vector<std::pair<std::string, Json>> typed = {
      {"NoSuchAction", Json::object()},
      {"PlayerJoin", {{"id", "5"}}},
      {"JoinLobby", {{"id", 5}}},
      {"CreateLobby", {{"customId", 12}}},
      {"CreateLobby", {{"isPublic", "no"}}},
      {"LobbyChanged", {{"lobbyData", Json::array()}}},
      {"MessageToLobby", {{"message", 3}}},
      {"MessageToLobby", {{"message", ""}}},
      {"GlobalChat", Json::object()},
      {"PlayerInfoUpdate", {{"metadata", "red"}}},
      {"Offer", {{"peer", "12a"}, {"data", "sdp"}}},
      {"Offer", {{"peer", b_id}, {"data", 5}}},
      {"Answer", {{"peer", 1e300}, {"data", "sdp"}}},
      {"Candidate", {{"peer", b_id}, {"mid", "0"}, {"index", "0"}, {"sdp", "c"}}},
      {"KickPlayer", {{"id", Json::object()}}},
      {"KickPlayer", {{"id", a_id}}},  // the host kicking itself
  };
  for (const auto& text : raw) {
    std::size_t logs_before = rig.logs.size();
    rig.core.on_message(a, text, rig.now);
    EXPECT_EQ(rig.total_sent(), 0u) << text;
    EXPECT_GT(rig.logs.size(), logs_before) << text;
  }
  for (const auto& [action, payload] : typed) {
    // The count is taken anew for each message, so every single one must add a log line; one noisy
    // message cannot cover for a silent one.
    std::size_t logs_before = rig.logs.size();
    rig.msg(a, action, payload);
    EXPECT_EQ(rig.total_sent(), 0u) << action << " " << payload.dump();
    EXPECT_GT(rig.logs.size(), logs_before) << action << " " << payload.dump();
  }
  // The lobby and both users are as they were.
  rig.msg(b, "GetOwnLobby", Json::object());
  // Bob asks, not alice, and gets exactly one answer: still two players, with alice in first
  // place. None of her messages changed the lobby or removed her.
  auto own = rig.take(b);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]["payload"]["lobby"]["players"].size(), 2u);
  EXPECT_EQ(own[0]["payload"]["lobby"]["players"][0]["id"], a_id);
}

TEST(LobbyCore, RateLimitDropsAFloodAndRefillsOverTime) {
  ServerConfig c = Rig::make_config();
  // Of the five tokens Confirm uses one, and the clock stands still during the loop, so four of
  // the twenty requests are answered and sixteen dropped.
  c.rate_burst = 5;
  c.rate_per_sec = 10;
  Rig rig(c);
  auto [a, a_id] = rig.user("alice");  // the Confirm takes one token
  auto [b, b_id] = rig.user("bob");
  rig.take(a);
  rig.take(b);
  for (int i = 0; i < 20; ++i) rig.msg(a, "GetOwnLobby", Json::object());
  EXPECT_EQ(rig.take(a).size(), 4u);
  std::size_t flood_lines = 0;
  // Each comparison adds 0 or 1. The sixteen dropped messages must leave one line together, not
  // one each.
  for (const auto& l : rig.logs) flood_lines += l.find("too fast") != std::string::npos;
  EXPECT_EQ(flood_lines, 1u);
  // Another connection is untouched by the flood.
  rig.msg(b, "GetOwnLobby", Json::object());
  EXPECT_EQ(rig.take(b).size(), 1u);
  // 0.3 s later three tokens are back.
  rig.now += 300ms;
  for (int i = 0; i < 10; ++i) rig.msg(a, "GetOwnLobby", Json::object());
  // The flood left the bucket empty, so 0.3 s at 10 per second gives 3 tokens, still under the
  // burst of 5. Three of the ten requests get through.
  EXPECT_EQ(rig.take(a).size(), 3u);
}

TEST(LobbyCore, GraceKeepsTheLobbyPlaceUntilItsDeadline) {
  Rig rig;  // the default grace of 5 s
  auto [a, a_id] = rig.user("alice");
  auto [b, b_id] = rig.user("bob");
  rig.take(a);
  rig.msg(a, "CreateLobby", Json::object());
  std::string lobby = rig.take(a)[0]["payload"]["lobby"]["id"];
  rig.msg(b, "JoinLobby", {{"id", lobby}});
  rig.take(a);
  rig.take(b);

  rig.core.on_close(a, rig.now);
  // The tick falls 0.1 s short of the 5 s deadline, so bob must not have heard of the drop yet.
  rig.now += 4900ms;
  rig.core.tick(rig.now);
  EXPECT_TRUE(rig.take(b).empty());
  // Back under the old id within the grace: same id, its lobby pushed, nobody told.
  auto [a2, a2_id] = rig.user("alice", a_id);
  EXPECT_EQ(a2_id, a_id);
  auto back = rig.take(a2);
  // user() has already removed the Confirm reply, so the pushed lobby is the only frame left.
  // Alice still stands first in it.
  ASSERT_EQ(Rig::actions(back), (std::vector<std::string>{"LobbyChanged"}));
  EXPECT_EQ(back[0]["payload"]["lobby"]["players"][0]["id"], a_id);
  EXPECT_TRUE(rig.take(b).empty());

  // Dropped again, and this time the grace runs out.
  rig.core.on_close(a2, rig.now);
  rig.now += 5001ms;
  rig.core.tick(rig.now);
  auto seen = rig.take(b);
  // The order is part of the check. The first frame already shows the lobby without alice, and
  // index 2 below is PlayerLeft because of this order.
  ASSERT_EQ(Rig::actions(seen), (std::vector<std::string>{"LobbyChanged", "LobbyEvent", "PlayerLeft"}));
  EXPECT_EQ(seen[0]["payload"]["lobby"]["players"].size(), 1u);
  EXPECT_EQ(seen[0]["payload"]["lobby"]["players"][0]["id"], b_id);
  EXPECT_EQ(seen[2]["payload"]["webId"], a_id);
  EXPECT_EQ(rig.core.user_count(), 1u);
}

TEST(LobbyCore, RestoringAPlaceNeedsTheSameNameAndKindOfUser) {
  Rig rig;
  auto [a, a_id] = rig.user("alice");
  rig.core.on_close(a, rig.now);
  // Another name asking for alice's id during her grace gets a fresh id.
  auto [m, m_id] = rig.user("mallory", a_id);
  EXPECT_NE(m_id, a_id);
  // So does a live id.
  auto [n, n_id] = rig.user("nina", m_id);
  EXPECT_NE(n_id, m_id);
  EXPECT_FALSE(n_id.empty());
}

TEST(LobbyCore, UserIdsAreUniqueDigitTextsAboveOne) {
  Rig rig;
  std::set<std::string> ids;
  for (int i = 0; i < 300; ++i) {
    auto [c, id] = rig.user("u" + std::to_string(i));
    // The empty case has to be ruled out first: all_of is true for an empty text, and stoll would
    // throw on it.
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(std::all_of(id.begin(), id.end(), ::isdigit)) << id;
    long long v = std::stoll(id);
    EXPECT_GE(v, 2);
    // The upper bound is the largest signed 32-bit number, so an id fits into a plain 32-bit
    // integer.
    EXPECT_LE(v, 2147483647LL);
    ids.insert(id);
  }
  // A set drops duplicates, so 300 entries after 300 users means no id came twice. All the
  // connections are still open at this point.
  EXPECT_EQ(ids.size(), 300u);
}

// Relays are laid out without building a JSON object; the text must be the
// one the serialiser gives for the same message, byte for byte.
TEST(LobbyCore, RelayedSignallingIsTheSerialisersTextByteForByte) {
  Rig rig;
  auto [a, a_id] = rig.user("alice");
  auto [b, b_id] = rig.user("bob");
  rig.take(a);
  auto serialised = [](std::string_view action, const Json& payload) {
    return Json{{"action", action}, {"payload", payload}}.dump(-1, ' ', false,
                                                               Json::error_handler_t::replace);
  };
  // The samples cover the places where escaping can differ: an empty text, quotes and backslashes,
  // control characters up to 0x1f beside 0x7f, which needs no escape, and characters of two and
  // four bytes.
  const std::vector<std::string> texts = {
      "v=0 small",
      "",
      "quote \" and \\ backslash",
      "lines\nand\ttabs\x01\x1f\x7f",
      "caf\xc3\xa9 \xf0\x9f\x8e\xae",
  };
  for (const auto& text : texts) {
    for (const char* action : {"Offer", "Answer"}) {
      // The message claims orgPeer "0", yet the expected frame carries a_id: the sender's real id
      // replaces whatever it wrote.
      rig.msg(a, action, {{"peer", b_id}, {"orgPeer", "0"}, {"data", text}});
      EXPECT_EQ(rig.last_text, serialised(action, {{"orgPeer", a_id}, {"data", text}})) << text;
    }
    // The peer is a number here and a text above, and both must reach bob. The negative index must
    // come through unchanged.
    rig.msg(a, "Candidate", {{"peer", std::stoll(b_id)}, {"mid", text}, {"index", -3}, {"sdp", text + "!"}});
    EXPECT_EQ(rig.last_text,
              serialised("Candidate", {{"orgPeer", a_id}, {"mid", text}, {"index", -3}, {"sdp", text + "!"}}))
        << text;
  }
  // Five texts with an Offer, an Answer and a Candidate each make 15 frames, all for bob. Neither
  // user is in a lobby, so relaying does not depend on one.
  EXPECT_EQ(rig.take(b).size(), texts.size() * 3);
}
