// cohort_run's outputs as every host reports them: the breach of a full panel that does not fit,
// with the remedy (the packed panel is exactly N x 15 x T).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "interface/argument_reader.hpp"
#include "interface/cohort_binding.hpp"
#include "simulator/panel.hpp"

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

}  // namespace lifecycle::cohort
