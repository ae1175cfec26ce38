#include "engine/core/multiplayer.h"
#include "engine/ui/rich_text_box.h"
#include "tests/game/lobby/comms/comms_fixture.h"

using namespace comms_test;

namespace {
using Lines = std::vector<std::string>;

// One tree with a lobby whose match has not begun and a feed on its own.
struct OneFeed {
  TempFiles files;
  SceneTree tree;
  LobbySystem* lobby = nullptr;
  LobbyFeed* feed = nullptr;
  explicit OneFeed(bool started = false) {
    install_core_services(tree, {files.make("feed.cfg")});
    lobby = tree.get_root()->create_child<LobbySystem>(LobbyConfig{});
    lobby->signal_lobby_changed.emit(lobby_of({1, 2}, 0, started));
    feed = tree.get_root()->add_child(LobbyFeed::build());
    tree.advance_frames(1);
  }
  void connect(int id) { tree.get_multiplayer()->peer_connected.emit(id); }
  void disconnect(int id) { tree.get_multiplayer()->peer_disconnected.emit(id); }
};
}  // namespace

TEST(LobbyFeed, PeersJoiningAndLeavingAMatchGetALineButNotTheOfficialServer) {
  CommsMatch m({1, 2, 3, 4}, 1, 4);
  m.cluster.frame(3);
  // Peer 1 saw 2 and 3 arrive (the own peer and the server never show).
  EXPECT_EQ(m.feed(1)->shown_lines(), (Lines{"P2 joined the world.", "P3 joined the world."}));
  auto* first = m.feed(1)->shown_line_nodes().at(0);
  EXPECT_NE(first->get_text().find("[color=#00ffffff]P2[/color]"), std::string::npos) << first->get_text();
  m.cluster.peer(2).close();
  m.cluster.peer(4).close();
  m.cluster.frame(3);
  EXPECT_EQ(m.feed(1)->shown_lines().back(), "P2 left the world.");
  EXPECT_EQ(m.feed(1)->shown_lines().size(), 3u);
}

TEST(LobbyFeed, ItFollowsPeersOnlyOnceTheMatchHasStarted) {
  OneFeed f;
  f.connect(2);
  EXPECT_TRUE(f.feed->shown_lines().empty());
  f.lobby->signal_lobby_game_started.emit(Variant(f.lobby->current_lobby));
  f.lobby->signal_lobby_game_started.emit(Variant(f.lobby->current_lobby));
  f.connect(2);
  f.connect(7);  // no name known
  f.disconnect(9);  // never announced
  EXPECT_EQ(f.feed->shown_lines(), (Lines{"P2 joined the world.", "Player joined the world.", "Player left the world."}));
  EXPECT_NE(f.feed->shown_line_nodes().back()->get_text().find("[color=#ffffffff]Player"), std::string::npos);
  // Made after the start, a feed follows at once.
  OneFeed late(true);
  late.connect(2);
  EXPECT_EQ(late.feed->shown_lines().size(), 1u);
}

TEST(LobbyFeed, FourLinesAtMostEachForItsTimeAndMarkupShowsAsWritten) {
  OneFeed f;
  f.feed->add_global_chat_notification("[color=#ff0000]ORV OFFICIAL[/color]", Color(0, 1, 0, 1), "[b]hi[/b] [lb]");
  EXPECT_EQ(f.feed->shown_lines(), (Lines{"[color=#ff0000]ORV OFFICIAL[/color]: [b]hi[/b] [lb]"}));
  EXPECT_NE(f.feed->shown_line_nodes()[0]->get_text().find("[color=#00ff00ff]"), std::string::npos);
  f.tree.advance(3.0);
  for (int i = 1; i <= 4; ++i) f.feed->add_global_chat_notification("P2", Color(1, 1, 1, 1), std::to_string(i));
  EXPECT_EQ(f.feed->shown_lines(), (Lines{"P2: 1", "P2: 2", "P2: 3", "P2: 4"}));
  // Each line goes after the feed timer's period, counted from its own start.
  f.tree.advance(3.1);
  EXPECT_EQ(f.feed->shown_lines().size(), 4u);
  f.tree.advance(3.0);
  EXPECT_TRUE(f.feed->shown_lines().empty());
  // The template stays, hidden.
  auto* column = f.feed->get_node_or_null("MarginContainer/VBoxContainer");
  ASSERT_EQ(column->get_child_count(), 1);
  EXPECT_FALSE(dynamic_cast<CanvasItem*>(column->get_child(0))->is_visible());
}
