// How a long-lived output (the trace, the recording) says that a write
// failed: at once, in one line, while the game goes on.
#pragma once

#include <functional>
#include <string>

namespace host {

using OutputErrorReport = std::function<void(const std::string& message)>;

}  // namespace host
