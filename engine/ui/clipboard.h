#pragma once

#include <string>

namespace engine {

// The system clipboard as the text controls see it; the backend plugs in
// the window's, tests and headless runs keep text in memory.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string get_text() const = 0;
  virtual void set_text(const std::string& text) = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  std::string get_text() const override { return text_; }
  void set_text(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

}  // namespace engine
