#!/usr/bin/env bash
# Start-up of the game beside a C hello world, in one run: the instructions executed (user
# space, from exec to exit) and the peak resident set, of `vellumar --version` and of the
# title question with its input at an end (standard input /dev/null: the game writes the
# title and the question, finds no answer and leaves), each against the hello world built
# here with the same gcc at -O2, dynamically linked against the C library as usual.
#
#   bench/start_bench.sh GAME [OTHER_GAME...]    (`make bench-start` measures build/vellumar)
#
# Several games are measured side by side (the previous commit's build beside this one's); the
# first is the one held to the limit.
# Instructions: `perf stat -e instructions:u` where the processor's counters can be read, else
# valgrind's callgrind (the figure it counts is exact and repeats run after run). Peak RSS:
# ru_maxrss of the child, read with wait4 by a launcher built here (the median of RUNS, 11 by
# default). START_LIMIT (default 1.10) is the ratio the first game's figures are held to; the
# status is 1 when one is over it, 2 when the tools are missing.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 GAME [OTHER_GAME...]" >&2; exit 2; }
runs=${RUNS:-11}
limit=${START_LIMIT:-1.10}
cc=${CC:-gcc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/hello.c" <<'EOF'
#include <stdio.h>
int main(void) {
  puts("hello, world");
  return 0;
}
EOF
# The launcher: runs its arguments with standard input from /dev/null and output to
# /dev/null, and prints the child's peak resident set in kB. It forks (no vfork: an exec
# after vfork would count the launcher's own pages as the child's).
cat >"$work/peak.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 2;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return 2;
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
EOF
"$cc" -O2 -o "$work/hello" "$work/hello.c"
"$cc" -O2 -o "$work/peak" "$work/peak.c"

counter=""
if command -v perf >/dev/null 2>&1 &&
    perf stat -x, -e instructions:u "$work/hello" 2>&1 >/dev/null | grep -q '^[0-9]'; then
  counter=perf
elif command -v valgrind >/dev/null 2>&1; then
  counter=callgrind
else
  echo "start_bench: neither perf (with readable counters) nor valgrind is installed" >&2
  exit 2
fi

# Instructions of one run of "$@", standard input /dev/null, output discarded.
instructions() {
  if [ "$counter" = perf ]; then
    { perf stat -x, -e instructions:u "$@" </dev/null 2>&1 >/dev/null || true; } |
      awk -F, '/instructions/ {print $1}'
  else
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null || true; } |
      awk '/Collected :/ {print $NF}'
  fi
}

# Median peak RSS (kB) of $runs runs of "$@".
peak() {
  local i
  for ((i = 0; i < runs; ++i)); do "$work/peak" "$@" || echo 0; done | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

base_ins=$(instructions "$work/hello")
base_rss=$(peak "$work/hello")
echo "start-up beside a C hello world ($("$cc" -dumpfullversion 2>/dev/null || "$cc" -dumpversion), -O2, dynamic C library)"
echo "instructions counted by $counter; peak RSS: ru_maxrss, median of $runs runs; limit ${limit}x"
printf '%-44s %12s %7s %10s %7s\n' "program" "instructions" "ratio" "peak kB" "ratio"
printf '%-44s %12s %7s %10s %7s\n' "hello world" "$base_ins" "1.00" "$base_rss" "1.00"

over=0
held=1  # the rows of the first game count for the status
row() {
  local name=$1
  shift
  local ins rss
  ins=$(instructions "$@")
  rss=$(peak "$@")
  local ratios
  ratios=$(awk -v i="$ins" -v bi="$base_ins" -v r="$rss" -v br="$base_rss" -v l="$limit" \
    'BEGIN {ri = i / bi; rr = r / br; printf "%.2f %.2f %d", ri, rr, (ri > l || rr > l)}')
  read -r ri rr bad <<<"$ratios"
  printf '%-44s %12s %7s %10s %7s\n' "$name" "$ins" "$ri" "$rss" "$rr"
  [ "$bad" = 0 ] || [ "$held" = 0 ] || over=1
}

for game in "$@"; do
  [ -x "$game" ] || { echo "start_bench: no program at $game" >&2; exit 2; }
  label=$(realpath "$game")
  [ ${#label} -le 32 ] || label="...${label: -29}"
  row "$label --version" "$game" --version
  row "$label title" "$game"
  held=0
done
[ "$over" = 0 ] || echo "a figure of $1 is over ${limit}x the hello world's"
exit "$over"
