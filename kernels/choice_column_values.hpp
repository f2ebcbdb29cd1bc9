// The period solvers' inner loop, written once over exact_pow's lane types: the flow
// utilities of one column (one state, one next housing state), and the choice values a slice
// builds from them with its continuation, folded into its running maxima over next housing. Each
// value is rounded exactly as the point-by-point rule writes it; only the order in which points
// are worked on changes, and how many slices one column's utilities serve.
//
// Instantiated by the per-instruction-set sources (isa_*.cpp) and, with std::pow for the powers,
// by utility.cpp, each with its own lane type in an unnamed namespace (see exact_pow_lanes.hpp).
// The structs are plain data so that those sources see no library templates.
#pragma once

#include <bit>
#include <cstdint>

#include "kernels/exact_pow_lanes.hpp"

namespace lifecycle {

// What every column of a group of slices with the same per-slice scalars shares.
struct ColumnConstants {
  const double* choice_grid = nullptr;  // n_choice, ascending
  std::int64_t n_choice = 0;
  // Points [0, lower_end) offer the transfer option against the no-transfer option, points
  // [lower_end, band_end) have the no-transfer cash plus band_transfer, the points from band_end
  // on the no-transfer cash (docs/period_solve_tiered.md, "The three regions").
  std::int64_t lower_end = 0;
  std::int64_t band_end = 0;
  double band_transfer = 0.0;
  // The column affordability test looks at the transfer cash (docs/period_solve_screen.md, "The
  // column affordability test").
  bool affordability_on_transfer_cash = false;
  // Consumption strictly below the floor is infeasible, and every infeasible choice is worth the
  // floor utility (docs/period_solve_plain.md, "Feasibility, the consumption floor and the floor utility").
  double consumption_floor = 0.0;
  double floor_utility = 0.0;
  // Flow utility ((c k f)^a H s)^e / e, H the housing term of the current housing state.
  double consumption_scale = 0.0;  // k
  double transfer_factor = 0.0;    // f of the transfer option; 1 for the no-transfer option
  double alpha = 0.0;              // a
  double utility_scale = 0.0;      // s
  double exponent = 0.0;           // e = 1 - sigma
};

// A state's cash in the column of one next housing state.
struct ColumnCash {
  double cash = 0.0;           // no-transfer cash on hand
  double transfer_cash = 0.0;  // cash on hand with the transfer
  double housing_power = 0.0;  // H = (h + d)^(1 - a) of the current housing state
};

// The flow utilities of one column: everything in its choice values but the continuation, so
// that slices with the same constants and cash share them. Point S of a region's feasible run is
// worth (utility[S] + lower[S]) + weighted_difference[S], and the points of the region from
// feasible_end on the floor utility. A column that fails the column affordability test has every
// feasible_end at its region's first point (docs/period_solve_plain.md, "The column affordability test").
struct ColumnUtilities {
  double* utility = nullptr;  // n_choice; at a lower-region point, of the option taken
  double* decline = nullptr;  // lower_end; 1.0 where the no-transfer option of a lower-region point is taken
  std::int64_t feasible_end[3] = {};  // per region: lower region, band, rest
  double* scratch = nullptr;          // n_choice doubles for the kernel
};

// A slice's part of a state's column: its continuation in the next housing state.
struct ChoiceColumn {
  // Choice point S is worth (u + lower[S]) + weighted_difference[S], u its flow utility.
  const double* lower = nullptr;
  const double* weighted_difference = nullptr;
  double housing_choice = 0.0;  // the next housing value the column stands for
  bool first = false;           // the state's first column: it sets the maxima instead of competing
};

// Per choice point, over the columns folded so far: the first maximum (a later column must be
// strictly greater, so a NaN never replaces the best, and a NaN in the first column stays), the
// housing value of its column and its decline flag (1.0 where the no-transfer option of a
// lower-region point beat its transfer option) (docs/period_solve_plain.md, "The maximisation
// order: the first maximum wins"; docs/period_solve_screen.md, "The decline flag").
struct ChoiceMaxima {
  double* value = nullptr;
  double* housing_choice = nullptr;
  double* decline = nullptr;
  // Per region (lower region, band, rest), where the points begin into which an earlier column of
  // the state has folded the floor utility. Folding it there again changes nothing: the best
  // is then at least the floor utility, or a NaN that stays, and a value must be strictly greater
  // to replace it.
  std::int64_t floor_folded_from[3] = {};
};

// The column work of one lane type: a column's flow utilities, and the fold of a slice's column
// values, built from them, into its maxima; and for a column only one slice uses, both in one
// pass, each utility folded as it is made, so that it never goes to memory and back.
struct ColumnKernels {
  void (*utilities)(const ColumnConstants& constants, const ColumnCash& cash, ColumnUtilities& out) = nullptr;
  void (*fold)(const ColumnConstants& constants, const ColumnUtilities& u, const ChoiceColumn& column,
               ChoiceMaxima& best) = nullptr;
  // `work` gives the kernel its scratch and a buffer of n_choice doubles; its other fields are
  // left unspecified.
  void (*value_and_fold)(const ColumnConstants& constants, const ColumnCash& cash, ColumnUtilities& work,
                         const ChoiceColumn& column, ChoiceMaxima& best) = nullptr;
};

namespace column_lanes {

using pow_lanes::lanes_from;
using pow_lanes::load_lanes;
using pow_lanes::store_lanes;

enum Region { lower_region, band, rest };

inline std::int64_t region_begin(const ColumnConstants& constants, int region) {
  return region == lower_region ? 0 : region == band ? constants.lower_end : constants.band_end;
}
inline std::int64_t region_end(const ColumnConstants& constants, int region) {
  return region == lower_region ? constants.lower_end : region == band ? constants.band_end : constants.n_choice;
}

// The powers of a run of points: exact_pow's kernel where the lane type has it, else S::pow_one.
template <class S, class Load, class Finish>
inline void powers(std::int64_t n, double y, Load load, Finish finish) {
  if constexpr (S::has_pow_kernel) {
    pow_lanes::pow_run<S>(n, y, load, finish);
  } else {
    pow_lanes::pow_one_run<S>(n, y, load, finish);
  }
}

// A column's flow utilities, handed block by block to a sink: sink.take(s, u, decline, count)
// for points s .. s + count - 1 of a feasible run (decline 1.0 where the no-transfer option of a
// lower-region point is taken, else 0.0; lower_region says whether the points are of the lower
// region), and sink.feasible_end(region, stop) once per region, after its run. work.utility holds
// the lower region's transfer utilities while they are compared.
template <class S>
class ColumnUtilityRun {
 public:
  ColumnUtilityRun(const ColumnConstants& constants, const ColumnCash& cash, ColumnUtilities& work)
      : constants_(constants), c_(cash), out_(work) {}

  // The column affordability test, then the lower region, the band and the rest: in each the
  // feasible run up to the first infeasible point is valued.
  template <class Sink>
  void run(Sink& sink) const {
    const double affordability_cash = constants_.affordability_on_transfer_cash ? c_.transfer_cash : c_.cash;
    if (affordability_cash - constants_.choice_grid[0] < 0) {
      for (int region = lower_region; region <= rest; ++region)
        sink.feasible_end(region, region_begin(constants_, region));
      return;
    }
    const std::int64_t lower_stop = feasible_end(c_.transfer_cash, 0, constants_.lower_end);
    value_lower_region(lower_stop, sink);
    sink.feasible_end(lower_region, lower_stop);
    sink.feasible_end(band, value_no_transfer_run(c_.cash + constants_.band_transfer, constants_.lower_end,
                                                  constants_.band_end, sink));
    sink.feasible_end(rest, value_no_transfer_run(c_.cash, constants_.band_end, constants_.n_choice, sink));
  }

 private:
  using Real = typename S::Real;
  using Mask = typename S::Mask;

  Real consumption(double cash, std::int64_t s, int count) const {
    return S::splat(cash) - load_lanes<S>(constants_.choice_grid + s, count);
  }
  Mask below_floor(Real consumption) const { return S::less(consumption, S::splat(constants_.consumption_floor)); }

  // The first point of [begin, end) whose consumption at `cash` is below the floor, else end
  // (docs/period_solve_plain.md, "Feasibility, the consumption floor and the floor utility").
  std::int64_t feasible_end(double cash, std::int64_t begin, std::int64_t end) const {
    for (std::int64_t s = begin; s < end; s += S::width) {
      const int count = lanes_from<S>(s, end);
      const unsigned infeasible =
          S::lane_bits(below_floor(consumption(cash, s, count))) & pow_lanes::first_lane_bits<S>(count);
      if (infeasible != 0) return s + std::countr_zero(infeasible);
    }
    return end;
  }

  // The feasible run of points [begin, end) of a region with the no-transfer option at `cash`;
  // returns where it ends.
  template <class Sink>
  std::int64_t value_no_transfer_run(double cash, std::int64_t begin, std::int64_t end, Sink& sink) const {
    const std::int64_t stop = feasible_end(cash, begin, end);
    utility_run(
        begin, stop, 1.0, [&](std::int64_t s, int count) { return consumption(cash, s, count); },
        [&](std::int64_t s, Real u, int count) { sink.take(s, u, S::splat(0.0), false, count); });
    return stop;
  }

  // Points [0, stop) of the lower region, where the transfer option is feasible: the no-transfer
  // option is taken (and the decline flag set) where it is feasible too and strictly better
  // (docs/period_solve_screen.md, "The two regions").
  template <class Sink>
  void value_lower_region(std::int64_t stop, Sink& sink) const {
    utility_run(
        0, stop, constants_.transfer_factor,
        [&](std::int64_t s, int count) { return consumption(c_.transfer_cash, s, count); },
        [&](std::int64_t s, Real u, int count) { store_lanes<S>(out_.utility + s, u, count); });
    // An infeasible no-transfer option is never compared; 1.0 stands in for its consumption so
    // that its power stays on the fast path.
    utility_run(
        0, stop, 1.0,
        [&](std::int64_t s, int count) {
          const Real without = consumption(c_.cash, s, count);
          return S::select(below_floor(without), S::splat(1.0), without);
        },
        [&](std::int64_t s, Real u_without, int count) {
          const Real u_transfer = load_lanes<S>(out_.utility + s, count);
          const Mask declined =
              S::and_not(below_floor(consumption(c_.cash, s, count)), S::greater(u_without, u_transfer));
          sink.take(s, S::select(declined, u_without, u_transfer), S::select(declined, S::splat(1.0), S::splat(0.0)),
                    true, count);
        });
  }

  // Flow utility ((c k f)^a H s)^e / e of the points [begin, end), each product formed left to
  // right, handed to finish(s, u, count) block by block; consumption_of(s, count) gives c.
  template <class Consumption, class Finish>
  void utility_run(std::int64_t begin, std::int64_t end, double factor, Consumption consumption_of,
                   Finish finish) const {
    double* power = out_.scratch;  // (c k f)^a of point begin + i at i
    powers<S>(
        end - begin, constants_.alpha,
        [&](std::int64_t i, int count) {
          return (consumption_of(begin + i, count) * constants_.consumption_scale) * factor;
        },
        [&](std::int64_t i, Real p, int count) { store_lanes<S>(power + i, p, count); });
    powers<S>(
        end - begin, constants_.exponent,
        [&](std::int64_t i, int count) {
          return (load_lanes<S>(power + i, count) * c_.housing_power) * constants_.utility_scale;
        },
        [&](std::int64_t i, Real p, int count) { finish(begin + i, p / constants_.exponent, count); });
  }

  const ColumnConstants& constants_;
  const ColumnCash& c_;
  ColumnUtilities& out_;
};

template <class S>
class ColumnFold {
  using Real = typename S::Real;
  using Mask = typename S::Mask;

 public:
  ColumnFold(const ColumnConstants& constants, const ChoiceColumn& column, ChoiceMaxima& best)
      : constants_(constants), c_(column), best_(best) {}

  // Region by region, the feasible run of u with its continuation, then the points worth the
  // floor utility. Only the lower region has decline flags.
  void run(const ColumnUtilities& u) const {
    for (int region = lower_region; region <= rest; ++region) {
      const std::int64_t stop = u.feasible_end[region];
      for (std::int64_t s = region_begin(constants_, region); s < stop; s += S::width) {
        const int count = lanes_from<S>(s, stop);
        const Real decline = region == lower_region ? load_lanes<S>(u.decline + s, count) : S::splat(0.0);
        take(s, load_lanes<S>(u.utility + s, count), decline, region == lower_region, count);
      }
      feasible_end(region, stop);
    }
  }

  // The sink of a ColumnUtilityRun: each utility folded with the continuation as it is made.
  void take(std::int64_t s, Real u, Real decline, bool /*lower_region*/, int count) const {
    fold(s, with_continuation(s, u, count), decline, count);
  }
  void feasible_end(int region, std::int64_t stop) const { fold_floor(region, stop, region_end(constants_, region)); }

 private:
  Real with_continuation(std::int64_t s, Real u, int count) const {
    return (u + load_lanes<S>(c_.lower + s, count)) + load_lanes<S>(c_.weighted_difference + s, count);
  }

  // Folds the values of points s .. s + count - 1 into the maxima.
  void fold(std::int64_t s, Real value, Real decline, int count) const {
    const Real housing = S::splat(c_.housing_choice);
    if (c_.first) {
      store_lanes<S>(best_.value + s, value, count);
      store_lanes<S>(best_.housing_choice + s, housing, count);
      store_lanes<S>(best_.decline + s, decline, count);
      return;
    }
    const Real best = load_lanes<S>(best_.value + s, count);
    const Mask better = S::greater(value, best);
    store_lanes<S>(best_.value + s, S::select(better, value, best), count);
    store_lanes<S>(best_.housing_choice + s,
                   S::select(better, housing, load_lanes<S>(best_.housing_choice + s, count)), count);
    store_lanes<S>(best_.decline + s, S::select(better, decline, load_lanes<S>(best_.decline + s, count)), count);
  }

  // Points [begin, end) of a region, infeasible: the floor utility, no continuation, no decline.
  // Only the points not folded with it by an earlier column of the state need it.
  void fold_floor(int region, std::int64_t begin, std::int64_t end) const {
    std::int64_t& folded_from = best_.floor_folded_from[region];
    if (c_.first) folded_from = end;
    for (std::int64_t s = begin; s < folded_from; s += S::width)
      fold(s, S::splat(constants_.floor_utility), S::splat(0.0), lanes_from<S>(s, folded_from));
    if (begin < folded_from) folded_from = begin;
  }

  const ColumnConstants& constants_;
  const ChoiceColumn& c_;
  ChoiceMaxima& best_;
};

// The sink of a ColumnUtilityRun that keeps a column's utilities for the slices that share them.
template <class S>
struct UtilityStore {
  ColumnUtilities& out;
  void take(std::int64_t s, typename S::Real u, typename S::Real decline, bool lower_region, int count) const {
    store_lanes<S>(out.utility + s, u, count);
    if (lower_region) store_lanes<S>(out.decline + s, decline, count);
  }
  void feasible_end(int region, std::int64_t stop) const { out.feasible_end[region] = stop; }
};

template <class S>
inline void value_column_utilities(const ColumnConstants& constants, const ColumnCash& cash, ColumnUtilities& out) {
  UtilityStore<S> store{out};
  ColumnUtilityRun<S>(constants, cash, out).run(store);
}

template <class S>
inline void fold_choice_column(const ColumnConstants& constants, const ColumnUtilities& u, const ChoiceColumn& column,
                               ChoiceMaxima& best) {
  ColumnFold<S>(constants, column, best).run(u);
}

template <class S>
inline void value_and_fold_column(const ColumnConstants& constants, const ColumnCash& cash, ColumnUtilities& work,
                                  const ChoiceColumn& column, ChoiceMaxima& best) {
  const ColumnFold<S> fold(constants, column, best);
  ColumnUtilityRun<S>(constants, cash, work).run(fold);
}

template <class S>
inline ColumnKernels column_kernels() {
  return {.utilities = value_column_utilities<S>,
          .fold = fold_choice_column<S>,
          .value_and_fold = value_and_fold_column<S>};
}

}  // namespace column_lanes
}  // namespace lifecycle
