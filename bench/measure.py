"""What the whole-process benchmarks share: a process's peak memory and a
summary of repeated measurements (this machine is noisy, so never a median
alone)."""

import statistics


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def summary(values, unit, scale=1.0, digits=3):
    v = sorted(x * scale for x in values)
    med = statistics.median(v)
    spread = (v[-1] - v[0]) / med * 100 if med else 0
    return f"min {v[0]:.{digits}f} median {med:.{digits}f} max {v[-1]:.{digits}f} {unit} (spread {spread:.0f} %)"
