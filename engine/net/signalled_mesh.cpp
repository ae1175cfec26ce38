/*
 * Reads the STUN server out of the lobby's ICE configuration and tells whether a pinned address is
 * loopback.
 */
#include "engine/net/signalled_mesh.h"

#include <arpa/inet.h>

#include "engine/net/net_log.h"

namespace engine {

bool WebRtcConfiguration::read_ice_servers(const Variant& config) {
  const Dictionary* root = config.dictionary_ptr();
  const Variant* servers = root ? root->find("iceServers") : nullptr;
  if (!servers || !servers->array_ptr()) {
    net_log_warning("WebRTC: ICE configuration without an \"iceServers\" list");
    return false;
  }
  std::string stun;
  for (const Variant& server : *servers->array_ptr()) {
    const Dictionary* entry = server.dictionary_ptr();
    const Variant* urls = entry ? entry->find("urls") : nullptr;
    if (!urls) continue;
    // "urls" may be a single string or a list; both go through the same loop.
    Array list = urls->is(VariantType::STRING) ? Array{*urls} : urls->as_array();
    for (const Variant& url : list) {
      const std::string text = url.as_string();
      if (text.rfind("stun:", 0) == 0 && stun.empty())
        stun = text;
      else
        net_log_warning("WebRTC: ICE server entry skipped (one STUN server, no TURN)");
    }
  }
  // Assigned only at the end: a valid list without a STUN entry clears an earlier URL.
  stun_url = stun;
  return true;
}

bool WebRtcConfiguration::is_loopback_pinned() const {
  in_addr v4{};
  // In host order the first octet is the top byte, so all of 127.x.x.x matches. Text that is no
  // address fails both parses and gives false.
  if (inet_pton(AF_INET, pinned_address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, pinned_address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace engine
