#pragma once

// Signalling between two test processes over a pair of pipes, in frames of
// "kind index mid-length sdp-length\n" followed by the mid and the SDP.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace engine::test {

struct Signal {
  std::string kind;  // "offer", "answer" or "candidate"
  int index = 0;
  std::string mid;
  std::string sdp;
};

class PipeSignalling {
 public:
  PipeSignalling(int read_fd, int write_fd) : in_(read_fd), out_(write_fd) {
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
  }
  bool send(const Signal& s) {
    std::string frame = s.kind + " " + std::to_string(s.index) + " " + std::to_string(s.mid.size()) + " " +
                        std::to_string(s.sdp.size()) + "\n" + s.mid + s.sdp;
    size_t done = 0;
    while (done < frame.size()) {
      ssize_t n = ::write(out_, frame.data() + done, frame.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // The next complete signal, or nothing yet. Never blocks.
  std::optional<Signal> receive() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(in_, chunk, sizeof chunk)) > 0) buffer_.append(chunk, static_cast<size_t>(n));
    if (n == 0) eof_ = true;
    size_t newline = buffer_.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    char kind[16] = {};
    int index = 0;
    size_t mid_size = 0, sdp_size = 0;
    if (std::sscanf(buffer_.c_str(), "%15s %d %zu %zu", kind, &index, &mid_size, &sdp_size) != 4)
      return std::nullopt;
    if (buffer_.size() < newline + 1 + mid_size + sdp_size) return std::nullopt;
    Signal s{kind, index, buffer_.substr(newline + 1, mid_size),
             buffer_.substr(newline + 1 + mid_size, sdp_size)};
    buffer_.erase(0, newline + 1 + mid_size + sdp_size);
    return s;
  }
  bool closed() const { return eof_; }

 private:
  int in_, out_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace engine::test
