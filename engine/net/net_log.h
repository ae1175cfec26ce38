#pragma once

#include <string>

namespace engine {

// The network layer's log lines. One place, so they follow the engine's log.
void net_log_warning(const std::string& line);
void net_log_error(const std::string& line);

}  // namespace engine
