// GLSL fragment and vertex shaders (SFML's dialect, GLSL 1.20), by path.
// Uniform names are the ones the game sets.
#include "content/generators.h"

namespace content {

namespace {
// Each 24-unit cell hashes to h, and only cells with h of at least 0.6 ripple, each out of step
// with the rest. With h 0.7 and time 1, phase is fract(1.4) = 0.4, so the ring's radius is 0.18 of
// a cell and its strength 0.6. The radius stops at 0.45, short of the cell edge.
const char* RAIN = R"(#version 120
// The floor while it rains: darker and cooler, with ripples and sparkles.
uniform sampler2D texture;
uniform float time;
varying vec2 world_pos;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
void main() {
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  vec3 tint = c.rgb * 0.8;
  tint.b = min(1.0, tint.b * 1.05 + 0.02);
  vec2 cell = floor(world_pos / 24.0);
  float h = hash(cell);
  float phase = fract(time * 0.7 + h);
  float d = length(fract(world_pos / 24.0) - 0.5);
  float ring = smoothstep(0.04, 0.0, abs(d - phase * 0.45)) * (1.0 - phase) * step(0.6, h);
  float sparkle = step(0.985, hash(cell + floor(time * 3.0))) * 0.25;
  gl_FragColor = vec4(tint + vec3(ring * 0.18 + sparkle), c.a);
}
)";
// Hands the fragment stage the vertex position before the view matrix, which keeps ripples fixed
// to the ground as the view moves. The varying must match RAIN's in name and type.
const char* RAIN_VERT = R"(#version 120
varying vec2 world_pos;
void main() {
  world_pos = gl_Vertex.xy;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
}
)";
// Reads no varying of its own, so it does not need RAIN_VERT. The tint constants repeat RAIN's and
// have to change with them.
const char* RAIN_MOBILE = R"(#version 120
// The rain tint without animation, for phones.
uniform sampler2D texture;
void main() {
  vec4 c = texture2D(texture, gl_TexCoord[0].xy) * gl_Color;
  vec3 tint = c.rgb * 0.8;
  tint.b = min(1.0, tint.b * 1.05 + 0.02);
  gl_FragColor = vec4(tint, c.a);
}
)";
// y grows downward, so base_y - v.y is the height above the base. With base_y 100, height 40 and
// skew 6, a vertex at y 80 moves 3 pixels. The max() prevents division by zero.
const char* SWAY = R"(#version 120
// Shears a sprite sideways in proportion to its height above the base, so the
// base stays put. skew is in pixels at the top; base_y and height in pixels.
uniform float skew;
uniform float base_y;
uniform float height;
void main() {
  vec4 v = gl_Vertex;
  float above = clamp((base_y - v.y) / max(height, 1.0), 0.0, 1.0);
  v.x += skew * above;
  gl_Position = gl_ModelViewProjectionMatrix * v;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
}
)";
// At closure 1 the bands still leave the middle row at about 0.9 alpha, so the 0.999 test is what
// makes the screen fully black.
const char* EYE = R"(#version 120
// Eyelids: eye_closure 0 is clear, 1 is black. Bands close from the top and
// the bottom with soft edges, over a vignette.
uniform float eye_closure;
uniform vec2 resolution;
void main() {
  vec2 uv = gl_FragCoord.xy / resolution;
  float lid = eye_closure * 0.5;
  float top = smoothstep(1.0 - lid - 0.08, 1.0 - lid + 0.02, uv.y);
  float bottom = 1.0 - smoothstep(lid - 0.02, lid + 0.08, uv.y);
  float vignette = smoothstep(0.35, 0.85, length(uv - 0.5) * (0.6 + eye_closure));
  float a = clamp(max(max(top, bottom), vignette * eye_closure), 0.0, 1.0);
  if (eye_closure >= 0.999) a = 1.0;
  gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
)";
// At intensity 0 both the offset and the ghost's weight are zero. The red vignette is mixed in
// last, so contrast and brightness do not alter it.
const char* SCREEN_FX = R"(#version 120
// Samples the rendered world. saturation 1 is normal; as it falls a red
// vignette grows. intensity adds a drunk wobble and double image.
uniform sampler2D screen;
uniform float saturation;
uniform float brightness;
uniform float contrast;
uniform float intensity;
uniform float time;
uniform vec2 resolution;
void main() {
  vec2 uv = gl_FragCoord.xy / resolution;
  vec2 wob = vec2(sin(time * 1.7 + uv.y * 6.0), cos(time * 1.3 + uv.x * 5.0)) * 0.006 * intensity;
  vec3 c = texture2D(screen, uv + wob).rgb;
  vec3 ghost = texture2D(screen, uv - wob * 3.0 + vec2(0.01 * intensity, 0.0)).rgb;
  c = mix(c, ghost, 0.35 * intensity);
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(grey), c, saturation);
  c = (c - 0.5) * contrast + 0.5;
  c *= brightness;
  float v = smoothstep(0.3, 0.9, length(uv - 0.5) * 1.4) * (1.0 - saturation);
  c = mix(c, vec3(0.45, 0.0, 0.0), v * 0.8);
  gl_FragColor = vec4(c, 1.0);
}
)";
// The octave weights add up to 1, so n stays within 0 to 1. At density 1 the fog turns opaque
// where n passes about 0.71.
const char* FOG = R"(#version 120
// Drifting noise fog for the stand-alone parallax fog; density 0..1.
uniform float density;
uniform float time;
uniform vec2 resolution;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
  vec2 uv = gl_FragCoord.xy / resolution * 4.0 + vec2(time * 0.05, time * 0.02);
  float n = noise(uv) * 0.6 + noise(uv * 2.3) * 0.3 + noise(uv * 5.1) * 0.1;
  gl_FragColor = vec4(0.82, 0.84, 0.88, clamp(n * density * 1.4, 0.0, 1.0));
}
)";
}  // namespace

// Each literal is written unchanged. It opens with #version directly after the parenthesis because
// GLSL accepts no other statement before that directive.
void generate_shaders(Output& out) {
  out.write_bytes("environment/rain.frag", RAIN, "shader");
  out.write_bytes("environment/rain.vert", RAIN_VERT, "shader");
  out.write_bytes("environment/rain_mobile.frag", RAIN_MOBILE, "shader");
  out.write_bytes("map/vegetation/sway.vert", SWAY, "shader");
  out.write_bytes("player/shaders/eye_closure.frag", EYE, "shader");
  out.write_bytes("player/shaders/screen_fx.frag", SCREEN_FX, "shader");
  out.write_bytes("environment/fog/fog.frag", FOG, "shader");
}

}  // namespace content
