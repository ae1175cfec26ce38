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
  // `source` on; opaque when a diamond covers every pixel of it. `outline`
  // (convex, page pixels from dest's corner) holds every pixel a diamond
  // covers: the rest of the page is clear and need not be drawn.
  struct Shown {
    const sf::Texture* atlas = nullptr;
    Rect2 dest;
    sf::Vector2f source;
    bool opaque = false;
    const std::vector<sf::Vector2f>* outline = nullptr;
  };

  // Pages and atlases are square, `page` and `atlas` pixels a side; at
  // most `max_atlases` atlases are made, and at most `pages_per_frame`
  // pages drawn in one frame. The defaults hold the pages of a few full
  // floors on a large screen.
  explicit FloorPages(int page = 256, int atlas = 2048, int max_atlases = 6, int pages_per_frame = 8);
  ~FloorPages();
  FloorPages(const FloorPages&) = delete;
  FloorPages& operator=(const FloorPages&) = delete;

  // The pages of `owner`'s floor, made of `sources` in drawing order, that
  // meet `visible` (item space) go to `out`; the squares of those missing
  // or out of date go to `missing`, for the caller to draw as they are
  // (the same pixels). Those are made by draw_pages(), as many as a frame
  // has room for, and room left over goes to pages that meet `ahead`
  // (which holds `visible`) but not `visible`, so a floor moving into view
  // finds its pages made. False, with `out` and `missing` empty, when the
  // atlases cannot hold the pages in view, or when the diamonds in view
  // would not fill an eighth of those pages: a few tiles cost less drawn
  // as they are than pages kept for them.
  bool show(const void* owner, const std::vector<Source>& sources, const Rect2& visible, const Rect2& ahead,
            std::vector<Shown>& out, std::vector<Rect2>& missing);
  // Draws the pages show() asked for in this frame, into places no page
  // shown in it holds. Call it once every floor of the frame has been
  // through show(), before anything reads the atlases.
  void draw_pages();
  // Makes the first atlas and draws into it once with `texture` (nearest
  // sampling, as tiles have), so that the first pages of a game cost what
  // later ones do. For a loading screen, not a frame.
  void warm_up(const sf::Texture& texture);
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
    int slot = -1;  // none until first drawn
    bool opaque = false;
    std::vector<sf::Vector2f> outline;
    uint64_t shown = 0;   // frame
    uint64_t queued = 0;  // frame it was last asked for in
  };
  struct Job {
    Key key;
    std::vector<Source> in;
  };
  struct Slot {
    bool taken = false;
    Key key;
  };
  // A free slot, or the one of the page shown longest ago (never one shown
  // in this frame), or one in a new atlas; -1 when there is none.
  int take_slot();
  // A new atlas, its places free; false when there is no room or memory.
  bool add_atlas();
  // Slots free, or holding pages not shown in this frame.
  size_t slots_to_spare() const;
  sf::Vector2f slot_origin(int slot) const;
  void draw_page(const Key& key, Page& page, const std::vector<Source>& in);
  // A convex outline (page pixels) holding every point that row_lo_ and
  // row_hi_ bound by rows; the whole page when `full`.
  void outline_of_rows(bool full, std::vector<sf::Vector2f>& out);

  int page_, atlas_, max_atlases_, per_row_, per_atlas_, pages_per_frame_;
  uint64_t pages_drawn_ = 0;
  std::vector<std::unique_ptr<sf::RenderTexture>> atlases_;
  std::vector<Slot> slots_;
  std::unordered_map<Key, Page, KeyHash> pages_;
  std::vector<Job> queue_;
  uint64_t frame_ = 1;
  std::vector<sf::Vertex> tris_, scratch_;
  std::vector<uint8_t> cover_;
  std::vector<float> row_lo_, row_hi_;  // by row of the page: x bounds
  std::vector<sf::Vector2f> points_;
};

}  // namespace engine
