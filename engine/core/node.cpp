/*
 * Keeps a tree of nodes in which each parent owns its children, and drives them through entering,
 * ready, exit and removal. Enter callbacks run from parent to child, ready and exit callbacks from
 * child to parent. tree_ is set while a node is inside the tree, and switches, groups, deferred
 * calls and freeing are passed on to that SceneTree. index_, the name index and the busy_below_
 * counts are derived from the structure, so adding, moving, removing and renaming must keep them
 * in step with children_.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

namespace engine {

void Node::_bind_members(ClassInfo& info) {
  info.bind_property("name", &Node::get_name, &Node::set_name);
  info.bind_method("queue_free", &Node::queue_free);
  info.bind_method("get_multiplayer_authority", &Node::get_multiplayer_authority);
  info.bind_signal("tree_entered", &Node::tree_entered);
  info.bind_signal("ready", &Node::ready);
  info.bind_signal("tree_exiting", &Node::tree_exiting);
  info.bind_signal("tree_exited", &Node::tree_exited);
}

Node::Node() = default;
Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children go first, the way they left the tree.
  while (!children_.empty()) children_.pop_back();
}

void Node::set_name(std::string name) {
  if (name == name_) return;
  if (parent_) {
    // The child leaves the index under its old name and returns once make_unique_name has settled
    // the new one, which may differ from the name asked for.
    parent_->unindex_child(this);
    name_ = std::move(name);
    parent_->make_unique_name(this);
    parent_->index_child(this);
  } else {
    name_ = std::move(name);
  }
}

// Fills an empty name as @class@id and gives a taken one the first free number from 2: with "Slot"
// and "Slot_2" present, a new "Slot" becomes "Slot_3".
void Node::make_unique_name(Node* child) {
  if (child->name_.empty()) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), child->get_instance_id().value).ptr;
    const std::string_view cls = child->get_class();
    std::string& name = child->name_;
    name.reserve(2 + cls.size() + size_t(end - digits));
    name += '@';
    name += cls;
    name += '@';
    name.append(digits, end);
    return;
  }
  Node* same = child_named(child->name_);
  if (!same || same == child) return;
  std::string base = child->name_;
  int n = 2;
  std::string candidate;
  do {
    candidate = base + "_" + std::to_string(n++);
  } while (child_named(candidate));
  print_warning("node name \"{}\" is taken under {}; the new node is named \"{}\"", base, get_path_string(),
                candidate);
  child->name_ = candidate;
}

Node* Node::child_named(std::string_view name) const {
  if (!child_index_.empty()) return child_index_.find(name);
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// The child must already be in children_, because crossing the limit fills the index from that
// list.
void Node::index_child(Node* child) {
  if (!child_index_.empty()) {
    child_index_.insert(child);
  } else if (children_.size() > INDEXED_CHILDREN) {
    for (const auto& c : children_) child_index_.insert(c.get());
  }
}

// Called while the child is still in children_, hence the + 1 in the limit. Dropping the index at
// about half the size that builds it keeps a count hovering at the limit from rebuilding it over
// and over.
void Node::unindex_child(const Node* child) {
  if (child_index_.empty()) return;
  child_index_.erase(child);
  // Back to a scan once few are left (the index holds every child or none).
  if (children_.size() <= INDEXED_CHILDREN / 2 + 1) child_index_.clear();
}

Node* Node::add_child_node(std::unique_ptr<Node> child) {
  if (!child) return nullptr;
  Node* raw = child.get();
  if (raw->parent_) {
    print_error("add_child: \"{}\" already has a parent", raw->name_);
    return nullptr;
  }
  // Named before joining children_, so the search for a clash meets just the siblings.
  make_unique_name(raw);
  raw->parent_ = this;
  raw->index_ = int(children_.size());
  children_.push_back(std::move(child));
  index_child(raw);
  add_busy_upwards(raw->busy_below_);
  raw->_parent_changed();
  // The enter pass covers the subtree before the ready pass starts, so _ready normally finds the
  // node's descendants inside the tree.
  if (tree_) {
    tree_->_subtree_entering(raw);
    raw->propagate_enter(tree_);
    child_entered_tree.emit(raw);
    raw->propagate_ready();
  }
  return raw;
}

// Hands ownership to the caller, so dropping the result frees the child. Exit callbacks run first,
// while the parent link and path still hold.
std::unique_ptr<Node> Node::remove_child(Node* child) {
  if (!child || child->parent_ != this) {
    print_error("remove_child: not a child of {}", get_path_string());
    return nullptr;
  }
  if (tree_ && child->tree_) {
    child_exiting_tree.emit(child);
    child->propagate_exit();
  }
  // An exit handler may have moved it among its siblings.
  size_t at = size_t(child->index_);
  if (at >= children_.size() || children_[at].get() != child)
    at = size_t(std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; }) -
                children_.begin());
  unindex_child(child);
  std::unique_ptr<Node> out = std::move(children_[at]);
  children_.erase(children_.begin() + ptrdiff_t(at));
  reindex_children(at, children_.size());
  add_busy_upwards(-child->busy_below_);
  child->parent_ = nullptr;
  child->index_ = 0;
  child->_parent_changed();
  // Taken out before it entered (by an enter handler): its place is no
  // longer its own.
  if (!out->tree_ && out->keyed_) SceneTree::_forget_keys(out.get());
  // in_exit_ is left set by propagate_exit, so tree_exited reaches a subtree that really left, and
  // comes after the child is detached.
  if (!out->tree_ && out->in_exit_) out->propagate_exited();
  return out;
}

void Node::move_child(Node* child, int index) {
  if (!child || child->parent_ != this) return;
  int count = int(children_.size());
  if (index < 0) index += count;
  index = std::clamp(index, 0, count - 1);
  int from = child->get_index();
  if (from == index) return;
  auto moving = std::move(children_[size_t(from)]);
  // index is the final place, as the erase comes before the insert: moving A to 2 in A, B, C, D
  // gives B, C, A, D.
  children_.erase(children_.begin() + from);
  children_.insert(children_.begin() + index, std::move(moving));
  reindex_children(size_t(std::min(from, index)), size_t(std::max(from, index)) + 1);
  if (tree_) tree_->_subtree_moved(child);
}

void Node::reindex_children(size_t from, size_t to) {
  for (size_t i = from; i < to && i < children_.size(); ++i) children_[i]->index_ = int(i);
}

// Tree order puts a parent before its children, and siblings by index. Inside one tree the order
// keys decide; otherwise both nodes are raised to equal depth and then climbed until they share a
// parent.
bool Node::is_before(const Node* other) const {
  if (!other || other == this) return false;
  if (tree_ && tree_ == other->tree_) return order_key_ < other->order_key_;
  int da = 0, db = 0;
  for (const Node* n = this; n->parent_; n = n->parent_) ++da;
  for (const Node* n = other; n->parent_; n = n->parent_) ++db;
  const Node* a = this;
  const Node* b = other;
  for (; da > db; --da) a = a->parent_;
  for (; db > da; --db) b = b->parent_;
  if (a == b) return a == this;  // this is an ancestor of other
  while (a->parent_ != b->parent_) {
    a = a->parent_;
    b = b->parent_;
  }
  // Without a shared parent the two belong to separate trees, which have no order.
  return a->parent_ && a->index_ < b->index_;
}

Node* Node::get_child(int index) const {
  if (index < 0) index += int(children_.size());
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[size_t(index)].get();
}

// A snapshot, so a loop over it isn't disturbed when children are added, moved or removed; the
// pointers own nothing.
std::vector<Node*> Node::get_children() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

// Walks one name at a time and gives null at the first that fails, including ".." above the top. A
// relative path without names gives this node.
Node* Node::get_node_or_null(const NodePath& path) const {
  const auto& names = path.names();
  const Node* cur = this;
  size_t first = 0;
  if (path.is_absolute()) {
    // "/root/..." starts at the tree's root, whose name is the first part.
    if (!tree_ || names.empty() || names[0] != tree_->get_root()->get_name()) return nullptr;
    cur = tree_->get_root();
    first = 1;
  }
  for (size_t i = first; i < names.size() && cur; ++i) {
    const std::string& n = names[i];
    if (n == ".") continue;
    if (n == "..") {
      cur = cur->parent_;
      continue;
    }
    cur = cur->child_named(n);
  }
  return const_cast<Node*>(cur);
}

// The same walk on raw text, without building a NodePath: "/root/a//b" tests root, then steps to a
// and b.
Node* Node::get_node_by_text(std::string_view path) const {
  const Node* cur = this;
  size_t i = 0;
  const bool absolute = !path.empty() && path.front() == '/';
  bool first = absolute;
  // Empty parts ("a//b", a trailing "/") are skipped, as NodePath skips them.
  while (i < path.size() && cur) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view name = path.substr(i, j - i);
    i = j + 1;
    if (name.empty()) continue;
    if (first) {
      // "/root/..." starts at the tree's root, whose name is the first part.
      if (!tree_ || name != tree_->get_root()->get_name()) return nullptr;
      cur = tree_->get_root();
      first = false;
    } else if (name == ".") {
      continue;
    } else if (name == "..") {
      cur = cur->parent_;
    } else {
      cur = cur->child_named(name);
    }
  }
  // A bare "/" names no node.
  if (first) return nullptr;
  return const_cast<Node*>(cur);
}

Node* Node::get_node(const NodePath& path) const {
  Node* n = get_node_or_null(path);
  if (!n) print_error("node not found: \"{}\" (from {})", path.text(), get_path_string());
  return n;
}

// Direct children are all tried first, so a near match beats a deeper one. Below that, a child's
// whole subtree is searched before the next child's.
Node* Node::find_child(std::string_view name, bool recursive) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  if (recursive)
    for (const auto& c : children_)
      if (Node* f = c->find_child(name, true)) return f;
  return nullptr;
}

Node* Node::find_ancestor_in_group(std::string_view group) const {
  for (Node* n = parent_; n; n = n->parent_)
    if (n->is_in_group(group)) return n;
  return nullptr;
}

bool Node::is_ancestor_of(const Node* node) const {
  for (const Node* n = node ? node->parent_ : nullptr; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

std::string Node::get_path_string() const {
  std::string out;
  write_path_string(out);
  return out;
}

void Node::write_path_string(std::string& out) const {
  // Sized first and written from the end: one buffer, reused by callers
  // that name many nodes.
  const bool absolute = tree_ != nullptr;
  // Each name counts with one slash: root and A give 7 for "/root/A", or 6 for "root/A" outside
  // the tree.
  size_t size = 0;
  for (const Node* n = this; n; n = n->parent_) size += n->name_.size() + 1;
  if (!absolute) --size;  // no separator before the first name
  out.resize(size);
  for (const Node* n = this; n; n = n->parent_) {
    size -= n->name_.size();
    n->name_.copy(out.data() + size, n->name_.size());
    if (size > 0) out[--size] = '/';
  }
}

NodePath Node::get_path() const { return NodePath(get_path_string()); }

// Cuts the shared ancestors off both chains, then writes one ".." for each node left on this side
// and the names left on the other: from a/b to a/c/d is "../c/d". The same node gives ".", and
// nodes with no common ancestor an empty path.
NodePath Node::get_path_to(const Node* node) const {
  if (!node) return {};
  std::vector<const Node*> mine, theirs;
  for (const Node* n = this; n; n = n->parent_) mine.push_back(n);
  for (const Node* n = node; n; n = n->parent_) theirs.push_back(n);
  const Node* common = nullptr;
  while (!mine.empty() && !theirs.empty() && mine.back() == theirs.back()) {
    common = mine.back();
    mine.pop_back();
    theirs.pop_back();
  }
  if (!common) return {};
  std::string out;
  for (size_t i = 0; i < mine.size(); ++i) out += out.empty() ? ".." : "/..";
  for (auto it = theirs.rbegin(); it != theirs.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return NodePath(out.empty() ? "." : out);
}

void Node::propagate_enter(SceneTree* tree) {
  tree_ = tree;
  in_exit_ = false;
  tree->_node_entered(this);
  _enter_tree();
  tree_entered.emit();
  // A child may be removed by an ancestor's enter callback; walk by index.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_enter(tree);
}

// Children come first, so a parent's _ready finds them ready. ready_done_ stops a second run when
// an enter handler adds a child, which is readied there and met again by the outer pass.
void Node::propagate_ready() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
  if (!tree_ || ready_done_) return;
  ready_done_ = true;
  _ready();
  ready.emit();
}

// Runs in reverse of entering, last child first. tree_ stays set until this node's own handlers
// and the tree's bookkeeping are done, so they can still use it.
void Node::propagate_exit() {
  for (size_t i = children_.size(); i-- > 0;) children_[i]->propagate_exit();
  in_exit_ = true;
  _exit_tree();
  tree_exiting.emit();
  cancel_routines();
  if (tree_) tree_->_node_exiting(this);
  tree_ = nullptr;
  keyed_ = false;
}

void Node::propagate_exited() {
  for (auto& c : children_) c->propagate_exited();
  in_exit_ = false;
  tree_exited.emit();
}

// The base versions switch themselves off, so a class that doesn't override a callback stops being
// asked for it after the first call.
void Node::_process(double) { set_process(false); }
void Node::_physics_process(double) { set_physics_process(false); }
void Node::_input(InputEvent&) { set_process_input(false); }
void Node::_unhandled_input(InputEvent&) { set_process_unhandled_input(false); }

// busy_below_ counts the busy nodes in a subtree, its top included, so the walk starts at this
// node.
void Node::add_busy_upwards(int delta) {
  for (Node* n = this; n; n = n->parent_) n->busy_below_ += delta;
}

// Busy means processing or belonging to a group. Just a change is passed up, so joining a second
// group isn't counted again.
void Node::refresh_busy() {
  const bool busy = process_on_ || physics_on_ || !groups_.empty();
  if (busy == busy_) return;
  busy_ = busy;
  add_busy_upwards(busy ? 1 : -1);
}

// The tree touches its callback lists only when a switch really changes.
template <class T>
static bool change(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

void Node::set_process(bool on) {
  if (!change(process_on_, on)) return;
  refresh_busy();
  if (tree_) tree_->_processing_changed(this);
}
void Node::set_physics_process(bool on) {
  if (!change(physics_on_, on)) return;
  refresh_busy();
  if (tree_) tree_->_processing_changed(this);
}
void Node::set_process_input(bool on) {
  if (change(input_on_, on) && tree_) tree_->_input_changed();
}
void Node::set_process_unhandled_input(bool on) {
  if (change(unhandled_on_, on) && tree_) tree_->_input_changed();
}
void Node::set_process_mode(ProcessMode mode) {
  if (change(process_mode_, mode) && tree_) tree_->_mode_changed(this);
}

bool Node::can_process() const { return tree_ && tree_->_runs(this); }

void Node::add_to_group(const std::string& group) {
  if (is_in_group(group)) return;
  groups_.push_back({group});
  refresh_busy();
  if (tree_) tree_->_group_add(this, groups_.back());
}

void Node::remove_from_group(const std::string& group) {
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const auto& m) { return m.name == group; });
  if (it == groups_.end()) return;
  // The tree is given the membership record itself, so this must come before the erase destroys
  // it.
  if (tree_) tree_->_group_remove(this, *it);
  groups_.erase(it);
  refresh_busy();
}

bool Node::is_in_group(std::string_view group) const {
  for (const auto& m : groups_)
    if (m.name == group) return true;
  return false;
}

std::vector<std::string> Node::get_groups() const {
  std::vector<std::string> names;
  for (const auto& m : groups_) names.push_back(m.name);
  return names;
}

void Node::set_meta(const std::string& key, Variant value) { meta_.set(Variant(key), std::move(value)); }
Variant Node::get_meta(const std::string& key, const Variant& def) const { return meta_.get(Variant(key), def); }
bool Node::has_meta(const std::string& key) const { return meta_.has(Variant(key)); }
void Node::remove_meta(const std::string& key) { meta_.erase(Variant(key)); }

void Node::queue_free() {
  if (queued_free_) return;
  SceneTree* tree = tree_;
  if (!tree) {
    // During an exit a child loses tree_ before its parents do, so an ancestor may still know the
    // tree.
    for (Node* n = parent_; n && !tree; n = n->parent_) tree = n->tree_;
  }
  if (!tree) {
    print_error("queue_free: \"{}\" is outside any tree; free it by dropping its owner", name_);
    return;
  }
  queued_free_ = true;
  tree->_queue_free(this);
}

void Node::call_deferred(std::function<void()> fn) {
  if (!tree_) {
    print_error("call_deferred on \"{}\" outside the tree", name_);
    return;
  }
  tree_->queue_deferred(this, std::move(fn));
}

// The method is looked up when the call runs, not when it is queued, so an unknown name is
// reported then.
void Node::call_deferred_named(std::string method, std::vector<Variant> args) {
  call_deferred([this, method = std::move(method), args = std::move(args)] {
    if (!has_method(method)) {
      print_error("deferred call: {} has no method \"{}\"", get_path_string(), method);
      return;
    }
    call(method, args);
  });
}

void Node::set_deferred(std::string property, Variant value) {
  call_deferred([this, property = std::move(property), value = std::move(value)] {
    if (!set(property, value)) print_error("deferred set: {} has no property \"{}\"", get_path_string(), property);
  });
}

// Gives a tween in either case: outside the tree it is already killed, so callers need no null
// check.
std::shared_ptr<Tween> Node::create_tween() {
  auto t = std::make_shared<Tween>(this);
  if (tree_) {
    tree_->_add_tween(t);
  } else {
    print_error("create_tween on \"{}\" outside the tree", name_);
    t->kill();
  }
  return t;
}

// With recursive, descendants' own values are overwritten. 0 means unset, so passing 0 makes the
// node inherit again.
void Node::set_multiplayer_authority(int peer_id, bool recursive) {
  authority_ = peer_id;
  if (recursive)
    for (auto& c : children_) c->set_multiplayer_authority(peer_id, true);
}

// The nearest node with a value wins, starting here; if none has one, the host has authority.
int Node::get_multiplayer_authority() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->authority_ != 0) return n->authority_;
  return MultiplayerApi::HOST_ID;
}

MultiplayerApi* Node::get_multiplayer() const { return tree_ ? tree_->get_multiplayer() : nullptr; }

// Outside the tree there is no API to ask, so this peer counts as the host.
bool Node::is_multiplayer_authority() const {
  MultiplayerApi* mp = get_multiplayer();
  return get_multiplayer_authority() == (mp ? mp->get_unique_id() : MultiplayerApi::HOST_ID);
}

void Node::send_rpc_id(int peer, std::string_view method, const Variant* args, int argc) {
  // send_rpc reads 0 as every peer, so an unset id must be stopped here or the call would go to
  // all.
  if (peer <= 0) {
    print_warning("rpc: {} \"{}\" to peer {} dropped: not a peer id", get_path_string(), method, peer);
    return;
  }
  send_rpc(peer, method, args, argc);
}

void Node::send_rpc(int peer, std::string_view method, const Variant* args, int argc) {
  const MethodInfo* m = get_class_info().find_method(method);
  if (!m || !m->is_rpc) {
    print_error("rpc: {} declares no remote method \"{}\"", get_path_string(), method);
    return;
  }
  MultiplayerApi* mp = get_multiplayer();
  if (!mp) {
    print_error("rpc: {} is outside the tree", get_path_string());
    return;
  }
  mp->send_rpc(this, peer, *m, args, argc);
}

}  // namespace engine
