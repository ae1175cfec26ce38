// What the other peers see of a survivor's timed use or hold at a container:
// the bar over its copy and the eating or drinking loop.
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/io/texture.h"
#include "engine/ui/control.h"
#include "engine/ui/progress_bar.h"
#include "tests/game/player/three_peers.h"

using namespace game;

namespace {
constexpr const char* APPLE = "itens/textures/food/apple.png";
constexpr const char* WATER = "itens/textures/food/cola.png";

engine::TextureProgressBar* bar(Player* p) { return p->progress_bar_node(); }
// Gives an empty string when the bar holds no picture, so a missing texture fails the comparison
// instead of dereferencing null.
std::string picture(Player* p) {
  auto t = bar(p)->texture_progress;
  return t ? t->get_path() : std::string();
}
float box_height(Player* p) { return p->get_node<engine::Control>("body/progress_bar/box")->get_size().y; }
engine::AudioStreamPlayer2D* voice(Player* p) {
  return p->get_node<engine::AudioStreamPlayer2D>("body/audio_stream_player_2d");
}
}  // namespace

TEST(RemoteBar, NoneOnTheOwnerAnEvenFillOnTheOthersGoneAtACancel) {
  player_test::ThreePeers n("fill");
  n.owner()->rpc("rpc_sync_consume_start", std::string(APPLE), 5.0);
  // The clock runs at 60 frames a second, so 150 frames are half of the 5 s and the fill should
  // stand at 50.
  n.cluster.frame(150);  // 2.5 s
  EXPECT_FALSE(bar(n.owner())->is_visible());
  for (int id : {1, 3}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(bar(n.copy[id])->is_visible());
    EXPECT_NEAR(bar(n.copy[id])->get_value(), 50.0, 2.0);
    EXPECT_EQ(picture(n.copy[id]), APPLE);
    // The picture over its black silhouette.
    ASSERT_TRUE(bar(n.copy[id])->texture_under);
    EXPECT_NE(bar(n.copy[id])->texture_under, bar(n.copy[id])->texture_progress);
  }
  // That makes 301 frames, just past the 5 s: the fill must end at exactly 100 and not run over.
  n.cluster.frame(151);
  EXPECT_DOUBLE_EQ(bar(n.copy[1])->get_value(), 100.0);
  n.owner()->rpc("rpc_sync_consume_cancel");
  n.cluster.frame(2);
  for (int id : {1, 3}) {
    EXPECT_FALSE(bar(n.copy[id])->is_visible());
    EXPECT_EQ(bar(n.copy[id])->get_value(), 0.0);
    EXPECT_FALSE(bar(n.copy[id])->texture_progress);
    EXPECT_FALSE(bar(n.copy[id])->texture_under);
  }
}

TEST(RemoteBar, ANewStartRestartsTheFillWithItsPictureAndTime) {
  player_test::ThreePeers n("restart");
  n.owner()->rpc("rpc_sync_consume_start", std::string(APPLE), 5.0);
  n.cluster.frame(120);
  n.owner()->rpc("rpc_sync_consume_start", std::string(WATER), 1.0);
  n.cluster.frame(2);
  // Two frames of a 1 s fill come to about 3; had the first 5 s fill run on, it would already
  // stand above 40.
  EXPECT_LT(bar(n.copy[1])->get_value(), 10.0);
  EXPECT_EQ(picture(n.copy[1]), WATER);
  n.cluster.frame(60);
  EXPECT_DOUBLE_EQ(bar(n.copy[1])->get_value(), 100.0);
}

TEST(RemoteBar, AHoldAtALootContainerOrAStoveUsesTheGenericPicture) {
  struct Case {
    double seconds;
  } cases[] = {{1.0}, {0.5}};
  for (const Case& c : cases) {
    player_test::ThreePeers n("loot");
    n.owner()->rpc("rpc_sync_loot_open_start", std::string(Player::GENERIC_PROGRESS_PICTURE), c.seconds);
    n.cluster.frame(2);
    EXPECT_EQ(picture(n.copy[3]), Player::GENERIC_PROGRESS_PICTURE);
    // The watching copy's box shrinks from 192 to 132 for the hold while the owner's keeps its
    // height; completing the hold must bring the 192 back.
    EXPECT_EQ(box_height(n.copy[3]), 132.0f);
    EXPECT_EQ(box_height(n.owner()), 192.0f);
    // Brackets the moment the bar fills. For 1 s this runs 54 frames, 56 with the two above, so
    // the bar is still short of 100; the next 4 make 60 and fill it. For 0.5 s the totals are 26
    // and 30.
    n.cluster.frame(int(std::lround(c.seconds * 60)) - 6);
    EXPECT_LT(bar(n.copy[3])->get_value(), 100.0);
    n.cluster.frame(4);
    EXPECT_DOUBLE_EQ(bar(n.copy[3])->get_value(), 100.0) << c.seconds;
    n.owner()->rpc("rpc_sync_loot_open_complete");
    n.cluster.frame(2);
    EXPECT_FALSE(bar(n.copy[3])->is_visible());
    EXPECT_EQ(box_height(n.copy[3]), 192.0f);
  }
}

TEST(RemoteBar, BadPicturesKeepTheOldOnesBadTimesAndForeignSendersChangeNothing) {
  player_test::ThreePeers n("bad");
  n.owner()->rpc("rpc_sync_consume_start", std::string(APPLE), 5.0);
  n.cluster.frame(2);
  // A path climbing out of its folder, an absolute one, one without a file extension and an image
  // from the ui folder. Only the picture is refused: the start itself still counts, with its new
  // time.
  for (const char* path : {"../x.png", "/etc/passwd", "player/sprites/body/shirt/shirt", "ui/touch_inventory.png"}) {
    SCOPED_TRACE(path);
    n.owner()->rpc("rpc_sync_consume_start", std::string(path), 2.0);
    n.cluster.frame(2);
    EXPECT_EQ(picture(n.copy[1]), APPLE);
    EXPECT_TRUE(bar(n.copy[1])->is_visible());
    EXPECT_LT(bar(n.copy[1])->get_value(), 5.0);  // the fill started again
  }
  n.owner()->rpc("rpc_sync_consume_cancel");
  n.cluster.frame(2);
  // The bar was cancelled just before, so if it shows here, one of these times was accepted. NaN
  // needs its own case because it compares false with every limit.
  for (double seconds : {0.0, -1.0, 30.5, std::nan(""), 1e300}) {
    n.owner()->rpc("rpc_sync_consume_start", std::string(APPLE), seconds);
    n.cluster.frame(2);
    EXPECT_FALSE(bar(n.copy[1])->is_visible()) << seconds;
  }
  // Peer 3 does not own "2".
  n.copy[3]->rpc("rpc_sync_consume_start", std::string(APPLE), 5.0);
  n.copy[3]->rpc("rpc_sync_loot_open_start", std::string(Player::GENERIC_PROGRESS_PICTURE), 1.0);
  n.cluster.frame(2);
  EXPECT_FALSE(bar(n.copy[1])->is_visible());
  EXPECT_FALSE(bar(n.copy[3])->is_visible());
  // Progress is held to 0..100.
  n.owner()->rpc("rpc_sync_consume_progress", 250.0);
  // No bar is up at this point, so the value has to be taken, and limited, without a visible fill.
  n.cluster.frame(2);
  EXPECT_DOUBLE_EQ(bar(n.copy[1])->get_value(), 100.0);
}

TEST(RemoteBar, TheLoopsPlayOnTheOtherPeersAndStopOnlyThemselves) {
  player_test::ThreePeers n("loops");
  n.owner()->rpc("rpc_play_eat_sound", 0.4);
  n.cluster.frame(2);
  EXPECT_FALSE(voice(n.owner())->is_playing());
  // Read from peer 1's copy but compared with peer 3's voice too, so both copies must play the
  // same stream object, not one loaded for each.
  auto eat = n.copy[1]->get_node<engine::AudioStreamPlayer>("sounds/Eat")->get_stream();
  for (int id : {1, 3}) {
    EXPECT_TRUE(voice(n.copy[id])->is_playing());
    EXPECT_EQ(voice(n.copy[id])->get_stream(), eat);
    EXPECT_TRUE(eat->is_loop());
  }
  // Eating and drinking share one voice, so a stop has to check which loop is playing before it
  // silences anything.
  n.owner()->rpc("rpc_stop_drinking_sound");
  n.cluster.frame(2);
  EXPECT_TRUE(voice(n.copy[1])->is_playing());
  n.owner()->rpc("rpc_stop_eat_sound");
  n.cluster.frame(2);
  EXPECT_FALSE(voice(n.copy[1])->is_playing());
}

TEST(RemoteBar, ADedicatedServerShowsNothingYetKeepsTheValue) {
  player_test::ThreePeers n("server", true);
  n.owner()->rpc("rpc_sync_consume_start", std::string(APPLE), 5.0);
  n.owner()->rpc("rpc_play_eat_sound", 0.0);
  n.owner()->rpc("rpc_sync_consume_progress", 40.0);
  n.cluster.frame(2);
  EXPECT_FALSE(bar(n.copy[3])->is_visible());
  EXPECT_FALSE(voice(n.copy[3])->is_playing());
  // Exactly 40 two frames later also shows that no fill is advancing here: two frames of a 5 s
  // fill would have added about 0.7.
  EXPECT_DOUBLE_EQ(bar(n.copy[3])->get_value(), 40.0);
}
