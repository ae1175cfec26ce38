/*
 * Turns C++ member pointers into type-erased entries that can be called, read or written with
 * Variants. The bind templates deduce the types and build lambdas that convert on the way in and
 * out; the add functions store them in the class's tables. A caller looks an entry up by name and
 * passes it, with an object, to call(), which settles the argument count before the stored invoker
 * converts the values. A conversion that fails stops the operation before the member is touched.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/text_hash.h"
#include "engine/core/variant.h"
#include "engine/core/variant_cast.h"

namespace engine {

// Forward declarations are enough, since the casts from Object sit in templates that are
// instantiated where the bound class is complete.
class Object;
class SignalBase;

// Who may call a remote method, checked by the receiver. AUTHORITY_OR_HOST:
// the node's authority, or the host replaying that node's state to a peer.
enum class RpcCaller : uint8_t { AUTHORITY, ANY_PEER, HOST, AUTHORITY_OR_HOST };
enum class RpcTransfer : uint8_t { RELIABLE, UNRELIABLE, UNRELIABLE_ORDERED };

// Left at its defaults, a config admits only the authority, asks for no local call and sends
// reliably.
struct RpcConfig {
  RpcCaller caller = RpcCaller::AUTHORITY;
  bool call_local = false;
  RpcTransfer transfer = RpcTransfer::RELIABLE;
};

// call() reports through this value rather than by exception; the returned Variant is empty on
// failure, so check the error to tell that from a void method's result.
enum class CallError : uint8_t { OK, NO_METHOD, TOO_FEW_ARGUMENTS, TOO_MANY_ARGUMENTS, BAD_ARGUMENT };
const char* call_error_text(CallError e);

// One callable entry. The signature is kept as data so that counts can be checked without knowing
// the C++ types.
struct MethodInfo {
  std::string name;
  uint16_t index = 0;  // position in its class's table, stable for a build
  int arg_count = 0;
  std::vector<Variant> defaults;  // for the trailing arguments
  std::vector<VariantType> arg_types;  // NIL means "any"
  bool is_rpc = false;
  RpcConfig rpc;
  // Converts and checks the arguments, then calls. `bad_arg` gets the index
  // of the first argument that does not fit.
  std::function<Variant(Object*, const Variant* args, int argc, CallError& err, int& bad_arg)> invoke;
};

// The accessors take the object as an argument, so one entry serves every instance of the class.
// set returns false when the value does not convert.
struct PropertyInfo {
  std::string name;
  VariantType type = VariantType::NIL;
  std::function<Variant(const Object*)> get;
  std::function<bool(Object*, const Variant&)> set;  // empty when read-only
};

// get returns the address of the signal inside the given object, so the pointer is good only while
// that object lives.
struct SignalInfo {
  std::string name;
  int arg_count = 0;
  std::function<SignalBase*(Object*)> get;
};

// The per-class member table: methods, properties and signals by name. Shared
// by calls by name, deferred calls, tweens and remote calls.
class ClassInfo {
 public:
  using BindFn = void (*)(ClassInfo&);
  // Runs `bind` on the new table at once; `parent` must outlive this object because lookups follow
  // the pointer.
  ClassInfo(const char* name, const ClassInfo* parent, BindFn bind);

  const char* name() const { return name_; }
  const ClassInfo* parent() const { return parent_; }
  bool is_a(std::string_view name) const;

  const MethodInfo* find_method(std::string_view name) const;
  const PropertyInfo* find_property(std::string_view name) const;
  const SignalInfo* find_signal(std::string_view name) const;
  // Excludes inherited methods, and a method's index counts within this list only.
  const std::vector<MethodInfo>& own_methods() const { return methods_; }

  template <class C, class R, class... A>
  MethodInfo& bind_method(std::string name, R (C::*fn)(A...), std::vector<Variant> defaults = {}) {
    // Argument types are decayed, so a `const std::string&` parameter is recorded and converted as
    // std::string.
    return add_method(std::move(name), make_invoke<C, R, A...>(fn), sizeof...(A), std::move(defaults),
                      {VariantCast<std::decay_t<A>>::type...});
  }
  template <class C, class R, class... A>
  MethodInfo& bind_method(std::string name, R (C::*fn)(A...) const, std::vector<Variant> defaults = {}) {
    return add_method(std::move(name), make_invoke_const<C, R, A...>(fn), sizeof...(A), std::move(defaults),
                      {VariantCast<std::decay_t<A>>::type...});
  }
  // A remote method: a bound method with the rule that the receiver checks.
  template <class F>
  MethodInfo& bind_rpc(std::string name, F fn, RpcConfig config, std::vector<Variant> defaults = {}) {
    // The reference points into the method table and must be used before another method is added,
    // since growth may move the entries.
    MethodInfo& m = bind_method(std::move(name), fn, std::move(defaults));
    m.is_rpc = true;
    m.rpc = config;
    return m;
  }

  template <class C, class T>
  void bind_field(std::string name, T C::*field) {
    using V = std::decay_t<T>;
    add_property({std::move(name), VariantCast<V>::type,
                  [field](const Object* o) { return VariantCast<V>::to(static_cast<const C*>(o)->*field); },
                  [field](Object* o, const Variant& v) {
                    // Converts into a temporary first, so a value of the wrong type leaves the
                    // field untouched.
                    V out{};
                    if (!VariantCast<V>::from(v, out)) return false;
                    static_cast<C*>(o)->*field = std::move(out);
                    return true;
                  }});
  }
  template <class C, class G, class S>
  void bind_property(std::string name, G (C::*getter)() const, void (C::*setter)(S)) {
    using V = std::decay_t<G>;
    // The property's type comes from the getter, while the write below converts to the setter's
    // own parameter type; the two may differ.
    add_property({std::move(name), VariantCast<V>::type,
                  [getter](const Object* o) { return VariantCast<V>::to((static_cast<const C*>(o)->*getter)()); },
                  [setter](Object* o, const Variant& v) {
                    std::decay_t<S> out{};
                    // The setter does not run when the conversion fails.
                    if (!VariantCast<std::decay_t<S>>::from(v, out)) return false;
                    (static_cast<C*>(o)->*setter)(std::move(out));
                    return true;
                  }});
  }
  template <class C, class G>
  void bind_property(std::string name, G (C::*getter)() const) {
    using V = std::decay_t<G>;
    // With no setter the entry's `set` is an empty std::function, so test it before calling.
    add_property({std::move(name), VariantCast<V>::type,
                  [getter](const Object* o) { return VariantCast<V>::to((static_cast<const C*>(o)->*getter)()); },
                  nullptr});
  }
  template <class C, class S>
  void bind_signal(std::string name, S C::*member) {
    // The argument count is taken from the signal type, so it cannot drift from the declaration.
    add_signal({std::move(name), S::ARG_COUNT,
                [member](Object* o) -> SignalBase* { return &(static_cast<C*>(o)->*member); }});
  }

  MethodInfo& add_method(std::string name, decltype(MethodInfo::invoke) invoke, int arg_count,
                         std::vector<Variant> defaults, std::vector<VariantType> types);
  // Adding a name this class already has replaces that entry; one inherited from a parent is
  // hidden, not changed.
  void add_property(PropertyInfo p);
  void add_signal(SignalInfo s);

 private:
  template <class C, class R, class... A, size_t... I>
  static Variant call_with(C* self, R (C::*fn)(A...), const std::tuple<std::decay_t<A>...>& args,
                           std::index_sequence<I...>) {
    // A void call has no value to convert, so it needs its own branch, chosen at compile time.
    if constexpr (std::is_void_v<R>) {
      (self->*fn)(std::get<I>(args)...);
      return {};
    } else {
      return VariantCast<std::decay_t<R>>::to((self->*fn)(std::get<I>(args)...));
    }
  }
  // Fills the tuple from the Variants in order. `args` must hold at least as many values as there
  // are parameters, since no count is checked here.
  template <class... A>
  static bool convert_args(std::tuple<std::decay_t<A>...>& out, const Variant* args, int& bad_arg) {
    bool ok = true;
    int i = 0;
    auto one = [&](auto& slot) {
      using T = std::decay_t<decltype(slot)>;
      // After the first failure the remaining slots are skipped, so bad_arg keeps the earliest
      // index: if arguments 1 and 2 are both wrong, it is 1.
      if (ok && !VariantCast<T>::from(args[i], slot)) {
        ok = false;
        bad_arg = i;
      }
      ++i;
    };
    // The comma fold runs left to right, which keeps `i` in step with the tuple's slots.
    std::apply([&](auto&... slot) { (one(slot), ...); }, out);
    return ok;
  }
  // The invokers get every argument, defaults already filled in by call().
  template <class C, class R, class... A>
  static decltype(MethodInfo::invoke) make_invoke(R (C::*fn)(A...)) {
    return [fn](Object* o, const Variant* args, int, CallError& err, int& bad_arg) -> Variant {
      // The tuple owns the converted values, so reference parameters bind to objects that live
      // until the method returns.
      std::tuple<std::decay_t<A>...> conv;
      if (!convert_args<A...>(conv, args, bad_arg)) {
        err = CallError::BAD_ARGUMENT;
        return {};
      }
      return call_with(static_cast<C*>(o), fn, conv, std::index_sequence_for<A...>());
    };
  }
  template <class C, class R, class... A>
  static decltype(MethodInfo::invoke) make_invoke_const(R (C::*fn)(A...) const) {
    return [fn](Object* o, const Variant* args, int, CallError& err, int& bad_arg) -> Variant {
      std::tuple<std::decay_t<A>...> conv;
      if (!convert_args<A...>(conv, args, bad_arg)) {
        err = CallError::BAD_ARGUMENT;
        return {};
      }
      // Const methods have a different pointer type, so they need this second invoker; it converts
      // and reports errors the same way.
      const C* self = static_cast<const C*>(o);
      return std::apply(
          [&](auto&... a) -> Variant {
            if constexpr (std::is_void_v<R>) {
              (self->*fn)(a...);
              return {};
            } else {
              return VariantCast<std::decay_t<R>>::to((self->*fn)(a...));
            }
          },
          conv);
    };
  }

 public:
  // Calls `m` on `o`: checks the count, fills trailing defaults, converts
  // and checks each argument's type.
  static Variant call(const MethodInfo& m, Object* o, const Variant* args, int argc, CallError& err,
                      int& bad_arg) {
    // An exact count goes straight to the invoker with the caller's array. Only other counts take
    // the slower path, which builds a new vector or reports an error.
    if (argc != m.arg_count) return call_with_defaults(m, o, args, argc, err, bad_arg);
    err = CallError::OK;
    // Stays -1 unless an argument fails to convert.
    bad_arg = -1;
    return m.invoke(o, args, argc, err, bad_arg);
  }

 private:
  static Variant call_with_defaults(const MethodInfo& m, Object* o, const Variant* args, int argc,
                                    CallError& err, int& bad_arg);
  // Only the pointer is kept, so the name must outlive the table, as a string literal does.
  const char* name_;
  // Null for the root class, which is where the lookups stop.
  const ClassInfo* parent_;
  using Index = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;
  std::vector<MethodInfo> methods_;
  // Stores positions rather than pointers, because the vector moves its entries when it grows.
  Index method_index_;
  std::vector<PropertyInfo> properties_;
  Index property_index_;
  std::vector<SignalInfo> signals_;
};

}  // namespace engine
