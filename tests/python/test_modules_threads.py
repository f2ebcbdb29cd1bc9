"""Threads and slices change no bit; Python threads call the modules concurrently (the GIL is
released during a call) and each gets the bits of a call alone."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import lifecycle_core as lc
from module_calls import plain_inputs, same_bits, screen_inputs, simple_cohort_inputs, tiered_inputs


def test_thread_counts_give_the_same_bits():
    for module, inputs in (("period_solve_plain", plain_inputs(60, 500, 3)), ("period_solve_screen", screen_inputs()),
                           ("period_solve_tiered", tiered_inputs()),
                           ("cohort_run", simple_cohort_inputs(N=700, T=20, L=12, q=2, W=4, S=2))):
        reference = getattr(lc, module)(*inputs)
        for threads in (2, 3, 8, np.int64(5)):
            for got, want in zip(getattr(lc, module)(*inputs, threads=threads), reference):
                assert same_bits(got, want), (module, threads)


def test_slices_solve_each_block_as_its_own_call():
    t = tiered_inputs(n_asset=30, n_choice=120, n_housing=2)
    rng = np.random.default_rng(3)
    K = 5
    blocks = [t[0] + rng.uniform(-1, 1, t[0].shape) for _ in range(K)]
    incomes = np.linspace(2.0, 4.0, K)
    batch = [np.stack(blocks, axis=2)] + t[1:]
    batch[8] = incomes
    together = lc.period_solve_tiered(*batch, slices=K, threads=3)
    assert all(o.shape == (30, 2, K) for o in together)
    for k in range(K):
        alone = [blocks[k]] + t[1:]
        alone[8] = incomes[k]
        for got, want in zip(together, lc.period_solve_tiered(*alone)):
            assert same_bits(got[:, :, k], want)


def test_concurrent_calls_from_a_thread_pool():
    calls = [("period_solve_plain", plain_inputs(50, 400, 3), {}),
             ("period_solve_tiered", tiered_inputs(), {"threads": 2}),
             ("cohort_run", simple_cohort_inputs(N=500, T=15, L=10, q=2, W=3, S=2), {"threads": 2})]
    alone = [getattr(lc, m)(*inputs, **options) for m, inputs, options in calls]

    def run(k):
        m, inputs, options = calls[k % len(calls)]
        return k % len(calls), getattr(lc, m)(*inputs, **options)

    with ThreadPoolExecutor(max_workers=8) as pool:
        for k, outputs in pool.map(run, range(48)):
            assert all(same_bits(g, w) for g, w in zip(outputs, alone[k]))


def test_the_gil_is_released_during_a_call():
    # While a long call runs on another thread, this one keeps running Python code.
    p = plain_inputs(400, 4000, 8)
    finished = threading.Event()
    worker = threading.Thread(target=lambda: (lc.period_solve_plain(*p), finished.set()))
    ticks = 0
    worker.start()
    start = time.perf_counter()
    while not finished.is_set():
        ticks += 1
        time.sleep(0.001)
    worker.join()
    if time.perf_counter() - start > 0.05:
        assert ticks >= 10


def test_a_forked_child_calls_the_modules_too():
    # The parent's helper and parked threads do not exist in the child; it starts its own.
    import multiprocessing
    if "fork" not in multiprocessing.get_all_start_methods():
        return
    p = plain_inputs(60, 500, 3)
    reference = lc.period_solve_plain(*p, threads=4)
    with multiprocessing.get_context("fork").Pool(2) as pool:
        for outputs in pool.starmap(_solve_plain, [(p, 4), (p, 1)]):
            assert all(same_bits(g, w) for g, w in zip(outputs, reference))


def _solve_plain(inputs, threads):
    return lc.period_solve_plain(*inputs, threads=threads)


def test_a_contract_error_crosses_processes_whole():
    import pickle
    e = pickle.loads(pickle.dumps(lc.ContractError("cohort_run:badCount", "input 2 (n_periods) must be at least 1")))
    assert isinstance(e, lc.ContractError) and e.identifier == "cohort_run:badCount"
    assert e.message == str(e) == "input 2 (n_periods) must be at least 1"
