/*
 * Runs each scene change on two separate trees, lays one out through the GuiManager and the other
 * through the reference functions, and compares the outcome after every step. Controls are matched
 * by path string, because the two trees hold different objects. Layout is compared first, then the
 * root list, the focus order and a grid of hit points, which depend on the rects being right. A
 * second test checks the root list directly while a control leaves and re-enters the tree.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/node_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

// The layout pass and the hit test start from the manager's layout roots.
// Here they are checked against the plain walk over the whole tree they
// replace, on two copies of one scene taken through the same changes.
namespace {

// Goes from parent to child, since a child's rect is worked out from the size its parent already
// has. A parent that sorts its children has set their rects in _layout_children, so applying
// anchors to them would overwrite its result. Top-level children are skipped because
// reference_layout collects them as roots.
void reference_layout_subtree(Control* c) {
  c->_layout_children();
  bool sorted = c->_sorts_children();
  for (int i = 0; i < c->get_child_count(); ++i) {
    auto* child = dynamic_cast<Control*>(c->get_child(i));
    if (!child || !child->is_visible() || child->is_top_level()) continue;
    if (!sorted) child->_layout_from_anchors();
    reference_layout_subtree(child);
  }
}

// Every shown control: minimum sizes bottom-up over the whole tree, then
// rects from each control that no parent control places, in tree order.
void reference_layout(SceneTree& tree) {
  // Filled parent first, so a root nested inside another control's branch is placed after the
  // control around it.
  std::vector<Control*> roots;
  std::function<void(Node*, bool)> walk = [&](Node* n, bool parent_is_control) {
    // A hidden item ends the walk for its whole branch: nothing below it is cached or placed, and
    // those controls keep their previous rects.
    if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible()) return;
    auto* c = dynamic_cast<Control*>(n);
    if (c && (!parent_is_control || c->is_top_level())) roots.push_back(c);
    // Only the direct parent counts. In Frame/Marker/Ping the Node2D passes false, which makes
    // Ping a root although Frame is a control further up.
    for (int i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i), c != nullptr);
    // Runs after the children have been visited, so a container's minimum is computed from
    // minimums that are already cached.
    if (c) c->_cache_minimum_size(c->get_minimum_size());
  };
  walk(tree.get_root(), false);
  // Placement waits until the walk has ended, so that every shown control's minimum size is cached
  // before the first rect is set.
  for (Control* r : roots) {
    r->_layout_from_anchors();
    reference_layout_subtree(r);
  }
}

// The topmost control under a point: every shown control in tree order,
// sorted by layer (open popups above all, the newest on top) and z.
Control* reference_hit(SceneTree& tree, const std::vector<Control*>& popups, Vector2 point) {
  // The sort key of one candidate; order is its position in the tree walk and settles ties of
  // layer and z.
  struct Hit {
    Control* c;
    int layer, z, order;
  };
  std::vector<Hit> hits;
  int order = 0;
  // The layer is passed by value, so a change made for one branch reaches its descendants but not
  // its siblings.
  std::function<void(Node*, int)> walk = [&](Node* n, int layer) {
    if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible()) return;
    if (auto* cl = dynamic_cast<CanvasLayer*>(n)) {
      if (!cl->is_visible()) return;
      // A nested layer replaces the number of the one around it; the two are not added.
      layer = cl->get_layer();
    }
    if (auto* c = dynamic_cast<Control*>(n)) {
      // An open popup lifts its whole branch, since its children are walked with the new layer.
      // The first gets 1048576 and the next 1048577, so the later one wins.
      for (size_t i = 0; i < popups.size(); ++i)
        if (popups[i] == c) layer = (1 << 20) + int(i);
      // IGNORE drops the control itself as a candidate, but its children are still walked and can
      // be hit.
      if (c->get_mouse_filter() != Control::MouseFilter::IGNORE)
        hits.push_back({c, layer, c->get_effective_z_index(), order});
      ++order;
    }
    for (int i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i), layer);
  };
  walk(tree.get_root(), 0);
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.z != b.z) return a.z < b.z;
    return a.order < b.order;
  });
  // The test decrements after comparing, so the body sees size − 1 down to 0, topmost first, and
  // an empty list is skipped without the unsigned index wrapping inside the loop.
  for (size_t i = hits.size(); i-- > 0;) {
    Control* c = hits[i].c;
    Vector2 local;
    if (!c->to_local(point, local) || !c->has_point(local)) continue;
    bool clipped = false;
    // A point inside the control can still be cut off by any clipping control on its parent chain.
    // A clipped candidate doesn't end the search: the next one below is tried.
    for (Control* p = c->get_parent_control(); p; p = p->get_parent_control()) {
      Vector2 pl;
      if (p->is_clipping_contents() &&
          (!p->to_local(point, pl) || !Rect2(Vector2(), p->get_size()).has_point(pl)))
        clipped = true;
    }
    if (!clipped) return c;
  }
  return nullptr;
}

// Keyboard focus moves through the shown controls that take it, in tree order.
std::vector<std::string> reference_focus_order(SceneTree& tree) {
  std::vector<std::string> out;
  std::function<void(Node*)> walk = [&](Node* n) {
    if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible()) return;
    if (auto* c = dynamic_cast<Control*>(n); c && c->get_focus_mode() == Control::FocusMode::ALL)
      out.push_back(c->get_path_string());
    for (int i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i));
  };
  walk(tree.get_root());
  return out;
}

// Follows the manager's own focus chain from its start, giving a list to hold against
// reference_focus_order.
std::vector<std::string> focus_order(GuiManager* gui) {
  std::vector<std::string> out;
  Control* first = gui->find_next_focus(nullptr, false);
  // The chain wraps, so the loop ends when the next control is the first again. The limit of 100
  // ends a chain that loops without coming back to the first, such as A, B, C, B, and the
  // comparison then fails instead of hanging.
  for (Control* c = first; c && out.size() < 100; c = gui->find_next_focus(c, false)) {
    out.push_back(c->get_path_string());
    if (gui->find_next_focus(c, false) == first) break;
  }
  return out;
}

// Hidden controls are included, in tree order with n itself first; the root comparison needs them,
// since hidden roots are listed too.
std::vector<Control*> all_controls(Node* n) {
  std::vector<Control*> out;
  std::function<void(Node*)> walk = [&](Node* m) {
    if (auto* c = dynamic_cast<Control*>(m)) out.push_back(c);
    for (int i = 0; i < m->get_child_count(); ++i) walk(m->get_child(i));
  };
  walk(n);
  return out;
}

// What the pass leaves on every control, hidden ones included.
std::map<std::string, std::string> snapshot(SceneTree& tree) {
  // Paths are the keys, so sibling controls need distinct names or one would overwrite the other's
  // entry.
  std::map<std::string, std::string> out;
  for (Control* c : all_controls(tree.get_root()))
    out[c->get_path_string()] = c->get_rect().to_string() + " min " +
                                c->get_combined_minimum_size().to_string() +
                                (c->_is_min_dirty() ? " dirty" : "");
  return out;
}

using test_ui::add;

// A world of plain nodes with name tags, a HUD over it and a menu above
// that; built apart from the tree and added whole.
std::unique_ptr<Node> build_scene() {
  // The raw pointers below stay valid because the scene owns the nodes, and returning it moves
  // that ownership to the caller.
  auto scene = std::make_unique<Node>("Scene");
  auto* world = scene->create_child<Node2D>("World");
  auto* hidden = world->create_child<Node2D>("Cellar");
  hidden->hide();
  add<TextLabel>(hidden, {10, 10, 0, 0}, "Note")->set_text("under the stairs");
  auto* walker = world->create_child<Node2D>("Walker");
  walker->set_position({300, 200});
  add<TextLabel>(walker, {-20, -40, 0, 0}, "Tag")->set_text("Walker");

  auto* hud = scene->create_child<CanvasLayer>("Hud");
  hud->set_layer(1);
  auto* frame = add<Control>(hud, {0, 0, 600, 400}, "Frame");
  frame->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* panel = frame->create_child<PanelContainer>("Panel");
  panel->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_LEFT, 8);
  auto* box = panel->create_child<VBoxContainer>("Box");
  box->create_child<TextLabel>("Health")->set_text("Health 100");
  box->create_child<Button>("Eat", "Eat");
  box->create_child<TextLabel>("Thirst")->set_text("Thirst: a little dry");
  // A control under a plain node inside a control, under one placed later.
  auto* marker = frame->create_child<Node2D>("Marker");
  // Ping covers (500, 20) to (620, 60) and Badge (520, 30) to (640, 70). In the overlap, Badge
  // wins by coming later in the tree, until a case moves it to the front.
  marker->set_position({500, 20});
  add<Button>(marker, {0, 0, 120, 40}, "Ping", "Ping");
  add<Button>(frame, {520, 30, 120, 40}, "Badge", "Badge");

  auto* menu = scene->create_child<CanvasLayer>("Menu");
  menu->set_layer(2);
  auto* center = menu->create_child<CenterContainer>("Center");
  center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  // The container fills the window on the higher layer; without IGNORE it would take the hits
  // meant for the HUD below.
  center->set_mouse_filter(Control::MouseFilter::IGNORE);
  auto* buttons = center->create_child<VBoxContainer>("Buttons");
  buttons->create_child<Button>("Resume", "Resume");
  buttons->create_child<Button>("Quit to the lobby", "Quit");
  return scene;
}

// One copy of the scene; `popups` mirrors what the manager has open.
struct Copy {
  SceneTree tree;
  GuiManager* gui = nullptr;
  std::vector<Control*> popups;
  Node* scene = nullptr;
  // With manager_first the manager is there while the scene is added; otherwise it has to find the
  // controls already in the tree.
  Copy(bool manager_first) {
    if (manager_first) gui = GuiManager::of(&tree);
    scene = tree.get_root()->add_child(build_scene());
    if (!manager_first) gui = GuiManager::of(&tree);
  }
  // Gives null when the path doesn't exist or the node isn't a T. The steps use the result
  // unchecked, so their paths must match the tree as earlier steps left it.
  template <class T = Node>
  T* at(const std::string& path) {
    return dynamic_cast<T*>(scene->get_node_or_null(NodePath(path)));
  }
};

using Step = std::function<void(Copy&)>;
// Steps build on one another within a case; each case starts from fresh copies.
struct Case {
  const char* name;
  bool manager_first;
  std::vector<Step> steps;
};

}  // namespace

TEST(LayoutRoots, PassAndHitsMatchTheWholeTreeWalkAsTheTreeChanges) {
  const std::vector<Case> cases = {
      {"a control added under a hidden node, then shown",
       true,
       {[](Copy& c) { add<Button>(c.at("World/Cellar"), {0, 0, 50, 20}, "Key", "Key"); },
        [](Copy& c) { c.at<Node2D>("World/Cellar")->show(); }}},
      {"a container's child hidden, then shown",
       true,
       {[](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Eat")->hide(); },
        [](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Health")->set_custom_minimum_size({400, 60}); },
        [](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Eat")->show(); }}},
      {"a popup, top-level inside a control",
       true,
       {[](Copy& c) {
          auto* pop = c.at("Hud/Frame/Panel/Box/Eat")->create_child<PopupPanel>("Choices");
          pop->create_child<VBoxContainer>("List")->create_child<Button>("Raw", "Raw");
          pop->popup({{40, 300}, {200, 0}});
          // The reference walk can't ask the manager for open popups, so each step that opens or
          // closes one must update this list as well.
          c.popups.push_back(pop);
        },
        [](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Eat/Choices")->set_top_level(false); },
        [](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Eat/Choices")->set_top_level(true); },
        [](Copy& c) {
          c.at<PopupPanel>("Hud/Frame/Panel/Box/Eat/Choices")->close();
          c.popups.clear();
        }}},
      {"a control moved from under a control to under a plain node, and back",
       true,
       {[](Copy& c) {
          auto* thirst = c.at("Hud/Frame/Panel/Box/Thirst");
          // remove_child hands over ownership, which goes straight into the new parent. The path
          // changes with it, so the next step looks under World/Walker.
          c.at("World/Walker")->add_child_node(thirst->get_parent()->remove_child(thirst));
        },
        [](Copy& c) {
          auto* thirst = c.at("World/Walker/Thirst");
          c.at("Hud/Frame/Panel/Box")->add_child_node(thirst->get_parent()->remove_child(thirst));
        }}},
      {"a canvas layer hidden, then shown",
       true,
       {[](Copy& c) { c.at<CanvasLayer>("Menu")->set_visible(false); },
        [](Copy& c) { c.at<CanvasLayer>("Menu")->set_visible(true); }}},
      {"the window resized",
       true,
       {[](Copy& c) { c.gui->set_viewport_size({1280, 720}); },
        [](Copy& c) { c.gui->set_viewport_size({640, 1000}); }}},
      {"layers and siblings reordered",
       true,
       {[](Copy& c) { c.scene->move_child(c.at("Menu"), 0); },
        [](Copy& c) { c.at("Hud/Frame")->move_child(c.at("Hud/Frame/Badge"), 0); },
        [](Copy& c) { c.at<Control>("Hud/Frame/Badge")->set_z_index(1); }}},
      {"nodes coming and going before the roots",
       true,
       {[](Copy& c) { c.scene->move_child(c.scene->create_child<Node2D>("Crate"), 0); },
        [](Copy& c) { c.scene->remove_child(c.at("Crate")); },
        [](Copy& c) {
          // create_child appends and move_child then puts Flash at index 1, between Panel and
          // Marker, so the roots after it shift without being touched themselves.
          c.at("Hud/Frame")->move_child(c.at("Hud/Frame")->create_child<Node2D>("Flash"), 1);
          c.scene->move_child(c.at("Menu"), 1);
        },
        // Hidden roots are placed when they show.
        [](Copy& c) { c.at<Node2D>("World/Cellar")->show(); },
        [](Copy& c) { c.scene->remove_child(c.at("World")); }}},
      {"controls that were in the tree before the manager",
       false,
       {[](Copy& c) { c.at<Control>("Hud/Frame/Panel/Box/Health")->hide(); }}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Copy roots(k.manager_first), whole(k.manager_first);
    // Round 0 checks the scene before any step, so a case with three steps is compared four times.
    for (size_t s = 0; s <= k.steps.size(); ++s) {
      SCOPED_TRACE("after step " + std::to_string(s));
      if (s > 0) {
        k.steps[s - 1](roots);
        k.steps[s - 1](whole);
      }
      roots.gui->layout();
      reference_layout(whole.tree);
      // Being an assertion, a mismatch here ends the whole test, later cases included; the checks
      // below would only repeat a wrong layout.
      ASSERT_EQ(snapshot(roots.tree), snapshot(whole.tree));

      std::vector<std::string> expected_roots, got_roots;
      for (Control* c : all_controls(whole.tree.get_root()))
        if (!c->get_parent_control()) expected_roots.push_back(c->get_path_string());
      for (Control* c : roots.gui->get_layout_roots()) got_roots.push_back(c->get_path_string());
      EXPECT_EQ(got_roots, expected_roots);
      EXPECT_EQ(focus_order(roots.gui), reference_focus_order(whole.tree));

      int mismatches = 0;
      // Samples 52 by 47 points, 2444 per round, and gives up after five mismatches to keep the
      // output readable.
      for (float x = 2; x < 1920 && mismatches < 5; x += 37)
        for (float y = 2; y < 1080 && mismatches < 5; y += 23) {
          Control* got = roots.gui->find_control_at({x, y});
          Control* want = reference_hit(whole.tree, whole.popups, {x, y});
          std::string g = got ? got->get_path_string() : "none";
          std::string w = want ? want->get_path_string() : "none";
          if (g != w) {
            ++mismatches;
            ADD_FAILURE() << "at " << Vector2(x, y).to_string() << ": " << g << ", the walk finds " << w;
          }
        }
    }
  }
}

// The pass never reaches into the plain nodes around the interface: a
// control deep in a big world is laid out as a root of its own, and the
// world's nodes are no roots.
TEST(LayoutRoots, OnlyControlsWithoutAParentControlAreRoots) {
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  auto* world = tree.get_root()->create_child<Node2D>("World");
  for (int i = 0; i < 200; ++i) world->create_child<Node2D>("Cell" + std::to_string(i));
  // Sits under cell 150, with plain nodes all the way up, so it has no parent control and must be
  // listed.
  auto* tag = world->get_child(150)->create_child<TextLabel>("Tag");
  tag->set_text("a long name for a tag");
  auto* inner = tag->create_child<Control>("Inner");
  inner->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  tree.advance_frames(1);
  EXPECT_EQ(gui->get_layout_roots(), (std::vector<Control*>{gui->get_overlay(), tag}));
  EXPECT_GT(tag->get_size().x, 0);
  EXPECT_EQ(inner->get_size(), tag->get_size());

  // Leaving takes it off; a parent control turning top-level leaves its
  // children where they are.
  auto gone = world->get_child(150)->remove_child(tag);
  // The detached branch is still alive, held by gone, which is why tag and inner can be used
  // below.
  EXPECT_EQ(gui->get_layout_roots(), (std::vector<Control*>{gui->get_overlay()}));
  // Changed while outside the tree, so the list stays as it is; it takes effect when the branch is
  // added again and inner is listed as a root beside tag.
  inner->set_top_level(true);
  EXPECT_EQ(gui->get_layout_roots(), (std::vector<Control*>{gui->get_overlay()}));
  world->add_child(std::move(gone));
  EXPECT_EQ(gui->get_layout_roots(), (std::vector<Control*>{gui->get_overlay(), tag, inner}));
}
