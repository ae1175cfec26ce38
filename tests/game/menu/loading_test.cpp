#include <gtest/gtest.h>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/log.h"
#include "engine/ui/control.h"
#include "engine/ui/range.h"
#include "game/menu/global_loading.h"
#include "game/menu/loading_screen.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
struct LoadingTree : MenuTree {
  LoadingTree() {
    install_menu_services(tree);
    loading = get_global_loading(tree.get_root());
  }
  LoadingScreen* screen() const { return loading->get_loading_instance(); }
  bool menu_shown() const {
    auto* carousel = dynamic_cast<CanvasLayer*>(menu()->get_node_or_null("carousel"));
    return carousel && carousel->is_visible();
  }
  // Seconds until the screen is hidden again (at most `limit`).
  double run_until_hidden(double limit) {
    double t = 0;
    while (t < limit && screen()->is_visible()) {
      tree.advance_frames(1);
      t += SceneTree::PHYSICS_STEP;
    }
    return t;
  }
  GlobalLoading* loading = nullptr;
};
}  // namespace

TEST(Loading, WithoutAChunkTotalItEndsByItsOwnProgressAndHidesTheMenuOnce) {
  LoadingTree t;
  ASSERT_TRUE(t.loading);
  // LobbySystem starts it by name.
  ASSERT_TRUE(t.loading->has_method("start_loading"));
  LogCapture logs;
  t.loading->call("start_loading");
  LoadingScreen* s = t.screen();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->get_parent(), t.tree.get_root());
  EXPECT_TRUE(s->is_visible());
  EXPECT_TRUE(t.menu_shown());
  double hidden_at = -1, finished_at = -1, time = 0;
  while (time < 20 && s->is_visible()) {
    t.tree.advance_frames(1);
    time += SceneTree::PHYSICS_STEP;
    if (hidden_at < 0 && !t.menu_shown()) hidden_at = time;
    if (finished_at < 0 && s->_finished) finished_at = time;
  }
  // About 3.6 s to 85, about 5.1 s to 100, then 0.6 s of bar and 2 s of fade.
  EXPECT_GT(hidden_at, 2.8);
  EXPECT_LT(hidden_at, 4.8);
  EXPECT_GT(finished_at, 4.0);
  EXPECT_LT(finished_at, 7.0);
  EXPECT_NEAR(time - finished_at, 2.6, 0.1);
  EXPECT_FALSE(s->is_visible());
  EXPECT_DOUBLE_EQ(s->get_bar()->get_value(), 100.0);
  EXPECT_FLOAT_EQ(s->get_panel()->get_modulate().a, 1.0f);
  EXPECT_EQ(logs.count("Ocultando menu principal"), 1u);
  EXPECT_FALSE(logs.contains("Timeout do loading"));
  EXPECT_TRUE(logs.contains("Tela de loading ocultada"));
  // The menu's root stays visible so the world under its overlay shows.
  EXPECT_TRUE(t.menu()->is_visible());
}

TEST(Loading, AChunkTotalReachedEndsAtOnceAndAnUnreachedOneTimesOut) {
  {
    LoadingTree t;
    int finished = 0;
    t.loading->loading_finished.connect([&] { ++finished; });
    t.loading->notify_chunk_loaded();  // before any start: nothing
    t.loading->start_loading();
    t.loading->set_total_chunks(3);
    for (int i = 0; i < 3; ++i) t.loading->notify_chunk_loaded();
    t.loading->notify_chunk_loaded();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(t.screen()->_finished);
    EXPECT_NEAR(t.run_until_hidden(5), 2.6, 0.1);
    // Ended before 85: this screen never hid the menu.
    EXPECT_TRUE(t.menu_shown());
  }
  {
    LoadingTree t;
    LogCapture logs;
    t.loading->start_loading();
    t.loading->set_total_chunks(3);
    t.tree.advance(14.9);
    EXPECT_FALSE(t.screen()->_finished);
    EXPECT_DOUBLE_EQ(t.screen()->fake_progress, 100.0);
    t.tree.advance(0.2);
    EXPECT_TRUE(t.screen()->_finished);
    EXPECT_TRUE(logs.contains("⚠️ Timeout do loading atingido – forçando finalização."));
  }
}

TEST(Loading, ASecondStartReusesTheScreenFromZero) {
  LoadingTree t;
  t.loading->start_loading();
  LoadingScreen* first = t.screen();
  t.tree.advance(2.0);
  EXPECT_GT(first->fake_progress, 30.0);
  t.loading->start_loading();
  EXPECT_EQ(t.screen(), first);
  EXPECT_DOUBLE_EQ(first->fake_progress, 0.0);
  size_t screens = 0;
  for (Node* n : t.tree.get_root()->get_children()) screens += dynamic_cast<LoadingScreen*>(n) != nullptr;
  EXPECT_EQ(screens, 1u);
  // hide_loading_screen fades at once, without completing the bar.
  t.loading->hide_loading_screen();
  EXPECT_LT(t.run_until_hidden(5), 2.1);
  EXPECT_FALSE(first->_finished);
}

TEST(Loading, AMenuThatReplacedTheMatchIsNotHidden) {
  LoadingTree t;
  t.loading->start_loading();
  t.tree.advance(1.0);
  // The match broke early: an error screen, then a fresh menu, before 85.
  t.tree.change_scene_to_file("menu/ERROR/connection_lost");
  t.tree.advance_frames(1);
  t.tree.change_scene_to_file(MainMenu::SCENE);
  t.tree.advance_frames(1);
  t.tree.advance(8.0);
  EXPECT_FALSE(t.screen()->is_visible());
  EXPECT_TRUE(t.menu_shown());
}

// A start during the last run's bar completion or its fade: that run's
// timers no longer finish, fill or hide the new one, which runs to its own end.
TEST(Loading, ARestartStopsTheEarlierRunsCompletionAndFade) {
  struct Case {
    const char* what;
    double after_finish;  // seconds from the end of the progress to the restart
  } cases[] = {{"during the fill", 0.3}, {"during the fade", 0.6 + 1.0}};
  for (const Case& c : cases) {
    LoadingTree t;
    t.loading->start_loading();
    t.loading->set_total_chunks(1);
    t.loading->notify_chunk_loaded();
    LoadingScreen* s = t.screen();
    ASSERT_TRUE(s->_finished) << c.what;
    t.tree.advance(c.after_finish);
    t.loading->start_loading();
    t.tree.advance(3.0);
    EXPECT_TRUE(s->is_visible()) << c.what;
    EXPECT_FALSE(s->_finished) << c.what;
    EXPECT_FLOAT_EQ(s->get_panel()->get_modulate().a, 1.0f) << c.what;
    EXPECT_NEAR(s->get_bar()->get_value(), s->fake_progress, 1e-9) << c.what;
    EXPECT_LT(s->fake_progress, 100.0) << c.what;
    // Its own end: about 5 s of progress, 0.6 s of bar, 2 s of fade.
    double rest = t.run_until_hidden(10);
    EXPECT_GT(3.0 + rest, 6.6) << c.what;
    EXPECT_LT(3.0 + rest, 10.0) << c.what;
    EXPECT_DOUBLE_EQ(s->get_bar()->get_value(), 100.0) << c.what;
  }
}
