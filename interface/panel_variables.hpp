// The 15 variables of cohort_run's panel (output 1) by name, in panel order: the names under which
// a host hands a user the N x T array of each (matlab/panel_variables.m is generated from this
// list) and a line of meaning. The variables themselves: docs/cohort_run.md, "The panel".
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "simulator/panel.hpp"

namespace lifecycle::cohort {

struct PanelVariableRow {
  Variable variable;
  std::string_view name;  // the field of the host's panel_variables() result
  std::string_view meaning;
};

inline constexpr std::array<PanelVariableRow, n_variables> panel_variables = {{
    {Variable::agent_number, "agent_number", "i, in every period, also after death"},
    {Variable::status, "status", "1 working, 2 newly non-working, 3 non-working, 4 early retiree, 5 retired"},
    {Variable::log_earnings, "log_earnings", "log earnings of the period"},
    {Variable::average_earnings, "average_earnings", "the pension base: 100 in period 1, then a running mean"},
    {Variable::income, "income", "net earnings, non-labour income or net pension of the period"},
    {Variable::assets, "assets", "financial assets at the start of the period"},
    {Variable::consumption, "consumption", "the budget's residual (may be negative)"},
    {Variable::period, "period", "t, in every period, also after death"},
    {Variable::assets_to_earnings, "assets_to_earnings", "assets / gross earnings in a working period, else 0"},
    {Variable::income_test, "income_test", "1 when the period's income test was passed, else 0"},
    {Variable::transfer, "transfer", "the transfer received in the period, else 0"},
    {Variable::alive, "alive", "1 while alive, 0 after death"},
    {Variable::housing, "housing", "the housing value held during the period"},
    {Variable::stays_out, "stays_out", "1 in a period whose decision keeps the household out of work, else 0"},
    {Variable::shock_state, "shock_state", "0 or 1"},
}};

// Row k describes panel variable k + 1.
constexpr bool panel_variables_in_order() {
  for (std::size_t k = 0; k < panel_variables.size(); ++k)
    if (static_cast<std::size_t>(panel_variables[k].variable) != k) return false;
  return true;
}
static_assert(panel_variables_in_order());

}  // namespace lifecycle::cohort
