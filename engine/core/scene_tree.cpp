#include "engine/core/scene_tree.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/tween.h"

namespace engine {

namespace {
// Order keys: the space they come from, the widest step between the keys of
// a subtree placed in a gap, and the narrowest a respread may leave.
constexpr uint64_t KEY_END = uint64_t(1) << 63;
constexpr uint64_t KEY_STEP = uint64_t(1) << 32;
constexpr uint64_t RESPREAD_MIN_STEP = uint64_t(1) << 20;
}  // namespace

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
  physics_list_.settle([](Node* n, size_t at) { n->physics_slot_ = {-1, uint32_t(at), true}; });
  // A copy: callbacks change the list; nodes they add wait for the next walk.
  WalkCopy walk = take_walk_copy(physics_list_, false);
  ++iterating_;
  for (Node* n : walk.nodes) {
    if (left_during_iteration(n) || !n->physics_on_) continue;
    n->_physics_process(PHYSICS_STEP);
  }
  if (--iterating_ == 0) left_.clear();
  give_back(std::move(walk));
  tick_timers(true, PHYSICS_STEP);
  step_tweens(true, PHYSICS_STEP);
  run_hooks(TreeHook::PHYSICS_STEP, PHYSICS_STEP);
  ++physics_frames_;
  in_physics_ = false;
}

void SceneTree::idle_step(double delta) {
  idle_waiters_.resume_all();
  process_list_.settle([](Node* n, size_t at) { n->process_slot_ = {-1, uint32_t(at), true}; });
  WalkCopy walk = take_walk_copy(process_list_, false);
  ++iterating_;
  for (Node* n : walk.nodes) {
    if (left_during_iteration(n) || !n->process_on_) continue;
    n->_process(delta);
  }
  if (--iterating_ == 0) left_.clear();
  give_back(std::move(walk));
  tick_timers(false, delta);
  step_tweens(false, delta);
  run_hooks(TreeHook::PROCESS_END, delta);
}

// Pre-order walk over the nodes in the tree: parents before children,
// siblings by index. Each node is visited with whether it runs, from the
// mode it inherits on the way down (what can_process() finds); with
// `busy_only`, subtrees without a process or physics callback or a group
// are skipped whole.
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
      if (c->tree_ && (!busy_only || c->busy_below_ > 0)) stack.push_back({c, mode});
    }
  }
}

// From scratch, for a pause change (every node's answer may turn).
void SceneTree::rebuild_lists() {
  process_list_.clear([](Node* n) { n->process_slot_ = {}; });
  physics_list_.clear([](Node* n) { n->physics_slot_ = {}; });
  walk_running(true, [this](Node* n, bool runs) {
    n->runs_ = runs;
    n->runs_stamp_ = runs_stamp_;
    if (!runs) return;
    if (n->process_on_) n->process_slot_ = {-1, uint32_t(process_list_.append(n)), true};
    if (n->physics_on_) n->physics_slot_ = {-1, uint32_t(physics_list_.append(n)), true};
  });
}

void SceneTree::rebuild_input_lists() {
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

bool SceneTree::work_out_runs(const Node* node) const {
  // Up to the first node that knows or decides; those on the way inherit it.
  const Node* path[32];
  size_t k = 0;
  bool runs = !paused_;  // the root inherits "pausable"
  for (const Node* n = node; n; n = n->parent_) {
    if (n->runs_stamp_ == runs_stamp_) {
      runs = n->runs_;
      break;
    }
    if (k < std::size(path)) path[k++] = n;
    if (n->process_mode_ != ProcessMode::INHERIT) {
      runs = process_mode_runs(n->process_mode_, paused_);
      break;
    }
  }
  for (size_t i = 0; i < k; ++i) {
    path[i]->runs_ = runs;
    path[i]->runs_stamp_ = runs_stamp_;
  }
  return runs;
}

void SceneTree::set_listed(TreeOrderList& list, Node::ListSlot& slot, Node* n, bool want) {
  if (want == slot.listed) return;
  if (want) {
    slot.joining = list.join(n);
  } else {
    list.leave(n, slot.joining, n->order_key_, slot.settled_at);
    slot.joining = -1;
  }
  slot.listed = want;
}

void SceneTree::update_lists(Node* n, bool runs) {
  set_listed(process_list_, n->process_slot_, n, runs && n->process_on_);
  set_listed(physics_list_, n->physics_slot_, n, runs && n->physics_on_);
}

void SceneTree::_processing_changed(Node* node) {
  update_lists(node, (node->process_on_ || node->physics_on_) && _runs(node));
}

void SceneTree::_mode_changed(Node* node) {
  ++runs_stamp_;
  input_dirty_ = true;
  // What runs can change only below the node: its live nodes join or leave.
  auto& stack = runs_stack_;
  stack.clear();
  stack.push_back({node, _runs(node)});
  while (!stack.empty()) {
    auto [n, runs] = stack.back();
    stack.pop_back();
    n->runs_ = runs;
    n->runs_stamp_ = runs_stamp_;
    update_lists(n, runs);
    for (size_t i = n->children_.size(); i-- > 0;) {
      Node* c = n->children_[i].get();
      if (!c->tree_ || c->busy_below_ == 0) continue;
      stack.push_back({c, c->process_mode_ == ProcessMode::INHERIT ? runs : process_mode_runs(c->process_mode_, paused_)});
    }
  }
}

// --- order keys ---
// Every node in the tree has a key that grows in tree order, with gaps, so
// the ordered lists compare two nodes without walking the tree. A subtree
// that enters or moves takes keys from the gap between the nodes before and
// after it; when the gap is too small, the nearest ancestor whose key range
// leaves room spreads its subtree over that range again (the root always
// can). A node that left has no key; one added under a node that had not
// entered yet gets its keys when it enters.

// The keyed nodes of a subtree (a subtree that has not entered yet is
// passed by), in tree order.
template <class Visit>
static void walk_keyed(Node* top, std::vector<Node*>& stack, Visit&& visit) {
  stack.clear();
  if (top->_keyed()) stack.push_back(top);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    visit(n);
    for (int i = n->get_child_count(); i-- > 0;) {
      Node* c = n->get_child(i);
      if (c->_keyed()) stack.push_back(c);
    }
  }
}

size_t SceneTree::count_keyed(Node* top) {
  size_t count = 0;
  walk_keyed(top, order_stack_, [&](Node*) { ++count; });
  return count;
}

void SceneTree::place_keys(Node* top, size_t count) {
  uint64_t before = 0, after = 0;
  if (key_before(top, before) && key_after(top, after) && after > before) {
    const uint64_t range = after - before;
    // A small part of the gap, so the next subtree put beside this one
    // finds room too; all of it when it is tight.
    uint64_t step = std::min(KEY_STEP, range / 64 / (count + 1));
    if (step == 0) step = range / (count + 1);
    if (step > 0) {
      // Children are added at the end most of the time: there the subtree
      // starts at the low end and leaves the rest of the gap to those that
      // follow; elsewhere it sits in the middle.
      const bool last = !top->parent_ || size_t(top->index_) + 1 == top->parent_->children_.size();
      uint64_t key = last ? before : before + (range - (count + 1) * step) / 2;
      walk_keyed(top, order_stack_, [&](Node* n) { n->order_key_ = key += step; });
      return;
    }
  }
  respread(top->parent_ ? top->parent_ : top);
}

void SceneTree::respread(Node* top) {
  ++respreads_;
  size_t below = top->keyed_ ? count_keyed(top) - 1 : 0;
  uint64_t end = KEY_END;
  // Up to the nearest node whose range holds its subtree with room.
  for (;;) {
    if (top->keyed_ && key_after(top, end) && end > top->order_key_ &&
        (end - top->order_key_) / (below + 1) >= RESPREAD_MIN_STEP)
      break;
    Node* p = top->parent_;
    if (!p) {
      end = KEY_END;
      break;
    }
    below += 1;
    for (const auto& c : p->children_)
      if (c.get() != top) below += count_keyed(c.get());
    top = p;
  }
  const uint64_t from = top->order_key_;
  const uint64_t step = (end - from) / (below + 1);
  uint64_t key = from;
  walk_keyed(top, order_stack_, [&](Node* n) {
    if (n != top) n->order_key_ = key += step;
  });
  // The lists hold the same nodes in the same order, under new keys.
  process_list_.rekey(from, end);
  physics_list_.rekey(from, end);
  for (auto& [name, g] : groups_) g.members.rekey(from, end);
}

bool SceneTree::key_before(const Node* top, uint64_t& key) const {
  const Node* p = top->parent_;
  if (!p) {
    key = 0;
    return true;
  }
  const Node* m = p;
  if (top->index_ > 0) {
    m = p->children_[size_t(top->index_ - 1)].get();
    while (m->keyed_ && !m->children_.empty()) m = m->children_.back().get();
  }
  key = m->order_key_;
  return m->keyed_;
}

bool SceneTree::key_after(const Node* top, uint64_t& key) {
  for (const Node* n = top; n->parent_; n = n->parent_) {
    const auto& sib = n->parent_->children_;
    if (size_t(n->index_) + 1 < sib.size()) {
      const Node* next = sib[size_t(n->index_) + 1].get();
      key = next->order_key_;
      return next->keyed_;
    }
  }
  key = KEY_END;
  return true;
}

void SceneTree::key_subtree(Node* top) {
  // The whole subtree enters with it.
  size_t count = 0;
  auto& stack = order_stack_;
  stack.clear();
  stack.push_back(top);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->keyed_ = true;
    ++count;
    for (const auto& c : n->children_) stack.push_back(c.get());
  }
  place_keys(top, count);
}

void SceneTree::_subtree_entering(Node* top) { key_subtree(top); }

void SceneTree::_forget_keys(Node* top) {
  std::vector<Node*> stack{top};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->keyed_ = false;
    for (const auto& c : n->children_) stack.push_back(c.get());
  }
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
            n->index_ = 0;
            n->_parent_changed();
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
  node->runs_stamp_ = 0;  // it may inherit from other parents now
  // Added under a node that had not entered yet.
  if (!node->keyed_) key_subtree(node);
  for (auto& m : node->groups_) _group_add(node, m);
  if (node->process_on_ || node->physics_on_) update_lists(node, _runs(node));
  input_dirty_ = true;
}

void SceneTree::_node_exiting(Node* node) {
  for (auto& m : node->groups_) _group_remove(node, m);
  update_lists(node, false);
  if (iterating_ > 0) left_.insert(node);
  input_dirty_ = true;
  if (current_scene_.get() == node && !destroying_) current_scene_.reset();
}

void SceneTree::_subtree_moved(Node* top) {
  // Its members leave the ordered lists under their old keys and come back
  // under the new ones. A walk that is going on keeps its copy.
  moved_.clear();
  auto& stack = order_stack_;
  stack.clear();
  stack.push_back(top);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->busy_ && n->tree_) {
      for (auto& m : n->groups_) group_leave(n, m);
      update_lists(n, false);
      moved_.push_back(n);
    }
    for (const auto& c : n->children_)
      if (c->tree_ && c->busy_below_ > 0) stack.push_back(c.get());
  }
  place_keys(top, count_keyed(top));
  input_dirty_ = true;
  for (Node* n : moved_) {
    for (auto& m : n->groups_) _group_add(n, m);
    if (n->process_on_ || n->physics_on_) update_lists(n, _runs(n));
  }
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
  membership.list = &g;
  membership.joining = g.members.join(node);
  g.version = ++group_changes_;
}

void SceneTree::group_leave(Node* node, Node::GroupMembership& membership) {
  if (!membership.list) return;
  Group& g = *static_cast<Group*>(membership.list);
  g.members.leave(node, membership.joining, node->order_key_, membership.settled_at);
  membership.list = nullptr;
  membership.joining = -1;
  g.version = ++group_changes_;
}

void SceneTree::_group_remove(Node* node, Node::GroupMembership& membership) {
  if (!membership.list) return;
  group_leave(node, membership);
  if (iterating_ > 0) left_.insert(node);
}

SceneTree::Group* SceneTree::sorted_group(std::string_view group) {
  auto it = groups_.find(group);
  if (it == groups_.end()) return nullptr;
  Group& g = it->second;
  g.members.settle([&g](Node* n, size_t at) {
    if (auto* m = membership_in(n, g)) {
      m->joining = -1;
      m->settled_at = uint32_t(at);
    }
  });
  return &g;
}

SceneTree::GroupMembers SceneTree::_group_members(std::string_view group) {
  Group* g = sorted_group(group);
  if (!g) return {};
  return {g->members.nodes(), g->members.classes()};
}

uint64_t SceneTree::get_group_version(std::string_view group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? 0 : it->second.version;
}

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) {
  Group* g = sorted_group(group);
  return g ? g->members.nodes() : std::vector<Node*>{};
}

Node* SceneTree::get_first_node_in_group(std::string_view group) {
  Group* g = sorted_group(group);
  return g && !g->members.nodes().empty() ? g->members.nodes().front() : nullptr;
}

size_t SceneTree::get_node_count_in_group(std::string_view group) {
  auto it = groups_.find(group);
  return it == groups_.end() ? 0 : it->second.members.size();
}

bool SceneTree::has_group(std::string_view group) const {
  auto it = groups_.find(group);
  return it != groups_.end() && it->second.members.size() > 0;
}

SceneTree::WalkCopy SceneTree::take_walk_copy(const TreeOrderList& list, bool classes) {
  WalkCopy copy;
  if (!spare_walks_.empty()) {
    copy = std::move(spare_walks_.back());
    spare_walks_.pop_back();
  }
  copy.nodes.assign(list.nodes().begin(), list.nodes().end());
  if (classes) copy.classes.assign(list.classes().begin(), list.classes().end());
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
  WalkCopy members = take_walk_copy(g->members, false);
  ++iterating_;
  for (Node* n : members.nodes)
    if (!left_during_iteration(n)) fn(n);
  if (--iterating_ == 0) left_.clear();
  give_back(std::move(members));
}

void SceneTree::call_group(std::string_view group, std::string_view method, const std::vector<Variant>& args) {
  Group* g = sorted_group(group);
  if (!g) return;
  WalkCopy members = take_walk_copy(g->members, true);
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
  ++runs_stamp_;
  input_dirty_ = true;
  rebuild_lists();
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
  if (input_dirty_) rebuild_input_lists();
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
    if (input_dirty_) rebuild_input_lists();
    walk(unhandled_list_, true);
  }
  if (!input_handled_ && picking_input_) picking_input_(event);
}

}  // namespace engine
