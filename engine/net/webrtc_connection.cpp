/*
 * Runs one peer-to-peer link over GStreamer's webrtcbin, with one data channel per transfer class.
 * GStreamer's callbacks run on its own threads and touch no connection state: they copy what they
 * were given into an event that carries the link number and post it to the runtime. Draining the
 * runtime in poll() brings those events to handle(), which updates the flags, joins split messages
 * and calls the owner's callbacks. A link is initialised first, then descriptions and candidates
 * are exchanged, and send() works on a channel once its open event has been handled. A failure is
 * permanent for the link, and close() hands the GStreamer objects to the runtime for a delayed
 * teardown.
 */
#include "engine/net/webrtc_connection.h"

#include <agent.h>
#include <gst/sdp/sdp.h>

#include <array>
#include <charconv>
#include <chrono>

#include "engine/net/message_splitter.h"
#include "engine/net/net_log.h"
#include "engine/net/webrtc_runtime.h"

namespace engine {

namespace {

// The largest data-channel message GStreamer's SCTP sends here.
constexpr size_t CHANNEL_FRAME_LIMIT = 65536;
// Unreliable frames are dropped, not queued, once this much waits unsent, so
// stale positions never pile up behind a slow link.
constexpr uint64_t UNRELIABLE_BUFFER_CAP = 1 << 20;
// How long a closed link keeps running so its channel closes reach the peer.
constexpr int CLOSE_GRACE_MS = 100;

using Kind = RtcEvent::Kind;

// For events of the link as a whole. The tag holds the link number and a slot, not a pointer to
// the Impl, so a callback that arrives late doesn't reach into a connection that may be gone.
void post(gpointer tag, Kind kind, int number = 0, std::string text = {}) {
  RtcEvent e;
  e.link = WebRtcRuntime::tag_link(tag);
  e.kind = kind;
  e.number = number;
  e.text = std::move(text);
  WebRtcRuntime::get().post(std::move(e));
}

// For events of one channel: the slot in the tag is the channel's index in Impl's arrays.
void post_channel(gpointer tag, Kind kind, std::vector<uint8_t> bytes = {}) {
  RtcEvent e;
  e.link = WebRtcRuntime::tag_link(tag);
  e.kind = kind;
  e.channel = WebRtcRuntime::tag_slot(tag);
  e.bytes = std::move(bytes);
  WebRtcRuntime::get().post(std::move(e));
}

// --- GStreamer threads: copy and post, nothing else. ---

void on_ice_candidate(GstElement*, guint mline, gchar* candidate, gpointer tag) {
  // A null or empty candidate carries no address to pass on, so it is skipped. The m-line index
  // travels in `number`, and handle() turns it into a mid.
  if (candidate && *candidate) post(tag, Kind::CANDIDATE, static_cast<int>(mline), candidate);
}

void on_connection_state(GObject* webrtc, GParamSpec*, gpointer tag) {
  GstWebRTCPeerConnectionState s = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  // The notify signal doesn't carry the new value, so the property is read here. The value posted
  // is the one in force at this moment, which may already be newer than the change that raised the
  // signal.
  g_object_get(webrtc, "connection-state", &s, nullptr);
  post(tag, Kind::CONNECTION_STATE, static_cast<int>(s));
}

void on_ice_state(GObject* webrtc, GParamSpec*, gpointer tag) {
  GstWebRTCICEConnectionState s = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "ice-connection-state", &s, nullptr);
  post(tag, Kind::ICE_STATE, static_cast<int>(s));
}

void on_channel_open(GstWebRTCDataChannel*, gpointer tag) { post_channel(tag, Kind::CHANNEL_OPEN); }
void on_channel_close(GstWebRTCDataChannel*, gpointer tag) { post_channel(tag, Kind::CHANNEL_CLOSED); }
void on_channel_error(GstWebRTCDataChannel*, GError*, gpointer tag) {
  post_channel(tag, Kind::CHANNEL_ERROR);
}

void on_message_data(GstWebRTCDataChannel*, GBytes* bytes, gpointer tag) {
  gsize size = 0;
  // `size` stays 0 when there are no bytes, so an empty message is posted as an empty vector.
  const auto* data = static_cast<const uint8_t*>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
  post_channel(tag, Kind::MESSAGE, std::vector<uint8_t>(data, data + size));
}

void on_message_string(GstWebRTCDataChannel*, gchar* text, gpointer tag) {
  // Our peers send binary only; a text message is malformed and dropped by the
  // joiner unless it happens to carry a valid frame.
  std::string s = text ? text : "";
  post_channel(tag, Kind::MESSAGE, std::vector<uint8_t>(s.begin(), s.end()));
}

// webrtcbin picks a random SCTP association number per link, but the SCTP
// stack is shared by the whole process: two links of one process drawing the
// same number share one association and their channels never open (about one
// 12-peer mesh in eight, run in one process). Each link takes its own number.
void on_element_added(GstBin*, GstBin*, GstElement* element, gpointer tag) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory) return;
  const char* name = GST_OBJECT_NAME(factory);
  if (g_strcmp0(name, "sctpenc") != 0 && g_strcmp0(name, "sctpdec") != 0) return;
  // The result lies in 1 to 65535 and is never 0: link 65534 gives 65535, and link 65535 wraps
  // round to 1. Both SCTP elements of a link get the same number, as they must to share one
  // association.
  const guint association = static_cast<guint>(WebRtcRuntime::tag_link(tag) % 65535) + 1;
  g_object_set(element, "sctp-association-id", association, nullptr);
}

// Returns an empty string on success. It is called from the promise's change callback, where the
// promise is already settled, so the wait returns at once; an interrupted or expired promise
// counts as no reply. The error read from the reply is a copy and is freed here.
std::string promise_error(GstPromise* promise, const char* what) {
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return std::string(what) + " got no reply";
  const GstStructure* reply = gst_promise_get_reply(promise);
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string text = std::string(what) + ": " + (error ? error->message : "failed");
    if (error) g_error_free(error);
    return text;
  }
  return {};
}

// Serves both offers and answers; the field present in the reply tells which was made.
void on_description_made(GstPromise* promise, gpointer tag) {
  std::string error = promise_error(promise, "creating a session description");
  GstWebRTCSessionDescription* desc = nullptr;
  if (error.empty()) {
    const GstStructure* reply = gst_promise_get_reply(promise);
    const char* field = gst_structure_has_field(reply, "offer") ? "offer" : "answer";
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
  }
  // The reply belongs to the promise, but gst_structure_get returned its own copy of the
  // description, so `desc` outlives this.
  gst_promise_unref(promise);
  if (!desc) {
    post(tag, Kind::FAILURE, 0, error.empty() ? "no session description in the reply" : error);
    return;
  }
  gchar* text = gst_sdp_message_as_text(desc->sdp);
  // The event takes its own copy of the text, so both GLib allocations can be freed right after.
  post(tag, Kind::DESCRIPTION, static_cast<int>(desc->type), text);
  g_free(text);
  gst_webrtc_session_description_free(desc);
}

void on_description_set(GstPromise* promise, gpointer tag) {
  std::string error = promise_error(promise, "setting a session description");
  gst_promise_unref(promise);
  // Success posts nothing. Setting a description shows its effect through later candidate and
  // state events.
  if (!error.empty()) post(tag, Kind::FAILURE, 0, error);
}

// "stun:host[:port]" or "stun://host[:port]" -> "stun://host:port".
bool stun_to_gstreamer(const std::string& url, std::string& out) {
  std::string rest;
  if (url.rfind("stun://", 0) == 0)
    rest = url.substr(7);
  else if (url.rfind("stun:", 0) == 0)
    rest = url.substr(5);
  else
    return false;
  std::string host = rest, port = "3478";
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    // The brackets stay on the host here because the result is a URL again. "[::1]:5000" gives
    // host "[::1]" and port "5000".
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return false;
      port = rest.substr(close + 2);
    }
  } else if (size_t colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  int value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
    return false;
  // These characters would change the meaning of the URL put together below, for example by
  // starting a path or a user part.
  for (char c : host)
    if (c == '/' || c == '@' || c == '?' || c == ' ') return false;
  out = "stun://" + host + ":" + port;
  return true;
}

bool parse_sdp_type(const std::string& type, GstWebRTCSDPType& out) {
  if (type == "offer") {
    out = GST_WEBRTC_SDP_TYPE_OFFER;
    return true;
  }
  if (type == "answer") {
    out = GST_WEBRTC_SDP_TYPE_ANSWER;
    return true;
  }
  return false;
}

}  // namespace

// Used from the thread that calls the connection's methods and poll(). The arrays are indexed by
// transfer class, and the same index serves as the SCTP channel id and the tag slot.
struct WebRtcConnection::Impl : RtcEventSink {
  uint64_t link = 0;
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  std::array<GstWebRTCDataChannel*, TRANSFER_CLASS_COUNT> channels{};
  // Follows the events handled so far, so a channel that has just opened counts as closed until
  // the next poll().
  std::array<bool, TRANSFER_CLASS_COUNT> open{};
  std::array<MessageSplitter, TRANSFER_CLASS_COUNT> splitters{MessageSplitter(CHANNEL_FRAME_LIMIT),
                                                              MessageSplitter(CHANNEL_FRAME_LIMIT),
                                                              MessageSplitter(CHANNEL_FRAME_LIMIT)};
  std::array<MessageJoiner, TRANSFER_CLASS_COUNT> joiners{};
  // Bound on the unfinished split messages of the three channels together, not of each one.
  size_t max_pending = MAX_PENDING_BYTES;
  LogThrottle malformed_log;
  State state = State::NEW;
  bool failed = false;
  bool closed = false;
  // True once a remote description has been passed to webrtcbin, which may be before it has been
  // applied.
  bool remote_set = false;
  struct Candidate {
    std::string mid;
    int index;
    std::string sdp;
  };
  // Candidates that came before the remote description. set_remote() passes them on in the order
  // they arrived and empties the list.
  std::vector<Candidate> held;
  // The mid of each m-line in our own description, by index. webrtcbin reports candidates by
  // index, while the owner's callback also gets the mid.
  std::vector<std::string> local_mids;
  std::deque<Received> received;
  uint64_t bytes_sent = 0;
  WebRtcConnection* owner = nullptr;

  ~Impl() override { close(); }

  // Logs the first reason only, and nothing after close(), when closing channels are expected.
  // `failed` is never reset, so a failed link has to be replaced by a new connection.
  void fail(const std::string& why) {
    if (!failed && !closed) net_log_warning("WebRTC link " + std::to_string(link) + ": " + why);
    failed = true;
  }

  bool initialize(const WebRtcConfiguration& config) {
    WebRtcRuntime& runtime = WebRtcRuntime::get();
    if (!runtime.available()) {
      net_log_error("WebRTC unavailable: " + runtime.failure());
      return false;
    }
    if (pipeline) {
      net_log_warning("WebRTC connection initialised twice");
      return false;
    }
    // The settings are checked before any GStreamer object is made, so a bad URL or address leaves
    // the connection as it was and initialize() can be called again.
    std::string stun;
    if (!config.stun_url.empty() && !stun_to_gstreamer(config.stun_url, stun)) {
      net_log_error("WebRTC: unusable STUN server URL");
      return false;
    }
    NiceAddress pinned;
    nice_address_init(&pinned);
    if (!config.pinned_address.empty() &&
        !nice_address_set_from_string(&pinned, config.pinned_address.c_str())) {
      net_log_error("WebRTC: unusable pinned address " + config.pinned_address);
      return false;
    }

    link = runtime.new_link_id();
    pipeline = gst_pipeline_new(nullptr);
    webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // The bin takes over the element's floating reference, so `webrtc` is borrowed and lives as
    // long as the pipeline holds it.
    gst_bin_add(GST_BIN(pipeline), webrtc);
    // Puts everything on one transport, so the link needs a single set of ICE candidates.
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // The URL is checked either way; a loopback-pinned link never asks it.
    if (!stun.empty() && !config.is_loopback_pinned())
      g_object_set(webrtc, "stun-server", stun.c_str(), nullptr);

    GObject* ice = nullptr;
    // g_object_get returns a new reference for objects, hence the unref for both the ICE object
    // and the agent inside it.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
      g_object_set(ice, "ice-tcp", FALSE, nullptr);
      GObject* agent = nullptr;
      g_object_get(ice, "agent", &agent, nullptr);
      if (agent) {
        // No UPnP multicast; a silent peer is noticed by connectivity checks.
        g_object_set(agent, "upnp", FALSE, "keepalive-conncheck", TRUE, nullptr);
        // libnice gathers host candidates from all local interfaces unless addresses are added,
        // and then from those alone. This has to happen before gathering starts.
        if (!config.pinned_address.empty()) nice_agent_add_local_address(NICE_AGENT(agent), &pinned);
        g_object_unref(agent);
      }
      g_object_unref(ice);
    }

    // Slot 3 marks events of the link itself, since slots 0 to 2 belong to the channels.
    gpointer element_tag = WebRtcRuntime::tag(link, 3);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(on_element_added), element_tag);
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(on_ice_candidate), element_tag);
    g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(on_connection_state), element_tag);
    g_signal_connect(webrtc, "notify::ice-connection-state", G_CALLBACK(on_ice_state), element_tag);
    // Attached before the pipeline starts, because its threads may post events for this link as
    // soon as it runs.
    runtime.attach(link, this);

    // A failure from here on leaves the pipeline in place for close() to retire, and a second
    // initialize() is refused.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      fail("pipeline failed to start");
      return false;
    }
    for (int i = 0; i < TRANSFER_CLASS_COUNT; ++i) {
      const bool ordered = i != static_cast<int>(TransferClass::UNRELIABLE);
      // With "negotiated" set, the channels aren't announced to the peer: both sides create them
      // with the same ids and options. Changing the order of the classes or their settings
      // therefore breaks links to peers that still use the old ones.
      GstStructure* options = gst_structure_new("options", "negotiated", G_TYPE_BOOLEAN, TRUE, "id",
                                                G_TYPE_INT, i, "ordered", G_TYPE_BOOLEAN, ordered, nullptr);
      // Zero retransmits means a lost frame is not sent again. The reliable channel leaves the
      // option out and resends until the frame arrives.
      if (i != static_cast<int>(TransferClass::RELIABLE))
        gst_structure_set(options, "max-retransmits", G_TYPE_INT, 0, nullptr);
      const char* labels[] = {"reliable", "unreliable", "unreliable_ordered"};
      g_signal_emit_by_name(webrtc, "create-data-channel", labels[i], options, &channels[i]);
      gst_structure_free(options);
      if (!channels[i]) {
        fail("data channel could not be made");
        return false;
      }
      gpointer tag = WebRtcRuntime::tag(link, i);
      // Connecting the handlers after the channel is made misses nothing, as no channel can open
      // before descriptions have been exchanged.
      g_signal_connect(channels[i], "on-open", G_CALLBACK(on_channel_open), tag);
      g_signal_connect(channels[i], "on-close", G_CALLBACK(on_channel_close), tag);
      g_signal_connect(channels[i], "on-error", G_CALLBACK(on_channel_error), tag);
      g_signal_connect(channels[i], "on-message-data", G_CALLBACK(on_message_data), tag);
      g_signal_connect(channels[i], "on-message-string", G_CALLBACK(on_message_string), tag);
    }
    return true;
  }

  // Guards the calls that would use `webrtc`, which is null before initialize() and after close().
  // A failed link still passes.
  bool usable(const char* what) const {
    if (pipeline && !closed) return true;
    net_log_warning(std::string("WebRTC: ") + what + " on a connection that is not initialised or is closed");
    return false;
  }

  // `action` is the name of the webrtcbin signal to emit. True means only that the request was
  // made: the description arrives later as a DESCRIPTION event, or a FAILURE event if it could not
  // be made. The callback releases the promise.
  bool create(const char* action) {
    GstPromise* promise =
        gst_promise_new_with_change_func(on_description_made, WebRtcRuntime::tag(link, 3), nullptr);
    g_signal_emit_by_name(webrtc, action, nullptr, promise);
    return true;
  }

  // Returns null after logging when the type or text is unusable; such input doesn't fail the
  // link. The caller frees the result.
  GstWebRTCSessionDescription* parse(const std::string& type, const std::string& sdp) {
    GstWebRTCSDPType sdp_type;
    if (!parse_sdp_type(type, sdp_type)) {
      net_log_warning("WebRTC: unknown session description type");
      return nullptr;
    }
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK || !message) {
      // The parser may leave a message behind even when it reports an error.
      if (message) gst_sdp_message_free(message);
      net_log_warning("WebRTC: unreadable session description");
      return nullptr;
    }
    if (gst_sdp_message_medias_len(message) == 0) {
      gst_sdp_message_free(message);
      net_log_warning("WebRTC: session description without media");
      return nullptr;
    }
    // The new description takes ownership of `message`, so freeing the description frees both.
    return gst_webrtc_session_description_new(sdp_type, message);
  }

  bool set_local(const std::string& type, const std::string& sdp) {
    if (!usable("set_local_description")) return false;
    GstWebRTCSessionDescription* desc = parse(type, sdp);
    if (!desc) return false;
    // Filled before webrtcbin gets the description, because that is what sets off candidate
    // gathering and each candidate event looks up its mid here.
    local_mids.clear();
    for (guint i = 0; i < gst_sdp_message_medias_len(desc->sdp); ++i) {
      const char* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(desc->sdp, i), "mid");
      local_mids.push_back(mid ? mid : "");
    }
    GstPromise* promise =
        gst_promise_new_with_change_func(on_description_set, WebRtcRuntime::tag(link, 3), nullptr);
    g_signal_emit_by_name(webrtc, "set-local-description", desc, promise);
    gst_webrtc_session_description_free(desc);
    return true;
  }

  bool set_remote(const std::string& type, const std::string& sdp) {
    if (!usable("set_remote_description")) return false;
    GstWebRTCSessionDescription* desc = parse(type, sdp);
    if (!desc) return false;
    // Read now because `desc` is freed before the answer is requested.
    const bool offer = desc->type == GST_WEBRTC_SDP_TYPE_OFFER;
    GstPromise* promise =
        gst_promise_new_with_change_func(on_description_set, WebRtcRuntime::tag(link, 3), nullptr);
    g_signal_emit_by_name(webrtc, "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
    remote_set = true;
    // Held candidates go in after the description, which defines the m-lines their indexes refer
    // to.
    for (const Candidate& c : held) add_candidate(c.index, c.sdp);
    held.clear();
    // An offer is answered without a separate call from the owner. The answer reaches
    // on_description_created, and the owner still has to set it as the local description.
    if (offer) create("create-answer");
    return true;
  }

  void add_candidate(int index, const std::string& sdp) {
    g_signal_emit_by_name(webrtc, "add-ice-candidate", static_cast<guint>(index), sdp.c_str());
  }

  bool add_ice_candidate(const std::string& mid, int index, const std::string& sdp) {
    if (!usable("add_ice_candidate")) return false;
    // Bundled data channels use one m-line; anything far beyond is garbage.
    if (index < 0 || index > 64 || sdp.empty() || sdp.size() > 2048) {
      net_log_warning("WebRTC: malformed ICE candidate dropped");
      return false;
    }
    // Returning true here means the candidate was kept, not that webrtcbin has accepted it.
    if (!remote_set) {
      held.push_back({mid, index, sdp});
      return true;
    }
    add_candidate(index, sdp);
    return true;
  }

  // Returns true when the message was handed to the channel and also when an unreliable one was
  // dropped for congestion, so true is no proof of sending. False means the channel isn't usable,
  // the message is too large or the send failed.
  bool send(TransferClass channel, std::span<const uint8_t> message) {
    const int c = static_cast<int>(channel);
    if (closed || failed || c < 0 || c >= TRANSFER_CLASS_COUNT || !open[c]) return false;
    if (channel != TransferClass::RELIABLE) {
      guint64 buffered = 0;
      // Checked once, before splitting, so a message is dropped whole and the peer isn't left with
      // some of its pieces. At exactly 1 MiB buffered it is still sent.
      g_object_get(channels[c], "buffered-amount", &buffered, nullptr);
      if (buffered > UNRELIABLE_BUFFER_CAP) return true;  // dropped, as the class allows
    }
    std::vector<std::vector<uint8_t>> frames;
    // An oversized message skips the splitter and leaves `frames` empty, so it ends in the same
    // warning as one the splitter refuses.
    if (message.size() <= MAX_MESSAGE_BYTES) frames = splitters[c].split(message);
    if (frames.empty()) {
      net_log_warning("WebRTC: message of " + std::to_string(message.size()) + " bytes is too large to send");
      return false;
    }
    for (auto& frame : frames) {
      // g_bytes_new copies the frame, and the unref after the send drops our reference to that
      // copy.
      GBytes* bytes = g_bytes_new(frame.data(), frame.size());
      GError* error = nullptr;
      gboolean ok = gst_webrtc_data_channel_send_data_full(channels[c], bytes, &error);
      g_bytes_unref(bytes);
      if (!ok) {
        // Pieces already sent can't be taken back, so the whole link is marked failed and later
        // sends return false.
        fail(std::string("send failed: ") + (error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        return false;
      }
      bytes_sent += frame.size();
    }
    return true;
  }

  void handle(RtcEvent& e) override {
    switch (e.kind) {
      case Kind::DESCRIPTION: {
        const char* type = e.number == GST_WEBRTC_SDP_TYPE_OFFER ? "offer" : "answer";
        if (owner && owner->on_description_created) owner->on_description_created(type, e.text);
        break;
      }
      case Kind::CANDIDATE: {
        // The mid is empty when the index lies outside our description: with one m-line, index 0
        // has a mid and index 1 gets "". The index is passed on either way.
        std::string mid =
            e.number >= 0 && static_cast<size_t>(e.number) < local_mids.size() ? local_mids[e.number] : "";
        if (owner && owner->on_candidate_created) owner->on_candidate_created(mid, e.number, e.text);
        break;
      }
      case Kind::CHANNEL_OPEN:
        open[e.channel] = true;
        break;
      case Kind::CHANNEL_CLOSED:
        open[e.channel] = false;
        // Losing one channel fails the whole link, since is_link_open() needs all three.
        fail("channel " + std::to_string(e.channel) + " closed");
        break;
      case Kind::CHANNEL_ERROR:
        open[e.channel] = false;
        fail("channel " + std::to_string(e.channel) + " failed");
        break;
      case Kind::MESSAGE: {
        // A link that failed delivers nothing more: pieces drained in the same
        // poll after the bound was passed would otherwise still complete.
        if (failed) break;
        MessageJoiner& joiner = joiners[e.channel];
        // push() gives no message both for a piece of an unfinished message and for a malformed
        // frame. The change in the count tells the two apart.
        uint64_t before = joiner.malformed_count();
        if (auto message = joiner.push(e.bytes)) {
          received.push_back({static_cast<TransferClass>(e.channel), std::move(*message)});
        } else if (joiner.malformed_count() != before) {
          const double now =
              std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
          if (uint64_t held = malformed_log.take_held_back(now))
            net_log_warning("WebRTC link " + std::to_string(link) + ": " + std::to_string(held) +
                            " more malformed frames dropped");
          if (malformed_log.allow(now))
            net_log_warning("WebRTC link " + std::to_string(link) + ": malformed frame dropped");
        }
        size_t pending = 0;
        for (const MessageJoiner& j : joiners) pending += j.pending_bytes();
        // Checked after each frame against the sum of the joiners. With a bound of 1000, pending
        // amounts of 400, 300 and 300 pass, and one byte more fails the link.
        if (pending > max_pending)
          fail("over " + std::to_string(max_pending) + " bytes of split messages left unfinished; link dropped");
        break;
      }
      case Kind::CONNECTION_STATE:
        switch (static_cast<GstWebRTCPeerConnectionState>(e.number)) {
          case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
            state = State::NEW;
            break;
          case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
            state = State::CONNECTING;
            break;
          case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
            state = State::CONNECTED;
            break;
          // Not a failure: ICE can recover from a disconnect, so the link stays in use until
          // webrtcbin reports FAILED.
          case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
            state = State::DISCONNECTED;
            break;
          case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
            state = State::FAILED;
            fail("connection failed");
            break;
          case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
            state = State::CLOSED;
            fail("connection closed");
            break;
        }
        break;
      case Kind::ICE_STATE:
        // Other ICE states are ignored here; the connection state covers the normal course.
        if (e.number == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) fail("ICE failed");
        break;
      case Kind::FAILURE:
        fail(e.text);
        break;
    }
  }

  void check_bus() override {
    if (!pipeline) return;
    GstBus* bus = gst_element_get_bus(pipeline);
    // gst_bus_pop_filtered discards the messages that don't match while it looks for errors, so
    // this loop also keeps the bus from filling up.
    while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
      GError* error = nullptr;
      gst_message_parse_error(m, &error, nullptr);
      fail(std::string("GStreamer error: ") + (error ? error->message : "unknown"));
      if (error) g_error_free(error);
      gst_message_unref(m);
    }
    gst_object_unref(bus);
  }

  void close() {
    if (closed) return;
    // Set first, so failures reported from now on are not logged. It also makes a repeated close,
    // such as the one from the destructor, do nothing.
    closed = true;
    if (!pipeline) return;
    // The channel closes are requested before the pipeline is retired, and the grace period gives
    // them time to go out.
    for (int i = 0; i < TRANSFER_CLASS_COUNT; ++i)
      if (channels[i] && open[i]) gst_webrtc_data_channel_close(channels[i]);
    open = {};
    std::vector<GstWebRTCDataChannel*> list(channels.begin(), channels.end());
    WebRtcRuntime::get().retire(link, pipeline, webrtc, std::move(list), CLOSE_GRACE_MS);
    // The runtime has these objects now. With the pointers cleared, usable() and check_bus() no
    // longer reach them.
    pipeline = nullptr;
    webrtc = nullptr;
    channels = {};
  }
};

WebRtcConnection::WebRtcConnection() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
// Destroying the Impl closes the link, so an explicit close() beforehand is optional.
WebRtcConnection::~WebRtcConnection() = default;

bool WebRtcConnection::initialize(const WebRtcConfiguration& config) { return impl_->initialize(config); }
bool WebRtcConnection::create_offer() {
  return impl_->usable("create_offer") && impl_->create("create-offer");
}
bool WebRtcConnection::set_local_description(const std::string& type, const std::string& sdp) {
  return impl_->set_local(type, sdp);
}
bool WebRtcConnection::set_remote_description(const std::string& type, const std::string& sdp) {
  return impl_->set_remote(type, sdp);
}
bool WebRtcConnection::add_ice_candidate(const std::string& mid, int index, const std::string& sdp) {
  return impl_->add_ice_candidate(mid, index, sdp);
}

WebRtcConnection::State WebRtcConnection::get_state() const {
  // Closing hides an earlier failure in this state, while has_failed() still reports it.
  if (impl_->closed) return State::CLOSED;
  if (impl_->failed) return State::FAILED;
  return impl_->state;
}
// A stronger condition than the CONNECTED state: the transport can be up before the channels have
// opened.
bool WebRtcConnection::is_link_open() const {
  return !impl_->closed && !impl_->failed && impl_->open[0] && impl_->open[1] && impl_->open[2];
}
bool WebRtcConnection::has_failed() const { return impl_->failed; }

bool WebRtcConnection::send(TransferClass channel, std::span<const uint8_t> message) {
  return impl_->send(channel, message);
}
// Each piece gives up PIECE_HEADER bytes of its frame to the header, so that much less is left for
// the payload. Raising the message limit past what the pieces can hold stops the build here.
static_assert(WebRtcConnection::MAX_MESSAGE_BYTES <=
                  MessageSplitter::MAX_PIECES * (CHANNEL_FRAME_LIMIT - MessageSplitter::PIECE_HEADER),
              "the largest message fits the splitter's pieces");
void WebRtcConnection::set_max_pending_bytes(size_t bytes) { impl_->max_pending = bytes; }
// Counts the bytes of the frames handed to the channels, which includes what the splitter adds.
// Dropped messages add nothing.
uint64_t WebRtcConnection::bytes_sent() const { return impl_->bytes_sent; }
// Hands out the live queue: handle() adds at the back, and the caller removes what it has read.
std::deque<WebRtcConnection::Received>& WebRtcConnection::received() { return impl_->received; }
void WebRtcConnection::close() { impl_->close(); }
// Without regular calls the posted events stay unhandled, so no channel counts as open and nothing
// is received.
void WebRtcConnection::poll() {
  WebRtcRuntime& runtime = WebRtcRuntime::get();
  if (runtime.available()) runtime.drain();
}

}  // namespace engine
