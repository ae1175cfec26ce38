#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/object.h"

namespace engine {

enum ConnectFlags : uint32_t { CONNECT_DEFAULT = 0, CONNECT_ONE_SHOT = 1 };

struct Connection {
  uint32_t id = 0;
  bool is_valid() const { return id != 0; }
};

class SignalBase {
 public:
  SignalBase() = default;
  SignalBase(const SignalBase&) = delete;
  SignalBase& operator=(const SignalBase&) = delete;
  virtual ~SignalBase() = default;
  virtual size_t get_connection_count() const = 0;
  virtual bool disconnect(Connection c) = 0;
  // Drops every connection whose receiver is `receiver`.
  virtual void disconnect_object(const Object* receiver) = 0;
};

// A typed signal owned by its emitter. Handlers run synchronously in
// connection order. A handler connected during an emission misses it; one
// disconnected during it is skipped. A connection dies with its receiver.
template <class... A>
class Signal final : public SignalBase {
 public:
  static constexpr int ARG_COUNT = int(sizeof...(A));
  using Fn = std::function<void(const A&...)>;

  Signal() = default;
  ~Signal() override {
    if (alive_flag_) *alive_flag_ = false;
    // Routines waiting on this signal can never be resumed now.
    auto slots = std::move(slots_);
    for (auto& s : slots)
      if (!s->dead && s->on_gone) s->on_gone();
  }

  // A handler that lives until disconnected.
  Connection connect(Fn fn, uint32_t flags = CONNECT_DEFAULT) { return add(std::move(fn), nullptr, {}, flags); }
  // A handler that dies with `receiver`.
  template <class R, class F, std::enable_if_t<!std::is_member_function_pointer_v<std::decay_t<F>>, int> = 0>
  Connection connect(R* receiver, F&& fn, uint32_t flags = CONNECT_DEFAULT) {
    return add(Fn(std::forward<F>(fn)), receiver->control(), {}, flags);
  }
  // A member function of `receiver`, with extra arguments bound after the
  // signal's own. Known by (receiver, function) for is_connected and disconnect.
  template <class R, class C, class... P, class... B>
  Connection connect(R* receiver, void (C::*method)(P...), uint32_t flags = CONNECT_DEFAULT, B... bound) {
    static_assert(sizeof...(P) == sizeof...(A) + sizeof...(B), "handler arity must match the signal");
    C* self = receiver;
    Fn fn = [self, method, bound...](const A&... args) { (self->*method)(args..., bound...); };
    return add(std::move(fn), receiver->control(), make_key(receiver, method), flags);
  }
  template <class R, class C, class... P>
  bool is_connected(const R* receiver, void (C::*method)(P...)) const {
    Key k = make_key(receiver, method);
    for (const auto& sp : slots_)
      if (!sp->dead && sp->key == k && receiver_alive(*sp)) return true;
    return false;
  }
  template <class R, class C, class... P>
  bool disconnect(const R* receiver, void (C::*method)(P...)) {
    Key k = make_key(receiver, method);
    for (auto& sp : slots_)
      if (!sp->dead && sp->key == k) {
        kill(*sp);
        settle();
        return true;
      }
    return false;
  }
  bool disconnect(Connection c) override {
    for (auto& sp : slots_)
      if (!sp->dead && sp->id == c.id) {
        kill(*sp);
        settle();
        return true;
      }
    return false;
  }
  bool is_connected(Connection c) const {
    for (const auto& sp : slots_)
      if (!sp->dead && sp->id == c.id && receiver_alive(*sp)) return true;
    return false;
  }
  void disconnect_object(const Object* receiver) override {
    for (auto& sp : slots_)
      if (!sp->dead && sp->receiver && sp->receiver->object == receiver) kill(*sp);
    settle();
  }
  void disconnect_all() {
    for (auto& sp : slots_)
      if (!sp->dead) kill(*sp);
    settle();
  }
  size_t get_connection_count() const override {
    size_t n = 0;
    for (const auto& sp : slots_)
      if (!sp->dead && receiver_alive(*sp)) ++n;
    return n;
  }

  void emit(const A&... args) {
    if (slots_.empty()) return;
    bool alive = true;
    bool* outer = alive_flag_;
    alive_flag_ = &alive;
    ++emitting_;
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
      // Slots live on the heap and are only compacted outside emissions, so
      // the pointer stays good even if a handler connects more.
      Slot* s = slots_[i].get();
      if (s->dead) continue;
      if (s->receiver && !s->receiver->alive) {
        s->dead = true;
        dirty_ = true;
        continue;
      }
      if (s->one_shot) {
        s->dead = true;
        dirty_ = true;
        Fn fn = std::move(s->fn);
        fn(args...);
      } else {
        s->fn(args...);
      }
      if (!alive) {
        // A handler destroyed the emitter.
        if (outer) *outer = false;
        return;
      }
    }
    --emitting_;
    alive_flag_ = outer;
    if (emitting_ == 0 && dirty_) compact();
  }
  void operator()(const A&... args) { emit(args...); }

  // For awaiters: a one-shot handler plus what to do if the signal dies first.
  Connection connect_awaiter(Fn fn, std::function<void()> on_gone) {
    Connection c = add(std::move(fn), nullptr, {}, CONNECT_ONE_SHOT);
    slots_.back()->on_gone = std::move(on_gone);
    return c;
  }

 private:
  struct Key {
    const void* receiver = nullptr;
    char method[16] = {};
    bool operator==(const Key& o) const {
      return receiver == o.receiver && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
  };
  struct Slot {
    Fn fn;
    std::shared_ptr<ObjectControl> receiver;
    Key key;
    std::function<void()> on_gone;
    uint32_t id = 0;
    bool one_shot = false;
    bool dead = false;
  };
  template <class R, class M>
  static Key make_key(const R* receiver, M method) {
    static_assert(sizeof(M) <= sizeof(Key::method));
    Key k;
    k.receiver = static_cast<const void*>(receiver);
    std::memcpy(k.method, &method, sizeof(M));
    return k;
  }
  static bool receiver_alive(const Slot& s) { return !s.receiver || s.receiver->alive; }
  Connection add(Fn fn, std::shared_ptr<ObjectControl> receiver, Key key, uint32_t flags) {
    auto s = std::make_unique<Slot>();
    s->fn = std::move(fn);
    s->receiver = std::move(receiver);
    s->key = key;
    s->id = next_id_++;
    s->one_shot = flags & CONNECT_ONE_SHOT;
    slots_.push_back(std::move(s));
    return Connection{slots_.back()->id};
  }
  void kill(Slot& s) {
    s.dead = true;
    s.on_gone = nullptr;
    dirty_ = true;
  }
  void settle() {
    if (emitting_ == 0 && dirty_) compact();
  }
  void compact() {
    std::erase_if(slots_, [](const std::unique_ptr<Slot>& s) { return s->dead || (s->receiver && !s->receiver->alive); });
    dirty_ = false;
  }

  std::vector<std::unique_ptr<Slot>> slots_;
  bool* alive_flag_ = nullptr;
  uint32_t next_id_ = 1;
  int emitting_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
