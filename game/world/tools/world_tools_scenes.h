#pragma once

namespace game {

// Registers the streaming test world "map/chunk/map_world" (its root, the
// survivor "player" from "player/player", the streamer "chunk_manager"), the
// streamer alone ("map/chunk/chunk_manager") and the chunk scene the
// streamer's key table names ("map/chunk/scenes_chunk/chunk", the
// generator's town chunk).
void register_world_tools_scenes();

// Reads the shared chunk's map and makes one chunk, so the tile sets and
// pictures it needs are loaded before the streamer makes its first (the
// test world's scene does this while it is built).
void prepare_streamer_chunk_scene();

}  // namespace game
