/*
 * Drives scene trees through adds, moves, removals, frees, timers, deferred calls and input, and
 * compares the outcome with the expected order. Probe, Other and Logged nodes append "name:event"
 * strings to one global list, which has to be cleared just before the step being measured. The
 * TreeTest cases state their expected results by hand. The TreeWalks test instead derives them
 * with the by_rule helpers, which walk the whole tree afresh, and applies a table of changes to a
 * new Town each time. When a change has to happen in the middle of a frame, a WalkHook node makes
 * it and works out what the rest of that frame must call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"

using namespace engine;

namespace {
// Shared by all node classes here and kept between tests. The fixture clears it in SetUp; a plain
// TEST has no fixture and must clear it itself.
std::vector<std::string> g_events;

class Probe : public Node {
  HT_OBJECT(Probe, Node)
 public:
  explicit Probe(std::string name) : Node(std::move(name)) {}
  static void _bind_members(ClassInfo& info) {
    // The list holds defaults for trailing arguments, so calling "hit" by name without arguments
    // runs hit(1).
    info.bind_method("hit", &Probe::hit, {Variant(1)});
    info.bind_field("value", &Probe::value);
  }
  void hit(int64_t amount) { g_events.push_back(get_name() + ":hit" + std::to_string(amount)); }
  void _enter_tree() override { g_events.push_back(get_name() + ":enter"); }
  void _ready() override { g_events.push_back(get_name() + ":ready"); }
  void _exit_tree() override { g_events.push_back(get_name() + ":exit"); }
  void _process(double) override {
    if (log_frames) g_events.push_back(get_name() + ":process");
  }
  void _physics_process(double) override {
    if (log_frames) g_events.push_back(get_name() + ":physics");
  }
  // Off by default, so that per-frame entries do not mix with the enter, exit and hit events other
  // tests compare.
  bool log_frames = false;
  double value = 0;
};

struct TreeTest : ::testing::Test {
  void SetUp() override { g_events.clear(); }
  SceneTree tree;
};
}  // namespace

// Enter runs in tree order, parent before child. Ready waits for a node's children, so C comes
// before B and A is last. Exit is the exact reverse of enter: D, C, B, A.
TEST_F(TreeTest, EnterParentFirstReadyChildrenFirstExitChildrenFirst) {
  auto a = std::make_unique<Probe>("A");
  Probe* b = a->create_child<Probe>("B");
  b->create_child<Probe>("C");
  a->create_child<Probe>("D");
  // The subtree was built outside the tree, so no event is logged until this call brings all four
  // nodes in together.
  Node* raw = tree.get_root()->add_child(std::move(a));
  EXPECT_EQ(g_events, (std::vector<std::string>{"A:enter", "B:enter", "C:enter", "D:enter", "C:ready",
                                                "B:ready", "D:ready", "A:ready"}));
  g_events.clear();
  // The returned pointer owns the subtree. It has to be kept, as dropping it would free the nodes
  // that are added back below.
  auto detached = tree.get_root()->remove_child(raw);
  EXPECT_EQ(g_events, (std::vector<std::string>{"D:exit", "C:exit", "B:exit", "A:exit"}));
  // Ready runs once per node, even when it comes back.
  g_events.clear();
  tree.get_root()->add_child_node(std::move(detached));
  EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(), [](auto& e) { return e.ends_with(":ready"); }),
            0);
}

TEST_F(TreeTest, FrameRunsPhysicsThenIdleInTreeOrder) {
  auto* a = tree.get_root()->create_child<Probe>("A");
  auto* b = a->create_child<Probe>("B");
  auto* c = tree.get_root()->create_child<Probe>("C");
  for (Probe* p : {a, b, c}) p->log_frames = true;
  g_events.clear();
  // A delta of one physics step gives one physics pass and one process pass. The whole tree
  // finishes physics before the first process callback.
  tree.iteration(SceneTree::PHYSICS_STEP);
  EXPECT_EQ(g_events, (std::vector<std::string>{"A:physics", "B:physics", "C:physics", "A:process",
                                                "B:process", "C:process"}));
  // A disabled subtree gets no callbacks.
  a->set_process_mode(ProcessMode::DISABLED);
  // B has no mode of its own and inherits A's, so both drop out and only C is called.
  g_events.clear();
  tree.iteration(SceneTree::PHYSICS_STEP);
  EXPECT_EQ(g_events, (std::vector<std::string>{"C:physics", "C:process"}));
}

TEST_F(TreeTest, GroupsFollowTreeOrderAfterMoves) {
  Node* root = tree.get_root();
  auto* x = root->create_child<Node>("X");
  auto* y = root->create_child<Node>("Y");
  auto* y1 = y->create_child<Node>("Y1");
  // Joined in the order y1, y, x, the reverse of tree order, so a list kept in joining order would
  // fail the next check.
  for (Node* n : {y1, y, x}) n->add_to_group("g");
  EXPECT_EQ(tree.get_nodes_in_group("g"), (std::vector<Node*>{x, y, y1}));
  root->move_child(y, 0);
  EXPECT_EQ(tree.get_nodes_in_group("g"), (std::vector<Node*>{y, y1, x}));
  EXPECT_EQ(tree.get_first_node_in_group("g"), y);
  x->queue_free();
  // Until the end of the frame the node stays in its group and findable.
  EXPECT_EQ(tree.get_node_count_in_group("g"), 3u);
  EXPECT_EQ(root->get_node_or_null("X"), x);
  // Queued nodes are freed at the end of this frame, and a delta of zero is enough for that.
  tree.iteration(0.0);
  EXPECT_EQ(tree.get_nodes_in_group("g"), (std::vector<Node*>{y, y1}));
  EXPECT_EQ(root->get_node_or_null("X"), nullptr);
}

TEST_F(TreeTest, IndicesAndTreeOrderHoldOutsideTheTreeToo) {
  auto a = std::make_unique<Node>("a");
  Node* b = a->create_child<Node>("b");
  Node* b1 = b->create_child<Node>("b1");
  Node* c = a->create_child<Node>("c");
  // The order is that of a walk from the top: a, b, b1, c. An ancestor comes before its
  // descendants, and a node is not before itself.
  EXPECT_TRUE(a->is_before(b) && b->is_before(b1) && b1->is_before(c));
  EXPECT_FALSE(c->is_before(b1) || b->is_before(a.get()) || a->is_before(a.get()));
  a->move_child(c, 0);
  EXPECT_EQ(c->get_index(), 0);
  EXPECT_EQ(b->get_index(), 1);
  EXPECT_TRUE(c->is_before(b1));
  // Shares no ancestor with a, so neither of the two comes before the other.
  Node elsewhere("x");
  EXPECT_FALSE(a->is_before(&elsewhere) || elsewhere.is_before(a.get()));
  // Into the tree and out again: the same answers.
  Node* in = tree.get_root()->add_child_node(std::move(a));
  EXPECT_TRUE(c->is_before(b1) && tree.get_root()->is_before(c));
  auto out = tree.get_root()->remove_child(in);
  EXPECT_TRUE(c->is_before(b1) && !b1->is_before(c));
}

TEST_F(TreeTest, PathsAndNameClashes) {
  Node* root = tree.get_root();
  auto* world = root->create_child<Node>("World");
  auto* maps = world->create_child<Node>("tilemaps");
  auto* wall = maps->create_child<Node>("wall_layer");
  auto* p = world->create_child<Node>("player");
  // Has to exist before the clash, since it is the message logged by the second create_child that
  // is looked for.
  LogCapture logs;
  auto* dup = world->create_child<Node>("player");
  EXPECT_NE(dup->get_name(), "player");
  EXPECT_TRUE(logs.contains("player"));
  EXPECT_EQ(p->get_node_or_null("../tilemaps/wall_layer"), wall);
  EXPECT_EQ(p->get_node_or_null("/root/World/tilemaps"), maps);
  EXPECT_EQ(wall->get_path_string(), "/root/World/tilemaps/wall_layer");
  // The relative path climbs to the nearest common ancestor, World, and goes down from there.
  EXPECT_EQ(p->get_path_to(wall).text(), "../tilemaps/wall_layer");
  EXPECT_EQ(p->get_node_or_null("../nothing"), nullptr);
}

// The text lookup received calls use finds what a NodePath finds, from any
// node, for every form a path takes.
TEST_F(TreeTest, APathsTextFindsWhatItsNodePathFinds) {
  Node* root = tree.get_root();
  auto* world = root->create_child<Node>("World");
  auto* maps = world->create_child<Node>("tilemaps");
  maps->create_child<Node>("wall_layer");
  auto* p = world->create_child<Node>("player");
  Node detached("detached");
  detached.create_child<Node>("child");
  for (const Node* from : {static_cast<const Node*>(root), static_cast<const Node*>(p),
                           static_cast<const Node*>(&detached)})
    for (const char* path : {"/root/World/tilemaps/wall_layer", "/root//World/./tilemaps/", "/root", "/", "//",
                             "/elsewhere/World", "/root/World/nothing", "../tilemaps/wall_layer", "..", "../../..",
                             ".", "", "World/player", "child", "a:b"}) {
      SCOPED_TRACE(std::string(from->get_name()) + " " + path);
      EXPECT_EQ(from->get_node_by_text(path), from->get_node_or_null(NodePath(path)));
    }
  // The loop above would also pass if both lookups returned null, so this ties one absolute path
  // to a real node.
  EXPECT_EQ(p->get_node_by_text("/root/World/tilemaps/wall_layer")->get_path_string(),
            "/root/World/tilemaps/wall_layer");
}

// Names must stay in step with the children through each change. After the edits c3 belongs to
// kids[7], c9_2 to kids[8] and c5_2 to the clash, while c7 and c8 belong to nobody.
TEST_F(TreeTest, ManyChildrenAreFoundByNameThroughClashesRenamesAndRemovals) {
  Node* parent = tree.get_root()->create_child<Node>("parent");
  std::vector<Node*> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(parent->create_child<Node>("c" + std::to_string(i)));
  LogCapture logs;
  Node* clash = parent->create_child<Node>("c5");
  EXPECT_EQ(clash->get_name(), "c5_2");
  kids[3]->set_name("renamed");
  // Works without a suffix only because kids[3] gave the name up on the line before.
  kids[7]->set_name("c3");  // free again
  kids[8]->set_name("c9");  // taken: gets a suffix
  EXPECT_EQ(kids[8]->get_name(), "c9_2");
  parent->remove_child(kids[10]).reset();
  for (int i = 11; i <= 20; ++i) kids[size_t(i)]->queue_free();
  tree.iteration(0);
  // Lands at index 40, the one the loop below expects as c5_2. Entries 10 to 20 are dangling by
  // then, so the loop tests gone first and does not use those pointers.
  kids.push_back(clash);
  for (size_t i = 0; i < kids.size(); ++i) {
    const bool gone = i >= 10 && i <= 20;
    const std::string name = i == 3 ? "renamed" : i == 7 ? "c3" : i == 8 ? "c9_2" : i == 40 ? "c5_2"
                                                                        : "c" + std::to_string(i);
    EXPECT_EQ(tree.get_root()->get_node_or_null("/root/parent/" + name), gone ? nullptr : kids[i]) << name;
  }
  EXPECT_EQ(parent->get_node_or_null("c7"), nullptr);
  // Down to a few children, and up again.
  while (parent->get_child_count() > 2) parent->remove_child(parent->get_child(0)).reset();
  // Children were removed from the front, so the two left are the last ones added, and this is the
  // clash node, c5_2.
  Node* last = parent->get_child(1);
  EXPECT_EQ(parent->get_node_or_null(last->get_name()), last);
  for (int i = 0; i < 12; ++i) parent->create_child<Node>("again" + std::to_string(i));
  EXPECT_EQ(parent->get_node_or_null(last->get_name()), last);
  EXPECT_NE(parent->get_node_or_null("again11"), nullptr);
}

namespace {
// Binds the same name "hit" as Probe, but to its own method and without a default, so a call by
// name has to be resolved for each node's class.
class Other : public Node {
  HT_OBJECT(Other, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info) { info.bind_method("hit", &Other::hit); }
  void hit(int64_t amount) {
    g_events.push_back(get_name() + ":other" + std::to_string(amount));
    // remove_child hands back the owner and reset frees the node at once, even in the middle of a
    // group call that still has it ahead.
    if (victim) victim->get_parent()->remove_child(victim).reset();
    // The node is gone, so a second hit must not follow the old pointer.
    victim = nullptr;
  }
  Node* victim = nullptr;
};
}  // namespace

TEST_F(TreeTest, CallGroupByNameFindsEachClassesMethodAndSkipsWhatLeaves) {
  Node* root = tree.get_root();
  auto* a = root->create_child<Probe>("A");
  auto* n = root->create_child<Node>("N");
  auto* o = root->create_child<Other>("O");
  auto* b = root->create_child<Probe>("B");
  auto* c = root->create_child<Probe>("C");
  // Joined out of tree order again, and n is a plain Node without a "hit" method, which the group
  // call has to pass over.
  for (Node* m : std::vector<Node*>{c, b, o, n, a}) m->add_to_group("g");
  o->victim = b;  // leaves during the call
  g_events.clear();
  // Calls run in the order A, N, O, B, C. O frees B before its turn, so B logs its exit but no
  // hit, and C is still reached.
  tree.call_group("g", "hit", {Variant(int64_t(4))});
  EXPECT_EQ(g_events, (std::vector<std::string>{"A:hit4", "O:other4", "B:exit", "C:hit4"}));
  g_events.clear();
  LogCapture logs;
  tree.call_group("g", "hit");  // Probe's default fills in; Other's call is refused
  EXPECT_EQ(g_events, (std::vector<std::string>{"A:hit1", "C:hit1"}));
  EXPECT_TRUE(logs.contains("Other.hit: too few arguments"));
  EXPECT_EQ(tree.get_nodes_in_group("g"), (std::vector<Node*>{a, n, o, c}));
}

TEST_F(TreeTest, ObjectIdsFindLiveObjectsOnly) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < 2500; ++i) nodes.push_back(std::make_unique<Node>("n"));
  std::vector<ObjectID> ids;
  for (auto& node : nodes) ids.push_back(node->get_instance_id());
  // Frees the first 1100 and every odd index after them: 1099 and 1101 go, 1100 stays. Freed slots
  // hold null, which is just what the lookup must return for their ids.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (i < 1100 || i % 2) nodes[i].reset();
  auto fresh = std::make_unique<Node>("fresh");
  // A new object gets an id above all earlier ones although many were freed, so an old id cannot
  // come to mean a new object.
  EXPECT_GT(fresh->get_instance_id().value, ids.back().value);
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(Object::from_id(ids[i]), nodes[i].get()) << i;
  EXPECT_EQ(Object::from_id(fresh->get_instance_id()), fresh.get());
  EXPECT_EQ(Object::from_id(ObjectID()), nullptr);
  EXPECT_EQ(Object::from_id(ObjectID(ids.back().value + 1000000)), nullptr);
}

// Everything that could call back into a freed node is set up first: a timer, a signal slot, a
// tween and a waiting routine. Each counter must stay at zero after the node is gone.
TEST_F(TreeTest, FreedNodeTimersTweensRoutinesAndConnectionsNeverFire) {
  auto* emitter = tree.get_root()->create_child<Probe>("E");
  auto* victim = tree.get_root()->create_child<Probe>("V");
  auto* timer = victim->create_child<Timer>(0.5, true, true);
  int timeouts = 0, handled = 0, resumed = 0, finished = 0;
  timer->timeout.connect(victim, [&] { ++timeouts; });
  Signal<int> sig;
  sig.connect(victim, [&](int) { ++handled; });
  auto tw = victim->create_tween();
  tw->tween_property(victim, "value", 10.0, 1.0);
  tw->finished.connect([&] { ++finished; });
  struct Waiter {
    // A static function that receives the node as an argument, not a member routine, and it still
    // must not resume once that node is freed.
    static Routine<> run(Probe* self, int* resumed) {
      co_await self->get_tree()->wait(0.2);
      ++*resumed;
    }
  };
  Waiter::run(victim, &resumed).is_valid();
  NodeRef<Probe> ref(victim);
  victim->queue_free();
  // One short step: long enough to free the queued node, too short for the 0.2 s wait, the 0.5 s
  // timer or the 1 s tween to come due.
  tree.iteration(SceneTree::PHYSICS_STEP);
  EXPECT_FALSE(ref);
  // Two seconds go past each of the due times, so whatever had outlived the node would have fired
  // by now.
  tree.advance(2.0);
  sig.emit(1);
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(finished, 0);
  // The connection to the freed receiver must be gone as well, not just skipped by the emission.
  EXPECT_EQ(sig.get_connection_count(), 0u);
  (void)emitter;
}

TEST_F(TreeTest, TimersFireByDueTimeThenStartOrder) {
  Node* root = tree.get_root();
  auto* full = root->create_child<Timer>(0.2, true);
  auto* press = root->create_child<Timer>(0.2, true);
  auto* early = root->create_child<Timer>(0.1, true);
  std::vector<std::string> order;
  press->timeout.connect([&] { order.push_back("press"); });
  full->timeout.connect([&] { order.push_back("full"); });
  early->timeout.connect([&] { order.push_back("early"); });
  // full was created first and sits earlier in the tree, so this order shows that start order
  // settles a tie, not tree order.
  press->start();  // started first: wins the tie
  full->start();
  tree.advance(0.1);
  EXPECT_TRUE(order.empty());
  // Started at 0.1 s with a wait of 0.1 s, so it falls due at 0.2 s together with the other two.
  // Being started last, it fires last despite its shorter wait.
  early->start();
  // 0.1 s is exactly six steps.
  tree.advance_frames(5);
  EXPECT_TRUE(order.empty());
  tree.advance_frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"press", "full", "early"}));
}

// A frame that took 8 s (the game was held up): a timer that was running
// fires in it, while a timeout begun during that frame, on what the hold-up
// delayed, counts from then rather than ending at once.
TEST_F(TreeTest, ATimeoutBegunInALongFrameCountsFromThen) {
  struct Asker : Node {
    using Node::Node;
    void _process(double) override {
      // Asks once only: the held pointer blocks further requests while the timer runs, and the
      // flag does so after it has fired.
      if (fired || timeout) return;
      timeout = get_tree()->create_timer(4.0);
      timeout->timeout.connect([this] { fired = true; });
    }
    std::shared_ptr<SceneTreeTimer> timeout;
    bool fired = false;
  };
  bool running_fired = false;
  // The returned pointer is not kept, so the tree itself has to hold the timer until it fires.
  tree.create_timer(4.0)->timeout.connect([&] { running_fired = true; });
  auto* asker = tree.get_root()->create_child<Asker>("asker");
  // Kept idle through one ordinary frame, so that its request is made inside the long frame and
  // not before it.
  asker->set_process(false);
  tree.advance_frames(1);
  asker->set_process(true);
  // The earlier timer has less than 4 s left and fires. The asker's 4 s begin in this frame, so
  // the 8 s must not be charged to them.
  tree.iteration(8.0);
  EXPECT_TRUE(running_fired);
  EXPECT_FALSE(asker->fired);
  tree.advance(3.9);
  EXPECT_FALSE(asker->fired);
  // Brings the time since the long frame to 4.1 s; at 3.9 s the timeout was still open.
  tree.advance(0.2);
  EXPECT_TRUE(asker->fired);
}

TEST_F(TreeTest, RepeatingTimerKeepsPhase) {
  auto* t = tree.get_root()->create_child<Timer>(0.25);
  int n = 0;
  t->timeout.connect([&] { ++n; });
  t->start();
  // Fires at 0.25, 0.5, 0.75 and 1.0 s. The full 0.25 s left afterwards shows that no time was
  // lost or gained over the repeats.
  tree.advance(1.0);
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(t->get_time_left(), 0.25, 1e-6);
}

TEST_F(TreeTest, DeferredCallsRunInOrderAndJoinTheSameRun) {
  auto* a = tree.get_root()->create_child<Probe>("A");
  std::vector<int> order;
  a->call_deferred([&] {
    order.push_back(1);
    // Queued while the queue is being run: it goes behind everything already waiting, yet still
    // runs in the same pass, giving 1, 2, 3 after a single iteration.
    a->call_deferred([&] { order.push_back(3); });
  });
  a->call_deferred([&] { order.push_back(2); });
  a->call_deferred_named("hit", {Variant(7)});
  LogCapture logs;
  a->call_deferred_named("missing_hook");
  EXPECT_TRUE(order.empty());
  // Nothing deferred has run up to here. The log capture has to be alive across this call as well
  // as the one above it.
  tree.iteration(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g_events.back(), "A:hit7");
  EXPECT_TRUE(logs.contains("missing_hook"));
}

TEST_F(TreeTest, DeferredCallToFreedNodeIsSkipped) {
  auto* b = tree.get_root()->create_child<Probe>("B");
  int ran = 0;
  b->call_deferred([&] { ++ran; });
  // The callback is already queued when its node is destroyed, so running the queue has to notice
  // that the node is gone.
  tree.get_root()->remove_child(b).reset();  // freed at once
  tree.iteration(0);
  EXPECT_EQ(ran, 0);
}

TEST_F(TreeTest, CallByNameChecksArguments) {
  auto* a = tree.get_root()->create_child<Probe>("A");
  LogCapture logs;
  a->call("hit");
  EXPECT_EQ(g_events.back(), "A:hit1");  // trailing default
  // Text where an integer is wanted is reported in the log instead of being converted.
  a->call("hit", {Variant("no")});
  EXPECT_TRUE(logs.contains("wrong type"));
  EXPECT_TRUE(a->set("value", 2.5));
  EXPECT_DOUBLE_EQ(a->get("value").as_float(), 2.5);
  EXPECT_FALSE(a->has_method("nope"));
}

TEST_F(TreeTest, SceneChangeKeepsServices) {
  Node* root = tree.get_root();
  auto* global = root->create_child<Node>("Global");
  auto* menu = root->create_child<Node>("main_menu");
  // Marks menu as the node that the scene change will replace; its sibling Global is not part of
  // the scene and must survive.
  tree.set_current_scene(menu);
  NodeRef<Node> old(menu);
  tree.change_scene_to_node(std::make_unique<Node>("match"));
  // The old scene lives until the frame ends, so code that asks for the change from inside that
  // scene can still finish.
  EXPECT_TRUE(old);
  tree.iteration(0);
  EXPECT_FALSE(old);
  EXPECT_EQ(tree.get_current_scene()->get_name(), "match");
  EXPECT_EQ(root->get_node_or_null("Global"), global);
}

TEST_F(TreeTest, AuthorityIsInherited) {
  auto* p = tree.get_root()->create_child<Node>("P");
  auto* c = p->create_child<Node>("C");
  EXPECT_EQ(c->get_multiplayer_authority(), 1);
  p->set_multiplayer_authority(7);
  // Added after the authority was set, and it must still get 7 from its parent.
  auto* late = p->create_child<Node>("late");
  EXPECT_EQ(c->get_multiplayer_authority(), 7);
  EXPECT_EQ(late->get_multiplayer_authority(), 7);
  // The local side is not peer 7, so the node answers no once it has inherited that authority.
  EXPECT_FALSE(c->is_multiplayer_authority());
}

TEST(Random, SameSeedSameSequenceAndInclusiveRange) {
  RandomNumberGenerator a(12345), b(12345);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.randi(), b.randi());
  bool lo = false, hi = false;
  // With three possible values, 1000 draws leave practically no chance of missing an end, so the
  // check on lo and hi is not a matter of luck.
  for (int i = 0; i < 1000; ++i) {
    int64_t v = a.randi_range(3, 5);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 5);
    lo |= v == 3;
    hi |= v == 5;
    double f = a.randf();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  EXPECT_TRUE(lo && hi);
  // A fixed value pins the generator across platforms.
  RandomNumberGenerator c(42);
  EXPECT_EQ(c.randi(), 1898997482u);
  EXPECT_EQ(c.randi(), 1014631766u);
  EXPECT_EQ(c.randi(), 4096008554u);
  EXPECT_EQ(hash_fnv1a_32("hollowtown"), hash_fnv1a_32("hollowtown"));
  EXPECT_EQ(hash_fnv1a_32(""), 2166136261u);
  EXPECT_EQ(hash_fnv1a_32("a"), 0xe40c292cu);
}

namespace {
// Every callback logged. A settled node has process and physics off, the way
// pictures and shapes settle: the tree's walks may pass its subtree by, and
// nothing a player could see may change for it.
class Logged : public Node {
  HT_OBJECT(Logged, Node)
 public:
  Logged(std::string name, bool settled) : Node(std::move(name)) {
    if (settled) {
      set_process(false);
      set_physics_process(false);
    }
  }
  static void _bind_members(ClassInfo&) {}
  void _process(double) override { g_events.push_back(get_name() + ":process"); }
  void _physics_process(double) override { g_events.push_back(get_name() + ":physics"); }
  // Input does not depend on the process flags: a settled node still gets it, provided its mode
  // lets it run.
  void _input(InputEvent&) override { g_events.push_back(get_name() + ":input"); }
};

// The rules worked out from scratch over the whole tree, to hold the
// tree's own lists and caches against.
bool runs_by_rule(const Node* n, bool paused) {
  // Climbs until a node states a mode of its own. For example, with the tree paused, a picture
  // that inherits from a house set to ALWAYS runs, because the house answers before the root is
  // reached.
  for (; n; n = n->get_parent()) {
    switch (n->get_process_mode()) {
      // The continue belongs to the for loop and moves on to the parent; the other cases return at
      // once.
      case ProcessMode::INHERIT: continue;
      case ProcessMode::DISABLED: return false;
      case ProcessMode::ALWAYS: return true;
      case ProcessMode::WHEN_PAUSED: return paused;
      default: return !paused;
    }
  }
  // Only INHERIT was found up to the root, so the node runs unless the tree is paused.
  return !paused;
}

// Lists a parent before its children, and children by index. This one order is the reference for
// callbacks, groups and is_before alike.
void pre_order(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  for (int i = 0; i < n->get_child_count(); ++i) pre_order(n->get_child(i), out);
}

std::vector<Node*> all_nodes(SceneTree& tree) {
  std::vector<Node*> out;
  pre_order(tree.get_root(), out);
  return out;
}

// Predicts one frame from the tree as it stands now, so it holds only while no callback changes
// the tree. For a frame with a change inside it, WalkHook supplies the list.
std::vector<std::string> frame_by_rule(SceneTree& tree) {
  std::vector<std::string> out;
  const std::vector<Node*> nodes = all_nodes(tree);
  // Two full passes, physics over all nodes and then process. The cast leaves out the root and the
  // hook, which log nothing.
  for (bool physics : {true, false})
    for (Node* n : nodes)
      if (dynamic_cast<Logged*>(n) && runs_by_rule(n, tree.is_paused()) &&
          (physics ? n->is_physics_processing() : n->is_processing()))
        out.push_back(n->get_name() + (physics ? ":physics" : ":process"));
  return out;
}

std::vector<std::string> input_by_rule(SceneTree& tree) {
  std::vector<std::string> out;
  const std::vector<Node*> nodes = all_nodes(tree);
  // Input goes through the tree backwards, last node first. The test-then-decrement form keeps the
  // unsigned index from wrapping, even for an empty list.
  for (size_t i = nodes.size(); i-- > 0;)
    if (dynamic_cast<Logged*>(nodes[i]) && runs_by_rule(nodes[i], tree.is_paused()))
      out.push_back(nodes[i]->get_name() + ":input");
  return out;
}

std::vector<Node*> group_by_rule(SceneTree& tree) {
  std::vector<Node*> out;
  for (Node* n : all_nodes(tree))
    if (n->is_in_group("g")) out.push_back(n);
  return out;
}

void expect_runs_by_rule(SceneTree& tree, const std::string& when) {
  for (Node* n : all_nodes(tree))
    for (int ask = 0; ask < 2; ++ask)  // the second answer may be the cached one
      EXPECT_EQ(n->can_process(), runs_by_rule(n, tree.is_paused())) << when << ": " << n->get_name();
}

// Indices and "comes before" against the order of a walk from the root.
void expect_order_by_rule(SceneTree& tree) {
  const std::vector<Node*> nodes = all_nodes(tree);
  for (Node* n : nodes) {
    if (Node* p = n->get_parent()) {
      EXPECT_EQ(p->get_child(n->get_index()), n) << n->get_name();
    }
  }
  // Compares every ordered pair, so both directions are checked, and a node against itself, where
  // i < j is false.
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (size_t j = 0; j < nodes.size(); ++j) {
      if (nodes[i]->is_before(nodes[j]) == (i < j)) continue;
      ADD_FAILURE() << nodes[i]->get_name() << " before " << nodes[j]->get_name() << ": " << (i < j);
      // Stops at the first wrong pair, since one misplaced subtree could otherwise report
      // thousands of them.
      return;
    }
  }
}

// Runs a change from inside the frame's walk of physics (or process)
// callbacks, first in it, and works out what the rest of the frame must
// call: the walk goes on over the nodes it started with, passing those that
// left the tree or switched that callback off; nodes added wait for the
// next walk. A physics walk's changes show in the same frame's process walk.
class WalkHook : public Node {
  HT_OBJECT(WalkHook, Node)
 public:
  // The change must put into left each node that it takes out of the tree, including those it adds
  // back or frees.
  WalkHook(bool in_physics, std::function<void(std::set<const Node*>& left)> change)
      : Node("hook"), in_physics_(in_physics), change_(std::move(change)) {}
  static void _bind_members(ClassInfo&) {}
  void _physics_process(double) override {
    if (in_physics_) fire(true);
  }
  void _process(double) override {
    if (!in_physics_) fire(false);
  }
  std::vector<std::string> expected;  // the whole frame's callbacks
  bool fired = false;

 private:
  void fire(bool physics) {
    // The callbacks come in every frame, but the change is made and the expectation built only
    // once.
    if (fired) return;
    fired = true;
    // Collects the nodes due for one kind of callback at this moment. Names are copied as strings,
    // because the change may free the nodes before the names are used.
    auto logged = [this](bool ph) {
      std::vector<std::pair<Node*, std::string>> out;
      for (Node* n : all_nodes(*get_tree()))
        if (dynamic_cast<Logged*>(n) && runs_by_rule(n, get_tree()->is_paused()) &&
            (ph ? n->is_physics_processing() : n->is_processing()))
          out.push_back({n, n->get_name() + (ph ? ":physics" : ":process")});
      return out;
    };
    // With a change in the process walk, the physics walk is already over. Nothing has changed
    // yet, so the present tree still tells what it called.
    if (!physics)
      for (auto& [n, name] : logged(true)) expected.push_back(name);
    // Must be taken before the change, because the walk keeps to the nodes it started with.
    const auto walk = logged(physics);
    std::set<const Node*> left;
    change_(left);
    // The test on left comes first, so a freed node is not dereferenced. Modes and pause are not
    // asked again: a node whose house is disabled during the walk is still called in it, and only
    // its own switch stops it.
    for (auto& [n, name] : walk)
      if (!left.count(n) && (physics ? n->is_physics_processing() : n->is_processing())) expected.push_back(name);
    // The process walk starts after the change, so it is worked out from the changed tree. Nodes
    // queued for freeing still count, since they live until the frame ends.
    if (physics)
      for (auto& [n, name] : logged(false)) expected.push_back(name);
  }
  bool in_physics_;
  std::function<void(std::set<const Node*>&)> change_;
};

// Calls `on_enter` as it enters (a scene building itself as it comes in).
class Hooked : public Logged {
  HT_OBJECT(Hooked, Logged)
 public:
  Hooked(std::string name, std::function<void()> on_enter) : Logged(std::move(name), true), on_enter_(std::move(on_enter)) {}
  static void _bind_members(ClassInfo&) {}
  void _enter_tree() override {
    // Runs while the siblings after this node may not have entered yet, which is the state that
    // one of the cases below relies on.
    if (on_enter_) on_enter_();
  }

 private:
  std::function<void()> on_enter_;
};

// A settled town of houses and pictures with two live nodes in it.
struct Town {
  // Plain pointers to nodes the tree owns. A change that frees one leaves its pointer dangling, so
  // it must not be used afterwards.
  Logged *town, *h0, *h1, *h2, *pic0a, *pic0b, *pic1a, *live1, *pic2a, *live0;
  explicit Town(SceneTree& tree) {
    Node* root = tree.get_root();
    town = root->create_child<Logged>("town", true);
    h0 = town->create_child<Logged>("h0", true);
    pic0a = h0->create_child<Logged>("pic0a", true);
    pic0b = h0->create_child<Logged>("pic0b", true);
    h1 = town->create_child<Logged>("h1", true);
    pic1a = h1->create_child<Logged>("pic1a", true);
    live1 = h1->create_child<Logged>("live1", false);
    h2 = town->create_child<Logged>("h2", true);
    pic2a = h2->create_child<Logged>("pic2a", true);
    live0 = root->create_child<Logged>("live0", false);
    // Joined in an order that differs from the tree's; a correct group lists live1, pic2a, live0.
    for (Node* n : {static_cast<Node*>(live0), static_cast<Node*>(pic2a), static_cast<Node*>(live1)})
      n->add_to_group("g");
  }
};
}  // namespace

// Each case settles a fresh town, applies its change, and then compares two frames, the group and
// one input event with the rules. That catches lists or cached answers which a change failed to
// update.
TEST(TreeWalks, CallbacksGroupsAndProcessRulesHoldAsTheTreeChanges) {
  using Change = std::function<void(SceneTree&, Town&)>;
  using ChangeDuring = std::function<void(SceneTree&, Town&, std::set<const Node*>& left)>;
  struct Case {
    Case(const char* name, Change change, ChangeDuring during = {}, bool during_physics = false)
        : name(name), change(std::move(change)), during(std::move(during)), during_physics(during_physics) {}
    const char* name;
    Change change;
    // A change made from inside the first frame's physics (or process) walk.
    ChangeDuring during;
    bool during_physics;
  };
  const std::vector<Case> cases = {
      {"a node enters in the middle of a settled town",
       [](SceneTree&, Town& t) { t.h0->create_child<Logged>("new", false); }},
      {"a settled subtree with a live leaf enters between houses",
       [](SceneTree&, Town& t) {
         // Built and put into the group while detached, then added at the end and moved to index
         // 1, between h0 and h1. The group has to place s1 by its final position.
         auto s = std::make_unique<Logged>("s", true);
         s->create_child<Logged>("s1", false)->add_to_group("g");
         Node* raw = t.town->add_child_node(std::move(s));
         t.town->move_child(raw, 1);
       }},
      {"a subtree moves behind its siblings", [](SceneTree&, Town& t) { t.town->move_child(t.h1, -1); }},
      {"a subtree moves, then its process mode turns off",
       [](SceneTree&, Town& t) {
         t.town->move_child(t.h1, 0);
         // live1 inherits the mode and stops, which leaves live0 as the only node called in the
         // frame.
         t.h1->set_process_mode(ProcessMode::DISABLED);
       }},
      {"paused, a moved subtree always runs and a node enters it",
       [](SceneTree& tree, Town& t) {
         t.town->move_child(t.h2, 0);
         t.h2->set_process_mode(ProcessMode::ALWAYS);
         t.pic2a->create_child<Logged>("late", false);
         // The new node inherits ALWAYS through pic2a from h2, so it alone runs: live0 and live1
         // stop with the pause.
         tree.set_pause(true);
       }},
      {"paused, a settled house runs only while paused",
       [](SceneTree& tree, Town& t) {
         tree.set_pause(true);
         t.h0->set_process_mode(ProcessMode::WHEN_PAUSED);
         // The frame holds pic0b:process and nothing else: the live nodes are paused, and pic0b
         // has only this one callback on.
         t.pic0b->set_process(true);
       }},
      {"settled nodes wake",
       [](SceneTree&, Town& t) {
         t.pic2a->set_process(true);
         // The two flags are separate, so pic0b joins the physics walk only, ahead of live1, while
         // pic2a joins the process walk between live1 and live0.
         t.pic0b->set_physics_process(true);
       }},
      {"a live leaf settles, a settled picture joins the group",
       [](SceneTree&, Town& t) {
         t.live1->set_process(false);
         t.live1->set_physics_process(false);
         t.pic0b->add_to_group("g");
         t.pic2a->remove_from_group("g");
       }},
      {"a subtree leaves and comes back elsewhere",
       [](SceneTree&, Town& t) {
         // Ownership passes through this local, so the nodes survive the trip and the town's
         // pointers to them stay valid.
         std::unique_ptr<Node> owned = t.town->remove_child(t.h1);
         t.h2->add_child_node(std::move(owned));
       }},
      {"a live leaf and a picture are freed", [](SceneTree&, Town& t) {
         // Both stay in the tree through the first frame, so live1 still gets its callbacks there
         // and is missing only from the second.
         t.live1->queue_free();
         t.pic0a->queue_free();
       }},
      {"modes change around a move",
       [](SceneTree&, Town& t) {
         t.h1->set_process_mode(ProcessMode::DISABLED);
         t.town->move_child(t.h1, 2);
         // Back to INHERIT after the move, so live1 runs again. pic0a has process on below but
         // sits under a disabled house, so it must stay silent.
         t.h1->set_process_mode(ProcessMode::INHERIT);
         t.h0->set_process_mode(ProcessMode::DISABLED);
         t.pic0a->set_process(true);
       }},
      {"many live siblings move to the front one by one; some leave and come back at the end",
       [](SceneTree&, Town& t) {
         std::vector<Node*> kids;
         for (int i = 0; i < 40; ++i) {
           kids.push_back(t.h0->create_child<Logged>("k" + std::to_string(i), false));
           if (i % 3 == 0) kids.back()->add_to_group("g");
         }
         // Moving each to index 0 in turn reverses them: k39 ends up first and k0 last, just ahead
         // of pic0a.
         for (Node* k : kids) t.h0->move_child(k, 0);
         // These three come back behind pic0b, so they leave the reversed run and follow the
         // pictures.
         for (int i : {5, 17, 29}) t.h0->add_child_node(t.h0->remove_child(kids[size_t(i)]));
         t.h0->move_child(kids[9], 20);
         kids[30]->queue_free();
       }},
      {"hundreds of subtrees put in front of the same node: its keys are spread again",
       [](SceneTree& tree, Town& t) {
         const uint64_t before = tree._key_respreads();
         for (int i = 0; i < 300; ++i) {
           auto s = std::make_unique<Logged>("f" + std::to_string(i), i % 2 == 0);
           s->create_child<Logged>("f" + std::to_string(i) + "x", i % 5 == 0)->add_to_group("g");
           // Every subtree goes to the same place, directly before the previous one, so the room
           // for order keys there keeps being used up.
           t.pic0a->move_child(t.pic0a->add_child_node(std::move(s)), 0);
         }
         // Makes sure the respread really took place; otherwise the case could pass without having
         // touched it.
         EXPECT_GT(tree._key_respreads(), before);
       }},
      {"group members leave and join again in other places",
       [](SceneTree&, Town& t) {
         t.pic2a->remove_from_group("g");
         t.pic2a->add_to_group("g");
         t.live0->remove_from_group("g");
         t.h0->add_to_group("g");
         t.town->move_child(t.h0, -1);
         std::unique_ptr<Node> h2 = t.town->remove_child(t.h2);
         t.town->add_child_node(std::move(h2));
         // The houses now stand as h2, h1, h0, so the group must read pic2a, live1, h0, live0,
         // whatever the order of joining. pic1a joins and leaves again below and must not show.
         t.town->move_child(t.h2, 0);
         t.live0->add_to_group("g");
         t.pic1a->add_to_group("g");
         t.pic1a->remove_from_group("g");
       }},
      {"a scene adds a node under a part that has not entered yet, and moves another out before it enters",
       [](SceneTree&, Town& t) {
         auto scene = std::make_unique<Logged>("scene", true);
         Node* raw_scene = scene.get();
         Logged* b = nullptr;
         Logged* c = nullptr;
         // Captures b and c by reference because they are still null here; they are set before the
         // scene enters. The hook fires inside the add_child_node call below, while those locals
         // still exist.
         scene->add_child(std::make_unique<Hooked>("a", [&b, &c, &t, raw_scene] {
           // At this point the scene and a have entered but b has not, so b1 must enter once,
           // along with b. c is moved under h2, already in the tree, and must not enter a second
           // time with the scene.
           b->create_child<Logged>("b1", false)->add_to_group("g");
           t.h2->add_child_node(raw_scene->remove_child(c));
         }));
         b = scene->create_child<Logged>("b", true);
         c = scene->create_child<Logged>("c", false);
         c->create_child<Logged>("c1", false)->add_to_group("g");
         t.h0->add_child_node(std::move(scene));
         t.h0->move_child(raw_scene, 0);
       }},
      {"during the process walk: a live node leaves and comes back, a subtree moves, a node enters",
       [](SceneTree&, Town&) {},
       [](SceneTree&, Town& t, std::set<const Node*>& left) {
         // live0 is back in the tree before its turn, but having left it is skipped until the next
         // walk. The frame ends up as live1:physics, live0:physics, live1:process.
         left.insert(t.live0);
         t.h0->add_child_node(t.live0->get_parent()->remove_child(t.live0));
         t.town->move_child(t.h1, 0);
         t.h2->create_child<Logged>("born", false)->add_to_group("g");
       }},
      {"during the process walk: callbacks switch off, off and on, a house is disabled, the tree pauses",
       [](SceneTree&, Town& t) { t.h2->create_child<Logged>("w", false); },
       [](SceneTree& tree, Town& t, std::set<const Node*>&) {
         t.live1->set_process(false);
         t.live0->set_process(false);
         // Off and on again before its turn, so live0 is still called; live1 stays off and is
         // skipped. w runs too, although its house is disabled and the tree paused meanwhile. In
         // the next frame nothing runs.
         t.live0->set_process(true);
         t.h2->set_process_mode(ProcessMode::DISABLED);
         tree.set_pause(true);
       }},
      {"during the physics walk: a live node is freed and a subtree enters, both seen by the process walk",
       [](SceneTree&, Town&) {},
       [](SceneTree&, Town& t, std::set<const Node*>& left) {
         // The expected frame is live0:physics, then s1:process and live0:process. s1 came too
         // late for physics, and live0 is freed only after both walks.
         left.insert(t.live1);
         t.h1->remove_child(t.live1);  // freed here
         auto s = std::make_unique<Logged>("s", true);
         s->create_child<Logged>("s1", false)->add_to_group("g");
         t.h0->add_child_node(std::move(s));
         t.live0->queue_free();  // at the end of the frame
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_events.clear();
    SceneTree tree;
    Town town(tree);
    // This frame comes before the change so that the tree has already built up its lists and
    // answers, and the change has something to make stale.
    tree.iteration(SceneTree::PHYSICS_STEP);  // the town settles
    c.change(tree, town);
    WalkHook* hook = nullptr;
    if (c.during) {
      hook = tree.get_root()->create_child<WalkHook>(
          c.during_physics, [&tree, &town, &c](std::set<const Node*>& left) { c.during(tree, town, left); });
      // The hook has to come before every logged node. Its prediction assumes that no callback of
      // the current walk has run when it makes the change.
      tree.get_root()->move_child(hook, 0);
    }
    expect_runs_by_rule(tree, "before the frame");
    expect_order_by_rule(tree);
    // Twice: the frame the change happens in, then the one after it (freed
    // nodes are gone by then).
    for (int frame = 0; frame < 2; ++frame) {
      // Taken before the frame runs. For a frame with a hook in it, this list is replaced below by
      // the one the hook worked out.
      std::vector<std::string> expected = frame_by_rule(tree);
      g_events.clear();
      tree.iteration(SceneTree::PHYSICS_STEP);
      if (hook && frame == 0) {
        EXPECT_TRUE(hook->fired);
        expected = hook->expected;
      }
      EXPECT_EQ(g_events, expected) << "frame " << frame;
      expect_runs_by_rule(tree, "after the frame");
      expect_order_by_rule(tree);
      EXPECT_EQ(tree.get_nodes_in_group("g"), group_by_rule(tree));
    }
    // Checked after both frames, so pauses, modes and removals from the case apply to input too.
    const std::vector<std::string> expected_input = input_by_rule(tree);
    g_events.clear();
    InputEvent event;
    tree.push_input(event);
    EXPECT_EQ(g_events, expected_input);
  }
}
