// The window module: the game's window and speakers over the backend (SFML,
// GL, OpenAL). Built as a module of its own and loaded by open_frontend();
// everything else it uses it finds in the program that loads it.

#include "apps/hollowtown/frontend.h"
#include "engine/audio/audio_server.h"
#include "engine/backend/game_window.h"
#include "engine/backend/sfml_audio_output.h"
#include "engine/core/log.h"

namespace hollowtown {
namespace {

class WindowFrontend : public Frontend {
 public:
  WindowFrontend(engine::SceneTree& tree, const char* title, engine::Vector2i size, bool sound)
      : tree_(tree), window_(tree, title, size) {
    if (!sound) return;
    if (engine::SfmlAudioOutput::device_available()) {
      speakers_ = std::make_unique<engine::SfmlAudioOutput>();
      engine::AudioServer::of(&tree)->set_output(speakers_.get());
      speakers_->start();
    } else {
      engine::print_warning("no sound device: the game runs silent");
    }
    // The recording device is the microphone unless the game was given one.
    engine::AudioServer* audio = engine::AudioServer::of(&tree);
    if (!audio->get_capture_source()) {
      if (engine::SfmlCaptureSource::device_available())
        audio->set_capture_source(std::make_unique<engine::SfmlCaptureSource>());
      else
        engine::print_warning("no recording device: push-to-talk sends nothing");
    }
  }
  ~WindowFrontend() override {
    if (speakers_) engine::AudioServer::of(&tree_)->set_output(nullptr);
    // The recorder's code lives in this module: it goes before the module does.
    engine::AudioServer* audio = engine::AudioServer::of(&tree_);
    if (dynamic_cast<engine::SfmlCaptureSource*>(audio->get_capture_source())) audio->set_capture_source(nullptr);
  }
  bool is_open() const override { return window_.is_open(); }
  void apply_resolution_preset(const std::string& name) override { window_.apply_resolution_preset(name); }
  void poll_events() override { window_.poll_events(); }
  void draw() override { window_.draw(); }

 private:
  engine::SceneTree& tree_;
  engine::GameWindow window_;
  std::unique_ptr<engine::SfmlAudioOutput> speakers_;
};

}  // namespace
}  // namespace hollowtown

extern "C" __attribute__((visibility("default"))) hollowtown::Frontend* hollowtown_open_frontend(
    engine::SceneTree* tree, const char* title, int width, int height, bool sound) {
  return new hollowtown::WindowFrontend(*tree, title, {width, height}, sound);
}
