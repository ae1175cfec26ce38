#include "engine/net/network_multiplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/net/rpc_batch_writer.h"
#include "engine/net/rpc_link_send_table.h"
#include "engine/net/variant_codec.h"
#include "tests/support/loopback_cluster.h"

namespace engine {
namespace {

using test::LoopbackCluster;

struct Received {
  std::string node;
  std::string method;
  int sender;
  std::vector<Variant> args;
};
// Calls in the order they ran, over every node of one tree.
std::map<const SceneTree*, std::vector<Received>> g_runs;

class Probe : public Node {
  HT_OBJECT(Probe, Node)
 public:
  explicit Probe(std::string name = "Probe") : Node(std::move(name)) {}
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("rpc_any", &Probe::rpc_any, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_auth", &Probe::rpc_auth, {RpcCaller::AUTHORITY, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_host", &Probe::rpc_host, {RpcCaller::HOST, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_looks", &Probe::rpc_looks, {RpcCaller::AUTHORITY_OR_HOST, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_local", &Probe::rpc_local, {RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_damage", &Probe::rpc_damage, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE},
                  {Variant(0.0), Variant(false)});
    info.bind_rpc("rpc_fast", &Probe::rpc_fast, {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE});
    info.bind_rpc("rpc_stream", &Probe::rpc_stream,
                  {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE_ORDERED});
    info.bind_rpc("rpc_blob", &Probe::rpc_blob, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
    info.bind_method("plain", &Probe::plain);
  }
  void rpc_any(int64_t v) { note("rpc_any", {v}); }
  void rpc_auth(int64_t v) { note("rpc_auth", {v}); }
  void rpc_host(int64_t v) { note("rpc_host", {v}); }
  void rpc_looks(int64_t v) { note("rpc_looks", {v}); }
  void rpc_local(std::string s) { note("rpc_local", {s}); }
  void rpc_damage(std::string attacker, double amount, bool unarmed) {
    note("rpc_damage", {attacker, amount, unarmed});
  }
  void rpc_fast(int64_t v) { note("rpc_fast", {v}); }
  void rpc_stream(int64_t v) { note("rpc_stream", {v}); }
  void rpc_blob(PackedByteArray b) { note("rpc_blob", {int64_t(b.size())}); }
  void plain(int64_t v) { note("plain", {v}); }

 private:
  void note(const char* method, std::vector<Variant> args) {
    g_runs[get_tree()].push_back(
        {get_name(), method, get_multiplayer()->get_remote_sender_id(), std::move(args)});
  }
};

class NetworkMultiplayerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_runs.clear(); }
  // Peers 1 (host), 2, 3; a Probe at /root/Probe in each tree owned by 2.
  void make_cluster() {
    cluster_ = std::make_unique<LoopbackCluster>(std::vector<int>{1, 2, 3});
    probes_ = cluster_->add_everywhere<Probe>([](int) {
      auto p = std::make_unique<Probe>();
      p->set_multiplayer_authority(2);
      return p;
    });
    cluster_->frame();
  }
  Probe* probe(int id) { return probes_[size_t(id - 1)]; }
  std::vector<Received>& runs(int id) { return g_runs[&cluster_->tree(id)]; }

  std::unique_ptr<LoopbackCluster> cluster_;
  std::vector<Probe*> probes_;
};

TEST_F(NetworkMultiplayerTest, IdsPeersAndAuthority) {
  std::vector<int> connected;
  cluster_ = std::make_unique<LoopbackCluster>(std::vector<int>{1, 2, 3});
  cluster_->api(2).peer_connected.connect([&](int id) { connected.push_back(id); });
  cluster_->frame();
  EXPECT_EQ(connected, (std::vector<int>{1, 3}));
  EXPECT_EQ(cluster_->api(2).get_unique_id(), 2);
  EXPECT_EQ(cluster_->api(2).get_peers(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(cluster_->api(1).is_server());
  EXPECT_FALSE(cluster_->api(2).is_server());

  // Authority covers a subtree; children added later inherit it.
  Node* root = cluster_->tree(3).get_root();
  Node* player = root->create_child<Node>("player");
  Node* body = player->create_child<Node>("body");
  EXPECT_EQ(body->get_multiplayer_authority(), 1);
  player->set_multiplayer_authority(3);
  EXPECT_TRUE(body->is_multiplayer_authority());
  Node* late = body->create_child<Node>("late");
  EXPECT_EQ(late->get_multiplayer_authority(), 3);
}

TEST_F(NetworkMultiplayerTest, SenderIdAlsoLocalAndDefaults) {
  make_cluster();
  probe(2)->rpc("rpc_local", "hello");
  // The also-local run happens before rpc() returns, as the own id.
  ASSERT_EQ(runs(2).size(), 1u);
  EXPECT_EQ(runs(2)[0].sender, 2);
  EXPECT_EQ(cluster_->api(2).get_remote_sender_id(), 0);  // outside calls
  cluster_->frame(2);  // trees run in turn, so 1 hears of 2 one frame later
  for (int id : {1, 3}) {
    ASSERT_EQ(runs(id).size(), 1u) << id;
    EXPECT_EQ(runs(id)[0].sender, 2);
    EXPECT_EQ(runs(id)[0].args[0], Variant("hello"));
  }

  // Trailing defaults fill in for what the sender left out.
  probe(3)->rpc_id(1, "rpc_damage", "zombie");
  cluster_->frame(2);
  ASSERT_EQ(runs(1).size(), 2u);
  EXPECT_EQ(runs(1)[1].args, (std::vector<Variant>{"zombie", 0.0, false}));
  EXPECT_EQ(runs(1)[1].sender, 3);

  // To the own id: runs only when also-local. To 0 or below: never broadcast.
  LogCapture log;
  probe(1)->rpc_id(1, "rpc_any", int64_t(5));
  probe(1)->rpc_id(1, "rpc_local", "self");
  probe(1)->rpc_id(0, "rpc_any", int64_t(6));
  probe(1)->rpc_id(-4, "rpc_any", int64_t(7));
  probe(1)->rpc_id(99, "rpc_any", int64_t(8));
  cluster_->frame(2);
  ASSERT_EQ(runs(1).size(), 3u);
  EXPECT_EQ(runs(1)[2].method, "rpc_local");
  EXPECT_EQ(runs(2).size(), 1u);
  EXPECT_EQ(runs(3).size(), 1u);
  EXPECT_EQ(log.count(LogLevel::Warning), 3u);
}

// Builds a raw message, as a misbehaving peer could send it.
std::vector<uint8_t> raw_call(const std::string& path, const std::string& method,
                              const std::vector<Variant>& args, const std::vector<uint8_t>& extra = {}) {
  std::vector<uint8_t> encoded;
  for (const Variant& a : args) VariantCodec::encode(a, encoded);
  encoded.insert(encoded.end(), extra.begin(), extra.end());
  RpcBatchWriter w;
  w.add_call(path, method, uint8_t(args.size() + (extra.empty() ? 0 : 1)), encoded);
  return w.take();
}

std::vector<uint8_t> nan_real() {
  std::vector<uint8_t> b{4, 0, 0, 0, 0, 0, 0, 0, 0};
  double nan = std::nan("");
  std::memcpy(&b[1], &nan, 8);
  return b;
}

// A host-only call from a peer that is not the host waits up to 2 s: it runs,
// in order, when a lobby change makes that peer the host, and is dropped
// with one line otherwise.
TEST_F(NetworkMultiplayerTest, HostCallsFromANonHostWaitTwoSecondsForAHandover) {
  make_cluster();
  NetworkMultiplayer& api = cluster_->api(1);
  LogCapture log;
  for (int64_t v : {1, 2}) api.dispatch_message(3, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_host", {v}));
  cluster_->frame(30);
  EXPECT_TRUE(runs(1).empty());
  EXPECT_EQ(api.calls_held(), 2u);
  api.set_host_id(3);
  cluster_->frame();
  ASSERT_EQ(runs(1).size(), 2u);
  EXPECT_EQ(runs(1)[0].args[0].as_int(), 1);
  EXPECT_EQ(runs(1)[1].args[0].as_int(), 2);
  EXPECT_EQ(runs(1)[0].sender, 3);
  EXPECT_EQ(log.count("rpc dropped"), 0u);
  // No handover within the time: dropped, one line.
  api.dispatch_message(2, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_host", {int64_t(9)}));
  cluster_->frame(60 * 2 + 5);
  EXPECT_EQ(runs(1).size(), 2u);
  EXPECT_EQ(api.calls_held(), 0u);
  EXPECT_EQ(log.count("not the host (held 2 s)"), 1u);
  // A flood is not kept beyond its share.
  uint64_t dropped = api.calls_dropped();
  for (size_t i = 0; i < NetworkMultiplayer::HOST_HOLD_LIMIT + 10; ++i)
    api.dispatch_message(2, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_host", {int64_t(1)}));
  EXPECT_EQ(api.calls_held(), NetworkMultiplayer::HOST_HOLD_LIMIT);
  EXPECT_EQ(api.calls_dropped(), dropped + 10);
  EXPECT_TRUE(log.contains("too many held"));
}

// The node's authority or the host (a replay of the node's state): both run;
// anyone else waits like a host-only call, for a handover, then is dropped.
TEST_F(NetworkMultiplayerTest, AuthorityOrHostCallsComeFromTheOwnerOrTheHost) {
  make_cluster();
  NetworkMultiplayer& api = cluster_->api(3);
  LogCapture log;
  api.dispatch_message(2, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_looks", {int64_t(1)}));
  api.dispatch_message(1, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_looks", {int64_t(2)}));
  ASSERT_EQ(runs(3).size(), 2u);
  EXPECT_EQ(runs(3)[0].sender, 2);
  EXPECT_EQ(runs(3)[1].sender, 1);
  // Peer 1's own tree: a forged call from 3 is held, then dropped with one line.
  cluster_->api(1).dispatch_message(3, TransferClass::RELIABLE, raw_call("/root/Probe", "rpc_looks", {int64_t(3)}));
  EXPECT_EQ(cluster_->api(1).calls_held(), 1u);
  cluster_->frame(60 * 2 + 5);
  EXPECT_TRUE(runs(1).empty());
  EXPECT_EQ(log.count("not the host (held 2 s)"), 1u);
  // The sender says when its own view disagrees, and sends all the same.
  probe(3)->rpc_id(1, "rpc_looks", int64_t(4));
  EXPECT_TRUE(log.contains("neither the node's authority 2 nor the host 1"));
  probe(1)->rpc_id(3, "rpc_looks", int64_t(5));
  cluster_->frame(2);
  EXPECT_EQ(runs(3).size(), 3u);
  EXPECT_EQ(log.count("neither the node's authority"), 1u);
}

TEST_F(NetworkMultiplayerTest, RefusedCallsAreDroppedWithOneLineEach) {
  make_cluster();
  struct Case {
    const char* what;
    int sender;
    std::vector<uint8_t> message;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"wrong caller for an authority call", 3, raw_call("/root/Probe", "rpc_auth", {int64_t(1)}),
       "authority"},
      {"undeclared method", 3, raw_call("/root/Probe", "plain", {int64_t(1)}), "not declared"},
      {"unknown method", 3, raw_call("/root/Probe", "nope", {}), "not declared"},
      {"missing node", 3, raw_call("/root/Nobody", "rpc_any", {int64_t(1)}), "no such node"},
      {"relative path", 3, raw_call("Probe", "rpc_any", {int64_t(1)}), "no such node"},
      {"path leaving the tree", 3, raw_call("/root/..", "rpc_any", {int64_t(1)}), "no such node"},
      {"wrong argument type", 3, raw_call("/root/Probe", "rpc_any", {"text"}), "wrong type"},
      {"too many arguments", 3, raw_call("/root/Probe", "rpc_any", {int64_t(1), int64_t(2)}), "too many"},
      {"too few arguments", 3, raw_call("/root/Probe", "rpc_damage", {}), "too few"},
      {"NaN argument", 3, raw_call("/root/Probe", "rpc_damage", {"z"}, nan_real()), "non-finite"},
      {"bad message version", 3, {9, 1, 0}, "malformed"},
      {"cut off call", 3, {2, 0, 1, 5, '/', 'r'}, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster_->frame(61);  // a second apart: one sender gets only a few lines a second
    LogCapture log;
    uint64_t dropped = cluster_->api(1).calls_dropped();
    cluster_->api(1).dispatch_message(c.sender, TransferClass::RELIABLE, c.message);
    EXPECT_TRUE(runs(1).empty());
    EXPECT_EQ(cluster_->api(1).calls_dropped(), dropped + 1);
    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& line = entries[0].text;
    EXPECT_NE(line.find("from peer 3"), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(line.find("rule:"), std::string::npos) << line;
  }
  // The same calls from the right senders run.
  cluster_->api(1).dispatch_message(2, TransferClass::RELIABLE,
                                    raw_call("/root/Probe", "rpc_auth", {int64_t(1)}));
  cluster_->api(3).dispatch_message(1, TransferClass::RELIABLE,
                                    raw_call("/root/Probe", "rpc_host", {int64_t(1)}));
  EXPECT_EQ(runs(1).size(), 1u);
  EXPECT_EQ(runs(3).size(), 1u);
}

// What peer 3 sends on its link to 1, written by hand so a test can leave
// out or change definitions.
struct LinkSender {
  RpcLinkSendTable sent;
  RpcBatchWriter writer;
  std::vector<uint8_t> call(const std::string& path, const std::string& method, int64_t value) {
    std::vector<uint8_t> args;
    VariantCodec::encode(Variant(value), args);
    writer.add_call(path, method, 1, args, &sent, &writer);
    sent.flushed();
    return writer.take();
  }
};

TEST_F(NetworkMultiplayerTest, LinkNumbersNameTextsAfterTheFirstCallAndBadOnesAreDropped) {
  make_cluster();
  NetworkMultiplayer& api = cluster_->api(1);
  LinkSender three;
  api.dispatch_message(3, TransferClass::RELIABLE, three.call("/root/Probe", "rpc_any", 1));
  // From now on path and name are one byte each.
  std::vector<uint8_t> again = three.call("/root/Probe", "rpc_any", 2);
  EXPECT_EQ(again.size(), 2u + 3u + 2u);
  api.dispatch_message(3, TransferClass::RELIABLE, again);
  ASSERT_EQ(runs(1).size(), 2u);
  EXPECT_EQ(runs(1)[1].args[0], Variant(int64_t(2)));
  // The numbers are this link's: from peer 2 they mean nothing.
  LogCapture log;
  api.dispatch_message(2, TransferClass::RELIABLE, again);
  EXPECT_EQ(runs(1).size(), 2u);
  EXPECT_TRUE(log.contains("unknown path or name number"));
  EXPECT_TRUE(log.contains("\"#0\""));

  std::vector<uint8_t> value;
  VariantCodec::encode(Variant(int64_t(3)), value);
  auto with_value = [&](std::vector<uint8_t> head) {
    head.insert(head.end(), value.begin(), value.end());
    return head;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a number never defined", with_value({2, 0, 40 << 1, 1 << 1, 1}), "unknown path or name number"},
      {"a number given to another text",
       with_value({2, 1, 0, 11, '/', 'r', 'o', 'o', 't', '/', 'O', 't', 'h', 'e', 'r', 0, 1 << 1, 1}),
       "malformed path table (duplicate"},
      {"a number past the table's limit", {2, 1, 0x80, 0x80, 0x01, 1, 'x'}, "malformed path table"},
      {"a table cut off", {2, 3, 0, 1}, "malformed path table"},
      {"a reference of no known kind", with_value({2, 0, 5, 1 << 1, 1}), "malformed message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture one;
    uint64_t dropped = api.calls_dropped();
    api.dispatch_message(3, TransferClass::RELIABLE, c.message);
    EXPECT_EQ(runs(1).size(), 2u);
    EXPECT_EQ(api.calls_dropped(), dropped + 1);
    ASSERT_EQ(one.entries().size(), 1u);
    EXPECT_NE(one.entries()[0].text.find(c.reason), std::string::npos) << one.entries()[0].text;
  }
  // A refused table taught nothing, and number 0 still names the probe.
  api.dispatch_message(3, TransferClass::RELIABLE, three.call("/root/Probe", "rpc_any", 4));
  ASSERT_EQ(runs(1).size(), 3u);
  EXPECT_EQ(runs(1)[2].node, "Probe");
}

TEST_F(NetworkMultiplayerTest, APathNumberIsNeverGivenToAnotherNodeWithinALinkAndStartsOverWithIt) {
  RpcLinkSendTable table;
  std::vector<uint32_t> numbers;
  for (const char* text : {"/root/A", "/root/B", "/root/C"}) numbers.push_back(*table.define(text));
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(table.define("/root/B"), 1u);
  // A definition that never went out: the text gets a new number, the old
  // one is not handed out again.
  table.forget({1});
  EXPECT_FALSE(table.find("/root/B"));
  EXPECT_EQ(table.define("/root/D"), 3u);
  EXPECT_EQ(table.define("/root/B"), 4u);
  EXPECT_FALSE(table.define(std::string(RpcLinkSendTable::MAX_TEXT + 1, 'x')));

  // Nodes come and go and are renamed; every call reaches the node it was
  // sent to, in every frame.
  cluster_ = std::make_unique<LoopbackCluster>(std::vector<int>{1, 2, 3});
  auto make = [&](const std::string& name) {
    return cluster_->add_everywhere<Probe>([&](int) { return std::make_unique<Probe>(name); });
  };
  std::map<std::string, std::vector<Probe*>> nodes;
  for (int i = 0; i < 6; ++i) nodes["Z" + std::to_string(i)] = make("Z" + std::to_string(i));
  cluster_->frame();
  int64_t serial = 0;
  auto send_all = [&] {
    g_runs.clear();
    std::vector<std::pair<std::string, int64_t>> sent, got;
    for (auto& [name, probes] : nodes) {
      probes[0]->rpc_id(2, "rpc_any", ++serial);
      sent.emplace_back(name, serial);
    }
    cluster_->frame();
    for (const Received& r : runs(2)) got.emplace_back(r.node, r.args[0].as_int());
    EXPECT_EQ(got, sent);
  };
  send_all();
  for (int i = 0; i < 3; ++i) {
    for (Probe* p : nodes["Z" + std::to_string(i)]) p->queue_free();
    nodes.erase("Z" + std::to_string(i));
  }
  cluster_->frame();
  for (int i = 0; i < 3; ++i) nodes["Y" + std::to_string(i)] = make("Y" + std::to_string(i));
  nodes["Z0"] = make("Z0");  // a new node at an old path
  for (Probe* p : nodes["Z5"]) p->set_name("W5");
  nodes["W5"] = nodes["Z5"];
  nodes.erase("Z5");
  cluster_->frame();
  send_all();
  // The link starts over: both sides forget their numbers and still agree.
  cluster_->peer(1).disconnect_peer(2);
  cluster_->frame();
  ASSERT_TRUE(cluster_->hub().link(1, 2));
  cluster_->frame();
  send_all();
  send_all();
}

TEST_F(NetworkMultiplayerTest, AHostilePeerCannotFillTheLog) {
  make_cluster();
  const std::string forged = "\n[World] a line the peer made up";
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    int copies;
    std::string shown;  // how the line names the call
  };
  const std::vector<Case> cases = {
      {"a long path", raw_call("/root/" + std::string(500, 'x') + forged, "rpc_any", {int64_t(1)}), 1,
       "node \"/root/" + std::string(114, 'x') + "...\" method \"rpc_any\""},
      {"control characters", raw_call("/root/Pro\tbe", "rpc\nany\r", {}), 1, "\"/root/Pro?be\" method \"rpc?any?\""},
      {"a long method name", raw_call("/root/Probe", std::string(119, 'm') + "\u00e9\u00e9" + forged, {}), 1,
       "method \"" + std::string(119, 'm') + "\u00e9...\""},
      {"a flood of refused calls", raw_call("/root/Probe", "rpc_auth", {int64_t(1)}), 1000,
       "method \"rpc_auth\""},
      {"a flood of malformed messages", {9, 1, 0}, 300, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster_->frame(61);
    LogCapture log;
    const uint64_t dropped = cluster_->api(1).calls_dropped();
    for (int i = 0; i < c.copies; ++i) cluster_->peer(3).send(1, TransferClass::RELIABLE, c.message);
    // Another peer's refusal in the same second has its own allowance.
    cluster_->peer(2).send(1, TransferClass::RELIABLE, raw_call("/root/Nobody", "rpc_any", {int64_t(1)}));
    cluster_->frame();
    EXPECT_EQ(cluster_->api(1).calls_dropped(), dropped + uint64_t(c.copies) + 1);
    EXPECT_TRUE(runs(1).empty());
    const size_t shown_lines = std::min(c.copies, LogThrottle::LINES_PER_SECOND);
    EXPECT_EQ(log.count("from peer 3 (rule"), shown_lines);
    EXPECT_EQ(log.count(c.shown), shown_lines);
    EXPECT_EQ(log.count("from peer 2 (rule"), 1u);
    for (const LogEntry& e : log.entries()) {
      EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
      EXPECT_EQ(e.text.find("made up"), std::string::npos) << e.text;
      EXPECT_LT(e.text.size(), 400u);
    }
    // Once the second is over, one line counts the rest.
    log.clear();
    cluster_->frame(61);
    const size_t rest = size_t(c.copies) - shown_lines;
    EXPECT_EQ(log.count("more calls from peer 3 refused"), rest ? 1u : 0u);
    if (rest) {
      EXPECT_TRUE(log.contains(std::to_string(rest) + " more calls from peer 3 refused"));
    }
    EXPECT_EQ(log.entries().size(), rest ? 1u : 0u);
  }
}

TEST_F(NetworkMultiplayerTest, ReliableCallsKeepSendOrderAcrossNodesInOneMessagePerPeerAndClass) {
  cluster_ = std::make_unique<LoopbackCluster>(std::vector<int>{1, 2, 3});
  auto a = cluster_->add_everywhere<Probe>([](int) { return std::make_unique<Probe>("A"); });
  auto b = cluster_->add_everywhere<Probe>([](int) { return std::make_unique<Probe>("B"); });
  cluster_->frame();
  uint64_t before = cluster_->hub().messages_sent();
  for (int i = 0; i < 40; ++i) {
    Probe* target = (i % 3 == 0 ? a : b)[0];
    if (i % 4 == 0)
      target->rpc_id(2, "rpc_any", int64_t(i));
    else
      target->rpc("rpc_any", int64_t(i));
  }
  for (int i = 0; i < 5; ++i) a[0]->rpc("rpc_fast", int64_t(100 + i));
  cluster_->frame();
  // Peer 1 sent one reliable and one unreliable message to each of 2 and 3.
  EXPECT_EQ(cluster_->hub().messages_sent() - before, 4u);
  std::vector<int64_t> order;
  for (const Received& r : runs(2))
    if (r.method == "rpc_any") {
      EXPECT_EQ(r.node, r.args[0].as_int() % 3 == 0 ? "A" : "B");
      order.push_back(r.args[0].as_int());
    }
  std::vector<int64_t> expected(40);
  for (int i = 0; i < 40; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(runs(3).size(), 30u + 5u);  // not the ten sent to 2 alone

  // A frame's traffic over the batch limit is cut into several messages,
  // still in order.
  g_runs.clear();
  before = cluster_->hub().messages_sent();
  for (int i = 0; i < 5; ++i) a[0]->rpc_id(2, "rpc_blob", PackedByteArray(25000, uint8_t(i)));
  a[0]->rpc_id(2, "rpc_any", int64_t(-1));
  cluster_->frame();
  EXPECT_GE(cluster_->hub().messages_sent() - before, 3u);
  ASSERT_EQ(runs(2).size(), 6u);
  EXPECT_EQ(runs(2).back().method, "rpc_any");
}

TEST_F(NetworkMultiplayerTest, PeerNoticesAtFrameStart) {
  make_cluster();
  std::vector<std::string> notices;
  cluster_->api(1).peer_disconnected.connect(
      [&](int id) { notices.push_back("left " + std::to_string(id)); });
  cluster_->api(2).peer_disconnected.connect(
      [&](int id) { notices.push_back("2 lost " + std::to_string(id)); });
  cluster_->api(3).connection_failed.connect([&] { notices.push_back("3 failed"); });
  cluster_->api(3).server_disconnected.connect([&] { notices.push_back("3 server gone"); });
  // A local disconnect: both sides hear at their next frame start.
  cluster_->peer(1).disconnect_peer(2);
  cluster_->hub().raise_connection_failed(3);
  cluster_->hub().raise_server_disconnected(3);
  EXPECT_TRUE(notices.empty());
  cluster_->frame();
  EXPECT_EQ(notices, (std::vector<std::string>{"left 2", "2 lost 1", "3 failed", "3 server gone"}));
  EXPECT_EQ(cluster_->api(1).get_peers(), std::vector<int>{3});
  // Calls to a peer that left go nowhere, with a warning.
  LogCapture log;
  probe(1)->rpc_id(2, "rpc_any", int64_t(1));
  EXPECT_TRUE(log.contains("no peer 2"));
}

TEST_F(NetworkMultiplayerTest, LoopbackConditionsTouchOnlyTheUnreliableClasses) {
  make_cluster();
  cluster_->hub().set_conditions({0, 0.3, 0.3});
  for (int frame = 0; frame < 60; ++frame) {
    probe(1)->rpc_id(2, "rpc_any", int64_t(frame));
    probe(1)->rpc_id(2, "rpc_fast", int64_t(frame));
    probe(1)->rpc_id(2, "rpc_stream", int64_t(frame));
    cluster_->frame();
  }
  cluster_->frame(4);
  std::map<std::string, std::vector<int64_t>> got;
  for (const Received& r : runs(2)) got[r.method].push_back(r.args[0].as_int());
  EXPECT_EQ(got["rpc_any"].size(), 60u);
  EXPECT_TRUE(std::is_sorted(got["rpc_any"].begin(), got["rpc_any"].end()));
  EXPECT_LT(got["rpc_fast"].size(), 60u);
  EXPECT_FALSE(std::is_sorted(got["rpc_fast"].begin(), got["rpc_fast"].end()));
  EXPECT_LT(got["rpc_stream"].size(), 60u);
  EXPECT_TRUE(std::is_sorted(got["rpc_stream"].begin(), got["rpc_stream"].end()));

  // Latency holds every class back by whole frames.
  g_runs.clear();
  cluster_->hub().set_conditions({3, 0, 0});
  probe(1)->rpc_id(2, "rpc_any", int64_t(1));
  cluster_->frame(3);
  EXPECT_TRUE(runs(2).empty());
  cluster_->frame();
  EXPECT_EQ(runs(2).size(), 1u);
}

}  // namespace
}  // namespace engine
