#!/usr/bin/env bash
# How long Strellix.exe takes to close: the example settings and terminal under Wine on a
# virtual display, driven by strellix_drive, which answers the close question with Yes and
# times until the dialog has gone and until the process has ended. Four cases: before any
# run, during a run, after a run was stopped, and during a run in max mode. ROUNDS (default
# 3) closes of each; prints every close and the slowest of each case.
#
# Needs the Windows build: cmake --preset windows64 && cmake --build --preset windows64 \
#   --target Strellix strellix_drive   (or the `windows` preset where 32-bit programs run)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-3}
. "$here/bench/windows_build.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
results=$tmp/closes.txt
: >"$results"
for state in idle running stopped max; do
  for _ in $(seq 1 "$rounds"); do
    rm -rf "$tmp/strellix" "$tmp/terminal"
    cp -r "$here/examples/strellix" "$here/examples/terminal" "$tmp/"
    cp "$bin/Strellix.exe" "$bin/talvolink.dll" "$tmp/strellix/"
    (cd "$tmp/strellix" &&
      "$here/tools/wine-gui-run" "$arch" "$bin/strellix_drive.exe" --time-close "$state" \
        Strellix.exe) | tr -d '\r' | grep '^CLOSE ' | tee -a "$results"
  done
done
awk '{ if ($4 > w[$2]) w[$2] = $4; if ($7 > e[$2]) e[$2] = $7 }
     END { for (s in w) printf "slowest %s: window %d ms, exit %d ms\n", s, w[s], e[s] }' "$results"
