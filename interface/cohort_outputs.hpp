// cohort_run's call as every host runs it: its outputs, and the breach of a full panel that does
// not fit, with the remedy (the packed panel is exactly N x 15 x T).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interface/argument_reader.hpp"
#include "interface/cohort_binding.hpp"
#include "kernels/working_storage.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle::cohort {

inline constexpr double full_panel_bytes =
    static_cast<double>(panel_agent_capacity * n_variables * panel_period_capacity *
                        static_cast<std::int64_t>(sizeof(double)));

// Out of memory for output 1 at its fixed size: `what` ("failed to allocate") `bytes`.
inline ContractBreach full_panel_out_of_memory(const char* what, double bytes, const CohortInputs& in) {
  const auto whole = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", x);
    return std::string(text);
  };
  const double packed_bytes = static_cast<double>(in.n_agents) * n_variables * in.n_periods * sizeof(double);
  return {std::string(module_name) + ":outOfMemory",
          "not enough memory: " + std::string(what) + " " + whole(bytes) + " bytes for output 1 at its fixed " +
              std::to_string(panel_agent_capacity) + " x " + std::to_string(n_variables) + " x " +
              std::to_string(panel_period_capacity) + " size; 'Panel', 'packed' returns it as N x 15 x T = " +
              std::to_string(in.n_agents) + " x " + std::to_string(n_variables) + " x " +
              std::to_string(in.n_periods) + " (" + whole(packed_bytes) + " bytes)"};
}

// A call of cohort_run as every host runs it: binds the inputs; creates output 1 with
// create_panel(dims, packed, panel) (a host array of those dimensions whose elements may be left
// as they are: the simulation writes all of the packed panel and the rest is cleared here; it
// sets `panel` to its data, or returns a breach of its own) and, when asked for, output 2 with
// create_summary(); simulates with `stop` asked between periods. Out of memory for the full
// panel names the remedy.
template <class CreatePanel, class CreateSummary>
std::optional<ContractBreach> run_cohort_call(std::span<const ArrayDescriptor> descriptors, int requested,
                                              std::vector<ContractBreach>& warnings, StopRequest stop,
                                              CreatePanel create_panel, CreateSummary create_summary) {
  CohortInputs inputs;
  CohortOptions options;
  if (std::optional<ContractBreach> breach = bind_inputs(descriptors, requested, inputs, options, &warnings))
    return breach;
  // By default the panel's dimensions are fixed whatever the call (callers rely on them); on
  // request it is exactly the packed N x 15 x T panel.
  const std::array<std::int64_t, 3> dims =
      options.packed_panel ? std::array<std::int64_t, 3>{inputs.n_agents, n_variables, inputs.n_periods}
                           : std::array<std::int64_t, 3>{panel_agent_capacity, n_variables, panel_period_capacity};
  std::span<double> panel;
  try {
    if (std::optional<ContractBreach> breach = create_panel(dims, options.packed_panel, inputs, panel)) return breach;
  } catch (const OutOfMemory& e) {
    if (!options.packed_panel) return full_panel_out_of_memory("failed to allocate", e.bytes, inputs);
    throw;
  }
  std::array<double, n_summary_sums> unreturned_summary{};
  std::span<double> summary = unreturned_summary;
  if (requested > 1) summary = create_summary();
  const TeamSettings team{.threads = options.threads, .stop = stop};
  run_cohort(inputs, panel, summary, team);
  clear_beyond_packed_panel(panel, inputs, team);
  return std::nullopt;
}

}  // namespace lifecycle::cohort
