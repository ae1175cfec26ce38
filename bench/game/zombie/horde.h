#pragma once

// A town of zombies for benchmarks: 12 survivors spread over it, a tenth
// of the zombies chasing them, the rest patrolling out of their reach, all
// at full detail (the worst case: every zombie thinks and moves every tick).

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "tests/game/zombie/zombie_fixture.h"

namespace zombie_bench {
using namespace engine;
using game::Zombie;

struct Horde {
  // The town on a tree of its own, or on a given one (a peer of a cluster).
  std::unique_ptr<zombie_test::OwnTree> own;
  std::unique_ptr<zombie_test::Town> town_;
  zombie_test::Town& town;
  std::vector<Vector2> survivors;
  std::vector<Zombie*> zombies;

  explicit Horde(int count, engine::SceneTree* tree = nullptr)
      : own(tree ? nullptr : std::make_unique<zombie_test::OwnTree>()),
        town_(std::make_unique<zombie_test::Town>(tree ? *tree : *own->own, "bench")),
        town(*town_) {
    std::mt19937 rng(25);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 12; ++i) {
      Vector2 at(float(i % 4) * 1200, float(i / 4) * 1200);
      survivors.push_back(at);
      town.survivor(std::to_string(i + 2), at);
    }
    for (int i = 0; i < count; ++i) {
      Vector2 home = survivors[size_t(i) % survivors.size()];
      // Chasers start in sight, the others 450 to 550 away (beyond any
      // chase start, and the patrol's 10 units a second keep them there).
      bool chaser = i % 10 == 0;
      Vector2 dir = Vector2(u(rng), u(rng)).normalized();
      float d = chaser ? 60 + 80 * std::abs(u(rng)) : 500 + 50 * u(rng);
      zombies.push_back(town.zombie(home + dir * d, i % 5 == 0 ? "hunter" : "civil"));
    }
    town.run(3.0);
  }
  int chasing() const {
    int n = 0;
    for (Zombie* z : zombies) n += z->is_chasing() ? 1 : 0;
    return n;
  }
};

}  // namespace zombie_bench
