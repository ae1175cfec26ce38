#include "engine/core/object.h"

#include <unordered_map>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace engine {
namespace {
uint64_t g_next_id = 1;
std::unordered_map<uint64_t, Object*>& registry() {
  static std::unordered_map<uint64_t, Object*> r;
  return r;
}

// "modulate:a" style access to a component of a compound value.
bool get_component(const Variant& whole, std::string_view comp, Variant& out) {
  switch (whole.get_type()) {
    case VariantType::COLOR: {
      Color c = whole.as_color();
      if (comp == "r") out = c.r;
      else if (comp == "g") out = c.g;
      else if (comp == "b") out = c.b;
      else if (comp == "a") out = c.a;
      else return false;
      return true;
    }
    case VariantType::VECTOR2: {
      Vector2 v = whole.as_vector2();
      if (comp == "x") out = v.x;
      else if (comp == "y") out = v.y;
      else return false;
      return true;
    }
    default: return false;
  }
}

bool set_component(Variant& whole, std::string_view comp, const Variant& value) {
  if (!value.is_number()) return false;
  float f = float(value.as_float());
  switch (whole.get_type()) {
    case VariantType::COLOR: {
      Color c = whole.as_color();
      if (comp == "r") c.r = f;
      else if (comp == "g") c.g = f;
      else if (comp == "b") c.b = f;
      else if (comp == "a") c.a = f;
      else return false;
      whole = c;
      return true;
    }
    case VariantType::VECTOR2: {
      Vector2 v = whole.as_vector2();
      if (comp == "x") v.x = f;
      else if (comp == "y") v.y = f;
      else return false;
      whole = v;
      return true;
    }
    default: return false;
  }
}
}  // namespace

Object::Object() : control_(std::make_shared<ObjectControl>()) {
  control_->object = this;
  control_->id = ObjectID(g_next_id++);
  registry()[control_->id.value] = this;
}

Object::~Object() {
  control_->alive = false;
  control_->object = nullptr;
  registry().erase(control_->id.value);
  cancel_routines();
}

Object* Object::from_id(ObjectID id) {
  auto it = registry().find(id.value);
  return it == registry().end() ? nullptr : it->second;
}

ClassInfo& Object::static_class_info() {
  static ClassInfo info("Object", nullptr, nullptr);
  return info;
}
const ClassInfo& Object::get_class_info() const { return static_class_info(); }
const char* Object::get_class() const { return get_class_info().name(); }
bool Object::is_class(std::string_view name) const { return get_class_info().is_a(name); }

bool Object::has_method(std::string_view name) const { return get_class_info().find_method(name) != nullptr; }
bool Object::has_signal(std::string_view name) const { return get_class_info().find_signal(name) != nullptr; }
bool Object::has_property(std::string_view name) const {
  auto colon = name.find(':');
  return get_class_info().find_property(name.substr(0, colon)) != nullptr;
}

Variant Object::call(std::string_view name, const std::vector<Variant>& args) {
  const MethodInfo* m = get_class_info().find_method(name);
  if (!m) {
    print_error("{}: no method \"{}\" to call", get_class(), name);
    return {};
  }
  CallError err;
  int bad = -1;
  Variant r = ClassInfo::call(*m, this, args.data(), int(args.size()), err, bad);
  if (err != CallError::OK)
    print_error("{}.{}: {}{}", get_class(), name, call_error_text(err),
                bad >= 0 ? " (argument " + std::to_string(bad + 1) + ")" : std::string());
  return r;
}

Variant Object::get(std::string_view name) const {
  auto colon = name.find(':');
  const PropertyInfo* p = get_class_info().find_property(name.substr(0, colon));
  if (!p) return {};
  Variant whole = p->get(this);
  if (colon == std::string_view::npos) return whole;
  Variant out;
  return get_component(whole, name.substr(colon + 1), out) ? out : Variant();
}

bool Object::set(std::string_view name, const Variant& value) {
  auto colon = name.find(':');
  const PropertyInfo* p = get_class_info().find_property(name.substr(0, colon));
  if (!p || !p->set) return false;
  if (colon == std::string_view::npos) return p->set(this, value);
  Variant whole = p->get(this);
  if (!set_component(whole, name.substr(colon + 1), value)) return false;
  return p->set(this, whole);
}

void Object::_adopt_routine(const std::shared_ptr<RoutineState>& state) {
  if (routines_.size() >= 16 && routines_.size() == routines_.capacity())
    std::erase_if(routines_, [](const auto& r) { return !r->is_live(); });
  routines_.push_back(state);
}

void Object::cancel_routines() {
  auto list = std::move(routines_);
  routines_.clear();
  for (auto& r : list) routine_cancel(r);
}

}  // namespace engine
