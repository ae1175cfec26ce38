#include "engine/net/net_log.h"

#include "engine/core/log.h"

namespace engine {

void net_log_warning(const std::string& line) { log_line(LogLevel::Warning, line); }
void net_log_error(const std::string& line) { log_line(LogLevel::Error, line); }

}  // namespace engine
