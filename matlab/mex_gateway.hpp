// Host side of the gateways: turns the host's arrays into descriptors, creates real double outputs,
// hands the host's interrupt request to the computation and reports contract breaches and
// failures as host errors. Only gateway sources include this header; the kernels and the
// computation routines never see the host.
//
// A host error leaves the gateway non-locally, so it is raised only from mexFunction's own frame,
// after every C++ object of the call has been destroyed: the body runs inside run_guarded, which
// turns a breach or an exception into a plain Failure record.
#pragma once

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "interface/argument_reader.hpp"
#include "interface/call_failure.hpp"
#include "kernels/working_storage.hpp"
#include "mex.h"
#include "threads/worker_team.hpp"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX 1  // as MinGW's C++ library defines it, so that the two agree
#endif
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#elif defined(__ELF__)
// The hosts' interrupt states as weak references, null where the host exports none: a module that
// looked them up with dlsym would need the build machine's glibc release (dlsym@GLIBC_2.34 on
// Debian 12) to load.
extern "C" __attribute__((weak)) bool utIsInterruptPending();
extern "C" __attribute__((weak)) volatile std::sig_atomic_t octave_interrupt_state;
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32)
#define LIFECYCLE_MEX_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define LIFECYCLE_MEX_EXPORT __attribute__((visibility("default")))
#else
#define LIFECYCLE_MEX_EXPORT
#endif

namespace lifecycle::mex {

inline ArrayDescriptor describe(const mxArray* array) {
  ArrayDescriptor d;
  if (array == nullptr) return d;
  d.count = static_cast<std::int64_t>(mxGetNumberOfElements(array));
  const mwSize* dims = mxGetDimensions(array);
  d.dims.assign(dims, dims + mxGetNumberOfDimensions(array));
  const bool plain = !mxIsComplex(array) && !mxIsSparse(array);
  if (plain && mxIsDouble(array)) d.element = ElementClass::real_double;
  if (plain && mxIsInt32(array)) d.element = ElementClass::real_int32;
  // Only the arrays a module may read are asked for their data: the host cannot give a data
  // address for every class (Octave stops on a function handle).
  if (d.element != ElementClass::other) d.data = mxGetData(array);
  // Option names and values are short texts; longer ones cannot name an option anyway.
  char text[64];
  if (mxIsChar(array) && mxGetString(array, text, sizeof text) == 0) {
    d.element = ElementClass::text;
    d.text = text;
  }
  return d;
}

inline std::vector<ArrayDescriptor> describe_inputs(int nrhs, const mxArray* prhs[]) {
  std::vector<ArrayDescriptor> inputs(static_cast<std::size_t>(nrhs > 0 ? nrhs : 0));
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = describe(prhs[i]);
  return inputs;
}

// Creates an output of doubles with `create`. When the host has no memory for it, Octave throws
// (with a message that names the module again) and MATLAB may return null; either way the call
// fails with the output's size.
template <class Create>
mxArray* create_output(std::span<const mwSize> dims, Create create) {
  double bytes = sizeof(double);
  for (const mwSize d : dims) bytes *= static_cast<double>(d);
  mxArray* array = nullptr;
  try {
    array = create();
  } catch (...) {
    throw OutOfMemory(bytes);
  }
  if (array == nullptr) throw OutOfMemory(bytes);
  return array;
}

// A real double output with the given dimension vector, zero-filled by the host.
inline mxArray* create_real_double(std::span<const mwSize> dims) {
  return create_output(dims, [&] {
    return mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), mxDOUBLE_CLASS, mxREAL);
  });
}

// A real double output whose elements the host leaves as they are (Octave 7 and MATLAB R2015a on):
// the gateway writes every one. MATLAB declares the dimension vector non-const but does not
// change it.
inline mxArray* create_uninitialised_real_double(std::span<const mwSize> dims) {
  return create_output(dims, [&] {
    return mxCreateUninitNumericArray(static_cast<mwSize>(dims.size()), const_cast<mwSize*>(dims.data()),
                                      mxDOUBLE_CLASS, mxREAL);
  });
}

inline std::span<double> data_of(mxArray* array) {
  return {static_cast<double*>(mxGetData(array)), static_cast<std::size_t>(mxGetNumberOfElements(array))};
}

#if !defined(__ELF__)
// The address of a symbol some module of the host process exports, or null.
inline void* find_host_symbol(const char* name) {
#if defined(_WIN32)
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return nullptr;
  for (DWORD k = 0; k < bytes / sizeof(HMODULE) && k < 1024; ++k)
    if (FARPROC symbol = GetProcAddress(modules[k], name)) return reinterpret_cast<void*>(symbol);
  return nullptr;
#else
  return dlsym(RTLD_DEFAULT, name);
#endif
}
#endif

// The host's interrupt request (Ctrl-C), found at run time so that a module links to neither
// host: MATLAB's utIsInterruptPending() from libut, or Octave's octave_interrupt_state, which is
// positive while an interrupt waits to be handled. Asked on the gateway's thread only.
class HostInterrupt {
 public:
#if defined(__ELF__)
  HostInterrupt() : matlab_pending_(&utIsInterruptPending), octave_state_(&octave_interrupt_state) {}
#else
  HostInterrupt()
      : matlab_pending_(reinterpret_cast<bool (*)()>(find_host_symbol("utIsInterruptPending"))),
        octave_state_(static_cast<const volatile std::sig_atomic_t*>(find_host_symbol("octave_interrupt_state"))) {}
#endif

  StopRequest request() const { return {&HostInterrupt::pending, this}; }

 private:
  static bool pending(const void* context) {
    const auto* self = static_cast<const HostInterrupt*>(context);
    if (self->matlab_pending_ != nullptr) return self->matlab_pending_();
    return self->octave_state_ != nullptr && *self->octave_state_ > 0;
  }

  bool (*matlab_pending_)();
  const volatile std::sig_atomic_t* octave_state_;
};

using Failure = CallFailure;

// The warnings of a call, kept in plain storage so that mexFunction can issue them from its own
// frame (a warning the user turned into an error leaves the gateway non-locally).
struct Warnings {
  static constexpr int capacity = 8;
  int count = 0;
  Failure items[capacity];
};

inline void record(Warnings& warnings, const std::vector<ContractBreach>& found) {
  for (const ContractBreach& w : found) {
    if (warnings.count == Warnings::capacity) break;
    record(warnings.items[warnings.count++], w.identifier.c_str(), w.message.c_str());
  }
}

// Runs a gateway body that takes the call's warning list and returns
// std::optional<ContractBreach>. Returns true on success, with the warnings in `warnings`;
// otherwise fills failure. No exception leaves this function. Octave puts the module's name in
// front of every message, and MATLAB names the module above it, so messages leave it out.
template <class Body>
bool run_guarded(const char* module, Failure& failure, Warnings& warnings, Body&& body) noexcept {
  try {
    std::vector<ContractBreach> found;
    if (std::optional<ContractBreach> breach = body(found)) {
      record(failure, breach->identifier.c_str(), breach->message.c_str());
      return false;
    }
    record(warnings, found);
    return true;
  } catch (...) {
    record_current_exception(module, failure);
  }
  return false;
}

}  // namespace lifecycle::mex

// Defines the module's exported gateway around a body
//   std::optional<ContractBreach> body(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
//                                      std::vector<ContractBreach>& warnings).
#define LIFECYCLE_DEFINE_GATEWAY(module_name, body)                                                  \
  extern "C" LIFECYCLE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,             \
                                                   const mxArray* prhs[]) {                          \
    /* The threads parked between calls end when the host unloads the module ('clear'). */          \
    mexAtExit(lifecycle::shut_down_parked_threads);                                                  \
    lifecycle::mex::Failure failure;                                                                 \
    lifecycle::mex::Warnings warnings;                                                               \
    if (!lifecycle::mex::run_guarded(module_name, failure, warnings,                                 \
                                     [&](std::vector<lifecycle::ContractBreach>& found) {            \
                                       return body(nlhs, plhs, nrhs, prhs, found);                   \
                                     }))                                                             \
      mexErrMsgIdAndTxt(failure.identifier, "%s", failure.message);                                  \
    for (int k = 0; k < warnings.count; ++k)                                                         \
      mexWarnMsgIdAndTxt(warnings.items[k].identifier, "%s", warnings.items[k].message);             \
  }
