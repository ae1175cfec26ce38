/*
 * Shows one of two lobby front ends and swaps it for the match root when the lobby system signals
 * that the client connection has started. The flag world_already_loaded_ admits one world at a
 * time; reset_game_world and leaving the tree both clear it. A close signal from the chosen front
 * end is passed on as this node's own.
 */
#include "game/lobby/multiplayer_overlay.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

void MultiplayerOverlay::_bind_members(ClassInfo& info) {
  info.bind_signal("multiplayer_closed", &MultiplayerOverlay::multiplayer_closed);
}

MultiplayerOverlay::MultiplayerOverlay() : Node2D("Main") {}

void MultiplayerOverlay::_ready() {
  Node* chosen = nullptr;
  // use_quick_connect must be set before the node enters the tree, because the front end that was
  // not chosen is freed here and cannot be switched to later.
  if (use_quick_connect) {
    if (Node* m = get_node_or_null("LobbyMenu")) m->queue_free();
    chosen = get_node_or_null("LobbyQuickConnect");
  } else {
    if (Node* q = get_node_or_null("LobbyQuickConnect")) q->queue_free();
    chosen = get_node_or_null("LobbyMenu");
  }
  if (auto* c = dynamic_cast<CanvasItem*>(chosen)) c->show();
  if (LobbySystem* lobby = get_lobby_system(this))
    started_ = lobby->signal_client_connection_started.connect(this, [this] { new_game_connection(); });
  // The signal is looked up by name through the class info, so neither front end's type is needed
  // here. The cast accepts a signal without arguments; one with another signature stays
  // unconnected.
  if (chosen && chosen->has_signal("multiplayer_closed_1")) {
    if (auto* info = chosen->get_class_info().find_signal("multiplayer_closed_1"))
      if (auto* sig = dynamic_cast<Signal<>*>(info->get(chosen)))
        sig->connect(this, [this] { multiplayer_closed.emit(); });
  }
}

void MultiplayerOverlay::new_game_connection() {
  if (world_already_loaded_) return;
  for (const char* name : {"LobbyMenu", "LobbyQuickConnect"})
    if (auto* c = dynamic_cast<CanvasItem*>(get_node_or_null(name))) c->hide();
  if (Node* old = current_world_.get()) old->queue_free();
  auto world = get_tree()->instantiate(WORLD_SCENE);
  // A failed load returns with the flag still false, so the next start signal tries again.
  if (!world) return;
  world->set_name("World");
  Node* w = add_child_node(std::move(world));
  move_child(w, 0);
  current_world_ = w;
  world_already_loaded_ = true;
}

void MultiplayerOverlay::reset_game_world() {
  if (Node* w = current_world_.get()) w->queue_free();
  current_world_.reset();
  world_already_loaded_ = false;
  for (const char* name : {use_quick_connect ? "LobbyQuickConnect" : "LobbyMenu"})
    if (auto* c = dynamic_cast<CanvasItem*>(get_node_or_null(name))) c->show();
}

void MultiplayerOverlay::_exit_tree() {
  if (Node* w = current_world_.get()) w->queue_free();
  current_world_.reset();
  world_already_loaded_ = false;
  if (LobbySystem* lobby = get_lobby_system(this)) lobby->signal_client_connection_started.disconnect(started_);
}

}  // namespace game
