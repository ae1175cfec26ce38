/*
 * Covers the streamer's debug overlay: the word for pool fullness, the controls it starts with,
 * the sliders that write back to the streamer, and the labels and log panel that follow the
 * streamer in debug mode. Apart from the status word, a test calls start() first, because the
 * overlay is reached through the running streamer.
 */
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "tests/game/world/tools/streamer_fixture.h"

using namespace streamer_test;

TEST(StreamerOverlay, PoolStatusWords) {
  struct Case {
    int pooled;
    const char* status;
  };
  // Of 30 places, 21 is 70% and still OK, 22 is 73.3% and HIGH, 27 is 90% and still HIGH, 28 is
  // 93.3% and FULL. The limits themselves belong to the lower word.
  for (const Case& c : {Case{21, "OK"}, Case{22, "HIGH"}, Case{27, "HIGH"}, Case{28, "FULL"}})
    EXPECT_STREQ(ChunkPoolOverlay::pool_status(c.pooled, 30), c.status) << c.pooled;
}

TEST_F(StreamerFixture, OverlayIsBuiltShownWithItsControls) {
  start();
  ChunkPoolOverlay* o = streamer->get_overlay();
  EXPECT_EQ(o->get_layer(), 100);
  EXPECT_TRUE(o->is_panel_visible());
  EXPECT_EQ(o->toggle_button()->get_text(), "Toggle Debug (F1)");
  EXPECT_EQ(o->label("stats_title")->get_text(), "PERFORMANCE STATS");
  EXPECT_EQ(o->label("title")->get_text(), "");
  EXPECT_EQ(ChunkPoolOverlay::label_ids().size(), 21u);
  for (const char* id : ChunkPoolOverlay::label_ids()) EXPECT_TRUE(o->label(id)) << id;
  EXPECT_TRUE(o->get_log_text().empty());
}

TEST_F(StreamerFixture, RadiusSliderSetsTheRadiusAndItsLabel) {
  start();
  LogCapture log;
  ChunkPoolOverlay* o = streamer->get_overlay();
  o->radius_slider()->set_value(4);
  EXPECT_EQ(streamer->load_radius_chunks, 4);
  // Radius 4 makes a square of 2 * 4 + 1 = 9 chunks a side, 81 in all. No frame has run, so none
  // has left the queue yet.
  EXPECT_EQ(streamer->load_queue().size(), 81u);
  EXPECT_TRUE(log.contains("Raio alterado para: 4"));
  EXPECT_EQ(o->label_starting_with("Load Radius:")->get_text(), "Load Radius: 4");
  o->pool_slider()->set_value(40);
  EXPECT_EQ(streamer->max_chunks_in_pool, 40);
  EXPECT_EQ(o->label_starting_with("Max Pool:")->get_text(), "Max Pool: 40");
}

// F1 turns debug mode on: the labels follow the streamer, and five seconds
// later the report reaches the log panel; F1 again hides it all.
TEST_F(StreamerFixture, DebugModeRefreshesLabelsAndReportsEveryFiveSeconds) {
  start([](ChunkPoolStreamer& s) { s.debug_radius_visible = true; });
  Input* input = Input::of(&tree);
  input->action_press("debug_toggle");
  tree.advance_frames(1);
  // Released so that the second press further down counts as a new one.
  input->action_release("debug_toggle");
  ASSERT_TRUE(streamer->debug_enabled);
  ChunkPoolOverlay* o = streamer->get_overlay();
  // Stops short of five seconds, so the labels are already filled while the log panel is still
  // empty; the 0.3 s below carries the clock past the report.
  tree.advance(4.8);
  EXPECT_EQ(o->label("player_chunk")->get_text(), "Player Chunk: (0, 0)");
  EXPECT_EQ(o->label("world_pos")->get_text(), "World Pos: 0, 512");
  EXPECT_EQ(o->label("loaded")->get_text(), "Loaded Chunks: 9");
  EXPECT_EQ(o->label("pool_info")->get_text(), "Pool Usage: 0.0% (OK)");
  EXPECT_TRUE(o->get_log_text().empty());
  tree.advance(0.3);
  EXPECT_TRUE(o->get_log_text().starts_with("[color=cyan]=== PERFORMANCE ===[/color]\nMem: 50.00 MB | Pool: 0.0%\n"))
      << o->get_log_text();
  // Four edges for each of the nine chunks make 36 lines.
  EXPECT_EQ(streamer->debug_lines().size(), 36u);  // the nine outlines within the radius
  input->action_press("debug_toggle");
  tree.advance_frames(1);
  EXPECT_FALSE(streamer->debug_enabled);
  EXPECT_FALSE(o->is_panel_visible());
}
