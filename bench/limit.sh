#!/usr/bin/env bash
# The round trip, loading and the quality figures against the limit of the work, in one command:
#   bench/limit.sh            (BENCH_RUNS rounds, default 7; needs a build with -DPELORA_BENCH=ON)
# 1. On the 20 MP photograph, side by side, each round running every command once in turn,
#    pinned to one core: tjbench (libjpeg-turbo's own in-memory compress and decompress, 4:2:0,
#    quality 64, one thread), cp of the 61 MB bitmap, pelora-cli jpeg (the round trip: read the
#    rows, compress, write, read back, decode, write the rendition; for this bitmap a band of rows
#    at a time) and pelora-cli edit with no operation (load + save, the picture held whole). Prints the medians and the medians of each round's ratios:
#    round trip / (tjbench compress + decompress + cp), aim at most 1.15; load + save / cp, aim
#    at most 1.5. Beside cp, dd reading the bitmap whole into one block and writing it out: a
#    program that holds the picture must touch that much fresh memory, which cp, streaming
#    through a small buffer, never does; the same two ratios against it follow.
# 2. At 1, 5, 20 and 80 MP (the photograph scaled): bench_metrics's round trip and PSNR + SSIM
#    in processor time per pixel on one core, the figures' wall time with every core, the ratio
#    figures (wall, every core) / round trip (aim at most 0.5) and how flat the cost per pixel
#    stays from 5 MP up (aim: largest / smallest at most 1.15).
# 3. The peak resident size of pelora-cli jpeg --metrics on the 80 MP picture against its
#    24-bit size (aim at most 3 times), and of pelora-cli jpeg without figures, which reads and
#    writes the pictures a band of rows at a time.
# Wall-clock figures on a shared machine mostly measure the neighbours: the load average is
# printed first; compare ratios of one run, not seconds of different runs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bench="${BENCH_METRICS:-$BENCH_ROOT/build/bench/bench_metrics}"
[ -x "$bench" ] || { echo "bench: $bench is missing (configure with -DPELORA_BENCH=ON)" >&2; exit 1; }
out="$BENCH_DIR/limit"
mkdir -p "$out"
export TMPDIR="$out"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(getconf _NPROCESSORS_ONLN) cores"

# The picture at each size; 20 MP is the photograph itself.
declare -A size_bmp=([20]="$PHOTO_BMP")
for mp in 1 5 80; do
  size_bmp[$mp]="$BENCH_DIR/photo-${mp}mp.bmp"
  if [ ! -s "${size_bmp[$mp]}" ]; then
    scale=$(python3 -c "print(f'{100 * ($mp / 20.44) ** 0.5:.3f}%')")
    /usr/bin/convert "$PHOTO_BMP" -resize "$scale" -type TrueColor "BMP3:${size_bmp[$mp]}.tmp"
    mv "${size_bmp[$mp]}.tmp" "${size_bmp[$mp]}"
  fi
done
ppm="$BENCH_DIR/photo.ppm"
[ -s "$ppm" ] || /usr/bin/convert "$PHOTO_BMP" "$ppm"

echo
echo "== 20 MP photograph, $BENCH_RUNS rounds side by side, one pinned core, wall clock =="
python3 - "$BENCH_RUNS" "$PIN" "$PELORA_CLI" "$PHOTO_BMP" "$ppm" "$out" <<'PY'
import os, shlex, statistics, subprocess, sys, time
runs, pin, cli, bmp, ppm, out = int(sys.argv[1]), shlex.split(sys.argv[2]), *sys.argv[3:]
pixels = None
block = (os.path.getsize(bmp) + (1 << 20) - 1) >> 20 << 20
def wall(cmd):
    start = time.perf_counter()
    subprocess.run(pin + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
def tjbench():
    # tjbench times its own loops; its rates are megapixels per second.
    text = subprocess.run(pin + ["tjbench", ppm, "64", "-subsamp", "420", "-quiet", "-benchtime",
                                 "1", "-warmup", "0.2"], capture_output=True, text=True,
                          check=True).stdout
    fields = [l.split() for l in text.splitlines() if l.split()[:2] == ["BGR", "(TD)"]][-1]
    mp = int(fields[4]) * int(fields[5]) / 1e6
    return mp / float(fields[6]), mp / float(fields[8])
steps = {
    "cp": lambda: wall(["cp", bmp, f"{out}/cp.bmp"]),
    "jpeg": lambda: wall([cli, "jpeg", bmp, "-o", f"{out}/ours.jpg", "--decoded", f"{out}/ours-back.bmp"]),
    "edit": lambda: wall([cli, "edit", bmp, "-o", f"{out}/ours-edit.bmp"]),
    # The bitmap read into memory whole in one block and written out: what moving it costs a
    # program that holds the picture, which cp, streaming through a small buffer, never does.
    "dd": lambda: wall(["dd", f"if={bmp}", f"of={out}/dd.bmp", f"bs={block}", "count=1",
                        "iflag=fullblock", "status=none"]),
}
for step in steps.values():
    step()
rounds = []
for i in range(runs):
    r = {}
    r["tj_c"], r["tj_d"] = tjbench()
    names = list(steps) if i % 2 == 0 else list(steps)[::-1]
    for name in names:
        r[name] = steps[name]()
    r["limit"] = r["tj_c"] + r["tj_d"] + r["cp"]
    r["held"] = r["tj_c"] + r["tj_d"] + r["dd"]
    rounds.append(r)
med = lambda k: statistics.median(r[k] for r in rounds)
ratio = lambda a, b: statistics.median(r[a] / r[b] for r in rounds)
print(f"tjbench compress      {med('tj_c') * 1e3:7.1f} ms")
print(f"tjbench decompress    {med('tj_d') * 1e3:7.1f} ms")
print(f"cp of the bitmap      {med('cp') * 1e3:7.1f} ms")
print(f"limit                 {med('limit') * 1e3:7.1f} ms  (compress + decompress + cp)")
print(f"pelora-cli jpeg       {med('jpeg') * 1e3:7.1f} ms  round trip / limit = {ratio('jpeg', 'limit'):.2f} (aim <= 1.15)")
print(f"pelora-cli edit       {med('edit') * 1e3:7.1f} ms  load + save / cp  = {ratio('edit', 'cp'):.2f} (aim <= 1.5)")
print(f"dd of the bitmap      {med('dd') * 1e3:7.1f} ms  (read whole into fresh memory, written out)")
print(f"  round trip / (compress + decompress + dd) = {ratio('jpeg', 'held'):.2f}"
      f",  load + save / dd = {ratio('edit', 'dd'):.2f}")
PY
# The rows only: the headers differ in the resolution, which ImageMagick states and we leave 0.
if cmp -s <(tail -c +55 "$out/ours-edit.bmp") <(tail -c +55 "$PHOTO_BMP"); then
  echo "edit wrote the bitmap's rows back byte for byte"
else
  echo "edit changed the bitmap's rows" >&2
  exit 1
fi

echo
echo "== Cost per pixel by size: bench_metrics, median of $BENCH_RUNS =="
printf "%6s %14s %15s %15s %15s\n" "MP" "round trip" "figures 1 core" "figures wall" "figures/trip"
for mp in 1 5 20 80; do
  PELORA_BENCH_PHOTO="${size_bmp[$mp]}" "$bench" --benchmark_filter='RoundTrip|Figures' \
    --benchmark_repetitions="$BENCH_RUNS" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/metrics-$mp.json" --benchmark_out_format=json >/dev/null 2>&1
done
python3 - "$out" "${size_bmp[1]}" "${size_bmp[5]}" "$PHOTO_BMP" "${size_bmp[80]}" <<'PY'
import json, struct, sys
out, files = sys.argv[1], dict(zip((1, 5, 20, 80), sys.argv[2:]))
per_pixel = {}
for mp, bmp in files.items():
    with open(bmp, "rb") as f:
        head = f.read(26)
    pixels = struct.unpack("<i", head[18:22])[0] * abs(struct.unpack("<i", head[22:26])[0])
    rows = json.load(open(f"{out}/metrics-{mp}.json"))["benchmarks"]
    # The medians; a single repetition has no aggregates, only its own row.
    med = {r["run_name"].split("/")[0]: r for r in rows
           if r.get("aggregate_name", "median") == "median"}
    trip = med["BM_RoundTrip"]["cpu_time"]
    figures = med["BM_Figures"]["cpu_time"]
    figures_wall = med["BM_Figures"]["real_time"]
    per_pixel[mp] = (trip * 1e6 / pixels, figures * 1e6 / pixels)
    print(f"{pixels / 1e6:6.1f} {trip * 1e6 / pixels:11.1f} ns/px {figures * 1e6 / pixels:12.1f} ns/px"
          f" {figures_wall:12.1f} ms {figures_wall / trip:11.2f}  (aim <= 0.5; one core: {figures / trip:.2f})")
for k, label in ((0, "round trip"), (1, "PSNR + SSIM")):
    costs = [per_pixel[mp][k] for mp in (5, 20, 80)]
    print(f"{label}: cost per pixel from 5 MP up, largest / smallest = {max(costs) / min(costs):.2f} (aim <= 1.15)")
PY

echo
big="${size_bmp[80]}"
mem=$(bench_peak_mem "$PELORA_CLI" jpeg "$big" -o "$out/big.jpg" --decoded "$out/big-back.bmp" --metrics)
rows_mem=$(bench_peak_mem "$PELORA_CLI" jpeg "$big" -o "$out/big.jpg" --decoded "$out/big-back.bmp")
python3 - "$big" "$mem" "$rows_mem" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(26)
w, h = struct.unpack("<i", head[18:22])[0], abs(struct.unpack("<i", head[22:26])[0])
peak = float(sys.argv[2].split()[0])
rows = float(sys.argv[3].split()[0])
size = w * h * 3 / 2**20
print(f"peak memory, pelora-cli jpeg --metrics at {w} x {h}: {peak:.1f} MiB = {peak / size:.2f} x its 24-bit size {size:.1f} MiB (aim <= 3)")
print(f"peak memory, pelora-cli jpeg without figures (rows in bands): {rows:.1f} MiB = {rows / size:.2f} x")
PY
rm -f "$out"/*.bmp "$out"/*.jpg
