/*
 * Keeps a material's float parameters in a map and publishes each one as a class property, so code
 * that knows only ClassInfo can read and write it. Setting a name the instance lacks registers the
 * property before storing the value. duplicate() copies the map directly, because its names were
 * registered when the source first got them.
 */
#include "engine/canvas/shader_material.h"

namespace engine {

namespace {
// Parameters become properties of the class the first time any material
// names them; the getter reads each instance's own value.
void declare_parameter(const std::string& name) {
  ClassInfo& info = ShaderMaterial::static_class_info();
  std::string prop = std::string(ShaderMaterial::PARAM_PREFIX) + name;
  // The class table is shared, so a second material using the same name finds the property already
  // there.
  if (info.find_property(prop)) return;
  info.add_property({prop, VariantType::FLOAT,
                     [name](const Object* o) {
                       return Variant(static_cast<const ShaderMaterial*>(o)->get_shader_parameter(name));
                     },
                     [name](Object* o, const Variant& v) {
                       // A non-number is refused and the stored value stays as it was.
                       if (!v.is_number()) return false;
                       static_cast<ShaderMaterial*>(o)->set_shader_parameter(name, v.as_float());
                       return true;
                     }});
}
}  // namespace

void ShaderMaterial::set_shader_parameter(const std::string& name, double value) {
  auto it = params_.find(name);
  if (it == params_.end()) {
    declare_parameter(name);
    params_.emplace(name, value);
  } else {
    it->second = value;
  }
}

double ShaderMaterial::get_shader_parameter(const std::string& name) const {
  auto it = params_.find(name);
  return it == params_.end() ? 0.0 : it->second;
}

std::shared_ptr<ShaderMaterial> ShaderMaterial::duplicate() const {
  auto m = std::make_shared<ShaderMaterial>(shader_);
  m->params_ = params_;
  return m;
}

}  // namespace engine
