/*
 * Starts a loading and counts its chunks. start_loading makes the screen if none is alive,
 * restarts it and clears the counters; the chunk calls then feed both this node's counters and the
 * screen's. check_end runs after each of these calls and emits loading_finished once the expected
 * number is reached.
 */
#include "game/menu/global_loading.h"

#include "engine/core/scene_tree.h"
#include "game/menu/loading_screen.h"

namespace game {
using namespace engine;

void GlobalLoading::_bind_members(ClassInfo& info) {
  // LobbySystem starts the loading by name when a match starts.
  info.bind_method("start_loading", &GlobalLoading::start_loading);
  info.bind_method("set_total_chunks", &GlobalLoading::set_total_chunks);
  info.bind_method("notify_chunk_loaded", &GlobalLoading::notify_chunk_loaded);
  info.bind_method("hide_loading_screen", &GlobalLoading::hide_loading_screen);
  info.bind_signal("loading_finished", &GlobalLoading::loading_finished);
}

GlobalLoading::GlobalLoading() : Node(NODE_NAME) {}

void GlobalLoading::start_loading() {
  if (!loading_instance_) {
    std::unique_ptr<Node> made = get_tree()->instantiate(LoadingScreen::SCENE);
    auto* screen = dynamic_cast<LoadingScreen*>(made.get());
    // A scene that is missing or has another root type is replaced by a bare screen, which also
    // makes the static_cast below valid.
    if (!screen) made = std::make_unique<LoadingScreen>();
    loading_instance_ = static_cast<LoadingScreen*>(get_tree()->get_root()->add_child_node(std::move(made)));
  }
  loading_instance_->start_loading();
  _expected_chunks = 0;
  _loaded_chunks = 0;
  _loading_active = true;
  _loading_completed = false;
}

void GlobalLoading::set_total_chunks(int64_t amount) {
  _expected_chunks = amount;
  if (LoadingScreen* s = loading_instance_.get()) s->set_total_chunks(amount);
  check_end();
}

void GlobalLoading::notify_chunk_loaded() {
  if (!_loading_active) return;
  ++_loaded_chunks;
  if (LoadingScreen* s = loading_instance_.get()) s->notify_chunk_loaded();
  check_end();
}

void GlobalLoading::hide_loading_screen() {
  if (LoadingScreen* s = loading_instance_.get()) s->fade_out();
}

void GlobalLoading::check_end() {
  // A count of zero or less means none was set. With 3 expected, the third notify_chunk_loaded
  // gets past this line.
  if (_expected_chunks <= 0 || _loaded_chunks < _expected_chunks) return;
  _loading_active = false;
  _loading_completed = true;
  loading_finished.emit();
  // The screen counts the same chunks and may have finished already; its _finished flag then makes
  // this call do nothing.
  if (LoadingScreen* s = loading_instance_.get()) s->finish_loading();
}

GlobalLoading* get_global_loading(const Node* any) {
  if (!any || !any->get_tree()) return nullptr;
  return any->get_tree()->get_root()->get_node<GlobalLoading>(GlobalLoading::NODE_NAME);
}

}  // namespace game
