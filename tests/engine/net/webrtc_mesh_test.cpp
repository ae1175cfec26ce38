/*
 * Connects real WebRTC peers over loopback, between meshes in one process and once with a helper
 * process, and checks which events and packets each mesh reports. The tests carry the signalling
 * themselves: callbacks on a connection hand its descriptions and ICE candidates to the other side
 * directly, through queues or over pipes. Nothing advances without polling, so poll_until() runs
 * the listed peers until a condition holds, and their events gather in MeshPeer::events. Tests
 * clear that list after linking when only later events matter. One test goes a layer higher and
 * runs remote calls between two scene trees.
 */
#include "engine/net/webrtc_mesh.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/net/network_multiplayer.h"
#include "tests/engine/net/pipe_signalling.h"
#include "tests/support/rtc_signalling.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the helper inherits
// the test's environment.
extern char** environ;

namespace engine {
namespace {

using test::MeshPeer;
using test::poll_until;
using Kind = NetEvent::Kind;

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Searches everything gathered since the list was last cleared, so an old event still counts as a
// match.
bool has_event(const MeshPeer& p, Kind kind, int32_t peer) {
  for (const NetEvent& e : p.events)
    if (e.kind == kind && e.peer == peer) return true;
  return false;
}

// Returns copies in order of arrival and leaves the events where they are, so a second call gives
// the same packets again, plus any new ones.
std::vector<NetEvent> packets(const MeshPeer& p) {
  std::vector<NetEvent> out;
  for (const NetEvent& e : p.events)
    if (e.kind == Kind::PACKET) out.push_back(e);
  return out;
}

constexpr TransferClass ALL_CLASSES[] = {TransferClass::RELIABLE, TransferClass::UNRELIABLE,
                                         TransferClass::UNRELIABLE_ORDERED};

TEST(WebRtcMeshTest, PairCarriesEveryClassAndSplitsLargeMessages) {
  MeshPeer a(17), b(42);
  ASSERT_TRUE(test::link_meshes(*a.mesh, *b.mesh));
  // Both ends are waited for, since one may open before the other and both of them send below.
  ASSERT_TRUE(
      poll_until({&a, &b}, [&] { return a.mesh->is_peer_connected(42) && b.mesh->is_peer_connected(17); }));
  EXPECT_TRUE(has_event(a, Kind::CONNECTED, 42));
  EXPECT_EQ(a.mesh->connected_peers(), std::vector<int32_t>{42});
  a.events.clear();
  b.events.clear();

  for (TransferClass c : ALL_CLASSES) {
    ASSERT_TRUE(a.mesh->send(42, c, bytes_of("class " + std::to_string(int(c)))));
  }
  // Over the channel limit: split and reassembled, order kept around it.
  std::vector<uint8_t> big(300000);
  // 131 is odd, so the bytes run through all 256 values: 0, 131, then 262 - 256 = 6. Zero bytes
  // and bytes that are not text have to survive as well.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 131);
  ASSERT_TRUE(b.mesh->send(17, TransferClass::RELIABLE, bytes_of("before")));
  ASSERT_TRUE(b.mesh->send(17, TransferClass::RELIABLE, big));
  ASSERT_TRUE(b.mesh->send(17, TransferClass::RELIABLE, bytes_of("after")));

  // The split message counts as one packet on arrival, which makes three on each side.
  ASSERT_TRUE(poll_until({&a, &b}, [&] { return packets(b).size() == 3 && packets(a).size() == 3; }));
  auto at_b = packets(b);
  // Different classes may overtake each other, so each is looked up by channel and text instead of
  // by position. The reliable messages below are checked by index, because their order is
  // guaranteed.
  for (TransferClass c : ALL_CLASSES) {
    bool found = false;
    for (const NetEvent& e : at_b)
      found |= e.peer == 17 && e.channel == c && e.data == bytes_of("class " + std::to_string(int(c)));
    EXPECT_TRUE(found) << "class " << int(c);
  }
  auto at_a = packets(a);
  EXPECT_EQ(at_a[0].data, bytes_of("before"));
  EXPECT_EQ(at_a[1].data, big);
  EXPECT_EQ(at_a[2].data, bytes_of("after"));
  EXPECT_GT(b.mesh->get_peer(17)->bytes_sent(), big.size());

  // Sending to an unknown or the own id fails without a link.
  EXPECT_FALSE(a.mesh->send(99, TransferClass::RELIABLE, bytes_of("x")));
  EXPECT_FALSE(a.mesh->send(17, TransferClass::RELIABLE, bytes_of("x")));
}

TEST(WebRtcMeshTest, ALinkHoldingTooManyUnfinishedPiecesIsDropped) {
  MeshPeer a(17), b(42);
  ASSERT_TRUE(test::link_meshes(*a.mesh, *b.mesh));
  ASSERT_TRUE(
      poll_until({&a, &b}, [&] { return a.mesh->is_peer_connected(42) && b.mesh->is_peer_connected(17); }));
  // Nothing over the largest message leaves, so our own peers never reach
  // the bound: lowered here, an ordinary split message plays the peer that
  // sends pieces and never finishes.
  EXPECT_FALSE(b.mesh->send(17, TransferClass::RELIABLE,
                            std::vector<uint8_t>(WebRtcConnection::MAX_MESSAGE_BYTES + 1)));
  // The message below has 300000 bytes, so its waiting pieces pass this bound long before the last
  // one arrives.
  a.mesh->get_peer(42)->set_max_pending_bytes(100000);
  a.events.clear();
  // Has to exist before the message is sent, or the line logged at the drop could be missed.
  LogCapture log;
  ASSERT_TRUE(b.mesh->send(17, TransferClass::RELIABLE, std::vector<uint8_t>(300000, 7)));
  ASSERT_TRUE(poll_until({&a}, [&] { return has_event(a, Kind::DISCONNECTED, 42); }));
  // No part of the unfinished message may be handed on as a packet.
  EXPECT_TRUE(packets(a).empty());
  EXPECT_TRUE(log.contains("bytes of split messages left unfinished; link dropped"));
  EXPECT_FALSE(a.mesh->has_peer(42));
}

TEST(WebRtcMeshTest, LocalDisconnectIsImmediateAndTheOtherSideDetectsIt) {
  MeshPeer a(3), b(8);
  ASSERT_TRUE(test::link_meshes(*a.mesh, *b.mesh));
  ASSERT_TRUE(
      poll_until({&a, &b}, [&] { return a.mesh->is_peer_connected(8) && b.mesh->is_peer_connected(3); }));
  a.events.clear();
  // The mesh forgets the peer inside this call; the event is looked for after one more poll.
  a.mesh->disconnect_peer(8);
  EXPECT_FALSE(a.mesh->has_peer(8));
  a.poll();
  EXPECT_TRUE(has_event(a, Kind::DISCONNECTED, 8));
  // No signalling tells b about it: polling b alone must be enough for it to notice that the link
  // has gone.
  ASSERT_TRUE(poll_until({&b}, [&] { return has_event(b, Kind::DISCONNECTED, 3); }));
  EXPECT_FALSE(b.mesh->has_peer(3));
}

TEST(WebRtcMeshTest, ThreePeerMeshDeliversEveryClassBetweenAllPairs) {
  MeshPeer p5(5), p9(9), p12(12);
  std::vector<MeshPeer*> all = {&p5, &p9, &p12};
  // Starting j at i + 1 links each pair once: 5-9, 5-12 and 9-12. Every peer then has two links.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) ASSERT_TRUE(test::link_meshes(*all[i]->mesh, *all[j]->mesh));
  ASSERT_TRUE(poll_until(all, [&] {
    for (MeshPeer* p : all)
      if (p->mesh->connected_peers().size() != 2) return false;
    return true;
  }));
  for (MeshPeer* p : all) {
    p->events.clear();
    // Each peer sends its own id as the text, so the last loop can compare it with the sender the
    // mesh reports. Two senders with three classes each make the six packets expected per peer.
    for (int32_t to : p->mesh->connected_peers())
      for (TransferClass c : ALL_CLASSES)
        ASSERT_TRUE(p->mesh->send(to, c, bytes_of(std::to_string(p->mesh->get_unique_id()))));
  }
  ASSERT_TRUE(poll_until(all, [&] {
    for (MeshPeer* p : all)
      if (packets(*p).size() != 6) return false;
    return true;
  }));
  for (MeshPeer* p : all)
    for (const NetEvent& e : packets(*p)) EXPECT_EQ(e.data, bytes_of(std::to_string(e.peer)));
}

TEST(WebRtcMeshTest, CandidatesBeforeTheRemoteDescriptionAreHeld) {
  MeshPeer a(1), b(2);
  // ca is a's end and cb is b's end. They are linked by hand instead of with link_meshes(),
  // because the test has to control the order in which signals arrive.
  auto ca = std::make_shared<WebRtcConnection>(), cb = std::make_shared<WebRtcConnection>();
  ASSERT_TRUE(ca->initialize(test::loopback_rtc_configuration()));
  ASSERT_TRUE(cb->initialize(test::loopback_rtc_configuration()));
  // b offers; its offer is held back until its candidates reached a.
  std::string offer;
  std::vector<std::pair<int, std::string>> early;
  cb->on_description_created = [&](const std::string& type, const std::string& sdp) {
    cb->set_local_description(type, sdp);
    offer = sdp;
  };
  cb->on_candidate_created = [&](const std::string& mid, int index, const std::string& sdp) {
    // Read from the local description, which webrtcbin's signal does not give.
    EXPECT_FALSE(mid.empty());
    // offer is filled just after set_local_description() returns, so this check relies on
    // candidates being reported later than that call.
    EXPECT_NE(offer.find("a=mid:" + mid + "\r\n"), std::string::npos);
    early.emplace_back(index, sdp);
  };
  ca->on_description_created = [&](const std::string& type, const std::string& sdp) {
    ca->set_local_description(type, sdp);
    // The answer needs no holding back: b set its own offer before a could receive it.
    cb->set_remote_description(type, sdp);
  };
  ca->on_candidate_created = [&](const std::string& mid, int index, const std::string& sdp) {
    cb->add_ice_candidate(mid, index, sdp);
  };
  ASSERT_TRUE(a.mesh->add_peer(ca, 2));
  ASSERT_TRUE(b.mesh->add_peer(cb, 1));
  ASSERT_TRUE(cb->create_offer());
  ASSERT_TRUE(poll_until({&a, &b}, [&] { return !offer.empty() && !early.empty(); }));
  // ca has no remote description at this point, so true means the candidate was accepted for later
  // use. Only the next line gives it the offer.
  for (auto& [index, sdp] : early) EXPECT_TRUE(ca->add_ice_candidate("application0", index, sdp));
  ASSERT_TRUE(ca->set_remote_description("offer", offer));
  // Replaces the callback that stored candidates: a has the offer now, so further ones go straight
  // to it.
  cb->on_candidate_created = [&](const std::string& mid, int index, const std::string& sdp) {
    ca->add_ice_candidate(mid, index, sdp);
  };
  EXPECT_TRUE(
      poll_until({&a, &b}, [&] { return a.mesh->is_peer_connected(2) && b.mesh->is_peer_connected(1); }));
}

// What the lobby does with a link whose answer was lost: both sides replace
// it and negotiate again, while candidates of the old links are still on the
// way and reach the new ones. The new pair opens.
TEST(WebRtcMeshTest, LinksReplacedAfterALostAnswerComeUpDespiteStaleCandidates) {
  MeshPeer a(17), b(42);  // 42 offers
  // Signals in flight to each side, handed to whatever link the receiver
  // holds for the sender when delivered, as the lobby relays them by peer id.
  std::vector<std::function<void(MeshLink&)>> to_a, to_b;
  bool lose_answers = true;
  // Makes self's link to other and puts its signals into out, the queue of the receiving side.
  // Entries hold copies of the strings, because they are delivered after the callback has
  // returned.
  auto open = [&](MeshPeer& self, int32_t other, std::vector<std::function<void(MeshLink&)>>& out) {
    std::shared_ptr<MeshLink> link = self.mesh->create_link(other, test::loopback_rtc_configuration());
    MeshLink* raw = link.get();
    // Captures the plain pointer because the link owns this callback. A shared_ptr here would make
    // the link keep itself alive.
    link->on_description_created = [&, raw](const std::string& type, const std::string& sdp) {
      raw->set_local_description(type, sdp);
      // The answer is already set locally when it is dropped, so 17 goes on to send candidates
      // while 42 still waits for an answer.
      if (type == "answer" && lose_answers) return;
      out.push_back([type, sdp](MeshLink& l) { l.set_remote_description(type, sdp); });
    };
    link->on_candidate_created = [&out](const std::string& mid, int index, const std::string& sdp) {
      out.push_back([mid, index, sdp](MeshLink& l) { l.add_ice_candidate(mid, index, sdp); });
    };
    return link;
  };
  auto deliver = [](MeshPeer& to, int32_t from, std::vector<std::function<void(MeshLink&)>>& queue) {
    // The batch is taken out first, so each signal is delivered at most once. clear() gives the
    // moved-from vector a known state. Without a link for the sender, the whole batch is
    // discarded.
    auto pending = std::move(queue);
    queue.clear();
    if (auto link = to.mesh->get_link(from))
      for (auto& signal : pending) signal(*link);
  };
  ASSERT_TRUE(open(b, 17, to_a));
  ASSERT_TRUE(open(a, 42, to_b));
  ASSERT_TRUE(b.mesh->get_link(17)->create_offer());
  // The offer reaches 17, whose answer is lost; its candidates wait.
  ASSERT_TRUE(poll_until({&a, &b}, [&] {
    deliver(a, 42, to_a);
    return !to_b.empty();
  }));
  // The condition is never true: the call just polls for 300 ms, and its result is ignored on
  // purpose. A link that could open without the answer would have time to do so.
  poll_until(
      {&a, &b}, [] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(a.mesh->is_peer_connected(42));
  EXPECT_FALSE(b.mesh->is_peer_connected(17));

  lose_answers = false;
  b.mesh->disconnect_peer(17);
  a.mesh->disconnect_peer(42);
  // The queues are not emptied, so candidates left from the old links stand ahead of the new
  // signals and reach the new links first.
  ASSERT_TRUE(open(b, 17, to_a));
  ASSERT_TRUE(open(a, 42, to_b));
  ASSERT_TRUE(b.mesh->get_link(17)->create_offer());
  EXPECT_TRUE(poll_until({&a, &b}, [&] {
    deliver(a, 42, to_a);
    deliver(b, 17, to_b);
    return a.mesh->is_peer_connected(42) && b.mesh->is_peer_connected(17);
  }));
  // The first links never opened, so dropping them must not be reported as a disconnect. Events
  // were not cleared in this test, so the check covers all of it.
  EXPECT_FALSE(has_event(a, Kind::DISCONNECTED, 42));
  EXPECT_FALSE(has_event(b, Kind::DISCONNECTED, 17));
}

TEST(WebRtcMeshTest, BadSignallingIsRefused) {
  WebRtcConnection fresh;
  EXPECT_FALSE(fresh.create_offer());  // not initialised
  EXPECT_FALSE(fresh.set_remote_description("offer", "v=0\r\n"));

  WebRtcConnection c;
  ASSERT_TRUE(c.initialize(test::loopback_rtc_configuration()));
  // The type is neither an offer nor an answer. The next two lines try text that is no SDP, then a
  // well-formed session that describes no media.
  EXPECT_FALSE(c.set_remote_description("rollback", "v=0\r\n"));
  EXPECT_FALSE(c.set_remote_description("offer", "not an sdp"));
  EXPECT_FALSE(c.set_remote_description("offer", "v=0\r\no=- 0 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"));
  // The candidate text is plausible, so the negative index is what gets it refused; the next line
  // has a good index and an empty candidate.
  EXPECT_FALSE(c.add_ice_candidate("0", -1, "candidate:1 1 UDP 1 127.0.0.1 9 typ host"));
  EXPECT_FALSE(c.add_ice_candidate("0", 0, ""));
  EXPECT_FALSE(c.send(TransferClass::RELIABLE, bytes_of("not open")));

  WebRtcMesh mesh(7);
  EXPECT_FALSE(mesh.add_peer(std::make_shared<WebRtcConnection>(), 7));  // own id
  EXPECT_FALSE(mesh.add_peer(std::make_shared<WebRtcConnection>(), 0));
  EXPECT_FALSE(mesh.add_peer(nullptr, 3));
  // A connection that was never initialised is accepted here, so the refusals around it come from
  // the id or the null pointer.
  EXPECT_TRUE(mesh.add_peer(std::make_shared<WebRtcConnection>(), 3));
  EXPECT_FALSE(mesh.add_peer(std::make_shared<WebRtcConnection>(), 3));  // known id
}

TEST(WebRtcMeshTest, StunSettingIsCheckedAndNeverContacted) {
  struct Case {
    const char* url;
    bool ok;
  };
  // Accepted ones point at 127.0.0.1 only; nothing here gathers candidates.
  const Case cases[] = {{"stun:127.0.0.1", true},
                        {"stun:127.0.0.1:3478", true},
                        {"stun://127.0.0.1:9", true},
                        {"turn:127.0.0.1", false},
                        {"stun:", false},
                        {"stun:127.0.0.1:99999", false},
                        {"stun:a/b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    WebRtcConnection connection;
    WebRtcConfiguration config = test::loopback_rtc_configuration();
    config.stun_url = c.url;
    EXPECT_EQ(connection.initialize(config), c.ok);
  }
  WebRtcConnection connection;
  WebRtcConfiguration config;
  config.pinned_address = "not-an-address";
  EXPECT_FALSE(connection.initialize(config));

  // The lobby's ICE configuration: the one STUN URL is taken, TURN skipped.
  WebRtcConfiguration from_lobby;
  Dictionary turn{{"urls", Array{"turn:127.0.0.1"}}};
  Dictionary stun{{"urls", Array{"stun:127.0.0.1:3478"}}};
  EXPECT_TRUE(from_lobby.read_ice_servers(Dictionary{{"iceServers", Array{turn, stun}}}));
  EXPECT_EQ(from_lobby.stun_url, "stun:127.0.0.1:3478");
  // The list is a text instead of an array here, and the next call gets no dictionary at all. Both
  // return false and leave the URL read before as it was.
  EXPECT_FALSE(from_lobby.read_ice_servers(Dictionary{{"iceServers", "stun:x"}}));
  EXPECT_FALSE(from_lobby.read_ice_servers(Array{}));
  EXPECT_EQ(from_lobby.stun_url, "stun:127.0.0.1:3478");
}

TEST(WebRtcMeshTest, ALoopbackLinkNeverAsksItsStunServer) {
  // A STUN server on 127.0.0.1 that never answers: a socket the test reads.
  int stun = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(stun, 0);
  sockaddr_in address{};
  // The port stays 0, so the system picks a free one, and getsockname() reads it back for the URL.
  // The kernel queues any datagram that arrives, so no thread has to listen.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(stun, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(stun, reinterpret_cast<sockaddr*>(&address), &length), 0);
  WebRtcConfiguration config = test::loopback_rtc_configuration();
  config.stun_url = "stun:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  EXPECT_TRUE(config.is_loopback_pinned());

  MeshPeer a(1), b(2);
  ASSERT_TRUE(test::link_meshes(*a.mesh, *b.mesh, config));
  ASSERT_TRUE(
      poll_until({&a, &b}, [&] { return a.mesh->is_peer_connected(2) && b.mesh->is_peer_connected(1); }));
  // Gathering asks a STUN server at once; give it time all the same.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  poll_until({&a, &b}, [&] { return std::chrono::steady_clock::now() > until; });
  char datagram[1500];
  // With MSG_DONTWAIT, recv returns -1 at once when nothing is queued; any datagram would give a
  // length of 0 or more.
  EXPECT_LT(recv(stun, datagram, sizeof datagram, MSG_DONTWAIT), 0) << "the STUN server was asked";
  close(stun);

  for (const char* other : {"", "192.168.1.20", "10.127.0.1"}) {
    WebRtcConfiguration lan;
    lan.pinned_address = other;
    EXPECT_FALSE(lan.is_loopback_pinned()) << other;
  }
  for (const char* loop : {"127.0.0.1", "127.1.2.3", "::1"}) {
    WebRtcConfiguration local;
    local.pinned_address = loop;
    EXPECT_TRUE(local.is_loopback_pinned()) << loop;
  }
}

// Receiver for the remote calls, created under the root of both trees. Handlers record what came
// in together with the sender's id, so the test can check both: "hi" from peer 17 is stored as
// "hi@17".
class Echo : public Node {
  HT_OBJECT(Echo, Node)
 public:
  Echo() : Node("Echo") {}
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("rpc_note", &Echo::rpc_note, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_voice", &Echo::rpc_voice,
                  {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE_ORDERED});
  }
  void rpc_note(std::string text) { notes.push_back(text + "@" + std::to_string(sender())); }
  void rpc_voice(PackedByteArray data) { voice_bytes += data.size(); }
  int sender() const { return get_multiplayer()->get_remote_sender_id(); }
  std::vector<std::string> notes;
  size_t voice_bytes = 0;
};

TEST(WebRtcMeshTest, RemoteCallsBetweenTwoTreesOverTheMesh) {
  SceneTree trees[2];
  auto meshes = std::array{std::make_shared<WebRtcMesh>(17), std::make_shared<WebRtcMesh>(42)};
  Echo* echo[2];
  for (int i = 0; i < 2; ++i) {
    auto api = std::make_unique<NetworkMultiplayer>();
    // The mesh is attached before the tree takes ownership of the api in the next line; after that
    // the api is reached through the tree.
    api->set_multiplayer_peer(meshes[i]);
    trees[i].set_multiplayer(std::move(api));
    echo[i] = trees[i].get_root()->create_child<Echo>();
  }
  ASSERT_TRUE(test::link_meshes(*meshes[0], *meshes[1]));
  // Plays the part of poll_until() for whole trees. Nothing here polls the meshes directly, so
  // iteration() has to do it. done() is asked once more at the end, so success on the last frame
  // still counts.
  auto frame_until = [&](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      for (SceneTree& t : trees) t.iteration(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  // Both sides must know each other before the calls below, since each tree sends one.
  ASSERT_TRUE(frame_until([&] { return trees[0].get_multiplayer()->get_peers() == std::vector<int>{42}; }));
  ASSERT_TRUE(frame_until([&] { return trees[1].get_multiplayer()->get_peers() == std::vector<int>{17}; }));
  // rpc() names no target and reaches the only peer, 42, while rpc_id() below addresses 17. The
  // wait is for the two reliable notes only, because the voice call uses a class that may lose it.
  echo[0]->rpc("rpc_note", "hi");
  echo[0]->rpc("rpc_voice", PackedByteArray(4000, 1));
  echo[1]->rpc_id(17, "rpc_note", "back");
  ASSERT_TRUE(frame_until([&] { return echo[1]->notes.size() == 1 && echo[0]->notes.size() == 1; }));
  EXPECT_EQ(echo[1]->notes[0], "hi@17");
  EXPECT_EQ(echo[0]->notes[0], "back@42");
}

TEST(WebRtcMeshTest, PairAcrossProcesses) {
  // Writing to a pipe whose reader has exited would otherwise kill the test process; with the
  // signal ignored, the write just fails.
  std::signal(SIGPIPE, SIG_IGN);
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper reads signals on its standard input and writes its own to standard output.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // The helper must not keep the parent's ends: while it held the write end of its own input pipe,
  // it could never see end of file there.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  char helper[] = HT_RTC_PEER_HELPER;
  // Seen from the helper: it is 17 and its partner is 42, the reverse of the ids used below.
  char own[] = "17", other[] = "42";
  char* argv[] = {helper, own, other, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, helper, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // These ends now belong to the helper. With its write end still open here, reading from_child
  // would not report end of file after the helper exits.
  close(to_child[0]);
  close(from_child[1]);

  test::PipeSignalling pipe(from_child[0], to_child[1]);
  MeshPeer me(42);
  auto connection = std::make_shared<WebRtcConnection>();
  ASSERT_TRUE(connection->initialize(test::loopback_rtc_configuration()));
  // The callbacks live inside the connection, so they use a plain pointer; a shared_ptr captured
  // in them would keep it alive for good.
  WebRtcConnection* c = connection.get();
  c->on_description_created = [&](const std::string& type, const std::string& sdp) {
    c->set_local_description(type, sdp);
    pipe.send({type, 0, "", sdp});
  };
  c->on_candidate_created = [&](const std::string& mid, int index, const std::string& sdp) {
    pipe.send({"candidate", index, mid, sdp});
  };
  ASSERT_TRUE(me.mesh->add_peer(connection, 17));
  ASSERT_TRUE(c->create_offer());  // the greater id offers
  // Takes every signal waiting in the pipe and stops when receive() has none. Anything that is not
  // a candidate is a description, and its kind is passed on as the type.
  auto relay = [&] {
    while (auto s = pipe.receive()) {
      if (s->kind == "candidate")
        c->add_ice_candidate(s->mid, s->index, s->sdp);
      else
        c->set_remote_description(s->kind, s->sdp);
    }
  };
  ASSERT_TRUE(poll_until({&me}, [&] {
    // Relaying inside the condition lets signals and polling take turns; the link could not open
    // with either one alone.
    relay();
    return me.mesh->is_peer_connected(17);
  }));

  // Unreliable classes may lose a message even here: resend until echoed.
  std::vector<TransferClass> waiting(std::begin(ALL_CLASSES), std::end(ALL_CLASSES));
  int frame = 0;
  ASSERT_TRUE(poll_until({&me}, [&] {
    // Sends on the first check and on every 50th after it, but only for classes whose echo has not
    // come back.
    if (frame++ % 50 == 0)
      for (TransferClass cls : waiting) me.mesh->send(17, cls, bytes_of("echo " + std::to_string(int(cls))));
    // Goes through all packets received so far on each check. Late or repeated echoes do no harm,
    // as their class has already left the list.
    for (const NetEvent& e : packets(me))
      std::erase_if(waiting, [&](TransferClass cls) {
        return e.channel == cls && e.data == bytes_of("echo " + std::to_string(int(cls)));
      });
    return waiting.empty();
  }));

  me.mesh->disconnect_peer(17);
  int status = -1;
  // WNOHANG returns 0 while the helper still runs, so polling goes on; a blocking wait would stop
  // this side's polls.
  ASSERT_TRUE(poll_until({&me}, [&] { return waitpid(child, &status, WNOHANG) == child; }));
  // Tells a normal exit from death by a signal; the exit status has a meaning only in the first
  // case.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // it saw the link go
  close(to_child[1]);
  close(from_child[0]);
}

}  // namespace
}  // namespace engine
