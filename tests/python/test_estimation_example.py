"""The example estimation (examples/python/estimate_demo.py): its data file is what its code
makes, its command line ends with one comparable JSON line, and the small size recovers the
truth."""

import json
import re
import subprocess
import sys
from pathlib import Path

import numpy as np

try:  # an installed package, or the source tree's with LIFECYCLE_CORE_LIBRARY set
    import lifecycle_core.estimation  # noqa: F401
except ImportError:
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))

import lifecycle_core  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"
DEMO = [sys.executable, str(EXAMPLES / "estimate_demo.py")]


def environment():
    import os

    parent = str(Path(lifecycle_core.__file__).resolve().parents[1])
    return dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [parent, os.environ.get("PYTHONPATH")])))


def test_the_data_file_is_what_its_code_makes(tmp_path):
    sys.path.insert(0, str(EXAMPLES))
    try:
        import estimate_demo
    finally:
        sys.path.remove(str(EXAMPLES))
    made = estimate_demo.make_data(tmp_path / "data.json")
    assert (tmp_path / "data.json").read_text() == estimate_demo.DATA_FILE.read_text()
    for size, data in made["sizes"].items():
        covariance = np.array(data["covariance"])
        assert len(data["moments"]) == len(data["labels"]) == covariance.shape[0] >= 40, size
        assert np.all(np.linalg.eigvalsh(covariance) > -1e-12 * np.abs(covariance).max()), size


def test_the_command_line_ends_with_one_json_line_and_resumes_from_its_log(tmp_path):
    command = DEMO + ["--workers", "2", "--size", "small", "--seed", "3", "--max-evaluations", "6",
                      "--log", str(tmp_path / "log.sqlite")]
    first = subprocess.run(command, env=environment(), capture_output=True, text=True, timeout=300)
    assert first.returncode == 0, first.stderr
    line = json.loads(first.stdout.strip().splitlines()[-1])
    assert sorted(line) == ["criterion", "estimates", "evaluations"] and line["evaluations"] == 6
    assert list(line["estimates"]) == ["beta", "work_factor", "bequest_weight", "transfer_factor"]
    again = subprocess.run(command, env=environment(), capture_output=True, text=True, timeout=300)
    assert again.stdout.strip().splitlines()[-1] == first.stdout.strip().splitlines()[-1]
    assert "(0 new)" in again.stdout


def test_the_small_example_recovers_the_truth(tmp_path):
    run = subprocess.run(DEMO + ["--workers", "2", "--size", "small", "--seed", "1",
                                 "--log", str(tmp_path / "log.sqlite"), "--output-dir", str(tmp_path)],
                         env=environment(), capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    table = re.findall(r"^(beta|work_factor|bequest_weight|transfer_factor)\s+\S+\s+\S+\s+\S+\s+(\S+)$",
                       run.stdout, re.MULTILINE)
    assert len(table) == 4
    assert all(float(distance) < 2 for _, distance in table), run.stdout
    assert "Jacobian rank 4 of 4" in run.stdout
    for picture in ("estimate_fit.png", "estimate_criterion.png"):
        assert (tmp_path / picture).read_bytes()[:4] == b"\x89PNG"
