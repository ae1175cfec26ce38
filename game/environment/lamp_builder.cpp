/*
 * Turns a LampSpec into one dark light node with up to two hidden glow sprites as children, chosen
 * by the spec's group names. The caller owns the returned tree. mask_from_bits turns a textual bit
 * list into the kind of mask the spec carries.
 */
#include "game/environment/lamp_builder.h"

#include <algorithm>
#include <sstream>

#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/io/json.h"

namespace game {
using namespace engine;

uint32_t LampBuilder::mask_from_bits(const std::string& bits) {
  uint32_t mask = 0;
  std::stringstream ss(bits);
  std::string part;
  while (std::getline(ss, part, ',')) {
    auto n = parse_int(part);
    // Shifting a 32-bit value by 32 or more is undefined, hence the range check; unreadable parts
    // are skipped. "0,18,19" gives 1 + 262144 + 524288 = 786433.
    if (n && *n >= 0 && *n <= 31) mask |= 1u << *n;
  }
  return mask;
}

std::unique_ptr<Node> LampBuilder::build(const LampSpec& spec) {
  auto light = std::make_unique<PointLight2D>(spec.name);
  light->set_enabled(false);
  light->set_energy(0);
  Color c = spec.color * (spec.energy * COLOUR_SCALE);
  c.a = 1;
  light->set_color(c);
  light->set_item_cull_mask(spec.cull_mask ? spec.cull_mask : 1);
  float range = std::max(8.0f, spec.range);
  light->set_default_radius(range);
  if (content().exists(LIGHT_TEXTURE)) {
    auto tex = content().load_texture(LIGHT_TEXTURE);
    light->set_texture(tex);
    // The texture spans the light's diameter: a range of 128 on a 256-pixel texture gives a scale
    // of 1.
    if (tex && tex->get_width() > 0) light->set_texture_scale(2 * range / float(tex->get_width()));
  }
  // The glows are lit by their own lamp, so they shine through the night tint.
  uint32_t glow_mask = spec.cull_mask & ~(spec.cull_mask - 1);
  // The expression above keeps the lowest set bit: bits 18 and 19 leave only 18. A zero mask
  // leaves nothing, so bit 0 stands in, as for the light's own mask.
  if (!glow_mask) glow_mask = 1;
  auto has = [&](const char* g) { return std::find(spec.groups.begin(), spec.groups.end(), g) != spec.groups.end(); };
  for (const std::string& g : spec.groups)
    if (g == "light_floor" || g == "light_window" || g == "light_high") light->add_to_group(g);
  if (has("light")) {
    auto* head = light->create_child<Sprite2D>("lamp_head");
    if (content().exists(LAMP_HEAD)) head->set_texture(content().load_texture(LAMP_HEAD));
    head->set_position(Vector2(spec.head_x, -spec.height - SORT_NUDGE));
    head->set_light_mask(glow_mask);
    head->set_visible(false);
    head->add_to_group("light");
  }
  if (has("light_glass")) {
    auto* glow = light->create_child<Sprite2D>("window_glow");
    if (content().exists(WINDOW_GLOW)) glow->set_texture(content().load_texture(WINDOW_GLOW));
    glow->set_position(Vector2(spec.glass_west ? -GLASS_X : GLASS_X, GLASS_Y - SORT_NUDGE));
    glow->set_flip_h(spec.glass_west);
    glow->set_light_mask(glow_mask);
    glow->set_visible(false);
    glow->add_to_group("light_glass");
  }
  return light;
}

}  // namespace game
