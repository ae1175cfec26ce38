#include "engine/core/scene_tree.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/tween.h"

namespace engine {

SceneTree::SceneTree() : multiplayer_(std::make_unique<MultiplayerApi>()) {
  multiplayer_->set_tree(this);
  root_ = std::make_unique<Node>("root");
  root_->propagate_enter(this);
  root_->propagate_ready();
}

SceneTree::~SceneTree() {
  destroying_ = true;
  pending_scene_.reset();
  root_->propagate_exit();
  idle_waiters_.cancel_all();
  physics_waiters_.cancel_all();
  for (auto& t : tweens_) t->kill();
  tweens_.clear();
  deferred_.clear();
  // Tree timers die first so routines waiting on them are cancelled.
  tree_timers_.clear();
  timers_.clear();
  root_.reset();
  routine_graveyard_flush();
}

std::unique_ptr<Node> SceneTree::instantiate(std::string_view path) const {
  if (!scene_loader_) {
    print_error("no scene loader to build \"{}\"", path);
    return nullptr;
  }
  auto node = scene_loader_(path);
  if (!node) print_error("unknown scene \"{}\"", path);
  return node;
}

bool SceneTree::change_scene_to_file(const std::string& path) {
  auto scene = instantiate(path);
  if (!scene) return false;
  change_scene_to_node(std::move(scene));
  return true;
}

void SceneTree::call_deferred_change_scene(std::string path) {
  queue_deferred(nullptr, [this, path = std::move(path)] { change_scene_to_file(path); });
}

void SceneTree::change_scene_to_node(std::unique_ptr<Node> scene) {
  pending_scene_ = std::move(scene);
  scene_change_pending_ = true;
}

void SceneTree::apply_scene_change() {
  if (!scene_change_pending_) return;
  scene_change_pending_ = false;
  if (Node* old = current_scene_.get()) {
    if (old->get_parent()) old->get_parent()->remove_child(old);  // freed here
  }
  current_scene_.reset();
  if (pending_scene_) {
    Node* scene = root_->add_child_node(std::move(pending_scene_));
    current_scene_ = scene;
  }
}

int SceneTree::add_hook(TreeHook when, std::function<void(double)> fn) {
  int id = next_hook_id_++;
  hooks_.push_back({id, when, std::move(fn)});
  return id;
}

void SceneTree::remove_hook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void SceneTree::run_hooks(TreeHook when, double delta) {
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].when == when) {
      auto fn = hooks_[i].fn;  // a hook may remove hooks
      fn(delta);
    }
}

void SceneTree::use_real_clock(bool on) {
  real_clock_ = on;
  start_ = std::chrono::steady_clock::now();
}

double SceneTree::get_time() const {
  if (!real_clock_) return sim_time_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SceneTree::iteration(double delta) {
  if (delta < 0) delta = 0;
  sim_time_ += delta;
  frame_first_timer_seq_ = timer_seq_ + 1;
  input_handled_ = false;
  multiplayer_->poll();
  run_hooks(TreeHook::FRAME_START, delta);

  accumulator_ += delta;
  int steps = 0;
  // At most 8 steps a frame so a long stall cannot spiral.
  while (accumulator_ + 1e-9 >= PHYSICS_STEP && steps < 8) {
    accumulator_ -= PHYSICS_STEP;
    ++steps;
    physics_step();
  }
  if (accumulator_ > PHYSICS_STEP) accumulator_ = 0;
  if (accumulator_ < 0) accumulator_ = 0;

  idle_step(delta);
  run_deferred();
  free_queued();
  apply_scene_change();
  run_deferred();
  multiplayer_->flush();
  run_hooks(TreeHook::FRAME_END, delta);
  routine_graveyard_flush();
  flush_log();

  ++frames_;
  ++fps_frames_;
  fps_window_ += delta;
  if (fps_window_ >= 1.0) {
    fps_ = double(fps_frames_) / fps_window_;
    fps_frames_ = 0;
    fps_window_ = 0;
  }
}

void SceneTree::advance(double seconds) {
  long frames = std::lround(seconds * PHYSICS_TICKS_PER_SECOND);
  for (long i = 0; i < frames; ++i) iteration(PHYSICS_STEP);
}

void SceneTree::advance_frames(int frames) {
  for (int i = 0; i < frames; ++i) iteration(PHYSICS_STEP);
}

void SceneTree::physics_step() {
  in_physics_ = true;
  physics_waiters_.resume_all();
  if (lists_dirty_) rebuild_lists();
  ++iterating_;
  for (size_t i = 0; i < physics_list_.size(); ++i) {
    Node* n = physics_list_[i];
    if (left_during_iteration(n) || !n->physics_on_) continue;
    n->_physics_process(PHYSICS_STEP);
  }
  if (--iterating_ == 0) left_.clear();
  tick_timers(true, PHYSICS_STEP);
  step_tweens(true, PHYSICS_STEP);
  run_hooks(TreeHook::PHYSICS_STEP, PHYSICS_STEP);
  ++physics_frames_;
  in_physics_ = false;
}

void SceneTree::idle_step(double delta) {
  idle_waiters_.resume_all();
  if (lists_dirty_) rebuild_lists();
  ++iterating_;
  for (size_t i = 0; i < process_list_.size(); ++i) {
    Node* n = process_list_[i];
    if (left_during_iteration(n) || !n->process_on_) continue;
    n->_process(delta);
  }
  if (--iterating_ == 0) left_.clear();
  tick_timers(false, delta);
  step_tweens(false, delta);
  run_hooks(TreeHook::PROCESS_END, delta);
}

// Pre-order walk: parents before children, siblings by index. Each node is
// visited with whether it runs, from the mode it inherits on the way down
// (what can_process() finds); with `busy_only`, subtrees without a process
// or physics callback or a group are skipped whole.
template <class Visit>
void SceneTree::walk_running(bool busy_only, Visit&& visit) {
  auto& stack = walk_stack_;
  stack.clear();
  stack.push_back({root_.get(), ProcessMode::PAUSABLE});
  while (!stack.empty()) {
    auto [n, inherited] = stack.back();
    stack.pop_back();
    const ProcessMode mode = n->process_mode_ == ProcessMode::INHERIT ? inherited : n->process_mode_;
    visit(n, process_mode_runs(mode, paused_));
    for (size_t i = n->children_.size(); i-- > 0;) {
      Node* c = n->children_[i].get();
      if (!busy_only || c->busy_below_ > 0) stack.push_back({c, mode});
    }
  }
}

void SceneTree::rebuild_lists() {
  lists_dirty_ = false;
  ++lists_stamp_;
  process_list_.clear();
  physics_list_.clear();
  walk_running(true, [this](Node* n, bool runs) {
    n->runs_ = runs;
    n->runs_stamp_ = lists_stamp_;
    if (!runs) return;
    if (n->process_on_) process_list_.push_back(n);
    if (n->physics_on_) physics_list_.push_back(n);
  });
}

void SceneTree::rebuild_input_lists() {
  if (lists_dirty_) rebuild_lists();
  input_dirty_ = false;
  input_list_.clear();
  unhandled_list_.clear();
  // The base node keeps input on, so these lists reach every node.
  walk_running(false, [this](Node* n, bool runs) {
    if (!runs) return;
    if (n->input_on_) input_list_.push_back(n);
    if (n->unhandled_on_) unhandled_list_.push_back(n);
  });
}

void SceneTree::renumber() {
  // Only group members' numbers are read (to keep groups in tree order):
  // subtrees without one are skipped, the numbers of the rest keep their order.
  int order = 0;
  auto& stack = order_stack_;
  stack.clear();
  stack.push_back(root_.get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->tree_order_ = order++;
    for (size_t i = n->children_.size(); i-- > 0;) {
      Node* c = n->children_[i].get();
      if (c->busy_below_ > 0) stack.push_back(c);
    }
  }
  order_dirty_ = false;
  ++order_version_;
}

void SceneTree::tick_timers(bool physics, double delta) {
  struct Due {
    TimerEntry* e;
    double overshoot;
    uint64_t seq;
    size_t slot;
  };
  std::vector<Due> due;
  for (size_t i = 0; i < timers_.size(); ++i) {
    TimerEntry* e = timers_[i];
    if (!e || !e->active || e->paused || e->physics != physics) continue;
    if (e->node) {
      if (!e->node->can_process()) continue;
    } else if (paused_ && !e->always) {
      continue;
    }
    // A timer started during this frame has waited a frame at most: after a
    // long stall the frame's delta is time that passed before it started,
    // which would end a timeout begun on what the stall held up at once.
    const bool started_now = !physics && e->start_seq >= frame_first_timer_seq_;
    e->elapsed += started_now ? std::min(delta, PHYSICS_STEP) : delta;
    if (e->elapsed >= e->wait_time - TIMER_EPSILON) due.push_back({e, e->elapsed - e->wait_time, e->start_seq, i});
  }
  if (due.empty()) return;
  // The earliest due fires first; equal due times go by start order.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    if (std::abs(a.overshoot - b.overshoot) > TIMER_EPSILON) return a.overshoot > b.overshoot;
    return a.seq < b.seq;
  });
  for (const Due& d : due) {
    TimerEntry* e = d.e;
    // A handler may have stopped, restarted or destroyed it.
    if (timers_[d.slot] != e) continue;
    if (!e->active || e->start_seq != d.seq) continue;
    if (e->one_shot) {
      e->active = false;
      e->elapsed = 0;
    } else {
      e->elapsed -= e->wait_time;
      if (e->elapsed < 0) e->elapsed = 0;
      if (e->elapsed >= e->wait_time) e->elapsed = std::fmod(e->elapsed, e->wait_time);
    }
    auto fire = e->fire;
    fire();
  }
  // Tree timers are done after firing once.
  std::erase_if(tree_timers_, [this](const std::shared_ptr<SceneTreeTimer>& t) {
    if (t->entry.active) return false;
    _remove_timer(&t->entry);
    return true;
  });
  compact_timers();
}

void SceneTree::compact_timers() {
  size_t out = 0;
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (!timers_[i]) continue;
    timers_[i]->slot = int(out);
    timers_[out++] = timers_[i];
  }
  timers_.resize(out);
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always, bool physics) {
  auto t = std::make_shared<SceneTreeTimer>();
  t->entry.wait_time = seconds;
  t->entry.always = process_always;
  t->entry.physics = physics;
  t->entry.one_shot = true;
  t->entry.active = true;
  t->entry.start_seq = _next_timer_seq();
  SceneTreeTimer* raw = t.get();
  t->entry.fire = [raw] { raw->timeout.emit(); };
  tree_timers_.push_back(t);
  _add_timer(&t->entry);
  return t;
}

void SceneTree::_add_timer(TimerEntry* entry) {
  entry->slot = int(timers_.size());
  timers_.push_back(entry);
}

void SceneTree::_remove_timer(TimerEntry* entry) {
  if (entry->slot >= 0 && size_t(entry->slot) < timers_.size() && timers_[size_t(entry->slot)] == entry)
    timers_[size_t(entry->slot)] = nullptr;
  entry->slot = -1;
}

void SceneTree::_add_tween(std::shared_ptr<Tween> tween) { tweens_.push_back(std::move(tween)); }

void SceneTree::step_tweens(bool physics, double delta) {
  const size_t n = tweens_.size();
  bool any_done = false;
  for (size_t i = 0; i < n; ++i) {
    auto t = tweens_[i];
    if (t->bound_gone()) {
      t->kill();
      any_done = true;
      continue;
    }
    if (!t->is_valid()) {
      any_done = true;
      continue;
    }
    if (t->is_physics() != physics || !t->can_step()) continue;
    if (!t->step(delta)) any_done = true;
  }
  if (any_done) std::erase_if(tweens_, [](const auto& t) { return !t->is_valid(); });
}

void SceneTree::queue_deferred(const Object* target, std::function<void()> fn) {
  deferred_.emplace_back(target ? target->control() : nullptr, std::move(fn));
}

void SceneTree::run_deferred() {
  // Calls queued while these run join the same run.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    auto [ctl, fn] = std::move(deferred_[i]);
    if (ctl && !ctl->alive) continue;
    fn();
  }
  deferred_.clear();
}

void SceneTree::_queue_free(Node* node) { free_queue_.emplace_back(node); }

void SceneTree::free_queued() {
  while (!free_queue_.empty()) {
    auto batch = std::move(free_queue_);
    free_queue_.clear();
    // Last queued first: siblings queued in order then leave from the back,
    // which keeps freeing many children of one parent linear.
    for (size_t i = batch.size(); i-- > 0;) {
      Node* n = batch[i].get();
      if (!n) continue;
      if (Node* p = n->get_parent()) {
        std::unique_ptr<Node> owned;
        auto& sib = p->children_;
        if (!sib.empty() && sib.back().get() == n) {
          if (n->tree_) {
            p->child_exiting_tree.emit(n);
            n->propagate_exit();
          }
          // A handler above may have moved it; fall back to the general path.
          if (!sib.empty() && sib.back().get() == n) {
            owned = std::move(sib.back());
            sib.pop_back();
            p->unindex_child(n);
            p->add_busy_upwards(-n->busy_below_);
            n->parent_ = nullptr;
            n->_parent_changed();
            _structure_shrank();
            if (owned->in_exit_) owned->propagate_exited();
          } else if (n->parent_ == p) {
            owned = p->remove_child(n);
          }
        } else {
          owned = p->remove_child(n);
        }
        owned.reset();
      } else if (n == root_.get()) {
        print_error("the root cannot be freed");
      }
    }
  }
}

void SceneTree::_node_entered(Node* node) {
  _structure_changed();
  for (auto& m : node->groups_) _group_add(node, m);
}

void SceneTree::_node_exiting(Node* node) {
  _structure_changed();
  for (auto& m : node->groups_) _group_remove(node, m);
  if (iterating_ > 0) left_.insert(node);
  if (current_scene_.get() == node && !destroying_) current_scene_.reset();
}

Node::GroupMembership* SceneTree::membership_in(Node* node, const Group& g) {
  for (Node::GroupMembership& m : node->groups_)
    if (m.list == &g) return &m;
  return nullptr;  // never: every member of a list holds a membership of it
}

void SceneTree::_group_add(Node* node, Node::GroupMembership& membership) {
  if (membership.list) return;
  auto it = groups_.find(membership.name);
  if (it == groups_.end()) it = groups_.emplace(membership.name, Group{}).first;
  Group& g = it->second;
  ++layout_version_;
  membership.list = &g;
  membership.index = g.nodes.size();
  g.nodes.push_back(node);
  g.classes.push_back(&node->get_class_info());
  g.sorted_at = 0;
}

void SceneTree::_group_remove(Node* node, Node::GroupMembership& membership) {
  if (!membership.list) return;
  ++layout_version_;
  Group& g = *static_cast<Group*>(membership.list);
  const size_t idx = membership.index;
  membership.list = nullptr;
  if (idx + 1 != g.nodes.size()) {
    g.nodes[idx] = g.nodes.back();
    g.classes[idx] = g.classes.back();
    if (auto* moved = membership_in(g.nodes[idx], g)) moved->index = idx;
    g.sorted_at = 0;
  }
  g.nodes.pop_back();
  g.classes.pop_back();
  if (iterating_ > 0) left_.insert(node);
}

SceneTree::Group* SceneTree::sorted_group(std::string_view group) {
  auto it = groups_.find(group);
  if (it == groups_.end()) return nullptr;
  Group& g = it->second;
  if (order_dirty_) renumber();
  if (g.sorted_at != order_version_) {
    auto before = [](const Node* a, const Node* b) { return a->tree_order_ < b->tree_order_; };
    if (!std::is_sorted(g.nodes.begin(), g.nodes.end(), before)) {
      std::sort(g.nodes.begin(), g.nodes.end(), before);
      for (size_t i = 0; i < g.nodes.size(); ++i) {
        if (auto* m = membership_in(g.nodes[i], g)) m->index = i;
        g.classes[i] = &g.nodes[i]->get_class_info();
      }
    }
    g.sorted_at = order_version_;
  }
  return &g;
}

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) {
  Group* g = sorted_group(group);
  return g ? g->nodes : std::vector<Node*>{};
}

Node* SceneTree::get_first_node_in_group(std::string_view group) {
  Group* g = sorted_group(group);
  return g && !g->nodes.empty() ? g->nodes.front() : nullptr;
}

size_t SceneTree::get_node_count_in_group(std::string_view group) {
  auto it = groups_.find(group);
  return it == groups_.end() ? 0 : it->second.nodes.size();
}

bool SceneTree::has_group(std::string_view group) const {
  auto it = groups_.find(group);
  return it != groups_.end() && !it->second.nodes.empty();
}

SceneTree::WalkCopy SceneTree::take_walk_copy(const Group& g, bool classes) {
  WalkCopy copy;
  if (!spare_walks_.empty()) {
    copy = std::move(spare_walks_.back());
    spare_walks_.pop_back();
  }
  copy.nodes.assign(g.nodes.begin(), g.nodes.end());
  if (classes) copy.classes.assign(g.classes.begin(), g.classes.end());
  return copy;
}

void SceneTree::give_back(WalkCopy copy) {
  copy.nodes.clear();
  copy.classes.clear();
  spare_walks_.push_back(std::move(copy));
}

void SceneTree::for_each_in_group(std::string_view group, const std::function<void(Node*)>& fn) {
  Group* g = sorted_group(group);
  if (!g) return;
  WalkCopy members = take_walk_copy(*g, false);
  ++iterating_;
  for (Node* n : members.nodes)
    if (!left_during_iteration(n)) fn(n);
  if (--iterating_ == 0) left_.clear();
  give_back(std::move(members));
}

void SceneTree::call_group(std::string_view group, std::string_view method, const std::vector<Variant>& args) {
  Group* g = sorted_group(group);
  if (!g) return;
  WalkCopy members = take_walk_copy(*g, true);
  // Members of one class share the method: look it up once per run of them.
  const ClassInfo* last = nullptr;
  const MethodInfo* m = nullptr;
  ++iterating_;
  for (size_t i = 0; i < members.nodes.size(); ++i) {
    Node* n = members.nodes[i];
    if (left_during_iteration(n)) continue;
    if (members.classes[i] != last) {
      last = members.classes[i];
      m = last->find_method(method);
    }
    if (!m) continue;
    CallError err;
    int bad = -1;
    ClassInfo::call(*m, n, args.data(), int(args.size()), err, bad);
    if (err != CallError::OK) n->report_call_error(*m, err, bad);
  }
  if (--iterating_ == 0) left_.clear();
  give_back(std::move(members));
}

void SceneTree::set_pause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  _processing_changed();
}

void SceneTree::quit(int code) {
  quitting_ = true;
  exit_code_ = code;
}

void SceneTree::set_multiplayer(std::unique_ptr<MultiplayerApi> api) {
  multiplayer_ = api ? std::move(api) : std::make_unique<MultiplayerApi>();
  multiplayer_->set_tree(this);
}

void SceneTree::propagate_notification(int what) {
  std::vector<Node*> snapshot;
  std::function<void(Node*)> collect = [&](Node* n) {
    snapshot.push_back(n);
    for (const auto& c : n->children_) collect(c.get());
  };
  collect(root_.get());
  ++iterating_;
  for (Node* n : snapshot)
    if (!left_during_iteration(n)) n->_notification(what);
  if (--iterating_ == 0) left_.clear();
}

void SceneTree::push_input(InputEvent& event) {
  input_handled_ = false;
  if (input_dirty_ || lists_dirty_) rebuild_input_lists();
  auto walk = [&](const std::vector<Node*>& list, bool unhandled) {
    std::vector<Node*> snapshot = list;
    ++iterating_;
    for (size_t i = snapshot.size(); i-- > 0 && !input_handled_;) {
      Node* n = snapshot[i];
      if (left_during_iteration(n)) continue;
      if (unhandled) {
        if (n->unhandled_on_) n->_unhandled_input(event);
      } else if (n->input_on_) {
        n->_input(event);
      }
    }
    if (--iterating_ == 0) left_.clear();
  };
  walk(input_list_, false);
  if (!input_handled_ && gui_input_) gui_input_(event);
  if (!input_handled_) {
    if (input_dirty_ || lists_dirty_) rebuild_input_lists();
    walk(unhandled_list_, true);
  }
  if (!input_handled_ && picking_input_) picking_input_(event);
}

}  // namespace engine
