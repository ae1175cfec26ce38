#include "game/vegetation/vegetation_scenes.h"

#include <string>

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "game/vegetation/grass_area.h"
#include "game/vegetation/tree_area.h"

namespace game {
using namespace engine;

namespace {
// Survivors (1), zombies (2) and chickens (3) walk into grass.
constexpr uint32_t BODIES = layer_bit(1) | layer_bit(2) | layer_bit(3);

void add_leaves(Node2D* piece, float canopy_y, const std::shared_ptr<Texture>& leaf) {
  auto* leaves = piece->create_child<CPUParticles2D>(TreeArea::LEAF_EFFECT);
  leaves->set_emitting(false);
  leaves->set_position(Vector2(0, canopy_y));
  leaves->set_amount(3);
  leaves->set_lifetime(4.0);
  leaves->set_emission_box_extents(Vector2(20, 12));
  leaves->set_direction(Vector2(0, 1));
  leaves->set_spread(20);
  leaves->set_initial_velocity(6, 12);
  leaves->set_gravity(Vector2(0, 4));
  leaves->set_particle_size(Vector2(4, 4));
  leaves->set_light_mask(VegetationScenes::LIGHT_MASK);
  if (leaf) leaves->set_texture(leaf);
}
}  // namespace

std::unique_ptr<Node> VegetationScenes::build(std::string_view path, Kind kind, const std::shared_ptr<Texture>& picture,
                                              const std::shared_ptr<Texture>& leaf) {
  std::string p(path);
  auto piece = std::make_unique<Node2D>(p.substr(p.rfind('/') + 1));
  auto* sprite = piece->create_child<Sprite2D>("sprite");
  sprite->set_centered(false);
  sprite->set_light_mask(LIGHT_MASK);
  Vector2 size(kind == Kind::TREE ? 64 : 32, kind == Kind::TREE ? 96 : 32);
  // Without its picture the piece still stands and sways, unseen.
  if (picture && picture->get_width() > 0 && picture->get_height() > 0) {
    sprite->set_texture(picture);
    size = Vector2(float(picture->get_width()), float(picture->get_height()));
  }
  // Bottom centre on the flat tile's base.
  sprite->set_offset(Vector2(-std::floor(size.x * 0.5f), BASE_BELOW_CENTRE - size.y));
  auto material = std::make_shared<ShaderMaterial>(SHADER);
  material->set_shader_parameter(SwayArea::SKEW, 0.0);
  sprite->set_material(material);

  std::unique_ptr<SwayArea> area;
  if (kind == Kind::TREE)
    area = std::make_unique<TreeArea>();
  else
    area = std::make_unique<GrassArea>();
  area->set_collision_layer(0);
  area->set_collision_mask(BODIES);
  area->set_monitorable(false);
  // Nothing of it is drawn: hidden, the frame's drawing walk skips it and its
  // shape (triggers do not ask whether they are shown).
  area->set_visible(false);
  // Round the base, where feet go through it.
  float radius = kind == Kind::TREE ? 12.0f : 10.0f;
  // Off until the area has loaded.
  area->add_shape(std::make_shared<CircleShape2D>(radius), Vector2(0, BASE_BELOW_CENTRE - radius * 0.5f))
      ->set_disabled(true);
  piece->add_child_node(std::move(area));
  if (kind == Kind::TREE) add_leaves(piece.get(), BASE_BELOW_CENTRE - size.y * 0.6f, leaf);
  return piece;
}

void VegetationScenes::register_scenes(ContentLibrary& lib) {
  for (const Entry& e : SCENES) {
    if (lib.has_scene(e.path)) continue;
    std::string path = e.path;
    Kind kind = e.kind;
    // The pictures are looked up once, at the first piece.
    struct Pictures {
      bool looked = false;
      std::shared_ptr<Texture> picture, leaf;
    };
    auto pictures = std::make_shared<Pictures>();
    lib.register_scene(path, [path, kind, pictures, &lib]() -> std::unique_ptr<Node> {
      if (!pictures->looked) {
        pictures->looked = true;
        if (lib.exists(path + ".png")) pictures->picture = lib.load_texture(path + ".png");
        if (kind == Kind::TREE && lib.exists(LEAF_TEXTURE)) pictures->leaf = lib.load_texture(LEAF_TEXTURE);
      }
      return build(path, kind, pictures->picture, pictures->leaf);
    });
  }
}

}  // namespace game
