#include "engine/net/net_log.h"

#include <cstdio>

namespace engine {

void net_log_warning(const std::string& line) { std::fprintf(stderr, "WARNING: %s\n", line.c_str()); }
void net_log_error(const std::string& line) { std::fprintf(stderr, "ERROR: %s\n", line.c_str()); }

}  // namespace engine
