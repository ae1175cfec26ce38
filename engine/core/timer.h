#pragma once

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace engine {

// A child countdown with a timeout signal, ticking in the idle frame or, by
// flag, in the physics step.
class Timer : public Node {
  HT_OBJECT(Timer, Node)
 public:
  enum class ProcessCallback { IDLE, PHYSICS };
  Timer();
  explicit Timer(double wait_time, bool one_shot = false, bool autostart = false);
  ~Timer() override;
  static void _bind_members(ClassInfo& info);

  void set_wait_time(double seconds) { entry_.wait_time = seconds; }
  double get_wait_time() const { return entry_.wait_time; }
  void set_one_shot(bool on) { entry_.one_shot = on; }
  bool is_one_shot() const { return entry_.one_shot; }
  void set_autostart(bool on) { autostart_ = on; }
  bool has_autostart() const { return autostart_; }
  void set_timer_process_callback(ProcessCallback cb) { entry_.physics = cb == ProcessCallback::PHYSICS; }
  // Pausing keeps the time left.
  void set_paused(bool paused) { entry_.paused = paused; }
  bool is_paused() const { return entry_.paused; }

  // (Re)starts from zero, optionally with a new period.
  void start(double seconds = -1);
  void stop();
  bool is_stopped() const { return !entry_.active; }
  double get_time_left() const;

  Signal<> timeout;

  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 private:
  TimerEntry entry_;
  bool autostart_ = false;
  bool registered_ = false;
};

}  // namespace engine
