#pragma once

#include <string>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
#include "engine/ui/base_button.h"
#include "engine/ui/gui_manager.h"
#include "game/lobby/lobby_services.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_scenes.h"

namespace menu_test {

// The front end's scenes over the lobby's placeholders, registered once per process.
inline void register_scenes() {
  static bool done = [] {
    game::register_menu_scenes(engine::content());
    game::register_lobby_scenes(engine::content());
    return true;
  }();
  (void)done;
}

inline void press(engine::SceneTree& tree, engine::Vector2 at, bool down) {
  engine::InputEventMouseButton e(engine::MouseButton::LEFT, down, at);
  tree.push_input(e);
}

inline void move(engine::SceneTree& tree, engine::Vector2 at, engine::Vector2 from) {
  engine::InputEventMouseMotion e;
  e.position = at;
  e.relative = at - from;
  e.button_mask = 1;
  tree.push_input(e);
}

inline void click(engine::SceneTree& tree, engine::Vector2 at) {
  press(tree, at, true);
  press(tree, at, false);
}

inline engine::Vector2 centre_of(const engine::Control* c) { return c->get_global_rect().get_center(); }

// A tree running the main menu scene, as the game starts it.
struct MenuTree {
  MenuTree() {
    register_scenes();
    engine::content().install(tree);
    tree.change_scene_to_file(game::MainMenu::SCENE);
    tree.advance_frames(1);
  }
  game::MainMenu* menu() const { return dynamic_cast<game::MainMenu*>(tree.get_current_scene()); }
  engine::BaseButton* button(const char* name) const {
    return dynamic_cast<engine::BaseButton*>(menu()->find_child(name, true));
  }
  std::string centre_name() const {
    auto* c = menu()->get_current_center();
    return c ? c->get_name() : "";
  }
  // Past the wait, the fade-in, the pause and the entry (5.45 s).
  void until_interactive() {
    for (int i = 0; i < 600 && !menu()->can_interact; ++i) tree.advance_frames(1);
  }
  mutable engine::SceneTree tree;
};

}  // namespace menu_test
