#pragma once
// The text of a caught error for a log line; errors of no standard type have none of their own.
#include <exception>
#include <string>

namespace ravelin {

inline std::string message_of(const std::exception_ptr& error,
                              const char* unknown = "unknown error") {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return unknown;
  }
}

}  // namespace ravelin
