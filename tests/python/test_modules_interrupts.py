"""Ctrl-C during a long call raises KeyboardInterrupt within a fraction of a second, and the
next call gives the usual bits. Run in a child interpreter, which the test sends SIGINT."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

CHILD = textwrap.dedent("""
    import json, os, signal, sys, threading, time
    import numpy as np
    import lifecycle_core as lc
    sys.path.insert(0, sys.argv[1])
    from module_calls import plain_inputs, same_bits

    small = plain_inputs(40, 200, 2)
    reference = lc.period_solve_plain(*small)
    big = plain_inputs(400, 4000, 8)
    K = 100  # about 20 s of work
    batch = [np.repeat(big[0][:, :, None], K, axis=2)] + big[1:]
    sent = {}
    def interrupt():
        sent["at"] = time.perf_counter()
        os.kill(os.getpid(), signal.SIGINT)
    threading.Timer(0.3, interrupt).start()
    outcome = "finished"
    try:
        lc.period_solve_plain(*batch, slices=K, threads=2)
    except KeyboardInterrupt:
        outcome = "KeyboardInterrupt"
    latency = time.perf_counter() - sent["at"]
    again = lc.period_solve_plain(*small)
    print(json.dumps({"outcome": outcome, "latency": latency,
                      "next_call_same_bits": all(same_bits(a, b) for a, b in zip(again, reference))}))
""")


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT to itself")
def test_ctrl_c_ends_a_long_call_quickly_and_the_next_call_is_right():
    done = subprocess.run([sys.executable, "-c", CHILD, os.path.dirname(os.path.abspath(__file__))],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.strip().splitlines()[-1])
    assert report["outcome"] == "KeyboardInterrupt"
    assert report["latency"] < 1.0, report
    assert report["next_call_same_bits"]
