#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include <cstring>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "game/zombie/position_stream.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::PositionStream;
using game::Zombie;
using LOD = Zombie::LOD_Level;

TEST(ZombieLod, LevelsByTheNearestLivingSurvivor) {
  struct Case {
    bool chasing;
    double distance;
    LOD level;
  } cases[] = {{false, 110, LOD::LOD_0},   {false, 110.5, LOD::LOD_1},        {false, 400, LOD::LOD_1},
               {false, 401, LOD::LOD_2},   {true, 300, LOD::LOD_CHASING},     {true, 100, LOD::LOD_0},
               {true, 5000, LOD::LOD_CHASING}};
  for (const Case& c : cases) EXPECT_EQ(Zombie::lod_for(c.chasing, c.distance), c.level) << c.distance;

  // A far zombie hides, loses its body's collision and its hitboxes; coming
  // near gives them back. No survivor at all leaves the level as it is.
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.run(2.5);
  EXPECT_EQ(z->current_lod, LOD::LOD_0);
  auto* s = t.survivor("1", {0, 401});
  t.run(2.5);
  ASSERT_EQ(z->current_lod, LOD::LOD_2);
  EXPECT_FALSE(z->layer(0)->is_visible());
  for (CollisionShape2D* shape : z->get_shapes())
    EXPECT_EQ(shape->is_disabled(), shape->get_name() != "wall_collider") << shape->get_name();
  EXPECT_TRUE(z->get_node("enemy_hitbox")->find_child_of_type<CollisionShape2D>()->is_disabled());
  s->body->set_position({0, 250});
  t.run(2.5);
  EXPECT_EQ(z->current_lod, LOD::LOD_1);
  EXPECT_TRUE(z->layer(0)->is_visible());
  s->body->set_position({0, 90});
  t.run(2.5);
  EXPECT_EQ(z->current_lod, LOD::LOD_0);
  EXPECT_FALSE(z->get_node("enemy_hitbox")->find_child_of_type<CollisionShape2D>()->is_disabled());
}

TEST(ZombieLod, FarZombiesSendLessAndAPushSkipsTheEvaluation) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.survivor("1", {0, 1000});
  t.run(2.5);
  ASSERT_EQ(z->current_lod, LOD::LOD_2);
  // LOD_2 works one tick in four: a sample every 0.4 s.
  int samples = 0;
  double last = z->sync_timer;
  for (int i = 0; i < 240; ++i) {
    t.tree->advance_frames(1);
    if (z->sync_timer < last) ++samples;
    last = z->sync_timer;
  }
  EXPECT_NEAR(samples, 10, 1);
  // During a push the periodic evaluation waits.
  z->_knockback_timer = 5;
  z->LOD_DISTANCE_1 = 5000;
  t.run(2.5);
  EXPECT_EQ(z->current_lod, LOD::LOD_2);
  z->_knockback_timer = 0;
  t.run(2.5);
  EXPECT_EQ(z->current_lod, LOD::LOD_1);
}

TEST(ZombieStream, PacksAPositionInNineBytesAndDropsBadMessages) {
  auto id = PositionStream::parse_id("3_17");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->kind, PositionStream::ZOMBIE);
  EXPECT_EQ(id->prefix, 3);
  EXPECT_EQ(id->counter, 17u);
  auto hen = PositionStream::parse_id("c3_17");
  ASSERT_TRUE(hen);
  EXPECT_EQ(hen->kind, PositionStream::CHICKEN);
  EXPECT_NE(PositionStream::key(*hen), PositionStream::key(*id));
  for (const char* bad : {"", "3", "_1", "3_", "a_1", "3_1x", "3_-1", "-3_1", "cc3_1", "c_1", "1_2/../../World"})
    EXPECT_FALSE(PositionStream::parse_id(bad)) << bad;
  PositionStream s;
  // Added out of order: they leave in counter order.
  for (uint32_t i = 80; i-- > 0;) s.add({PositionStream::ZOMBIE, 1, i}, {float(i), -float(i)});
  s.add({PositionStream::CHICKEN, 7, 2}, {5, 6});
  PackedByteArray bytes = s.take();
  EXPECT_TRUE(s.empty());
  // Two 2-byte group headers and 9 bytes a position (a one-byte counter step).
  EXPECT_EQ(bytes.size(), 81u * 9u + 2u * 2u);
  std::vector<PositionStream::Entry> out;
  ASSERT_TRUE(PositionStream::unpack(bytes, out));
  ASSERT_EQ(out.size(), 81u);
  EXPECT_EQ(out[79].counter, 79u);
  EXPECT_EQ(out[79].position, Vector2(79, -79));
  EXPECT_EQ(out[80].prefix, 7);
  EXPECT_EQ(out[80].kind, PositionStream::CHICKEN);
  EXPECT_EQ(out[80].counter, 2u);
  // Wide counters and prefixes, and the same creature twice, come back whole.
  s.add({PositionStream::ZOMBIE, INT32_MAX, UINT32_MAX}, {1, 2});
  s.add({PositionStream::ZOMBIE, INT32_MAX, 0}, {3, 4});
  s.add({PositionStream::ZOMBIE, INT32_MAX, 0}, {5, 6});
  ASSERT_TRUE(PositionStream::unpack(s.take(), out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].prefix, INT32_MAX);
  EXPECT_EQ(out[1].position, Vector2(5, 6));  // added last, still last
  EXPECT_EQ(out[2].counter, UINT32_MAX);
  // Cut short, padded, a position that is not a number, an empty group, a
  // count beyond the bytes, a counter past 32 bits or an overlong varint:
  // nothing at all.
  PackedByteArray cut(bytes.begin(), bytes.end() - 3), padded = bytes, nan_pos = bytes;
  padded.push_back(0);
  float nan = std::nanf("");
  std::memcpy(nan_pos.data() + 2 + 1, &nan, 4);
  auto one = [](std::initializer_list<uint8_t> head) {
    PackedByteArray b(head);
    b.insert(b.end(), 8, 0);
    return b;
  };
  const PackedByteArray empty_group = {0x02, 0x00}, too_many = one({0x02, 0x02, 0x00}),
                        past_32 = one({0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}),
                        overlong = one({0x02, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
  const PackedByteArray* bad[] = {&cut, &padded, &nan_pos, &empty_group, &too_many, &past_32, &overlong};
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_FALSE(PositionStream::unpack(*bad[i], out)) << i;
    EXPECT_TRUE(out.empty());
  }
  // Two steps that pass 32 bits together.
  PackedByteArray sum = one({0x02, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  sum.insert(sum.end(), {0x01, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(PositionStream::unpack(sum, out));
}

TEST(ZombieStream, SamplesPlaceJumpAndSnapsKeepTheirOrder) {
  // A copy: its authority is another peer, so it only shows what arrives.
  zombie_test::OfflineTown t;
  Zombie* z = t.zombie({0, 0}, "civil", 2);
  t.run(0.1);
  // The first sample places it exactly.
  z->_sync_position({10, 10});
  EXPECT_EQ(z->get_global_position(), Vector2(10, 10));
  z->_sync_position({20, 10});
  EXPECT_EQ(z->_position_buffer.size(), 2u);
  // 41 away: a teleport, not buffered.
  z->_sync_position({61, 10});
  EXPECT_EQ(z->get_global_position(), Vector2(61, 10));
  EXPECT_TRUE(z->_position_buffer.empty());
  z->_sync_position({62, 10});
  EXPECT_EQ(z->_position_buffer.size(), 1u);
  // One sample: the copy glides to it and never beyond.
  z->place_copy_for_test({0, 10});
  for (int i = 0; i < 60; ++i) {
    t.tree->advance_frames(1);
    EXPECT_LE(z->get_global_position().x, 62.0f);
  }
  EXPECT_NEAR(z->get_global_position().x, 62.0f, 0.6f);
  // A shown position 151 from where it should be jumps and empties the buffer.
  z->place_copy_for_test({62 - 151, 10});
  t.tree->advance_frames(1);
  EXPECT_EQ(z->get_global_position(), Vector2(62, 10));
  EXPECT_TRUE(z->_position_buffer.empty());
  // Fixes 3, 5, 4: the 4 is late and ignored.
  z->_rpc_snap_to_position({3, 3}, 3);
  z->_rpc_snap_to_position({5, 5}, 5);
  z->_rpc_snap_to_position({4, 4}, 4);
  EXPECT_EQ(z->get_global_position(), Vector2(5, 5));
  EXPECT_EQ(z->_client_state_sequence, 5);
  // The authority ignores samples of its own zombie.
  Zombie* own = t.zombie({0, 0}, "civil", 1);
  t.run(0.1);
  own->_sync_position({300, 300});
  EXPECT_TRUE(own->_position_buffer.empty());
}

namespace {
struct LossyMatch {
  test::LoopbackCluster cluster{{1, 2, 3}, 7};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  LossyMatch() {
    // 60 ms each way at 60 frames a second, one unreliable message in twenty lost.
    cluster.hub().set_conditions({4, 0.05, 0.0});
    for (int id : cluster.ids()) towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "lossy"));
    cluster.frame(2);
  }
};
}  // namespace

TEST(ZombieStream, CopiesFollowTheHostsTrackAFifthOfASecondBackOverALossyLink) {
  LossyMatch m;
  std::vector<Zombie*> z;
  for (size_t i = 0; i < 3; ++i) {
    z.push_back(m.towns[i]->zombie({0, 0}, "civil", 1));
    m.towns[i]->survivor("2", {90, 60});
  }
  // The host's track, by frame.
  std::deque<Vector2> track;
  double worst = 0;
  for (int frame = 0; frame < 360; ++frame) {
    m.cluster.frame(1);
    track.push_back(z[0]->get_global_position());
    if (track.size() > 30) track.pop_front();
    if (frame < 60) continue;
    // 0.2 s behind plus the link's 60 ms: within 20 units of where the host
    // was then, give or take a few frames.
    for (size_t i = 1; i < 3; ++i) {
      double best = 1e9;
      for (size_t k = track.size() - 22; k < track.size() - 8; ++k)
        best = std::min(best, double(z[i]->get_global_position().distance_to(track[k])));
      worst = std::max(worst, best);
    }
  }
  EXPECT_TRUE(z[0]->is_chasing());
  EXPECT_GT(z[0]->get_global_position().length(), 20.0f);
  EXPECT_LT(worst, 20.0);
  EXPECT_GT(m.towns[0]->manager()->stream_positions_sent(), 50u);
}

TEST(ZombieStream, OnlyTheAuthoritysPositionsAreTaken) {
  test::LoopbackCluster cluster{{1, 2, 3}};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  for (int id : cluster.ids()) towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "auth"));
  std::vector<Zombie*> z;
  for (size_t i = 0; i < 3; ++i) z.push_back(towns[i]->zombie({0, 0}, "civil", 1));
  cluster.frame(5);
  // Peer 2 claims the host's zombie stands elsewhere: peer 3 keeps its own.
  PositionStream forged;
  forged.add({PositionStream::ZOMBIE, 1, 1}, {500, 500});
  game::ZombieManager* on_2 = towns[1]->manager();
  on_2->rpc("_rpc_positions", forged.take());
  cluster.frame(3);
  EXPECT_LT(z[2]->get_global_position().length(), 50.0f);
  EXPECT_TRUE(z[2]->_position_buffer.size() <= 1u || z[2]->_position_buffer.back().pos != Vector2(500, 500));
}
