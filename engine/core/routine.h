#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

// The shared control block of one routine. The coroutine frame is destroyed
// when it finishes or is cancelled; this block outlives it for the handles.
struct RoutineState {
  std::coroutine_handle<> handle;
  std::shared_ptr<RoutineState> continuation;  // a routine awaiting this one
  uint32_t wait_seq = 0;  // bumped at every suspension, so stale wake-ups do nothing
  bool done = false;
  bool cancelled = false;
  bool running = false;

  bool is_live() const { return !done && !cancelled; }
};

// Resumes `st` if it is still waiting on the suspension numbered `seq`.
void routine_resume(const std::shared_ptr<RoutineState>& st, uint32_t seq);
// Ends a routine without resuming it; its frame is destroyed at the next flush.
void routine_cancel(const std::shared_ptr<RoutineState>& st);
// Destroys the frames of cancelled routines. The tree calls it at the end of
// every frame, where no routine is running.
void routine_graveyard_flush();

// Routines waiting for the same moment (the next idle frame, say).
class RoutineWaitList {
 public:
  void add(std::shared_ptr<RoutineState> st, uint32_t seq) { items_.emplace_back(std::move(st), seq); }
  // Resumes everyone waiting now; those who wait again join the next round.
  void resume_all();
  void cancel_all();
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::shared_ptr<RoutineState>, uint32_t>> items_;
};

namespace detail {
template <class S>
Object* routine_owner_of(S& s) {
  using D = std::remove_cvref_t<S>;
  if constexpr (std::is_base_of_v<Object, D>) {
    return &s;
  } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>) {
    return s;
  } else {
    return nullptr;
  }
}

// Marks the suspension and gives its number. A routine cancelled while it
// ran goes to the graveyard here, as it stops.
uint32_t routine_suspend(RoutineState& st);
void routine_exception();

template <class T>
struct RoutineResult : RoutineState {
  std::optional<T> value;
};
template <>
struct RoutineResult<void> : RoutineState {};

template <class P>
struct PromiseBase {
  std::shared_ptr<RoutineResult<P>> state = std::make_shared<RoutineResult<P>>();

  PromiseBase() = default;
  // A member coroutine's first parameter is its object: the routine belongs
  // to it and ends when it leaves the tree. A free coroutine may take the
  // owner as a first pointer parameter.
  template <class Self, class... R>
  explicit PromiseBase(Self& self, R&...) {
    if (Object* owner = routine_owner_of(self)) owner->_adopt_routine(state);
  }

  std::suspend_never initial_suspend() noexcept {
    state->running = true;
    return {};
  }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class H>
    void await_suspend(H h) noexcept {
      std::shared_ptr<RoutineResult<P>> st = h.promise().state;
      st->done = true;
      st->running = false;
      auto cont = std::move(st->continuation);
      st->handle = nullptr;
      h.destroy();
      if (cont) routine_resume(cont, cont->wait_seq);
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { routine_exception(); }
};
}  // namespace detail

namespace detail {
// What both forms of Routine share: the handle to the control block and
// awaiting another routine's end.
template <class T>
class RoutineHandle {
 public:
  bool is_valid() const { return bool(state_); }
  bool is_done() const { return state_ && state_->done; }
  bool is_cancelled() const { return state_ && state_->cancelled; }
  bool is_running() const { return state_ && state_->is_live(); }
  void cancel() {
    if (state_) routine_cancel(state_);
  }

  bool await_ready() const noexcept { return !state_ || state_->done; }
  // The awaiting routine resumes when this one finishes, and dies with it.
  template <class H>
  bool await_suspend(H h) {
    auto& me = h.promise().state;
    if (state_->cancelled) {
      routine_cancel(me);
      routine_suspend(*me);
      return true;
    }
    routine_suspend(*me);
    state_->continuation = me;
    return true;
  }

 protected:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineResult<T>> st) : state_(std::move(st)) {}
  std::shared_ptr<RoutineResult<T>> state_;
};
}  // namespace detail

// A coroutine owned by its object. It starts at once, runs until its first
// wait, and is destroyed (never resumed) once its owner leaves the tree or is
// freed, or the signal it waits on dies.
template <class T = void>
class [[nodiscard]] Routine : public detail::RoutineHandle<T> {
 public:
  struct promise_type : detail::PromiseBase<T> {
    using detail::PromiseBase<T>::PromiseBase;
    Routine get_return_object() {
      this->state->handle = std::coroutine_handle<promise_type>::from_promise(*this);
      return Routine(this->state);
    }
    template <class V>
    void return_value(V&& v) {
      this->state->value.emplace(std::forward<V>(v));
    }
  };

  Routine() = default;
  // The result once done (T's default otherwise).
  T result() const { return this->state_ && this->state_->value ? *this->state_->value : T{}; }
  T await_resume() { return result(); }

 private:
  explicit Routine(std::shared_ptr<detail::RoutineResult<T>> st) : detail::RoutineHandle<T>(std::move(st)) {}
};

template <>
class [[nodiscard]] Routine<void> : public detail::RoutineHandle<void> {
 public:
  struct promise_type : detail::PromiseBase<void> {
    using detail::PromiseBase<void>::PromiseBase;
    Routine get_return_object() {
      this->state->handle = std::coroutine_handle<promise_type>::from_promise(*this);
      return Routine(this->state);
    }
    void return_void() {}
  };

  Routine() = default;
  void await_resume() {}

 private:
  explicit Routine(std::shared_ptr<detail::RoutineResult<void>> st) : detail::RoutineHandle<void>(std::move(st)) {}
};

// co_await on a wait list (the tree's next idle or physics frame).
struct WaitListAwaiter {
  RoutineWaitList* list;
  bool await_ready() const noexcept { return list == nullptr; }
  template <class H>
  void await_suspend(H h) {
    auto& st = h.promise().state;
    list->add(st, detail::routine_suspend(*st));
  }
  void await_resume() const noexcept {}
};

namespace detail {
// Resumes the waiting routine from inside `signal`'s next emission, keeping
// its first argument in `*value` (true for a signal without arguments). The
// routine dies if the signal does first.
template <class Stored, class... A>
void wake_on_signal(Signal<A...>* signal, const std::shared_ptr<RoutineState>& st, uint32_t seq,
                    std::optional<Stored>* value) {
  using First = std::tuple_element_t<0, std::tuple<A..., void>>;
  signal->connect_awaiter(
      [st, seq, value](const A&... args) {
        // The frame holding `value` exists only while the wait is current.
        if (!st->is_live() || st->wait_seq != seq) return;
        if constexpr (std::is_void_v<First>) {
          value->emplace(true);
        } else {
          value->emplace(std::get<0>(std::forward_as_tuple(args...)));
        }
        routine_resume(st, seq);
      },
      [st] { routine_cancel(st); });
}
}  // namespace detail

// co_await signal: resumes inside the emission and gives its first argument.
template <class... A>
struct SignalAwaiter {
  using First = std::tuple_element_t<0, std::tuple<A..., void>>;
  using Stored = std::conditional_t<std::is_void_v<First>, bool, std::decay_t<First>>;
  Signal<A...>* signal;
  std::optional<Stored> value;

  bool await_ready() const noexcept { return false; }
  template <class H>
  void await_suspend(H h) {
    std::shared_ptr<RoutineState> st = h.promise().state;
    detail::wake_on_signal(signal, st, detail::routine_suspend(*st), &value);
  }
  auto await_resume() {
    if constexpr (std::is_void_v<First>) {
      return;
    } else {
      return std::move(*value);
    }
  }
};

template <class... A>
SignalAwaiter<A...> operator co_await(Signal<A...>& s) {
  return SignalAwaiter<A...>{&s, std::nullopt};
}

}  // namespace engine
