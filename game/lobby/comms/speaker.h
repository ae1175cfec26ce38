#pragma once

#include <string>

namespace engine {
class Node;
}

namespace game {

// What the match's chat and voice need of the survivor they belong to; the
// survivor implements it, so the communication parts stay below it.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Alive, not dead and not fainted: may talk.
  virtual bool can_talk() const = 0;
  // May talk and is awake: may type.
  virtual bool can_type() const = 0;
  // A local line: said by the survivor, shown above it on every peer.
  virtual void send_chat_message(const std::string& text) = 0;

  // The nearest speaker at or above `node`.
  static Speaker* owning(engine::Node* node);
  // The first member of the group "player" that this peer owns and that
  // speaks: the local survivor.
  static Speaker* local(engine::Node* any);
};

}  // namespace game
