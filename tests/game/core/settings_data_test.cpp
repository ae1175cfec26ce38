/*
 * Checks how settings are loaded, defaulted, validated and written, each test working on a file of
 * its own. Most tests prepare the screen size or the file first and then call start, because the
 * defaults are chosen and written while the services are installed. Others construct SettingsData
 * directly on a prepared file, to see how it reads damaged content. Results are checked through
 * the object, the file on disk and the captured log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "engine/io/os.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {
struct SettingsTest : ::testing::Test {
  void SetUp() override {
    // The process id and the test's name keep runs that share the temp folder apart; what an
    // earlier run left under the same name is removed first.
    dir = fs::temp_directory_path() / ("ht_settings_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "settings.cfg";
  }
  // Not part of SetUp, so that a test can still write the file or set the screen before the
  // settings are read.
  SettingsData* start() {
    install_core_services(tree, {file});
    return tree.get_root()->get_node<SettingsData>("SettingsData");
  }
  fs::path dir, file;
  SceneTree tree;
};
}  // namespace

TEST_F(SettingsTest, FirstStartWritesVideoAndGameplayDefaultsOnly) {
  // Must come before start: the default resolution follows the screen size, here 1920x1080.
  os::set_screen_size({1920, 1080});
  LogCapture logs;
  SettingsData* s = start();
  ASSERT_TRUE(s);
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(file.string()), ConfigFile::Status::OK);
  EXPECT_EQ(cfg.get_value("video", "show_fps"), Variant(false));
  EXPECT_EQ(cfg.get_value("video", "resolution"), Variant("1920x1080"));
  EXPECT_EQ(cfg.get_value("gameplay", "high_quality_grass"), Variant(false));
  EXPECT_EQ(cfg.get_value("gameplay", "particle_effects"), Variant(true));
  EXPECT_EQ(cfg.get_value("gameplay", "zoom_1_permitido"), Variant(false));
  EXPECT_EQ(cfg.get_value("gameplay", "window_lights_enabled"), Variant(false));
  // Looks and name are not defaults to be written; their sections appear once something is saved
  // in them.
  EXPECT_FALSE(cfg.has_section("appearance"));
  EXPECT_FALSE(cfg.has_section("profile"));
  EXPECT_TRUE(logs.contains("SettingsData carregado."));
  EXPECT_TRUE(logs.contains("Resolução inicial aplicada: 1920x1080"));
  EXPECT_EQ(os::get_window_config().content_size, Vector2i(1920, 1080));
}

TEST_F(SettingsTest, SmallScreenDefaultsTo720AndUserValuesSurviveRestarts) {
  os::set_screen_size({1366, 768});
  {
    ConfigFile cfg;
    // A file with just one key: start must fill in the missing ones, such as the resolution, and
    // leave this one true.
    cfg.set_value("gameplay", "high_quality_grass", true);
    ASSERT_EQ(cfg.save(file.string()), ConfigFile::Status::OK);
  }
  SettingsData* s = start();
  EXPECT_EQ(s->load_setting("video", "resolution"), Variant("1280x720"));
  EXPECT_EQ(s->load_setting("gameplay", "high_quality_grass"), Variant(true));
  EXPECT_EQ(os::get_window_config().stretch, os::WindowConfig::Stretch::VIEWPORT);
  // The screen size is process-wide, and ResolutionsColoursAndNames expects 1920x1080 without
  // setting it.
  os::set_screen_size({1920, 1080});
}

TEST_F(SettingsTest, ResolutionsColoursAndNames) {
  SettingsData* s = start();
  std::vector<Vector2i> sizes;
  s->resolution_changed.connect([&](Vector2i v) { sizes.push_back(v); });
  {
    LogCapture logs;
    s->save_resolution("800x600");
    EXPECT_TRUE(logs.contains("Resolução não suportada: 800x600"));
  }
  EXPECT_EQ(s->load_resolution(), "1920x1080");
  // A refused resolution is neither stored nor announced.
  EXPECT_TRUE(sizes.empty());
  s->save_resolution("1280x720");
  EXPECT_EQ(sizes, (std::vector<Vector2i>{{1280, 720}}));
  EXPECT_EQ(s->load_resolution(), "1280x720");

  EXPECT_EQ(s->load_player_color(Color(0, 0, 1, 1)), Color(0, 0, 1, 1));
  s->save_setting("appearance", "player_color", "");
  EXPECT_EQ(s->load_player_color(Color(0, 0, 1, 1)), Color(0, 0, 1, 1));
  s->save_player_color(Color(1, 0, 0, 1));
  // Stored as hex digits in the order red, green, blue, alpha.
  EXPECT_EQ(s->load_setting("appearance", "player_color"), Variant("ff0000ff"));
  EXPECT_EQ(s->load_player_color(), Color(1, 0, 0, 1));

  // Only the red part is stored, so green and blue must come from the default hair colour, 0.25
  // and 0.1.
  s->save_setting("appearance", "hair_color_r", 0.9);
  Color hair = s->load_hair_color();
  EXPECT_FLOAT_EQ(hair.r, 0.9f);
  EXPECT_FLOAT_EQ(hair.g, 0.25f);
  EXPECT_FLOAT_EQ(hair.b, 0.1f);
  s->save_username("Ana");
  EXPECT_EQ(s->load_username(), "Ana");
  EXPECT_FALSE(s->is_mobile());
}

TEST_F(SettingsTest, UnreadableFileIsBackedUpBeforeASave) {
  {
    std::ofstream(file) << "[video]\nshow_fps=true\ngarbage line\n";
  }
  SettingsData s(file);
  // One bad line makes the whole file unreadable, so even the well-formed show_fps above it is not
  // used.
  EXPECT_EQ(s.load_setting("video", "show_fps", 7), Variant(7));  // unreadable: the fallback
  LogCapture logs;
  ASSERT_TRUE(s.save_setting("profile", "username", "Bo"));
  EXPECT_TRUE(logs.contains("Criando novo arquivo de configurações."));
  std::ifstream bak(file.string() + ".bak");
  std::string old((std::istreambuf_iterator<char>(bak)), std::istreambuf_iterator<char>());
  // The backup must hold the old text, since the save replaces the file with a new one.
  EXPECT_NE(old.find("garbage line"), std::string::npos);
  EXPECT_EQ(s.load_username(), "Bo");
}

namespace {
// Writes go through "<file>.tmp": a folder there makes every write fail,
// also for root, while the file stays readable.
void block_writes(const fs::path& file) { fs::create_directories(fs::path(file.string() + ".tmp")); }
}  // namespace

TEST_F(SettingsTest, AColourIsOneWriteOfThreePartsAndAFailedWriteKeepsTheOldOne) {
  SettingsData* s = start();
  {
    LogCapture logs;
    ASSERT_TRUE(s->save_hair_color(Color(0.7f, 0.25f, 0.1f, 0.5f)));
    // One log line for three keys shows that the parts go out in a single write, so a failure
    // cannot leave a mix of two colours.
    EXPECT_EQ(logs.count("Configuração salva:"), 1u);
  }
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(file.string()), ConfigFile::Status::OK);
  EXPECT_NEAR(cfg.get_value("appearance", "hair_color_r").as_float(), 0.7, 1e-6);
  EXPECT_NEAR(cfg.get_value("appearance", "hair_color_g").as_float(), 0.25, 1e-6);
  EXPECT_NEAR(cfg.get_value("appearance", "hair_color_b").as_float(), 0.1, 1e-6);
  // Alpha is not stored: the 0.5 passed in is lost and the colour reads back opaque.
  EXPECT_FALSE(cfg.has_section_key("appearance", "hair_color_a"));
  EXPECT_EQ(s->load_hair_color().a, 1.0f);

  // Blocked only after a good save, so that there is an old colour to keep.
  block_writes(file);
  LogCapture logs;
  EXPECT_FALSE(s->save_hair_color(Color(0.1f, 0.9f, 0.9f, 1)));
  EXPECT_TRUE(logs.contains("Erro ao salvar configurações"));
  Color kept = s->load_hair_color();
  EXPECT_NEAR(kept.r, 0.7f, 1e-6);
  EXPECT_NEAR(kept.g, 0.25f, 1e-6);
  EXPECT_NEAR(kept.b, 0.1f, 1e-6);
}

TEST_F(SettingsTest, HandEditedValuesOfTheWrongKindReadAsTheDefaultLoggedOnce) {
  {
    // Each value parses but does not fit its setting: text for a flag, a number for the
    // resolution, and colour parts that are text, out of range or not a number.
    std::ofstream(file) << "[video]\nshow_fps=\"yes\"\nresolution=1280\n"
                           "[appearance]\nskin_color_r=\"pink\"\nskin_color_g=7.5\nskin_color_b=-2\n"
                           "hair_color_r=nan\nhair_color_g=1\n";
  }
  SettingsData s(file);
  LogCapture logs;
  EXPECT_EQ(s.load_setting("video", "show_fps", false), Variant(false));
  EXPECT_EQ(s.load_setting("video", "show_fps", false), Variant(false));
  // Both reads fall back to false, but the second one adds no log line.
  EXPECT_EQ(logs.count("video/show_fps"), 1u);
  EXPECT_EQ(s.load_resolution(), "1920x1080");
  // Without a default there is nothing to compare with: the value as stored.
  EXPECT_EQ(s.load_setting("video", "show_fps"), Variant("yes"));
  // Colour parts: not a number falls back, out of range is held to 0..1.
  Color skin = s.load_skin_color(Color(0.3f, 0.3f, 0.3f, 1));
  EXPECT_FLOAT_EQ(skin.r, 0.3f);
  EXPECT_FLOAT_EQ(skin.g, 1.0f);
  EXPECT_FLOAT_EQ(skin.b, 0.0f);
  // Red is nan and takes the 0.4 given here; green is the whole number 1, which counts as a valid
  // part.
  Color hair = s.load_hair_color(Color(0.4f, 0.25f, 0.1f, 1));
  EXPECT_FLOAT_EQ(hair.r, 0.4f);
  EXPECT_FLOAT_EQ(hair.g, 1.0f);
  // A colour that is not one is not stored as one either.
  ASSERT_TRUE(s.save_skin_color(Color(std::nanf(""), 2.0f, -1.0f, 1)));
  Color saved = s.load_skin_color();
  // Not a number is stored as 0, 2 is held to 1 and -1 to 0.
  EXPECT_EQ(saved, Color(0, 1, 0, 1));
}
