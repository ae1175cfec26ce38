/*
 * Holds the run-time member tables behind calls by name. Construction runs the class's bind
 * function, which fills the tables; lookups then search the class and its ancestors, nearest
 * first. Methods and properties sit in vectors with a name-to-position index, while signals are
 * scanned in order. A call with fewer arguments than declared is completed from the defaults here
 * before it is invoked.
 */
#include "engine/core/class_info.h"

#include "engine/core/log.h"

namespace engine {

const char* call_error_text(CallError e) {
  switch (e) {
    case CallError::OK: return "ok";
    case CallError::NO_METHOD: return "no such method";
    case CallError::TOO_FEW_ARGUMENTS: return "too few arguments";
    case CallError::TOO_MANY_ARGUMENTS: return "too many arguments";
    case CallError::BAD_ARGUMENT: return "argument of the wrong type";
  }
  return "?";
}

ClassInfo::ClassInfo(const char* name, const ClassInfo* parent, BindFn bind) : name_(name), parent_(parent) {
  // The tables are members already constructed by now, so the bind function can add to them. A
  // null one leaves the class without members of its own.
  if (bind) bind(*this);
}

bool ClassInfo::is_a(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->parent_)
    if (name == c->name_) return true;
  return false;
}

const MethodInfo* ClassInfo::find_method(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->parent_) {
    auto it = c->method_index_.find(name);
    // A method in a derived class hides its parent's. The pointer leads into a vector, so adding a
    // method to that class may invalidate it.
    if (it != c->method_index_.end()) return &c->methods_[it->second];
  }
  return nullptr;
}

const PropertyInfo* ClassInfo::find_property(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->parent_) {
    auto it = c->property_index_.find(name);
    // Properties can be added at run time, as ShaderMaterial does, so do not hold this pointer
    // across add_property().
    if (it != c->property_index_.end()) return &c->properties_[it->second];
  }
  return nullptr;
}

const SignalInfo* ClassInfo::find_signal(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->parent_)
    for (const auto& s : c->signals_)
      if (s.name == name) return &s;
  return nullptr;
}

MethodInfo& ClassInfo::add_method(std::string name, decltype(MethodInfo::invoke) invoke, int arg_count,
                                  std::vector<Variant> defaults, std::vector<VariantType> types) {
  if (int(defaults.size()) > arg_count) {
    print_error("{}.{}: more defaults than arguments", name_, name);
    // Keeps the first arg_count defaults, so the minimum count in call_with_defaults() cannot go
    // below zero.
    defaults.resize(size_t(arg_count));
  }
  auto it = method_index_.find(name);
  size_t slot;
  if (it != method_index_.end()) {
    // A repeated name reuses its slot, so the method's index does not change.
    slot = it->second;
  } else {
    slot = methods_.size();
    methods_.emplace_back();
    method_index_[name] = slot;
  }
  MethodInfo& m = methods_[slot];
  m.name = std::move(name);
  m.index = uint16_t(slot);
  m.arg_count = arg_count;
  m.defaults = std::move(defaults);
  m.arg_types = std::move(types);
  m.invoke = std::move(invoke);
  return m;
}

void ClassInfo::add_property(PropertyInfo p) {
  auto it = property_index_.find(p.name);
  if (it != property_index_.end()) {
    // Replaces in place, keeping the position that the index refers to.
    properties_[it->second] = std::move(p);
    return;
  }
  property_index_[p.name] = properties_.size();
  properties_.push_back(std::move(p));
}

void ClassInfo::add_signal(SignalInfo s) { signals_.push_back(std::move(s)); }

Variant ClassInfo::call_with_defaults(const MethodInfo& m, Object* o, const Variant* args, int argc,
                                      CallError& err, int& bad_arg) {
  err = CallError::OK;
  bad_arg = -1;
  // Four arguments with two defaults need at least two.
  int min_args = m.arg_count - int(m.defaults.size());
  if (argc < min_args) {
    err = CallError::TOO_FEW_ARGUMENTS;
    return {};
  }
  if (argc > m.arg_count) {
    err = CallError::TOO_MANY_ARGUMENTS;
    return {};
  }
  std::vector<Variant> full(args, args + argc);
  // Defaults line up with the last arguments. In that example a call with three arguments adds
  // only defaults[1], for i = 3.
  for (int i = argc; i < m.arg_count; ++i) full.push_back(m.defaults[size_t(i - min_args)]);
  return m.invoke(o, full.data(), m.arg_count, err, bad_arg);
}

}  // namespace engine
