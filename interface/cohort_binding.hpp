// cohort_run as the hosts see it: its name, its counts of inputs and outputs, its options and the
// binder that checks a call against its interface table.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "interface/argument_reader.hpp"
#include "interface/cohort_interface.hpp"
#include "simulator/cohort_inputs.hpp"

namespace lifecycle::cohort {

inline constexpr const char* module_name = "cohort_run";
inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;
static_assert(interface_table.name == module_name);

// The options of a call: 'Threads', n (the threads run_cohort may use) and 'Panel', 'full' or
// 'packed' (output 1 at its fixed size or exactly N x 15 x T).
struct CohortOptions {
  std::int64_t threads = 1;
  bool packed_panel = false;
};

// Binds the host's inputs to named fields through the interface table and checks the caller's
// contract up front: counts, classes, the panel's capacity, ascending grids and that every array
// holds every element the call will read, given N, T, L, W, S, q and the stages that run. The
// inputs the table marks unread are never looked at. Name-value options may follow the table.
// Warnings of a call that passed go to `warnings` when given.
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          CohortInputs& in, CohortOptions& options,
                                          std::vector<ContractBreach>* warnings = nullptr);

}  // namespace lifecycle::cohort
