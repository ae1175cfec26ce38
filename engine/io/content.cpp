/*
 * Maps content paths to shared resources, and scene paths to factories that build nodes. load
 * normalizes a path into a key, answers from the cache or the set of past failures, and otherwise
 * finds the file under the root and picks a loader. Cached entries and failures last until
 * clear_cache or set_root. The JSON sprite loader calls back into the library for its textures, so
 * one load can trigger others.
 */
#include "engine/io/content.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"

namespace engine {
namespace fs = std::filesystem;

ContentLibrary& content() {
  static ContentLibrary lib;
  // Runs once, on the first call. The first variable is taken as the root itself, the second gets
  // "content" appended. Failing both, it climbs from the executable's folder: /b/build/bin/game
  // tries /b/build/bin, /b/build and then /b. If nothing matches, the root stays empty and resolve
  // returns an empty path.
  static bool configured = [] {
    ContentLibrary& l = lib;
    if (const char* env = std::getenv("HOLLOWTOWN_CONTENT_DIR"); env && *env) {
      l.set_root(env);
    } else if (const char* build = std::getenv("HT_BUILD_DIR"); build && *build) {
      l.set_root(fs::path(build) / "content");
    } else {
      std::error_code ec;
      fs::path exe = fs::read_symlink("/proc/self/exe", ec);
      // The generated folder sits at the top of the build tree.
      for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p / "content" / "manifest.json", ec)) {
          l.set_root(p / "content");
          break;
        }
      }
    }
    return true;
  }();
  (void)configured;
  return lib;
}

void ContentLibrary::set_root(fs::path root) {
  std::lock_guard lock(mutex_);
  // Cached resources and failures belong to the old root, so both are dropped before the new
  // manifest is read.
  root_ = std::move(root);
  cache_.clear();
  failed_.clear();
  load_manifest();
}

void ContentLibrary::load_manifest() {
  manifest_.clear();
  has_manifest_ = false;
  std::ifstream in(root_ / "manifest.json");
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = parse_json(ss.str());
  if (!j) {
    print_error("content manifest under {} is not valid JSON", root_.string());
    return;
  }
  // The list may be the top-level array or the "files" field of an object; its entries are strings
  // or objects with a "path".
  const Json* files = j->is_object() ? json_field(*j, "files") : &*j;
  if (!files || !files->is_array()) return;
  for (const auto& f : *files) {
    if (f.is_string()) manifest_.insert(normalize(f.get<std::string>()));
    else if (f.is_object()) manifest_.insert(normalize(json_string(f, "path")));
  }
  // Set only once the list has been read. After an early return is_known goes by the cache and the
  // registered scenes alone.
  has_manifest_ = true;
}

std::string ContentLibrary::normalize(std::string_view path) {
  if (path.starts_with("res://")) path.remove_prefix(6);
  while (path.starts_with("./")) path.remove_prefix(2);
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
    return {};
  size_t i = 0;
  // The bound includes size() so that a trailing slash shows up as an empty part: "a/" and "a//b"
  // are both refused.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == ".." || part.empty()) return {};
    i = j + 1;
  }
  return std::string(path);
}

fs::path ContentLibrary::resolve(std::string_view path) const {
  std::string n = normalize(path);
  if (n.empty() || root_.empty()) return {};
  return file_for(n);
}

fs::path ContentLibrary::file_for(const std::string& key) const {
  fs::path file = root_ / key;
  // Sounds named ".ogg" are generated as WAV under the same stem.
  std::error_code ec;
  if (file.extension() == ".ogg" && !fs::is_regular_file(file, ec)) {
    fs::path wav = fs::path(file).replace_extension(".wav");
    if (fs::is_regular_file(wav, ec)) return wav;
  }
  return file;
}

bool ContentLibrary::exists(std::string_view path) const {
  fs::path f = resolve(path);
  std::error_code ec;
  return !f.empty() && fs::is_regular_file(f, ec);
}

std::shared_ptr<Resource> ContentLibrary::cached(const std::string& key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ContentLibrary::load(std::string_view path) {
  // Held while the loader runs, and load_sprite_frames_json re-enters load through load_texture,
  // so mutex_ must be a lock that the same thread can take again.
  std::lock_guard lock(mutex_);
  std::string key = normalize(path);
  if (key.empty()) {
    print_error("refused content path \"{}\"", path);
    return nullptr;
  }
  if (auto r = cached(key)) return r;
  // A failed key is logged once and then gives null quietly, without touching the disk, until
  // insert supplies it or the failures are cleared.
  if (failed_.count(key)) return nullptr;
  fs::path file = file_for(key);
  std::string ext = file.extension().string();
  std::shared_ptr<Resource> res;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    print_error("missing content \"{}\" (under {})", key, root_.string());
  } else if (const Loader* loader = find_loader(key)) {
    res = (*loader)(file, key);
  } else if (ext == ".png") {
    if (!decode_images_on_use_) {
      if (auto img = Image::load_png(file.string())) res = Texture::from_image(img, key);
    } else if (Vector2i size; Image::read_png_size(file.string(), size)) {
      res = Texture::from_file(file.string(), size, key);
    }
  } else if (ext == ".wav" || ext == ".ogg") {
    if (auto s = AudioStream::load_file(file.string())) {
      s->set_path(key);
      res = s;
    }
  } else if (key.ends_with(".frames.json") || key.ends_with(".tres") || ext == ".json") {
    res = load_sprite_frames_json(*this, file, key);
  } else {
    print_error("no loader for content \"{}\"", key);
  }
  if (!res) {
    failed_.insert(key);
    return nullptr;
  }
  cache_[key] = res;
  return res;
}

std::shared_ptr<Texture> ContentLibrary::load_texture(std::string_view path) { return load_as<Texture>(path); }
std::shared_ptr<SpriteFrames> ContentLibrary::load_sprite_frames(std::string_view path) {
  return load_as<SpriteFrames>(path);
}
std::shared_ptr<AudioStream> ContentLibrary::load_audio(std::string_view path) { return load_as<AudioStream>(path); }

const ContentLibrary::Loader* ContentLibrary::find_loader(const std::string& key) const {
  // The longest registered ending wins: ".tileset.json" before ".json".
  const Loader* best = nullptr;
  size_t best_len = 0;
  // The strict comparison starts from 0, so an empty suffix never matches. The result points into
  // loaders_, which is why load keeps the lock while using it.
  for (const auto& [suffix, loader] : loaders_)
    if (suffix.size() > best_len && key.ends_with(suffix)) {
      best = &loader;
      best_len = suffix.size();
    }
  return best;
}

void ContentLibrary::register_loader(std::string extension, Loader loader) {
  std::lock_guard lock(mutex_);
  loaders_[std::move(extension)] = std::move(loader);
}

void ContentLibrary::insert(std::string path, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::string key = normalize(path);
  if (key.empty()) return;
  resource->set_path(key);
  cache_[key] = std::move(resource);
  // Lets a key that failed earlier be found again. Since load looks in the cache first, inserted
  // content needs no file on disk.
  failed_.erase(key);
}

bool ContentLibrary::is_known(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::string key = normalize(path);
  if (key.empty()) return false;
  if (cache_.count(key) || scenes_.count(key)) return true;
  return has_manifest_ && manifest_.count(key);
}

std::shared_ptr<Texture> ContentLibrary::load_known_texture(std::string_view path) {
  // is_known looks only at names in memory, so an unlisted path is turned away before any file is
  // looked up.
  if (!is_known(path)) {
    print_warning("unknown content path from the network: \"{}\"", path);
    return nullptr;
  }
  return load_texture(path);
}

void ContentLibrary::register_scene(std::string path, SceneFactory factory) {
  std::lock_guard lock(mutex_);
  std::string key = normalize(path);
  // Names that normalize refuses, such as "a:b", are stored as given; has_scene and instantiate
  // fall back to the raw text in the same way.
  if (key.empty()) key = path;
  scenes_[key] = std::move(factory);
}

std::vector<std::string> ContentLibrary::scene_paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(scenes_.size());
  for (const auto& [path, factory] : scenes_) out.push_back(path);
  std::sort(out.begin(), out.end());
  return out;
}

bool ContentLibrary::has_scene(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::string key = normalize(path);
  return scenes_.count(key.empty() ? std::string(path) : key) != 0;
}

std::unique_ptr<Node> ContentLibrary::instantiate(std::string_view path) const {
  SceneFactory f;
  std::string key = normalize(path);
  {
    std::lock_guard lock(mutex_);
    auto it = scenes_.find(key.empty() ? std::string(path) : key);
    if (it == scenes_.end()) {
      print_error("no scene registered as \"{}\"", path);
      return nullptr;
    }
    // Copied so that the factory runs after the lock is released, and may use the library or
    // register scenes itself.
    f = it->second;
  }
  auto node = f();
  if (node) node->set_scene_file_path(key);
  return node;
}

void ContentLibrary::install(SceneTree& tree) const {
  // The lambda captures this, so the library must outlive the tree's use of the loader.
  tree.set_scene_loader([this](std::string_view path) { return instantiate(path); });
}

void ContentLibrary::clear_cache() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  failed_.clear();
}

std::shared_ptr<SpriteFrames> load_sprite_frames_json(ContentLibrary& lib, const fs::path& file,
                                                      const std::string& path) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  auto j = parse_json(ss.str(), &err);
  const Json* anims = j ? json_field(*j, "animations") : nullptr;
  if (!anims || !anims->is_array()) {
    print_error("sprite frames \"{}\": {}", path, j ? "no \"animations\" list" : err);
    return nullptr;
  }
  // Texture paths are content paths, or relative to the file's folder.
  fs::path folder = fs::path(path).parent_path();
  // For "hero/hero.frames.json", the texture "hero.png" is tried as "hero.png" first and then as
  // "hero/hero.png". The folder comes from the content path, not the disk path. A texture that
  // fails to load gives null, and the frames are still built.
  auto texture_for = [&](const std::string& t) -> std::shared_ptr<Texture> {
    if (t.empty()) return nullptr;
    if (lib.exists(t)) return lib.load_texture(t);
    return lib.load_texture((folder / t).generic_string());
  };
  std::shared_ptr<Texture> sheet = texture_for(json_string(*j, "texture"));
  auto frames = std::make_shared<SpriteFrames>();
  frames->set_path(path);
  for (const auto& a : *anims) {
    SpriteFrames::Animation anim;
    anim.name = json_string(a, "name");
    // "speed" wins over "fps"; with neither, the animation gets 5.
    anim.speed = json_number(a, "speed", json_number(a, "fps", 5.0));
    anim.loop = json_bool(a, "loop", true);
    // The nearest texture wins: the frame's own, then the animation's, then the sheet of the whole
    // file.
    std::shared_ptr<Texture> anim_sheet = sheet;
    if (std::string t = json_string(a, "texture"); !t.empty()) anim_sheet = texture_for(t);
    const Json* list = json_field(a, "frames");
    // An animation without a name or a frame list is skipped without a message, and the others
    // still load.
    if (anim.name.empty() || !list || !list->is_array()) continue;
    for (const auto& f : *list) {
      SpriteFrames::Frame fr;
      fr.texture = anim_sheet;
      // A frame is either an object with optional texture, duration and region, or a bare list of
      // four numbers that is the region itself. Anything else still adds a frame, showing the
      // inherited texture with the default region.
      if (f.is_object()) {
        if (std::string t = json_string(f, "texture"); !t.empty()) fr.texture = texture_for(t);
        fr.duration = json_number(f, "duration", 1.0);
        const Json* r = json_field(f, "region");
        if (r && r->is_array() && r->size() == 4 && (*r)[0].is_number())
          fr.region = Rect2((*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>());
      } else if (f.is_array() && f.size() == 4 && f[0].is_number()) {
        fr.region = Rect2(f[0].get<float>(), f[1].get<float>(), f[2].get<float>(), f[3].get<float>());
      }
      anim.frames.push_back(std::move(fr));
    }
    frames->add_animation(std::move(anim));
  }
  return frames;
}

}  // namespace engine
