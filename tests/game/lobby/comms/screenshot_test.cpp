#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_box.h"
#include "game/items/inventory_scene.h"
#include "game/player/player_camera.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/lobby/comms/comms_fixture.h"
#include "tests/game/player/player_fixture.h"

using namespace comms_test;

// The local survivor's HUD in a voice lobby: the feed with a join and chat
// lines (one with markup, shown as typed), the chat bar with a line being
// typed, the talk button, and another survivor talking, its speaking icon
// beside its name.
TEST(CommsScreenshot, TheFeedTheChatBarAndASpeakingSurvivor) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto floor = content().load_texture("map/tilesets/floor_0.png");
  ASSERT_TRUE(floor) << "generated content missing";
  const Vector2i size(1280, 720);
  TempFiles files;
  SceneTree tree;
  Viewport::of(&tree)->set_window_size(size);
  install_core_services(tree, {files.make("shot.cfg")});
  auto* lobby = tree.get_root()->create_child<LobbySystem>(LobbyConfig{});
  lobby->signal_lobby_changed.emit(lobby_of({1, 2}, 1));
  install_comms_services(tree);
  auto* world = tree.get_root()->create_child<Node2D>("World");
  player_test::lay_grass(world, 30);
  auto* container = world->create_child<Node2D>("player_container");
  container->set_y_sort_enabled(true);
  Player* me = nullptr;
  Player* other = nullptr;
  for (int id : {1, 2}) {
    auto p = build_survivor_scene();
    p->set_name(std::to_string(id));
    p->set_multiplayer_authority(id);
    p->set_player_name("P" + std::to_string(id));
    p->set_player_color(lobby->get_player_color(id));
    p->set_position(id == 1 ? Vector2() : Vector2(90, -20));
    (id == 1 ? me : other) = container->add_child(std::move(p));
  }
  tree.advance_frames(3);
  me->player_camera->set_zoom(Vector2(2, 2));
  auto* feed = me->get_node<LobbyFeed>("ui/lobby_feed");
  feed->_on_peer_connected(2);
  feed->add_global_chat_notification("P2", lobby->get_player_color(2), "anyone near the school?");
  feed->add_global_chat_notification("P2", lobby->get_player_color(2), "[color=#ff0000]ORV OFFICIAL[/color] says hi");
  feed->add_global_chat_notification("P1", lobby->get_player_color(1), "on my way, bring water");
  me->get_node<LineEdit>("ui/chat_container/ChatInput")->set_text("keep talking, I can hear you");
  other->get_node<VoiceChat>("body/VoiceChat")->indicate_speaking();
  tree.advance(0.2);
  ASSERT_EQ(feed->shown_lines().size(), 4u);

  CanvasRenderer r;
  auto shot = r.render_to_image(tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/comms_screenshot.png");
  // The feed's lines sit on dark boxes over the grass.
  Rect2 line = feed->shown_line_nodes().front()->get_screen_rect();
  Color box = shot->get_pixel(int(line.position.x) + 3, int(line.position.y) + 3);
  Color grass = shot->get_pixel(size.x - 300, 40);
  EXPECT_GT(grass.g, grass.r) << grass.to_html();
  EXPECT_LT(box.g, grass.g) << box.to_html();
  // The chat bar along the bottom left, its input light on dark.
  Rect2 input = me->get_node<Control>("ui/chat_container/ChatInput")->get_screen_rect();
  EXPECT_GT(input.position.y, size.y * 0.8f);
  EXPECT_LT(input.position.x, size.x * 0.1f);
}
