// The survivor's HUD: the in-game menu that hides it, its scaling by the
// window and by the saved resolution, and what leaving the tree undoes.
#include <cmath>

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
#include "engine/ui/control.h"
#include "game/core/global.h"
#include "game/core/settings_data.h"
#include "game/player/adaptive_hud.h"
#include "game/player/chat_bubble.h"
#include "game/player/responsive_ui_system.h"
#include "tests/game/player/player_fixture.h"

using namespace game;
using engine::Vector2;

namespace {
// Stands in for the front end's in-game menu.
class StubMenu : public engine::Node {
  HT_OBJECT(StubMenu, engine::Node)
 public:
  StubMenu() : Node("gameplay_menu") {}
  static void _bind_members(engine::ClassInfo& info) {
    info.bind_signal("community_closed", &StubMenu::community_closed);
  }
  // The menu's own way of saying it was closed. The tests emit it by hand, and the player answers
  // by clearing _gameplay_menu_open and showing again the panels it had hidden.
  engine::Signal<> community_closed;
};

// The local survivor, with the two panels the items add to its HUD.
struct Hud {
  // Owns the survivor once it is added; player below is only a pointer into this tree.
  engine::SceneTree tree;
  Player* player = nullptr;
  explicit Hud(const char* tag, const char* resolution = nullptr) {
    // A function-local static, so the stub is registered once per process, at the first Hud. The
    // comma drops what register_scene gives back and leaves true as the initial value.
    static bool registered = (engine::content().register_scene(
                                  Player::GAMEPLAY_MENU_SCENE, [] { return std::make_unique<StubMenu>(); }),
                              true);
    (void)registered;
    engine::content().install(tree);
    install_core_services(tree, {player_test::temp_settings(tag)});
    // Saved before the survivor is built, so the name is already there when its nodes start.
    // Without a resolution the settings keep their defaults.
    if (resolution)
      tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("video", "resolution", resolution);
    auto p = build_player_scene();
    p->set_name("1");
    engine::Node* ui = p->get_node_or_null("ui");
    // Both panels go in before the survivor enters the tree, because its scripts look for their
    // panels at start and report one they cannot find.
    ui->create_child<engine::Control>("hand_container");
    ui->create_child<engine::Control>("inventory_container");
    player = tree.get_root()->add_child(std::move(p));
    tree.advance_frames(1);
  }
  // Reads x alone, so the scale checks say nothing about y.
  float scale(const char* panel) const { return player->get_node<engine::Control>(std::string("ui/") + panel)->get_scale().x; }
  bool shown(const char* panel) const {
    return player->get_node<engine::CanvasItem>(std::string("ui/") + panel)->is_visible();
  }
  // The menu is looked for under the root, beside the survivor and not inside its HUD, by the name
  // StubMenu gives itself.
  engine::Node* menu() const { return tree.get_root()->get_node_or_null("gameplay_menu"); }
};
}  // namespace

// Cancel opens the menu only for a living survivor who is not pumping, while the back request
// ignores both conditions. Each case gets a fresh Hud, so no open menu or hidden panel carries
// over to the next.
TEST(PlayerMenu, CancelOpensItWhileAliveAndNotPumpingTheBackButtonAlways) {
  enum How { CANCEL, BACK };
  struct Case {
    How how;
    bool dead, pumping, opens;
  } cases[] = {{CANCEL, false, false, true}, {CANCEL, true, false, false}, {CANCEL, false, true, false},
               {BACK, false, false, true},   {BACK, true, false, true},    {BACK, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.how == CANCEL ? "cancel" : "back") << " dead " << c.dead
                                    << " pumping " << c.pumping);
    Hud h("menu");
    h.player->player_alive = !c.dead;
    h.player->is_pumping = c.pumping;
    // One press by the route under test. The frame that follows lets the tree finish what the
    // press began, so a closed menu is no longer found under the root.
    auto press = [&] {
      if (c.how == CANCEL) {
        engine::InputEventAction escape("ui_cancel", true);
        h.tree.push_input(escape);
      } else {
        h.tree.notify_go_back_request();
      }
      h.tree.advance_frames(1);
    };
    press();
    EXPECT_EQ(h.menu() != nullptr, c.opens);
    EXPECT_EQ(h.player->_gameplay_menu_open, c.opens);
    // The panels hide while it is open; the match runs on behind it.
    EXPECT_EQ(h.shown("chat_container"), !c.opens);
    EXPECT_EQ(h.shown("hand_container"), !c.opens);
    EXPECT_TRUE(h.shown("life_bar"));  // the rest of the HUD stays
    // A refused press leaves nothing to close, and a second one would be refused for the same
    // reason.
    if (!c.opens) continue;
    // The same input closes the menu again, so both routes work as a toggle.
    press();
    EXPECT_EQ(h.menu(), nullptr);
    EXPECT_TRUE(h.shown("chat_container"));
    EXPECT_TRUE(h.shown("hand_container"));
  }
}

// What closing shows again depends on what was visible at each opening. With all six panels
// hidden, the first close must show none. Once moodle_container is shown before the second
// opening, that close must bring back it alone. Simply showing every panel would fail on
// chat_container.
TEST(PlayerMenu, ItsOwnCloseGivesTheHudBackAsItWas) {
  Hud h("close");
  // Panels that were hidden (every one of them, here) stay hidden.
  for (const char* panel : {"joystick_container", "chat_container", "button_container", "hand_container",
                            "moodle_container", "inventory_container"})
    h.player->get_node<engine::CanvasItem>(std::string("ui/") + panel)->hide();
  h.tree.notify_go_back_request();
  auto* menu = dynamic_cast<StubMenu*>(h.menu());
  ASSERT_TRUE(menu);
  // No frame runs between the signal and the checks, so the flag has to be cleared while the
  // signal is being handled.
  menu->community_closed.emit();
  EXPECT_FALSE(h.player->_gameplay_menu_open);
  EXPECT_FALSE(h.shown("chat_container"));
  EXPECT_FALSE(h.shown("moodle_container"));
  h.player->get_node<engine::CanvasItem>("ui/moodle_container")->show();
  h.tree.notify_go_back_request();
  dynamic_cast<StubMenu*>(h.menu())->community_closed.emit();
  EXPECT_TRUE(h.shown("moodle_container"));
  EXPECT_FALSE(h.shown("chat_container"));
}

TEST(AdaptiveHud, ScalesEachKindOfItemByTheWindow) {
  // The general scale is the smaller of width / 1920 and height / 1080, kept within 0.5 and 1:
  // 1280x720 gives 0.6667, and 800x600 gives 0.4167, raised to 0.5. Loot is 0.3 of that. The fps
  // counter uses the same ratio but stops at 0.8 below and 1 above. The hand also stops at 0.8,
  // yet gets 1.2 from 1920x1080 up. Particles are the window's area over 2000, cut to a whole
  // number and capped at 1200: 1280 * 720 / 2000 = 460.8, so 460.
  struct Case {
    Vector2 window;
    float general, loot, hand, fps;
    int particles;
  } cases[] = {
      {{1280, 720}, 0.6667f, 0.2f, 0.8f, 0.8f, 460},       {{1600, 900}, 0.8333f, 0.25f, 0.8333f, 0.8333f, 720},
      {{1920, 1000}, 0.9259f, 0.2778f, 0.9259f, 0.9259f, 960}, {{1920, 1080}, 1.0f, 0.3f, 1.2f, 1.0f, 1036},
      {{2560, 1440}, 1.0f, 0.3f, 1.2f, 1.0f, 1200},       {{800, 600}, 0.5f, 0.15f, 0.8f, 0.8f, 240},
      // Tall: the width limits it.
      {{1080, 1920}, 0.5625f, 0.16875f, 0.8f, 0.8f, 1036}};
  Hud h("scale");
  auto* loot = h.tree.get_root()->create_child<engine::Node2D>("crate");
  // The crate hangs under the root, outside the survivor's HUD, so its group is what ties its
  // container to the scaling.
  loot->add_to_group("loot_manager");
  auto* grid = loot->create_child<engine::Control>("container");
  auto* rain = h.player->get_node("ui")->create_child<engine::CPUParticles2D>("rain");
  auto* viewport = engine::Viewport::of(&h.tree);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.to_string());
    // The checks follow with no frame between, so the HUD must rescale during this call.
    viewport->set_window_size(engine::Vector2i(int(c.window.x), int(c.window.y)));
    for (const char* panel : AdaptiveHud::GENERAL_PANELS) EXPECT_NEAR(h.scale(panel), c.general, 1e-4) << panel;
    EXPECT_NEAR(grid->get_scale().x, c.loot, 1e-4);
    EXPECT_NEAR(h.scale("hand_container"), c.hand, 1e-4);
    EXPECT_NEAR(h.scale("fps_counter"), c.fps, 1e-4);
    EXPECT_EQ(rain->get_amount(), c.particles);
    // The rain starts from the middle of the top edge, and its box reaches half a window each way:
    // for 1280x720, position (640, 0) and extents (640, 360).
    EXPECT_EQ(rain->get_position(), Vector2(c.window.x / 2, 0));
    EXPECT_EQ(rain->get_emission_box_extents(), c.window / 2);
  }
  // A window with no size to speak of (minimised) keeps what it had.
  viewport->set_window_size({1, 1});
  EXPECT_NEAR(h.scale("fps_counter"), 0.8f, 1e-4);
}

// The lookup falls back in steps: the entry for the resolution and kind, then the resolution's
// default, then 1 for a resolution the table does not list. "wheel" shows the second step and
// "800x600" the third.
TEST(ResponsiveUi, TheTableByResolutionNameAndKind) {
  ResponsiveUiSystem::ResolutionScaling table;
  EXPECT_FLOAT_EQ(table.get_scale_for("1280x720"), 0.6f);
  EXPECT_FLOAT_EQ(table.get_scale_for("1280x720", "hand"), 1.6f);
  EXPECT_FLOAT_EQ(table.get_scale_for("1920x1080", "hand"), 2.0f);
  EXPECT_FLOAT_EQ(table.get_scale_for("1920x1080", "inventory"), 1.0f);
  EXPECT_FLOAT_EQ(table.get_scale_for("1280x720", "wheel"), 0.6f);  // the resolution's default
  EXPECT_FLOAT_EQ(table.get_scale_for("800x600", "hand"), 1.0f);
}

TEST(ResponsiveUi, AtStartTheWindowDecidesASavedResolutionThenTakesItsTurn) {
  // The saved name and the window differ on purpose. The table would give the hand 1.6 and the
  // joystick 0.6 for 1280x720, so 1.2 and 1.0 can only come from the window.
  Hud h("responsive", "1280x720");
  // At start the HUD scales last, by the window (1920 by 1080 here).
  EXPECT_NEAR(h.scale("hand_container"), 1.2f, 1e-5);
  EXPECT_NEAR(h.scale("joystick_container"), 1.0f, 1e-5);
  // A resolution the settings apply: the table, though the window did not change.
  auto* settings = h.tree.get_root()->get_node<SettingsData>("SettingsData");
  // The saved name is still 1280x720, so the hand gets 1.6. Had the emitted size been used, it
  // would get the 2.0 listed for 1920x1080.
  settings->resolution_changed.emit(engine::Vector2i(1920, 1080));  // the size it carries is not read
  EXPECT_NEAR(h.scale("hand_container"), 1.6f, 1e-5);
  EXPECT_NEAR(h.scale("joystick_container"), 0.6f, 1e-5);
  // The inventory has a scale of its own; the resolution's default would have made it 0.6.
  EXPECT_NEAR(h.scale("inventory_container"), 1.0f, 1e-5);
  EXPECT_NEAR(h.scale("chat_container"), 1.0f, 1e-5);  // not one of its five
  // An unlisted name: every panel it scales gets 1.
  settings->save_setting("video", "resolution", "800x600");
  // The new name must be saved before this signal, since the handler looks the scale up by the
  // saved name.
  settings->resolution_changed.emit(engine::Vector2i(800, 600));
  EXPECT_NEAR(h.scale("hand_container"), 1.0f, 1e-5);
  // The window's next change is the HUD's again.
  engine::Viewport::of(&h.tree)->set_window_size({1280, 720});
  // 1280 / 1920 is 0.667, raised to the hand's lower limit of 0.8.
  EXPECT_NEAR(h.scale("hand_container"), 0.8f, 1e-5);
}

TEST(ResponsiveUi, AddingAndRemovingPanels) {
  Hud h("panels", "1280x720");
  // The paths below are relative to this node: two steps up lead from it through "scripts" to the
  // survivor, then down into "ui".
  auto* system = h.player->get_node<ResponsiveUiSystem>("scripts/responsive_ui_system");
  ASSERT_TRUE(system);
  size_t before = system->panel_config.size();
  // The panel is already listed from the start, so adding it again is refused and the count stays
  // the same.
  EXPECT_FALSE(system->add_container("../../ui/hand_container", ResponsiveUiSystem::ContainerType::HAND));
  EXPECT_EQ(system->panel_config.size(), before);
  {
    engine::LogCapture logs;
    EXPECT_FALSE(system->add_container("../../ui/nothing_here"));
    EXPECT_TRUE(logs.contains("Contêiner não encontrado: ../../ui/nothing_here"));
  }
  // Given no kind, the panel takes the resolution's default of 0.6, and takes it at once, without
  // waiting for a resolution change.
  EXPECT_TRUE(system->add_container("../../ui/lobby_feed"));
  EXPECT_NEAR(h.scale("lobby_feed"), 0.6f, 1e-5);
  EXPECT_TRUE(system->remove_container("../../ui/lobby_feed"));
  EXPECT_FALSE(system->remove_container("../../ui/lobby_feed"));
  EXPECT_NEAR(h.scale("lobby_feed"), 0.6f, 1e-5);  // keeps its last scale
}

TEST(ResponsiveUi, AMissingPanelIsReportedAtStartAndSkipped) {
  // The capture has to exist before the player, because the report is written while the survivor
  // starts. OfflinePlayer adds no item panels, unlike Hud, which is why hand_container is absent.
  engine::LogCapture logs;
  player_test::OfflinePlayer p("nohands");
  EXPECT_TRUE(logs.contains("Não foi possível carregar o nó: ../../ui/hand_container"));
  // Applying the table again skips it without a word.
  logs.clear();
  p.tree.get_root()->get_node<SettingsData>("SettingsData")->resolution_changed.emit(engine::Vector2i(1, 1));
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0u);
}

// Leaving the tree undoes what the survivor keeps running elsewhere.
TEST(PlayerTeardown, LeavingTheTreeStopsItsEffectsAndTakesItsBubbles) {
  Hud h("teardown");
  Player* p = h.player;
  auto* bleed = p->get_node<engine::Timer>("timers/bleed_timer");
  bleed->start();
  // Made on the root, so removing the survivor does not by itself take the tween along. The
  // ten-second interval keeps it running until the removal.
  p->_slowdown_tween = p->get_tree()->get_root()->create_tween();
  p->_slowdown_tween->tween_interval(10);
  // The survivor fills its own list here; the test only needs an entry that teardown must clear.
  p->_nearby_players_for_virus.emplace_back(p);
  p->_create_chat_message("bye");
  h.tree.advance_frames(1);
  // Makes sure a bubble exists first, or the empty group checked after the removal would prove
  // nothing.
  ASSERT_EQ(h.tree.get_nodes_in_group(ChatBubble::GROUP).size(), 1u);
  Global* global = get_global(p);
  // remove_child hands the survivor over instead of destroying it. Holding it in gone keeps p and
  // bleed valid for the checks below.
  std::unique_ptr<engine::Node> gone = h.tree.get_root()->remove_child(p);
  h.tree.advance_frames(1);
  EXPECT_TRUE(bleed->is_stopped());
  EXPECT_FALSE(p->_slowdown_tween->is_running());
  EXPECT_TRUE(p->_nearby_players_for_virus.empty());
  EXPECT_TRUE(h.tree.get_nodes_in_group(ChatBubble::GROUP).empty());
  for (const auto& status : global->player_statuses()) EXPECT_NE(status.get(), p);
}

TEST(PlayerInput, TheLocalSurvivorIsAlwaysVisibleToItself) {
  player_test::OfflinePlayer p("visible");
  EXPECT_TRUE(p.player->_is_player_visible_to_local());
}
