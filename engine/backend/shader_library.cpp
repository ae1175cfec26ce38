#include "engine/backend/shader_library.h"

#include <SFML/Graphics/Shader.hpp>

#include "engine/core/log.h"

namespace engine {

namespace {
// Blood and vitals overlay: reddens by intensity, then saturation,
// brightness and contrast over the picture.
const char* BLOOD_OVERLAY = R"(
uniform sampler2D texture;
uniform float intensity;
uniform float saturation;
uniform float brightness;
uniform float contrast;
void main() {
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 rgb = mix(vec3(grey), c.rgb, saturation);
  rgb = (rgb - 0.5) * contrast + 0.5 + (brightness - 1.0);
  rgb = mix(rgb, vec3(0.55, 0.0, 0.0), clamp(intensity, 0.0, 1.0) * 0.6);
  gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
)";
// Eyelids: 0 open, 1 shut; dark bands close from the top and bottom.
const char* EYE_CLOSURE = R"(
uniform sampler2D texture;
uniform float eye_closure;
void main() {
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  float y = gl_TexCoord[0].y;
  float edge = clamp(eye_closure, 0.0, 1.0) * 0.5;
  float lid = smoothstep(edge - 0.02, edge, y) * (1.0 - smoothstep(1.0 - edge, 1.0 - edge + 0.02, y));
  gl_FragColor = vec4(c.rgb * lid, c.a);
}
)";
// Floor rain: streaks darkening the floor by density. A wet street still
// takes the lamps: when lit, the light buffer (tint plus lights) colours it.
// The glints are measured in texels, so a floor shown through its pages
// (large atlases) glints as finely as one drawn tile by tile.
const char* RAIN = R"(
uniform sampler2D texture;
uniform vec2 texture_size;
uniform sampler2D light;
uniform vec2 target_size;
uniform float lit;
uniform float density;
uniform float time;
void main() {
  vec2 uv = gl_TexCoord[0].xy;
  vec4 c = texture2D(texture, uv) * gl_Color;
  vec2 texel = uv * texture_size;
  float streak = step(0.97, fract(sin(floor(texel.x / 1.28) * 12.9898) * 43758.5453 + texel.y * 0.0625 - time));
  vec3 rgb = mix(c.rgb, c.rgb * 0.8 + 0.2, streak * density);
  if (lit > 0.5) rgb *= texture2D(light, gl_FragCoord.xy / target_size).rgb;
  gl_FragColor = vec4(rgb, c.a);
}
)";
// Fog: drifting banks of the item's colour, as thick as density (0 clear,
// 1 nearly opaque). The noise repeats across the item's own rectangle (its
// texture coordinates run 0 to 1), so copies laid side by side join up.
const char* FOG = R"(
uniform sampler2D texture;
uniform float density;
const vec2 CELLS = vec2(16.0, 8.0);
float hash(vec2 p) { return fract(sin(dot(mod(p, CELLS), vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
void main() {
  vec2 uv = fract(gl_TexCoord[0].xy);
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  float n = noise(uv * CELLS) * 0.6 + noise(uv * CELLS * 2.0 + 7.0) * 0.3 + noise(uv * CELLS * 4.0 + 3.0) * 0.1;
  float d = clamp(density, 0.0, 1.0);
  gl_FragColor = vec4(c.rgb, c.a * clamp(d * (0.55 + 0.7 * n), 0.0, 0.92));
}
)";
}  // namespace

ShaderLibrary::ShaderLibrary() {
  sources_["blood_overlay"] = BLOOD_OVERLAY;
  sources_["eye_closure"] = EYE_CLOSURE;
  sources_["rain"] = RAIN;
  sources_["fog"] = FOG;
}

ShaderLibrary::~ShaderLibrary() = default;

bool ShaderLibrary::takes_light(const std::string& name) const {
  auto src = sources_.find(name);
  return src != sources_.end() && src->second.find("uniform sampler2D light;") != std::string::npos;
}

bool ShaderLibrary::takes_texture_size(const std::string& name) const {
  auto src = sources_.find(name);
  return src != sources_.end() && src->second.find("uniform vec2 texture_size;") != std::string::npos;
}

void ShaderLibrary::set_fragment_source(const std::string& name, std::string glsl) {
  sources_[name] = std::move(glsl);
  compiled_.erase(name);
}

sf::Shader* ShaderLibrary::get(const std::string& name) {
  auto it = compiled_.find(name);
  if (it != compiled_.end()) return it->second.get();
  auto src = sources_.find(name);
  std::unique_ptr<sf::Shader> sh;
  if (src != sources_.end() && sf::Shader::isAvailable()) {
    sh = std::make_unique<sf::Shader>();
    if (!sh->loadFromMemory(src->second, sf::Shader::Fragment)) {
      print_error("[backend] shader \"{}\" did not compile", name);
      sh.reset();
    }
  }
  return (compiled_[name] = std::move(sh)).get();
}

}  // namespace engine
