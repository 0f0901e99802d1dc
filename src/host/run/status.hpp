// Exit statuses of the executable besides the program's own, the same from
// every host.
#pragma once

namespace host {

constexpr int kStatusUsage = 2;      // a bad host option or script
constexpr int kStatusFault = 3;      // the machine faulted
constexpr int kStatusTimeout = 124;  // --max-time passed

}  // namespace host
