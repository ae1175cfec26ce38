#pragma once

namespace game {

// Registers the streaming test world "map/chunk/map_world" (its root, the
// survivor "player" from "player/player", the streamer "chunk_manager"), the
// streamer alone ("map/chunk/chunk_manager") and the chunk scene the
// streamer's key table names ("map/chunk/scenes_chunk/chunk", the
// generator's town chunk).
void register_world_tools_scenes();

}  // namespace game
