// What a shot and a swing cost the peer that decides them: the host's
// survivor among a horde of 500 zombies and 50 chickens, 200 of the zombies
// within 600 units of it, on a three-peer loopback match whose other peers
// hold a copy of every zombie.
//
// Aims: one shot on the host (the blast, a pellet and the alert fan-out to
// every zombie within 600) under 0.5 ms, with the alert bytes queued per
// peer reported ("alert_bytes_per_peer": what the frame of the shot sends
// each other peer, against "bytes_per_peer" of a quiet frame; the alerts go
// to the creatures' authority, the host itself, so what grows is the stream
// of the zombies that now chase); one melee hit test under 0.05 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_scene.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;
using game::Player;
using game::Zombie;

struct Battle {
  test::LoopbackCluster cluster{{1, 2, 3}};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  Player* shooter = nullptr;
  const Vector2 at{0, 0};

  Battle() {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::register_animal_scenes();
    for (int id : {1, 2, 3}) towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "combat_bench"));
    auto p = game::build_player_scene();
    p->set_name("1");
    shooter = cluster.tree(1).get_root()->add_child(std::move(p));
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(0, 1);
    // 200 within 600 (none in the blast's 40, so the alert fans out to all
    // of them), 300 from 700 to 2000 away: the pass over the group meets all.
    for (int i = 0; i < 500; ++i) {
      float a = u(rng) * 6.2831853f;
      float d = i < 200 ? 60 + 530 * u(rng) : 700 + 1300 * u(rng);
      Vector2 pos = at + Vector2(std::cos(a), std::sin(a)) * d;
      Zombie* z = towns[0]->still_zombie(pos);
      z->speed = z->speed_min = z->speed_max = 0;
      for (int id : {2, 3}) Zombie::spawn(towns[size_t(id - 1)]->zombies, z->zombie_id, "civil", pos, 1);
    }
    Node* hens = cluster.tree(1).get_root()->create_child<Node2D>("chickens");
    for (int i = 0; i < 50; ++i)
      game::Chicken::spawn(hens, "c1_" + std::to_string(i), "0_0", at + Vector2(900, 30.0f * float(i)), 1, true);
    cluster.frame(30);
    shooter->previous_motion = Vector2(1, 0);
  }
};

// The shot's share that grows with the horde: the blast over the group, one
// pellet's target search and damage, and the host's alert to every living
// member within 600. The other peers' frames run outside the timing.
void BM_ShotOnTheHost(benchmark::State& state) {
  Battle b;
  game::PlayerShotgun& gun = b.shooter->shotgun();
  const Vector2 muzzle = b.shooter->player_body->get_global_position() + game::PlayerShotgun::MUZZLE_OFFSET;
  const Vector2 dir(1, 0);
  int alerted = 0;
  uint64_t bytes = 0, shots = 0;
  for (auto _ : state) {
    gun.try_hit_by_proximity_shotgun(dir, muzzle);
    auto target = gun.find_shotgun_target(dir, muzzle);
    benchmark::DoNotOptimize(target);
    alerted = gun.do_alert_zombies("1", b.shooter->player_body->get_global_position());
    state.PauseTiming();
    uint64_t before = b.cluster.hub().bytes_sent();
    b.cluster.frame(1);
    bytes += b.cluster.hub().bytes_sent() - before;
    ++shots;
    state.ResumeTiming();
  }
  state.counters["alerted"] = alerted;
  // The frame's other traffic (the zombies' streams) is in this figure too.
  state.counters["alert_bytes_per_peer"] = shots ? double(bytes) / double(shots) / 2.0 : 0.0;
  state.SetLabel("aim < 0.5 ms");
}
BENCHMARK(BM_ShotOnTheHost)->Unit(benchmark::kMicrosecond)->Iterations(200);

// What the stream alone sends in a frame, to take from the figure above.
void BM_FrameTrafficWithoutAShot(benchmark::State& state) {
  Battle b;
  uint64_t bytes = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t before = b.cluster.hub().bytes_sent();
    b.cluster.frame(1);
    bytes += b.cluster.hub().bytes_sent() - before;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["bytes_per_peer"] = frames ? double(bytes) / double(frames) / 2.0 : 0.0;
  state.SetLabel("reference for alert_bytes_per_peer");
}
BENCHMARK(BM_FrameTrafficWithoutAShot)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One swing's hit test with nothing in reach: every pass runs to its end
// (close range over the group, the ray, the cone over the group).
void BM_MeleeHitTest(benchmark::State& state) {
  Battle b;
  b.shooter->is_hammer_equipped = true;
  b.shooter->previous_motion = Vector2(0, -1);
  for (auto _ : state) {
    auto hit = b.shooter->melee().perform_hit_test(game::PlayerMelee::BASIC_BONUS, false);
    benchmark::DoNotOptimize(hit);
  }
  state.SetLabel("aim < 0.05 ms");
}
BENCHMARK(BM_MeleeHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
