// A survivor's line over its copy on every peer, through the match root.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/margin_container.h"
#include "engine/ui/text_label.h"
#include "game/player/chat_bubble.h"
#include "tests/game/world/items_match.h"

using namespace items_match;

namespace {
// The bubbles over survivor `speaker` on peer `on`, oldest first.
std::vector<ChatBubble*> bubbles(ItemsMatch& m, int on, int speaker) {
  std::vector<ChatBubble*> out;
  Player* p = m.player(on, speaker);
  std::string path = p ? p->get_path_string() : "";
  for (Node* n : m.cluster.tree(on).get_nodes_in_group(ChatBubble::GROUP))
    if (auto* b = dynamic_cast<ChatBubble*>(n); b && b->get_owner_path() == path) out.push_back(b);
  return out;
}
float panel_y(ChatBubble* b) { return b->get_panel()->get_position().y; }
}  // namespace

TEST(ChatBubbles, ALongLineShowsItsFirstHundredCharactersOverTheSpeakerEverywhere) {
  ItemsMatch m({1, 2, 3});
  std::string line = "[b]hi[/b] " + std::string(140, 'x');
  m.player(2, 2)->send_chat_message(line);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    std::vector<ChatBubble*> shown = bubbles(m, id, 2);
    ASSERT_EQ(shown.size(), 1u);
    // Plain text: the markup shows as typed.
    EXPECT_EQ(shown[0]->get_label()->get_text(), line.substr(0, 100));
    Vector2 body = m.player(id, 2)->player_body->get_global_position();
    EXPECT_EQ(shown[0]->get_global_position(), body - Vector2(0, 80));
    EXPECT_EQ(shown[0]->get_parent(), m.cluster.tree(id).get_root());
    // Drawn over the world, unlit.
    EXPECT_EQ(shown[0]->get_z_index(), 10);
    EXPECT_TRUE(shown[0]->is_unshaded() && shown[0]->get_panel()->is_unshaded() &&
                shown[0]->get_label()->is_unshaded() && shown[0]->get_dot()->is_unshaded());
  }
  // Only the speaker's own copy sends.
  m.player(1, 2)->send_chat_message("not mine");
  m.cluster.frame(3);
  EXPECT_EQ(bubbles(m, 3, 2).size(), 1u);
}

TEST(ChatBubbles, RiseWaitFadeAndGo) {
  ItemsMatch m({1, 2, 3});
  m.player(3, 3)->send_chat_message("hello");
  m.cluster.frame(2);
  ChatBubble* b = bubbles(m, 1, 3).at(0);
  float start = panel_y(b);
  while (!b->is_centred()) m.cluster.frame(1);
  // Centred on its anchor.
  EXPECT_NEAR(b->get_panel()->get_position().x, -b->get_panel()->get_size().x / 2, 0.01f);
  m.cluster.frame(int(3.8 * 60) + 1);
  EXPECT_NEAR(panel_y(b), start - 40, 0.01f);
  EXPECT_FLOAT_EQ(b->get_panel()->get_modulate().a, 1.0f);
  m.cluster.frame(int(0.2 * 60) + 1);  // 4 s after centring
  m.cluster.frame(39);                 // half way through the fade
  EXPECT_GT(b->get_panel()->get_modulate().a, 0.2f);
  EXPECT_LT(b->get_panel()->get_modulate().a, 0.8f);
  EXPECT_FLOAT_EQ(b->get_dot()->get_modulate().a, b->get_panel()->get_modulate().a);
  m.cluster.frame(45);
  EXPECT_TRUE(bubbles(m, 1, 3).empty());
}

TEST(ChatBubbles, AFourthLineDropsTheFirstAndLiftsTheOthersFromTheirTargets) {
  ItemsMatch m({1, 2, 3});
  Player* speaker = m.player(2, 2);
  speaker->send_chat_message("one");
  m.cluster.frame(30);
  speaker->send_chat_message("two");
  m.cluster.frame(30);
  speaker->send_chat_message("three");
  m.cluster.frame(30);
  std::vector<ChatBubble*> before = bubbles(m, 1, 2);
  ASSERT_EQ(before.size(), 3u);
  Vector2 second = before[1]->get_end_pos(), third = before[2]->get_end_pos();
  speaker->send_chat_message("four");
  m.cluster.frame(2);
  std::vector<ChatBubble*> after = bubbles(m, 1, 2);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[2]->get_label()->get_text(), "four");
  EXPECT_FALSE(before[0]->is_visible());  // gone at once
  // Targets add up: a bubble on its way climbs from its target, not from where it is.
  EXPECT_FLOAT_EQ(after[0]->get_end_pos().y, second.y - 26);
  EXPECT_FLOAT_EQ(after[1]->get_end_pos().y, third.y - 26);
  m.cluster.frame(int(3.8 * 60));
  EXPECT_NEAR(panel_y(after[0]), second.y - 26, 0.01f);
}

TEST(ChatBubbles, TheDotFollowsTheSpeakerWhoWalksOnWithoutTheBubble) {
  struct Case {
    Vector2 size, toward, dot;
  } cases[] = {{{100, 30}, {1, 0}, {56, 0}},
               {{100, 30}, {0, 1}, {0, 21}},
               {{100, 30}, {1, 1}, {21, 21}},
               {{100, 30}, {-3, 0.1f}, {-56, 1.8667f}}};
  for (const Case& c : cases) {
    Vector2 d = ChatBubble::dot_offset(c.size, c.toward);
    EXPECT_NEAR(d.x, c.dot.x, 1e-3) << c.toward.to_string();
    EXPECT_NEAR(d.y, c.dot.y, 1e-3) << c.toward.to_string();
  }
  ItemsMatch m({1, 2, 3});
  m.player(2, 2)->send_chat_message("wait for me");
  m.cluster.frame(3);
  ChatBubble* b = bubbles(m, 1, 2).at(0);
  Vector2 anchor = b->get_global_position();
  Vector2 dot_below = b->get_dot()->get_position();
  // The speaker goes far to the right; its copy on peer 1 follows.
  m.player(2, 2)->player_body->set_global_position(anchor + Vector2(400, 80));
  m.cluster.frame(4);
  ASSERT_EQ(m.player(1, 2)->player_body->get_global_position(), anchor + Vector2(400, 80));
  EXPECT_EQ(b->get_global_position(), anchor);
  Vector2 centre = b->get_panel()->get_position() + b->get_panel()->get_size() / 2;
  EXPECT_GT(b->get_dot()->get_position().x, dot_below.x);
  EXPECT_NEAR(b->get_dot()->get_position().x - centre.x, b->get_panel()->get_size().x / 2 + 6, 0.5f);
}

TEST(ChatBubbles, NoneForASpeakerThisPeerDoesNotHoldAndNoneLeftWhenItGoes) {
  ItemsMatch m({1, 2, 3});
  // Peer 1 has lost its copy of survivor 3.
  m.player(1, 3)->queue_free();
  m.cluster.frame(1);
  m.player(3, 3)->send_chat_message("anyone?");
  m.cluster.frame(3);
  EXPECT_TRUE(m.cluster.tree(1).get_nodes_in_group(ChatBubble::GROUP).empty());
  EXPECT_EQ(bubbles(m, 2, 3).size(), 1u);
  // A line put over another survivor by a peer that does not own it is refused.
  m.player(1, 2)->rpc("rpc_show_chat_message", std::string("forged"), 1.0, 0.0, 0.0);
  m.cluster.frame(3);
  EXPECT_TRUE(bubbles(m, 3, 2).empty());
  // The speaker leaves: its bubbles go with it.
  m.player(2, 3)->queue_free();
  m.cluster.frame(1);
  EXPECT_TRUE(m.cluster.tree(2).get_nodes_in_group(ChatBubble::GROUP).empty());
}
