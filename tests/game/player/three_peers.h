#pragma once

// Peers 1 (host), 2 and 3 on the loopback hub, each holding a copy of
// survivor "2", owned by peer 2.

#include <map>

#include "game/core/game_mode.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/loopback_cluster.h"

namespace player_test {

struct ThreePeers {
  engine::test::LoopbackCluster cluster{{1, 2, 3}};
  std::map<int, game::Player*> copy;
  // `server`: peer `server_id` (3, or 1, the host) runs as a dedicated server.
  explicit ThreePeers(const char* tag, bool server = false, int server_id = 3) {
    for (int id : {1, 2, 3}) {
      game::install_core_services(cluster.tree(id), {temp_settings(tag)});
      if (server && id == server_id) cluster.tree(id).get_root()->get_node<game::GameMode>("GameMode")->is_server = true;
    }
    auto made = cluster.add_everywhere<game::Player>([](int) {
      auto p = game::build_player_scene();
      p->set_name("2");
      p->set_multiplayer_authority(2);
      return p;
    });
    for (int i = 0; i < 3; ++i) copy[i + 1] = made[size_t(i)];
    cluster.frame(3);
  }
  game::Player* owner() { return copy[2]; }
};

}  // namespace player_test
