// The safe forms: the Confirm gate, stamped senders, host-only actions, the
// official credential, and bad input that costs nobody but its sender.
#include <gtest/gtest.h>

#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"

using namespace game::lobby_server;
using namespace game::lobby_server::testing;
using Json = nlohmann::json;

TEST(LobbySecurity, NothingButConfirmIsHandledBeforeAConfirmSucceeds) {
  LobbyServerHarness server;
  // Already confirmed, so it would hear the GlobalChat below if the gate let it through.
  auto watcher = server.join("watcher");
  auto client = server.connect();
  client->send("GetUsers", Json::object());
  client->send("CreateLobby", Json::object());
  client->send("GlobalChat", {{"message", "spam"}});
  // A wrong key is answered without a webId, and the gate stays shut.
  client->send("Confirm", {{"secretKey", "00000000-0000-0000-0000-000000000000"}, {"username", "eve"}});
  // Must be the first message the client gets; an answer to any of the three earlier requests
  // would come before it and fail this.
  auto refused = client->expect("Confirm");
  ASSERT_TRUE(refused) << client->last_unexpected();
  EXPECT_FALSE(refused->contains("webId"));
  // Sent between the failed Confirm and the good one. If the failure had opened the gate, a
  // GetOwnLobby answer would arrive ahead of the second Confirm answer.
  client->send("GetOwnLobby", Json::object());
  client->send("Confirm", {{"secretKey", LobbyServerHarness::kSecret}, {"username", "eve"}});
  auto confirmed = client->expect("Confirm");
  ASSERT_TRUE(confirmed) << client->last_unexpected();
  EXPECT_TRUE((*confirmed)["webId"].is_string());
  EXPECT_TRUE(watcher->expect("PlayerJoin"));  // and no GlobalChat before it
  EXPECT_TRUE(watcher->nothing_pending());
  EXPECT_TRUE(server.logged("before Confirm"));
  EXPECT_TRUE(server.logged("wrong shared key"));
}

TEST(LobbySecurity, OrgPeerIsStampedWithTheRealSender) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto c = server.join("carol");
  // The forged orgPeer is bob's real id, not a made-up one, so a check that merely looks for an
  // existing user would not be enough to pass.
  a->send("Offer", {{"peer", c.id}, {"orgPeer", b.id}, {"data", "forged"}});
  a->send("Candidate", {{"peer", c.id}, {"orgPeer", b.id}, {"mid", "0"}, {"index", 0}, {"sdp", "x"}});
  // The message is still delivered, with alice's id in place of the forged one.
  EXPECT_EQ((*c->expect("Offer"))["orgPeer"], a.id);
  EXPECT_EQ((*c->expect("Candidate"))["orgPeer"], a.id);
}

TEST(LobbySecurity, HostOnlyActionsFromOtherMembersChangeNothing) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto c = server.join("carol");
  // Seats are alice as host, bob, then carol, who joins below; bob is the ordinary member whose
  // requests are tested.
  std::string id = LobbyServerHarness::lobby_with(a, b);
  c->send("JoinLobby", {{"id", id}});
  c->wait_for("JoinLobby");
  // All three queues must be empty, because the sign of a refused action is that no member
  // receives anything.
  a->drain();
  b->drain();
  c->drain();

  // Both keys are for the host alone, so nothing in this message may be applied, and no broadcast
  // follows.
  b->send("LobbyChanged", {{"lobbyData", {{"player_limit", 1}, {"match_started", true}}}});
  b->send("GameStarted", Json::object());
  b->send("KickPlayer", {{"id", c.id}});
  EXPECT_TRUE(b->nothing_pending());
  EXPECT_TRUE(a->nothing_pending());
  EXPECT_TRUE(c->nothing_pending());
  EXPECT_TRUE(server.logged("not the lobby host"));

  // Any member may set the bot count while no match runs...
  b->send("LobbyChanged", {{"lobbyData", {{"bot_count", "3"}, {"state", "x"}}}});
  auto changed = c->expect("LobbyChanged");
  ASSERT_TRUE(changed) << c->last_unexpected();
  // The message is filtered key by key: bot_count passes and "state" is dropped. The exact match
  // also shows that the refused player_limit and match_started above were never stored.
  EXPECT_EQ((*changed)["lobby"]["lobbyData"], (Json{{"bot_count", "3"}}));
  b->drain();
  a->drain();
  // ...but not once it does.
  a->send("LobbyChanged", {{"lobbyData", {{"match_in_progress", true}}}});
  a->send("GameStarted", Json::object());
  a->drain();
  b->drain();
  c->drain();
  // The same key that was accepted a moment ago is now refused, because the running match takes
  // this right away from ordinary members.
  b->send("LobbyChanged", {{"lobbyData", {{"bot_count", "5"}}}});
  EXPECT_TRUE(b->nothing_pending());
  EXPECT_TRUE(c->nothing_pending());
}

TEST(LobbySecurity, OnlyTheCredentialedUserCarriesOfficialKeys) {
  LobbyServerHarness server;
  auto srv = server.join("ORV OFFICIAL #1", true);
  auto eve = server.join("eve");
  auto guest = server.join("guest");
  srv->drain();
  eve->drain();
  eve->send("PlayerInfoUpdate",
            {{"metadata", {{"official_key", "abcdefghijklmnopqrstu"}, {"color", "00ff00ff"}}}});
  auto seen = guest->wait_for("PlayerInfoUpdate");
  ASSERT_TRUE(seen);
  // Only the official key is removed; the rest of the update still goes out, so eve's color
  // arrives.
  EXPECT_EQ((*seen)["metadata"], (Json{{"color", "00ff00ff"}}));
  // An official-looking lobby from eve loses the keys.
  LobbyServerHarness::lobby_with(eve, guest);
  eve->send("LobbyChanged", {{"lobbyData", {{"official", true}, {"official_key", "abcdefghijklmnopqrstu"}}}});
  // Both keys are stripped from eve's change, which leaves nothing to apply, so not even eve gets
  // a broadcast, although she hosts this lobby.
  EXPECT_TRUE(eve->nothing_pending());
  EXPECT_TRUE(guest->nothing_pending());
  EXPECT_TRUE(server.logged("without the official credential"));

  // The credentialed server does both.
  srv->send("PlayerInfoUpdate",
            {{"metadata", {{"color", "#ff0000"}, {"official_key", "abcdefghijklmnopqrstu"}}}});
  // The same key that was stripped from eve's metadata passes unchanged for the credentialed user.
  EXPECT_EQ((*guest->wait_for("PlayerInfoUpdate"))["metadata"]["official_key"], "abcdefghijklmnopqrstu");
  srv->send("CreateLobby", Json::object());
  srv->wait_for("CreateLobby");
  srv->drain();
  srv->send("LobbyChanged", {{"lobbyData", {{"official", true}, {"official_key", "abcdefghijklmnopqrstu"}}}});
  auto official = srv->wait_for("LobbyChanged");
  ASSERT_TRUE(official);
  EXPECT_EQ((*official)["lobby"]["lobbyData"]["official"], true);
  // Nobody else may take over its lobby id.
  std::string lobby_id = (*official)["lobby"]["id"];
  guest->send("CreateLobby", {{"customId", lobby_id}, {"isPublic", true}});
  // The id is in use by a live lobby, so the creation is answered without "lobby" instead of
  // replacing or joining it.
  auto refused = guest->wait_for("CreateLobby");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->contains("lobby"));
}

TEST(LobbySecurity, KeysNeverReachTheLog) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto s = server.join("server", true);
  auto bad = server.connect();
  bad->send("Confirm", {{"secretKey", "guessed-key"}, {"username", "x"}});
  // Three kinds of Confirm have run by now: the shared key, the official credential and a wrong
  // key. Waiting for this answer means the refusal was handled before the log is searched.
  bad->expect("Confirm");
  a->drain();
  for (const auto& line : server.log_lines()) {
    EXPECT_EQ(line.find(LobbyServerHarness::kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(LobbyServerHarness::kOfficial), std::string::npos) << line;
    EXPECT_EQ(line.find("guessed-key"), std::string::npos) << line;
  }
}

TEST(LobbySecurity, BadInputIsLoggedAndIgnoredWhileOthersCarryOn) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  a->drain();
  // Four different failures: broken JSON, valid JSON that is an array, a bare number, and a
  // well-formed message with an action the server does not know.
  for (const char* text : {"{broken", "[]", "17", R"({"action":"Nope","payload":{}})"}) a->send_text(text);
  // The length is given because the data starts with a zero byte; without it the string would end
  // there and be empty.
  a->send_binary(std::string("\x00\x01\x02", 3));
  EXPECT_TRUE(a->nothing_pending());
  EXPECT_TRUE(server.logged("invalid JSON"));
  EXPECT_TRUE(server.logged("unknown action Nope"));
  EXPECT_TRUE(server.logged("binary message"));

  // A message over the cap is skipped; the sender's next one is handled.
  a->send_text(std::string(70 * 1024, 'x'));
  EXPECT_TRUE(a->nothing_pending());
  EXPECT_TRUE(server.logged("over 65536 bytes"));
  EXPECT_TRUE(b->nothing_pending());
  b->send("GlobalChat", {{"message", "still here"}});
  EXPECT_TRUE(b->expect("GlobalChat"));
}

TEST(LobbySecurity, AFloodIsCutDownToTheRateLimit) {
  ServerConfig config = LobbyServerHarness::test_config();
  // A burst of 20 refilled at one a second lets about 20 of the 60 messages through, since the
  // flood is sent in a short time.
  config.rate_burst = 20;
  config.rate_per_sec = 1;
  LobbyServerHarness server(config);
  auto a = server.join("alice");
  auto b = server.join("bob");
  for (int i = 0; i < 60; ++i) a->send("GlobalChat", {{"message", "flood " + std::to_string(i)}});
  int got = 0;
  while (b->wait_for("GlobalChat", std::chrono::milliseconds(300))) ++got;
  // The range of 15 to 25 around the burst leaves room for allowance used before the flood or
  // regained while it runs. The loop above ends after 300 ms without a chat.
  EXPECT_GE(got, 15);
  EXPECT_LE(got, 25);
  EXPECT_TRUE(server.logged("sends too fast"));
}

TEST(LobbySecurity, ASlowReaderIsDisconnectedInsteadOfBufferedWithoutBound) {
  // The rate limit has to be out of the way, or it would cut the flood before the slow reader's
  // queue could fill.
  ServerConfig config = LobbyServerHarness::unthrottled_config(64 * 1024);
  // Raised to exactly the size of `big`, so each chat is accepted at full length.
  config.max_chat_bytes = 16 * 1024;
  LobbyServerHarness server(config);
  auto [slow, talker] = server.join_stalled_reader();
  std::string big(16 * 1024, 'a');
  // Enough to fill the socket buffers on both sides and then the send queue.
  for (int i = 0; i < 2000 && !server.logged("reads too slowly"); ++i) {
    // The loop normally ends at the log line; the cap of 2000 rounds, about 31 MiB of chat, keeps
    // a failing run from going on for ever.
    talker->send("GlobalChat", {{"message", big}});
    // The talker hears its own global chat, so it has to keep emptying its socket or it would
    // become a slow reader too.
    talker->read(std::chrono::milliseconds(0));
  }
  EXPECT_TRUE(server.logged("reads too slowly"));
  EXPECT_TRUE(slow->wait_closed());
  talker->drain();
  // Only the stalled client pays; the one that sent all the data stays connected.
  EXPECT_FALSE(talker->closed());
}

TEST(LobbySecurity, ADesiredIdHeldByALiveSocketIsNotTakenOver) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  // The third argument asks for alice's id while her socket is still open. The join succeeds, but
  // with a fresh id.
  auto thief = server.join("alice", false, a.id);
  EXPECT_FALSE(thief.id.empty());
  EXPECT_NE(thief.id, a.id);
  // The holder keeps its socket and only hears of a new user.
  auto joined = a->expect("PlayerJoin");
  ASSERT_TRUE(joined) << a->last_unexpected();
  EXPECT_EQ((*joined)["id"], thief.id);
  EXPECT_TRUE(a->nothing_pending());
}
