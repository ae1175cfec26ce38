#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/class_info.h"
#include "engine/core/object.h"

namespace engine {

// A named shader (the backend holds the GLSL by that name) with float
// parameters. Each parameter is also a property "shader_parameter/<name>",
// so tweens drive it like any field. Headless, only the values exist.
class ShaderMaterial : public Object {
  HT_OBJECT(ShaderMaterial, Object)
 public:
  static constexpr const char* PARAM_PREFIX = "shader_parameter/";
  ShaderMaterial() = default;
  explicit ShaderMaterial(std::string shader) : shader_(std::move(shader)) {}

  void set_shader(std::string name) { shader_ = std::move(name); }
  const std::string& get_shader() const { return shader_; }

  void set_shader_parameter(const std::string& name, double value);
  // 0 for a parameter never set.
  double get_shader_parameter(const std::string& name) const;
  bool has_shader_parameter(const std::string& name) const { return params_.count(name) != 0; }
  const std::map<std::string, double>& get_parameters() const { return params_; }

  // A local copy, so one item's changes leave the shared material alone.
  std::shared_ptr<ShaderMaterial> duplicate() const;

 private:
  std::string shader_;
  std::map<std::string, double> params_;
};

}  // namespace engine
