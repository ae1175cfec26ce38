/*
 * Checks when the counter is visible and when it writes its label. Visibility is tried with a
 * stored setting, with a settings path that cannot be read, and with the counter's own flag and no
 * services at all. Services are installed before the counter is added, so the setting is there
 * when it joins the tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/text_label.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/tools/fps_counter.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {
// The process id keeps parallel runs apart and the tag keeps the cases apart. Whatever an earlier
// run left is deleted first, since a leftover settings file would spoil the first start.
fs::path temp_path(const char* tag) {
  fs::path dir = fs::temp_directory_path() / ("ht_fps_" + std::to_string(::getpid()) + tag);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

FpsCounter* add_counter(SceneTree& tree) {
  FpsCounter* c = tree.get_root()->add_child(FpsCounter::build());
  tree.advance_frames(1);
  return c;
}
}  // namespace

TEST(FpsCounter, FollowsTheStoredSettingAndShowsWithoutAReadableFile) {
  {
    // SettingsData writes "show_fps" false on a first start.
    SceneTree tree;
    install_core_services(tree, {temp_path("written") / "settings.cfg"});
    FpsCounter* c = add_counter(tree);
    EXPECT_FALSE(c->is_visible());
    EXPECT_EQ(tree.get_first_node_in_group("fps_counter"), c);
  }
  {
    // A folder where the file should be: nothing can be read or written.
    SceneTree tree;
    install_core_services(tree, {temp_path("unreadable")});
    EXPECT_TRUE(add_counter(tree)->is_visible());
  }
  {
    SceneTree tree;
    auto built = FpsCounter::build();
    built->mostrar_fps = false;
    FpsCounter* c = tree.get_root()->add_child(std::move(built));
    // No frame has run yet, so the flag must take effect while the counter is being added.
    EXPECT_FALSE(c->is_visible());
  }
}

TEST(FpsCounter, WritesTheRateOnlyWhileVisible) {
  SceneTree tree;
  FpsCounter* c = add_counter(tree);
  ASSERT_TRUE(c->is_visible());
  tree.advance(1.5);
  EXPECT_EQ(c->get_label()->get_text(), "FPS: 60");
  c->set_visible(false);
  // The counter never writes this word, so finding it again after 0.2 s proves that a hidden
  // counter leaves its label alone.
  c->get_label()->set_text("stale");
  tree.advance(0.2);
  EXPECT_EQ(c->get_label()->get_text(), "stale");
  c->set_visible(true);
  tree.advance_frames(1);
  EXPECT_EQ(c->get_label()->get_text(), "FPS: 60");
}

TEST(FpsCounter, AMissingLabelIsReportedAndNothingIsWritten) {
  SceneTree tree;
  LogCapture logs;
  // Made directly instead of through build(), so it has no label to find.
  FpsCounter* c = tree.get_root()->add_child(std::make_unique<FpsCounter>());
  tree.advance(0.5);
  EXPECT_TRUE(logs.contains("FPS COUNTER: não foi possível encontrar 'fps_label'."));
  EXPECT_EQ(c->get_label(), nullptr);
}
