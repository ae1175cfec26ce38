#pragma once

namespace engine {

class TileMapLayer;

// A service under the tree root that wants to know about tile layers (the
// physics space). Layers tell every root child that implements it when they
// enter or leave the tree; a listener created later finds the earlier ones
// through the layers' group.
class TileLayerListener {
 public:
  virtual ~TileLayerListener() = default;
  virtual void tile_layer_entered(TileMapLayer* layer) = 0;
  virtual void tile_layer_exited(TileMapLayer* layer) = 0;
  // The layer's global transform changed; told only once a listener asked
  // for it through the layer's _follow_global_transform.
  virtual void tile_layer_moved(TileMapLayer* layer) {}
};

}  // namespace engine
