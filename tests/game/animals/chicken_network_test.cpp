#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/timer.h"
#include "game/core/death_drops.h"
#include "tests/game/animals/chicken_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::Chicken;

namespace {
// Three peers, each with the town and the farm, and the same chicken on
// each (the host, peer 1, its authority), as the spawn manager makes it.
struct Match {
  test::LoopbackCluster cluster{{1, 2, 3}};
  std::map<int, std::unique_ptr<zombie_test::Town>> towns;
  std::map<int, std::unique_ptr<chicken_test::Farm>> farms;
  std::map<int, Chicken*> chicken;
  Match() {
    for (int id : cluster.ids()) {
      towns[id] = std::make_unique<zombie_test::Town>(cluster.tree(id), "chicken_net");
      farms[id] = std::make_unique<chicken_test::Farm>(*towns[id]);
    }
    cluster.frame(2);
    for (int id : cluster.ids()) chicken[id] = farms[id]->chicken({0, 0}, 1);
    cluster.frame(1);
  }
  void run(double seconds) { cluster.frame(int(seconds * 60)); }
};
}  // namespace

TEST(ChickenNetwork, CopiesFollowTheHostsWalkUnderLoss) {
  Match m;
  m.cluster.hub().set_conditions({0, 0.05, 0.0});
  Chicken* host = m.chicken[1];
  // It keeps walking one way (the wander timer is held off).
  host->wander_timer()->stop();
  host->set_velocity({Chicken::WALK_SPEED, 0});
  host->state = Chicken::State::WALK;
  m.run(2.0);
  double worst = 0;
  for (int i = 0; i < 60; ++i) {
    m.cluster.frame(1);
    for (int id : {2, 3}) {
      // A copy shows where the host was about 0.1 s ago.
      float behind = host->get_global_position().x - m.chicken[id]->get_global_position().x;
      worst = std::max(worst, std::abs(double(behind) - Chicken::WALK_SPEED * Chicken::INTERPOLATION_DELAY));
      EXPECT_LE(m.chicken[id]->_position_buffer.size(), Chicken::MAX_BUFFER_SIZE);
    }
  }
  EXPECT_LT(worst, 3.0);
  EXPECT_GT(m.chicken[2]->get_global_position().x, 25.0f);
  // The copies show the host's animation; their own state stays.
  m.run(0.3);
  for (int id : {2, 3}) {
    EXPECT_EQ(m.chicken[id]->sprite()->get_animation(), host->sprite()->get_animation()) << id;
    EXPECT_EQ(m.chicken[id]->state, Chicken::State::IDLE) << id;
  }
}

TEST(ChickenNetwork, AClientsHitsCountOnceAndTheDeathDropsAndReportsOnce) {
  Match m;
  // A survivor's hit goes to every peer; only the host applies it.
  m.chicken[2]->rpc("receive_damage", std::string("2"), 5.0, Vector2(1, 0), false);
  m.cluster.frame(2);
  EXPECT_EQ(m.chicken[1]->health, 5);
  EXPECT_EQ(m.chicken[2]->health, 10);
  EXPECT_EQ(m.chicken[3]->health, 10);
  m.run(0.4);
  m.chicken[3]->rpc("receive_damage", std::string("3"), 5.0, Vector2(1, 0), false);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(m.chicken[id]->is_dead) << id;
    EXPECT_EQ(m.chicken[id]->sprite()->get_animation(), "dead") << id;
  }
  EXPECT_EQ(m.farms[1]->root->drops, std::vector<std::string>{game::DeathDrops::RAW_DRUMSTICK});
  float d = m.farms[1]->root->where.front().length();
  EXPECT_GE(d, 5.0f - 1e-3f);
  EXPECT_LE(d, 25.0f + 1e-3f);
  EXPECT_TRUE(m.farms[2]->root->drops.empty());
  EXPECT_TRUE(m.farms[3]->root->drops.empty());
  // A second death call changes nothing; calls to the dead are ignored.
  m.chicken[2]->rpc("rpc_die");
  m.chicken[1]->rpc("rpc_play_chicken_sound", int64_t(1));
  m.run(5.1);
  EXPECT_EQ(m.farms[1]->root->drops.size(), 1u);
  EXPECT_EQ(m.farms[1]->keeper->reports, std::vector<std::string>{"0_-2/1_1"});
  EXPECT_TRUE(m.farms[2]->keeper->reports.empty());
  EXPECT_FALSE(m.chicken[2]->sprite()->is_visible());
}

TEST(ChickenNetwork, BadCallsAreDropped) {
  Match m;
  Chicken* copy = m.chicken[2];
  m.run(0.5);
  Vector2 shown = copy->get_global_position();
  // Only the authority streams: a third peer's position is refused.
  m.chicken[3]->rpc_id(2, "_rpc_sync_position", Vector2(500, 500));
  // A state or cluck out of range, an animation the sprite lacks.
  m.chicken[1]->rpc_id(2, "_rpc_sync_state", int64_t(7), std::string("walk_down"), false);
  m.chicken[1]->rpc_id(2, "_rpc_sync_state", int64_t(1), std::string("fly_up"), false);
  m.chicken[1]->rpc("rpc_play_chicken_sound", int64_t(99));
  m.chicken[1]->rpc("rpc_play_chicken_sound", int64_t(-1));
  m.cluster.frame(3);
  EXPECT_LT(copy->get_global_position().distance_to(shown), 5.0f);
  EXPECT_NE(copy->sprite()->get_animation(), "fly_up");
  for (const auto& [id, c] : m.chicken) EXPECT_FALSE(c->is_dead) << id;
  // Only the host tells of shots: a client's alert scares nothing.
  m.towns[1]->survivor("3", {700, 0})->add_to_group("players");
  m.chicken[3]->rpc("alert_to_gunshot", std::string("3"), Vector2(700, 0));
  m.run(2.5);
  EXPECT_NE(m.chicken[1]->state, Chicken::State::RUN);
  m.chicken[1]->rpc("alert_to_gunshot", std::string("3"), Vector2(700, 0));
  m.cluster.frame(1);
  EXPECT_EQ(m.chicken[1]->state, Chicken::State::RUN);
  EXPECT_TRUE(m.chicken[1]->_fleeing_from_gunshot);
}

TEST(ChickenNetwork, ANewAuthorityWalksItAgain) {
  Match m;
  m.run(0.5);
  // The host leaves; peer 2 takes its chickens over on every peer.
  for (int id : {2, 3}) m.chicken[id]->set_multiplayer_authority(2);
  m.cluster.hub().cut(1, 2);
  m.cluster.hub().cut(1, 3);
  Chicken* now = m.chicken[2];
  m.cluster.frame(1);
  // It wanders again at once: its timer runs (a copy's never did).
  EXPECT_FALSE(now->wander_timer()->is_stopped());
  Vector2 from = now->get_global_position();
  bool walked = false;
  for (int i = 0; i < 20 * 60 && !walked; ++i) {
    m.cluster.frame(1);
    walked = now->get_global_position().distance_to(from) > 1.0f;
  }
  EXPECT_TRUE(walked);
  // And its stream reaches the last peer.
  m.run(0.5);
  EXPECT_LT(m.chicken[3]->get_global_position().distance_to(now->get_global_position()), 5.0f);
}
