#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/net/signalled_mesh.h"
#include "engine/net/transfer_class.h"

namespace engine {

// One WebRTC peer connection with the three pre-negotiated data channels of a
// mesh link (ids 0, 1, 2 = TransferClass). GStreamer runs it on its own
// threads; everything it reports reaches this object through one locked queue
// that poll() drains on the main thread, so the callbacks below and all state
// changes happen inside poll().
class WebRtcConnection : public MeshLink {
 public:
  enum class State { NEW, CONNECTING, CONNECTED, DISCONNECTED, FAILED, CLOSED };

  WebRtcConnection();
  ~WebRtcConnection() override;  // closes
  WebRtcConnection(const WebRtcConnection&) = delete;
  WebRtcConnection& operator=(const WebRtcConnection&) = delete;

  // Builds the GStreamer side. False (with a log line) when GStreamer or its
  // WebRTC plug-ins are missing or the STUN URL is malformed.
  bool initialize(const WebRtcConfiguration& config);

  // Signalling (MeshLink). Candidates that come before the remote
  // description are held until it is set.
  bool create_offer() override;
  bool set_local_description(const std::string& type, const std::string& sdp) override;
  bool set_remote_description(const std::string& type, const std::string& sdp) override;
  bool add_ice_candidate(const std::string& mid, int index, const std::string& sdp) override;

  State get_state() const;
  // All three channels open.
  bool is_link_open() const;
  // A channel closed or failed, the connection failed, or GStreamer reported
  // an error: the link is gone for good.
  bool has_failed() const override;

  // Sends one message on a channel, split into frames when it exceeds the
  // channel limit. False when the channel is not open or the message is over
  // the largest size a message may have.
  bool send(TransferClass channel, std::span<const uint8_t> message);
  static size_t max_message_size() { return MAX_MESSAGE_BYTES; }
  static constexpr size_t MAX_MESSAGE_BYTES = 2 << 20;
  // Pieces of split messages held on one link, all channels together. Our
  // own peers never come near it (one unfinished message per channel at
  // most); pieces past it are from a peer that sends parts and never the
  // whole, and the link is dropped. Settable for tests.
  static constexpr size_t MAX_PENDING_BYTES = 3 * MAX_MESSAGE_BYTES;
  void set_max_pending_bytes(size_t bytes);
  // Bytes handed to the channels so far, frame headers included.
  uint64_t bytes_sent() const;

  struct Received {
    TransferClass channel;
    std::vector<uint8_t> data;
  };
  // Reassembled messages in arrival order; the caller takes them.
  std::deque<Received>& received();

  // Closes the channels (the other side hears of it at once) and releases the
  // GStreamer pipeline shortly after on a helper thread, so the frame never
  // waits for its teardown.
  void close();

  // Drains GStreamer's queue for every connection in the process. Meshes call
  // it; a lone connection may too.
  static void poll();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
