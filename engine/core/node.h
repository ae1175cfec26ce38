#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/child_name_index.h"
#include "engine/core/class_info.h"
#include "engine/core/input_event.h"
#include "engine/core/node_path.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"

namespace engine {

class SceneTree;
class MultiplayerApi;
class Tween;

enum class ProcessMode : uint8_t { INHERIT, PAUSABLE, WHEN_PAUSED, ALWAYS, DISABLED };

// Whether a node whose mode (already inherited) is `mode` runs now.
inline bool process_mode_runs(ProcessMode mode, bool paused) {
  if (mode == ProcessMode::DISABLED) return false;
  if (mode == ProcessMode::ALWAYS) return true;
  if (mode == ProcessMode::WHEN_PAUSED) return paused;
  return !paused;
}

// A named node with ordered children. A parent owns its children.
class Node : public Object {
  HT_OBJECT(Node, Object)
 public:
  Node();
  explicit Node(std::string name);
  ~Node() override;

  static void _bind_members(ClassInfo& info);

  // --- names and structure ---
  const std::string& get_name() const { return name_; }
  void set_name(std::string name);
  // Adds a child; a same-named sibling gets a suffix and a warning. Returns it.
  template <class T>
  T* add_child(std::unique_ptr<T> child) {
    T* raw = child.get();
    add_child_node(std::unique_ptr<Node>(std::move(child)));
    return raw;
  }
  Node* add_child_node(std::unique_ptr<Node> child);
  template <class T, class... A>
  T* create_child(A&&... args) {
    return add_child(std::make_unique<T>(std::forward<A>(args)...));
  }
  // Detaches a child (leaving the tree first) and hands it back.
  std::unique_ptr<Node> remove_child(Node* child);
  void move_child(Node* child, int index);
  Node* get_parent() const { return parent_; }
  int get_child_count() const { return int(children_.size()); }
  Node* get_child(int index) const;
  std::vector<Node*> get_children() const;
  int get_index() const { return parent_ ? index_ : 0; }
  // Whether this node comes before `other` in tree order (parents before
  // their children, siblings by index). False for the node itself and for
  // nodes without a common root.
  bool is_before(const Node* other) const;

  // Relative ("../tilemaps/wall_layer") or absolute ("/root/Global").
  Node* get_node_or_null(const NodePath& path) const;
  // The same lookup read straight from a path's text, without making a
  // NodePath (for callers that resolve many paths, as received remote calls).
  Node* get_node_by_text(std::string_view path) const;
  // Logs an error when the node is missing.
  Node* get_node(const NodePath& path) const;
  template <class T>
  T* get_node(const NodePath& path) const {
    return dynamic_cast<T*>(get_node_or_null(path));
  }
  bool has_node(const NodePath& path) const { return get_node_or_null(path) != nullptr; }
  Node* find_child(std::string_view name, bool recursive = true) const;
  template <class T>
  T* find_child_of_type(bool recursive = false) const {
    for (const auto& c : children_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
      if (recursive)
        if (auto* t = c->template find_child_of_type<T>(true)) return t;
    }
    return nullptr;
  }
  // The nearest ancestor (not this node) in `group`, or null.
  Node* find_ancestor_in_group(std::string_view group) const;
  template <class T>
  T* find_ancestor_of_type() const {
    for (Node* n = parent_; n; n = n->parent_)
      if (auto* t = dynamic_cast<T*>(n)) return t;
    return nullptr;
  }
  bool is_ancestor_of(const Node* node) const;
  NodePath get_path() const;
  std::string get_path_string() const;
  // The same into `out`, whose buffer is kept.
  void write_path_string(std::string& out) const;
  // The path from this node to `node`.
  NodePath get_path_to(const Node* node) const;

  bool is_inside_tree() const { return tree_ != nullptr; }
  SceneTree* get_tree() const { return tree_; }
  bool is_node_ready() const { return ready_done_; }
  // The root of the scene that made this node.
  Node* get_owner() const { return owner_.get(); }
  void set_owner(Node* owner) { owner_ = owner; }
  const std::string& get_scene_file_path() const { return scene_file_path_; }
  void set_scene_file_path(std::string path) { scene_file_path_ = std::move(path); }

  // --- lifecycle callbacks ---
  // Internal: the node was just given a parent or taken from it (before it
  // enters the tree, after it left). For caches of what the parent is.
  virtual void _parent_changed() {}
  virtual void _enter_tree() {}
  virtual void _ready() {}
  virtual void _exit_tree() {}
  // Per-frame and fixed-step callbacks. Overriding turns them on; the base
  // versions switch themselves off the first time they run.
  virtual void _process(double delta);
  virtual void _physics_process(double delta);
  virtual void _input(InputEvent& event);
  virtual void _unhandled_input(InputEvent& event);
  // What the platform tells every node (SceneTree::propagate_notification).
  static constexpr int NOTIFICATION_WM_GO_BACK_REQUEST = 1007;  // a phone's back button
  virtual void _notification(int what) {}

  Signal<> tree_entered;
  Signal<> ready;
  Signal<> tree_exiting;
  Signal<> tree_exited;
  Signal<Node*> child_entered_tree;
  Signal<Node*> child_exiting_tree;

  // --- processing ---
  void set_process(bool on);
  bool is_processing() const { return process_on_; }
  void set_physics_process(bool on);
  bool is_physics_processing() const { return physics_on_; }
  void set_process_input(bool on);
  bool is_processing_input() const { return input_on_; }
  void set_process_unhandled_input(bool on);
  bool is_processing_unhandled_input() const { return unhandled_on_; }
  void set_process_mode(ProcessMode mode);
  ProcessMode get_process_mode() const { return process_mode_; }
  // Whether callbacks, timers and tweens of this node run now.
  bool can_process() const;

  // --- groups, in tree order ---
  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(std::string_view group) const;
  std::vector<std::string> get_groups() const;

  // --- metadata ---
  void set_meta(const std::string& key, Variant value);
  Variant get_meta(const std::string& key, const Variant& def = Variant()) const;
  bool has_meta(const std::string& key) const;
  void remove_meta(const std::string& key);
  const Dictionary& get_meta_list() const { return meta_; }

  // --- freeing ---
  // Frees at the end of the frame, after deferred calls. Until then the node
  // stays in the tree, its groups and findable by name.
  void queue_free();
  bool is_queued_for_deletion() const { return queued_free_; }

  // --- deferred calls (end of the idle frame; skipped once freed) ---
  void call_deferred(std::function<void()> fn);
  template <class C, class... P, class... A>
  void call_deferred(void (C::*method)(P...), A&&... args) {
    C* self = static_cast<C*>(this);
    call_deferred([self, method, ... a = std::forward<A>(args)]() mutable { (self->*method)(a...); });
  }
  // By name through the member table; a missing method logs when it runs.
  void call_deferred_named(std::string method, std::vector<Variant> args = {});
  void set_deferred(std::string property, Variant value);

  // --- tweens bound to this node (killed, without finishing, when it leaves) ---
  std::shared_ptr<Tween> create_tween();

  // --- multiplayer ---
  // The peer that owns this node; unset nodes take their parent's (1 at the root).
  void set_multiplayer_authority(int peer_id, bool recursive = true);
  int get_multiplayer_authority() const;
  bool is_multiplayer_authority() const;
  MultiplayerApi* get_multiplayer() const;
  // Remote calls by declared name, to every peer or to one.
  template <class... A>
  void rpc(std::string_view method, A&&... args) {
    Variant v[] = {Variant(), Variant(std::forward<A>(args))...};
    send_rpc(0, method, v + 1, int(sizeof...(A)));
  }
  template <class... A>
  void rpc_id(int peer, std::string_view method, A&&... args) {
    Variant v[] = {Variant(), Variant(std::forward<A>(args))...};
    send_rpc_id(peer, method, v + 1, int(sizeof...(A)));
  }
  // peer 0 sends to every peer.
  void send_rpc(int peer, std::string_view method, const Variant* args, int argc);
  // To one peer: an id <= 0 (an unset host id, say) is dropped with a warning,
  // never taken for "every peer".
  void send_rpc_id(int peer, std::string_view method, const Variant* args, int argc);

  // --- internals for the tree ---
  // Grows in tree order over the nodes of a tree (gaps between); for the
  // tree's ordered lists.
  uint64_t _order_key() const { return order_key_; }
  bool _keyed() const { return keyed_; }

 private:
  friend class SceneTree;
  void propagate_enter(SceneTree* tree);
  void propagate_ready();
  void propagate_exit();
  void propagate_exited();
  void make_unique_name(Node* child);
  void reindex_children(size_t from, size_t to);
  // Children by name: a scan of a few, an index past INDEXED_CHILDREN.
  static constexpr size_t INDEXED_CHILDREN = 8;
  Node* child_named(std::string_view name) const;
  void index_child(Node* child);  // the child is in children_ already
  void unindex_child(const Node* child);

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  ChildNameIndex child_index_;
  SceneTree* tree_ = nullptr;
  Ref<Node> owner_;
  std::string scene_file_path_;
  // The node's groups; while it is in a tree, also where it sits in each
  // group's member list there (kept by the tree).
  struct GroupMembership {
    std::string name;
    void* list = nullptr;
    int32_t joining = -1;  // its place among the members still joining
    uint32_t settled_at = 0;  // where it was merged in (a hint)
  };
  std::vector<GroupMembership> groups_;
  Dictionary meta_;
  int authority_ = 0;  // 0: inherit
  int index_ = 0;     // among the parent's children
  // The node's place in tree order while it is in a tree (or about to enter
  // it with its subtree): see SceneTree's keying.
  uint64_t order_key_ = 0;
  bool keyed_ = false;
  ProcessMode process_mode_ = ProcessMode::INHERIT;
  // What can_process() answers, worked out under the tree's `runs_stamp_`
  // (which moves on every process-mode or pause change; entering the tree
  // forgets it).
  mutable uint64_t runs_stamp_ = 0;
  mutable bool runs_ = false;
  // Where the node is in the tree's process and physics lists.
  struct ListSlot {
    int32_t joining = -1;  // its place among the joiners
    uint32_t settled_at = 0;  // where it was merged in (a hint)
    bool listed = false;
  };
  ListSlot process_slot_, physics_slot_;
  // Whether the tree's walks over the process and physics lists and the
  // groups must reach this node (a process or physics callback on, or a
  // group), and how many such nodes this subtree holds, itself included:
  // the walks skip subtrees with none, so a town of settled pictures costs
  // nothing when something else in the tree moves.
  bool busy_ = true;
  int busy_below_ = 1;
  void refresh_busy();
  void add_busy_upwards(int delta);
  bool process_on_ = true;
  bool physics_on_ = true;
  bool input_on_ = true;
  bool unhandled_on_ = true;
  bool ready_done_ = false;
  bool queued_free_ = false;
  bool in_exit_ = false;
};

}  // namespace engine
