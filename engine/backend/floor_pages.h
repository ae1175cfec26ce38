#pragma once

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/canvas/draw_list.h"
#include "engine/core/math.h"

namespace engine {

// A floor of opaque diamonds (QuadBatch::diamonds) shown at whole-pixel
// offsets has the same pixels every frame until its batches change, yet
// costs two small triangles a tile, and the software renderer pays for
// each one: in setup, and in the half-covered pixel blocks along every
// slanted edge. So such a floor is drawn once into square pages of its
// item's space, kept in a few atlas textures, and a frame shows one
// rectangle a page: the same pixels for a fraction of the work.
class FloorPages {
 public:
  // One batch of the floor: its diamonds are drawn with `texture`, whose
  // image is at `revision`; `bounds` holds its quads (item space), and the
  // diamonds of those in view cover `shown_area` pixels.
  struct Source {
    std::shared_ptr<const QuadBatch> batch;
    const sf::Texture* texture = nullptr;
    uint64_t revision = 0;
    Rect2 bounds;
    float shown_area = 0;
  };
  // A page to show: `dest` (item space) takes the atlas pixels from
  // `source` on; opaque when a diamond covers every pixel of it.
  struct Shown {
    const sf::Texture* atlas = nullptr;
    Rect2 dest;
    sf::Vector2f source;
    bool opaque = false;
  };

  // Pages and atlases are square, `page` and `atlas` pixels a side; at
  // most `max_atlases` atlases are made. The defaults hold the pages of a
  // few full floors on a large screen.
  explicit FloorPages(int page = 256, int atlas = 2048, int max_atlases = 6);
  ~FloorPages();
  FloorPages(const FloorPages&) = delete;
  FloorPages& operator=(const FloorPages&) = delete;

  // The pages of `owner`'s floor, made of `sources` in drawing order, that
  // meet `visible` (item space). Pages missing or out of date are drawn
  // first. False, with `out` empty, when the atlases cannot hold them all,
  // or when the diamonds in view would not fill half of what of the pages
  // is in view: a few tiles cost less drawn as they are than pages blended
  // over the screen.
  bool show(const void* owner, const std::vector<Source>& sources, const Rect2& visible,
            std::vector<Shown>& out);
  // A new frame: pages not shown in it may give their place to others.
  void next_frame() { ++frame_; }
  int get_page_size() const { return page_; }
  // Pages drawn so far (made or brought up to date).
  uint64_t get_pages_drawn() const { return pages_drawn_; }

 private:
  struct Key {
    const void* owner = nullptr;
    int x = 0, y = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Page {
    // What the page was drawn from; holding the batches keeps their
    // addresses from being reused by new ones.
    std::vector<std::shared_ptr<const QuadBatch>> batches;
    std::vector<uint64_t> revisions;
    int slot = -1;
    bool opaque = false;
    uint64_t shown = 0;  // frame
  };
  struct Slot {
    bool taken = false;
    Key key;
  };
  int take_slot();
  sf::Vector2f slot_origin(int slot) const;
  void draw_page(const Key& key, Page& page, const std::vector<const Source*>& in);

  int page_, atlas_, max_atlases_, per_row_, per_atlas_;
  uint64_t pages_drawn_ = 0;
  std::vector<std::unique_ptr<sf::RenderTexture>> atlases_;
  std::vector<Slot> slots_;
  std::unordered_map<Key, Page, KeyHash> pages_;
  uint64_t frame_ = 1;
  std::vector<sf::Vertex> tris_, scratch_;
  std::vector<uint8_t> cover_;
};

}  // namespace engine
