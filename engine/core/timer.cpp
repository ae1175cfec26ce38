/*
 * Runs a countdown by lending entry_ to the scene tree by pointer, and emits timeout through the
 * entry's fire callback. start() arms the entry and registers it when the node is in a tree;
 * otherwise _enter_tree() registers it later. registered_ keeps it from being added twice, and
 * _exit_tree() or the destructor takes it out before the pointer can dangle.
 */
#include "engine/core/timer.h"

#include "engine/core/log.h"

namespace engine {

void Timer::_bind_members(ClassInfo& info) {
  info.bind_property("wait_time", &Timer::get_wait_time, &Timer::set_wait_time);
  info.bind_property("one_shot", &Timer::is_one_shot, &Timer::set_one_shot);
  info.bind_method("start", &Timer::start, {Variant(-1.0)});
  info.bind_method("stop", &Timer::stop);
  info.bind_method("is_stopped", &Timer::is_stopped);
  info.bind_signal("timeout", &Timer::timeout);
}

Timer::Timer() {
  entry_.node = this;
  entry_.one_shot = false;
  entry_.fire = [this] { timeout.emit(); };
}

Timer::Timer(double wait_time, bool one_shot, bool autostart) : Timer() {
  entry_.wait_time = wait_time;
  entry_.one_shot = one_shot;
  autostart_ = autostart;
}

Timer::~Timer() {
  if (registered_ && get_tree()) get_tree()->_remove_timer(&entry_);
}

void Timer::start(double seconds) {
  if (seconds > 0) entry_.wait_time = seconds;
  // A refused start changes neither the elapsed time nor the active flag.
  if (entry_.wait_time <= 0) {
    print_error("Timer \"{}\": start with a period of {} s", get_name(), entry_.wait_time);
    return;
  }
  entry_.elapsed = 0;
  entry_.active = true;
  if (SceneTree* tree = get_tree()) {
    entry_.start_seq = tree->_next_timer_seq();
    if (!registered_) {
      tree->_add_timer(&entry_);
      registered_ = true;
    }
  }
}

// The entry stays registered, so a later start() in the same tree only rearms it.
void Timer::stop() {
  entry_.active = false;
  entry_.elapsed = 0;
}

double Timer::get_time_left() const { return entry_.active ? std::max(0.0, entry_.wait_time - entry_.elapsed) : 0.0; }

void Timer::_enter_tree() {
  if (entry_.active && !registered_) {
    get_tree()->_add_timer(&entry_);
    entry_.start_seq = get_tree()->_next_timer_seq();
    registered_ = true;
  }
}

void Timer::_ready() {
  if (autostart_) start();
}

// active and elapsed are kept, so a running countdown goes on from there after re-entry.
void Timer::_exit_tree() {
  if (registered_) {
    get_tree()->_remove_timer(&entry_);
    registered_ = false;
  }
}

}  // namespace engine
