// Calls of the C interface built from the test fixtures: a period problem or a cohort as the
// input list of a module, every input set by its table name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interface/solver_modules.hpp"
#include "lifecycle_core.h"
#include "tests/support/simulator_fixture.hpp"
#include "tests/support/solver_fixtures.hpp"

namespace lifecycle::capi_test {

// A module's input list and the storage it points at.
struct ModuleCall {
  std::string module;
  std::vector<std::vector<double>> reals;
  std::vector<std::vector<std::int32_t>> counts;
  std::vector<std::vector<std::int64_t>> dims;
  std::vector<lifecycle_array> inputs;
};

// The period problem and regions as the input list of the solver of `table`; thresholds are the
// regions' ends, an unread input is empty.
template <const auto& table>
ModuleCall solver_call(const test_support::ProblemData& d, const TransferRegions& r) {
  const PeriodProblem& p = d.problem;
  const std::map<std::string_view, std::vector<double>> reals = {
      {"continuation", d.continuation}, {"asset_grid", d.asset_grid}, {"choice_grid", d.choice_grid},
      {"housing_grid", d.housing_grid}, {"bracket_weight", d.bracket_weight}, {"income", {p.income}},
      {"gross_return", {p.gross_return}}, {"outlay", {p.outlay}}, {"moving_cost", {p.moving_cost}},
      {"sigma", {p.sigma}}, {"log_consumption_scale", {p.log_consumption_scale}},
      {"utility_scale", {p.utility_scale}}, {"alpha", {p.alpha}}, {"housing_shift", {p.housing_shift}},
      {"transfer", {r.transfer}}, {"band_transfer", {r.band_transfer}},
      {"log_transfer_factor", {r.log_transfer_factor}}};
  const std::map<std::string_view, std::vector<std::int32_t>> counts = {
      {"n_asset", {static_cast<std::int32_t>(p.n_asset)}}, {"n_choice", {static_cast<std::int32_t>(p.n_choice)}},
      {"n_housing", {static_cast<std::int32_t>(p.n_housing)}}, {"bracket_index", d.bracket_index},
      {"threshold", {static_cast<std::int32_t>(r.lower_end)}},
      {"threshold_low", {static_cast<std::int32_t>(r.lower_end)}},
      {"threshold_high", {static_cast<std::int32_t>(r.band_end)}}};
  ModuleCall c{std::string(table.name), {}, {}, {}, {}};
  c.reals.reserve(table.inputs.size());
  c.counts.reserve(table.inputs.size());
  for (const SolverInput& input : table.inputs) {
    lifecycle_array a{LIFECYCLE_DOUBLE, 0, nullptr, 0, nullptr};
    if (input.value_class == host_interface::ValueClass::int32) {
      c.counts.push_back(counts.at(input.name));
      a = {LIFECYCLE_INT32, static_cast<std::int64_t>(c.counts.back().size()), c.counts.back().data(), 0, nullptr};
    } else if (input.read) {
      c.reals.push_back(reals.at(input.name));
      a = {LIFECYCLE_DOUBLE, static_cast<std::int64_t>(c.reals.back().size()), c.reals.back().data(), 0, nullptr};
    }
    c.inputs.push_back(a);
  }
  c.dims.push_back({p.n_asset, p.n_housing});
  c.inputs[0].ndims = 2;
  c.inputs[0].dims = c.dims.back().data();
  return c;
}

// A cohort fixture's input list; the arrays stay in `call`.
inline ModuleCall cohort_call(const test_support::CohortCall& call) {
  ModuleCall c{"cohort_run", {}, {}, {}, {}};
  for (const ArrayDescriptor& d : call.descriptors())
    c.inputs.push_back({d.element == ElementClass::real_int32 ? LIFECYCLE_INT32 : LIFECYCLE_DOUBLE, d.count, d.data,
                        0, nullptr});
  return c;
}

}  // namespace lifecycle::capi_test
