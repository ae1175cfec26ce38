#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
#include "engine/ui/base_button.h"
#include "engine/ui/gui_manager.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/ui/lobby_ui_scenes.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_scenes.h"

namespace menu_test {

// The front end's scenes over the lobby's placeholders, registered once per process.
inline void register_scenes() {
  static bool done = [] {
    game::register_menu_scenes(engine::content());
    game::register_lobby_ui_scenes(engine::content());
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

// A tree with the core services over a settings file of its own (a fresh
// one, or a folder in its place: a file that can be neither read nor
// written), for the screens the main menu opens.
struct ServicesTree {
  explicit ServicesTree(const std::string& tag, bool unreadable = false) {
    register_scenes();
    engine::content().install(tree);
    auto dir = std::filesystem::temp_directory_path() / ("ht_menu_" + std::to_string(::getpid()) + "_" + tag);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    file = dir / "settings.cfg";
    if (unreadable) std::filesystem::create_directories(file);
    game::install_core_services(tree, {file});
  }
  game::SettingsData* settings() const {
    return tree.get_root()->get_node<game::SettingsData>("SettingsData");
  }
  // Writes go through "<file>.tmp": a folder there makes them fail, also
  // for root, while the file stays readable.
  void block_writes() const { std::filesystem::create_directories(file.string() + ".tmp"); }
  template <class T>
  T* open(const char* path) {
    auto made = tree.instantiate(path);
    T* screen = dynamic_cast<T*>(made.get());
    tree.get_root()->add_child_node(std::move(made));
    tree.advance_frames(1);
    return screen;
  }
  mutable engine::SceneTree tree;
  std::filesystem::path file;
};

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
