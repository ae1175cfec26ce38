// Footsteps by the floor under the feet, heard on every peer.
#include <set>
#include <vector>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "game/player/footstep_detector.h"
#include "tests/game/player/three_peers.h"

using namespace game;
using engine::Vector2;
using engine::Vector2i;

namespace {
// Atlas tiles: (0, 0) road, (1, 0) grass, (2, 0) house, (3, 0) no kind.
std::shared_ptr<engine::TileSet> floor_set() {
  auto set = std::make_shared<engine::TileSet>();
  // The layer has to exist before any tile gets its data, since the kinds are written below to
  // layer 0, this one.
  set->add_custom_data_layer("SFX", engine::VariantType::STRING);
  auto atlas = std::make_unique<engine::TileSetAtlasSource>();
  const char* kinds[] = {"road", "grass", "house"};
  for (int x = 0; x < 4; ++x) {
    atlas->create_tile({x, 0});
    // The fourth tile is left without data, which gives the tests a floor that is there but has no
    // kind.
    if (x < 3) atlas->get_tile_data({x, 0}, 0)->set_custom_data_by_layer_id(0, std::string(kinds[x]));
  }
  // Id 0 is the source the cells refer to in floor(). The set takes over the atlas, so its tiles
  // must be finished by now.
  set->add_source(std::move(atlas), 0);
  return set;
}

// A floor layer in the footsteps' group, every cell in [-40, 40)² the same tile.
engine::TileMapLayer* floor(engine::SceneTree& tree, const char* name, int atlas_x) {
  auto* layer = tree.get_root()->create_child<engine::TileMapLayer>(name);
  layer->set_tile_set(floor_set());
  for (int y = -40; y < 40; ++y)
    for (int x = -40; x < 40; ++x) layer->set_cell({x, y}, 0, {atlas_x, 0});
  // The detector finds floors through this group, and it looks again only once a second, so a test
  // must let that time pass before it expects a kind.
  layer->add_to_group("tilemap_floor");
  return layer;
}

FootstepDetector* detector(Player* p) { return p->get_node<FootstepDetector>("scripts/tile_detect"); }

// The two lists grow together: paths[i] is the sound played for kinds[i].
struct Heard {
  std::vector<std::string> kinds, paths;
};

// Three peers on road, each counting the steps it plays of survivor "2".
struct Walk : player_test::ThreePeers {
  std::map<int, Heard> heard;
  explicit Walk(const char* tag) : ThreePeers(tag) {
    for (int id : {1, 2, 3}) {
      floor(cluster.tree(id), "floor", 0);
      // The callback keeps a pointer to this Walk, so the object must stay where it was built; a
      // copy would leave the callbacks writing to the first one.
      detector(copy[id])->footstep_played.connect([this, id](const std::string& kind, const std::string& path) {
        heard[id].kinds.push_back(kind);
        heard[id].paths.push_back(path);
      });
    }
    // 70 frames are about 1.17 s, enough for one refresh to find the new floor.
    cluster.frame(70);  // the owner refreshes its floor list each second
  }
};
}  // namespace

TEST(Footsteps, FortyUnitsWalkedGiveOneStepOnEveryPeer) {
  Walk w("steps");
  PlayerBody* body = w.owner()->player_body;
  Vector2 from = body->get_global_position();
  engine::Input::of(w.owner())->action_press("move_right");
  float at_step = -1;
  // The loop stops at the owner's first step and notes how far the body has come, or gives up
  // after 120 frames with at_step still at -1, which then fails the distance check.
  for (int f = 0; f < 120 && at_step < 0; ++f) {
    w.cluster.frame(1);
    if (!w.heard[2].kinds.empty()) at_step = body->get_global_position().distance_to(from);
  }
  engine::Input::of(w.owner())->action_release("move_right");
  // Gives the step time to reach the other peers and the body time to stop, which sets the counted
  // distance back to zero.
  w.cluster.frame(3);
  // The distance is read after a whole frame of walking, so it can go a little over 40.
  EXPECT_NEAR(at_step, 40.0f, 2.0f);
  for (int id : {1, 2, 3}) {
    ASSERT_EQ(w.heard[id].kinds.size(), 1u) << "peer " << id;
    EXPECT_EQ(w.heard[id].kinds[0], "road");
  }
  // Standing still starts the count again.
  EXPECT_EQ(detector(w.owner())->step_distance, 0.0);
  // Each peer picks its own sound, at the survivor's body.
  auto* voice = w.copy[1]->player_body->get_node<engine::AudioStreamPlayer2D>("audio_stream_player_2d");
  EXPECT_TRUE(voice->is_playing());
  EXPECT_GE(voice->get_pitch_scale(), 0.9f);
  EXPECT_LE(voice->get_pitch_scale(), 1.1f);
}

TEST(Footsteps, SilentWhileDeadAndAgainAfterTheRespawn) {
  Walk w("dead");
  // The signals are emitted by hand and the survivor stays alive and walking, so the silence comes
  // from the detector's own answer to them.
  w.owner()->player_died.emit();
  engine::Input::of(w.owner())->action_press("move_right");
  w.cluster.frame(90);
  EXPECT_TRUE(w.heard[1].kinds.empty());
  w.owner()->player_respawned.emit();
  // The same 90 frames that gave nothing before now give a step, which shows that the earlier walk
  // was long enough for one.
  w.cluster.frame(90);
  EXPECT_FALSE(w.heard[1].kinds.empty());
}

TEST(Footsteps, TheLastSoundIsSharedByTheKindsAndNeverRepeats) {
  Walk w("repeat");
  FootstepDetector* d = detector(w.copy[1]);
  const char* kinds[] = {"road", "grass", "house"};
  int last = -1;
  for (int i = 0; i < 300; ++i) {
    // The first player is free again for each, so no new ones are made.
    d->player_body->get_node<engine::AudioStreamPlayer2D>("audio_stream_player_2d")->stop();
    // The kinds take turns while one index is compared across them all, so a road sound's index
    // must not be followed by the same index for grass.
    d->rpc_play_footstep(kinds[i % 3]);
    ASSERT_NE(d->last_step_index, last) << i;
    last = d->last_step_index;
  }
  // Every sound of a kind comes up.
  std::set<std::string> grass;
  for (size_t i = 0; i < w.heard[1].kinds.size(); ++i)
    if (w.heard[1].kinds[i] == "grass") grass.insert(w.heard[1].paths[i]);
  // Grass is played 100 times, and all three of its sounds must have turned up.
  EXPECT_EQ(grass.size(), 3u);
}

TEST(Footsteps, EightPlayersAtMostAndTheNinthStepRestartsTheFirst) {
  Walk w("pool");
  FootstepDetector* d = detector(w.copy[3]);
  // All eight steps fall in the same frame, so no player is free again and each step needs another
  // one.
  for (int i = 0; i < 8; ++i) d->rpc_play_footstep("house");
  ASSERT_EQ(d->audio_pool.size(), 8u);
  engine::AudioStreamPlayer2D* first = d->audio_pool[0].get();
  EXPECT_EQ(first->get_name(), "audio_stream_player_2d");
  EXPECT_EQ(d->audio_pool[1]->get_name(), "audio_stream_player_2d_2");
  // Lets the first player move on from the start of its sound; without this the position of 0
  // checked below would not show a restart.
  w.cluster.frame(1);
  d->rpc_play_footstep("road");
  EXPECT_EQ(d->audio_pool.size(), 8u);
  // The newest step's path is the stream the first player now holds, so the ninth step took over
  // that player and did not get one of its own.
  EXPECT_EQ(w.heard[3].paths.back(), first->get_stream()->get_path());
  EXPECT_DOUBLE_EQ(first->get_playback_position(), 0.0);
  // The made ones sit on the body like the first.
  EXPECT_EQ(d->audio_pool[7]->get_parent(), w.copy[3]->player_body);
}

TEST(Footsteps, UnknownKindsAndForeignSendersPlayNothing) {
  Walk w("foreign");
  // Called directly on the copy, so no sender is refused here; the kind itself has no sounds.
  detector(w.copy[1])->rpc_play_footstep("lava");
  detector(w.copy[3])->rpc("rpc_play_footstep", std::string("road"));  // peer 3 does not own "2"
  w.cluster.frame(3);
  for (int id : {1, 2, 3}) EXPECT_TRUE(w.heard[id].kinds.empty()) << id;
}

TEST(Footsteps, TheFirstFloorLayerWithAKindDecides) {
  struct Case {
    int upper, lower;
    const char* kind;
  } cases[] = {{2, 1, "house"}, {3, 1, "grass"}, {3, 3, ""}};
  // The layers are asked in the order they were added. House on top wins over grass, a top tile
  // without a kind lets the grass below answer, and two such tiles give an empty string.
  for (const Case& c : cases) {
    player_test::OfflinePlayer p("layers");
    floor(p.tree, "upper", c.upper);
    floor(p.tree, "lower", c.lower);
    // Longer than the one second between refreshes of the detector's floor list.
    p.tree.advance(1.1);
    EXPECT_EQ(detector(p.player)->get_tile_sfx_type_under_player(), c.kind) << c.upper << " over " << c.lower;
  }
}
