/*
 * Builds the node trees of the front end in code and registers a factory for each scene path.
 * Registration only stores the factories; nodes are created and textures loaded when a scene is
 * instantiated. The factories lay out and name the nodes, while behaviour stays in the screen
 * classes, which reach their parts by those names. Error screens share one builder fed from a
 * table, and the community and credits screens share a template that differs by class, title and
 * text.
 */
#include "game/menu/menu_scenes.h"

#include <memory>
#include <string>

#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/node_2d.h"
#include "engine/io/image.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/menu/community_screen.h"
#include "game/menu/credits_screen.h"
#include "game/menu/customization_screen.h"
#include "game/menu/drag_scroll_label.h"
#include "game/menu/error_screen.h"
#include "game/menu/fitted_frame.h"
#include "game/menu/gameplay_menu.h"
#include "game/menu/global_loading.h"
#include "game/menu/loading_screen.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_kit.h"
#include "game/menu/settings_screen.h"

namespace game {
using namespace engine;

using namespace menu_kit;

namespace {

// --- the main menu ---

constexpr const char* BACKGROUND_SCENE = "menu/wallpaper/background";

// Stacks the menu as sky, background and carousel. The buttons are children of the carousel layer
// itself and not of the fitted frame, because MainMenu positions and scales them in screen units;
// inside the frame they would be scaled a second time.
std::unique_ptr<Node> make_main_menu() {
  auto menu = std::make_unique<MainMenu>();
  // Everything that shows joins "main_menu", so the loading screen can hide
  // the menu while the root, the multiplayer overlay and the match world
  // under it stay visible.
  auto* backdrop = menu->create_child<CanvasLayer>("backdrop");
  // Layers decide what covers what: the sky at -10 is behind the carousel at 1, and
  // MenuScreen::LAYER at 20 puts opened screens over both.
  backdrop->set_layer(-10);
  backdrop->add_to_group("main_menu");
  // A night sky falling to a warm haze at the horizon.
  auto sky_image = Image::create(1, 256);
  // Dividing by 255 makes the last row reach exactly 1. Squaring t keeps the upper sky dark for
  // longer: row 128 has t of about 0.5 and so takes only a quarter of the horizon colour.
  for (int y = 0; y < 256; ++y) {
    float t = float(y) / 255;
    sky_image->set_pixel(0, y, Color(0.06f, 0.07f, 0.09f, 1).lerp(Color(0.17f, 0.13f, 0.10f, 1), t * t));
  }
  auto* sky = backdrop->create_child<TextureRect>("sky");
  sky->set_texture(Texture::from_image(sky_image, "menu/backdrop_sky"));
  // The image is one pixel wide and 256 high, so the rect takes its size from the full-screen
  // anchors and stretches the strip over it.
  sky->set_ignore_texture_size(true);
  sky->set_stretch_mode(TextureRect::StretchMode::SCALE);
  sky->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  sky->set_mouse_filter(Control::MouseFilter::IGNORE);
  // The living town behind the carousel, where its scene is registered.
  std::unique_ptr<Node> background = content().has_scene(BACKGROUND_SCENE) ? content().instantiate(BACKGROUND_SCENE)
                                                                           : nullptr;
  // An empty node takes the place of an unregistered background, or of one that failed to
  // instantiate, so the menu has a "background" child in each case.
  if (!background) background = std::make_unique<Node2D>("background");
  // The name is set here because a registered scene may give its root another one. Joining the
  // group lets it be hidden along with the other two layers.
  background->set_name("background");
  background->add_to_group("main_menu");
  menu->add_child_node(std::move(background));

  auto* carousel = menu->create_child<CanvasLayer>("carousel");
  carousel->set_layer(1);
  carousel->add_to_group("main_menu");
  auto* frame = carousel->create_child<FittedFrame>("frame");
  // Outlined, so they read over the town's roofs and streets.
  text(frame, "title", Rect2(0, 48, 1920, 110), "HOLLOWTOWN", 84, INK)->set_outline(4, Color(0, 0, 0, 0.8f));
  text(frame, "subtitle", Rect2(0, 150, 1920, 40), "the dead walk here now", 26, INK)
      ->set_outline(3, Color(0, 0, 0, 0.85f));
  text(frame, "version", Rect2(1600, 1030, 300, 36), "v0.5.0", 20, MUTED, HAlign::RIGHT);
  // Parallel to MainMenu::BUTTONS and matched by index, so reordering the buttons means reordering
  // these file names too.
  const char* pictures[5] = {"community", "play", "customization", "settings", "credits"};
  for (size_t i = 0; i < MainMenu::BUTTONS.size(); ++i) {
    // The zero position is only a starting value; MainMenu moves the button to its carousel place.
    // The size is that of the unscaled button: a 64 by 64 picture with the caption strip beneath
    // it, ending at 63 + 15 = 78.
    auto* b = place<Button>(carousel, Rect2(0, 0, 64, 78), "", MainMenu::BUTTONS[i].node);
    auto* pic = place<TextureRect>(b, Rect2(0, 0, 64, 64), "picture");
    pic->set_texture(content().load_texture(std::string("ui/carousel/") + pictures[i] + ".png"));
    pic->set_ignore_texture_size(true);
    pic->set_stretch_mode(TextureRect::StretchMode::SCALE);
    pic->set_mouse_filter(Control::MouseFilter::IGNORE);
    // The caption is wider than the button and centred on it: -24 + 112 / 2 = 32, half of 64.
    // Index 1 is PLAY, the only button that starts with a caption; MainMenu sets the others later.
    auto* label = text(b, "label", Rect2(-24, 63, 112, 15), i == 1 ? "Play" : "", 10, INK);
    label->set_outline(2, Color(0, 0, 0, 0.85f));
  }
  return menu;
}

// --- the loading screen ---

std::unique_ptr<Node> make_loading_screen() {
  auto screen = std::make_unique<LoadingScreen>();
  // The coloured panel covers the whole window, while the text and bar sit in a fitted frame
  // inside it, so no band beside the frame is left uncovered.
  auto* panel = screen->create_child<ColorRect>("panel", Color(0.05f, 0.05f, 0.06f, 1));
  panel->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* content_frame = panel->create_child<FittedFrame>("content");
  text(content_frame, "title", Rect2(0, 430, 1920, 70), "Loading...", 44, INK);
  auto* bar = place<TextureProgressBar>(content_frame, Rect2(704, 530, 512, 24), "progress_bar");
  bar->texture_under = content().load_texture("ui/loading_bar_under.png");
  bar->texture_progress = content().load_texture("ui/loading_bar_fill.png");
  bar->set_min(0);
  bar->set_max(100);
  bar->set_step(0);
  text(content_frame, "hint", Rect2(0, 590, 1920, 40), "Keep the noise down. They hear everything.", 24,
       MUTED);
  return screen;
}

// --- error screens ---

struct ErrorText {
  const char* path;
  // Passed to the ErrorScreen constructor, separately from the path the scene is registered under.
  const char* name;
  // Goes into the node called "message", not one called "title".
  const char* title;
  // Goes into the smaller node called "detail", which has room for two lines.
  const char* message;
  const char* hint;
};

const ErrorText ERRORS[] = {
    {ErrorScreen::CONNECTION_LOST, "connection_lost", "Connection lost.",
     "The link to the match or to the lobby server broke.",
     "Back at the main menu you can start or join a new match."},
    {ErrorScreen::ACK_TIMEOUT, "ACK_TIMEOUT", "Synchronisation timed out.",
     "The host could not bring this game up to date in time.", "Back at the main menu you can join again."},
    {ErrorScreen::SERVER_CLOSE, "server_close", "The server was closed.",
     "The match's server is shutting down.", "Back at the main menu you can find another match."},
    {ErrorScreen::UPDATE_GAME, "update_game", "A new version is available. Please update the game.",
     "The lobby server only accepts the newest version of Hollowtown.",
     "Update the game, then connect again."},
};

// Lays out one error screen from a table row. The strings are only the initial texts; the nodes
// are named so that they can be found and filled with something more specific.
std::unique_ptr<Node> make_error_screen(const ErrorText& t) {
  auto screen = std::make_unique<ErrorScreen>(t.name);
  auto* panel = screen_panel(screen.get(), Color(0.06f, 0.06f, 0.07f, 1));
  // Unlike on the other screens, the shade here lets clicks through. The lookup depends on
  // screen_panel having named its child "shade" and uses the result without a null check.
  panel->get_node<Control>("shade")->set_mouse_filter(Control::MouseFilter::IGNORE);
  Panel* d = dialog(panel, Rect2(460, 290, 1000, 500));
  place<ColorRect>(d, Rect2(40, 24, 920, 4), "stripe", Color(0.72f, 0.2f, 0.17f, 1))
      ->set_mouse_filter(Control::MouseFilter::IGNORE);
  text(d, "mark", Rect2(0, 40, 1000, 90), "!", 80, Color(0.86f, 0.3f, 0.24f, 1));
  auto* title = text(d, "message", Rect2(60, 140, 880, 110), t.title, 40, INK);
  title->set_autowrap(true);
  // Room for two lines: a connection error names the server and the cause.
  auto* detail = text(d, "detail", Rect2(60, 245, 880, 70), t.message, 26, MUTED);
  detail->set_autowrap(true);
  text(d, "hint", Rect2(60, 318, 880, 40), t.hint, 22, MUTED);
  close_button(d, Rect2(320, 380, 360, 80), "Main menu", screen.get());
  add_sfx(screen.get());
  return screen;
}

// --- community and credits ---

const char* COMMUNITY_TEXT =
    "[font_size=32][b]Survive together[/b][/font_size]\n"
    "Hollowtown is played with others: find a lobby from the Play button,\n"
    "or meet other survivors in the places below.\n"
    "\n"
    "[b]News and updates[/b]\n"
    "[url]https://hollowtown.example/news[/url]\n"
    "\n"
    "[b]Community forum[/b]\n"
    "[url]https://hollowtown.example/community[/url]\n"
    "\n"
    "[b]Report a bug[/b]\n"
    "[url]https://hollowtown.example/bugs[/url]\n"
    "\n"
    "Be kind in chat. Everybody is somebody's last survivor.";

// The heading colour is menu_kit's AMBER written in hex: 0.95, 0.68 and 0.25 times 255 give about
// f2, ad and 40. Changing AMBER does not change these headings.
const char* CREDITS_TEXT =
    "[font_size=36][b]Hollowtown[/b][/font_size]\n"
    "A small town, one long night, and the dead that walk it.\n"
    "\n"
    "[color=#f2ad40][b]Design and programming[/b][/color]\n"
    "The Hollowtown team\n"
    "\n"
    "[color=#f2ad40][b]Art, sound and music[/b][/color]\n"
    "Made by the game's own content generator:\n"
    "every tile, sprite, sound and the music track\n"
    "\n"
    "[color=#f2ad40][b]Built with[/b][/color]\n"
    "SFML  [url]https://www.sfml-dev.org[/url]\n"
    "GStreamer  [url]https://gstreamer.freedesktop.org[/url]\n"
    "Boost.Beast  [url]https://www.boost.org[/url]\n"
    "OpenSSL  [url]https://www.openssl.org[/url]\n"
    "DejaVu fonts  [url]https://dejavu-fonts.github.io[/url]\n"
    "GoogleTest  [url]https://github.com/google/googletest[/url]\n"
    "\n"
    "[color=#f2ad40][b]Testing[/b][/color]\n"
    "Everybody who stayed up one more night\n"
    "\n"
    "[color=#f2ad40][b]Thanks[/b][/color]\n"
    "To the players who keep the lights on in Hollowtown.\n"
    "\n"
    "Drag the text to scroll.";

// Screen must be default-constructible and derive from MenuScreen, since close_button connects to
// its handlers. The 1200 by 860 dialog is centred in the design area (360 + 600 = 960, 110 + 430 =
// 540). The text ends at 700 and the button begins at 740, so a taller text area needs the button
// moved as well.
template <class Screen>
std::unique_ptr<Node> make_info_screen(const char* title, const char* markup) {
  auto screen = std::make_unique<Screen>();
  auto* panel = screen_panel(screen.get(), Color(0, 0, 0, 0.72f));
  Panel* d = dialog(panel, Rect2(360, 110, 1200, 860));
  text(d, "title", Rect2(0, 30, 1200, 70), title, 48, AMBER);
  auto* body = place<DragScrollLabel>(d, Rect2(70, 120, 1060, 580), "text");
  body->set_default_font_size(28);
  body->set_default_color(INK);
  body->set_text(markup);
  close_button(d, Rect2(420, 740, 360, 80), "Close", screen.get());
  add_sfx(screen.get());
  return screen;
}

}  // namespace

// The main menu looks for its background scene when it is built, not here, so that scene may be
// registered after this call.
void register_menu_scenes(ContentLibrary& lib) {
  lib.register_scene(MainMenu::SCENE, [] { return make_main_menu(); });
  lib.register_scene(LoadingScreen::SCENE, [] { return make_loading_screen(); });
  // Capturing t by reference is sound only because ERRORS has static storage: the factory runs
  // long after this loop has ended. A local table would leave it dangling.
  for (const ErrorText& t : ERRORS) lib.register_scene(t.path, [&t] { return make_error_screen(t); });
  lib.register_scene(CommunityScreen::SCENE,
                     [] { return make_info_screen<CommunityScreen>("Community", COMMUNITY_TEXT); });
  lib.register_scene(CreditsScreen::SCENE,
                     [] { return make_info_screen<CreditsScreen>("Credits", CREDITS_TEXT); });
  // The remaining three classes assemble their own trees in build(); the result is converted to
  // the base pointer that the other factories return.
  lib.register_scene(CustomizationScreen::SCENE, [] { return std::unique_ptr<Node>(CustomizationScreen::build()); });
  lib.register_scene(SettingsScreen::SCENE, [] { return std::unique_ptr<Node>(SettingsScreen::build()); });
  lib.register_scene(GameplayMenu::SCENE, [] { return std::unique_ptr<Node>(GameplayMenu::build()); });
}

// A repeated call adds nothing, because the node is looked up by name first. That holds only while
// GlobalLoading keeps NODE_NAME as its name under the root.
void install_menu_services(SceneTree& tree) {
  if (!tree.get_root()->get_node_or_null(GlobalLoading::NODE_NAME))
    tree.get_root()->create_child<GlobalLoading>();
}

}  // namespace game
