#include <gtest/gtest.h>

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
    dir = fs::temp_directory_path() / ("ht_settings_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "settings.cfg";
  }
  SettingsData* start() {
    install_core_services(tree, {file});
    return tree.get_root()->get_node<SettingsData>("SettingsData");
  }
  fs::path dir, file;
  SceneTree tree;
};
}  // namespace

TEST_F(SettingsTest, FirstStartWritesVideoAndGameplayDefaultsOnly) {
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
    cfg.set_value("gameplay", "high_quality_grass", true);
    ASSERT_EQ(cfg.save(file.string()), ConfigFile::Status::OK);
  }
  SettingsData* s = start();
  EXPECT_EQ(s->load_setting("video", "resolution"), Variant("1280x720"));
  EXPECT_EQ(s->load_setting("gameplay", "high_quality_grass"), Variant(true));
  EXPECT_EQ(os::get_window_config().stretch, os::WindowConfig::Stretch::VIEWPORT);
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
  EXPECT_TRUE(sizes.empty());
  s->save_resolution("1280x720");
  EXPECT_EQ(sizes, (std::vector<Vector2i>{{1280, 720}}));
  EXPECT_EQ(s->load_resolution(), "1280x720");

  EXPECT_EQ(s->load_player_color(Color(0, 0, 1, 1)), Color(0, 0, 1, 1));
  s->save_setting("appearance", "player_color", "");
  EXPECT_EQ(s->load_player_color(Color(0, 0, 1, 1)), Color(0, 0, 1, 1));
  s->save_player_color(Color(1, 0, 0, 1));
  EXPECT_EQ(s->load_setting("appearance", "player_color"), Variant("ff0000ff"));
  EXPECT_EQ(s->load_player_color(), Color(1, 0, 0, 1));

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
  EXPECT_EQ(s.load_setting("video", "show_fps", 7), Variant(7));  // unreadable: the fallback
  LogCapture logs;
  ASSERT_TRUE(s.save_setting("profile", "username", "Bo"));
  EXPECT_TRUE(logs.contains("Criando novo arquivo de configurações."));
  std::ifstream bak(file.string() + ".bak");
  std::string old((std::istreambuf_iterator<char>(bak)), std::istreambuf_iterator<char>());
  EXPECT_NE(old.find("garbage line"), std::string::npos);
  EXPECT_EQ(s.load_username(), "Bo");
}
