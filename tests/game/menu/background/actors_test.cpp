/*
 * Exercises the chicken, zombie and door of the menu town by calling their methods directly or
 * pushing pointer events, then reading their state after simulated time has been advanced. Each
 * test builds its own Town, so nodes, groups and health never carry over, while the registered
 * content is shared by the whole process. Chickens and the zombie are added straight under the
 * tree root, without the town. Tests that need real doors, layers or the town's own chicken call
 * add_background and let 1.2 s pass, so that the layers are in place before anything is looked up.
 */
#include <set>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/menu/background/menu_chicken.h"
#include "game/menu/background/menu_door.h"
#include "game/menu/background/menu_zombie.h"
#include "tests/game/menu/background/background_fixture.h"

using namespace background_test;

namespace {
// Depth-first search that tests the root itself before its children, so it returns the first match
// in child order, or null when the subtree holds none. The pointer is borrowed from the tree.
template <class T>
T* first_of(Node* root) {
  if (auto* t = dynamic_cast<T*>(root)) return t;
  for (Node* c : root->get_children())
    if (T* t = first_of<T>(c)) return t;
  return nullptr;
}

// A stand-in match root that records the drops asked of it.
class DropRecorder : public Node {
  HT_OBJECT(DropRecorder, Node)
 public:
  // The name plays no part in the lookup the test sets up; the test puts the node in the group
  // "world" itself.
  DropRecorder() : Node("World") {}
  static void _bind_members(ClassInfo& info) {
    // The class sits in an unnamed namespace, so game code cannot reach it through its C++ type.
    // The bound name is the way in, and it has to match the name the caller uses.
    info.bind_method("request_drop_item", &DropRecorder::request_drop_item);
  }
  void request_drop_item(Dictionary record, Vector2 at) { drops.push_back({record, at}); }
  std::vector<std::pair<Dictionary, Vector2>> drops;
};

// The tree takes ownership of the chicken, and the returned pointer is valid only while the
// chicken stays in it. One frame runs first, so tests start from a chicken that has already been
// processed once in the tree.
MenuChicken* lone_chicken(Town& t) {
  auto c = MenuChicken::build();
  c->set_position(Vector2(5000, 5000));
  MenuChicken* chicken = t.tree.get_root()->add_child(std::move(c));
  t.tree.advance_frames(1);
  return chicken;
}
}  // namespace

// Y grows downward, so {1, 1} is down and right. The two upward diagonals both fold into "up". The
// last case, {1, -0.3}, points about 17 degrees above the horizontal and still counts as "right":
// a slight climb must not switch the animation to "up".
TEST(MenuActors, TheChickenNeverFacesDiagonallyUp) {
  struct Case {
    Vector2 v;
    const char* key;
  } cases[] = {{{1, 0}, "right"},  {{1, 1}, "down_right"}, {{0, 1}, "down"},   {{-1, 1}, "down_left"},
               {{-1, 0}, "left"},  {{-1, -1}, "up"},       {{0, -1}, "up"},    {{1, -1}, "up"},
               {{1, -0.3f}, "right"}};
  for (const Case& c : cases) EXPECT_STREQ(MenuChicken::direction_key(c.v), c.key) << c.v.to_string();
  // Wandering and fleeing for a while: never an "up_right" animation.
  Town t;
  MenuChicken* chicken = lone_chicken(t);
  std::set<std::string> played;
  auto* sprite = chicken->find_child_of_type<AnimatedSprite2D>();
  // Calling the timer handler by hand forces 30 new decisions into three simulated seconds instead
  // of waiting for the timer to fire.
  for (int i = 0; i < 30; ++i) {
    chicken->_on_timer_timeout();
    t.tree.advance(0.1);
    played.insert(sprite->get_animation());
  }
  // Clicks all around it: it runs every way but never shows "up_right".
  for (int i = 0; i < 16; ++i) {
    // Sixteen steps of 22.5 degrees close the full circle. Each click lands 30 units from where
    // the chicken stands now, not from where it began, because it keeps moving between clicks. At
    // i = 4 the click is straight below it, so it has to run up.
    float a = float(i) * 3.14159265f / 8;
    chicken->_flee_from_position(chicken->get_position() + Vector2(std::cos(a), std::sin(a)) * 30);
    t.tree.advance(0.1);
    played.insert(sprite->get_animation());
  }
  for (const std::string& a : played) EXPECT_EQ(a.find("up_right"), std::string::npos) << a;
  // Guards the loop above against passing on nothing: an empty set, or a chicken stuck in one
  // animation, would also contain no "up_right".
  EXPECT_GT(played.size(), 2u);
}

TEST(MenuActors, TwoQuickClicksLeaveOneMarkerAndTheChickenRunsFromTheSecond) {
  Town t;
  MenuChicken* chicken = lone_chicken(t);
  Vector2 home = chicken->get_global_position();
  // The two clicks call for different directions: this one, on the left, sends the chicken right,
  // and the one above it sends it down. A large gain in y can therefore only come from the second.
  chicken->_flee_from_position(home + Vector2(-20, 0));
  t.tree.advance(0.1);
  chicken->_flee_from_position(home + Vector2(0, -20));
  t.tree.advance_frames(1);
  // The first marker is only 0.1 s old here, so a count of one means that the second click removed
  // it rather than that it ran out.
  EXPECT_EQ(t.tree.get_node_count_in_group("click_marker"), 1u);
  EXPECT_EQ(chicken->state, MenuChicken::State::RUN);
  EXPECT_TRUE(chicken->is_extra_flee);
  t.tree.advance(1.0);
  // Away from the second click: downward, at the run speed.
  EXPECT_GT(chicken->get_global_position().y, home.y + 100);
  // Three seconds after the second click the marker and the flight are over.
  t.tree.advance(2.0);
  // One frame, 1.0 s and 2.0 s have passed since the second click. The time has to count from that
  // click, not from the first one 0.1 s earlier.
  EXPECT_EQ(t.tree.get_node_count_in_group("click_marker"), 0u);
  EXPECT_NE(chicken->state, MenuChicken::State::RUN);
}

// Covers two deaths. In the first block no node is in the group "world", and dying must still run
// to its end; in the second a recorder in that group receives the drop.
TEST(MenuActors, AZeroHitFromANamedBodyWithoutStatusDealsFiveAndDropsOnlyInAMatch) {
  {
    Town t;
    MenuChicken* chicken = lone_chicken(t);
    auto body = std::make_unique<CharacterBody2D>("42");
    body->add_to_group("player_body");
    Node* b = t.tree.get_root()->add_child(std::move(body));
    get_global(t.tree.get_root())->register_player(b);
    // Health is set to exactly the five points that replace the zero damage. Ending at 0 proves
    // the replacement: a hit taken literally would leave 5 and a living chicken.
    chicken->health = 5;
    chicken->receive_damage("42", 0.0);
    EXPECT_EQ(chicken->health, 0);
    EXPECT_TRUE(chicken->is_dead);
    t.tree.advance_frames(1);
    EXPECT_EQ(t.tree.get_node_count_in_group("chicken"), 0u);
  }
  {
    // With a match root, one raw drumstick 5 to 25 units away.
    Town t;
    auto* world = t.tree.get_root()->create_child<DropRecorder>();
    world->add_to_group("world");
    MenuChicken* chicken = lone_chicken(t);
    Vector2 at = chicken->get_global_position();
    // An empty attacker id is accepted, and three points are enough to kill a chicken whose health
    // was left as built. No frame runs before the drops are counted, so the request has to be made
    // inside this call.
    chicken->receive_damage("", 3.0);
    ASSERT_EQ(world->drops.size(), 1u);
    EXPECT_EQ(world->drops[0].first.get("texture_path").as_string(),
              "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png");
    EXPECT_EQ(world->drops[0].first.get("amount").as_int(), 1);
    float d = world->drops[0].second.distance_to(at);
    // Near coordinate 5000 neighbouring floats are about 0.0005 apart, so a distance between two
    // such points can miss the exact bounds slightly. The 1e-3 absorbs that.
    EXPECT_GE(d, 5.0f - 1e-3f);
    EXPECT_LE(d, 25.0f + 1e-3f);
  }
}

// Directions with a leftward part reuse the rightward animations with the flip set: 135 degrees
// plays "walk_down_right" mirrored. 350 degrees lies within the octant around 0, so the choice has
// to wrap past 360.
TEST(MenuActors, ZombiesWalkByOctantAndWearShiftedClothes) {
  struct Case {
    double degrees;
    const char* animation;
    bool mirrored;
  } cases[] = {{0, "walk_right", false},      {45, "walk_down_right", false}, {90, "walk_down", false},
               {135, "walk_down_right", true}, {180, "walk_right", true},     {225, "walk_up_right", true},
               {270, "walk_up", false},        {315, "walk_up_right", false}, {350, "walk_right", false}};
  Town t;
  auto z = MenuZombie::build();
  z->set_position(Vector2(8000, 8000));
  MenuZombie* zombie = t.tree.get_root()->add_child(std::move(z));
  t.tree.advance_frames(1);
  auto* legs = zombie->get_node<AnimatedSprite2D>("legs");
  // The cases run one after another on the same zombie, so the flip must also be cleared again: it
  // is set from 135 to 225 degrees and has to be off at 270.
  for (const Case& c : cases) {
    double r = c.degrees * 3.14159265358979 / 180;
    zombie->update_walk_animation(Vector2(float(std::cos(r)), float(std::sin(r))) * 10);
    EXPECT_EQ(zombie->current_animation, c.animation) << c.degrees;
    EXPECT_EQ(zombie->current_flip, c.mirrored) << c.degrees;
    EXPECT_EQ(legs->is_flipped_h(), c.mirrored) << c.degrees;
  }
  // Standing still changes nothing.
  zombie->update_walk_animation(Vector2(0.01f, 0));
  EXPECT_EQ(zombie->current_animation, "walk_right");
  // The shirt is one of the ten colours shifted by at most 0.08.
  Color shirt = zombie->get_node<AnimatedSprite2D>("body")->get_modulate();
  bool near_one = false;
  // All three channels have to match the same palette entry; red close to one colour and blue
  // close to another does not count. The extra 0.0001 leaves room for float rounding at the 0.08
  // limit.
  for (Color c : MenuZombie::SHIRT_COLORS)
    near_one = near_one || (std::abs(c.r - shirt.r) <= 0.0801f && std::abs(c.g - shirt.g) <= 0.0801f &&
                            std::abs(c.b - shirt.b) <= 0.0801f);
  EXPECT_TRUE(near_one) << shirt.to_html();
  // It walks at 10 units a second.
  Vector2 from = zombie->get_position();
  t.tree.advance(1.0);
  // This is the straight-line distance, so it reaches 10 only if the zombie does not turn during
  // the second. The tolerance of one unit allows for movement in whole frames.
  EXPECT_NEAR(zombie->get_position().distance_to(from), 10.0f, 1.0f);
}

TEST(MenuActors, TheDoorOfTheTownSwapsItsTileOnAClick) {
  Town t;
  t.add_background();
  t.tree.advance(1.2);
  MenuDoor* door = first_of<MenuDoor>(t.chunk());
  ASSERT_TRUE(door);
  ASSERT_TRUE(door->is_set_up());
  TileMapLayer* layer = t.chunk()->get_layer(Chunk::DOOR);
  Vector2i cell = door->tiles.cell;
  // Read before the first press, as the second press is expected to bring back exactly this tile.
  Vector2i closed = layer->get_cell_atlas_coords(cell);
  // A left press over the door, as the pointer makes it.
  Transform2D to_screen = Viewport::of(&t.tree)->get_canvas_transform();
  // Input events carry screen positions while the door knows its world position, so the point goes
  // through the canvas transform. It is aimed 20 units above the door's origin.
  Vector2 at = to_screen.xform(door->get_global_position() + Vector2(0, -20));
  InputEventMouseButton press(MouseButton::LEFT, true, at);
  t.tree.push_input(press);
  // No frame is advanced after push_input, so the door has to answer the press while the event is
  // being delivered.
  EXPECT_TRUE(door->door_open);
  // An open tile is packed into three integers: x and y are the atlas coordinates, z is the
  // alternative tile.
  EXPECT_EQ(layer->get_cell_atlas_coords(cell), Vector2i(door->tiles.open.x, door->tiles.open.y));
  EXPECT_EQ(layer->get_cell_alternative_tile(cell), door->tiles.open.z);
  // A second press without a release in between; the door toggles on the press alone.
  InputEventMouseButton again(MouseButton::LEFT, true, at);
  t.tree.push_input(again);
  EXPECT_FALSE(door->door_open);
  EXPECT_EQ(layer->get_cell_atlas_coords(cell), closed);
}

TEST(MenuActors, ADoorWithoutBothTilesDrawsNothingAndSaysSoOnce) {
  struct Case {
    Variant data;
    bool ok;
  } cases[] = {{Variant(Vector3i(1, 2, 3)), true},
               {Variant(Vector2i(1, 2)), true},
               {Variant(Array{Variant(int64_t(4)), Variant(int64_t(5))}), true},
               {Variant(Array{Variant(int64_t(4))}), false},
               {Variant(Array{Variant(int64_t(4)), Variant("x")}), false},
               {Variant("door"), false},
               {Variant(), false}};
  // A tile can be given as a Vector3i, a Vector2i or an array of two numbers. A short array, an
  // element that is not a number, a string and an empty Variant all yield no value.
  for (const Case& c : cases) EXPECT_EQ(DoorTiles::read_tile(c.data).has_value(), c.ok) << c.data.to_string();
  // A door over an empty cell of the town's door layer.
  Town t;
  t.add_background();
  t.tree.advance(1.2);
  // The new door becomes a sibling of a real one, so it sits at the same depth of the town and
  // only its position differs.
  Node* holder = first_of<MenuDoor>(t.chunk())->get_parent();
  auto lone = MenuDoor::build();
  lone->set_position(Vector2(-5000, -5000));
  // Starts after the town has loaded and before the door is added: earlier messages are not
  // counted, and the one written during the door's setup is.
  LogCapture logs;
  MenuDoor* door = holder->add_child(std::move(lone));
  // Two frames run, so a warning repeated on each frame would show up as a count above one.
  t.tree.advance_frames(2);
  EXPECT_FALSE(door->is_set_up());
  EXPECT_EQ(logs.count("[MenuDoor]"), 1u);
  TileMapLayer* layer = t.chunk()->get_layer(Chunk::DOOR);
  size_t cells = layer->get_used_cells().size();
  // Toggling a door that is not set up has to be harmless in both directions, neither placing a
  // tile in its cell nor removing one.
  door->toggle();
  door->toggle();
  EXPECT_EQ(layer->get_used_cells().size(), cells);
}

TEST(MenuActors, WhileAMatchRootExistsTheTownIsOutOfTheTree) {
  Town t;
  t.add_background();
  t.tree.advance(1.2);
  // Groups span the whole tree, so each member's parent chain is followed upward and the member
  // counts only if the menu is on it. A chain meets the menu at most once, so n is a number of
  // nodes, not of steps.
  auto under_menu = [&](const char* group) {
    size_t n = 0;
    for (Node* m : t.tree.get_nodes_in_group(group))
      for (Node* p = m; p; p = p->get_parent()) n += p == t.menu ? 1 : 0;
    return n;
  };
  EXPECT_EQ(under_menu("chunk"), 1u);
  EXPECT_EQ(under_menu("chicken"), 1u);
  EXPECT_GT(get_global(t.tree.get_root())->get_tilemap_layers("wall_layers").size(), 0u);
  auto* world = t.tree.get_root()->create_child<Node2D>("World");
  world->add_to_group("World");
  t.tree.advance_frames(1);
  EXPECT_EQ(under_menu("chunk"), 0u);
  EXPECT_EQ(under_menu("chicken"), 0u);
  EXPECT_TRUE(get_global(t.tree.get_root())->get_tilemap_layers("wall_layers").empty());
  // The background object itself stays alive while its town is out, which is why it can still be
  // asked here and can bring the town back later.
  EXPECT_TRUE(t.background->is_stepped_out());
  // Gone again, the town comes back whole.
  world->queue_free();
  // The wait has to cover both the queued removal of the match root and the town's layers coming
  // in again one by one.
  t.tree.advance(1.5);
  EXPECT_EQ(under_menu("chunk"), 1u);
  EXPECT_EQ(under_menu("chicken"), 1u);
  EXPECT_EQ(t.expanded_count(), Chunk::ORDINARY_LAYER_COUNT);
}
