"""The Python layer's cost per call: each module called through lifecycle_core against the same
call made straight on the C interface (lifecycle_call through ctypes with the descriptors built
beforehand), for a small and a large call of each. Prints a Markdown table of the fastest of
several repetitions.

    LIFECYCLE_CORE_LIBRARY=build/capi/liblifecycle_core.so PYTHONPATH=python:tests/python \\
        /usr/bin/python3 bench/python/layer_cost.py
"""
import ctypes
import time


import lifecycle_core as lc
from lifecycle_core import _modules, _native
from module_calls import plain_inputs, simple_cohort_inputs, tiered_inputs


def fastest(run, seconds=1.0, at_least=5):
    best, spent, n = float("inf"), 0.0, 0
    while spent < seconds or n < at_least:
        start = time.perf_counter()
        run()
        elapsed = time.perf_counter() - start
        best, spent, n = min(best, elapsed), spent + elapsed, n + 1
    return best


def c_call(module, values, options):
    """A closure that makes the call on the C interface with descriptors built once."""
    table = lc.tables[module]
    described = [_modules._describe(v, row.value_class) if row.read else _modules._Described(_native.OTHER)
                 for row, v in zip(table.inputs, values)]
    for name, value in options:
        described += [_modules._describe(name, "text"), _modules._describe(value, "double")]
    arrays, keep = _modules.marshal(described)
    opts = _native.Options()
    name = module.encode()
    lib = _native.lib

    def run():
        r = lib.lifecycle_call(name, len(described), arrays, len(table.outputs), ctypes.byref(opts))
        assert lib.lifecycle_result_ok(r)
        lib.lifecycle_result_free(r)
    return run, keep


def main():
    cases = [
        ("period_solve_plain", "small: 10 x 20 x 2", plain_inputs(10, 20, 2), {}),
        ("period_solve_plain", "large: 400 x 4000 x 8", plain_inputs(400, 4000, 8), {}),
        ("period_solve_tiered", "small: 10 x 20 x 2", tiered_inputs(3, 6, n_asset=10, n_choice=20, n_housing=2), {}),
        ("period_solve_tiered", "large: 400 x 4000 x 8", tiered_inputs(800, 1600, n_asset=400, n_choice=4000,
                                                                      n_housing=8), {}),
        ("cohort_run", "small: N 5, T 4", simple_cohort_inputs(), {}),
        ("cohort_run", "large: N 20000, T 60", simple_cohort_inputs(N=20000, T=60, L=40, q=2, W=5, S=3), {}),
    ]
    print("| module | call | C interface | Python package | ratio | layer's cost |")
    print("|---|---|---|---|---|---|")
    for module, label, values, options in cases:
        option_pairs = [("Panel", "packed")] if module == "cohort_run" else []
        run_c, keep = c_call(module, values, option_pairs)
        function = getattr(lc, module)
        c = fastest(run_c)
        p = fastest(lambda: function(*values, **options))
        print(f"| {module} | {label} | {c * 1e6:.1f} µs | {p * 1e6:.1f} µs | {p / c:.2f} | {(p - c) * 1e6:.1f} µs |")


if __name__ == "__main__":
    main()
