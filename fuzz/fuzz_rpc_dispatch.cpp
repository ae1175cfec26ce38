// Any message from any peer into the remote-call dispatcher of a tree with
// real nodes and declared calls of every rule and many argument types.

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/net/loopback_hub.h"
#include "engine/net/loopback_peer.h"
#include "engine/net/network_multiplayer.h"

using namespace engine;

namespace {

// Receiver for the dispatched calls. The methods fold their arguments into sum, so the decoded
// values are really read.
class Target : public Node {
  HT_OBJECT(Target, Node)
 public:
  explicit Target(std::string name) : Node(std::move(name)) {}
  static void _bind_members(ClassInfo& info) {
    // The two defaults belong to the trailing parameters, amount and flag, so a call may carry
    // just the string.
    info.bind_rpc("a", &Target::a, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE},
                  {Variant(0.0), Variant(false)});
    info.bind_rpc("b", &Target::b, {RpcCaller::AUTHORITY, true, RpcTransfer::UNRELIABLE});
    info.bind_rpc("c", &Target::c, {RpcCaller::HOST, false, RpcTransfer::UNRELIABLE_ORDERED});
    info.bind_rpc("d", &Target::d, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
    // Bound as a plain method and not as a remote call, unlike the four above.
    info.bind_method("e", &Target::e);
  }
  void a(std::string s, double amount, bool flag) { sum += double(s.size()) + amount + flag; }
  void b(Vector2 v, int64_t i) { sum += v.x + double(i % 7); }
  void c(Array items, Dictionary record) { sum += double(items.size() + record.size()); }
  void d(PackedByteArray bytes, Variant any, NodePath path) {
    sum += double(bytes.size()) + double(path.get_name_count());
    if (any.is(VariantType::OBJECT_ID)) sum += 1;
  }
  void e(int64_t) { sum = -1; }
  double sum = 0;
};

// A small session seen from peer 1, with peer 2 as host and peer 3 as the authority over one of
// the two targets.
struct World {
  World() {
    set_log_level(LogLevel::Error);  // every refused call logs a warning
    hub = LoopbackHub::create();
    auto api = std::make_unique<NetworkMultiplayer>();
    multiplayer = api.get();
    api->set_host_id(2);
    peers.push_back(hub->create_peer(1));
    // Peer 1 must be handed over before 2 and 3 are appended, since it is taken from the back of
    // the list.
    api->set_multiplayer_peer(peers.back());
    tree.set_multiplayer(std::move(api));
    for (int id : {2, 3}) peers.push_back(hub->create_peer(id));
    Node* world = tree.get_root()->create_child<Node>("World");
    world->create_child<Target>("Zombie_1")->set_multiplayer_authority(3);
    world->create_child<Target>("Item_2");
    tree.iteration(1.0 / 60.0);
  }
  std::shared_ptr<LoopbackHub> hub;
  std::vector<std::shared_ptr<LoopbackPeer>> peers;
  SceneTree tree;
  NetworkMultiplayer* multiplayer = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and kept for the whole process, so sum and other state carry over between inputs.
  static World* world = new World();
  if (size == 0) return 0;
  // The first byte picks both sender and transfer class: 7 gives sender 4 and class 1. The
  // remaining bytes are the message, which may be empty.
  const int sender = 1 + data[0] % 4;  // 4: a peer the tree does not know
  world->multiplayer->dispatch_message(sender, static_cast<TransferClass>(data[0] / 4 % 3),
                                       std::span<const uint8_t>(data + 1, size - 1));
  return 0;
}
