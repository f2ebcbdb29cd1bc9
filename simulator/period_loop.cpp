// The period loop: initialisation, then for t = 1 .. T - 1 the agent and period numbers, the
// income-state update of every living agent (income_state.hpp) and the block of the period's stage
// of life; then the numbers of period T and the final-period pass.
// (docs/cohort_run.md, "The course of a call").
//
// Within a period each agent reads and writes only its own cells, so the agents of a period may be
// simulated in any order and by several threads: the threads take chunks of agents, a chunk runs
// the header, the update and the block for its agents, and a barrier closes the period. The agents'
// contributions to the summary sums are recorded per agent and added in agent order afterwards,
// so every thread count gives the same bits (docs/cohort_run.md, "Threads: `'Threads', n`").
#include <algorithm>
#include <atomic>
#include <vector>

#include "kernels/working_storage.hpp"
#include "simulator/blocks.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/income_state.hpp"
#include "simulator/period_barrier.hpp"
#include "simulator/stages.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle::cohort {
namespace {

// Agents per chunk: few enough that a thread slowed down by other work on the machine leaves
// its share to the others, enough that taking a chunk costs next to nothing.
constexpr std::int64_t chunk_agents = 64;

std::int64_t chunk_count(std::int64_t n_agents) { return (n_agents + chunk_agents - 1) / chunk_agents; }

std::span<double> agents_of(PanelView panel, Variable v, std::int64_t t, AgentRange agents) {
  return panel.across_agents(v, t).subspan(static_cast<std::size_t>(agents.first),
                                           static_cast<std::size_t>(agents.last - agents.first));
}

// Agent number and period number of period t, for every agent, alive or not.
void write_numbers(PanelView panel, std::int64_t t, AgentRange agents) {
  const std::span<double> number = panel.across_agents(Variable::agent_number, t);
  for (std::int64_t i = agents.first; i < agents.last; ++i) number[i] = static_cast<double>(i + 1);
  const std::span<double> period = agents_of(panel, Variable::period, t, agents);
  std::fill(period.begin(), period.end(), static_cast<double>(t));
}

// All 15 variables of period t set to 0.0 for a range of agents. Period t + 1 of a range is
// cleared before anything of period t is simulated, so it holds 0.0 wherever a step writes
// nothing: the row of an agent not alive in period t, and the flags (income test, transfer, stays
// out) until the steps of t + 1 set them. The panel may thus arrive in any state; every one of its
// N x 15 x T cells is written.
void clear_period(PanelView panel, std::int64_t t, AgentRange agents) {
  for (std::int64_t v = 0; v < n_variables; ++v) {
    const std::span<double> cells = agents_of(panel, static_cast<Variable>(v), t, agents);
    std::fill(cells.begin(), cells.end(), 0.0);
  }
}

// Loop period t (t < T) of a range of agents.
void run_period(const CohortInputs& in, PanelView panel, SummaryContributions sums, std::int64_t t,
                AgentRange agents) {
  clear_period(panel, t + 1, agents);
  write_numbers(panel, t, agents);
  for (std::int64_t i = agents.first; i < agents.last; ++i) {
    const AgentPeriod ap{in, panel, sums, i, t};
    if (ap.now(Variable::alive) == 1.0) update_income_state(ap);
  }
  switch (stage_of(t, in.retirement_period, in.window_length)) {
    case Stage::working_life:
      run_block(in, panel, sums, t, agents, working_life_step);
      break;
    case Stage::window:
      run_block(in, panel, sums, t, agents, window_step);
      break;
    case Stage::retirement_period:
      run_block(in, panel, sums, t, agents, retirement_period_step);
      break;
    case Stage::retired:
      run_block(in, panel, sums, t, agents, retired_step);
      break;
  }
}

// Period T of a range of agents. Its flags are not reset (they were cleared with the period); the
// final pass sets the income-test flag and the transfer.
void run_final_period(const CohortInputs& in, PanelView panel, SummaryContributions sums, AgentRange agents) {
  const std::int64_t T = in.n_periods;
  write_numbers(panel, T, agents);
  for (std::int64_t i = agents.first; i < agents.last; ++i) {
    const AgentPeriod ap{in, panel, sums, i, T};
    if (ap.now(Variable::alive) == 1.0) final_pass_step(ap);
  }
}

// Periods 1 .. T of one call, shared by the members of a worker team. Each member owns a run of
// consecutive chunks of agents, the same in every period, so the agents' cells it wrote in period
// t are still in its caches when it reads them in t + 1; a member that has finished its own run
// takes the chunks left in the others'. Before its chunks, the first member to arrive in period t
// adds the contributions of period t - 1 to the sums. Contributions alternate between two sets
// of slots: the slots of period t - 1 are added during period t and written again in t + 1,
// after the barrier. A stop the team decides during a period ends the run for every member at
// that period's barrier.
class SharedRun {
 public:
  SharedRun(const CohortInputs& in, PanelView panel, std::span<double> summary, WorkerTeam& team)
      : in_(in),
        panel_(panel),
        summary_(summary),
        team_(team),
        runs_(static_cast<std::size_t>(team.size())),
        period_closed_(team.size(), PeriodClose{this}) {
    size_storage(slots_, 2 * n_summary_sums * in.n_agents);
    const std::int64_t chunks = chunk_count(in.n_agents);
    const std::int64_t n = team.size();
    for (std::int64_t b = 0; b < n; ++b) {
      runs_[b].first = chunks * b / n;
      runs_[b].end = chunks * (b + 1) / n;
    }
    reopen();
  }

  // What member b runs: in each period the chunks of its own run, then those left in the others'
  // runs, then the barrier.
  void work(std::int64_t b) noexcept {
    const std::int64_t T = in_.n_periods;
    const auto n = static_cast<std::int64_t>(runs_.size());
    for (std::int64_t t = 1; t <= T && !leaving_; ++t) {
      if (t > 1 && !previous_added_.exchange(true, std::memory_order_relaxed)) contributions(t - 1).add_to(summary_);
      for (std::int64_t offset = 0; offset < n; ++offset) {
        ChunkRun& run = runs_[(b + offset) % n];
        for (std::int64_t c = run.take(); !team_.should_stop(b) && c < run.end; c = run.take()) {
          const AgentRange agents{c * chunk_agents, std::min(in_.n_agents, (c + 1) * chunk_agents)};
          if (t < T)
            run_period(in_, panel_, contributions(t), t, agents);
          else
            run_final_period(in_, panel_, contributions(t), agents);
        }
      }
      period_closed_.arrive_and_wait();
    }
  }

  // For a member whose thread was not started: the barrier stops waiting for it (its chunks are
  // taken by the others).
  void leave_out_member() { period_closed_.arrive_and_drop(); }

  // After every thread has finished: the contributions of period T.
  void add_last_contributions() { contributions(in_.n_periods).add_to(summary_); }

 private:
  // Chunks first .. end - 1, taken in order; on its own cache line, as every thread takes from it.
  struct alignas(64) ChunkRun {
    std::atomic<std::int64_t> next{0};
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t take() { return next.fetch_add(1, std::memory_order_relaxed); }
  };

  struct PeriodClose {
    SharedRun* run;
    void operator()() noexcept { run->reopen(); }
  };

  // Every chunk untaken and the previous period's contributions not yet added; or, when the team
  // is stopping, every member to leave after this period.
  void reopen() {
    for (ChunkRun& run : runs_) run.next.store(run.first, std::memory_order_relaxed);
    previous_added_.store(false, std::memory_order_relaxed);
    leaving_ = team_.stopping();
  }

  SummaryContributions contributions(std::int64_t t) {
    const std::size_t size = static_cast<std::size_t>(n_summary_sums * in_.n_agents);
    return {std::span<double>(slots_).subspan(static_cast<std::size_t>(t % 2) * size, size), in_.n_agents};
  }

  const CohortInputs& in_;
  PanelView panel_;
  std::span<double> summary_;
  WorkerTeam& team_;
  std::vector<double> slots_;
  std::vector<ChunkRun> runs_;
  std::atomic<bool> previous_added_{false};
  bool leaving_ = false;  // written by the barrier's completion step, read after the barrier
  PeriodBarrier<PeriodClose> period_closed_;
};

}  // namespace

void run_cohort(const CohortInputs& in, std::span<double> panel_data, std::span<double> summary,
                const TeamSettings& settings) {
  const PanelView panel(panel_data, in.n_agents);
  if (in.n_agents > 0) clear_period(panel, 1, {0, in.n_agents});
  initialise_panel(in, panel, summary);
  // Without agents nothing else is read or written, however many periods there are.
  if (in.n_agents == 0) return;

  // Everything the members use is allocated here, before any thread starts, so that a failed
  // allocation is reported to the caller; the members themselves cannot fail.
  WorkerTeam team(settings, chunk_count(in.n_agents));
  SharedRun run(in, panel, summary, team);
  team.run([&run](std::int64_t b) { run.work(b); }, [&run](std::int64_t) { run.leave_out_member(); });
  run.add_last_contributions();
}

}  // namespace lifecycle::cohort
