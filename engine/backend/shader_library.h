#pragma once

#include <map>
#include <memory>
#include <string>

namespace sf {
class Shader;
}

namespace engine {

// The team's GLSL by shader name. Every shader gets `texture` (the item's
// texture; white for untextured items) and its material's float parameters
// as uniforms of the same names.
// (The vegetation's "sway" material is no shader: the renderer draws it as
// leaning quads.)
class ShaderLibrary {
 public:
  ShaderLibrary();
  ~ShaderLibrary();
  // Compiled on first use; null when unknown, not compiling, or shaders are off.
  sf::Shader* get(const std::string& name);
  // Whether the shader reads the light buffer: it declares `light`,
  // `target_size` and `lit` (1 when the buffer holds the item's lights).
  bool takes_light(const std::string& name) const;
  // Whether the shader declares `texture_size`: the pixel size of the
  // texture of each batch it draws.
  bool takes_texture_size(const std::string& name) const;
  // Adds or replaces a fragment shader.
  void set_fragment_source(const std::string& name, std::string glsl);

 private:
  std::map<std::string, std::string> sources_;
  std::map<std::string, std::unique_ptr<sf::Shader>> compiled_;
};

}  // namespace engine
