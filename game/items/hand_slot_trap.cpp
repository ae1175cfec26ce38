// The hand's trap: at the end of the trap item's timed use the trap goes to
// the cell under the survivor's feet, by the host's word.
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/trap_road.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_record.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

bool HandSlot::place_bear_trap(const std::string& path) {
  Player* player = get_player();
  if (!player) return false;
  const ItemCatalogue& cat = ItemCatalogue::get();
  if (!cat.is_consumable_item(path) || cat.is_medical_item(path)) {
    print_error("[Trap] Erro: item_path não encontrado em consumable_items");
    return false;
  }
  if (!cat.is_trap_item(path)) return false;
  // The hands exist only on their survivor's own peer.
  if (!player->is_multiplayer_authority()) {
    print_warning("[Trap] Este peer não controla o jogador da mão: nada colocado");
    return false;
  }
  PlayerBody* body = player->player_body;
  if (!body) {
    print_error("[Trap] Erro: player_body não encontrado");
    return false;
  }
  Node* first = get_tree()->get_first_node_in_group("floor_object_layer");
  if (!first) {
    print_error("[Trap] Erro: nenhuma camada de tiles no grupo floor_object_layer");
    return false;
  }
  auto* layer = dynamic_cast<TileMapLayer*>(first);
  if (!layer) {
    print_error("[Trap] Erro: object_layer inválido");
    return false;
  }
  bool ok = true;
  Vector2 foot = layer->to_local(body->get_global_position() + FOOT_OFFSET, &ok);
  if (!ok) {
    print_error("[Trap] Erro: object_layer inválido");
    return false;
  }
  Vector2i cell = layer->local_to_map(foot);
  if (int source = layer->get_cell_source_id(cell); source != -1) {
    print("[Trap] Já existe um objeto na célula: {} | Source ID: {}", cell.to_string(), source);
    return false;
  }
  auto* road = dynamic_cast<TrapRoad*>(get_tree()->get_first_node_in_group("World"));
  if (!road) {
    print_error("[Trap] Erro: World não encontrado");
    return false;
  }
  Dictionary item = ItemRecord::make(path, Variant(get_durability_text()), int64_t(1), 0, true, item_color);
  // The road keeps the item until the host's verdict: it leaves the hand now
  // and comes back if the host refuses the cell.
  if (!road->place_bear_trap(cell, item)) {
    print_warning("[Trap] Célula {}: sem host para decidir agora; a armadilha fica na mão", cell.to_string());
    return false;
  }
  spend_one();
  update_total_weight();
  return true;
}

void HandSlot::_rpc_place_bear_trap(std::string texture_path) {
  // Only the survivor's own peer has its hands, so no peer places for another.
  print_warning("[Trap] _rpc_place_bear_trap de {} recusado: só o dono da mão coloca armadilhas",
                get_multiplayer()->get_remote_sender_id());
}

}  // namespace game
