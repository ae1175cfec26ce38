/*
 * Exercises signals, coroutine routines, easing curves and tweens by emitting or stepping time by
 * hand and then comparing what was recorded. Receiver and Emitter supply the slots and signals,
 * while Worker holds the routines that await frames, seconds or an emission. The routine and tween
 * tests build a SceneTree and hang their nodes under its root, because waits and tweens advance
 * only when the test calls iteration or advance. Several tests remove or destroy a node halfway to
 * fix what happens to whoever was still waiting.
 */
#include <gtest/gtest.h>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"

using namespace engine;

namespace {
class Receiver : public Node {
  HT_OBJECT(Receiver, Node)
 public:
  void on_value(int v) { got.push_back(v); }
  void on_bound(int v, std::string key) { keys.push_back(key + std::to_string(v)); }
  std::vector<int> got;
  std::vector<std::string> keys;
};

class Emitter : public Node {
  HT_OBJECT(Emitter, Node)
 public:
  Signal<int> value_changed;
  Signal<> poked;
};
}  // namespace

// The first slot changes the list while it is being walked. Emission 1 calls first and third:
// second is cut before its turn and the new slot is too late. Emission 2 reaches the slot added in
// emission 1, but not the one added during emission 2, and disconnecting the already dead
// connection again must do no harm.
TEST(Signal, ConnectDuringEmitMissesItDisconnectDuringEmitIsSkipped) {
  Signal<int> sig;
  std::vector<std::string> calls;
  // Declared ahead of the first slot, which captures it by reference and reads it only at emit
  // time, after it has been assigned.
  Connection second;
  sig.connect([&](int) {
    calls.push_back("first");
    sig.connect([&](int) { calls.push_back("late"); });
    sig.disconnect(second);
  });
  second = sig.connect([&](int) { calls.push_back("second"); });
  sig.connect([&](int) { calls.push_back("third"); });
  sig.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  sig.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "late"}));
}

TEST(Signal, MemberIdentityOneShotBoundArgumentsAndReceiverDeath) {
  SceneTree tree;
  auto* r = tree.get_root()->create_child<Receiver>();
  Signal<int> sig;
  sig.connect(r, &Receiver::on_value);
  EXPECT_TRUE(sig.is_connected(r, &Receiver::on_value));
  EXPECT_FALSE(sig.is_connected(r, &Receiver::on_bound));
  // The bound string follows the emitted value in the argument list, so emit(4) calls on_bound(4,
  // "chunk_") and stores "chunk_4". One-shot then drops the connection, which is why emit(5) adds
  // no key.
  sig.connect(r, &Receiver::on_bound, CONNECT_ONE_SHOT, std::string("chunk_"));
  sig.emit(4);
  sig.emit(5);
  EXPECT_EQ(r->got, (std::vector<int>{4, 5}));
  EXPECT_EQ(r->keys, (std::vector<std::string>{"chunk_4"}));
  EXPECT_TRUE(sig.disconnect(r, &Receiver::on_value));
  EXPECT_FALSE(sig.is_connected(r, &Receiver::on_value));
  sig.connect(r, &Receiver::on_value);
  tree.get_root()->remove_child(r).reset();
  sig.emit(6);  // must not touch the freed receiver
  EXPECT_EQ(sig.get_connection_count(), 0u);
}

namespace {
class Worker : public Node {
  HT_OBJECT(Worker, Node)
 public:
  Routine<> wait_frames(std::vector<std::string>* log) {
    log->push_back("start");
    co_await get_tree()->next_frame();
    log->push_back("frame");
    co_await get_tree()->next_physics_frame();
    log->push_back("physics");
    co_await get_tree()->wait(0.5);
    log->push_back("waited");
  }
  Routine<int> wait_value(Emitter* e) {
    int v = co_await e->value_changed;
    co_return v * 2;
  }
  // Awaits a second routine, so the emitted value passes through two levels: 21 becomes 42 in
  // wait_value and is then written to out.
  Routine<> chain(Emitter* e, int* out) { *out = co_await wait_value(e); }
  Routine<> first_or_timeout(Emitter* e, std::optional<int>* out, bool* done) {
    auto v = co_await wait_signal_or_timeout(get_tree(), e->value_changed, 1.0);
    *out = v;
    *done = true;
  }
};
}  // namespace

TEST(Routine, AwaitsFramesPhysicsAndSeconds) {
  SceneTree tree;
  auto* w = tree.get_root()->create_child<Worker>();
  std::vector<std::string> log;
  auto r = w->wait_frames(&log);
  // A routine runs at once up to its first co_await, so "start" is there before a frame has
  // passed.
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  tree.iteration(SceneTree::PHYSICS_STEP);
  EXPECT_EQ(log.back(), "frame");
  tree.iteration(SceneTree::PHYSICS_STEP);
  EXPECT_EQ(log.back(), "physics");
  // 0.45 s stays short of the 0.5 s wait, and the further 0.1 s takes it past.
  tree.advance(0.45);
  EXPECT_EQ(log.back(), "physics");
  tree.advance(0.1);
  EXPECT_EQ(log.back(), "waited");
  EXPECT_TRUE(r.is_done());
}

TEST(Routine, SignalResultsChainAndManyWaitersOnOneEmission) {
  SceneTree tree;
  auto* w = tree.get_root()->create_child<Worker>();
  auto* e = tree.get_root()->create_child<Emitter>();
  int a = 0, b = 0;
  // The returned handle is gone at the end of the statement, yet the routine must still finish on
  // the later emit: dropping a handle does not cancel.
  w->chain(e, &a).is_valid();
  w->chain(e, &b).is_valid();
  e->value_changed.emit(21);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, 42);
}

TEST(Routine, SignalOrTimeout) {
  SceneTree tree;
  auto* w = tree.get_root()->create_child<Worker>();
  auto* e = tree.get_root()->create_child<Emitter>();
  // Starts at 99 so that both outcomes show as a write: 3 when the signal wins, empty when the
  // timeout does.
  std::optional<int> got = 99;
  bool done = false;
  w->first_or_timeout(e, &got, &done).is_valid();
  tree.advance(0.5);
  e->value_changed.emit(3);
  EXPECT_TRUE(done);
  EXPECT_EQ(got, 3);
  done = false;
  w->first_or_timeout(e, &got, &done).is_valid();
  tree.advance(1.1);
  EXPECT_TRUE(done);
  EXPECT_FALSE(got.has_value());
  e->value_changed.emit(4);  // the late emission must not resume it again
}

TEST(Routine, DestroyedNotResumedWhenOwnerLeavesOrEmitterDies) {
  SceneTree tree;
  auto* w = tree.get_root()->create_child<Worker>();
  auto e = std::make_unique<Emitter>();
  int out = -1;
  auto r = w->chain(e.get(), &out);
  // The chain awaits wait_value, which awaits the emitter. Destroying the emitter must cancel both
  // levels without writing out.
  e.reset();  // the awaited emitter is gone
  EXPECT_TRUE(r.is_cancelled());
  EXPECT_EQ(out, -1);

  auto* e2 = tree.get_root()->create_child<Emitter>();
  auto r2 = w->chain(e2, &out);
  // The returned owner keeps the worker alive, so it is leaving the tree, not destruction, that
  // cancels the routine here.
  auto detached = tree.get_root()->remove_child(w);
  e2->value_changed.emit(1);
  EXPECT_TRUE(r2.is_cancelled());
  EXPECT_EQ(out, -1);
  tree.iteration(0);
}

TEST(Tween, EasingValuesAtKnownPoints) {
  struct Case {
    TransitionType trans;
    EaseType ease;
    double t, want;
  } cases[] = {
      {TransitionType::LINEAR, EaseType::IN_OUT, 0.25, 0.25},
      {TransitionType::SINE, EaseType::IN_OUT, 0.5, 0.5},
      {TransitionType::SINE, EaseType::IN, 0.5, 1 - std::cos(3.14159265358979 / 4)},
      {TransitionType::CUBIC, EaseType::OUT, 0.5, 0.875},
      {TransitionType::QUINT, EaseType::IN, 0.5, 0.03125},
      {TransitionType::QUINT, EaseType::OUT, 0.5, 0.96875},
      {TransitionType::EXPO, EaseType::OUT, 0.5, 0.96875},
      {TransitionType::ELASTIC, EaseType::OUT, 1.0, 1.0},
      {TransitionType::ELASTIC, EaseType::OUT, 0.0, 0.0},
      {TransitionType::QUINT, EaseType::IN_OUT, 0.25, 0.5 * std::pow(0.5, 5)},
  };
  // OUT mirrors IN: cubic at 0.5 is 1 - 0.5^3 = 0.875. IN_OUT squeezes IN into the first half:
  // quint at 0.25 is half of 0.5^5.
  for (const auto& c : cases)
    EXPECT_NEAR(ease_value(c.trans, c.ease, c.t), c.want, 1e-9)
        << int(c.trans) << " " << int(c.ease) << " " << c.t;
  // Elastic out overshoots past 1 on its way.
  bool over = false;
  for (double t = 0; t < 1; t += 0.01) over |= ease_value(TransitionType::ELASTIC, EaseType::OUT, t) > 1.0;
  EXPECT_TRUE(over);
}

namespace {
class Fader : public Node {
  HT_OBJECT(Fader, Node)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("alpha", &Fader::alpha);
    info.bind_field("colour", &Fader::colour);
  }
  double alpha = 0;
  Color colour{1, 1, 1, 1};
};
}  // namespace

TEST(Tween, StepsRunInSequenceFromCurrentValuesAndParallelJoins) {
  SceneTree tree;
  auto* f = tree.get_root()->create_child<Fader>();
  auto tw = f->create_tween();
  tw->tween_property(f, "alpha", 1.0, 0.5);
  tw->parallel().tween_property(f, "colour:a", 0.0, 0.5);
  tw->tween_interval(0.25);
  std::vector<double> seen;
  tw->tween_callback([&] { seen.push_back(f->alpha); });
  // The start value is read when the step begins, not when it is queued: alpha is 1 by then, so a
  // relative 3 ends at 4.
  tw->tween_property(f, "alpha", 3.0, 1.0).as_relative();
  bool finished = false;
  tw->finished.connect([&] { finished = true; });
  tree.advance(0.25);
  EXPECT_NEAR(f->alpha, 0.5, 1e-6);
  EXPECT_NEAR(f->colour.a, 0.5, 1e-6);
  // Time is now 0.75 s: the joined 0.5 s pair and the 0.25 s interval are over, so the callback
  // has seen alpha at 1.
  tree.advance(0.5);
  EXPECT_EQ(seen, (std::vector<double>{1.0}));
  tree.advance(1.0);
  EXPECT_NEAR(f->alpha, 4.0, 1e-6);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(tw->is_running());
}
