// The inputs of cohort_run as named fields, and the small accessors through which the stage code
// reads them. Periods and table columns are numbered from 1, as the driver numbers them (period t,
// window column k, retired column r); agents and grid positions (housing index, asset node) are
// 0-based positions. Every offset is 64-bit.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernels/interpolation.hpp"

namespace lifecycle::cohort {

// A policy table: one block over the first Axes state axes (assets, average earnings and, for a
// full table, log earnings) per housing index and column, blocks ordered housing index fastest.
template <int Axes>
class PolicyTable {
 public:
  PolicyTable() = default;
  PolicyTable(std::span<const double> data, std::int64_t block_size, std::int64_t n_housing)
      : data_(data), block_size_(block_size), n_housing_(n_housing) {}

  // The block of housing index j (0-based) in column p (from 1).
  std::span<const double> block(std::int64_t j, std::int64_t p) const {
    return data_.subspan(static_cast<std::size_t>(((p - 1) * n_housing_ + j) * block_size_),
                         static_cast<std::size_t>(block_size_));
  }

 private:
  std::span<const double> data_;
  std::int64_t block_size_ = 0;
  std::int64_t n_housing_ = 0;
};

// nA x nE x nL blocks, read by trilinear interpolation over (assets, average earnings, log earnings).
using FullTable = PolicyTable<3>;
// nA x nE blocks, read by bilinear interpolation over (assets, average earnings).
using ReducedTable = PolicyTable<2>;

// A column-major matrix whose columns are numbered from 1 (period, window or retired column) and
// whose rows are 0-based positions (grid point, agent).
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::span<const double> data, std::int64_t rows) : data_(data), rows_(rows) {}
  std::span<const double> column(std::int64_t p) const {
    return data_.subspan(static_cast<std::size_t>((p - 1) * rows_), static_cast<std::size_t>(rows_));
  }
  double at(std::int64_t row, std::int64_t p) const { return data_[static_cast<std::size_t>((p - 1) * rows_ + row)]; }

 private:
  std::span<const double> data_;
  std::int64_t rows_ = 0;
};

// A schedule over a grid: one column per period, window column or retired column.
using Schedule = Matrix;
// One uniform draw per agent (row) and period (column).
using DrawMatrix = Matrix;

// One value per period.
class PeriodVector {
 public:
  PeriodVector() = default;
  explicit PeriodVector(std::span<const double> data) : data_(data) {}
  double at(std::int64_t t) const { return data_[static_cast<std::size_t>(t - 1)]; }

 private:
  std::span<const double> data_;
};

// Variants of an input by shock state: [0] for shock state 0.0, [1] for shock state 1.0.
template <class T>
using ByShockState = std::array<T, 2>;

struct CohortInputs {
  // Sizes and stage boundaries.
  std::int64_t n_agents = 0;            // N
  std::int64_t n_periods = 0;           // T
  std::int64_t retirement_period = 0;   // L
  std::int64_t final_column = 0;        // q: retired column read in period T
  std::int64_t window_length = 0;       // W: the window is periods L - W + 1 .. L
  std::int64_t late_drift_periods = 0;  // S: periods up to L with the late earnings drift
  std::int64_t n_log_earnings = 0;      // nL
  std::int64_t n_assets = 0;            // nA
  std::int64_t n_average_earnings = 0;  // nE
  std::int64_t n_housing = 0;           // nH

  // Budget and bounds.
  double asset_upper_bound = 0.0;
  double gross_return = 0.0;
  double asset_lower_bound = 0.0;
  double moving_cost = 0.0;
  PeriodVector outlay;
  PeriodVector survival_probability;
  DrawMatrix survival_draw;

  // Grids.
  std::span<const double> asset_grid;
  std::span<const double> average_earnings_grid;
  ByShockState<std::span<const double>> log_earnings_grid;
  std::span<const double> housing_grid;
  // How every lookup searches these grids; both searches give the same brackets.
  GridSearch grid_search = GridSearch::block_count;

  // Starting state.
  double start_non_working_share = 0.0;
  double start_shock_probability = 0.0;
  std::span<const double> start_asset_weights_working;
  std::span<const double> start_asset_weights_other;
  std::span<const double> start_housing_weights_working;
  std::span<const double> start_housing_weights_other;
  std::span<const double> start_asset_draw;
  std::span<const double> start_log_earnings;
  std::span<const double> start_status_draw;
  std::span<const double> start_housing_draw;
  std::span<const double> start_shock_draw;

  // Earnings process.
  double early_drift_working = 0.0;
  double late_drift_working = 0.0;
  double early_drift_other = 0.0;
  double late_drift_other = 0.0;
  double shock_shift = 0.0;
  double log_earnings_lower_bound = 0.0;
  double log_earnings_upper_bound = 0.0;
  DrawMatrix log_earnings_innovation;
  DrawMatrix shock_draw;
  PeriodVector shock_exit_probability;
  PeriodVector shock_entry_probability;

  // Working agents.
  ByShockState<Schedule> net_earnings_schedule;
  ByShockState<FullTable> asset_policy_working;
  ByShockState<FullTable> housing_policy_working;
  ByShockState<FullTable> take_up_working;
  ByShockState<Schedule> tier1_amount_working;
  ByShockState<Schedule> tier2_amount_working;
  ByShockState<FullTable> continuation_choice;
  ByShockState<PeriodVector> forced_exit_probability;
  DrawMatrix forced_exit_draw;
  PeriodVector working_income_limit;

  // Non-working agents.
  Matrix non_labour_income;  // L x 2: the two components of period t in row t
  PeriodVector transfer_eligibility;
  PeriodVector tier1_amount_non_working;
  PeriodVector tier2_amount_non_working;
  ByShockState<FullTable> asset_policy_non_working;
  ByShockState<FullTable> housing_policy_non_working;
  ByShockState<FullTable> take_up_non_working;
  ByShockState<FullTable> stay_out_choice;
  ByShockState<PeriodVector> return_probability;
  DrawMatrix return_draw;

  // The pre-retirement window: newly non-working agents (and, at the retirement period, every
  // non-working agent through the shock-state-0 tables) and working agents' exits.
  ByShockState<FullTable> asset_policy_window;
  ByShockState<FullTable> housing_policy_window;
  ByShockState<FullTable> take_up_window;
  ByShockState<FullTable> exit_choice;
  ByShockState<FullTable> application_choice;
  ByShockState<double> award_probability{};
  DrawMatrix award_draw;
  double earnings_change_threshold = 0.0;

  // Early retirees (window columns).
  Schedule net_pension_early_retired;
  Schedule gross_pension_early_retired;
  Schedule transfer_amount_early_retired;
  ReducedTable asset_policy_early_retired;
  ReducedTable housing_policy_early_retired;
  ReducedTable take_up_early_retired;

  // Retired agents (retired columns; column q in period T).
  Schedule net_pension_retired;
  Schedule gross_pension_retired;
  Schedule transfer_amount_retired;
  ReducedTable asset_policy_retired;
  ReducedTable housing_policy_retired;
  ReducedTable take_up_retired;
  PeriodVector pension_income_limit;

  // The transfer.
  PeriodVector tier1_asset_limit;
  double tier2_asset_limit = 0.0;
};

}  // namespace lifecycle::cohort
