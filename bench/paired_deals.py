#!/usr/bin/env python3
"""Deal by deal, the paired self-play of one or more players against the same opponent.

Each deal k is the pair of games that `--self-play=N --paired --seed S` plays as its games 2k
and 2k+1, run alone with the seed that makes its first game's seed the same (the game seeds
add 0x9E3779B97F4A7C15 per game). So the totals equal those of the one long run, and two
players (two levels, or two builds of the game) can be compared on the very same deals: the
table gives each one's wins with the 95% Wilson interval and the deals won from both seats,
then for each two the deals one of them scored better on than the other and the exact
two-sided sign test on those.

  bench/paired_deals.py --deals 500 --seed 9100000 --parallel 6 \\
      --player hard=build/vellumar,--level=hard --player normal=build/vellumar,--level=normal \\
      --opponent greedy

Each run uses one thinking copy (--jobs=1), --parallel of them at once.
"""
import argparse
import concurrent.futures
import math
import re
import subprocess

STEP = 0x9E3779B97F4A7C15
MASK = (1 << 64) - 1


def deal_seed(seed, k):
    return (seed + STEP * 2 * k) & MASK


def play_deal(binary, options, opponent, seed):
    """A's wins (0, 1 or 2) and the ms per decision of A in the pair of games of one deal."""
    args = [binary, "--self-play=2", "--paired", "--seed", str(seed), "--jobs=1",
            "--players=computer," + opponent] + options
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    row = re.search(r"^A computer\s+(\d+).*?(\d+)\s+[\d.]+\s+([\d.]+)\s*$", out, re.M)
    return int(row.group(1)), int(row.group(2)), float(row.group(3))


def wilson(wins, games):
    z = 1.959964
    p = wins / games
    centre = p + z * z / (2 * games)
    spread = z * math.sqrt(p * (1 - p) / games + z * z / (4 * games * games))
    scale = 1 + z * z / games
    return 100 * (centre - spread) / scale, 100 * (centre + spread) / scale


def sign_test(better, worse):
    """Two-sided exact binomial p of better against worse at one half."""
    n = better + worse
    if n == 0:
        return 1.0
    k = min(better, worse)
    tail = sum(math.comb(n, i) for i in range(k + 1)) / 2 ** n
    return min(1.0, 2 * tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deals", type=int, default=500)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--opponent", default="greedy")
    parser.add_argument("--player", action="append", required=True,
                        help="name=binary[,option...]")
    a = parser.parse_args()
    players = []
    for text in a.player:
        name, rest = text.split("=", 1)
        parts = rest.split(",")
        options = []
        for part in parts[1:]:  # "--level=hard,normal" would split: a bare word joins the last
            if part.startswith("--") or not options:
                options.append(part)
            else:
                options[-1] += "," + part
        players.append((name, parts[0], options))
    scores = {}
    with concurrent.futures.ThreadPoolExecutor(a.parallel) as pool:
        for name, binary, options in players:
            jobs = [pool.submit(play_deal, binary, options, a.opponent, deal_seed(a.seed, k))
                    for k in range(a.deals)]
            scores[name] = [j.result() for j in jobs]
    games = 2 * a.deals
    print(f"deals {a.deals} ({games} games), seed {a.seed}, opponent {a.opponent}")
    for name, binary, options in players:
        s = scores[name]
        wins = sum(w for w, _, _ in s)
        low, high = wilson(wins, games)
        twice = sum(1 for w, _, _ in s if w == 2)
        lost_twice = sum(1 for w, _, _ in s if w == 0)
        decisions = sum(d for _, d, _ in s)
        ms = sum(d * t for _, d, t in s) / decisions if decisions else 0
        print(f"{name:10} {' '.join(options):32} wins {wins:5} of {games}  {100 * wins / games:5.1f}% "
              f"[{low:.1f}-{high:.1f}]  deals won twice {twice}, lost twice {lost_twice}, "
              f"split {a.deals - twice - lost_twice}  ms/decision (1 copy) {ms:.2f}")
    names = [p[0] for p in players]
    for i in range(len(names)):
        for j in range(i + 1, len(names)):
            x, y = scores[names[i]], scores[names[j]]
            better = sum(1 for u, v in zip(x, y) if u[0] > v[0])
            worse = sum(1 for u, v in zip(x, y) if u[0] < v[0])
            print(f"{names[i]} against {names[j]} on the same deals: {names[i]} better on "
                  f"{better}, worse on {worse}, sign test p = {sign_test(better, worse):.4f}")


if __name__ == "__main__":
    main()
