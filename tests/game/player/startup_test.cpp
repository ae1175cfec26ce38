/*
 * Checks how a survivor's scene starts up on a dedicated server, and how its name tag and blood
 * overlay follow its data. Both tests install the core services first and set name and owner or
 * colour while the built scene is still outside the tree, so that its startup already finds them.
 */
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/label.h"
#include "engine/core/timer.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"
#include "game/player/tile_vision_system.h"
#include "game/player/vision_system.h"
#include "tests/game/player/player_fixture.h"

using namespace game;

TEST(PlayerStartup, DedicatedServerFreesOnlyTheHostsOwnCopy) {
  struct Case {
    const char* name;
    int authority;
    bool kept;
  } cases[] = {{"1", 1, false}, {"ORV OFFICIAL", 1, false}, {"5", 5, true}};
  for (const Case& c : cases) {
    engine::SceneTree tree;
    install_core_services(tree, {player_test::temp_settings("server")});
    tree.get_root()->get_node<GameMode>("GameMode")->is_server = true;
    tree.get_root()->create_child<LobbySystem>()->host_peer_id = 1;
    auto p = build_player_scene();
    p->set_name(c.name);
    p->set_multiplayer_authority(c.authority);
    tree.get_root()->add_child(std::move(p));
    tree.advance_frames(2);
    // Looked up again by name because the copy may have been freed; null means it was.
    Player* kept = tree.get_root()->get_node<Player>(c.name);
    EXPECT_EQ(kept != nullptr, c.kept) << c.name;
    // A kept copy has no presentation of its own but runs its fast tick.
    if (kept) {
      EXPECT_FALSE(kept->get_node<engine::Timer>("timers/fast_update")->is_stopped());
      // A server sees nothing: its copies' vision stays idle.
      EXPECT_FALSE(kept->vision_system->is_set_up());
      // No wall layer is registered, so a tile vision that had started would still be retrying
      // after two frames.
      EXPECT_FALSE(kept->tile_vision_system->is_retrying());
    }
  }
}

TEST(PlayerStartup, NameTagAndBloodOverlay) {
  engine::SceneTree tree;
  install_core_services(tree, {player_test::temp_settings("tag")});
  auto made = build_player_scene();
  made->set_name("1");
  made->set_player_name("Alice");
  made->set_player_color(engine::Color(1, 0, 0, 1));
  Player* p = tree.get_root()->add_child(std::move(made));
  tree.advance_frames(1);
  auto* tag = p->get_node<engine::Label>("body/progress_bar/name_tag_label");
  EXPECT_EQ(tag->get_text(), "Alice");
  EXPECT_FLOAT_EQ(tag->get_font_color().g, 0.0f);
  auto* overlay = p->get_node<engine::CanvasItem>("ui/blood");
  p->set_blood(100);  // the same value changes nothing
  EXPECT_FALSE(overlay->is_visible());
  // The limit is strict: 84.9 shows the overlay, 85 hides it.
  p->set_blood(84.9f);
  EXPECT_TRUE(overlay->is_visible());
  p->set_blood(85);
  EXPECT_FALSE(overlay->is_visible());
  // Writing the field alone is not relied on to refresh the overlay; the changed blood value does
  // that, and at 86 only the drunkenness can make it show.
  p->drunk_value = 6;
  p->set_blood(86);
  EXPECT_TRUE(overlay->is_visible());
}

