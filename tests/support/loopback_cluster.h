#pragma once

// Several scene trees in one process, each with its own multiplayer API and
// real peer id, linked through a LoopbackHub: the multi-peer test harness.

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/net/loopback_hub.h"
#include "engine/net/loopback_peer.h"
#include "engine/net/network_multiplayer.h"

namespace engine::test {

class LoopbackCluster {
 public:
  // The first id is the host. All peers are linked after the first frame.
  explicit LoopbackCluster(std::vector<int> ids, uint64_t seed = 1) : hub_(LoopbackHub::create(seed)) {
    for (int id : ids) add_peer(id, ids.front());
  }

  // With `link_all` false the peer is linked only by hub().link().
  SceneTree& add_peer(int id, int host_id, bool link_all = true) {
    Member& m = members_.emplace_back();
    m.id = id;
    m.tree = std::make_unique<SceneTree>();
    auto api = std::make_unique<NetworkMultiplayer>();
    m.api = api.get();
    m.api->set_host_id(host_id);
    m.peer = hub_->create_peer(id, link_all);
    m.api->set_multiplayer_peer(m.peer);
    m.tree->set_multiplayer(std::move(api));
    return *m.tree;
  }

  SceneTree& tree(int id) { return *find(id).tree; }
  NetworkMultiplayer& api(int id) { return *find(id).api; }
  LoopbackPeer& peer(int id) { return *find(id).peer; }
  LoopbackHub& hub() { return *hub_; }
  std::vector<int> ids() const {
    std::vector<int> out;
    for (const Member& m : members_) out.push_back(m.id);
    return out;
  }

  // Runs one 1/60 s frame on every tree, in the order the peers were added.
  void frame(int count = 1) {
    for (int i = 0; i < count; ++i)
      for (Member& m : members_) m.tree->iteration(1.0 / 60.0);
  }

  // Calls make(tree) on every tree and adds the node under the root: the same
  // path everywhere, as the game's scenes give.
  template <class T, class F>
  std::vector<T*> add_everywhere(F make) {
    std::vector<T*> out;
    for (Member& m : members_) {
      std::unique_ptr<T> node = make(m.id);
      out.push_back(m.tree->get_root()->add_child(std::move(node)));
    }
    return out;
  }

 private:
  struct Member {
    int id = 0;
    std::unique_ptr<SceneTree> tree;
    NetworkMultiplayer* api = nullptr;
    std::shared_ptr<LoopbackPeer> peer;
  };
  Member& find(int id) {
    for (Member& m : members_)
      if (m.id == id) return m;
    return members_.front();
  }
  std::shared_ptr<LoopbackHub> hub_;
  std::vector<Member> members_;
};

}  // namespace engine::test
