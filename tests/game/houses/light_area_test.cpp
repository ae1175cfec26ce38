#include <memory>

#include "engine/canvas/sprite_base_2d.h"
#include "engine/core/class_info.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "game/houses/house_light_area.h"
#include "game/player/player_body.h"
#include "tests/game/player/three_peers.h"

using namespace engine;
using namespace game;

namespace {
// Counts the light area's music requests.
class MusicStandIn : public Node {
  HT_OBJECT(MusicStandIn, Node)
 public:
  MusicStandIn() : Node("MusicManager") { add_to_group("music_manager"); }
  static void _bind_members(ClassInfo& info) { info.bind_method("parar_musica", &MusicStandIn::parar_musica); }
  void parar_musica() { ++stops; }
  int stops = 0;
};

// The light area of a house around (0, 0) on every peer, survivor "2"
// (peer 2's) standing outside it.
struct LightArea : ::testing::Test {
  player_test::ThreePeers peers{"light"};
  std::map<int, HouseLightArea*> light;
  std::map<int, MusicStandIn*> music;
  void SetUp() override {
    for (int id : {1, 2, 3}) {
      Node* root = peers.cluster.tree(id).get_root();
      auto area = HouseLightArea::build();
      area->add_shape(std::make_shared<RectangleShape2D>(Vector2(200, 200)));
      light[id] = root->add_child(std::move(area));
      music[id] = root->create_child<MusicStandIn>();
    }
    place({1000, 0});
  }
  void place(Vector2 at) {
    for (int id : {1, 2, 3}) peers.copy[id]->player_body->set_global_position(at);
    peers.cluster.frame(3);
  }
  static bool unshaded(Player* p, const char* layer) {
    return p->player_body->get_node<SpriteBase2D>(layer)->is_unshaded();
  }
};
}  // namespace

// Every peer draws survivor 2 unshaded inside; only its owner takes it as
// indoors; only the owner's own exit stops the owner's music.
TEST_F(LightArea, EveryPeerDrawsTheSurvivorUnshadedAndOnlyItsOwnerIsIndoors) {
  for (int id : {1, 2, 3}) EXPECT_TRUE(light[id]->is_in_group("house"));
  place({0, 0});
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(unshaded(peers.copy[id], "body"));
    EXPECT_TRUE(unshaded(peers.copy[id], "head"));
    EXPECT_EQ(peers.copy[id]->_is_inside_house, id == 2);
  }
  place({1000, 0});
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(unshaded(peers.copy[id], "body"));
    EXPECT_FALSE(peers.copy[id]->_is_inside_house);
    EXPECT_EQ(music[id]->stops, id == 2 ? 1 : 0);
  }
  // Only the first exit after an entry asks.
  place({0, 0});
  place({1000, 0});
  EXPECT_EQ(music[2]->stops, 2);
  EXPECT_EQ(music[1]->stops, 0);
}

// A fire at the house takes the light area away: what it drew goes back
// to the lights and the house no longer counts as one.
TEST_F(LightArea, AFireFreesTheAreaAndGivesBackTheLighting) {
  place({0, 0});
  for (int id : {1, 2, 3}) {
    auto* fire = peers.cluster.tree(id).get_root()->create_child<Area2D>("fire");
    fire->add_to_group("fire");
    fire->set_collision_layer(layer_bit(HouseLightArea::FIRE_LAYER));
    fire->set_collision_mask(0);
    fire->add_shape(std::make_shared<RectangleShape2D>(Vector2(20, 20)));
  }
  peers.cluster.frame(3);
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(peers.cluster.tree(id).get_node_count_in_group("house"), 0u);
    EXPECT_FALSE(unshaded(peers.copy[id], "body"));
    EXPECT_FALSE(peers.copy[id]->_is_inside_house);
  }
  // Walking about afterwards changes nothing.
  place({1000, 0});
  place({0, 0});
  EXPECT_FALSE(unshaded(peers.copy[2], "body"));
}

// Two houses overlap: leaving one of them keeps the survivor indoors.
TEST_F(LightArea, LeavingOneOfTwoOverlappingHousesKeepsTheSurvivorIndoors) {
  auto second = HouseLightArea::build();
  second->add_shape(std::make_shared<RectangleShape2D>(Vector2(200, 200)));
  second->set_position({150, 0});
  peers.cluster.tree(2).get_root()->add_child(std::move(second));
  place({80, 0});
  EXPECT_TRUE(peers.owner()->_is_inside_house);
  place({200, 0});  // out of the first, still in the second
  EXPECT_TRUE(peers.owner()->_is_inside_house);
  place({1000, 0});
  EXPECT_FALSE(peers.owner()->_is_inside_house);
}
