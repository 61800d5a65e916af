#!/usr/bin/env bash
# pelora-cli batch on a tree of real photographs from Debian's wallpaper packages: the time of
# --jobs 2 against --jobs 1 (the target is 0.6 or less on two cores) and the peak memory of each
# against jobs x 3 x the largest picture (24 bits a pixel) + 50 MB.
#
# Both cores are used, so nothing is pinned; on a machine busy with other work the wall ratio
# moves: run it when the machine is otherwise idle (the load average is printed), or read the
# median of the pairs. BENCH_RUNS_BATCH sets the number of pairs (3); BENCH_RT=1 see below.
set -euo pipefail
BENCH_NO_PHOTO=1 source "$(dirname "$0")/common.sh"

packages=(lomiri-wallpapers-20.04 lomiri-wallpapers-16.04 ukui-wallpapers)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The tree: every photograph of the packages, spread over nested folders.
tree="$BENCH_DIR/batch-in"
out="$BENCH_DIR/batch-out"
rm -rf "$tree" "$out"
i=0
while IFS= read -r -d '' photo; do
  folder="$tree/set$((i % 3))/part$((i % 2))"
  mkdir -p "$folder"
  cp "$photo" "$folder/"
  i=$((i + 1))
done < <(find -L /usr/share/backgrounds /usr/share/ukui-background -maxdepth 2 -type f \
  \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \) -print0 2>/dev/null | sort -z)
echo "tree: $i pictures, $(du -sb "$tree" | cut -f1) bytes"
# identify's own arithmetic prints large products in exponent form, which sort -n misorders.
largest=$(find "$tree" -type f -exec identify -format '%w %h\n' {} + 2>/dev/null |
  awk '{print $1 * $2}' | sort -n | tail -1)
echo "largest picture: $largest pixels"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(getconf _NPROCESSORS_ONLN)"

# Unpinned (bench_compare would pin both to one core and hide the scaling), in pairs so that a
# busy machine slows both sides alike. On a shared machine that is never idle, BENCH_RT=1 runs
# the pairs at a real-time priority (root; other work then gets what the kernel's real-time
# throttling leaves it), so each run has the cores it asks for, as on an idle machine.
# The policy is set on this shell, so the pairs' processes inherit it, and taken back after.
[ "${BENCH_RT:-0}" = 1 ] && chrt -f -p 5 $$
bench_pairs "${BENCH_RUNS_BATCH:-3}" \
  "batch --jobs 1" "$PELORA_CLI batch $tree -o $out --force --quality 75 --jobs 1" \
  "batch --jobs 2" "$PELORA_CLI batch $tree -o $out --force --quality 75 --jobs 2"
[ "${BENCH_RT:-0}" = 1 ] && chrt -o -p 0 $$
for jobs in 1 2; do
  limit=$(python3 -c "print(f'{($jobs * 3 * 3 * $largest + 50e6) / 2**20:.1f}')")
  for run in 1 2 3; do
    echo "peak memory, --jobs $jobs (run $run): $(bench_peak_mem "$PELORA_CLI" batch "$tree" -o "$out" \
      --force --quality 75 --jobs "$jobs") (bound $limit MiB)"
  done
done
echo "peak memory, --jobs 2 --target-ssim 0.95: $(bench_peak_mem "$PELORA_CLI" batch "$tree" -o \
  "$out" --force --target-ssim 0.95 --jobs 2) (bound $(python3 -c \
  "print(f'{(2 * 9 * $largest + 50e6) / 2**20:.1f}')") MiB)"
start=$(date +%s.%N)
"$PELORA_CLI" batch "$tree" -o "$out" --quality 75 --jobs 2 >/dev/null
echo "second run, all skipped: $(python3 -c "print(f'{$(date +%s.%N) - $start:.3f}')") s"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
