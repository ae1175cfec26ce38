#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_id.h"
#include "engine/core/variant.h"

namespace engine {

class Object;
class ClassInfo;
struct MethodInfo;
struct RoutineState;
enum class CallError : uint8_t;

// Shared by an object and every weak handle to it; outlives the object so a
// handle can tell that it is gone.
struct ObjectControl {
  Object* object = nullptr;
  ObjectID id;
  bool alive = true;
};

// Declares the class's member table. Put it first in every class that binds
// members or wants to be found by name: HT_OBJECT(Player, engine::Node2D).
#define HT_OBJECT(Class, Base)                                                                      \
 public:                                                                                            \
  using Super = Base;                                                                               \
  static ::engine::ClassInfo& static_class_info() {                                                 \
    static ::engine::ClassInfo info(#Class, &Base::static_class_info(),                             \
                                    &Class::_bind_members != &Base::_bind_members                   \
                                        ? reinterpret_cast<void (*)(::engine::ClassInfo&)>(         \
                                              &Class::_bind_members)                                \
                                        : nullptr);                                                 \
    return info;                                                                                    \
  }                                                                                                 \
  const ::engine::ClassInfo& get_class_info() const override { return static_class_info(); }       \
                                                                                                    \
 private:

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectID get_instance_id() const { return control_->id; }
  const std::shared_ptr<ObjectControl>& control() const { return control_; }
  // The live object with this id, or null (freed, or never existed).
  static Object* from_id(ObjectID id);

  static ClassInfo& static_class_info();
  virtual const ClassInfo& get_class_info() const;
  static void _bind_members(ClassInfo&) {}
  const char* get_class() const;
  bool is_class(std::string_view name) const;

  // Duck typing through the member table.
  bool has_method(std::string_view name) const;
  bool has_signal(std::string_view name) const;
  bool has_property(std::string_view name) const;
  // Calls a bound method with Variant arguments; logs and gives nil when the
  // method is missing or the arguments do not fit.
  Variant call(std::string_view name, const std::vector<Variant>& args = {});
  // The same for a method already looked up in this object's table.
  Variant call_method(const MethodInfo& m, const Variant* args, int argc);
  // Logs why a call of `m` failed, as call() does.
  void report_call_error(const MethodInfo& m, CallError err, int bad_arg) const;
  // Reads a bound property; "modulate:a" reads a component of a colour or vector.
  Variant get(std::string_view name) const;
  bool set(std::string_view name, const Variant& value);

  // Routines started by this object's member coroutines; internal.
  void _adopt_routine(const std::shared_ptr<RoutineState>& state);
  // Ends every routine of this object without resuming it.
  void cancel_routines();

 private:
  std::shared_ptr<ObjectControl> control_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

// A weak handle: null once the object is freed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* obj) : ctl_(obj ? obj->control() : nullptr), ptr_(obj) {}
  T* get() const { return ctl_ && ctl_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool is_valid() const { return get() != nullptr; }
  ObjectID id() const { return ctl_ ? ctl_->id : ObjectID(); }
  void reset() {
    ctl_.reset();
    ptr_ = nullptr;
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }

 private:
  std::shared_ptr<ObjectControl> ctl_;
  T* ptr_ = nullptr;
};

template <class T>
using NodeRef = Ref<T>;

}  // namespace engine
