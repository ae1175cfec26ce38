#pragma once

#include "engine/core/node.h"

namespace game {

class LoadingScreen;

// "/root/GlobalLoading": makes the loading screen once, under the root so it
// outlives scene changes, and starts it when a match starts. An optional
// chunk count can end a loading early; nothing in the game sets one.
class GlobalLoading : public engine::Node {
  HT_OBJECT(GlobalLoading, engine::Node)
 public:
  static constexpr const char* NODE_NAME = "GlobalLoading";
  GlobalLoading();
  static void _bind_members(engine::ClassInfo& info);

  void start_loading();
  void set_total_chunks(int64_t amount);
  void notify_chunk_loaded();
  void hide_loading_screen();

  engine::Signal<> loading_finished;

  LoadingScreen* get_loading_instance() const { return loading_instance_.get(); }
  int64_t _expected_chunks = 0;
  int64_t _loaded_chunks = 0;
  bool _loading_active = false;
  bool _loading_completed = false;

 private:
  void check_end();
  engine::Ref<LoadingScreen> loading_instance_;
};

GlobalLoading* get_global_loading(const engine::Node* any);

}  // namespace game
