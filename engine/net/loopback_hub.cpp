/*
 * Passes events between peers in one process through a mailbox per peer id, with latency, loss and
 * reordering applied on the way. Link notices and packets both go in through `deliver`, which
 * stamps them with a due poll and a sequence number, and come out through `poll`. Time is counted
 * in the receiver's own polls, so a peer that doesn't poll receives nothing. Packets need a link,
 * which is kept on both sides.
 */
#include "engine/net/loopback_hub.h"

#include <algorithm>

#include "engine/net/loopback_peer.h"
#include "engine/net/net_log.h"

namespace engine {

std::shared_ptr<LoopbackHub> LoopbackHub::create(uint64_t seed) {
  // `create_peer` calls `shared_from_this`, so a shared_ptr has to own the hub before any peer is
  // made.
  return std::shared_ptr<LoopbackHub>(new LoopbackHub(seed));
}

std::shared_ptr<LoopbackPeer> LoopbackHub::create_peer(int32_t id, bool link_all) {
  if (id <= 0 || boxes_.count(id)) {
    net_log_warning("loopback: peer id " + std::to_string(id) + " refused");
    return nullptr;
  }
  auto peer = std::make_shared<LoopbackPeer>(shared_from_this(), id);
  Mailbox& box = boxes_[id];
  // A bare pointer: the hub doesn't keep the peer alive, the caller's shared_ptr does.
  box.peer = peer.get();
  box.link_all = link_all;
  if (!link_all) return peer;
  std::vector<int32_t> others;
  for (const auto& [other, other_box] : boxes_)
    if (other != id && other_box.link_all) others.push_back(other);
  for (int32_t other : others) link(id, other);
  return peer;
}

bool LoopbackHub::link(int32_t a, int32_t b) {
  auto ia = boxes_.find(a), ib = boxes_.find(b);
  // Refusing a pair already linked keeps CONNECTED to one notice a side for each link.
  if (a == b || ia == boxes_.end() || ib == boxes_.end() || ia->second.linked.count(b)) return false;
  ia->second.linked[b] = true;
  ib->second.linked[a] = true;
  deliver(a, {NetEvent::Kind::CONNECTED, b, TransferClass::RELIABLE, {}}, 0);
  deliver(b, {NetEvent::Kind::CONNECTED, a, TransferClass::RELIABLE, {}}, 0);
  return true;
}

bool LoopbackHub::is_linked(int32_t a, int32_t b) const {
  auto it = boxes_.find(a);
  return it != boxes_.end() && it->second.linked.count(b);
}

void LoopbackHub::negotiated(int32_t from, int32_t to) {
  if (!boxes_.count(from) || !boxes_.count(to)) return;
  // Pairs are directed: (1, 2) alone is only recorded, and the link is made once (2, 1) is
  // reported too.
  negotiated_.insert({from, to});
  if (negotiated_.count({to, from})) link(from, to);
}

void LoopbackHub::cut(int32_t a, int32_t b) {
  // The pair is stored smaller id first, so cutting (5, 2) and (2, 5) is the same. The link itself
  // stays: `is_linked` still holds and `send` still returns true.
  cut_.insert(std::minmax(a, b));
  auto drop_from = [this](int32_t box, int32_t sender) {
    if (auto it = boxes_.find(box); it != boxes_.end())
      std::erase_if(it->second.items, [&](const Item& i) { return i.event.peer == sender; });
  };
  drop_from(a, b);
  drop_from(b, a);
}

void LoopbackHub::raise_connection_failed(int32_t id) {
  if (boxes_.count(id)) deliver(id, {NetEvent::Kind::CONNECTION_FAILED, 0, TransferClass::RELIABLE, {}}, 0);
}

void LoopbackHub::raise_server_disconnected(int32_t id) {
  if (boxes_.count(id)) deliver(id, {NetEvent::Kind::SERVER_DISCONNECTED, 0, TransferClass::RELIABLE, {}}, 0);
}

void LoopbackHub::deliver(int32_t to, NetEvent event, int delay) {
  // Indexing would make a box for an unknown id, so callers check that the box exists first.
  Mailbox& box = boxes_[to];
  // With 10 polls done, delay 0 is due at poll 11, the next one, and delay 3 at poll 14. A
  // negative delay counts as 0.
  box.items.push_back({box.polls + 1 + static_cast<uint64_t>(std::max(0, delay)), seq_++, std::move(event)});
}

bool LoopbackHub::send(int32_t from, int32_t to, TransferClass channel, std::span<const uint8_t> message) {
  auto it = boxes_.find(to);
  if (it == boxes_.end() || !it->second.linked.count(from)) return false;
  // Counted before the cut and the loss, so the totals cover what was sent, not what arrived.
  ++messages_;
  bytes_ += message.size();
  if (cut_.count(std::minmax(from, to))) return true;
  int delay = conditions_.latency_frames;
  if (channel != TransferClass::RELIABLE) {
    if (conditions_.loss > 0 && rng_.randf() < conditions_.loss) return true;
    // Holding a message back up to two more polls lets a later one overtake it: sent after poll 10
    // with latency 2, it may come at poll 15 instead of 13.
    if (conditions_.reorder > 0 && rng_.randf() < conditions_.reorder)
      delay += 1 + static_cast<int>(rng_.randi() % 2);
  }
  deliver(to, {NetEvent::Kind::PACKET, from, channel, std::vector<uint8_t>(message.begin(), message.end())},
          delay);
  return true;
}

void LoopbackHub::unlink(int32_t a, int32_t b) {
  // Both directions are forgotten, so linking again by negotiation takes a fresh report from each
  // side.
  negotiated_.erase({a, b});
  negotiated_.erase({b, a});
  auto ia = boxes_.find(a), ib = boxes_.find(b);
  if (ia == boxes_.end() || ib == boxes_.end()) return;
  if (!ia->second.linked.count(b)) {
    // `a` closes its side of a link `b` closed first: the late notice of that is void.
    std::erase_if(ia->second.items, [&](const Item& i) {
      return i.event.peer == b && i.event.kind == NetEvent::Kind::DISCONNECTED;
    });
    return;
  }
  ia->second.linked.erase(b);
  ib->second.linked.erase(a);
  // What was still under way between the two is lost with the link.
  auto drop_from = [](Mailbox& box, int32_t sender) {
    std::erase_if(box.items, [&](const Item& i) { return i.event.peer == sender; });
  };
  // This has to come before the notices below, which carry the same peer ids and would be dropped
  // too.
  drop_from(ia->second, b);
  drop_from(ib->second, a);
  deliver(a, {NetEvent::Kind::DISCONNECTED, b, TransferClass::RELIABLE, {}}, 0);
  // The far side may hear of it later, though its link is already gone and its sends to `a` are
  // refused.
  deliver(b, {NetEvent::Kind::DISCONNECTED, a, TransferClass::RELIABLE, {}}, close_notice_delay_);
}

void LoopbackHub::leave(int32_t id) {
  auto it = boxes_.find(id);
  if (it == boxes_.end()) return;
  std::vector<int32_t> others;
  // Copied first, because `unlink` erases from the map being walked.
  for (auto& [other, on] : it->second.linked) others.push_back(other);
  for (int32_t other : others) unlink(id, other);
  auto involves = [id](const std::pair<int32_t, int32_t>& p) { return p.first == id || p.second == id; };
  // Clears half-finished negotiations and cuts, so a later peer with this id starts without them.
  std::erase_if(negotiated_, involves);
  std::erase_if(cut_, involves);
  boxes_.erase(id);
}

void LoopbackHub::poll(int32_t id, std::vector<NetEvent>& out) {
  auto it = boxes_.find(id);
  if (it == boxes_.end()) return;
  Mailbox& box = it->second;
  // Counted up before the comparison, so an event delivered with delay 0 since the last poll is
  // due now.
  ++box.polls;
  std::vector<Item> due;
  std::vector<Item> later;
  for (Item& item : box.items) (item.due <= box.polls ? due : later).push_back(std::move(item));
  box.items = std::move(later);
  // Events due in the same poll come out in the order sent, so reordering shows only between
  // polls.
  std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
  for (Item& item : due) {
    NetEvent& e = item.event;
    if (e.kind == NetEvent::Kind::PACKET && e.channel == TransferClass::UNRELIABLE_ORDERED) {
      uint64_t& last = box.last_ordered[e.peer];
      // A late ordered packet is dropped: once 7 from this sender has been handed out, 5 is
      // skipped. Sequence numbers run across the whole hub, so gaps are normal and the mark still
      // holds after a relink.
      if (item.seq < last) continue;
      last = item.seq;
    }
    out.push_back(std::move(e));
  }
}

}  // namespace engine
