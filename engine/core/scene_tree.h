#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/multiplayer.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"
#include "engine/core/text_hash.h"
#include "engine/core/tree_order_list.h"

namespace engine {

class Tween;

// One countdown: a Timer node's or a tree timer's.
struct TimerEntry {
  double wait_time = 1.0;
  double elapsed = 0.0;
  uint64_t start_seq = 0;
  const Node* node = nullptr;  // whose processing gates it; null for tree timers
  bool physics = false;
  bool always = false;  // runs while paused
  bool one_shot = true;
  bool active = false;
  bool paused = false;
  int slot = -1;  // index in the tree's list while registered
  std::function<void()> fire;
};

// A one-shot timer owned by the tree, for `co_await tree->wait(s)`.
class SceneTreeTimer {
 public:
  Signal<> timeout;
  double get_time_left() const { return entry.active ? entry.wait_time - entry.elapsed : 0.0; }
  TimerEntry entry;
};

// The frame's extension points, in the order they run.
enum class TreeHook {
  FRAME_START,    // poll network, window and input
  PHYSICS_STEP,   // after the physics callbacks of a step: contacts
  PROCESS_END,    // after per-frame callbacks, timers and tweens: sprites, layout
  FRAME_END,      // after frees and scene change: flush the network
};

class SceneTree {
 public:
  static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
  static constexpr double PHYSICS_STEP = 1.0 / 60.0;
  // Timers fire when the elapsed time reaches the period within this, so
  // 0.1 s is exactly six steps of 1/60 s.
  static constexpr double TIMER_EPSILON = 1e-9;

  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Node* get_root() const { return root_.get(); }

  // --- scenes ---
  using SceneLoader = std::function<std::unique_ptr<Node>(std::string_view path)>;
  void set_scene_loader(SceneLoader loader) { scene_loader_ = std::move(loader); }
  // Builds a registered scene by path; null (logged) when unknown.
  std::unique_ptr<Node> instantiate(std::string_view path) const;
  Node* get_current_scene() const { return current_scene_.get(); }
  void set_current_scene(Node* scene) { current_scene_ = scene; }
  // At the end of the frame the current scene is freed and replaced; the
  // root's other children (services) stay.
  bool change_scene_to_file(const std::string& path);
  void change_scene_to_node(std::unique_ptr<Node> scene);
  // Changes the scene at the end of this frame, from anywhere (the caller may
  // be freed by the change).
  void call_deferred_change_scene(std::string path);

  // --- frames ---
  // One frame of `delta` seconds: 0..n physics steps, then the idle frame.
  void iteration(double delta);
  // Steps frames of 1/60 s covering `seconds` (tests).
  void advance(double seconds);
  void advance_frames(int frames);
  int add_hook(TreeHook hook, std::function<void(double)> fn);
  void remove_hook(int id);
  uint64_t get_frames() const { return frames_; }
  uint64_t get_physics_frames() const { return physics_frames_; }
  double get_fps() const { return fps_; }
  bool is_in_physics_step() const { return in_physics_; }

  // --- clock and chance ---
  // Simulated time unless the real clock is switched on (the game does).
  void use_real_clock(bool on);
  double get_time() const;
  uint64_t get_ticks_msec() const { return uint64_t(get_time() * 1000.0); }
  uint64_t get_ticks_usec() const { return uint64_t(get_time() * 1000000.0); }
  RandomNumberGenerator& rng() { return rng_; }

  // --- waits for routines ---
  WaitListAwaiter next_frame() { return {&idle_waiters_}; }
  WaitListAwaiter next_physics_frame() { return {&physics_waiters_}; }
  std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true, bool physics = false);
  SignalAwaiter<> wait(double seconds) { return {&create_timer(seconds)->timeout, std::nullopt}; }

  // --- groups, in tree order ---
  std::vector<Node*> get_nodes_in_group(std::string_view group);
  Node* get_first_node_in_group(std::string_view group);
  size_t get_node_count_in_group(std::string_view group);
  bool has_group(std::string_view group) const;
  // Moves whenever the group's members or their order change (and only
  // then), for caches of a group's members; 0 for a group never used.
  uint64_t get_group_version(std::string_view group) const;
  // Calls `fn` on each member in tree order; members that leave meanwhile are skipped.
  void for_each_in_group(std::string_view group, const std::function<void(Node*)>& fn);
  void call_group(std::string_view group, std::string_view method, const std::vector<Variant>& args = {});

  // --- deferred calls, run in order at the end of the idle frame ---
  void queue_deferred(const Object* target, std::function<void()> fn);

  // --- pause and quit ---
  void set_pause(bool paused);
  bool is_paused() const { return paused_; }
  // Ends the main loop with `code` after this frame.
  void quit(int code = 0);
  bool is_quitting() const { return quitting_; }
  int get_exit_code() const { return exit_code_; }
  // The window's close button, SIGINT or SIGTERM: the game decides what to do.
  void notify_quit_request() { quit_requested.emit(); }
  Signal<> quit_requested;
  // `_notification(what)` on every node, parents first, in tree order; nodes
  // that leave meanwhile are skipped, nodes added meanwhile wait for the next.
  void propagate_notification(int what);
  // A phone's back button (desktop windows have none; tests raise it).
  void notify_go_back_request() { propagate_notification(Node::NOTIFICATION_WM_GO_BACK_REQUEST); }

  // --- multiplayer ---
  MultiplayerApi* get_multiplayer() const { return multiplayer_.get(); }
  void set_multiplayer(std::unique_ptr<MultiplayerApi> api);

  // --- input: input callbacks in reverse tree order, then the controls,
  // then unhandled-input callbacks in reverse tree order ---
  void push_input(InputEvent& event);
  void set_input_as_handled() { input_handled_ = true; }
  bool is_input_handled() const { return input_handled_; }
  void set_gui_input_handler(std::function<void(InputEvent&)> fn) { gui_input_ = std::move(fn); }
  // Whether a text field has the keyboard (the controls answer it): typed
  // keys then are no game actions.
  void set_text_entry_query(std::function<bool()> fn) { text_entry_ = std::move(fn); }
  bool is_text_entry_active() const { return text_entry_ && text_entry_(); }
  // Last in line: what no input callback, control or unhandled-input
  // callback took (pointer picking of bodies and areas).
  void set_picking_input_handler(std::function<void(InputEvent&)> fn) { picking_input_ = std::move(fn); }

  // --- internals used by nodes, timers and tweens ---
  // A group's members in tree order and their classes (what a walk reads),
  // valid until the tree next changes.
  struct GroupMembers {
    std::span<Node* const> nodes;
    std::span<const ClassInfo* const> classes;
  };
  GroupMembers _group_members(std::string_view group);
  // A subtree is about to enter under a parent in this tree.
  void _subtree_entering(Node* top);
  void _node_entered(Node* node);
  void _node_exiting(Node* node);
  // A subtree moved among its siblings.
  void _subtree_moved(Node* top);
  // A subtree taken out before it entered: its keys mean nothing now.
  static void _forget_keys(Node* top);
  void _processing_changed(Node* node);
  void _mode_changed(Node* node);
  void _input_changed() { input_dirty_ = true; }
  // What can_process() answers for a node in this tree.
  bool _runs(const Node* node) const {
    return node->runs_stamp_ == runs_stamp_ ? node->runs_ : work_out_runs(node);
  }
  // How often a subtree's order keys were spread again (for benchmarks).
  uint64_t _key_respreads() const { return respreads_; }
  void _group_add(Node* node, Node::GroupMembership& membership);
  void _group_remove(Node* node, Node::GroupMembership& membership);
  void _queue_free(Node* node);
  void _add_timer(TimerEntry* entry);
  void _remove_timer(TimerEntry* entry);
  uint64_t _next_timer_seq() { return ++timer_seq_; }
  void _add_tween(std::shared_ptr<Tween> tween);

 private:
  struct Group {
    // Each member's class beside it, so calls by name need not touch the
    // node to find the method.
    TreeOrderList members{true};
    uint64_t version = 0;
  };
  static Node::GroupMembership* membership_in(Node* node, const Group& g);
  // A copy of a group's members for one walk (members may join or leave
  // during it); the buffers are reused, walks may nest.
  struct WalkCopy {
    std::vector<Node*> nodes;
    std::vector<const ClassInfo*> classes;
  };
  WalkCopy take_walk_copy(const TreeOrderList& list, bool classes);
  void give_back(WalkCopy copy);
  struct Hook {
    int id;
    TreeHook when;
    std::function<void(double)> fn;
  };
  void run_hooks(TreeHook when, double delta);
  void physics_step();
  void idle_step(double delta);
  void tick_timers(bool physics, double delta);
  void compact_timers();
  void step_tweens(bool physics, double delta);
  void run_deferred();
  void free_queued();
  void apply_scene_change();
  void rebuild_lists();
  void rebuild_input_lists();
  template <class Visit>
  void walk_running(bool busy_only, Visit&& visit);
  bool work_out_runs(const Node* node) const;
  void update_lists(Node* n, bool runs);
  void set_listed(TreeOrderList& list, Node::ListSlot& slot, Node* n, bool want);
  void settle_lists();
  void group_leave(Node* node, Node::GroupMembership& membership);
  // Order keys: a subtree gets keys between the nodes before and after it;
  // where the gap is too small, the nearest ancestor with room spreads its
  // subtree's keys again.
  void key_subtree(Node* top);
  bool key_before(const Node* top, uint64_t& key) const;
  static bool key_after(const Node* top, uint64_t& key);
  void place_keys(Node* top, size_t count);
  void respread(Node* top);
  size_t count_keyed(Node* top);
  Group* sorted_group(std::string_view group);
  bool left_during_iteration(const Node* n) const {
    return !left_.empty() && left_.count(n) != 0;
  }

  std::unique_ptr<Node> root_;
  Ref<Node> current_scene_;
  SceneLoader scene_loader_;
  bool scene_change_pending_ = false;
  std::unique_ptr<Node> pending_scene_;

  std::unique_ptr<MultiplayerApi> multiplayer_;
  RandomNumberGenerator rng_;

  std::vector<Hook> hooks_;
  int next_hook_id_ = 1;

  std::unordered_map<std::string, Group, TextHash, std::equal_to<>> groups_;
  std::vector<WalkCopy> spare_walks_;
  uint64_t group_changes_ = 0;

  // Nodes that run with process (physics) on, in tree order; kept as nodes
  // come, go and switch, and walked from a copy.
  TreeOrderList process_list_, physics_list_;
  std::vector<Node*> input_list_, unhandled_list_;
  // The input lists reach every node; built only when input comes.
  bool input_dirty_ = true;
  // Moves on every process-mode and pause change: the "runs" nodes keep
  // from before are stale then.
  uint64_t runs_stamp_ = 1;
  std::vector<std::pair<Node*, bool>> runs_stack_;
  std::vector<std::pair<Node*, ProcessMode>> walk_stack_;
  std::vector<Node*> order_stack_, moved_;
  uint64_t respreads_ = 0;
  // Nodes that left the tree while some list of nodes was being walked.
  std::unordered_set<const Node*> left_;
  int iterating_ = 0;

  RoutineWaitList idle_waiters_, physics_waiters_;
  std::vector<TimerEntry*> timers_;
  std::vector<std::shared_ptr<SceneTreeTimer>> tree_timers_;
  uint64_t timer_seq_ = 0;
  uint64_t frame_first_timer_seq_ = 1;  // timers started this frame have this seq or a later one
  std::vector<std::shared_ptr<Tween>> tweens_;

  std::vector<std::pair<std::shared_ptr<ObjectControl>, std::function<void()>>> deferred_;
  std::vector<Ref<Node>> free_queue_;

  double accumulator_ = 0.0;
  double sim_time_ = 0.0;
  bool real_clock_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  uint64_t frames_ = 0, physics_frames_ = 0;
  double fps_ = 0.0;
  double fps_window_ = 0.0;
  uint64_t fps_frames_ = 0;
  bool in_physics_ = false;

  bool paused_ = false;
  bool quitting_ = false;
  int exit_code_ = 0;
  bool input_handled_ = false;
  std::function<void(InputEvent&)> gui_input_;
  std::function<bool()> text_entry_;
  std::function<void(InputEvent&)> picking_input_;
  bool destroying_ = false;
};

}  // namespace engine

namespace engine {

// Waits for `signal` or `seconds`, whichever comes first: the signal's first
// argument (true for a signal without arguments), or nothing on time-out.
template <class... A>
struct SignalOrTimeoutAwaiter {
  using First = std::tuple_element_t<0, std::tuple<A..., void>>;
  using Stored = std::conditional_t<std::is_void_v<First>, bool, std::decay_t<First>>;
  SceneTree* tree;
  Signal<A...>* signal;
  double seconds;
  std::optional<Stored> value;

  bool await_ready() const noexcept { return false; }
  template <class H>
  void await_suspend(H h) {
    std::shared_ptr<RoutineState> st = h.promise().state;
    uint32_t seq = detail::routine_suspend(*st);
    detail::wake_on_signal(signal, st, seq, &value);
    tree->create_timer(seconds)->timeout.connect([st, seq] { routine_resume(st, seq); });
  }
  std::optional<Stored> await_resume() { return std::move(value); }
};

template <class... A>
SignalOrTimeoutAwaiter<A...> wait_signal_or_timeout(SceneTree* tree, Signal<A...>& signal, double seconds) {
  return {tree, &signal, seconds, std::nullopt};
}

}  // namespace engine
