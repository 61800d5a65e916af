#!/usr/bin/env bash
# The search walk side by side with GNU find on a real tree of this machine, warm cache:
# "C:\usr\*.png", files, subfolders (pelora-cli find) against
# "find /usr -iname '*.png' -type f", each pair in turn. Prints both medians (wall clock and
# processor time) and the median pairwise ratio ours / find (below 1 is faster), checks that both list the same files (less what
# lies under folders beginning with "." and with links to files counted as files, as the walk
# follows links), and prints pelora-cli's peak memory on the tree and on two generated chains
# of folders 50 and 2000 deep with one file at the bottom, to show that it does not grow with
# the depth. On the 2000-deep chain it also times both tools pairwise (the aim: at most 1.5
# times GNU find), and it times pelora-cli on a search text of 65,000 characters (the aim:
# well under a second, as the text is split in one pass).
# Usage: bench/find.sh [FOLDER [PATTERN]]   (default /usr and "*.png")
set -euo pipefail
BENCH_NO_PHOTO=1
source "$(dirname "$0")/common.sh"

folder=${1:-/usr}
pattern=${2:-*.png}
out="$BENCH_DIR/find"
mkdir -p "$out"

# The folder as pelora-cli names it: the walk is given a path relative to its parent.
parent=$(dirname "$folder")
name=$(basename "$folder")
ours="$PELORA_CLI find $name\\$pattern --files"
theirs="find $folder -iname $pattern -type f"

echo "tree: $folder ($(find "$folder" -xdev 2>/dev/null | wc -l) entries), pattern $pattern, $BENCH_RUNS runs each"
cd "$parent"
# Each pair in turn (after a warm-up pair), so that the load of a shared machine falls on
# both alike; medians of wall-clock and processor time and the median of the pairwise ratios.
pairwise() {
  python3 - "$BENCH_RUNS" "$1" "$2" <<'PY'
import resource, statistics, subprocess, sys, time
# Split on blanks only: the Windows pattern's backslash must reach pelora-cli as it is.
runs, commands = int(sys.argv[1]), [c.split() for c in sys.argv[2:]]
def timed(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
for cmd in commands:
    timed(cmd)
pairs = [[timed(cmd) for cmd in (commands if i % 2 == 0 else commands[::-1])] for i in range(runs)]
pairs = [p if i % 2 == 0 else p[::-1] for i, p in enumerate(pairs)]
for k, label in ((0, "wall"), (1, "cpu ")):
    ours = statistics.median(p[0][k] for p in pairs)
    gnu = statistics.median(p[1][k] for p in pairs)
    ratio = statistics.median(p[0][k] / p[1][k] for p in pairs if p[1][k] > 0)
    print(f"{label} median: ours {ours:.3f} s  gnu-find {gnu:.3f} s  pairwise ratio {ratio:.2f}")
PY
}
pairwise "$PIN $ours" "$PIN $theirs"
# The same set of files. pelora-cli prints Windows paths; C: is the root.
$ours | sed -n 's/^path: [A-Za-z]://p' | tr '\\' '/' | sort >"$out/ours.txt"
find "$folder" -iname "$pattern" -xtype f -not -path '*/.*/*' 2>/dev/null | sort >"$out/theirs.txt"
if cmp -s "$out/ours.txt" "$out/theirs.txt"; then
  echo "same files: yes ($(wc -l <"$out/ours.txt") paths)"
else
  echo "same files: NO ($(wc -l <"$out/ours.txt") ours, $(wc -l <"$out/theirs.txt") gnu-find):"
  diff "$out/ours.txt" "$out/theirs.txt" | head -20
fi
echo "peak memory on $folder: $(bench_peak_mem $ours)"

# Chains of folders with one file at the bottom: memory must not follow the depth.
for depth in 50 2000; do
  chain="$out/chain$depth"
  if [ ! -d "$chain" ]; then
    python3 - "$chain" "$depth" <<'PY'
import os, sys
root, depth = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
fd = os.open(root, os.O_RDONLY)
for i in range(depth):
    os.mkdir("d", dir_fd=fd)
    nfd = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = nfd
os.close(os.open("f.png", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
os.close(fd)
PY
  fi
  cd "$chain"
  count=$($PELORA_CLI find '*.png' --files | tail -1)
  echo "chain $depth deep: $count, peak memory $(bench_peak_mem $PELORA_CLI find '*.png' --files)"
done
echo "chain 2000 deep, pelora-cli find '*.png' --files against find . -iname '*.png' -type f:"
pairwise "$PIN $PELORA_CLI find *.png --files" "$PIN find . -iname *.png -type f"

# A search text of about 65,000 characters: the 50-deep chain entered and left 5,900 times
# (every step of it walked), then searched.
cd "$out"
long=$(python3 -c 'print("chain50\\..\\" * 5900 + "chain50\\*.png", end="")')
start=$(date +%s.%N)
found=$($PELORA_CLI find "$long" --files | tail -1)
echo "search text of ${#long} characters: $found, $(python3 -c "print(f'{$(date +%s.%N) - $start:.3f}')") s"
