#include "engine/physics/physics_space_2d.h"

#include <algorithm>
#include <span>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {
// Areas: their contacts after each step, and the signals for what came and went.

const std::vector<int>& PhysicsSpace2D::areas_in_tree_order() {
  SceneTree* tree = get_tree();
  const uint64_t version = tree->get_group_version(Area2D::GROUP);
  if (!area_order_valid_ || version != area_order_version_) {
    area_order_.clear();
    // Read in place; whether a member is an area is asked once per class.
    const SceneTree::GroupMembers members = tree->_group_members(Area2D::GROUP);
    const ClassInfo* asked = nullptr;
    bool area = false;
    for (size_t i = 0; i < members.nodes.size(); ++i) {
      if (members.classes[i] != asked) {
        asked = members.classes[i];
        area = false;
        for (const ClassInfo* c = asked; c && !area; c = c->parent()) area = c == &Area2D::static_class_info();
      }
      if (!area) continue;
      const int proxy = static_cast<Area2D*>(members.nodes[i])->_proxy();
      if (proxy >= 0) area_order_.push_back(proxy);
    }
    area_order_version_ = version;
    area_order_valid_ = true;
  }
  return area_order_;
}

void PhysicsSpace2D::compute_contacts(const std::vector<int>& areas) {
  // All areas' contacts go into one run, area after area: thousands of
  // little lists, each in a place of its own, cost a trip to memory apiece.
  std::vector<Contact>& flat = fresh_;
  flat.clear();
  fresh_at_.assign(areas.size() + 1, 0);
  size_t closed = 0;  // the areas before this one have their run
  auto close_until = [&](size_t k) {
    for (; closed < k; ++closed) {
      auto from = flat.begin() + fresh_at_[closed];
      // Most runs hold one contact or none (the body an area sits on).
      if (flat.end() - from > 1) {
        std::sort(from, flat.end());
        flat.erase(std::unique(from, flat.end()), flat.end());
      }
      fresh_at_[closed + 1] = uint32_t(flat.size());
    }
  };
  // Each shape of each monitoring area, in the order given.
  std::vector<AreaShape>& members = members_;
  members.clear();
  // A round area (one circle: most are) is read from its brief alone, a
  // tenth of its proxy; the others from the proxy.
  for (size_t k = 0; k < areas.size(); ++k) {
    const Brief& b = briefs_[size_t(areas[k])];
    if (!b.has_shapes || !b.watch) continue;
    if (b.round) {
      members.push_back({int(k), 0});
      continue;
    }
    const Proxy& a = proxies_[size_t(areas[k])];
    for (size_t i = 0; i < a.shapes.size(); ++i)
      if (a.shapes.on(i)) members.push_back({int(k), int(i)});
  }
  auto box_of = [&](const AreaShape& m) -> const Rect2& {
    const Brief& b = briefs_[size_t(areas[size_t(m.area)])];
    return b.round ? b.aabb : proxies_[size_t(areas[size_t(m.area)])].shapes[size_t(m.shape)].aabb;
  };
  // The layers any tile layer's pieces may collide on (all of them for a
  // layer whose bits are out of date, as for_each_tile_shape decides): kept
  // until a layer is read again, comes or goes, so a step that works out a
  // few areas does not walk every layer.
  if (!tile_layers_valid_) {
    tile_layers_ = 0;
    for (int lp : layer_proxies_) {
      const Proxy& l = proxies_[size_t(lp)];
      if (!l.ref || !l.colliding || !l.has_cells) continue;
      tile_layers_ |= tiles_may_collide(l, 0) ? ~0u : l.tile_bits;  // true with no mask: out of date
    }
    tile_layers_valid_ = true;
  }
  const uint32_t tile_layers = tile_layers_;
  // Members next to each other whose boxes nest (the hitbox, attack and
  // panic areas of one zombie) ask the grid once, with the box around them
  // all, and each member then keeps the candidates its own query would have
  // met: the same box and filter tests, so the same contacts.
  auto box_area = [](const Rect2& r) { return r.size.x * r.size.y; };
  for (size_t g = 0; g < members.size();) {
    Rect2 all = box_of(members[g]);
    float largest = box_area(all);
    uint32_t masks = briefs_[size_t(areas[size_t(members[g].area)])].watch;
    size_t end = g + 1;
    for (; end < members.size() && end - g < MAX_GROUP; ++end) {
      const Rect2& box = box_of(members[end]);
      Rect2 joined = all.merge(box);
      float big = std::max(largest, box_area(box));
      if (!(box_area(joined) <= big * 1.25f)) break;
      all = joined;
      largest = big;
      masks |= briefs_[size_t(areas[size_t(members[end].area)])].watch;
    }
    // What each member reads, at hand for every candidate.
    struct Member {
      int proxy;
      uint32_t mask;
      int shape;
      const ConvexShape* mine;
      std::vector<Contact>* list;
    } group[MAX_GROUP];
    size_t n = 0;
    for (size_t m = g; m < end; ++m) {
      int ap = areas[size_t(members[m].area)];
      const Brief& b = briefs_[size_t(ap)];
      const ConvexShape* mine = &group_shapes_[n];
      if (b.round)
        b.shape(group_shapes_[n]);
      else
        mine = &proxies_[size_t(ap)].shapes[size_t(members[m].shape)];
      group_lists_[n].clear();
      group[n] = {ap, b.watch, members[m].shape, mine, &group_lists_[n]};
      ++n;
    }
    if (masks & object_layers_) {
      objects_.query(
          all,
          [&](uint32_t op) {
            const Brief& o = briefs_[op];
            if (!o.has_shapes) return;
            BroadPhase2D::Filter bits = grid_bits(o);
            for (size_t k = 0; k < n; ++k) {
              const Member& m = group[k];
              if (int(op) == m.proxy || !(m.mask & object_layers_)) continue;
              const ConvexShape& mine = *m.mine;
              if (!BroadPhase2D::boxes_meet(o.aabb, mine.aabb) || !BroadPhase2D::seen(bits, {m.mask, m.mask}) ||
                  !passes(o, m.mask, true, true))
                continue;
              if (o.round) {
                if (overlaps_round(mine, o)) m.list->push_back({o.id, 0, m.shape, o.kind == Kind::AREA});
                continue;
              }
              const Proxy& full = proxies_[op];
              for (size_t j = 0; j < full.shapes.size(); ++j)
                if (full.shapes.on(j) && shapes_overlap(mine, full.shapes[j]))
                  m.list->push_back({o.id, int64_t(j), m.shape, o.kind == Kind::AREA});
            }
          },
          // What the members cannot see is not walked (the contacts are
          // sorted afterwards, so the order met does not matter).
          {masks & body_layers_ ? masks : 0, masks & area_layers_ ? masks : 0});
    }
    for (size_t k = 0; k < n; ++k) {
      const Member& m = group[k];
      // No layer has a tile this member could meet.
      if (!(m.mask & tile_layers)) continue;
      const ConvexShape& mine = *m.mine;
      std::vector<Contact>& list = *m.list;
      int i = m.shape;
      layer_grid_.query(mine.aabb, [&](uint32_t lp) {
        const Proxy& l = proxies_[lp];
        if (!l.colliding) return;
        int64_t last = INT64_MIN;
        for_each_tile_shape(l, mine.aabb, m.mask, [&](Vector2i cell, const ConvexShape& s) {
          int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
          if (key == last) return;  // one contact per cell
          if (shapes_overlap(mine, s)) {
            list.push_back({l.id, key, i, false});
            last = key;
          }
        });
      });
    }
    // Members come area by area, so each area's contacts stay in one run.
    for (size_t k = 0; k < n; ++k) {
      close_until(size_t(members[g + k].area));
      flat.insert(flat.end(), group_lists_[k].begin(), group_lists_[k].end());
    }
    g = end;
  }
  close_until(areas.size());
}

void PhysicsSpace2D::step() {
  if (!active_) return;
  sync_changed();
  events_.clear();
  std::vector<Event> enters;
  const std::vector<int>& order = areas_in_tree_order();
  resolve_touches(order.size());
  // The areas whose contacts may have changed, in tree order: those of a
  // still town carry over as they are.
  const bool all = full_contacts_ || all_stale_;
  const std::vector<int>* work = &order;
  if (!all) {
    work_.clear();
    if (!stale_list_.empty())
      for (int p : order)
        if (stale_[size_t(p)]) work_.push_back(p);
    work = &work_;
  }
  for (int p : stale_list_) stale_[size_t(p)] = 0;
  stale_list_.clear();
  all_stale_ = false;
  compute_contacts(*work);
  areas_worked_ = work->size();
  if (all) {
    contact_holders_.clear();
    holders_gone_ = 0;
  }
  for (size_t k = 0; k < work->size(); ++k) {
    int ap = (*work)[k];
    Proxy& a = proxies_[size_t(ap)];
    const std::vector<Contact>& old = a.contacts;
    std::span<const Contact> now(fresh_.data() + fresh_at_[k], fresh_at_[k + 1] - fresh_at_[k]);
    // Every area holding contacts is listed (some listed ones may hold none).
    if (all) {
      a.holder = !now.empty();
      if (a.holder) contact_holders_.push_back(ap);
    } else if (!now.empty() && !a.holder) {
      a.holder = true;
      contact_holders_.push_back(ap);
    } else if (now.empty() && a.holder) {
      a.holder = false;
      ++holders_gone_;
    }
    // Most areas, most steps: nothing came or went.
    if (std::equal(old.begin(), old.end(), now.begin(), now.end())) continue;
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
    a.contacts.assign(now.begin(), now.end());
  }
  if (holders_gone_ > contact_holders_.size() / 2) {
    // Drop what holds nothing (or was freed, or listed twice after its
    // proxy was used again).
    std::erase_if(contact_holders_, [this](int h) {
      const Proxy& p = proxies_[size_t(h)];
      return p.kind != Kind::AREA || !p.holder;
    });
    std::sort(contact_holders_.begin(), contact_holders_.end());
    contact_holders_.erase(std::unique(contact_holders_.begin(), contact_holders_.end()), contact_holders_.end());
    holders_gone_ = 0;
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

bool PhysicsSpace2D::_contacts_match_full_pass() {
  if (!active_) return true;
  const std::vector<int>& order = areas_in_tree_order();
  compute_contacts(order);
  for (size_t k = 0; k < order.size(); ++k) {
    const std::vector<Contact>& kept = proxies_[size_t(order[k])].contacts;
    std::span<const Contact> now(fresh_.data() + fresh_at_[k], fresh_at_[k + 1] - fresh_at_[k]);
    if (!std::equal(kept.begin(), kept.end(), now.begin(), now.end())) return false;
  }
  return true;
}

const std::vector<PhysicsSpace2D::Contact>* PhysicsSpace2D::_contacts(const Area2D* area) const {
  int p = area->_proxy();
  return p < 0 ? nullptr : &proxies_[size_t(p)].contacts;
}

}  // namespace engine
