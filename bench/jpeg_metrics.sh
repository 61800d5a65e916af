#!/usr/bin/env bash
# The quality figures and the target-size search on the 20-megapixel photograph, measured
# against the preview's round trip itself (compress, write the temporary file, read it back,
# decode), all in one process on one pinned core, in processor time. The aim: the target-size
# search at most 10 round trips. PSNR + SSIM are shown on one core here; their aim, at most 0.5
# round trips, is for the wall time with every core, which bench/limit.sh measures. Also times
# the butteraugli distance once through pelora-cli (it uses every core libjxl is given).
# Needs a build configured with -DPELORA_BENCH=ON (build/bench/bench_metrics).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bench="${BENCH_METRICS:-$BENCH_ROOT/build/bench/bench_metrics}"
export TMPDIR="$BENCH_DIR" PELORA_BENCH_PHOTO="$PHOTO_BMP"
json="$BENCH_DIR/metrics.json"
$PIN "$bench" --benchmark_repetitions="$BENCH_RUNS" --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["benchmarks"]
cpu = {r["run_name"].split("/")[0]: r["cpu_time"] for r in rows if r.get("aggregate_name") == "median"}
trip = cpu["BM_RoundTrip"]
figures = cpu["BM_Figures"]
print(f"round trip            {trip:8.1f} ms")
print(f"PSNR alone            {cpu['BM_Psnr']:8.1f} ms")
print(f"SSIM alone            {cpu['BM_Ssim']:8.1f} ms")
print(f"PSNR + SSIM, one pass {figures:8.1f} ms  = {figures / trip:.2f} round trips on one core")
print(f"target-size search    {cpu['BM_TargetSize']:8.1f} ms  = {cpu['BM_TargetSize'] / trip:.2f} round trips (aim <= 10)")
PY
out="$BENCH_DIR/metrics"
mkdir -p "$out"
/usr/bin/time -f "pelora-cli jpeg --metrics --butteraugli: %e s wall, %U s user" \
  "$PELORA_CLI" jpeg "$PHOTO_BMP" -o "$out/ours.jpg" --metrics --butteraugli
