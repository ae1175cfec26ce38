#include "engine/physics/physics_space_2d.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {
// Areas: their contacts after each step, and the signals for what came and went.

const std::vector<int>& PhysicsSpace2D::areas_in_tree_order() {
  uint64_t version = get_tree()->_layout_version();
  if (!area_order_valid_ || version != area_order_version_) {
    area_order_.clear();
    for (Node* n : get_tree()->get_nodes_in_group(Area2D::GROUP))
      if (auto* a = dynamic_cast<Area2D*>(n); a && a->_proxy() >= 0) area_order_.push_back(a->_proxy());
    area_order_version_ = version;
    area_order_valid_ = true;
  }
  return area_order_;
}

void PhysicsSpace2D::compute_contacts(const std::vector<int>& areas, std::vector<std::vector<Contact>>& out) {
  if (out.size() < areas.size()) out.resize(areas.size());
  // Each shape of each monitoring area, in the order given.
  std::vector<AreaShape>& members = members_;
  members.clear();
  for (size_t k = 0; k < areas.size(); ++k) {
    out[k].clear();
    const Proxy& a = proxies_[size_t(areas[k])];
    if (!a.monitoring || !a.has_shapes || !a.mask) continue;
    for (size_t i = 0; i < a.shapes.size(); ++i)
      if (a.shapes.on(i)) members.push_back({int(k), int(i)});
  }
  // Members next to each other whose boxes nest (the hitbox, attack and
  // panic areas of one zombie) ask the grid once, with the box around them
  // all, and each member then keeps the candidates its own query would have
  // met: the same box and filter tests, so the same contacts.
  constexpr size_t MAX_GROUP = 8;
  auto box_area = [](const Rect2& r) { return r.size.x * r.size.y; };
  for (size_t g = 0; g < members.size();) {
    const Proxy& first = proxies_[size_t(areas[size_t(members[g].area)])];
    Rect2 all = first.shapes[size_t(members[g].shape)].aabb;
    float largest = box_area(all);
    uint32_t masks = first.mask;
    size_t end = g + 1;
    for (; end < members.size() && end - g < MAX_GROUP; ++end) {
      const Proxy& a = proxies_[size_t(areas[size_t(members[end].area)])];
      const Rect2& box = a.shapes[size_t(members[end].shape)].aabb;
      Rect2 joined = all.merge(box);
      float big = std::max(largest, box_area(box));
      if (!(box_area(joined) <= big * 1.25f)) break;
      all = joined;
      largest = big;
      masks |= a.mask;
    }
    if (masks & object_layers_) {
      objects_.query(
          all,
          [&](uint32_t op) {
            const Proxy& o = proxies_[op];
            if (!o.has_shapes) return;
            BroadPhase2D::Filter bits = grid_bits(o);
            for (size_t m = g; m < end; ++m) {
              int ap = areas[size_t(members[m].area)];
              const Proxy& a = proxies_[size_t(ap)];
              if (int(op) == ap || !(a.mask & object_layers_)) continue;
              const ConvexShape& mine = a.shapes[size_t(members[m].shape)];
              if (!BroadPhase2D::boxes_meet(o.aabb, mine.aabb) || !BroadPhase2D::seen(bits, {a.mask, a.mask}) ||
                  !passes(o, a.mask, true, true))
                continue;
              std::vector<Contact>& list = out[size_t(members[m].area)];
              for (size_t j = 0; j < o.shapes.size(); ++j)
                if (o.shapes.on(j) && shapes_overlap(mine, o.shapes[j]))
                  list.push_back({o.id, int64_t(j), members[m].shape, o.kind == Kind::AREA});
            }
          },
          {masks, masks});
    }
    for (size_t m = g; m < end; ++m) {
      const Proxy& a = proxies_[size_t(areas[size_t(members[m].area)])];
      const ConvexShape& mine = a.shapes[size_t(members[m].shape)];
      std::vector<Contact>& list = out[size_t(members[m].area)];
      int i = members[m].shape;
      layer_grid_.query(mine.aabb, [&](uint32_t lp) {
        const Proxy& l = proxies_[lp];
        if (!l.colliding) return;
        int64_t last = INT64_MIN;
        for_each_tile_shape(l, mine.aabb, a.mask, [&](Vector2i cell, const ConvexShape& s) {
          int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
          if (key == last) return;  // one contact per cell
          if (shapes_overlap(mine, s)) {
            list.push_back({l.id, key, i, false});
            last = key;
          }
        });
      });
    }
    g = end;
  }
  for (size_t k = 0; k < areas.size(); ++k) {
    std::vector<Contact>& list = out[k];
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
}

void PhysicsSpace2D::step() {
  if (!active_) return;
  sync_changed();
  events_.clear();
  std::vector<Event> enters;
  const std::vector<int>& order = areas_in_tree_order();
  compute_contacts(order, fresh_);
  for (size_t k = 0; k < order.size(); ++k) {
    Proxy& a = proxies_[size_t(order[k])];
    const std::vector<Contact>& old = a.contacts;
    const std::vector<Contact>& now = fresh_[k];
    if (old == now) continue;  // most areas, most steps: nothing came or went
    Ref<Area2D> ref(static_cast<Area2D*>(a.object));
    // Both lists are sorted: walk them together.
    size_t i = 0, j = 0;
    while (i < old.size() || j < now.size()) {
      if (j == now.size() || (i < old.size() && old[i] < now[j])) {
        bool last =
            (i + 1 == old.size() || !(old[i + 1].other == old[i].other)) && !touches(now, old[i].other);
        events_.push_back({ref, old[i], false, last});
        ++i;
      } else if (i == old.size() || now[j] < old[i]) {
        bool first = (j == 0 || !(now[j - 1].other == now[j].other)) && !touches(old, now[j].other);
        enters.push_back({ref, now[j], true, first});
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    a.contacts.swap(fresh_[k]);
  }
  // Every exit before any entry; a handler may have ended a contact meanwhile.
  events_.insert(events_.end(), enters.begin(), enters.end());
  std::vector<Event> events = std::move(events_);
  events_.clear();
  for (const Event& e : events) {
    if (e.enter) {
      Area2D* area = e.area.get();
      if (!area || area->_proxy() < 0) continue;
      const auto& cur = proxies_[size_t(area->_proxy())].contacts;
      if (!std::binary_search(cur.begin(), cur.end(), e.contact)) continue;
    }
    emit(e);
  }
  // Rays last, so they see this step's world.
  std::vector<Ref<RayCast2D>> rays = rays_;
  for (auto& r : rays)
    if (RayCast2D* ray = r.get(); ray && ray->is_enabled() && ray->is_inside_tree()) ray->_update(*this);
}

const std::vector<PhysicsSpace2D::Contact>* PhysicsSpace2D::_contacts(const Area2D* area) const {
  int p = area->_proxy();
  return p < 0 ? nullptr : &proxies_[size_t(p)].contacts;
}

}  // namespace engine
