/*
 * Builds the town once in _ready, then only moves it in and out of the tree. Every frame _process
 * works out whether the town should be away and compares that with parked_, so step_out and
 * step_in run on a change only. Ownership passes between the tree and parked_, while town_ and
 * chunk_ keep pointing at the same nodes.
 */
#include "game/menu/background/menu_background.h"

#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/game_mode.h"
#include "game/menu/background/menu_chicken.h"
#include "game/menu/background/menu_door.h"
#include "game/menu/background/menu_zombie.h"
#include "game/world/chunk.h"
#include "game/world/chunk_map_loader.h"
#include "game/core/screen_notifier.h"

namespace game {
using namespace engine;

MenuBackground::MenuBackground() : Node2D("background") { add_to_group("main_menu"); }

void MenuBackground::register_scenes(ContentLibrary& lib) {
  lib.register_scene(MenuChicken::SCENE, [] { return std::unique_ptr<Node>(MenuChicken::build()); });
  lib.register_scene(MenuDoor::SCENE, [] { return std::unique_ptr<Node>(MenuDoor::build()); });
  lib.register_scene(MenuZombie::SCENE, [] { return std::unique_ptr<Node>(MenuZombie::build()); });
  lib.register_scene(SCENE, [] { return std::unique_ptr<Node>(std::make_unique<MenuBackground>()); });
}

void MenuBackground::_ready() {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  if (mode && mode->is_server) {
    // Both early exits switch processing off, since without a town there is nothing to park or
    // bring back.
    set_process(false);
    return;
  }
  auto chunk = ChunkMapLoader::build(CHUNK_MAP);
  if (!chunk) {
    print_warning("[MenuBackground] no town behind the menu: {} did not load", CHUNK_MAP);
    set_process(false);
    return;
  }
  town_ = create_child<Node2D>("town");
  chunk->set_position(CHUNK_POSITION);
  chunk_ = town_->add_child(std::move(chunk));
  // The map's camera marker says where the menu looks.
  Vector2 look = CHUNK_POSITION;
  // A marker that is missing or is no Node2D leaves the view on the chunk's own position.
  if (Node* marker = chunk_->find_child("camera", true))
    if (auto* m = dynamic_cast<Node2D*>(marker)) look = m->get_global_position();
  // step_in looks this camera up by its name, directly under town_.
  auto* camera = town_->create_child<Camera2D>("camera");
  camera->set_global_position(look);
  camera->set_zoom(Vector2(CAMERA_ZOOM, CAMERA_ZOOM));
  camera->set_enabled(true);
  camera->make_current();
}

void MenuBackground::_process(double) {
  SceneTree* tree = get_tree();
  bool away = tree->get_node_count_in_group("World") > 0 || tree->get_node_count_in_group("world") > 0;
  // The lobby screens draw in the world's canvas, which the town's camera
  // would carry off: while the multiplayer overlay is open the town waits.
  if (!away)
    if (Node* menu = get_parent())
      for (Node* c : menu->get_children()) away = away || c->is_class("MultiplayerOverlay");
  if (away && !parked_) step_out();
  if (!away && parked_) step_in();
}

void MenuBackground::step_out() {
  if (!town_) return;
  // A non-null parked_ is the mark of being stepped out; town_ stays set so that get_town still
  // answers.
  parked_ = remove_child(town_);
}

void MenuBackground::step_in() {
  // The move leaves parked_ null, which _process reads as "in the tree". The cast holds because
  // step_out puts nothing but town_ there.
  town_ = static_cast<Node2D*>(add_child_node(std::move(parked_)));
  if (auto* camera = town_->get_node<Camera2D>("camera")) camera->make_current();
  // On screen again: the chunk shows itself as a chunk coming into view does.
  if (ScreenNotifier* n = chunk_ ? chunk_->get_notifier() : nullptr; n && n->is_in_view())
    (void)chunk_->on_screen_entered();
}

}  // namespace game
