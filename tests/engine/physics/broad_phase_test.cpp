#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/physics/broad_phase_2d.h"

using namespace engine;

namespace {

bool meets(const Rect2& a, const Rect2& b) {
  return a.position.x <= b.end().x && b.position.x <= a.end().x && a.position.y <= b.end().y &&
         b.position.y <= a.end().y;
}

// Whether from + t * (to - from), t in [0, 1], touches the box (sampled
// finely: boxes here are far larger than the step).
bool segment_touches(const Rect2& b, Vector2 from, Vector2 to) {
  for (int k = 0; k <= 2000; ++k)
    if (b.has_point(from.lerp(to, k / 2000.0f))) return true;
  return false;
}

// Many boxes made, moved (across cells and into the large list) and removed
// while the cell table grows: box and segment queries against every box.
TEST(BroadPhase, QueriesMatchEveryBoxThroughGrowthMovesAndRemovals) {
  BroadPhase2D bp(64.0f, 16);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-2000, 2000), size(1, 120);
  std::vector<int> handle;
  std::vector<Rect2> box;
  std::vector<bool> alive;
  auto random_box = [&] {
    // One in twenty spans many cells and lands in the large list.
    float s = rng() % 20 == 0 ? 1500.0f : size(rng);
    return Rect2(Vector2(pos(rng), pos(rng)), Vector2(s, size(rng)));
  };
  for (int i = 0; i < 3000; ++i) {
    box.push_back(random_box());
    handle.push_back(bp.create(box.back(), uint32_t(i)));
    alive.push_back(true);
  }
  for (int i = 0; i < 3000; i += 3) {
    box[size_t(i)] =
        i % 2 ? random_box() : Rect2(box[size_t(i)].position + Vector2(3, -2), box[size_t(i)].size);
    bp.move(handle[size_t(i)], box[size_t(i)]);
  }
  for (int i = 1; i < 3000; i += 5) {
    bp.remove(handle[size_t(i)]);
    alive[size_t(i)] = false;
  }
  for (int q = 0; q < 100; ++q) {
    Rect2 area = Rect2(Vector2(pos(rng), pos(rng)), Vector2(size(rng) * 3, size(rng) * 3));
    std::vector<int> seen(box.size(), 0);
    bp.query(area, [&](uint32_t u) { ++seen[u]; });
    for (size_t i = 0; i < box.size(); ++i)
      ASSERT_EQ(seen[i], alive[i] && meets(box[i], area) ? 1 : 0) << "box query " << q << " item " << i;

    Vector2 from(pos(rng), pos(rng)), to = from + Vector2(pos(rng), pos(rng)) * 0.3f;
    std::fill(seen.begin(), seen.end(), 0);
    bp.query_segment(from, to, [&](uint32_t u) {
      ++seen[u];
      return 1.0f;
    });
    Rect2 seg(Vector2(std::min(from.x, to.x), std::min(from.y, to.y)),
              Vector2(std::abs(to.x - from.x), std::abs(to.y - from.y)));
    for (size_t i = 0; i < box.size(); ++i) {
      ASSERT_LE(seen[i], alive[i] ? 1 : 0) << "segment query " << q << " item " << i;
      // Every box the segment touches is reported; others may be, near it.
      if (alive[i] && !seen[i] && meets(box[i], seg)) {
        ASSERT_FALSE(segment_touches(box[i], from, to)) << "segment query " << q << " item " << i;
      }
    }
  }
}

// Items with bits in one word or the other, made, moved, removed and given
// other bits: a query that sees only one word's items meets them in the very
// order of a query that sees both (the order decides ties between ray hits
// and the order of shape results).
TEST(BroadPhase, OneWordQueriesMeetTheirItemsInTheOrderOfFullOnes) {
  BroadPhase2D bp(64.0f, 16);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-600, 600), size(1, 90);
  auto bits_for = [](uint32_t k) {
    return k % 3 == 0 ? BroadPhase2D::Filter{0, 1u << (k % 4)} : BroadPhase2D::Filter{1u << (k % 4), 0};
  };
  std::vector<int> handle;
  std::vector<BroadPhase2D::Filter> bits;
  for (uint32_t i = 0; i < 1500; ++i) {
    bits.push_back(bits_for(i));
    handle.push_back(bp.create(Rect2(Vector2(pos(rng), pos(rng)), Vector2(size(rng), size(rng))), i, bits[i]));
  }
  for (int round = 0; round < 6; ++round) {
    for (uint32_t i = uint32_t(round); i < 1500; i += 7) {
      if (handle[i] < 0) continue;
      if (i % 11 == 0) {
        bp.remove(handle[i]);
        handle[i] = -1;
      } else if (i % 5 == 0) {
        bits[i] = bits_for(i + uint32_t(round) + 1);
        bp.set_bits(handle[i], bits[i]);
      } else {
        bp.move(handle[i], Rect2(Vector2(pos(rng), pos(rng)), Vector2(size(rng), size(rng))));
      }
    }
    for (int q = 0; q < 40; ++q) {
      Rect2 area(Vector2(pos(rng), pos(rng)), Vector2(size(rng) * 2, size(rng) * 2));
      Vector2 from(pos(rng), pos(rng)), to = from + Vector2(pos(rng), pos(rng)) * 0.5f;
      for (uint32_t m : {1u, 6u, 15u})
        for (bool first : {true, false}) {
          BroadPhase2D::Filter one = first ? BroadPhase2D::Filter{m, 0} : BroadPhase2D::Filter{0, m};
          // What the one-word query may see, in the full query's order.
          auto unseen = [&](uint32_t u) { return ((first ? bits[u].first : bits[u].second) & m) == 0; };
          std::vector<uint32_t> got, want;
          bp.query(area, [&](uint32_t u) { got.push_back(u); }, one);
          bp.query(area, [&](uint32_t u) { want.push_back(u); }, {m, m});
          std::erase_if(want, unseen);
          ASSERT_EQ(got, want) << "box query " << q;
          got.clear();
          want.clear();
          auto walk = [&](std::vector<uint32_t>& into) {
            return [&into](uint32_t u) {
              into.push_back(u);
              return 1.0f;
            };
          };
          bp.query_segment(from, to, walk(got), 1.0f, one);
          bp.query_segment(from, to, walk(want), 1.0f, {m, m});
          std::erase_if(want, unseen);
          ASSERT_EQ(got, want) << "segment query " << q;
        }
    }
  }
}

}  // namespace
