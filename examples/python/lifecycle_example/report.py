"""Age profiles of the simulated cohort: the table printed, the CSV and the figure."""
import math

import numpy as np

from . import exact

# Panel variables (axis 1 of cohort_run's panel, lifecycle_core.PANEL_VARIABLES), 0-based.
STATUS, INCOME, ASSETS, CONSUMPTION, TRANSFER, ALIVE, HOUSING, SHOCK = 1, 4, 5, 6, 10, 11, 12, 14

CSV_COLUMNS = ("period", "age", "alive", "working", "newly_nonworking", "nonworking", "early_retired",
               "retired", "assets", "consumption", "income", "housing", "transfer", "owner", "shock")


def age_profiles(panel, m) -> dict:
    """Cohort averages by period from the (N, 15, T) panel: the share alive and, among the
    living, the shares by status (1 working, 2 newly non-working, 3 non-working, 4 early
    retiree, 5 retired), mean assets, consumption, income and housing value, the share that
    receives the transfer, the share that owns (housing above the lowest value) and the share in
    shock state 1. Means add in household order, as Octave's mean does."""
    T = panel.shape[2]
    pr = {"period": np.arange(1, T + 1), "age": np.asarray(m.age), "alive": np.zeros(T),
          "status": np.zeros((T, 5))}
    for name in ("assets", "consumption", "income", "housing", "transfer", "owner", "shock"):
        pr[name] = np.zeros(T)
    for t in range(T):
        x = panel[:, :, t]
        living = x[:, ALIVE] == 1
        pr["alive"][t] = exact.mean(living)
        x = x[living, :]
        for s in range(5):
            pr["status"][t, s] = exact.mean(x[:, STATUS] == s + 1)
        pr["assets"][t] = exact.mean(x[:, ASSETS])
        pr["consumption"][t] = exact.mean(x[:, CONSUMPTION])
        pr["income"][t] = exact.mean(x[:, INCOME])
        pr["housing"][t] = exact.mean(x[:, HOUSING])
        pr["transfer"][t] = exact.mean(x[:, TRANSFER] > 0)
        pr["owner"][t] = exact.mean(x[:, HOUSING] > m.housing_grid[0])
        pr["shock"][t] = exact.mean(x[:, SHOCK] == 1)
    return pr


def _c(fmt: str, value: float) -> str:
    """printf-style formatting; NaN and Inf spelt as Octave's printf spells them, in the
    format's field width."""
    if math.isnan(value) or math.isinf(value):
        text = "NaN" if math.isnan(value) else ("Inf" if value > 0 else "-Inf")
        conversion = fmt[1:-1]
        width = int(conversion.lstrip("-").split(".")[0] or 0)
        return text.ljust(width) if conversion.startswith("-") else text.rjust(width)
    return fmt % value


def report_lines(pr, summary, m):
    """The printed report: the age profiles at a few ages and the simulator's summary sums."""
    T = pr["period"].size
    show = sorted({*range(1, m.L - m.W + 1, 10), m.L - m.W + 1, m.L, m.L + 1, *range(m.L + 11, T + 1, 10), T})
    show = [t for t in show if 1 <= t <= T]
    lines = ["Age profiles (shares and means over the living households)",
             "  age  alive  work  new-out   out  early  retired    assets  consumption  transfer  housing"]
    for t in show:
        i = t - 1
        st = pr["status"][i]
        fields = [("%3d", pr["age"][i]), ("%5.3f", pr["alive"][i]), ("%4.2f", st[0]), ("%7.2f", st[1]),
                  ("%4.2f", st[2]), ("%5.2f", st[3]), ("%7.2f", st[4]), ("%8.0f", pr["assets"][i]),
                  ("%11.0f", pr["consumption"][i]), ("%8.3f", pr["transfer"][i]), ("%7.0f", pr["housing"][i])]
        lines.append("  " + "  ".join(_c(f, float(v)) for f, v in fields))
    names = ("gross minus net income (taxes)", "transfers paid", "benefits of the non-working",
             "gross early pensions", "gross pensions (retired, before the last period)")
    lines += ["", "Summary sums over the cohort's whole life"]
    for i, name in enumerate(names):
        lines.append("  %d  %-50s %s" % (i + 1, name, _c("%15.0f", float(summary[i]))))
    lines.append("")
    return lines


def write_age_profiles(path: str, pr) -> None:
    """Age profiles as a CSV file with a header line, one row per period."""
    data = np.column_stack([pr["period"], pr["age"], pr["alive"], pr["status"], pr["assets"],
                            pr["consumption"], pr["income"], pr["housing"], pr["transfer"],
                            pr["owner"], pr["shock"]])
    with open(path, "w", newline="\n") as f:
        f.write(",".join(CSV_COLUMNS) + "\n")
        for row in data:
            f.write(",".join(["%d" % row[0], "%d" % row[1]] + [_c("%.6g", float(v)) for v in row[2:]]) + "\n")


def plot_age_profiles(path_csv: str, path_png: str) -> None:
    """The four panels of the Octave example's figure, drawn with matplotlib from the CSV. The
    figure is drawn by matplotlib's Agg renderer without pyplot, so no display is needed and
    the pyplot backend of the calling session is left as it is."""
    from matplotlib.figure import Figure

    d = np.genfromtxt(path_csv, delimiter=",", names=True)
    age = d["age"]
    fig = Figure(figsize=(12, 8), dpi=100)
    axes = fig.subplots(2, 2)
    fig.suptitle("Life-cycle example: a simulated cohort")
    panels = [
        ("Alive and status (shares of the living)", (0, 1.05),
         [(d["alive"], "alive (of the cohort)", "black"), (d["working"], "working", None),
          (d["newly_nonworking"] + d["nonworking"], "out of work", None),
          (d["early_retired"], "early retired", None), (d["retired"], "retired", None)]),
        ("Assets and housing (means, thousands)", None,
         [(d["assets"] / 1000, "financial assets", None), (d["housing"] / 1000, "housing value", None)]),
        ("Income and consumption (means, thousands)", None,
         [(d["income"] / 1000, "net income", None), (d["consumption"] / 1000, "consumption", None)]),
        ("Transfer receipt and home ownership (shares of the living)", (0, 1.05),
         [(d["transfer"], "receives the transfer", None), (d["owner"], "owns a home", None),
          (d["shock"], "in poor health (shock state 1)", None)]),
    ]
    for ax, (title, ylim, series) in zip(axes.ravel(), panels):
        for y, label, color in series:
            ax.plot(age, y, lw=2, label=label, color=color)
        ax.set_title(title, fontsize=10)
        ax.set_xlabel("age")
        ax.set_xlim(age[0], age[-1])
        if ylim:
            ax.set_ylim(*ylim)
        else:
            ax.set_ylim(bottom=0)
        ax.grid(True, alpha=0.4)
        ax.legend(fontsize=9, loc="center left" if ylim and "status" in title else "best")
    fig.tight_layout()
    fig.savefig(path_png)
