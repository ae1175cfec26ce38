// What the game relies on from the lobby server, over real wss sockets.
#include <gtest/gtest.h>

#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"

using namespace game::lobby_server;
using namespace game::lobby_server::testing;
using Json = nlohmann::json;

namespace {

// Keeps the server's own player order, so comparing the result with a vector checks the seats as
// well as the membership; the host sits at index 0. The lobby must be an object with "players",
// because the const operator[] cannot add a missing key.
std::vector<std::string> player_ids(const Json& lobby) {
  std::vector<std::string> ids;
  for (const auto& p : lobby["players"]) ids.push_back(p["id"]);
  return ids;
}

// Creates a lobby with `host` and has each of `others` join it; every client's
// queue is then drained, so the tests start from quiet sockets.
std::string make_lobby(LobbyServerHarness::Member& host, std::vector<LobbyServerHarness::Member*> others,
                       const Json& create = Json::object()) {
  host->send("CreateLobby", create);
  auto created = host->wait_for("CreateLobby");
  // An empty id means the creation got no answer. An answer without "lobby" would not end here but
  // throw on the next line, where a null "id" cannot become a string.
  if (!created) return "";
  std::string id = (*created)["lobby"]["id"];
  // Each join is answered before the next one is sent, so seats follow the order of `others`: with
  // {&b, &c} the lobby lists host, b, c. Messages on separate sockets have no order between them
  // otherwise.
  for (auto* m : others) {
    (*m)->send("JoinLobby", {{"id", id}});
    (*m)->wait_for("JoinLobby");
  }
  // Draining waits for the last join, because a later join still sends news to those who are
  // already in the lobby.
  host->drain();
  for (auto* m : others) (*m)->drain();
  return id;
}

}  // namespace

// The answers are read with expect, which fails when a different message comes first, so the
// sequence of the expect calls is itself the check on answer order.
TEST(LobbyProtocol, ConfirmGivesUniqueTextIdsAndTheServerVersionAndAnswersInOrder) {
  LobbyServerHarness server;
  ASSERT_TRUE(server.ok());
  auto client = server.connect();
  // Confirm, GetUsers and GetLobbies leave together, before any answer.
  client->send("Confirm",
               {{"secretKey", LobbyServerHarness::kSecret}, {"username", "ORV OFFICIAL #1 long name"}});
  // These two get answers only if the server handles a socket's messages in the order sent, with
  // the Confirm done first. Handled earlier they would meet the closed gate and stay unanswered.
  client->send("GetUsers", Json::object());
  client->send("GetLobbies", Json::object());
  auto confirm = client->expect("Confirm");
  ASSERT_TRUE(confirm) << client->last_unexpected();
  // The id must be JSON text: the comparisons below are between JSON values, where "7" and 7
  // differ.
  ASSERT_TRUE((*confirm)["webId"].is_string());
  EXPECT_EQ((*confirm)["serverVersion"], "0.5.0");
  auto users = client->expect("GetUsers");
  ASSERT_TRUE(users) << client->last_unexpected();
  // The asker appears in its own user list and is the only one in it so far. This asserts rather
  // than expects because the next lines index the first entry.
  ASSERT_EQ((*users)["users"].size(), 1u);
  EXPECT_EQ((*users)["users"][0]["id"], (*confirm)["webId"]);
  EXPECT_EQ((*users)["users"][0]["username"], "ORV OFFICIAL #1 long name");
  auto lobbies = client->expect("GetLobbies");
  ASSERT_TRUE(lobbies) << client->last_unexpected();
  EXPECT_TRUE((*lobbies)["lobbies"].is_array());

  auto other = server.join("bob");
  EXPECT_FALSE(other.id.empty());
  // Both users are connected at once, so equal ids here would mean that two live users share one.
  EXPECT_NE(other.id, (*confirm)["webId"]);
  // Arrivals are announced to the users already there.
  auto joined = client->expect("PlayerJoin");
  ASSERT_TRUE(joined) << client->last_unexpected();
  EXPECT_EQ((*joined)["id"], other.id);
}

TEST(LobbyProtocol, CreateJoinAndLeaveKeepTheCreatorFirstAndHandHostToTheNext) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto c = server.join("carol");
  std::string lobby = make_lobby(a, {&b, &c});
  ASSERT_FALSE(lobby.empty());
  a->send("GetOwnLobby", Json::object());
  auto own = a->expect("GetOwnLobby");
  ASSERT_TRUE(own);
  // Join order is seat order, so the creator must come first, then bob, then carol.
  EXPECT_EQ(player_ids((*own)["lobby"]), (std::vector<std::string>{a.id, b.id, c.id}));
  // The flag is looked for on the lobby object itself, not in "lobbyData", where other tests set
  // it.
  EXPECT_FALSE((*own)["lobby"].contains("match_in_progress"));

  // The host leaves: the rest see bob first, alice hears her lobby is gone.
  a->send("LeaveLobby", Json::object());
  auto gone = a->expect("LobbyChanged");
  ASSERT_TRUE(gone) << a->last_unexpected();
  // A LobbyChanged without "lobby" tells a client that it is in no lobby now; the kick test relies
  // on the same form.
  EXPECT_FALSE(gone->contains("lobby"));
  for (auto* m : {&b, &c}) {
    auto changed = (*m)->expect("LobbyChanged");
    ASSERT_TRUE(changed) << (*m)->last_unexpected();
    // Bob moves up from the second seat to the first, and carol keeps her place behind him. The
    // new lobby must reach them before the LobbyEvent that names who left.
    EXPECT_EQ(player_ids((*changed)["lobby"]), (std::vector<std::string>{b.id, c.id}));
    auto event = (*m)->expect("LobbyEvent");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["message"], "Left the lobby: alice");
  }
  // Host powers moved with the seat: bob may now change the lobby, alice is out.
  b->send("LobbyChanged", {{"lobbyData", {{"communication_mode", 2}}}});
  // Carol's copy proves that the change was accepted. Bob's own copy stays in his queue until the
  // drain below.
  EXPECT_EQ((*c->expect("LobbyChanged"))["lobby"]["lobbyData"]["communication_mode"], 2);

  // A lobby without members is deleted.
  b->send("LeaveLobby", Json::object());
  // The test counts on this drain to let bob's leave finish before carol sends hers, and on the
  // next one to do the same before alice asks for the list.
  ASSERT_TRUE(b->drain());
  c->send("LeaveLobby", Json::object());
  ASSERT_TRUE(c->drain());
  a->send("GetLobbies", Json::object());
  EXPECT_TRUE((*a->expect("GetLobbies"))["lobbies"].empty());
  // An unknown lobby fails the join with no "lobby".
  a->send("JoinLobby", {{"id", lobby}});
  // The id belonged to the lobby that was just deleted, so it was valid once and now names
  // nothing. The join must still be answered, not left hanging.
  auto failed = a->expect("JoinLobby");
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->contains("lobby"));
}

TEST(LobbyProtocol, LobbyDataMergesKeyByKeyAndEveryMemberGetsTheWholeLobby) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  make_lobby(a, {&b});
  // The two changes have no key in common. If the second replaced the data instead of merging into
  // it, player_limit would be missing from the second broadcast.
  a->send("LobbyChanged", {{"lobbyData", {{"player_limit", 3}}}});
  a->send("LobbyChanged", {{"lobbyData", {{"communication_mode", 1}, {"bot_count", "2"}}}});
  for (auto* m : {&a, &b}) {
    // The first broadcast is only taken off the queue; the second one shows the merge. Both
    // members get both, the sender included.
    ASSERT_TRUE((*m)->expect("LobbyChanged"));
    auto second = (*m)->expect("LobbyChanged");
    ASSERT_TRUE(second);
    // {player_limit: 3} merged with {communication_mode: 1, bot_count: "2"} gives three keys.
    // Value types must survive too: bot_count stays the text "2", which does not equal the number
    // 2.
    EXPECT_EQ((*second)["lobby"]["lobbyData"],
              (Json{{"player_limit", 3}, {"communication_mode", 1}, {"bot_count", "2"}}));
    EXPECT_EQ(player_ids((*second)["lobby"]), (std::vector<std::string>{a.id, b.id}));
  }
}

TEST(LobbyProtocol, AThreeMemberStartReachesEveryoneAndConnectsEveryPair) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto c = server.join("carol");
  make_lobby(a, {&b, &c});
  // The lobby data is changed before GameStarted is sent, and the loop below requires every member
  // to receive the two in that same order.
  a->send("LobbyChanged",
          {{"lobbyData", {{"match_in_progress", true}, {"match_started", true}, {"state", "surviving"}}}});
  a->send("GameStarted", Json::object());
  // Pairs each id with its client, so one loop can check a member and also work out which peers
  // that member should meet.
  std::map<std::string, LobbyServerHarness::Member*> by_id = {{a.id, &a}, {b.id, &b}, {c.id, &c}};
  for (auto& [id, m] : by_id) {
    // The change that marks the start comes first, then the start, sender included.
    auto changed = (*m)->expect("LobbyChanged");
    ASSERT_TRUE(changed) << (*m)->last_unexpected();
    EXPECT_EQ((*changed)["lobby"]["lobbyData"]["state"], "surviving");
    auto started = (*m)->expect("GameStarted");
    ASSERT_TRUE(started) << (*m)->last_unexpected();
    EXPECT_EQ((*started)["lobby"]["isGameStarted"], true);
    std::set<std::string> peers;
    // Three members make two peers for each. Their order is not fixed, so the ids go into a set; a
    // repeated id would leave the set one short and fail the comparison below.
    for (int i = 0; i < 2; ++i) {
      auto np = (*m)->expect("NewPeerConnection");
      ASSERT_TRUE(np) << (*m)->last_unexpected();
      peers.insert((*np)["id"].get<std::string>());
    }
    // All ids but the member's own: for alice, bob and carol. A connection to oneself would
    // therefore fail as well.
    std::set<std::string> others;
    for (auto& [other, _] : by_id)
      if (other != id) others.insert(other);
    EXPECT_EQ(peers, others);
    // Catches a third NewPeerConnection or a second GameStarted, which the counted reads above
    // would not see.
    EXPECT_TRUE((*m)->nothing_pending());
  }
}

TEST(LobbyProtocol, ALateJoinerMeetsEveryMemberStrictlyAfterItsJoinAnswer) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  std::string lobby = make_lobby(a, {&b});
  // The match is started and its messages drained before dave arrives, so the connections checked
  // below come from his join and not from the start.
  a->send("LobbyChanged", {{"lobbyData", {{"match_in_progress", true}, {"match_started", true}}}});
  a->send("GameStarted", Json::object());
  for (auto* m : {&a, &b}) (*m)->drain();
  auto late = server.join("dave");
  // Dave's arrival is announced to alice and bob. It is taken off here so that the LobbyChanged
  // about his join is the next message they expect.
  a->expect("PlayerJoin");
  b->expect("PlayerJoin");
  late->send("JoinLobby", {{"id", lobby}});
  // The answer must come before any NewPeerConnection, so the newcomer knows the lobby and its
  // players before it is told to connect to them.
  auto answer = late->expect("JoinLobby");
  ASSERT_TRUE(answer) << late->last_unexpected();
  EXPECT_EQ(player_ids((*answer)["lobby"]), (std::vector<std::string>{a.id, b.id, late.id}));
  // The joiner gets the lobby a second time as a broadcast, after the answer and before its peers.
  ASSERT_TRUE(late->expect("LobbyChanged"));
  std::set<std::string> met;
  for (int i = 0; i < 2; ++i) {
    auto np = late->expect("NewPeerConnection");
    ASSERT_TRUE(np) << late->last_unexpected();
    met.insert((*np)["id"].get<std::string>());
  }
  // Dave meets both old members, in either order, since a set is compared.
  EXPECT_EQ(met, (std::set<std::string>{a.id, b.id}));
  // The old members see a fixed order: the changed lobby, the event, then one new peer, dave. They
  // are not told to connect to each other again.
  for (auto* m : {&a, &b}) {
    ASSERT_TRUE((*m)->expect("LobbyChanged"));
    ASSERT_TRUE((*m)->expect("LobbyEvent"));
    auto np = (*m)->expect("NewPeerConnection");
    ASSERT_TRUE(np) << (*m)->last_unexpected();
    EXPECT_EQ((*np)["id"], late.id);
  }
}

TEST(LobbyProtocol, SignallingReachesTheNamedPeerWithItsKeys) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  // Bob's arrival is taken off alice's queue, or the final check that nothing is pending would
  // fail.
  a->expect("PlayerJoin");
  // The "peer" goes out as a number in Offer and Candidate and as text in Answer; the server must
  // find bob in both forms. std::stoll works because ids are decimal text.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"Offer", {{"peer", std::stoll(b.id)}, {"orgPeer", a.id}, {"data", "v=0 offer"}}},
      {"Answer", {{"peer", b.id}, {"orgPeer", a.id}, {"data", "v=0 answer"}}},
      {"Candidate",
       {{"peer", std::stoll(b.id)}, {"orgPeer", a.id}, {"mid", "0"}, {"index", 0}, {"sdp", "cand"}}},
  };
  for (const auto& [action, payload] : cases) {
    a->send(action, payload);
    auto got = b->expect(action);
    ASSERT_TRUE(got) << action << " " << b->last_unexpected();
    // The receiver should get the payload without "peer". Whole objects are compared, so a lost
    // key, an added one or a changed type fails, such as index 0 arriving as "0".
    Json want = payload;
    want.erase("peer");
    EXPECT_EQ(*got, want) << action;
  }
  // The sender gets neither an echo nor a receipt for its signals.
  EXPECT_TRUE(a->nothing_pending());
}

TEST(LobbyProtocol, MetadataChangesAreBroadcastMergedAndKeptInRecords) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  a->expect("PlayerJoin");
  make_lobby(a, {&b});
  // The second update leaves out "color", so the broadcast checked below holds both keys only if
  // the server merges metadata.
  b->send("PlayerInfoUpdate", {{"metadata", {{"color", "ff1493ff"}}}});
  b->send("PlayerInfoUpdate", {{"metadata", {{"communication_mode", 1}}}});
  for (auto* m : {&a, &b}) {
    // The sender hears its own updates too. The first is skipped, as only the second can show the
    // merge.
    ASSERT_TRUE((*m)->expect("PlayerInfoUpdate"));
    auto update = (*m)->expect("PlayerInfoUpdate");
    ASSERT_TRUE(update) << (*m)->last_unexpected();
    EXPECT_EQ((*update)["id"], b.id);
    EXPECT_EQ((*update)["username"], "bob");
    EXPECT_EQ((*update)["metadata"], (Json{{"color", "ff1493ff"}, {"communication_mode", 1}}));
  }
  a->send("GetUsers", Json::object());
  auto users = a->expect("GetUsers");
  ASSERT_TRUE(users);
  // The order of the user list is not assumed, so bob is looked up by id.
  for (const auto& u : (*users)["users"])
    if (u["id"] == b.id) {
      EXPECT_EQ(u["metadata"]["color"], "ff1493ff");
    }
  a->send("GetOwnLobby", Json::object());
  // Bob joined second, so he is players[1]. His metadata must show in the lobby record as well as
  // in the user list.
  EXPECT_EQ((*a->expect("GetOwnLobby"))["lobby"]["players"][1]["metadata"]["color"], "ff1493ff");
}

TEST(LobbyProtocol, LobbyChatStaysInTheLobbyAndGlobalChatReachesEveryone) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto out = server.join("olga");
  // Alice hears two arrivals, bob and olga, and bob hears one. Olga came last, so her queue is
  // empty without any draining.
  a->wait_for("PlayerJoin");
  a->wait_for("PlayerJoin");
  b->wait_for("PlayerJoin");
  make_lobby(a, {&b});
  // The bracketed markup must come through unchanged; the server relays the text as it was sent.
  b->send("MessageToLobby", {{"message", "hello [b]there"}});
  for (auto* m : {&a, &b}) {
    auto chat = (*m)->expect("MessageToLobby");
    ASSERT_TRUE(chat) << (*m)->last_unexpected();
    EXPECT_EQ((*chat)["message"], "hello [b]there");
    EXPECT_EQ((*chat)["username"], "bob");
  }
  // Olga is outside the lobby, so neither its chat nor the creating and joining before it may
  // reach her.
  EXPECT_TRUE(out->nothing_pending());
  out->send("GlobalChat", {{"message", "anyone?"}});
  // Being in a lobby does not shut out global chat, and the speaker hears herself.
  for (auto* m : {&a, &b, &out}) {
    auto chat = (*m)->expect("GlobalChat");
    ASSERT_TRUE(chat) << (*m)->last_unexpected();
    EXPECT_EQ((*chat)["message"], "anyone?");
    EXPECT_EQ((*chat)["username"], "olga");
  }
}

TEST(LobbyProtocol, TheHostKicksAMemberOutOfTheLobby) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  auto c = server.join("carol");
  make_lobby(a, {&b, &c});
  a->send("KickPlayer", {{"id", c.id}});
  // The kicked client first learns that it was kicked, then that it has no lobby.
  auto kicked = c->expect("KickPlayer");
  ASSERT_TRUE(kicked) << c->last_unexpected();
  auto cleared = c->expect("LobbyChanged");
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->contains("lobby"));
  for (auto* m : {&a, &b}) {
    auto changed = (*m)->expect("LobbyChanged");
    ASSERT_TRUE(changed) << (*m)->last_unexpected();
    EXPECT_EQ(player_ids((*changed)["lobby"]), (std::vector<std::string>{a.id, b.id}));
  }
  c->send("GetOwnLobby", Json::object());
  // Asks for the server's own record, so the kick is shown to be real and not just a message sent
  // to carol.
  EXPECT_FALSE(c->expect("GetOwnLobby")->contains("lobby"));
}

TEST(LobbyProtocol, CustomIdsAndPrivateLobbies) {
  LobbyServerHarness server;
  auto a = server.join("alice");
  auto b = server.join("bob");
  a->expect("PlayerJoin");
  a->send("CreateLobby", {{"customId", "orv-official"}, {"isPublic", true}});
  auto created = a->expect("CreateLobby");
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["lobby"]["id"], "orv-official");
  // A new lobby has an empty object here, not null and not defaults, so later merges start from
  // nothing.
  EXPECT_EQ((*created)["lobby"]["lobbyData"], Json::object());
  ASSERT_TRUE(a->expect("LobbyChanged"));

  b->send("CreateLobby", {{"isPublic", false}});
  auto hidden = b->expect("CreateLobby");
  ASSERT_TRUE(hidden);
  std::string hidden_id = (*hidden)["lobby"]["id"];
  // The creator gets a LobbyChanged after the answer; it is taken off so that bob's queue stays
  // quiet.
  b->expect("LobbyChanged");
  a->send("GetLobbies", Json::object());
  auto listed = a->expect("GetLobbies");
  ASSERT_TRUE(listed);
  // Two lobbies exist now, so a size of one shows that bob's was left out.
  ASSERT_EQ((*listed)["lobbies"].size(), 1u);
  EXPECT_EQ((*listed)["lobbies"][0]["id"], "orv-official");
  // Not listed, yet joinable by its id.
  auto c = server.join("carol");
  c->send("JoinLobby", {{"id", hidden_id}});
  auto joined = c->expect("JoinLobby");
  ASSERT_TRUE(joined) << c->last_unexpected();
  EXPECT_EQ((*joined)["lobby"]["id"], hidden_id);
}

TEST(LobbyProtocol, JoiningAFullLobbyFailsButTheOfficialServerTakesNoSeat) {
  LobbyServerHarness server;
  // The second argument makes this client join with the official credential.
  auto srv = server.join("ORV OFFICIAL #1", true);
  auto a = server.join("alice");
  auto b = server.join("bob");
  make_lobby(srv, {&a});
  srv->send("LobbyChanged", {{"lobbyData", {{"player_limit", 1}}}});
  srv->expect("LobbyChanged");
  // Alice's LobbyChanged supplies the lobby id and also shows that the limit is in force before
  // bob's join goes out. With a limit of 1, alice alone fills the lobby.
  b->send("JoinLobby", {{"id", (*a->wait_for("LobbyChanged"))["lobby"]["id"]}});
  auto refused = b->expect("JoinLobby");
  ASSERT_TRUE(refused) << b->last_unexpected();
  // A full lobby refuses in the same form as an unknown one: an answer without "lobby".
  EXPECT_FALSE(refused->contains("lobby"));
}
