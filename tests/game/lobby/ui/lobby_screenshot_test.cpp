/*
 * Feeds scripted lobby-server messages into a lobby screen that has no server, renders it to an
 * image and counts pixels to see that three player colours appear. The JSON helpers build the
 * payloads, and the fixture's receive hands each one straight to the lobby's packet parser. The
 * names, chats and lobby list are not asserted on; they can only be judged by eye in the saved
 * PNG.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/io/image.h"
#include "engine/ui/base_button.h"
#include "engine/ui/color_grid.h"
#include "engine/ui/text_label.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/lobby/ui/lobby_ui_fixture.h"

using namespace engine;
using lobby_ui_test::Screen;

namespace {
// The payload is spliced in unquoted, so it must already be valid JSON; the action must need no
// escaping.
std::string message(const std::string& action, const std::string& payload) {
  return R"({"action": ")" + action + R"(", "payload": )" + payload + "}";
}
std::string player(const char* id, const char* name, const char* color) {
  return std::string(R"({"id": ")") + id + R"(", "username": ")" + name + R"(", "metadata": {"color": ")" +
         color + R"("}})";
}
// Pixels within `tol` of a colour in a rect.
int count_near(const Image& img, int x0, int y0, int w, int h, Color c, int tol = 12) {
  // The rect must lie inside the image, as nothing is clipped. The calls below end exactly at its
  // edges: 1050 + 550 = 1600 and 0 + 900 = 900.
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = img.data().data() + (size_t(y) * size_t(img.width()) + size_t(x)) * 4;
      // Alpha is ignored. A channel of 0xff with the default tolerance accepts 243 to 255, which
      // also absorbs the truncation in int().
      if (std::abs(p[0] - int(c.r * 255)) <= tol && std::abs(p[1] - int(c.g * 255)) <= tol &&
          std::abs(p[2] - int(c.b * 255)) <= tol)
        ++n;
    }
  return n;
}
}  // namespace

// The lobby screen as the host sees it with three players, a full server
// list and both chats, drawn by the real renderer at 1600x900 (scaled).
TEST(LobbyScreenshot, HostWithThreePlayers) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  Screen s("shot");
  GuiManager::of(&s.tree)->set_viewport_size(Vector2(1600, 900));
  // Matches the id of Ana in the payloads below, which makes her the local player.
  s.lobby->ws_peer_id = "10";
  s.lobby->current_username = "Ana";
  s.find<Control>("LobbyListBox")->show();
  s.find<Control>("LobbyListHint")->hide();
  const std::string ana = player("10", "Ana", "4169e1ff"), bo = player("11", "Bo", "ff1493ff"),
                    cy = player("12", "Cy [b]x[/b]", "ff8c00ff");
  const std::string official_user =
      std::string(R"({"id": "2", "username": "ORV OFFICIAL #1", "metadata": {"official_key": ")") +
      lobby_ui_test::OFFICIAL_KEY + R"("}})";
  s.receive(message("GetUsers", "{\"users\": [" + ana + "," + bo + "," + cy + "," + official_user + "]}"));
  const std::string lobby =
      R"({"id": "L1", "players": [)" + ana + "," + bo + "," + cy +
      R"(], "lobbyData": {"communication_mode": 1, "player_limit": 4, "bot_count": "2"}})";
  // The key equals the one the fixture puts in the lobby config.
  const std::string official =
      R"({"id": "L0", "players": [)" + official_user + "," + player("20", "Dee", "00ffffff") +
      R"(], "lobbyData": {"official": true, "official_key": ")" + lobby_ui_test::OFFICIAL_KEY +
      R"(", "player_limit": 12, "match_in_progress": true}})";
  const std::string full = R"({"id": "L2", "players": [)" + player("30", "Eli", "") + "," +
                           player("31", "F", "") +
                           R"(], "lobbyData": {"player_limit": 2, "communication_mode": 2}})";
  s.receive(message("GetLobbies", "{\"lobbies\": [" + lobby + "," + full + "," + official + "]}"));
  // Keys are the numeric form of the ids "11" and "12", Bo and Cy.
  s.lobby->ping_map[11] = 45;
  s.lobby->ping_map[12] = 160;
  s.receive(message("LobbyChanged", "{\"lobby\": " + lobby + "}"));
  s.receive(message("MessageToLobby", R"({"message": "ready when you are", "username": "Bo"})"));
  s.receive(message("LobbyEvent", R"({"message": "Cy [b]x[/b] joined the lobby"})"));
  s.receive(message("MessageToLobby", R"({"message": "[color=red]hi[/color]", "username": "Cy [b]x[/b]"})"));
  // A failed assertion inside click leaves only that helper, so the test would carry on.
  lobby_ui_test::click(s.find<BaseButton>("ButtonGlobalChat"));
  s.receive(message("GlobalChat", R"({"message": "anyone up for a run tonight?", "username": "Dee"})"));
  dynamic_cast<ColorGrid*>(s.find("ColorGrid"))->get_swatch(2)->set_pressed(true);
  // As after the lobby server's confirmation.
  s.find<engine::TextLabel>("ConnectionStatus")->set_text("Connected");
  s.tree.advance(0.5);

  CanvasRenderer r;
  auto shot = r.render_to_image(s.tree, Vector2i(1600, 900));
  ASSERT_TRUE(shot);
  // Saved before the colour checks, so the picture is there to look at when they fail.
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/lobby_screenshot.png");
  const Image& img = *shot;
  // The rows' colour squares stand in the right-hand column.
  EXPECT_GT(count_near(img, 1050, 0, 550, 900, Color::from_rgba8(0x41, 0x69, 0xe1)), 400);
  // More than 400 matching pixels means an area larger than a 20 by 20 square.
  EXPECT_GT(count_near(img, 1050, 0, 550, 900, Color::from_rgba8(0xff, 0x14, 0x93)), 400);
  EXPECT_GT(count_near(img, 1050, 0, 550, 900, Color::from_rgba8(0xff, 0x8c, 0x00)), 400);
}
