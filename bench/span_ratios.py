#!/usr/bin/env python3
"""Ratios of one bench_span_reads run (its --benchmark_out JSON file).

For every span case, tier, layout and count: the span's speed over the group loop's at the same
positions, its output bandwidth as a share of memcpy's for the same bytes, and for the bilinear
row spans their speed over the step-3 span of the same tier, layout and count. With repetitions
the medians are used.

  python3 bench/span_ratios.py spans.json
"""
import json
import sys


def times(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {r["run_name"]: r["real_time"] for r in runs
               if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median"}
    if medians:
        return medians
    return {r["name"]: r["real_time"] for r in runs if r.get("run_type", "iteration") == "iteration"}


def main(path):
    t = times(path)
    rows = []
    for name, span in sorted(t.items()):
        parts = name.split("/")
        if parts[0] != "span":
            continue
        case, tier, layout, count = parts[1:]
        loop = t.get("/".join(["group_loop", case, tier, layout, count]))
        copy = t.get("memcpy/" + count)
        step3 = t.get("/".join(["span", "bilinear_row_step3", tier, layout, count]))
        vs_step3 = ""
        if case.startswith("bilinear_row_step") and not case.endswith("copy") and step3:
            vs_step3 = "%.2f" % (step3 / span)
        rows.append((case, tier, layout, count, "%.0f" % span,
                     "%.2f" % (loop / span) if loop else "", "%.2f" % (copy / span) if copy else "", vs_step3))
    head = ("case", "tier", "layout", "count", "span ns", "x group loop", "of memcpy", "x step 3")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    for r in [head] + rows:
        print("  ".join(str(v).ljust(w) for v, w in zip(r, widths)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "spans.json")
