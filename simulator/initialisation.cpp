// Period 1 of the panel: every agent's starting state from the caller's pre-drawn uniforms.
// (docs/cohort_run.md, "The starting state").
#include <algorithm>
#include <vector>

#include "kernels/interpolation.hpp"
#include "simulator/blocks.hpp"

namespace lifecycle::cohort {
namespace {

// The category a uniform draw selects from cumulative weights: the first whose cumulative weight
// exceeds the draw, the last one when none does (weights need not add up to 1, and weights of
// either sign, which the binder refuses but a direct caller may pass, make the sums not ascending,
// so they are scanned rather than bisected).
// (docs/cohort_run.md, "The starting state").
std::int64_t drawn_category(std::span<const double> cumulative, double draw) {
  return std::min(scan_bracket(cumulative, draw), static_cast<std::int64_t>(cumulative.size()) - 1);
}

std::vector<double> cumulative(std::span<const double> weights) {
  std::vector<double> sums(weights.size());
  cumulative_sum(weights, sums);
  return sums;
}

}  // namespace

void initialise_panel(const CohortInputs& in, PanelView panel, std::span<double> summary) {
  const std::vector<double> assets_working = cumulative(in.start_asset_weights_working);
  const std::vector<double> assets_other = cumulative(in.start_asset_weights_other);
  const std::vector<double> housing_working = cumulative(in.start_housing_weights_working);
  const std::vector<double> housing_other = cumulative(in.start_housing_weights_other);

  for (std::int64_t i = 0; i < in.n_agents; ++i) {
    const auto at = [&](Variable v) -> double& { return panel(v, i, 1); };
    at(Variable::agent_number) = static_cast<double>(i + 1);
    at(Variable::average_earnings) = 100.0;
    const double status = in.start_non_working_share >= in.start_status_draw[i] ? non_working : working;
    at(Variable::status) = status;
    const bool starts_working = status == working;
    at(Variable::assets) =
        in.asset_grid[drawn_category(starts_working ? assets_working : assets_other, in.start_asset_draw[i])];
    at(Variable::housing) =
        in.housing_grid[drawn_category(starts_working ? housing_working : housing_other, in.start_housing_draw[i])];
    const double shock = in.start_shock_probability >= in.start_shock_draw[i] ? 1.0 : 0.0;
    at(Variable::shock_state) = shock;
    at(Variable::log_earnings) = in.start_log_earnings[i];
    // Starting in shock state 1 lowers log earnings by the same shift as entering it later.
    if (shock == 1.0) at(Variable::log_earnings) = at(Variable::log_earnings) - in.shock_shift;
    at(Variable::alive) = 1.0;
    at(Variable::stays_out) = 0.0;
  }
  std::fill(summary.begin(), summary.end(), 0.0);
}

}  // namespace lifecycle::cohort
