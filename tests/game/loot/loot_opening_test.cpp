#include <gtest/gtest.h>

#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/input/input_events.h"
#include "engine/ui/progress_bar.h"
#include "game/environment/fire.h"
#include "game/items/hand_slot.h"
#include "game/loot/stove_manager.h"
#include "tests/game/loot/loot_match.h"

using namespace loot_match;

namespace {
const Vector2 AT(300, 300);

void key(LootMatch& m, int peer, bool pressed) {
  InputEventKey e(Key::E, pressed);
  m.cluster.tree(peer).push_input(e);
}
void frames_for(LootMatch& m, double seconds) { m.cluster.frame(int(seconds * 60 + 0.5)); }

bool remote_bar_shows(LootMatch& m, int on, int player) {
  TextureProgressBar* bar = m.player(on, player)->progress_bar_node();
  return bar && bar->is_visible();
}

void stand(LootMatch& m, int peer, Vector2 at) {
  m.player(peer, peer)->player_body->set_global_position(at - Vector2(0, 23));
  m.cluster.frame(2);
}
}  // namespace

// Hold "interact" to open, and every way an opening or an open grid ends;
// the bar over the survivor shows on the other peers while it runs.
TEST(LootOpening, HoldCancelAndLeave) {
  enum Step { PRESS, RELEASE, WAIT_HALF, WAIT_OPEN, WAIT_FADE, LEAVE };
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool open, remote_bar;
  } cases[] = {
      {"held a second opens", {PRESS, WAIT_OPEN}, true, false},
      {"half a second shows the bar everywhere", {PRESS, WAIT_HALF}, false, true},
      {"released early stays shut", {PRESS, WAIT_HALF, RELEASE, WAIT_OPEN}, false, false},
      {"walking away cancels", {PRESS, WAIT_HALF, LEAVE, WAIT_OPEN}, false, false},
      {"walking away closes", {PRESS, WAIT_OPEN, RELEASE, LEAVE, WAIT_FADE}, false, false},
      {"a press closes", {PRESS, WAIT_OPEN, RELEASE, PRESS, WAIT_FADE}, false, false},
      {"held again reopens", {PRESS, WAIT_OPEN, RELEASE, PRESS, RELEASE, WAIT_FADE, PRESS, WAIT_OPEN}, true, false},
  };
  for (const auto& c : cases) {
    LootMatch m({1, 2, 3});
    m.add("crate", "crate", AT);
    stand(m, 2, AT);
    LootManager* area = m.area(2, "crate");
    ASSERT_EQ(area->players_inside, std::vector<int64_t>{2}) << c.name;
    for (Step s : c.steps) switch (s) {
        case PRESS: key(m, 2, true); m.cluster.frame(1); break;
        case RELEASE: key(m, 2, false); m.cluster.frame(1); break;
        case WAIT_HALF: frames_for(m, 0.5); break;
        case WAIT_OPEN: frames_for(m, 1.05); break;
        case WAIT_FADE: frames_for(m, 0.3); break;
        case LEAVE: stand(m, 2, AT + Vector2(400, 0)); break;
      }
    auto* panel = area->get_node<Control>("container");
    EXPECT_EQ(area->is_container_visible, c.open) << c.name;
    EXPECT_EQ(panel->is_visible(), c.open) << c.name;
    EXPECT_EQ(area->_is_opening, c.remote_bar) << c.name;
    for (int other : {1, 3}) EXPECT_EQ(remote_bar_shows(m, other, 2), c.remote_bar) << c.name << " on " << other;
    // Nobody else's grid opens.
    for (int other : {1, 3}) EXPECT_FALSE(m.area(other, "crate")->is_container_visible) << c.name;
  }
}

// An opening stops eating, and the hand does nothing while a container
// opens; a stove opens in half the time and lets the hand eat meanwhile.
TEST(LootOpening, TheHandWaitsForAContainerButNotForAStove) {
  LootMatch m({1, 2});
  m.add("crate", "crate", AT);
  m.add("stove", "stove", AT + Vector2(0, 300));
  auto* hand = dynamic_cast<HandSlot*>(m.hand(2));
  hand->update_from_network(APPLE, 2, 61);
  stand(m, 2, AT);
  hand->press_action();
  ASSERT_TRUE(hand->is_consuming);
  key(m, 2, true);
  m.cluster.frame(1);
  EXPECT_FALSE(hand->is_consuming);
  hand->press_action();
  EXPECT_FALSE(hand->is_consuming);
  key(m, 2, false);
  stand(m, 2, AT + Vector2(0, 300));
  key(m, 2, true);
  m.cluster.frame(1);
  hand->press_action();
  EXPECT_TRUE(hand->is_consuming);
  hand->cancel_consuming();
  frames_for(m, 0.55);
  auto* stove = m.world[2]->get_node<StoveManager>("stove/stove_manager");
  EXPECT_TRUE(stove->is_container_visible);
  EXPECT_TRUE(stove->get_node<Control>("button_container")->is_visible());
}

// Emptied, the host's container fills again one period later, for every
// peer; one item left in it keeps it from refilling.
TEST(LootOpening, AnEmptiedContainerRefillsOnTheHost) {
  LootMatch m({1, 2});
  m.add("crate", "crate");
  for (int id : {1, 2})
    m.world[id]->get_node<Timer>("crate/loot_manager/container/loot_container/respawn_timer")->set_wait_time(10);
  m.host_empties("crate");
  frames_for(m, 9.8);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(m.loot(2, "crate", i)->get_state().is_empty);
  frames_for(m, 0.4);
  // A crate draws from every table and always fills.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(m.loot(1, "crate", i)->get_state().is_empty) << i;
    EXPECT_EQ(describe(m.loot(2, "crate", i)->get_state()), describe(m.loot(1, "crate", i)->get_state()));
  }
  m.host_empties("crate");
  m.host_puts("crate", 4, APPLE, 1, 62);
  frames_for(m, 12);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(m.loot(2, "crate", i)->get_state().is_empty) << i;
}

// A fire reaching a container takes it, with its slots, on that peer; a
// stove stays, and its own fire (where the map asks for one) comes and goes
// with its button.
TEST(LootOpening, FireTakesContainersButNotStoves) {
  Fire::register_scenes();
  LootMatch m({1, 2});
  m.add("crate", "crate", AT);
  for (int id : {1, 2}) {
    auto* stove = dynamic_cast<Node2D*>(LootScenes::build_stove().release());
    stove->set_name("stove");
    stove->set_meta("fogo_habilitado", true);
    stove->set_position(AT + Vector2(300, 0));
    m.world[id]->add_child(std::unique_ptr<Node2D>(stove));
  }
  m.cluster.frame(4);
  StoveButton* button = m.stove_button(2, "stove");
  ASSERT_TRUE(button->fogo_habilitado);
  m.stove_button(1, "stove")->_on_pressed();
  m.cluster.frame(4);
  ASSERT_TRUE(button->fire()) << "the stove's own fire";
  Node* fire = button->fire();
  m.stove_button(1, "stove")->_on_pressed();
  m.stove_button(1, "stove")->_on_pressed();
  m.cluster.frame(4);
  EXPECT_TRUE(button->fire());
  EXPECT_NE(button->fire(), fire) << "lit again, once";
  // A fire on peer 2 at the crate, and the stove's own fire burning at the stove.
  auto flame = content().instantiate(StoveButton::FIRE_SCENE);
  static_cast<Node2D*>(flame.get())->set_position(AT);
  m.world[2]->add_child_node(std::move(flame));
  m.cluster.frame(4);
  EXPECT_FALSE(m.area(2, "crate"));
  EXPECT_TRUE(m.area(1, "crate")) << "only on the peer where it burns";
  EXPECT_TRUE(m.stove_slot(2, "stove"));
  m.stove_button(1, "stove")->_on_pressed();
  m.cluster.frame(2);
  EXPECT_FALSE(button->fire());
}
