#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {
class Area2D;
class Node;
class Node2D;
}  // namespace engine

namespace game::houses {

// What the house parts share: the chunk map gives each area its shape as
// the marker's "polygon" (chunk-local points relative to the node) and its
// layers as numbers counted from 1 ("collision_mask" 8 is bit 7).

// Gives `area` one convex shape from its marker's polygon, unless it has a
// shape already. False when there is none (warned once, for a map's marker).
bool shape_from_marker(engine::Area2D* area, const char* who);
// Copies the marker's shape (or the given polygon) to a child area.
void copy_shape(const engine::Area2D* from, engine::Area2D* to);
// The marker's layer number as a bit, or `fallback` when unset or out of range.
uint32_t layer_from_meta(const engine::Node* node, const char* key, uint32_t fallback);

// This peer's own survivor: a physics body of the group "player" that this
// peer owns (the Player node, also in "player", is no body).
bool is_local_player_body(const engine::Node* body);
bool is_player_body(const engine::Node* body);

// A tile reference as tile data gives it: three integers (a, b, c) or two
// (a, b) read as (a, b, 0); an array or a vector. Nothing for anything else.
std::optional<engine::Vector3i> read_int_triple(const engine::Variant& v, bool* was_pair = nullptr);

// The position of `n` summed up to its ancestor `top` (excluded): the same
// on a chunk whose layers are parked at scale 0.
engine::Vector2 position_under(const engine::Node* n, const engine::Node* top);

// Points a marker carries as JSON text ([[x, y], ...], around the node);
// empty when unset or mis-shaped.
std::vector<engine::Vector2> points_from_meta(const engine::Node* node, const char* key);
// Gives `area` a convex shape of those points, when it has none and there are three or more.
bool shape_from_points(engine::Area2D* area, const std::vector<engine::Vector2>& points);

}  // namespace game::houses
