// The far side of the cross-process WebRTC test: one mesh with one link,
// signalled over stdin/stdout, echoing every message on the class it came on.
// Exits 0 once the other side has gone, 2 on time-out.

#include <csignal>
#include <cstdlib>

#include "engine/net/webrtc_mesh.h"
#include "tests/engine/net/pipe_signalling.h"
#include "tests/support/rtc_signalling.h"

using namespace engine;

// Takes its own peer id and the other side's id as its two arguments. Exits 3 on a wrong argument
// count and 4 when the connection cannot be initialized.
int main(int argc, char** argv) {
  if (argc != 3) return 3;
  // Without this, writing to a pipe whose reader has exited would kill the process; ignored, the
  // write fails and send() returns false.
  std::signal(SIGPIPE, SIG_IGN);
  const int32_t own = std::atoi(argv[1]), other = std::atoi(argv[2]);
  test::PipeSignalling pipe(0, 1);
  WebRtcMesh mesh(own);
  auto connection = std::make_shared<WebRtcConnection>();
  if (!connection->initialize(test::loopback_rtc_configuration())) return 4;
  WebRtcConnection* c = connection.get();
  c->on_description_created = [&](const std::string& type, const std::string& sdp) {
    c->set_local_description(type, sdp);
    pipe.send({type, 0, "", sdp});
  };
  c->on_candidate_created = [&](const std::string& mid, int index, const std::string& sdp) {
    pipe.send({"candidate", index, mid, sdp});
  };
  mesh.add_peer(connection, other);
  // The larger id makes the offer, so two distinct ids never both offer: started as 2 against 1
  // this side offers, as 1 against 2 it waits for one.
  if (own > other) c->create_offer();

  bool was_connected = false;
  std::vector<NetEvent> events;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    while (auto s = pipe.receive()) {
      if (s->kind == "candidate")
        c->add_ice_candidate(s->mid, s->index, s->sdp);
      else
        c->set_remote_description(s->kind, s->sdp);
    }
    events.clear();
    mesh.poll(events);
    for (NetEvent& e : events) {
      if (e.kind == NetEvent::Kind::CONNECTED) was_connected = true;
      if (e.kind == NetEvent::Kind::PACKET) mesh.send(e.peer, e.channel, e.data);
      // A disconnect before any connect does not count as success; the loop then runs on to the
      // deadline.
      if (e.kind == NetEvent::Kind::DISCONNECTED && was_connected) return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 2;
}
