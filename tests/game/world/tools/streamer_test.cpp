/*
 * Drives ChunkPoolStreamer through its cycle: queueing the square of chunks around the body,
 * loading them, pooling those left behind, trimming the pool and shrinking the radius when memory
 * runs high. Most tests call start() to put a configured streamer in the tree, move the body or
 * change the memory figure, advance frames, and then read queues, counters and log lines. A move
 * is noticed only when a frame runs, so a frame is advanced before settle(), which would otherwise
 * find both queues empty and return at once.
 */
#include <algorithm>
#include <set>

#include "engine/physics/convex_polygon_shape_2d.h"
#include "tests/game/world/tools/streamer_fixture.h"

using namespace streamer_test;

TEST(StreamerCoordinates, PositionsAndKeysReadAsChunks) {
  ChunkPoolStreamer s;
  struct Case {
    Vector2 position;
    Vector2i chunk;
  };
  // Chunks are diamonds: one step in x moves (1024, 512) and one step in y moves (-1024, 512). The
  // point (-1, 0) lies just left of the origin, where rounding toward zero would wrongly give
  // chunk (0, 0) instead of (-1, 0).
  for (const Case& c : {Case{{-1, 0}, {-1, 0}}, Case{{1024, 512}, {1, 0}}, Case{{0, 1024}, {1, 1}},
                        Case{{86, 610}, {0, 0}}, Case{{-1024, 512}, {0, 1}}})
    EXPECT_EQ(s._get_chunk_coords(c.position), c.chunk) << c.position.to_string();
  // 1024 * (2 - -1) = 3072 and 512 * (2 + -1) = 512.
  EXPECT_EQ(s._isometric_position({2, -1}), Vector2(3072, 512));
  EXPECT_EQ(ChunkPoolStreamer::_key_to_coords("1_-5"), Vector2i(1, -5));
  // A malformed key reads as (0, 0), so a caller cannot tell it from the valid key "0_0".
  for (const char* bad : {"", "15", "1_2_3", "a_b", "1_", "_1", "1_2x"})
    EXPECT_EQ(ChunkPoolStreamer::_key_to_coords(bad), Vector2i(0, 0)) << bad;
}

TEST_F(StreamerFixture, NineChunkStartFirstStepOnlySwitchesPhase) {
  start();
  ASSERT_EQ(streamer->load_queue().size(), 9u);
  // The body stands still, so no direction is favoured.
  for (const auto& e : streamer->load_queue()) EXPECT_EQ(e.priority, 0.0);
  EXPECT_EQ(streamer->current_phase, ChunkPoolStreamer::UNLOAD_PHASE);
  tree.advance_frames(1);
  EXPECT_EQ(streamer->current_phase, ChunkPoolStreamer::LOAD_PHASE);
  EXPECT_EQ(streamer->loaded_count(), 0u);
  // settle() returns the number of frames it took, or -1 when the limit runs out, so this also
  // guards against a queue that never drains.
  ASSERT_GE(settle(), 0);
  EXPECT_EQ(streamer->loaded_count(), 9u);
  EXPECT_EQ(streamer->performance_stats.total_chunks_created, 9);
  // Loaded chunks are registered with Global, their wall layers under "wall".
  tree.advance_frames(1);
  EXPECT_EQ(global->get_active_chunk("0_0"), streamer->get_loaded_chunk("0_0"));
  EXPECT_EQ(global->registered_entry_count("wall"), 9u);
}

TEST_F(StreamerFixture, CrossingToTheNextChunkPoolsTheLeftRowAndServesBlockersAhead) {
  start();
  ASSERT_GE(settle(), 0);
  body->set_global_position(middle(1, 0));
  tree.advance_frames(1);
  std::set<std::string> unloading(streamer->unload_queue().begin(), streamer->unload_queue().end());
  // With radius 1 the square moves from x = -1..1 to x = 0..2: the three chunks at x = -1 leave
  // and the three at x = 2 are queued.
  EXPECT_EQ(unloading, (std::set<std::string>{"-1_-1", "-1_0", "-1_1"}));
  ASSERT_EQ(streamer->load_queue().size(), 3u);
  ASSERT_GE(settle(), 0);
  for (const char* key : {"-1_-1", "-1_0", "-1_1"}) {
    EXPECT_FALSE(streamer->get_loaded_chunk(key));
    EXPECT_EQ(global->get_active_chunk(key), nullptr);
    const auto& pool = streamer->inactive_pool();
    auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& e) { return e.first == key; });
    ASSERT_NE(it, pool.end()) << key;
    ASSERT_EQ(it->second.size(), 1u) << key;
    EXPECT_FALSE(it->second[0]->is_visible());
  }
  for (const char* key : {"2_-1", "2_0", "2_1"}) EXPECT_TRUE(is_blocker(key)) << key;
  // Blockers count as served from the pool. The way back adds the three chunks that were really
  // pooled, which makes 6, and the blockers are freed rather than pooled, which makes 3 freed.
  EXPECT_EQ(streamer->performance_stats.total_chunks_from_pool, 3);
  // Back again: the pooled chunks come back, the blockers are freed.
  body->set_global_position(middle(0, 0));
  tree.advance_frames(1);
  ASSERT_GE(settle(), 0);
  tree.advance_frames(1);
  EXPECT_EQ(streamer->pooled_total(), 0);
  EXPECT_EQ(streamer->performance_stats.total_chunks_from_pool, 6);
  EXPECT_EQ(streamer->performance_stats.total_chunks_freed, 3);
  EXPECT_EQ(tree.get_root()->find_child("blocker_2_0", true), nullptr);
}

// A blocker fills its own diamond only: the box it would otherwise be
// reaches into its real neighbours.
TEST_F(StreamerFixture, BlockerCoversItsDiamond) {
  // Only "0_0" keeps a scene, so its neighbours have to be blockers.
  start([](ChunkPoolStreamer& s) { s.chunk_scene_paths.clear(); s.chunk_scene_paths.emplace_back("0_0", FAKE_CHUNK); });
  ASSERT_GE(settle(), 0);
  ASSERT_TRUE(is_blocker("1_0"));
  auto* shape = dynamic_cast<CollisionShape2D*>(streamer->get_loaded_chunk("1_0")->find_child("shape", true));
  ASSERT_TRUE(shape);
  auto poly = std::dynamic_pointer_cast<ConvexPolygonShape2D>(shape->get_shape());
  ASSERT_TRUE(poly);
  // Measured from the chunk's top corner. The right corner is one chunk step in x, the left corner
  // one step in y, and the bottom corner both together.
  EXPECT_EQ(poly->get_points(), (std::vector<Vector2>{{0, 0}, {1024, 512}, {0, 1024}, {-1024, 512}}));
}

TEST_F(StreamerFixture, SettersClampAndWarnOnlyOnAChange) {
  start();
  LogCapture log;
  struct Case {
    int asked, radius;
    bool warned;
  };
  // The radius starts at 1, so asking for 0 clamps to 1 and changes nothing, hence no message.
  // Asking for 12 gives 10, a change; asking for 10 again is silent.
  for (const Case& c : {Case{0, 1, false}, Case{12, 10, true}, Case{10, 10, false}, Case{3, 3, true}}) {
    log.clear();
    streamer->set_load_radius(c.asked);
    EXPECT_EQ(streamer->load_radius_chunks, c.radius) << c.asked;
    EXPECT_EQ(log.contains("Raio alterado para: "), c.warned) << c.asked;
  }
  // The pool size is held within 5 to 100 and the delay within 0 to 2 seconds.
  streamer->set_max_pool_size(3);
  EXPECT_EQ(streamer->max_chunks_in_pool, 5);
  streamer->set_max_pool_size(500);
  EXPECT_EQ(streamer->max_chunks_in_pool, 100);
  streamer->set_chunk_delay(-1);
  EXPECT_EQ(streamer->delay_between_chunks, 0.0);
  streamer->set_chunk_delay(9);
  EXPECT_EQ(streamer->delay_between_chunks, 2.0);
}

// Names the keys that still hold chunks, in the pool's own order, so a comparison checks the order
// as well as the contents.
std::vector<std::string> pooled_keys(const ChunkPoolStreamer& s) {
  std::vector<std::string> out;
  for (const auto& [key, list] : s.inactive_pool())
    if (!list.empty()) out.push_back(key);
  return out;
}

// Past the maximum, the trim frees the pooled chunks key by key in table order.
TEST_F(StreamerFixture, TrimFreesInTableOrder) {
  start([](ChunkPoolStreamer& s) { s.use_smart_pooling = false; });
  ASSERT_GE(settle(), 0);
  // Three chunks away the new square covers x = 2..4 and shares nothing with the old x = -1..1, so
  // all nine old chunks end up in the pool.
  body->set_global_position(middle(3, 0));
  tree.advance_frames(1);
  ASSERT_GE(settle(), 0);
  ASSERT_EQ(streamer->pooled_total(), 9);
  LogCapture log;
  streamer->set_max_pool_size(5);
  EXPECT_TRUE(log.contains("[POOL] Pool excedida: 9/5. Removendo 4 chunks"));
  // Nine less five means four go: 0_0, 1_0, 0_1 and 1_1 are missing from what remains.
  EXPECT_EQ(pooled_keys(*streamer), (std::vector<std::string>{"0_-1", "1_-1", "-1_0", "-1_1", "-1_-1"}));
  // The peak is kept from before the trim.
  EXPECT_EQ(streamer->performance_stats.max_pool_size_reached, 9);
}

// Within a key the newest pooled chunk goes first (here two pre-warmed
// chunks of a key whose scene came after start).
TEST_F(StreamerFixture, TrimFreesTheNewestOfAKeyFirst) {
  start([](ChunkPoolStreamer& s) {
    s.chunk_scene_paths = {{"0_0", "test/streamer/late_chunk"}};
    s.min_chunks_in_pool = 10;  // two a key
  });
  // Registered after start, so the pool is still empty until preheat_pool fills it.
  content().register_scene("test/streamer/late_chunk", [] { return content().instantiate(FAKE_CHUNK); });
  streamer->preheat_pool(1);
  ASSERT_EQ(streamer->pooled_total(), 2);
  const auto& pool = streamer->inactive_pool();
  Ref<Node2D> older = pool[0].second[0], newer = pool[0].second[1];
  EXPECT_FALSE(older->is_visible());
  streamer->_remove_excess_chunks_from_pool(1);
  // No frame has run since the trim, so the chunk is only queued for deletion and can still be
  // asked.
  EXPECT_TRUE(newer->is_queued_for_deletion());
  ASSERT_EQ(pool[0].second.size(), 1u);
  EXPECT_EQ(pool[0].second[0], older);
  EXPECT_EQ(streamer->performance_stats.total_chunks_freed, 1);
}

TEST_F(StreamerFixture, PriorityFollowsTheMovementAboveTheSpeedThreshold) {
  start();
  struct Case {
    Vector2 velocity;
    Vector2i chunk;
    double priority;
  };
  // Speed 3.16 is below the threshold and scores 0, speed 4 is above it. The score compares
  // directions in chunk coordinates: moving along x toward chunk (1, 0) gives a full 1.0, although
  // that chunk lies diagonally on screen. The chunk the body stands in has no direction and scores
  // 0.
  for (const Case& c : {Case{{3, 1}, {1, 0}, 0.0}, Case{{4, 0}, {1, 0}, 1.0}, Case{{4, 0}, {-1, 0}, -1.0},
                        Case{{4, 0}, {0, 0}, 0.0}}) {
    body->set_velocity(c.velocity);
    EXPECT_NEAR(streamer->_calculate_priority(c.chunk), c.priority, 1e-6) << c.velocity.to_string();
  }
}

// With every entry delayed, each waits its turn once and is then made.
TEST_F(StreamerFixture, DelayedEntriesAreAllMade) {
  start([](ChunkPoolStreamer& s) { s.use_adaptive_delay = false; });
  ASSERT_GE(settle(), 0);
  EXPECT_EQ(streamer->loaded_count(), 9u);
}

TEST_F(StreamerFixture, AdaptiveDelayGrowsWithDistance) {
  start([](ChunkPoolStreamer& s) { s.load_radius_chunks = 3; });
  // Only the coordinates differ between entries; the key and priority are left blank. The
  // neighbouring chunk does not wait at all, and going from distance 2 to 3 adds 0.15 s.
  auto delay = [&](int x) { return streamer->_calculate_adaptive_delay({Vector2i(x, 0), "", 0}); };
  EXPECT_EQ(delay(1), 0.0);
  EXPECT_NEAR(delay(2), 0.2, 1e-9);
  EXPECT_NEAR(delay(3), 0.35, 1e-9);
}

TEST_F(StreamerFixture, SceneThatDoesNotLoadWarnsAndIsServedByBlockers) {
  // Captured before start, because the missing scene is reported while the streamer enters the
  // tree.
  LogCapture log;
  start([](ChunkPoolStreamer& s) { s.chunk_scene_paths[0].second = "no/such/chunk"; });
  EXPECT_TRUE(log.contains("Cena não encontrada: no/such/chunk"));
  EXPECT_TRUE(log.contains("[POOL] Recursos pré-carregados: 42"));
  ASSERT_GE(settle(), 0);
  EXPECT_TRUE(is_blocker("0_0"));
  EXPECT_FALSE(is_blocker("1_0"));
}

TEST_F(StreamerFixture, WithoutABodyNothingStreamsAndTheToggleActionIsIgnored) {
  start({}, false);
  Input::of(&tree)->action_press("debug_toggle");
  tree.advance_frames(30);
  EXPECT_EQ(streamer->loaded_count(), 0u);
  EXPECT_FALSE(streamer->debug_enabled);
  EXPECT_TRUE(streamer->get_overlay()->is_panel_visible());
  // Frame times are recorded even when there is no body to follow: 30 frames, 30 entries.
  EXPECT_EQ(streamer->last_frame_times().size(), 30u);
}

TEST_F(StreamerFixture, LeavingTheTreeTakesItsRegistrationsAway) {
  start();
  ASSERT_GE(settle(), 0);
  tree.advance_frames(1);
  ASSERT_TRUE(global->get_active_chunk("0_0"));
  // The deletion takes effect during the next frame, so one is advanced before Global is asked.
  streamer->queue_free();
  tree.advance_frames(1);
  EXPECT_EQ(global->get_active_chunk("0_0"), nullptr);
  EXPECT_EQ(global->registered_entry_count("wall"), 0u);
}

// --- memory ---

struct ShrinkCase {
  // The radius set at the start, the one expected while the optimization lasts, and the one
  // expected after it ends.
  int radius, during, after;
};
struct MemoryShrink : StreamerFixture, ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(MemoryShrink, LargeSquaresShrinkForTwoSeconds) {
  const ShrinkCase c = GetParam();
  start([&](ChunkPoolStreamer& s) { s.load_radius_chunks = c.radius; });
  tree.advance(9.9);
  EXPECT_EQ(streamer->performance_stats.memory_optimizations, 0);
  // Raised just before the ten-second mark, which the next 0.2 s crosses (9.9 + 0.2 = 10.1), so
  // the check there sees 250 MB.
  memory_mb = 250;
  tree.advance(0.2);
  EXPECT_EQ(streamer->performance_stats.memory_optimizations, 1);
  EXPECT_EQ(streamer->load_radius_chunks, c.during);
  // Brought down again so that the radius can return once the two seconds are over.
  memory_mb = 50;
  tree.advance(2.1);
  EXPECT_EQ(streamer->load_radius_chunks, c.after);
}
// Radius 4 drops to 3 and radius 3 to 2, but radius 2 stays as it is, even though the optimization
// is still counted.
INSTANTIATE_TEST_SUITE_P(Radii, MemoryShrink,
                         ::testing::Values(ShrinkCase{4, 3, 4}, ShrinkCase{3, 2, 3}, ShrinkCase{2, 2, 2}));

TEST_F(StreamerFixture, ExactlyTheThresholdStartsNoOptimization) {
  memory_mb = 200.0;
  start();
  // Past the ten-second check; the recorded 200.0 below shows that the figure was read and that
  // only a value above the threshold counts.
  tree.advance(11);
  EXPECT_EQ(streamer->performance_stats.memory_optimizations, 0);
  EXPECT_DOUBLE_EQ(streamer->performance_stats.total_memory_used_mb, 200.0);
}

TEST_F(StreamerFixture, HitRateAndPoolUsage) {
  start();
  // Nothing is loaded yet, so the rate is 0 and not a division by zero. The default of -1 would
  // show up if the report lacked the entry.
  EXPECT_EQ(streamer->get_performance_report().get("pool_hit_rate", -1).as_float(), 0.0);
  streamer->performance_stats.total_chunks_loaded = 4;
  streamer->performance_stats.total_chunks_from_pool = 1;
  EXPECT_DOUBLE_EQ(streamer->get_performance_report().get("pool_hit_rate", -1).as_float(), 0.25);
  EXPECT_EQ(streamer->get_pool_status().current_pool_usage, 0.0);
}

TEST_F(StreamerFixture, SixthWarningDropsTheOldestAndTheReportListsThemOldestFirst) {
  start();
  for (int i = 1; i <= 6; ++i) streamer->_add_warning("aviso " + std::to_string(i));
  const auto& w = streamer->performance_stats.warnings;
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w.front().message, "aviso 2");
  EXPECT_EQ(w.back().message, "aviso 6");
  LogCapture log;
  streamer->_log_performance_stats();
  auto lines = log.entries();
  // Finds a line by its ending, so whatever precedes the message does not matter. Comparing the
  // iterators compares places in the log, which checks the order.
  auto at = [&](const std::string& s) {
    return std::find_if(lines.begin(), lines.end(), [&](const LogEntry& e) { return e.text.ends_with(s); });
  };
  EXPECT_LT(at(": aviso 2"), at(": aviso 6"));
  EXPECT_EQ(at(": aviso 1"), lines.end());
}
