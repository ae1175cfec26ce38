#include "engine/net/webrtc_runtime.h"

#include "engine/net/net_log.h"

namespace engine {

WebRtcRuntime& WebRtcRuntime::get() {
  // Never destroyed: GStreamer's threads may still post while the process exits.
  static WebRtcRuntime* runtime = new WebRtcRuntime();
  return *runtime;
}

WebRtcRuntime::WebRtcRuntime() {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    failure_ = std::string("GStreamer failed to start: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    net_log_error(failure_);
    return;
  }
  for (const char* factory : {"webrtcbin", "dtlsdec", "nicesrc", "sctpenc"}) {
    GstElementFactory* f = gst_element_factory_find(factory);
    if (!f) {
      failure_ = std::string("GStreamer plug-in missing: ") + factory;
      net_log_error(failure_);
      return;
    }
    gst_object_unref(f);
  }
  // Load every plug-in a link uses now, on this one thread: left to the first
  // links, several threads load them at once, and the SRTP plug-in has been
  // seen to crash while loading that way.
  for (const char* plugin : {"webrtc", "dtls", "srtp", "nice", "sctp"}) {
    if (GstPlugin* p = gst_plugin_load_by_name(plugin)) gst_object_unref(p);
  }
  // Making the first DTLS element creates the process's certificate, which can
  // take hundreds of milliseconds; pay it here rather than in the first link.
  // The first SRTP elements set up that library's state once, here too.
  for (const char* factory : {"dtlsdec", "srtpenc", "srtpdec"}) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (e) gst_object_unref(gst_object_ref_sink(e));
  }
  available_ = true;
  reaper_ = std::thread([this] { reaper_loop(); });
}

void WebRtcRuntime::post(RtcEvent event) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(event));
}

void WebRtcRuntime::drain() {
  {
    std::lock_guard lock(queue_mutex_);
    draining_.swap(queue_);
  }
  for (RtcEvent& event : draining_) {
    auto it = sinks_.find(event.link);
    if (it != sinks_.end()) it->second->handle(event);
  }
  draining_.clear();
  // Handlers may have closed links: iterate over a copy of the keys.
  std::vector<uint64_t> links;
  links.reserve(sinks_.size());
  for (auto& [link, sink] : sinks_) links.push_back(link);
  for (uint64_t link : links) {
    auto it = sinks_.find(link);
    if (it != sinks_.end()) it->second->check_bus();
  }
}

void WebRtcRuntime::retire(uint64_t link, GstElement* pipeline, GstElement* webrtc,
                           std::vector<GstWebRTCDataChannel*> channels, int delay_ms) {
  sinks_.erase(link);
  std::lock_guard lock(reaper_mutex_);
  retired_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), link, pipeline,
                      webrtc, std::move(channels)});
  reaper_wake_.notify_one();
}

void WebRtcRuntime::reaper_loop() {
  std::unique_lock lock(reaper_mutex_);
  for (;;) {
    if (retired_.empty()) {
      reaper_wake_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < retired_.front().due) {
      reaper_wake_.wait_until(lock, retired_.front().due);
      continue;
    }
    Retired r = std::move(retired_.front());
    retired_.pop_front();
    lock.unlock();
    for (size_t i = 0; i < r.channels.size(); ++i) {
      if (!r.channels[i]) continue;
      g_signal_handlers_disconnect_by_data(r.channels[i], tag(r.link, static_cast<int>(i)));
    }
    g_signal_handlers_disconnect_by_data(r.webrtc, tag(r.link, 3));
    g_signal_handlers_disconnect_by_data(r.pipeline, tag(r.link, 3));
    // Joins the link's streaming threads; this is why it runs here.
    gst_element_set_state(r.pipeline, GST_STATE_NULL);
    for (GstWebRTCDataChannel* c : r.channels)
      if (c) g_object_unref(c);
    gst_object_unref(r.pipeline);
    lock.lock();
  }
}

}  // namespace engine
