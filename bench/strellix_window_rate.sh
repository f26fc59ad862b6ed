#!/usr/bin/env bash
# The rate Strellix.exe keeps with its window open: the example settings at 30,000
# transactions a second (transaction log off), the terminal stand-in without a capacity limit,
# a run of about ten seconds in max mode (which starts from the set rate and raises it) under
# Wine on a virtual display, driven by strellix_drive. Prints the program's own figures from
# stat.log and the average rate against the set rate.
#
# Needs the Windows build: cmake --preset windows64 && cmake --build --preset windows64 \
#   --target Strellix strellix_drive   (or the `windows` preset where 32-bit programs run)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rate=${RATE:-30000}
. "$here/bench/windows_build.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$here/examples/strellix" "$here/examples/terminal" "$tmp/"
cp "$bin/Strellix.exe" "$bin/talvolink.dll" "$tmp/strellix/"
sed -i "s/^trans-per-second=.*/trans-per-second=$rate/; s/^trans-threshold=.*/trans-threshold=100000/;
        s/^write-log=.*/write-log=0/; s/^stat-log-timeout=.*/stat-log-timeout=60/" \
  "$tmp/strellix/settings.ini"
sed -i 's/^capacity = .*/capacity = 0/; s/^jitter-ms = .*/jitter-ms = 0/' "$tmp/terminal/talvolink.ini"

cd "$tmp/strellix"
"$here/tools/wine-gui-run" "$arch" "$bin/strellix_drive.exe" --hold-for-screenshot 10 Strellix.exe \
  >/dev/null
# The report appended at the close: sent, received and the average rate of the run.
report=$(iconv -f cp1251 -t utf-8 stat.log | tr -d '\r' | head -5)
echo "$report"
average=$(echo "$report" | sed -n '5p' | awk -F'\t' '{print $NF}')
awk -v a="$average" -v r="$rate" 'BEGIN { printf "average %.0f/s against %d/s set: %.3f\n", a, r, a / r }'
