#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class Node;

// Values that tweens can interpolate: reals, ints, vectors, colours, rects.
Variant interpolate_variant(const Variant& from, const Variant& to, double weight);
Variant add_variant(const Variant& a, const Variant& b);

// A sequence of steps; each step runs its tweeners in parallel. A step's
// property tweeners read their start values when the step (and their delay)
// begins. Bound to a node, a tween dies with it without finishing.
class Tween {
 public:
  class Tweener {
   public:
    virtual ~Tweener() = default;
    Tweener& set_trans(TransitionType t) {
      trans_ = t;
      return *this;
    }
    Tweener& set_ease(EaseType e) {
      ease_ = e;
      return *this;
    }
    Tweener& set_delay(double d) {
      delay_ = d;
      return *this;
    }
    // Start from this value instead of the current one.
    Tweener& from(Variant v) {
      from_ = std::move(v);
      has_from_ = true;
      return *this;
    }
    Tweener& from_current() {
      has_from_ = false;
      return *this;
    }
    // The final value is added to the start value.
    Tweener& as_relative() {
      relative_ = true;
      return *this;
    }
    double total() const { return delay_ + duration_; }

   protected:
    friend class Tween;
    // Runs the tweener at `t` seconds into its step; false when the target is gone.
    virtual void update(double t) = 0;
    TransitionType trans_ = TransitionType::LINEAR;
    EaseType ease_ = EaseType::IN_OUT;
    double delay_ = 0;
    double duration_ = 0;
    Variant from_;
    bool has_from_ = false;
    bool relative_ = false;
    bool started_ = false;
    bool finished_ = false;
  };

  explicit Tween(Node* bound = nullptr);
  ~Tween();

  // Animates `target`'s property (by name; "modulate:a" for a component).
  Tweener& tween_property(Object* target, std::string property, Variant final_value, double duration);
  // Calls `setter` with values from `from` to `to`.
  Tweener& tween_method(std::function<void(const Variant&)> setter, Variant from, Variant to, double duration);
  Tweener& tween_interval(double seconds);
  Tweener& tween_callback(std::function<void()> fn);

  // Every tweener added from now on runs alongside the previous one.
  Tween& set_parallel(bool on = true) {
    parallel_all_ = on;
    return *this;
  }
  // Only the next tweener joins the current step.
  Tween& parallel() {
    parallel_next_ = true;
    return *this;
  }
  // The next tweener starts a new step even in parallel mode.
  Tween& chain() {
    chain_next_ = true;
    return *this;
  }
  // Default curve for tweeners added afterwards.
  Tween& set_trans(TransitionType t) {
    default_trans_ = t;
    return *this;
  }
  Tween& set_ease(EaseType e) {
    default_ease_ = e;
    return *this;
  }
  Tween& set_speed_scale(double s) {
    speed_scale_ = s;
    return *this;
  }
  // Steps in the physics step instead of the idle frame.
  Tween& set_process_physics(bool on = true) {
    physics_ = on;
    return *this;
  }
  // 0 loops forever.
  Tween& set_loops(int loops = 0) {
    loops_ = loops;
    return *this;
  }
  void kill() { killed_ = true; }
  void pause() { paused_ = true; }
  void play() { paused_ = false; }
  bool is_running() const { return !killed_ && !finished_ && !paused_; }
  bool is_valid() const { return !killed_ && !finished_; }
  bool is_physics() const { return physics_; }
  double get_total_elapsed_time() const { return total_elapsed_; }

  Signal<> finished;

  // Advances by `delta`; false once finished or killed. Called by the tree.
  bool step(double delta);
  // Whether the bound node (if any) lets it run now.
  bool can_step() const;
  bool bound_gone() const;

 private:
  Tweener& add(std::unique_ptr<Tweener> t);
  std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
  std::shared_ptr<ObjectControl> bound_;
  Node* bound_node_ = nullptr;
  size_t current_ = 0;
  double step_elapsed_ = 0;
  double total_elapsed_ = 0;
  double speed_scale_ = 1;
  int loops_ = 1;
  int loops_done_ = 0;
  TransitionType default_trans_ = TransitionType::LINEAR;
  EaseType default_ease_ = EaseType::IN_OUT;
  bool parallel_all_ = false;
  bool parallel_next_ = false;
  bool chain_next_ = false;
  bool physics_ = false;
  bool killed_ = false;
  bool finished_ = false;
  bool paused_ = false;
};

}  // namespace engine
