// Host gateway of cohort_run: the panel and the summary as host arrays, and the host's copy of
// the full panel checked for room before anything runs.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "interface/cohort_outputs.hpp"
#include "matlab/mex_gateway.hpp"

namespace {

// Whether the host copies an output on return: Octave does, MATLAB hands the array itself back.
bool host_copies_outputs() {
#if defined(__ELF__)
  return &octave_interrupt_state != nullptr;
#else
  return lifecycle::mex::find_host_symbol("octave_interrupt_state") != nullptr;
#endif
}

// Whether `bytes` more could be allocated now: asked for and given back untouched, which costs an
// address-space reservation and no page of memory.
bool host_can_hold(std::size_t bytes) {
  void* volatile probe = std::malloc(bytes);
  const bool held = probe != nullptr;
  std::free(probe);
  return held;
}

std::optional<lifecycle::ContractBreach> body(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                                              std::vector<lifecycle::ContractBreach>& warnings) {
  using namespace lifecycle;
  // Created uninitialised: the simulation writes all of the packed panel at its start, and only
  // the rest is zeroed, instead of the host zeroing all 1.4 GB first.
  const auto create_panel = [&](const std::array<std::int64_t, 3>& dims, bool packed, const cohort::CohortInputs& in,
                                std::span<double>& panel) -> std::optional<ContractBreach> {
    const std::array<mwSize, 3> host_dims{static_cast<mwSize>(dims[0]), static_cast<mwSize>(dims[1]),
                                          static_cast<mwSize>(dims[2])};
    plhs[0] = mex::create_uninitialised_real_double(host_dims);
    // Octave hands the caller a copy of the output; without room for a copy of the full panel
    // the call would end in the host's own allocation failure, with no word of the remedy.
    if (!packed && host_copies_outputs() &&
        !host_can_hold(static_cast<std::size_t>(mxGetNumberOfElements(plhs[0])) * sizeof(double))) {
      mxDestroyArray(plhs[0]);
      plhs[0] = nullptr;
      return cohort::full_panel_out_of_memory("no room for the host's copy of", cohort::full_panel_bytes, in);
    }
    panel = mex::data_of(plhs[0]);
    return std::nullopt;
  };
  const auto create_summary = [&] {
    const std::array<mwSize, 1> summary_dims{cohort::n_summary_sums};
    plhs[1] = mex::create_real_double(summary_dims);
    return mex::data_of(plhs[1]);
  };
  const mex::HostInterrupt interrupt;
  return cohort::run_cohort_call(mex::describe_inputs(nrhs, prhs), nlhs, warnings, interrupt.request(), create_panel,
                                 create_summary);
}

}  // namespace

LIFECYCLE_DEFINE_GATEWAY(lifecycle::cohort::module_name, body)
