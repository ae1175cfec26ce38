#pragma once

// Process-wide GStreamer state for WebRTC links; only engine/net's sources
// include this.

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

// Something GStreamer reported on one of its threads, copied out for the main
// loop. Events name their link by number, never by pointer, so one that
// arrives after its link is gone is simply dropped.
struct RtcEvent {
  enum class Kind : uint8_t {
    DESCRIPTION,       // text = SDP, number = GstWebRTCSDPType
    CANDIDATE,         // number = m-line index, text = candidate
    CHANNEL_OPEN,      // channel
    CHANNEL_CLOSED,    // channel
    CHANNEL_ERROR,     // channel
    MESSAGE,           // channel, bytes
    CONNECTION_STATE,  // number = GstWebRTCPeerConnectionState
    ICE_STATE,         // number = GstWebRTCICEConnectionState
    FAILURE,           // text = what failed
  };
  uint64_t link = 0;
  Kind kind = Kind::FAILURE;
  int channel = -1;
  int number = 0;
  std::string text;
  std::vector<uint8_t> bytes;
};

// The receiving end of a link's events, on the main thread.
class RtcEventSink {
 public:
  virtual ~RtcEventSink() = default;
  virtual void handle(RtcEvent& event) = 0;
  virtual void check_bus() = 0;
};

class WebRtcRuntime {
 public:
  // GStreamer is initialised and the DTLS certificate made on first use.
  static WebRtcRuntime& get();

  bool available() const { return available_; }
  const std::string& failure() const { return failure_; }

  uint64_t new_link_id() { return next_link_++; }
  // Callback user data: link number and slot (0-2 channels, 3 the element).
  static gpointer tag(uint64_t link, int slot) {
    return GSIZE_TO_POINTER((link << 2) | static_cast<uint64_t>(slot));
  }
  static uint64_t tag_link(gpointer tag) { return static_cast<uint64_t>(GPOINTER_TO_SIZE(tag)) >> 2; }
  static int tag_slot(gpointer tag) { return static_cast<int>(GPOINTER_TO_SIZE(tag) & 3); }

  // Any thread.
  void post(RtcEvent event);

  // Main thread.
  void attach(uint64_t link, RtcEventSink* sink) { sinks_[link] = sink; }
  void detach(uint64_t link) { sinks_.erase(link); }
  void drain();

  // Tears a pipeline down on the helper thread once `delay_ms` passed, after
  // dropping every handler tagged with `link`. Takes the references.
  void retire(uint64_t link, GstElement* pipeline, GstElement* webrtc,
              std::vector<GstWebRTCDataChannel*> channels, int delay_ms);

 private:
  WebRtcRuntime();
  void reaper_loop();

  bool available_ = false;
  std::string failure_;
  uint64_t next_link_ = 1;
  std::unordered_map<uint64_t, RtcEventSink*> sinks_;

  std::mutex queue_mutex_;
  std::vector<RtcEvent> queue_;
  std::vector<RtcEvent> draining_;

  struct Retired {
    std::chrono::steady_clock::time_point due;
    uint64_t link;
    GstElement* pipeline;
    GstElement* webrtc;
    std::vector<GstWebRTCDataChannel*> channels;
  };
  std::mutex reaper_mutex_;
  std::condition_variable reaper_wake_;
  std::deque<Retired> retired_;
  std::thread reaper_;
};

}  // namespace engine
