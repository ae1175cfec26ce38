#pragma once

#include <SFML/Graphics.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/clear_margins.h"
#include "engine/backend/floor_pages.h"
#include "engine/backend/shader_library.h"
#include "engine/canvas/canvas_frame.h"

namespace engine {

class Image;
class SceneTree;

// Draws a tree's canvas into an SFML target: layers below 0, the world
// (camera, tint, light pass, materials), then the layers above, each in
// the order the frame builder gave. Holds GPU copies of textures and the
// pages of floors drawn in earlier frames.
class CanvasRenderer {
 public:
  CanvasRenderer();
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  void render(SceneTree& tree, sf::RenderTarget& target);
  // Renders off screen at `size` (the viewport follows it) for screenshots.
  std::shared_ptr<Image> render_to_image(SceneTree& tree, Vector2i size);
  ShaderLibrary& shaders() { return shaders_; }
  const CanvasFrame& last_frame() const { return frame_; }
  // Draw calls of the last frame (batches, texts, lights).
  int get_draw_calls() const { return draw_calls_; }
  // Wall time of the last render: building the frame from the tree, then
  // handing it to GL (the driver may fill pixels later, at present).
  double get_build_ms() const { return build_ms_; }
  double get_submit_ms() const { return submit_ms_; }

 private:
  struct Batch;
  struct TextureEntry;
  // The GPU copy of `t` (uploaded when missing or out of date); null for no
  // texture.
  TextureEntry* entry_for(const std::shared_ptr<const Texture>& t, bool nearest);
  const sf::Texture* texture_for(const std::shared_ptr<const Texture>& t, bool nearest);
  // Cuts a quad showing texels [u0, u1] x [v0, v1] (u0 > u1 when flipped) on
  // (x0, y0)-(x1, y1), a space that `m` takes to the target's pixels, to the
  // texels that show anything; false when none does. A quad whose cut might
  // not give the very same pixels stays whole.
  bool cut_clear_margins(TextureEntry* e, const sf::Transform& m, float& x0, float& y0, float& x1, float& y1,
                         float& u0, float& v0, float& u1, float& v1);
  // Items whose material is the vegetation's sway.
  static constexpr const char* SWAY_SHADER = "sway";
  static bool is_sway(const DrawItem& d);
  void draw_items(sf::RenderTarget& target, const std::vector<DrawItem>& items, const sf::Transform& view,
                  const Color& tint, bool world, const sf::FloatRect& cull);
  void draw_lights(sf::RenderTarget& target, uint32_t mask, const Color& tint, const sf::Transform& view);
  // Ends the run being built: it joins the batches waiting to be drawn.
  void flush(sf::RenderTarget& target);
  // Draws the waiting batches in their order.
  void draw_pending(sf::RenderTarget& target);
  // Points the lit shader at a light buffer.
  void use_light(const sf::Texture& light, sf::Vector2u target_size);
  void use_batch(sf::RenderTarget& target, const sf::Texture* t, bool opaque);
  // A world item that is an opaque diamond floor, shown through pages:
  // its batches, where its space lands, and the pages of this frame.
  struct PreparedFloor {
    std::vector<FloorPages::Source> sources;
    Vector2 origin;  // item space to the target's, snapped to whole pixels
    Rect2 visible;   // item space
    std::vector<FloorPages::Shown> shown;
    std::vector<Rect2> missing;
  };
  // False when `d` cannot be shown through pages.
  bool plan_floor(const DrawItem& d, const sf::Transform& view, const sf::View& target_view,
                  PreparedFloor& out);
  // Makes this frame's pages of every floor in the world.
  void prepare_floors(const sf::RenderTarget& target, const sf::Transform& view);
  // Shows the world's item `index` through its pages; false when it has
  // none and draws as usual.
  bool draw_floor_pages(sf::RenderTarget& target, size_t index, const Color& color);
  void emit_command(sf::RenderTarget& target, const DrawCommand& c, const DrawItem& item, const Color& color,
                    const sf::Transform& view, const sf::FloatRect& cull);

  struct TextureEntry {
    std::weak_ptr<const Texture> source;
    uint64_t revision = 0;
    sf::Texture gpu;
    std::shared_ptr<const Image> image;  // what was uploaded; null when nothing was
    ClearMargins margins;
  };
  std::unordered_map<const Texture*, std::unique_ptr<TextureEntry>> textures_;
  sf::Texture white_, default_light_;
  sf::Font font_regular_, font_bold_, font_fallback_;
  bool fonts_ok_ = false, fallback_ok_ = false;
  ShaderLibrary shaders_;
  std::unique_ptr<sf::Shader> lit_shader_, light_shader_;
  std::unordered_map<uint32_t, std::unique_ptr<sf::RenderTexture>> light_buffers_;
  CanvasFrame frame_;
  FloorPages floor_pages_;
  std::vector<PreparedFloor> floors_;
  size_t floor_count_ = 0;
  std::vector<int> floor_of_item_;  // index into floors_ by world item, or -1
  std::vector<sf::Vertex> page_tris_;

  // The batch being built: one texture, one shader state.
  std::vector<sf::Vertex> vertices_;  // triangles
  std::vector<sf::Vertex> clipped_;   // scratch for clip_to_target
  sf::RenderStates states_;
  const sf::Texture* batch_texture_ = nullptr;
  const sf::Shader* batch_shader_ = nullptr;
  // The material now in use when it wants each batch's texture size.
  sf::Shader* sized_shader_ = nullptr;
  const sf::Texture* batch_light_ = nullptr;
  bool batch_opaque_ = false;  // drawn without blending
  // The item being drawn has a "sway" material: its pictures lean by this
  // (the tangent of its "skew", in degrees) about their bottom edge, drawn
  // as sheared quads that batch like any others.
  float lean_ = 0;
  // Batches waiting to be drawn, each with the places of its runs.
  struct PendingBatch {
    const sf::Texture* texture = nullptr;
    bool opaque = false;
    const sf::Shader* shader = nullptr;
    const sf::Texture* light = nullptr;
    std::vector<sf::Vertex> vertices;
    std::vector<sf::FloatRect> runs;
    sf::FloatRect area;  // of all runs
  };
  std::vector<PendingBatch> pending_;
  size_t pending_count_ = 0;
  int draw_calls_ = 0;
  double build_ms_ = 0, submit_ms_ = 0;
};

}  // namespace engine
