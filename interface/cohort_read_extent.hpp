// How far a cohort_run call reads each input, given its counts (N, T, L, W, q and the grid
// sizes) and the stages that run: the length the binder demands of every array, and the leading
// axes a shaped array must have. The rules themselves are the rows of shape_rules
// (interface/cohort_interface.hpp); docs/cohort_run.md, "What each stage reads", says why.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "interface/cohort_interface.hpp"
#include "simulator/cohort_inputs.hpp"

namespace lifecycle::cohort {

// Product of element counts, 0 when a factor is 0 or less, saturated at the largest int64 so that
// a huge requirement fails the length check instead of wrapping around.
std::int64_t product(std::initializer_list<std::int64_t> factors);

// The read units of every extent for one call: agents, periods, columns or 1 for a whole grid or
// weight vector, 0 for what the call never reads.
class ReadExtent {
 public:
  // From the sizes and stage boundaries of `in`; an agent-free call reads nothing but the
  // starting weights.
  explicit ReadExtent(const CohortInputs& in);

  std::int64_t units(Extent extent) const { return units_[static_cast<std::size_t>(extent)]; }

  // The length of an axis in this call.
  std::int64_t axis_length(Axis axis) const;
  // Elements of one read unit of the rule: the product of its leading axes.
  std::int64_t unit_elements(const ShapeRule& rule) const;
  // Elements a call must pass: the elements of one read unit times the units read.
  std::int64_t demanded_length(Rule rule) const;

 private:
  std::array<std::int64_t, static_cast<std::size_t>(Extent::retired_columns) + 1> units_{};
  std::int64_t N_, L_, nL_, nA_, nE_, nH_;
};

}  // namespace lifecycle::cohort
