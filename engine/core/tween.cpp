/*
 * Plays queued tweeners over time: add() sorts them into steps, and step() feeds the current
 * step's elapsed time to each tweener until all are finished, then moves on, loops or emits
 * finished. Tweeners turn that time into a progress from 0 to 1, ease it and blend values with
 * interpolate_variant(). The started_ and finished_ flags they share with step() are cleared for
 * each new loop.
 */
#include "engine/core/tween.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {

Variant interpolate_variant(const Variant& a, const Variant& b, double w) {
  switch (a.get_type()) {
    case VariantType::FLOAT:
    case VariantType::INT:
      if (!b.is_number()) return b;
      // Two ints stay an int, rounded to nearest: 0 to 10 at 0.25 is 2.5, which gives 3. A mix of
      // int and float gives a float.
      if (a.is(VariantType::INT) && b.is(VariantType::INT))
        return Variant(int64_t(std::llround(double(a.as_int()) + double(b.as_int() - a.as_int()) * w)));
      return Variant(a.as_float() + (b.as_float() - a.as_float()) * w);
    case VariantType::VECTOR2: return Variant(a.as_vector2().lerp(b.as_vector2(a.as_vector2()), float(w)));
    case VariantType::VECTOR2I: {
      Vector2 p = a.as_vector2i().to_vector2().lerp(b.as_vector2i().to_vector2(), float(w));
      return Variant(Vector2i(int32_t(std::lround(p.x)), int32_t(std::lround(p.y))));
    }
    case VariantType::COLOR: return Variant(a.as_color().lerp(b.as_color(a.as_color()), float(w)));
    case VariantType::RECT2: {
      Rect2 ra = a.as_rect2(), rb = b.as_rect2(ra);
      return Variant(Rect2(ra.position.lerp(rb.position, float(w)), ra.size.lerp(rb.size, float(w))));
    }
    // Types that cannot be blended hold the start value until the weight reaches 1, then switch.
    default: return w < 1.0 ? a : b;
  }
}

Variant add_variant(const Variant& a, const Variant& b) {
  switch (a.get_type()) {
    case VariantType::INT:
      if (b.is(VariantType::INT)) return Variant(a.as_int() + b.as_int());
      return Variant(a.as_float() + b.as_float());
    case VariantType::FLOAT: return Variant(a.as_float() + b.as_float());
    case VariantType::VECTOR2: return Variant(a.as_vector2() + b.as_vector2());
    case VariantType::COLOR: return Variant(a.as_color() + b.as_color());
    // Without a sum for the type, a relative tween ends at the given value itself.
    default: return b;
  }
}

namespace {
class PropertyTweener final : public Tween::Tweener {
 public:
  PropertyTweener(Object* target, std::string prop, Variant final_value, double duration)
      : target_(target->control()), prop_(std::move(prop)), final_(std::move(final_value)) {
    duration_ = duration;
  }
  void update(double t) override {
    // The shared control block outlives the object, so alive can still be read after the target is
    // freed.
    Object* o = target_->alive ? target_->object : nullptr;
    if (!o) {
      finished_ = true;
      return;
    }
    // The start is read at the first update, after any delay, and again in each loop. A relative
    // +10 from 0 thus ends at 10 after one loop and at 20 after two, unless from() fixed the
    // start.
    if (!started_) {
      started_ = true;
      start_ = has_from_ ? from_ : o->get(prop_);
      if (start_.is_nil()) print_warning("tween: {} has no property \"{}\"", o->get_class(), prop_);
      end_ = relative_ ? add_variant(start_, final_) : final_;
    }
    double p = duration_ > 0 ? (t - delay_) / duration_ : 1.0;
    if (p >= 1.0) {
      finished_ = true;
      // Writes the exact end value, free of easing and rounding error; a zero duration comes
      // straight here.
      o->set(prop_, end_);
      return;
    }
    o->set(prop_, interpolate_variant(start_, end_, ease_value(trans_, ease_, p)));
  }

 private:
  std::shared_ptr<ObjectControl> target_;
  std::string prop_;
  Variant final_, start_, end_;
};

class MethodTweener final : public Tween::Tweener {
 public:
  MethodTweener(std::function<void(const Variant&)> fn, Variant a, Variant b, double duration)
      : fn_(std::move(fn)), to_(std::move(b)) {
    // The start lives in the base's from_, so a later from() on the returned tweener replaces it.
    from_ = std::move(a);
    has_from_ = true;
    duration_ = duration;
  }
  void update(double t) override {
    started_ = true;
    double p = duration_ > 0 ? (t - delay_) / duration_ : 1.0;
    if (p >= 1.0) {
      finished_ = true;
      fn_(to_);
      return;
    }
    fn_(interpolate_variant(from_, to_, ease_value(trans_, ease_, p)));
  }

 private:
  std::function<void(const Variant&)> fn_;
  Variant to_;
};

class IntervalTweener final : public Tween::Tweener {
 public:
  explicit IntervalTweener(double d) { duration_ = d; }
  void update(double t) override {
    started_ = true;
    if (t >= delay_ + duration_) finished_ = true;
  }
};

class CallbackTweener final : public Tween::Tweener {
 public:
  explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
  void update(double) override {
    started_ = true;
    finished_ = true;
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

// bound_node_ may dangle once the node is freed; bound_ tells whether it may be used.
Tween::Tween(Node* bound) {
  if (bound) {
    bound_ = bound->control();
    bound_node_ = bound;
  }
}

Tween::~Tween() = default;

// The default curve is copied now, so changing it later leaves this tweener alone. The returned
// reference stays valid as steps grow, because each tweener has its own allocation.
Tween::Tweener& Tween::add(std::unique_ptr<Tweener> t) {
  t->trans_ = default_trans_;
  t->ease_ = default_ease_;
  // chain() wins over both parallel settings, and the first tweener opens a step in any case. Both
  // one-time flags are used up by this call.
  bool join = !steps_.empty() && !chain_next_ && (parallel_all_ || parallel_next_);
  if (!join) steps_.emplace_back();
  parallel_next_ = false;
  chain_next_ = false;
  steps_.back().push_back(std::move(t));
  return *steps_.back().back();
}

Tween::Tweener& Tween::tween_property(Object* target, std::string property, Variant final_value, double duration) {
  return add(std::make_unique<PropertyTweener>(target, std::move(property), std::move(final_value), duration));
}
Tween::Tweener& Tween::tween_method(std::function<void(const Variant&)> setter, Variant from, Variant to,
                                   double duration) {
  return add(std::make_unique<MethodTweener>(std::move(setter), std::move(from), std::move(to), duration));
}
Tween::Tweener& Tween::tween_interval(double seconds) { return add(std::make_unique<IntervalTweener>(seconds)); }
Tween::Tweener& Tween::tween_callback(std::function<void()> fn) {
  return add(std::make_unique<CallbackTweener>(std::move(fn)));
}

bool Tween::bound_gone() const { return bound_ && !bound_->alive; }

bool Tween::can_step() const {
  if (!bound_) return true;
  // alive must be tested first: the node pointer is only good while it holds.
  return bound_->alive && bound_node_->can_process();
}

bool Tween::step(double delta) {
  if (killed_ || finished_) return false;
  if (paused_) return true;
  delta *= speed_scale_;
  total_elapsed_ += delta;
  step_elapsed_ += delta;
  while (current_ < steps_.size()) {
    auto& step = steps_[current_];
    double longest = 0;
    bool all_done = true;
    for (auto& t : step) {
      // Finished tweeners count too, so a step lasts as long as its longest one even if a target
      // is gone early.
      longest = std::max(longest, t->total());
      if (t->finished_) continue;
      // The small tolerance absorbs rounding: ten additions of 0.1 come just short of 1.0 and must
      // still end a one-second tweener on that frame.
      if (step_elapsed_ + 1e-9 >= t->delay_) t->update(step_elapsed_ + 1e-9);
      // A setter or callback run by update() may have called kill().
      if (killed_) return false;
      if (!t->finished_) all_done = false;
    }
    if (!all_done || step_elapsed_ + 1e-9 < longest) return true;
    // The rest of this frame's time goes to the next step.
    step_elapsed_ = std::max(0.0, step_elapsed_ - longest);
    // With 0.6 s elapsed in a 0.5 s step, the next one starts at 0.1 s within this same call.
    ++current_;
  }
  ++loops_done_;
  if (loops_ == 0 || loops_done_ < loops_) {
    // An empty looping tween would never end, so it falls through and finishes.
    if (steps_.empty()) {
      print_warning("tween: looping with no tweeners; stopped");
    } else {
      current_ = 0;
      for (auto& s : steps_)
        for (auto& t : s) t->started_ = t->finished_ = false;
      // At most one loop ends per call; time left over stays in step_elapsed_ for the next.
      return true;
    }
  }
  // Set before emitting, so handlers already see is_valid() as false.
  finished_ = true;
  finished.emit();
  return false;
}

}  // namespace engine
