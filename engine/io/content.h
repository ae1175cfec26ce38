#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/io/audio_stream.h"
#include "engine/io/resource.h"
#include "engine/io/sprite_frames.h"
#include "engine/io/texture.h"

namespace engine {

class Node;
class SceneTree;

// Content by path: scene factories registered by the game, and files that
// the content generator wrote under one root folder. Read-only once loaded
// and shared by every tree of the process.
class ContentLibrary {
 public:
  using SceneFactory = std::function<std::unique_ptr<Node>()>;
  using Loader = std::function<std::shared_ptr<Resource>(const std::filesystem::path& file, const std::string& path)>;

  void set_root(std::filesystem::path root);
  const std::filesystem::path& get_root() const { return root_; }

  // "res://a/b.png" and "a/b.png" name the same content. Empty when the
  // path could leave the root (absolute, "..", backslashes, NUL).
  static std::string normalize(std::string_view path);
  // The file under the root, or empty for an unsafe path.
  std::filesystem::path resolve(std::string_view path) const;
  bool exists(std::string_view path) const;

  // Cached; null (logged once) when missing or unreadable.
  std::shared_ptr<Texture> load_texture(std::string_view path);
  std::shared_ptr<SpriteFrames> load_sprite_frames(std::string_view path);
  std::shared_ptr<AudioStream> load_audio(std::string_view path);
  // Any kind with a loader for its extension (tile sets register theirs).
  std::shared_ptr<Resource> load(std::string_view path);
  template <class T>
  std::shared_ptr<T> load_as(std::string_view path) {
    return std::dynamic_pointer_cast<T>(load(path));
  }
  // For files whose path ends with `suffix` (".tileset.json"); the longest
  // matching suffix wins over the built-in kinds.
  void register_loader(std::string suffix, Loader loader);
  // Puts a resource under a path without a file (tests, generated-at-run-time content).
  void insert(std::string path, std::shared_ptr<Resource> resource);

  // For paths that arrive from other peers: only content the generator
  // listed (or that was registered) is looked up; nothing else is opened.
  bool is_known(std::string_view path) const;
  std::shared_ptr<Texture> load_known_texture(std::string_view path);

  void register_scene(std::string path, SceneFactory factory);
  bool has_scene(std::string_view path) const;
  // Every registered scene's path, sorted.
  std::vector<std::string> scene_paths() const;
  std::unique_ptr<Node> instantiate(std::string_view path) const;
  // Lets the tree build scenes by path (change_scene_to_file, instantiate).
  void install(SceneTree& tree) const;

  void clear_cache();
  // Textures read from files keep only their size until their pixels are
  // first used: for processes that never draw (the dedicated server).
  void set_decode_images_on_use(bool on) { decode_images_on_use_ = on; }

 private:
  void load_manifest();
  const Loader* find_loader(const std::string& key) const;
  std::filesystem::path file_for(const std::string& key) const;
  std::shared_ptr<Resource> cached(const std::string& key) const;
  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<Resource>> cache_;
  std::unordered_set<std::string> failed_;
  std::unordered_set<std::string> manifest_;
  bool has_manifest_ = false;
  std::unordered_map<std::string, SceneFactory> scenes_;
  std::unordered_map<std::string, Loader> loaders_;
  bool decode_images_on_use_ = false;
  mutable std::recursive_mutex mutex_;
};

// The process's content library. Its root comes from HOLLOWTOWN_CONTENT_DIR,
// else the generated folder beside the build.
ContentLibrary& content();

// Sprite-frame sets as the content generator writes them (JSON).
std::shared_ptr<SpriteFrames> load_sprite_frames_json(ContentLibrary& lib, const std::filesystem::path& file,
                                                      const std::string& path);

}  // namespace engine
