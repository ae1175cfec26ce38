#pragma once

#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace game {

// A stand-alone registry of rain layers ("environment/rain_manager"): one
// switch for all of them. A registered layer that offers
// `set_rain_enabled`(bool) hears each change; nothing in the match uses it.
class RainManager : public engine::Node {
  HT_OBJECT(RainManager, engine::Node)
 public:
  static constexpr const char* SCENE = "environment/rain_manager";
  RainManager();
  static void _bind_members(engine::ClassInfo& info);

  std::vector<engine::Ref<engine::Node>> rain_layers;
  bool is_raining = true;
  engine::Signal<bool> rain_toggled;

  void register_rain_layer(engine::Node* layer);
  void unregister_rain_layer(engine::Node* layer);
  void set_rain(bool enabled);
  void toggle_rain() { set_rain(!is_raining); }
  bool get_rain_state() const { return is_raining; }
  void _ready() override;

 private:
  // The same, for a layer that names itself by id in a call by name.
  void register_layer_id(engine::ObjectID id);
  void unregister_layer_id(engine::ObjectID id);
  static void tell(engine::Node* layer, bool enabled);
};

}  // namespace game
