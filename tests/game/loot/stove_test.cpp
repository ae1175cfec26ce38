#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/environment/fire.h"
#include "game/world/chunk_map_loader.h"
#include "tests/game/loot/loot_match.h"

using namespace loot_match;

namespace {
void frames_for(LootMatch& m, double seconds) { m.cluster.frame(int(seconds * 60 + 0.5)); }

// The host puts a drumstick (or nothing) into a stove slot for everyone.
void host_cooks(LootMatch& m, const char* path, int64_t id, int slot = 1) {
  StoveSlot* s = m.stove_slot(m.ids_.front(), "stove", slot);
  if (path) {
    s->update_from_network(path, 1, id);
    s->_sync_slot();
  } else {
    s->set_empty_slot();
  }
  m.cluster.frame(2);
}
void press(LootMatch& m, int peer) {
  m.stove_button(peer, "stove")->_on_pressed();
  m.cluster.frame(3);
}
std::string shows(LootMatch& m, int on, int slot = 1) {
  SlotState s = m.stove_slot(on, "stove", slot)->get_state();
  if (s.is_empty) return "empty";
  if (s.texture_path == StoveSlot::RAW) return "raw";
  if (s.texture_path == StoveSlot::BAKED) return "cooked";
  return s.texture_path == StoveSlot::BURNT ? "burnt" : s.texture_path;
}
}  // namespace

// A raw drumstick in a stove that stays on: cooked at 70 s, burnt at 95 s,
// gone at 165 s, on every peer; the client's caption follows the host's word.
TEST(Stove, ARawDrumstickCooksBurnsAndGoes) {
  LootMatch m({1, 2});
  m.add("stove", "stove");
  host_cooks(m, StoveSlot::RAW, 1);
  m.stove_button(2, "stove")->_on_pressed();
  EXPECT_EQ(m.stove_button(2, "stove")->get_text(), "OFF");
  m.cluster.frame(3);
  for (int id : {1, 2}) EXPECT_EQ(m.stove_button(id, "stove")->get_text(), "ON");
  EXPECT_FALSE(m.stove_slot(2, "stove")->is_authority);
  const struct {
    double at;
    const char* shows;
  } timeline[] = {{69.7, "raw"}, {70.3, "cooked"}, {94.7, "cooked"}, {95.3, "burnt"}, {164.7, "burnt"}, {165.3, "empty"}};
  double now = 0;
  for (const auto& t : timeline) {
    frames_for(m, t.at - now);
    now = t.at;
    for (int id : {1, 2}) EXPECT_EQ(shows(m, id), t.shows) << t.at << " s on " << id;
  }
}

// Off at 50 s: cooked 20 s after the next switch-on; an offer the full slot
// refuses keeps its time.
TEST(Stove, SwitchedOffItKeepsTheRestAndARefusedOfferKeepsTheTime) {
  LootMatch m({1, 2});
  m.add("stove", "stove");
  host_cooks(m, StoveSlot::RAW, 1);
  press(m, 1);
  frames_for(m, 50);
  press(m, 1);
  frames_for(m, 30);
  EXPECT_EQ(shows(m, 2), "raw");
  EXPECT_NEAR(m.stove_slot(1, "stove")->baked_time_remaining, 20, 0.2);
  press(m, 1);
  frames_for(m, 19.6);
  EXPECT_EQ(shows(m, 2), "raw");
  frames_for(m, 0.6);
  EXPECT_EQ(shows(m, 2), "cooked");

  // Now a fresh raw one, and at 60 s a second raw one from a client's hand.
  host_cooks(m, StoveSlot::RAW, 2, 2);
  frames_for(m, 60);
  InventorySlot* offer = m.slot(2, "slot");
  offer->update_from_network(StoveSlot::RAW, 1, 3);
  m.stove_slot(2, "stove", 2)->_drop_data({}, offer->make_drag_payload());
  frames_for(m, 9.6);
  EXPECT_EQ(shows(m, 2, 2), "raw");
  EXPECT_EQ(offer->get_amount(), 1) << "the offer comes back";
  frames_for(m, 0.6);
  EXPECT_EQ(shows(m, 2, 2), "cooked");
}

// The host leaves while a drumstick cooks: the new host takes the clocks
// over and it is cooked a full stage after the handover.
TEST(Stove, ANewHostRunsTheClocks) {
  LootMatch m({1, 2, 3});
  m.add("stove", "stove");
  host_cooks(m, StoveSlot::RAW, 1);
  press(m, 1);
  frames_for(m, 30);
  m.cluster.peer(1).close();
  m.cluster.frame(2);
  m.lobby_changed({2, 3});
  m.cluster.frame(2);
  EXPECT_TRUE(m.stove_slot(2, "stove")->is_authority);
  frames_for(m, 69.5);
  for (int id : {2, 3}) EXPECT_EQ(shows(m, id), "raw");
  frames_for(m, 1);
  for (int id : {2, 3}) EXPECT_EQ(shows(m, id), "cooked");
}

// What the stove sounds like, on the host and the client alike: silent for
// 3 s, then rising to -10 dB over 2 s; cooking and burning swap at once;
// off fades away.
TEST(Stove, TheSoundFollowsTheHostsSlots) {
  LootMatch m({1, 2});
  m.add("stove", "stove");
  StoveButton* host = m.stove_button(1, "stove");
  ASSERT_TRUE(host->cooking_sound && host->burning_sound) << "generated content missing";
  auto sound = [&](int id) { return m.stove_button(id, "stove")->current_sound_type; };
  auto volume = [&](int id) { return m.stove_button(id, "stove")->audio_player()->get_volume_db(); };
  auto playing = [&](int id) { return m.stove_button(id, "stove")->audio_player()->is_playing(); };
  press(m, 1);
  frames_for(m, 4);
  for (int id : {1, 2}) EXPECT_EQ(sound(id), "none") << "an empty stove is silent";
  host_cooks(m, StoveSlot::RAW, 1);
  frames_for(m, 2.8);
  for (int id : {1, 2}) {
    EXPECT_EQ(sound(id), "none");
    EXPECT_FALSE(playing(id));
  }
  frames_for(m, 0.4);
  for (int id : {1, 2}) {
    EXPECT_EQ(sound(id), "cooking");
    EXPECT_LT(volume(id), -60);
  }
  frames_for(m, 2.1);
  for (int id : {1, 2}) EXPECT_NEAR(volume(id), -10, 0.5);
  host_cooks(m, StoveSlot::BURNT, 1);
  for (int id : {1, 2}) {
    EXPECT_EQ(sound(id), "burning") << "at once";
    EXPECT_NEAR(volume(id), -10, 0.01);
  }
  host_cooks(m, StoveSlot::RAW, 2, 2);
  host_cooks(m, nullptr, 0, 1);
  for (int id : {1, 2}) EXPECT_EQ(sound(id), "cooking") << "the burnt one taken away";
  press(m, 1);
  for (int id : {1, 2}) {
    EXPECT_EQ(sound(id), "none");
    EXPECT_TRUE(playing(id)) << "fading";
  }
  frames_for(m, 3.1);
  for (int id : {1, 2}) EXPECT_FALSE(playing(id));
}

// A stove whose map asks for a fire, lit from a client: every peer burns
// its own fire at the stove's fire position, and the hay under it catches;
// switched off from the third peer, every fire goes with all its flames,
// and the scorched cells stay scorched.
TEST(Stove, ItsFireBurnsAtItOnEveryPeerAndGoesWithItsFlames) {
  static bool registered = (TileSetLoader::install(content()), Fire::register_scenes(), true);
  (void)registered;
  const Vector2i HAY{7, 1}, SCORCHED{6, 2};
  const Vector2 AT(300, 300);
  LootMatch m({1, 2, 3});
  std::map<int, TileMapLayer*> floor;
  for (int id : m.ids_) {
    // A chunk-shaped yard of hay under the stove.
    auto* chunk = m.world[id]->create_child<Node2D>("yard");
    chunk->add_to_group("chunk");
    floor[id] = chunk->create_child<Node2D>("tilemaps")->create_child<TileMapLayer>("floor_layer");
    floor[id]->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor"));
    ASSERT_TRUE(floor[id]->get_tile_set()) << "generated content missing";
    Vector2i under = floor[id]->local_to_map(AT);
    for (int j = -2; j <= 2; ++j)
      for (int i = -2; i <= 2; ++i) floor[id]->set_cell(under + Vector2i(i, j), 0, HAY);
    std::unique_ptr<Node> stove = LootScenes::build_stove();
    stove->set_name("stove");
    stove->set_meta("fogo_habilitado", true);
    static_cast<Node2D*>(stove.get())->set_position(AT);
    m.world[id]->add_child_node(std::move(stove));
  }
  m.cluster.frame(4);
  for (int id : m.ids_) ASSERT_FALSE(m.stove_button(id, "stove")->fire()) << "off: no fire";
  m.stove_button(2, "stove")->_on_pressed();
  m.cluster.frame(4);
  for (int id : m.ids_) {
    auto* fire = dynamic_cast<Fire*>(m.stove_button(id, "stove")->fire());
    ASSERT_TRUE(fire) << "the stove's fire on " << id;
    auto* place = m.world[id]->get_node<Node2D>("stove/fire_position");
    EXPECT_EQ(fire->get_parent(), place->get_parent());
    EXPECT_EQ(fire->get_global_position(), place->get_global_position()) << id;
    EXPECT_TRUE(fire->is_in_group("fire"));
  }
  frames_for(m, 3);
  std::map<int, size_t> scorched;
  for (int id : m.ids_) {
    auto* fire = static_cast<Fire*>(m.stove_button(id, "stove")->fire());
    scorched[id] = floor[id]->get_used_cells_by_id(0, SCORCHED).size();
    EXPECT_GT(scorched[id], 0u) << "the hay under the stove burns on " << id;
    EXPECT_EQ(fire->get_active_fire_count(), scorched[id]) << "a flame per burned cell on " << id;
  }
  m.stove_button(3, "stove")->_on_pressed();
  m.cluster.frame(3);
  for (int id : m.ids_) {
    EXPECT_FALSE(m.stove_button(id, "stove")->fire()) << id;
    size_t fires = 0, flames = 0;
    for (Node* n : m.cluster.tree(id).get_nodes_in_group("fire")) fires += !n->is_queued_for_deletion();
    for (Node* n : m.world[id]->get_node("yard")->get_children()) flames += n->get_name() != "tilemaps";
    EXPECT_EQ(fires, 0u) << id;
    EXPECT_EQ(flames, 0u) << "every flame freed with its fire on " << id;
    EXPECT_GE(floor[id]->get_used_cells_by_id(0, SCORCHED).size(), scorched[id]) << "burned cells stay burned";
  }
  // Off, nothing burns any further.
  size_t hay = floor[1]->get_used_cells_by_id(0, HAY).size();
  frames_for(m, 3);
  EXPECT_EQ(floor[1]->get_used_cells_by_id(0, HAY).size(), hay);
}
