#pragma once

namespace engine {

class TileSet;

// A source of tiles in a tile set: an atlas or a collection of scenes.
class TileSetSource {
 public:
  enum class Kind { ATLAS, SCENES };
  virtual ~TileSetSource() = default;
  virtual Kind get_kind() const = 0;
  const TileSet* get_tile_set() const { return set_; }
  virtual void _set_tile_set(TileSet* set) { set_ = set; }

 protected:
  TileSet* set_ = nullptr;
};

}  // namespace engine
