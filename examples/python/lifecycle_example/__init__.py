"""The pieces of the life-cycle example (lifecycle_demo.py next to this folder): exact
arithmetic helpers, the earnings process, the period solution by status group, the random
draws, the inputs of cohort_run and the report. See docs/python_example.md."""
