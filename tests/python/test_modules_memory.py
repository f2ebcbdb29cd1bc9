"""A long run of calls keeps the process's memory flat: outputs are freed with their arrays,
failures leave nothing behind."""
import gc
import os

import numpy as np
import pytest

import lifecycle_core as lc
from module_calls import plain_inputs, simple_cohort_inputs


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="Linux /proc")
def test_memory_stays_flat_over_many_calls():
    p = plain_inputs(200, 20, 8)  # outputs of 12.8 KB each, 38 KB a call
    bad = list(p)
    bad[3] = 200.0
    cohort = simple_cohort_inputs(N=2000, T=30, L=20, q=2, W=4, S=2)  # a 7 MB panel

    def round_of_calls():
        for _ in range(40):
            lc.period_solve_plain(*p)
            with pytest.raises(lc.ContractError):
                lc.period_solve_plain(*bad)
        panel, summary = lc.cohort_run(*cohort)
        del panel, summary

    for _ in range(3):
        round_of_calls()
    gc.collect()
    before = resident_bytes()
    for _ in range(20):
        round_of_calls()
    gc.collect()
    grown = resident_bytes() - before
    # Losing the outputs would grow it by 175 MB; the C library may keep a freed panel's pages.
    assert grown < 16 * 2 ** 20, f"resident memory grew by {grown / 2 ** 20:.1f} MB over 1620 calls"


def test_an_output_outlives_the_call_and_its_siblings():
    value, asset_choice, housing_choice = lc.period_solve_plain(*plain_inputs())
    copy = value.copy()
    del asset_choice, housing_choice
    gc.collect()
    lc.period_solve_plain(*plain_inputs(60, 300, 3))
    assert np.array_equal(value, copy)
