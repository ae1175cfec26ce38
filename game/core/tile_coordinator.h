#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {
class TileMapLayer;
}

namespace game {

// The wall areas' votes on see-through cells, per layer and cell: which
// area votes and whether this peer's survivor is inside it. Shared by the
// coordinator and its older form.
namespace tile_votes {
using Votes = std::vector<std::pair<int64_t, bool>>;  // few areas a cell
struct LayerVotes {
  engine::Ref<engine::TileMapLayer> layer;
  std::unordered_map<engine::Vector2i, Votes> cells;
};
using Book = std::unordered_map<uint64_t, LayerVotes>;

// Sets or adds `area_id`'s vote among a cell's votes.
void set(Votes& v, int64_t area_id, bool inside);
// Drops `area_id`'s vote on one cell; a cell, then a layer, left without
// votes goes.
void remove(Book& book, int64_t area_id, uint64_t layer, engine::Vector2i cell);
// Drops `area_id`'s votes everywhere; `emptied` hears of each cell left
// without votes before it goes.
void remove_all(Book& book, int64_t area_id,
                const std::function<void(uint64_t, engine::Vector2i)>& emptied = {});
}  // namespace tile_votes

// "/root/TileCoordinator": which house wall cells are see-through. Every
// house's wall area votes for the cells it covers (inside: this peer's own
// survivor is in that house); a cell opens while any vote for it is true.
// Cells are switched nearest to the survivor first, one a frame, so walking
// into a large house spreads its hundreds of cells over as many frames.
//
// Alternatives come in pairs: 0 closed and 1 open; 1000 closed and 1001
// open (the mirrored walls). A cell moves within its pair.
//
// Layers are held weakly: votes and queued cells of a layer that was freed
// (its chunk, the whole match) are dropped when met and purged.
class TileCoordinator : public engine::Node {
  HT_OBJECT(TileCoordinator, engine::Node)
 public:
  static constexpr int BATCH_SIZE = 1;
  TileCoordinator() : Node("TileCoordinator") {}
  static void _bind_members(engine::ClassInfo& info);

  void set_vote(int64_t area_id, engine::TileMapLayer* layer, engine::Vector2i cell, bool player_inside);
  void remove_vote(int64_t area_id, engine::TileMapLayer* layer, engine::Vector2i cell);
  void remove_all_votes(int64_t area_id);

  // The alternative a cell holding `current` should show.
  static int desired_alternative(int current, bool inside);

  // --- what the tests and the benchmark read ---
  size_t pending_count() const { return queue_.size(); }
  size_t voted_cell_count() const;
  size_t voted_layer_count() const { return votes_.size(); }
  // Whether a cell has a vote at all, and how it resolves.
  bool has_votes(const engine::TileMapLayer* layer, engine::Vector2i cell) const;
  bool resolves_inside(const engine::TileMapLayer* layer, engine::Vector2i cell) const;

  void _ready() override;
  void _process(double delta) override;

 private:
  using Votes = tile_votes::Votes;
  using LayerVotes = tile_votes::LayerVotes;
  struct Key {
    uint64_t layer;
    engine::Vector2i cell;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.layer) ^ (std::hash<engine::Vector2i>()(k.cell) * 0x9E3779B97F4A7C15ull);
    }
  };
  // The layer is found again through its votes when the entry comes up:
  // a cell without votes needs nothing, and a freed layer's votes are dead.
  struct Entry {
    double distance;
    uint64_t seq;
    Key key;
  };
  struct Farther {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.distance != b.distance ? a.distance > b.distance : a.seq > b.seq;
    }
  };

  const Votes* find_votes(const engine::TileMapLayer* layer, engine::Vector2i cell) const;
  static bool any_inside(const Votes& v);
  bool needs_update(engine::TileMapLayer* layer, engine::Vector2i cell, const Votes& v) const;
  void enqueue(engine::TileMapLayer* layer, engine::Vector2i cell);
  engine::Vector2 survivor_position();
  void purge_dead_layers();

  tile_votes::Book votes_;
  std::priority_queue<Entry, std::vector<Entry>, Farther> queue_;
  std::unordered_set<Key, KeyHash> queued_;
  uint64_t seq_ = 0;
  // The survivor's place, looked up once a frame however many cells queue.
  uint64_t position_frame_ = UINT64_MAX;
  engine::Vector2 position_;
};

}  // namespace game
