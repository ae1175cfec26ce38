#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {
class Counter : public Node {
  HT_OBJECT(Counter, Node)
 public:
  static void _bind_members(ClassInfo& info) { info.bind_method("bump", &Counter::bump); }
  void bump() { ++hits; }
  int64_t hits = 0;
};
}  // namespace

// 10,000 nodes created, each put in a group, called 100 times through the
// group, and freed. Aim: under 9 ms (14.7 ms when children were found through
// a hash map of their own and group members through another).
static void BM_NodesCreateGroupCallFree(benchmark::State& state) {
  SceneTree tree;
  for (auto _ : state) {
    Node* parent = tree.get_root()->create_child<Node>("parent");
    for (int i = 0; i < 10000; ++i) parent->create_child<Counter>()->add_to_group("counters");
    for (int k = 0; k < 100; ++k)
      tree.for_each_in_group("counters", [](Node* n) { static_cast<Counter*>(n)->bump(); });
    parent->queue_free();
    tree.iteration(0);
  }
}
BENCHMARK(BM_NodesCreateGroupCallFree)->Unit(benchmark::kMillisecond);

// The same through calls by name, as scripted code would make them. Aim:
// under 11 ns a member (53.5 ns when each member looked the method up twice;
// typed walks take about 5).
static void BM_GroupCallByName(benchmark::State& state) {
  SceneTree tree;
  for (int i = 0; i < 10000; ++i) tree.get_root()->create_child<Counter>()->add_to_group("counters");
  for (auto _ : state) tree.call_group("counters", "bump");
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GroupCallByName)->Unit(benchmark::kMillisecond);

// 1,000,000 emits with two arguments to one handler.
static void BM_SignalEmits(benchmark::State& state) {
  Signal<int, float> sig;
  int64_t sum = 0;
  sig.connect([&](int a, float b) { sum += a + int(b); });
  for (auto _ : state) {
    for (int i = 0; i < 1000000; ++i) sig.emit(i, 1.0f);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SignalEmits)->Unit(benchmark::kMillisecond);

namespace {
class Sleeper : public Node {
  HT_OBJECT(Sleeper, Node)
 public:
  Routine<> nap(double s, int* woke) {
    co_await get_tree()->wait(s);
    ++*woke;
  }
};
}  // namespace

// 10,000 one-shot timers, each awaited by a routine.
static void BM_TimersAwaitedByRoutines(benchmark::State& state) {
  for (auto _ : state) {
    SceneTree tree;
    auto* s = tree.get_root()->create_child<Sleeper>();
    int woke = 0;
    for (int i = 0; i < 10000; ++i) s->nap(0.05 + 0.001 * (i % 50), &woke).is_valid();
    tree.advance(0.2);
    if (woke != 10000) state.SkipWithError("not every routine woke");
  }
}
BENCHMARK(BM_TimersAwaitedByRoutines)->Unit(benchmark::kMillisecond);

namespace {
class Live : public Node {
  HT_OBJECT(Live, Node)
 public:
  explicit Live(std::string name = {}) : Node(std::move(name)) { set_physics_process(false); }
  static void _bind_members(ClassInfo&) {}
  void _process(double) override { ++frames; }
  int64_t frames = 0;
};

// A settled node (a picture, a shape).
std::unique_ptr<Node> settled(std::string name) {
  auto n = std::make_unique<Node>(std::move(name));
  n->set_process(false);
  n->set_physics_process(false);
  return n;
}
}  // namespace

// A 64-node live subtree (14 of them in a group) put into the middle of a
// settled 100,000-node tree with 20,000 members of that group and 2,000 live
// nodes, then one group query and one frame; taken out again untimed. Aim:
// under 0.2 ms (about 2.3 ms when every add rebuilt the callback lists and
// the next query numbered the whole tree).
static void BM_LiveSubtreeJoinsABigTree(benchmark::State& state) {
  SceneTree tree;
  Node* town = tree.get_root()->add_child_node(settled("town"));
  std::vector<Node*> houses;
  for (int h = 0; h < 1000; ++h) {
    Node* house = town->add_child_node(settled("h" + std::to_string(h)));
    houses.push_back(house);
    for (int k = 0; k < 99; ++k) {
      Node* n = k % 50 == 0 ? house->add_child(std::make_unique<Live>()) : house->add_child_node(settled({}));
      if (k % 5 == 0) n->add_to_group("g");
    }
  }
  tree.iteration(SceneTree::PHYSICS_STEP);
  std::unique_ptr<Node> extra = std::make_unique<Live>("extra");
  for (int i = 0; i < 7; ++i) {
    Node* part = extra->add_child(std::make_unique<Live>());
    for (int k = 0; k < 8; ++k) {
      Node* leaf = part->add_child(std::make_unique<Live>());
      if (k % 4 == 0) leaf->add_to_group("g");
    }
  }
  Node* house = houses[500];
  for (auto _ : state) {
    Node* in = house->add_child_node(std::move(extra));
    benchmark::DoNotOptimize(tree.get_first_node_in_group("g"));
    tree.iteration(SceneTree::PHYSICS_STEP);
    state.PauseTiming();
    extra = house->remove_child(in);
    state.ResumeTiming();
  }
  state.counters["group"] = double(tree.get_node_count_in_group("g"));
  state.counters["respreads"] = double(tree._key_respreads());
}
BENCHMARK(BM_LiveSubtreeJoinsABigTree)->Unit(benchmark::kMicrosecond);
