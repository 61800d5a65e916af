#!/usr/bin/env bash
# Shared set-up of the side-by-side benchmark scripts: source it, do not run it.
#
# Installs the peers, makes the 20-megapixel test picture in a tmpfs, gives ImageMagick a
# private policy so its default memory cap does not push it onto a disk cache, and pins every
# tool to one thread. Provides:
#   BENCH_DIR     work folder in /dev/shm (inputs and outputs live here)
#   PHOTO_JPG     the photograph as shipped (6028 x 3391)
#   PHOTO_BMP     the same picture as a 24-bit Windows bitmap (about 61 MB)
#   PELORA_CLI    the pelora-cli to measure (default: build/src/cli/pelora-cli)
# A script that needs no picture sets BENCH_NO_PHOTO=1 before sourcing.
#   PIN           command prefix that pins to one CPU (taskset), possibly empty
#   bench_compare NAME CMD [NAME CMD ...]   hyperfine, then medians and ratios to the first
#   bench_pairs RUNS NAME CMD NAME CMD      the two in turn, RUNS pairs: medians, pairwise ratios
#   bench_peak_mem CMD                      prints the peak resident size in MiB
set -euo pipefail

BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH_DIR="${BENCH_DIR:-/dev/shm/pelora-bench}"
BENCH_RUNS="${BENCH_RUNS:-7}"
PELORA_CLI="${PELORA_CLI:-$BENCH_ROOT/build/src/cli/pelora-cli}"
PHOTO_JPG=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
PHOTO_BMP="$BENCH_DIR/photo.bmp"

bench_install_peers() {
  local packages=(imagemagick graphicsmagick libvips-tools hyperfine libjpeg-turbo-progs
    lomiri-wallpapers-20.04 time python3)
  local missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "bench: installing ${missing[*]}" >&2
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

bench_magick_policy() {
  # Debian caps ImageMagick at 256 MiB; a 20 MP picture would then go through a disk cache.
  mkdir -p "$BENCH_DIR/magick"
  cat >"$BENCH_DIR/magick/policy.xml" <<'XML'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
XML
  export MAGICK_CONFIGURE_PATH="$BENCH_DIR/magick"
}

bench_make_photo() {
  [ -s "$PHOTO_BMP" ] && return 0
  /usr/bin/convert "$PHOTO_JPG" -type TrueColor "BMP3:$PHOTO_BMP.tmp"
  mv "$PHOTO_BMP.tmp" "$PHOTO_BMP"
}

# bench_compare NAME CMD [NAME CMD ...]: runs the commands in turn after a warm-up and prints
# each median and its ratio to the first command's median.
bench_compare() {
  local names=() cmds=()
  while [ $# -ge 2 ]; do
    names+=("$1")
    cmds+=("$PIN $2")
    shift 2
  done
  local json="$BENCH_DIR/hyperfine.json" args=() i
  for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
  hyperfine -N --warmup 2 --runs "$BENCH_RUNS" --style basic --export-json "$json" \
    "${args[@]}" >/dev/null
  python3 - "$json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print(f"{r['command']:<28} median {r['median']:.3f} s  ratio {r['median'] / base:.2f}")
PY
}

# bench_pairs RUNS NAME_A CMD_A NAME_B CMD_B: one warm-up pair, then RUNS pairs, each A followed
# at once by B, so that a busy machine slows both sides of a pair alike. Prints each median and
# the median (with the range) of the pairwise ratios B / A, of the wall time and of the CPU time
# (user + system of every thread), which the other work on a busy machine disturbs far less.
# The commands carry their own pinning.
bench_pairs() {
  python3 - "$@" <<'PY'
import os, statistics, subprocess, sys, time
runs = int(sys.argv[1])
name_a, cmd_a, name_b, cmd_b = sys.argv[2:6]
def once(cmd):
    cpu0 = os.times()
    start = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    cpu1 = os.times()
    return wall, (cpu1.children_user - cpu0.children_user) + (cpu1.children_system - cpu0.children_system)
once(cmd_a)
once(cmd_b)
a, b = [], []
for _ in range(runs):
    a.append(once(cmd_a))
    b.append(once(cmd_b))
def line(name, runs_of, ratios=None):
    text = (f"{name:<22} wall {statistics.median(r[0] for r in runs_of):8.3f} s"
            f"  cpu {statistics.median(r[1] for r in runs_of):8.3f} s")
    if ratios:
        wall = [y[0] / x[0] for x, y in ratios]
        cpu = [y[1] / x[1] for x, y in ratios]
        text += (f"  ratio wall {statistics.median(wall):.3f} ({min(wall):.3f}..{max(wall):.3f})"
                 f" cpu {statistics.median(cpu):.3f} ({min(cpu):.3f}..{max(cpu):.3f})")
    return text
print(line(name_a, a))
print(line(name_b, b, list(zip(a, b))) + f"  [{runs} pairs]")
PY
}

# bench_peak_mem CMD...: runs the command once and prints its peak resident size in MiB.
bench_peak_mem() {
  local log="$BENCH_DIR/time.log"
  /usr/bin/time -v "$@" >/dev/null 2>"$log"
  awk -F': ' '/Maximum resident set size/ {printf "%.1f MiB\n", $2 / 1024}' "$log"
}

export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1
PIN=""
command -v taskset >/dev/null && PIN="taskset -c 1"

mkdir -p "$BENCH_DIR"
bench_install_peers
bench_magick_policy
[ "${BENCH_NO_PHOTO:-0}" = 1 ] || bench_make_photo
