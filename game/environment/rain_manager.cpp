/*
 * Keeps one rain switch and repeats it to each registered layer by a call by name, so a layer
 * needs no shared base class. A layer is told the current state as it registers and each later
 * setting through set_rain, which stores the state, tells the layers and then emits rain_toggled.
 */
#include "game/environment/rain_manager.h"

#include <algorithm>

#include "engine/core/log.h"

namespace game {
using namespace engine;

RainManager::RainManager() : Node("rain_manager") {}

void RainManager::_bind_members(ClassInfo& info) {
  info.bind_signal("rain_toggled", &RainManager::rain_toggled);
  info.bind_method("register_rain_layer", &RainManager::register_layer_id);
  info.bind_method("unregister_rain_layer", &RainManager::unregister_layer_id);
  info.bind_method("set_rain", &RainManager::set_rain);
  info.bind_method("toggle_rain", &RainManager::toggle_rain);
  info.bind_method("get_rain_state", &RainManager::get_rain_state);
}

void RainManager::_ready() {
  print("RainManager iniciado");
  rain_toggled.connect(this, [](bool on) { print("Chuva alterada: {}", on ? "ATIVADA" : "DESATIVADA"); });
}

void RainManager::tell(Node* layer, bool enabled) {
  if (layer && layer->has_method("set_rain_enabled")) layer->call("set_rain_enabled", {Variant(enabled)});
}

void RainManager::register_rain_layer(Node* layer) {
  if (!layer) return;
  // A second registration is dropped, so a layer is not told twice for one change.
  if (std::any_of(rain_layers.begin(), rain_layers.end(), [&](const Ref<Node>& l) { return l == layer; })) return;
  rain_layers.emplace_back(layer);
  print("Camada registrada no RainManager: {}", layer->get_name());
  tell(layer, is_raining);
}

void RainManager::unregister_rain_layer(Node* layer) {
  if (!layer) return;
  std::erase_if(rain_layers, [&](const Ref<Node>& l) { return l == layer; });
}

// An id that does not lead to a Node casts to null, which the call it is passed to ignores.
void RainManager::register_layer_id(ObjectID id) { register_rain_layer(dynamic_cast<Node*>(Object::from_id(id))); }

void RainManager::unregister_layer_id(ObjectID id) { unregister_rain_layer(dynamic_cast<Node*>(Object::from_id(id))); }

// The loop walks a copy, so a layer may register or unregister while it is being told. An
// unchanged value is still sent out.
void RainManager::set_rain(bool enabled) {
  is_raining = enabled;
  print("Chuva configurada para: {}", enabled ? "ATIVA" : "INATIVA");
  // Layers freed since they registered are skipped.
  for (const Ref<Node>& l : std::vector<Ref<Node>>(rain_layers)) tell(l.get(), enabled);
  rain_toggled.emit(enabled);
}

}  // namespace game
