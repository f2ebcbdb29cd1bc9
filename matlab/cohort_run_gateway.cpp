// Host gateway of cohort_run: check the contract, create the panel with its fixed dimensions and
// the summary vector, simulate, and hand back the outputs the caller asked for.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "interface/cohort_binding.hpp"
#include "interface/cohort_outputs.hpp"
#include "matlab/mex_gateway.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"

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
  const std::vector<ArrayDescriptor> descriptors = mex::describe_inputs(nrhs, prhs);
  cohort::CohortInputs inputs;
  cohort::CohortOptions options;
  if (std::optional<ContractBreach> breach = cohort::bind_inputs(descriptors, nlhs, inputs, options, &warnings)) return breach;

  // By default the panel's dimensions are fixed whatever the call (callers rely on them); on
  // request it is exactly the packed N x 15 x T panel.
  const std::array<mwSize, 3> panel_dims =
      options.packed_panel ? std::array<mwSize, 3>{static_cast<mwSize>(inputs.n_agents), cohort::n_variables,
                                                   static_cast<mwSize>(inputs.n_periods)}
                           : std::array<mwSize, 3>{cohort::panel_agent_capacity, cohort::n_variables,
                                                   cohort::panel_period_capacity};
  const std::array<mwSize, 1> summary_dims{cohort::n_summary_sums};
  // Created uninitialised: the simulation writes all of the packed panel at its start, and only
  // the rest is zeroed here, instead of the host zeroing all 1.4 GB first.
  if (options.packed_panel) {
    plhs[0] = mex::create_uninitialised_real_double(panel_dims);
  } else {
    try {
      plhs[0] = mex::create_uninitialised_real_double(panel_dims);
    } catch (const OutOfMemory& e) {
      return cohort::full_panel_out_of_memory("failed to allocate", e.bytes, inputs);
    }
    // Octave hands the caller a copy of the output; without room for it the call would end in the
    // host's own allocation failure, with no word of the remedy.
    if (host_copies_outputs() && !host_can_hold(static_cast<std::size_t>(mxGetNumberOfElements(plhs[0])) * sizeof(double))) {
      mxDestroyArray(plhs[0]);
      plhs[0] = nullptr;
      return cohort::full_panel_out_of_memory("no room for the host's copy of", cohort::full_panel_bytes, inputs);
    }
  }
  const std::span<double> panel = mex::data_of(plhs[0]);
  std::array<double, cohort::n_summary_sums> unreturned_summary{};
  std::span<double> summary = unreturned_summary;
  if (mex::output_slots(nlhs) > 1) {
    plhs[1] = mex::create_real_double(summary_dims);
    summary = mex::data_of(plhs[1]);
  }
  const mex::HostInterrupt interrupt;
  const TeamSettings team{.threads = options.threads, .stop = interrupt.request()};
  cohort::run_cohort(inputs, panel, summary, team);
  cohort::clear_beyond_packed_panel(panel, inputs, team);
  return std::nullopt;
}

}  // namespace

LIFECYCLE_DEFINE_GATEWAY(lifecycle::cohort::module_name, body)
