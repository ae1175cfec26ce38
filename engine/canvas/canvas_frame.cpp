/*
 * Flattens the scene tree into draw lists: one for the world, one per canvas layer number, and a
 * list of lights. A single walk from the root hands transform, modulate and z down the tree, while
 * items record their commands into one shared buffer and each DrawItem names a range of it. Below
 * a y-sorted item the children are gathered and ordered by y before they are listed. Once the walk
 * is over, each list is sorted by z and the layers by number, both stably, so ties keep the walk's
 * order.
 */
#include "engine/canvas/canvas_frame.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/canvas/canvas_item.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/parallax_layer.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"

namespace engine {

namespace {
// Passed down by value, so what one subtree changes does not reach its siblings. `world` is false
// under a canvas layer. In the world, xform leads to world space only; the camera's part is kept
// separately in world_transform.
struct Ctx {
  std::vector<DrawItem>* list;
  bool world;
  Transform2D xform;
  Color modulate{1, 1, 1, 1};
  int z = 0;
};

// What the walk needs to know of a node, found once per dynamic type: a
// frame meets the same few types over and over, and a cast costs more.
enum class Kind : uint8_t { PLAIN, ITEM, LAYER, LIGHT };

struct Builder {
  CanvasFrame& out;
  std::vector<std::pair<int, std::vector<DrawItem>*>> layer_lists;
  std::vector<DrawPiece> pieces_;
  std::unordered_map<std::type_index, Kind> kinds_;

  Kind kind_of(Node* n) {
    auto [it, added] = kinds_.try_emplace(std::type_index(typeid(*n)), Kind::PLAIN);
    if (added) {
      // The order matters: a light is a CanvasItem as well, so testing for that first would hide
      // it. The static_casts in the walk rely on the kind found here.
      if (dynamic_cast<CanvasLayer*>(n)) it->second = Kind::LAYER;
      else if (dynamic_cast<PointLight2D*>(n)) it->second = Kind::LIGHT;
      else if (dynamic_cast<CanvasItem*>(n)) it->second = Kind::ITEM;
    }
    return it->second;
  }
  // Null for plain nodes and for layers; lights count as items.
  CanvasItem* as_item(Node* n) {
    Kind k = kind_of(n);
    return k == Kind::ITEM || k == Kind::LIGHT ? static_cast<CanvasItem*>(n) : nullptr;
  }

  std::vector<DrawItem>* layer_list(int index) {
    for (auto& [i, l] : layer_lists)
      if (i == index) return l;
    out.layers.push_back({index, Transform2D(), {}});
    // Pointers into out.layers move as it grows: re-point them.
    layer_lists.clear();
    for (auto& l : out.layers) layer_lists.emplace_back(l.layer, &l.items);
    return layer_lists.back().second;
  }

  // One place in a y-sorted parent's order: a child visited whole, or one
  // piece (or the own drawing) of a nested y-sorted item.
  struct Entry {
    double y;
    Node* node = nullptr;
    DrawItem piece;
    Ctx ctx;  // the node's parent's
  };

  bool joins_sort(Node* c) {
    // Lights do not join, even with y-sorting on: collect() leaves them to visit(), which records
    // them as lights.
    return kind_of(c) == Kind::ITEM && static_cast<CanvasItem*>(c)->is_y_sort_enabled();
  }

  Ctx child_ctx(const CanvasItem* item, const Ctx& parent) const {
    Ctx ctx = parent;
    // A top-level item drops the parent's transform but still takes its modulate and, if relative,
    // its z: parent 2 and own 3 give 5, while an absolute 3 stays 3.
    ctx.xform = item->is_top_level() ? item->get_transform() : parent.xform * item->get_transform();
    ctx.modulate = parent.modulate * item->get_modulate();
    ctx.z = item->is_z_relative() ? parent.z + item->get_z_index() : item->get_z_index();
    return ctx;
  }

  DrawItem make_item(const CanvasItem* item, const Ctx& ctx, size_t first, size_t count) const {
    DrawItem d;
    // A plain pointer to the node, so a frame must not be used after its nodes are gone.
    d.item = item;
    d.transform = ctx.xform;
    // Self-modulate enters only here and not in child_ctx(), so children do not inherit it.
    d.modulate = ctx.modulate * item->get_self_modulate();
    d.material = item->get_effective_material();
    d.light_mask = item->get_light_mask();
    d.z = ctx.z;
    d.unshaded = item->is_unshaded();
    // An index and a count, not pointers, since the shared command buffer may move as it grows.
    d.first = first;
    d.count = count;
    return d;
  }

  // A y-sorted child of a y-sorted parent sorts its own drawing and its
  // children's among the parent's children, as one flat order.
  void collect(const Node* n, const Ctx& ctx, std::vector<Entry>& entries) {
    int count = n->get_child_count();
    for (int i = 0; i < count; ++i) {
      Node* c = n->get_child(i);
      CanvasItem* ci = as_item(c);
      // A hidden item draws nothing, nor do its children: it takes no place.
      if (ci && !ci->is_visible()) continue;
      if (!ci || !joins_sort(c)) {
        // Plain nodes and layers have no position here and sort at y 0. For an item the origin
        // counts: parent at y 100 and child at 20 give 120, or 20 if the child is top-level.
        float y = 0;
        if (ci) y = (ci->is_top_level() ? ci->get_transform() : ctx.xform * ci->get_transform()).origin.y;
        entries.push_back({double(y), c, {}, ctx});
        continue;
      }
      Ctx cc = child_ctx(ci, ctx);
      // Scratch shared by the whole recursion, so the pieces must be turned into entries before
      // the collect() call below clears it again.
      pieces_.clear();
      size_t first = out.commands.commands().size();
      // True means the item split its drawing into pieces, each sorted at its own point plus bias,
      // as for something that others may pass both behind and in front of. Otherwise the whole
      // drawing sorts at the item's origin.
      if (ci->_draw_pieces(out.commands, pieces_)) {
        for (const DrawPiece& p : pieces_)
          if (p.count)
            entries.push_back({double(cc.xform.xform(p.sort_point).y) + p.bias, nullptr,
                               make_item(ci, cc, p.first, p.count), cc});
      } else {
        ci->_draw(out.commands);
        size_t n_cmds = out.commands.commands().size() - first;
        if (n_cmds)
          entries.push_back({double(cc.xform.origin.y), nullptr, make_item(ci, cc, first, n_cmds), cc});
      }
      collect(c, cc, entries);
    }
  }

  void walk_children(const Node* n, const Ctx& ctx, bool y_sort) {
    int count = n->get_child_count();
    if (!y_sort) {
      for (int i = 0; i < count; ++i) visit(n->get_child(i), ctx);
      return;
    }
    // Children in order of their origin's y; ties keep tree order.
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    collect(n, ctx, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.y < b.y; });
    // Pieces recorded their commands during collect(); only their place in the list is settled
    // here. The other nodes draw now, in sorted order.
    for (const Entry& e : entries) {
      if (e.node)
        visit(e.node, e.ctx);
      else
        ctx.list->push_back(e.piece);
    }
  }

  void visit(Node* n, const Ctx& parent) {
    const Kind kind = kind_of(n);
    if (kind == Kind::LAYER) {
      auto* layer = static_cast<CanvasLayer*>(n);
      // Tested before layer_list(), so a hidden layer does not add an empty list to the frame.
      if (!layer->is_visible()) return;
      Ctx ctx{layer_list(layer->get_layer()), false, layer->get_transform(), Color(1, 1, 1, 1), 0};
      if (auto* parallax = dynamic_cast<ParallaxLayer*>(layer)) {
        // Each copy is drawn in full: its children's commands again, shifted.
        Transform2D base = ctx.xform;
        // The shift applies in the layer's own space, before its transform. Each copy runs _draw()
        // again for the items below, so the commands grow with the number of copies.
        for (Vector2 shift : parallax->repeat_shifts(out.view_size)) {
          ctx.xform = base * Transform2D(0, shift);
          walk_children(n, ctx, false);
        }
        return;
      }
      walk_children(n, ctx, false);
      return;
    }
    CanvasItem* item = kind == Kind::PLAIN ? nullptr : static_cast<CanvasItem*>(n);
    if (!item) {
      // A plain node breaks the chain: its canvas children start afresh.
      Ctx ctx{parent.list, parent.world, parent.world ? Transform2D() : parent.xform, Color(1, 1, 1, 1), 0};
      // Under a layer the incoming transform is kept, since it carries the layer's own; in the
      // world it restarts at identity. Modulate and z restart in both cases.
      walk_children(n, ctx, false);
      return;
    }
    if (!item->is_visible()) return;
    Ctx ctx = child_ctx(item, parent);

    if (kind == Kind::LIGHT) {
      auto* light = static_cast<PointLight2D*>(item);
      // Lights count only in the world, not under layers. A disabled one adds nothing, but its
      // children are still walked.
      if (light->is_enabled() && parent.world) {
        Color c = light->get_color() * light->get_energy();
        // Energy scales the colour alone; alpha is fixed at 1.
        c.a = 1;
        out.lights.push_back({ctx.xform, light->get_texture(), light->get_texture_scale(),
                              light->get_default_radius(), c, light->get_item_cull_mask()});
      }
    } else {
      size_t first = out.commands.commands().size();
      item->_draw(out.commands);
      size_t count = out.commands.commands().size() - first;
      // Listed ahead of the children, so at equal z they draw over their parent. An item without
      // commands gets no entry.
      if (count) ctx.list->push_back(make_item(item, ctx, first, count));
    }
    walk_children(n, ctx, item->is_y_sort_enabled());
  }
};

// Stable, so items of equal z keep the tree or y order the walk gave them.
void sort_by_z(std::vector<DrawItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.z < b.z; });
}
}  // namespace

void build_canvas_frame(SceneTree& tree, CanvasFrame& out) {
  // A frame can be filled again and again: clear() keeps a vector's capacity, and emptying the
  // commands restarts the ranges at 0.
  out.world.clear();
  out.lights.clear();
  out.layers.clear();
  out.commands.clear();
  Viewport* vp = Viewport::of(&tree);
  // Must be set before the walk, which passes it to repeat_shifts() for parallax layers.
  out.view_size = vp->get_visible_size();
  out.world_transform = vp->get_canvas_transform();
  out.tint = vp->get_canvas_tint();
  Builder b{out, {}, {}, {}};
  Ctx world{&out.world, true, Transform2D(), Color(1, 1, 1, 1), 0};
  b.walk_children(tree.get_root(), world, false);
  sort_by_z(out.world);
  // Left until the walk is over, because sorting the layers moves the item lists that the walk
  // points into.
  for (auto& l : out.layers) sort_by_z(l.items);
  std::stable_sort(out.layers.begin(), out.layers.end(),
                   [](const DrawLayer& a, const DrawLayer& b) { return a.layer < b.layer; });
}

CanvasFrame build_canvas_frame(SceneTree& tree) {
  CanvasFrame f;
  build_canvas_frame(tree, f);
  return f;
}

}  // namespace engine
