// The parts of the system interface that both systems share: the lock on the standard streams.
#include "platform/system.hpp"

namespace platform {

std::unique_lock<std::recursive_mutex> hold_standard_streams() {
  // Never destroyed: threads may write diagnostics until the very end of the process.
  static auto* streams = new std::recursive_mutex;
  return std::unique_lock<std::recursive_mutex>(*streams);
}

}  // namespace platform
