/*
 * Checks the settings screen from tick box to file: what it shows on opening, what a click stores,
 * and which nodes hear about the change. Settings supplies a tree with a settings file of its own,
 * and Listener nodes placed in groups record the calls that reach them. Tests prepare stored
 * values and listeners before open_screen(), because the screen reads and applies settings as it
 * opens. Stored values are read back from disk, and captured log lines show whether a save took
 * place.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "engine/io/os.h"
#include "engine/ui/button.h"
#include "engine/ui/option_button.h"
#include "game/menu/resolution_setting.h"
#include "game/menu/setting_pair.h"
#include "game/menu/settings_screen.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
// Stands in for the clock ("day_night") or a tree ("grass").
class Listener : public Node {
  HT_OBJECT(Listener, Node)
 public:
  explicit Listener(std::string name) : Node(std::move(name)) {}
  static void _bind_members(ClassInfo& info) {
    // Binding makes both methods callable by name on a plain Node, which is how a member of a
    // group can be reached without knowing its class.
    info.bind_method("set_window_lights_allowed", &Listener::set_window_lights_allowed);
    info.bind_method("set_particles_enabled", &Listener::set_particles_enabled);
  }
  // std::to_string turns the bool into 1 or 0, hence entries such as "lights 1".
  void set_window_lights_allowed(bool on) { heard.push_back("lights " + std::to_string(on)); }
  void set_particles_enabled(bool on) { heard.push_back("particles " + std::to_string(on)); }
  // Calls in order of arrival; a test clears it to look at one step alone.
  std::vector<std::string> heard;
};

// Opening is a separate step from construction, so a test can save values, add listeners or
// connect signals first.
struct Settings : ServicesTree {
  explicit Settings(const std::string& tag, bool unreadable = false) : ServicesTree(tag, unreadable) {}
  // Owned by the tree. It is null until open_screen() has run, and the box helpers need it set.
  SettingsScreen* screen = nullptr;
  void open_screen() { screen = open<SettingsScreen>(SettingsScreen::SCENE); }
  // Null when the widget or its box is missing. The two boxes of a pair are children named "yes"
  // and "no".
  CheckBox* box(const std::string& widget, const char* which) const {
    Node* w = screen->find_child(widget, true);
    return w ? w->get_node<CheckBox>(which) : nullptr;
  }
  // "yes", "no" or "none"/"both", as the boxes show it.
  std::string ticked(const std::string& widget) const {
    // Reads both boxes separately, so a pair that fails to keep exactly one ticked shows up as
    // "both" or "none".
    bool y = box(widget, "yes")->is_pressed(), n = box(widget, "no")->is_pressed();
    return y && n ? "both" : y ? "yes" : n ? "no" : "none";
  }
  // Sends a real press and release at the box's centre, so a disabled or covered box would not
  // react.
  void click_box(const std::string& widget, const char* which) {
    click(tree, centre_of(box(widget, which)));
    tree.advance_frames(1);
  }
  // Loads the file anew on each call, so it sees what reached the disk and not what SettingsData
  // holds in memory.
  Variant stored(const char* section, const char* key) const {
    ConfigFile cfg;
    cfg.load(file.string());
    return cfg.get_value(section, key);
  }
};
}  // namespace

TEST(SettingsScreen, EachPairReadsStoresAndAppliesItsKey) {
  struct Case {
    const char* widget;
    const char* section;
    const char* key;
    // What "yes" and then "no" set off at once.
    std::vector<std::string> effect_yes, effect_no;
  } cases[] = {
      {"light_quality", "gameplay", "window_lights_enabled", {"lights 1"}, {"lights 0"}},
      {"max_zoom", "gameplay", "zoom_1_permitido", {}, {}},
      {"particles", "gameplay", "particle_effects", {"particles 1"}, {"particles 0"}},
      {"show_fps", "video", "show_fps", {"fps shown"}, {"fps hidden"}},
      {"vegatation_quality", "gameplay", "high_quality_grass", {}, {}},
  };
  // Each case has its own tree and its own file, with the widget's name as tag, so no case sees
  // another's values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    Settings t(c.widget);
    // Saved as true first, so the "yes" seen on opening comes from the file and not from a
    // default.
    t.settings()->save_setting(c.section, c.key, true);
    auto* clock = t.tree.get_root()->create_child<Listener>("clock");
    clock->add_to_group("day_night");
    auto* counter = t.tree.get_root()->create_child<Control>("counter");
    counter->add_to_group("fps_counter");
    t.open_screen();
    ASSERT_TRUE(t.screen);
    EXPECT_EQ(t.ticked(c.widget), "yes");
    // Returns what was heard since the last call and clears it. For show_fps it adds the counter's
    // present visibility, which is a state, so that entry appears on every call.
    auto heard = [&] {
      std::vector<std::string> h = clock->heard;
      if (std::string_view(c.widget) == "show_fps") h.push_back(counter->is_visible() ? "fps shown" : "fps hidden");
      clock->heard.clear();
      return h;
    };
    // The frame counter takes the stored value as the screen opens.
    EXPECT_EQ(heard(), std::string_view(c.widget) == "show_fps" ? c.effect_yes : std::vector<std::string>{});

    t.click_box(c.widget, "no");
    EXPECT_EQ(t.ticked(c.widget), "no");
    EXPECT_EQ(t.stored(c.section, c.key), Variant(false));
    EXPECT_EQ(heard(), c.effect_no);
    // Clicking the ticked box keeps it ticked and stores nothing.
    LogCapture logs;
    t.click_box(c.widget, "no");
    EXPECT_EQ(t.ticked(c.widget), "no");
    EXPECT_FALSE(logs.contains("Configuração salva"));
    EXPECT_TRUE(clock->heard.empty());

    t.click_box(c.widget, "yes");
    EXPECT_EQ(t.ticked(c.widget), "yes");
    EXPECT_EQ(t.stored(c.section, c.key), Variant(true));
    EXPECT_EQ(heard(), c.effect_yes);
  }
}

TEST(SettingsScreen, WithoutAReadableFileEachPairShowsItsOwnDefault) {
  Settings t("unreadable", true);
  t.open_screen();
  // With nothing to read, each pair falls back to its own default. max_zoom shows that this
  // differs from the defaults written to a file: "yes" here, "no" with the fresh file below.
  std::map<std::string, std::string> expected = {{"light_quality", "no"},  {"max_zoom", "yes"},
                                                 {"particles", "yes"},     {"show_fps", "no"},
                                                 {"vegatation_quality", "yes"}, {"resolution", "yes"}};
  for (const auto& [widget, tick] : expected) EXPECT_EQ(t.ticked(widget), tick) << widget;
  // A readable file holds what SettingsData wrote at start: widest zoom off.
  Settings fresh("fresh");
  fresh.open_screen();
  EXPECT_EQ(fresh.ticked("max_zoom"), "no");
}

TEST(SettingsScreen, AChoiceTheFileRefusesRevertsItsTick) {
  Settings t("refused");
  auto* clock = t.tree.get_root()->create_child<Listener>("clock");
  clock->add_to_group("day_night");
  t.open_screen();
  EXPECT_EQ(t.ticked("light_quality"), "no");
  // Blocked only after opening, because opening stores the resolution itself. The settings file
  // stays readable, so stored() still works below.
  t.block_writes();
  LogCapture logs;
  t.click_box("light_quality", "yes");
  EXPECT_TRUE(logs.contains("Erro ao salvar configurações"));
  EXPECT_EQ(t.ticked("light_quality"), "no");
  EXPECT_EQ(t.stored("gameplay", "window_lights_enabled"), Variant(false));
  // The listener hears nothing, so a change is passed on only once it has been saved.
  EXPECT_TRUE(clock->heard.empty());
  // The resolution stays on the preset in use, unannounced.
  int announced = 0;
  // Connected after opening, so the announcement made by opening is not counted.
  t.settings()->resolution_changed.connect([&](Vector2i) { ++announced; });
  t.click_box("resolution", "no");
  EXPECT_EQ(t.ticked("resolution"), "yes");
  EXPECT_EQ(t.stored("video", "resolution"), Variant("1920x1080"));
  EXPECT_EQ(announced, 0);
  EXPECT_EQ(os::get_window_config().content_size, Vector2i(1920, 1080));
}

TEST(SettingsScreen, OpeningStoresTheStoredResolutionAgainAndAnOddOneBecomes1080) {
  // "yes" stands for 1920x1080 and "no" for 1280x720. 800x600 matches neither, so it is ticked,
  // stored and applied as 1920x1080.
  struct Case {
    const char* stored;
    const char* tick;
    const char* after;
    Vector2i size;
  } cases[] = {{"1280x720", "no", "1280x720", {1280, 720}},
               {"800x600", "yes", "1920x1080", {1920, 1080}},
               {"1920x1080", "yes", "1920x1080", {1920, 1080}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Settings t(std::string("res") + c.stored);
    // Saved before the signal is connected and the log captured, so the single announcement and
    // the single log line below both come from opening the screen.
    t.settings()->save_setting("video", "resolution", c.stored);
    std::vector<Vector2i> announced;
    t.settings()->resolution_changed.connect([&](Vector2i s) { announced.push_back(s); });
    LogCapture logs;
    t.open_screen();
    EXPECT_EQ(t.ticked("resolution"), c.tick);
    EXPECT_EQ(t.stored("video", "resolution"), Variant(c.after));
    EXPECT_EQ(announced, std::vector<Vector2i>{c.size});
    EXPECT_EQ(logs.count("Configuração salva: video/resolution"), 1u);
    const os::WindowConfig& w = os::get_window_config();
    EXPECT_EQ(w.content_size, c.size);
    // 1280x720 uses viewport stretch without integer scaling; the larger preset uses no stretch
    // and has integer scaling on.
    EXPECT_EQ(w.stretch, c.size.x == 1280 ? os::WindowConfig::Stretch::VIEWPORT : os::WindowConfig::Stretch::DISABLED);
    EXPECT_EQ(w.integer_scale, c.size.x != 1280);
  }
  // Clicking the ticked preset keeps it and stores nothing; the other switches.
  Settings t("switch");
  t.open_screen();
  // Capture starts after opening, which logs a resolution save of its own.
  LogCapture logs;
  t.click_box("resolution", "yes");
  EXPECT_EQ(t.ticked("resolution"), "yes");
  EXPECT_FALSE(logs.contains("Configuração salva"));
  t.click_box("resolution", "no");
  EXPECT_EQ(t.ticked("resolution"), "no");
  EXPECT_EQ(t.stored("video", "resolution"), Variant("1280x720"));
  t.click_box("resolution", "yes");
  EXPECT_EQ(os::get_window_config().content_size, Vector2i(1920, 1080));
}

TEST(SettingsScreen, ParticlesReachTheTreesWhenNoClockIsThere) {
  Settings t("trees");
  auto* a = t.tree.get_root()->create_child<Listener>("tree_a");
  auto* b = t.tree.get_root()->create_child<Listener>("tree_b");
  a->add_to_group("grass");
  b->add_to_group("grass");
  // A group member without the particle method: the call must pass over it and still reach the
  // other two.
  t.tree.get_root()->create_child<Node>("plain")->add_to_group("grass");
  t.open_screen();
  t.click_box("particles", "no");
  EXPECT_EQ(a->heard, std::vector<std::string>{"particles 0"});
  EXPECT_EQ(b->heard, std::vector<std::string>{"particles 0"});
  // No counter anywhere: the choice is stored and the absence logged.
  LogCapture logs;
  // The value is stored even though there is no counter to show or hide.
  t.click_box("show_fps", "yes");
  EXPECT_TRUE(logs.contains("Aviso: Nó FpsCounter não encontrado no grupo 'fps_counter'"));
  EXPECT_EQ(t.stored("video", "show_fps"), Variant(true));
}

TEST(SettingsScreen, OnAPhoneWindowLightsStayOffAndGreyed) {
  // The platform name is global to the process, so it is set before the tree is built and put back
  // at the end, or later tests would run as a phone.
  os::set_name("Android");
  Settings t("phone");
  // A stored true makes the "no" below prove that the lock wins over the file.
  t.settings()->save_setting("gameplay", "window_lights_enabled", true);
  t.open_screen();
  EXPECT_EQ(t.ticked("light_quality"), "no");
  EXPECT_TRUE(t.box("light_quality", "yes")->is_disabled());
  EXPECT_EQ(t.box("light_quality", "no")->get_theme_color("font_color"), SettingPair::LOCKED_GREY);
  // Even a change that reaches "yes" only puts the lock back.
  t.box("light_quality", "yes")->set_pressed(true);
  // The box was set from code because a disabled one takes no clicks. The lock changes only what
  // is shown: the stored value stays true.
  EXPECT_EQ(t.ticked("light_quality"), "no");
  EXPECT_EQ(t.stored("gameplay", "window_lights_enabled"), Variant(true));
  os::set_name("Linux");
}

TEST(SettingsScreen, TheDrawVelocityListOffersFourEntriesAndStoresNothing) {
  Settings t("velocity");
  t.open_screen();
  auto* list = dynamic_cast<OptionButton*>(t.screen->find_child("draw_velocity", true));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->get_item_count(), 4);
  // The first entry is the list's caption, so the choices proper start at index 1.
  EXPECT_EQ(list->get_item_text(0), "DRAW VELOCITY");
  EXPECT_EQ(list->get_item_text(3), "high");
  LogCapture logs;
  // Emits the signal directly, as if the last entry had been picked.
  list->item_selected.emit(3);
  EXPECT_FALSE(logs.contains("Configuração salva"));
}

TEST(SettingsScreen, ClosesOnceAfterItsFade) {
  Settings t("close");
  t.open_screen();
  int closed = 0;
  t.screen->settings_closed.connect([&] { ++closed; });
  // Does not keep the screen alive; it turns null once the node is freed, which the last check
  // relies on.
  Ref<SettingsScreen> ref(t.screen);
  t.screen->_on_close_button_button_up();
  t.screen->_on_close_button_button_up();
  // After 0.2 s the fade is still running, and by 0.3 s it is over. The second release must
  // neither restart it nor emit the signal again.
  t.tree.advance(0.2);
  EXPECT_EQ(closed, 0);
  t.tree.advance(0.1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ref);
}
