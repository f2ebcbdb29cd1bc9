// How a call that did not finish is reported by every host: the identifier "module:reason" and
// the message for an interrupt, memory that could not be allocated, or an unexpected failure. Kept
// in fixed storage, so that reporting memory exhaustion needs no memory.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

#include "kernels/working_storage.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle {

struct CallFailure {
  char identifier[128] = "";
  char message[1024] = "";
};

inline void record(CallFailure& failure, const char* identifier, const char* message) noexcept {
  std::snprintf(failure.identifier, sizeof failure.identifier, "%s", identifier);
  std::snprintf(failure.message, sizeof failure.message, "%s", message);
}

// Records the exception being handled as the failure of a call of `module`. Call it only inside
// a catch block.
inline void record_current_exception(const char* module, CallFailure& failure) noexcept {
  const auto reason = [&](const char* r) {
    std::snprintf(failure.identifier, sizeof failure.identifier, "%s:%s", module, r);
  };
  try {
    throw;
  } catch (const CallStopped&) {
    reason("interrupted");
    std::snprintf(failure.message, sizeof failure.message, "%s",
                  "interrupted (Ctrl-C) before the call finished; no outputs are returned");
  } catch (const OutOfMemory& e) {
    reason("outOfMemory");
    std::snprintf(failure.message, sizeof failure.message, "not enough memory: failed to allocate %.0f bytes",
                  e.bytes);
  } catch (const std::bad_alloc&) {
    reason("outOfMemory");
    std::snprintf(failure.message, sizeof failure.message, "%s",
                  "not enough memory for the working storage of this call");
  } catch (const std::exception& e) {
    reason("internal");
    std::snprintf(failure.message, sizeof failure.message, "%s", e.what());
  } catch (...) {
    reason("internal");
    std::snprintf(failure.message, sizeof failure.message, "%s", "unexpected failure");
  }
}

}  // namespace lifecycle
