// What a Result<> says, for a test's EXPECT_EQ: "" for success, otherwise
// its error's line, so that a failure prints the reason.
#pragma once

#include <string>

#include "host/common/result.hpp"

namespace porutanga_test {

inline std::string failure(const host::Result<>& result) {
  return result ? std::string() : result.error().message;
}

}  // namespace porutanga_test
