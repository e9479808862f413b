#!/usr/bin/env python3
"""Watched games of the computer, counted for what a person would see as a blunder.

Plays GAMES watched games (--computer=both, or the options given) one process each, seeds
SEED, SEED+1, ..., each stopped after 400 turns as headless games are, and counts in each
transcript:
- menu keys pressed for nothing: a card key (3 to 9) whose first card answer is No#0;
- mana burns ("Mana Burn!"), each told forced or chosen. A burn is forced when the mana left
  in the pool is what the last cast of the phase had to take beyond its cost: the fewest
  extra mana any choice among the pool and the sources untapped when its payment began (lands
  and Tap: codes, as the listings show them) could have paid with, together with mana the
  total holds beyond the pool (a card whose total cost is below what its colours take, such
  as Cost( 0-U), leaves such mana, which nothing can spend). Anything burned beyond that (mana tapped and left unspent, a
  payment that took more than it had to) was chosen.
Usage: watched_blunders.py BINARY GAMES SEED [options of the game...]
"""
import re
import subprocess
import sys

MENU = re.compile(r"Choose .*->([3-9])$")
ANSWER = re.compile(r"No#(\d+)$")
TURN = re.compile(r"turn\]\s+(\d+)$")
TURN_LIMIT = 400
BURN = re.compile(r"Mana Burn! (.*) lost (\d+) life")


POOL = re.compile(r"^\[(.*) Mana\]=\s+(\d+) ?(\S*)")
CAST = re.compile(r"^Cast (Creature|Spell) No#(\d+)$")
LISTED = re.compile(r"^-?\s*(\d+) \[")
COST = re.compile(r"Cost\(\s*(\d+)-([WUBRG]*)(\d*)\)")
TAPCODE = re.compile(r"Tap:([WUBRGC]+)\s")
LAND = {"Plain": "W", "Island": "U", "Swamp": "B", "Moutain": "R", "Forest": "G"}  # the game's own names
MENU_OF = re.compile(r"\[(.*)\]-MENU$")


def pool_of(text):
    """The pool as the game writes it: a letter for each coloured mana, then the colourless."""
    have = {}
    m = re.match(r"([WUBRG]*)(\d*)", text)
    for letter in m.group(1):
        have[letter] = have.get(letter, 0) + 1
    if m.group(2):
        have["C"] = int(m.group(2))
    return have


def least_overpay(pool, sources, colours, generic):
    """The fewest mana beyond the cost that pool and some of the sources pay it with."""
    best = None
    need = {}
    for letter in colours:
        need[letter] = need.get(letter, 0) + 1
    cost = len(colours) + generic
    for mask in range(1 << len(sources)):
        have = dict(pool)
        for i, (letter, amount) in enumerate(sources):
            if mask >> i & 1:
                have[letter] = have.get(letter, 0) + amount
        if any(have.get(c, 0) < n for c, n in need.items()):
            continue
        total = sum(have.values())
        if total < cost:
            continue
        if best is None or total - cost < best:
            best = total - cost
    return best


def untapped_sources(listing, sick=()):
    """The sources of a [Play] listing; a creature in `sick` (come into play this turn, without
    haste) cannot use its skill yet."""
    sources = []
    for line in listing:
        if "[Untap]" not in line:
            continue
        number = LISTED.match(line)
        if "]Creature" in line and "[haste]" not in line and number and number.group(1) in sick:
            continue
        t = TAPCODE.search(line)
        if t:
            code = t.group(1)
            coloured = [c for c in code if c != "C"]
            if coloured:
                sources.append((coloured[0], len(code)))
            else:
                sources.append(("C", len(code)))
            continue
        if "]Land " in line:
            for name, letter in LAND.items():
                if "[" + name in line:
                    sources.append((letter, 1))
    return sources


def classify(lines, burn_at, who, burned):
    """'forced' or 'chosen' for the burn of `burned` mana of player `who` at line burn_at."""
    # The last cast of the phase before the burn, and the pool it left.
    # The pool lasts until a phase that burns it, so the cast may lie phases back; the pool
    # line before a cast names whose it is. An empty pool of the player's, or a burn of his
    # before, means nothing left since was cast.
    cast_at = None
    for i in range(burn_at - 1, -1, -1):
        p = POOL.match(lines[i])
        if p and p.group(1) == who and p.group(2) == "0":
            break
        b = BURN.search(lines[i])
        if b and b.group(1) == who:
            break
        c = CAST.match(lines[i])
        if c and c.group(2) != "0" and i > 0:
            owner = POOL.match(lines[i - 1])
            if owner and owner.group(1) == who:
                cast_at = i
                break
    if cast_at is None:
        return "chosen"
    left = None
    for i in range(cast_at + 1, burn_at):
        p = POOL.match(lines[i])
        if p and p.group(1) == who:
            left = int(p.group(2))
            break
    if left is None or left < burned:
        return "chosen"
    # The cost of the card cast, from the listing its prompt showed.
    number = CAST.match(lines[cast_at]).group(2)
    cost = None
    for i in range(cast_at - 1, max(cast_at - 200, -1), -1):
        m = LISTED.match(lines[i])
        if m and m.group(1) == number:
            cost = COST.search(lines[i])
            break
    if cost is None:
        return "chosen"
    # Back over the taps of its plan to the pool and the listing where the payment began.
    # Going back, the pool only shrinks over the taps; a larger pool before means mana was
    # spent there (a cast, a paid skill), which ends the run of taps.
    # After that, the payment began at the pool line before the first tap that added mana (or,
    # with no tap, at the cast's own prompt).
    spent = max(cast_at - 2000, -1)
    later = None
    for i in range(cast_at - 1, max(cast_at - 2000, -1), -1):
        if CAST.match(lines[i]):
            spent = i
            break
        p = POOL.match(lines[i])
        if p and p.group(1) == who:
            if later is not None and int(p.group(2)) > later:
                spent = i
                break
            later = int(p.group(2))
    start = None
    pools = [i for i in range(spent + 1, cast_at)
             if POOL.match(lines[i]) and POOL.match(lines[i]).group(1) == who]
    for k, i in enumerate(pools[:-1]):
        tapped = re.match(re.escape(who) + r"use skill No#(\d+)$", lines[i + 1])
        if tapped and tapped.group(1) != "0" and \
                int(POOL.match(lines[pools[k + 1]]).group(2)) > int(POOL.match(lines[i]).group(2)):
            start = i
            break
    if start is None and pools:
        start = pools[-1]
    if start is None:
        return "chosen"
    listing = []
    for i in range(start - 1, max(start - 200, -1), -1):
        if lines[i].strip() == "[Play]":
            break
        listing.append(lines[i])
    began = POOL.match(lines[start])
    pool = pool_of(began.group(3))
    # Mana the total holds beyond the pool (a card of total cost 0 that still took a colour)
    # cannot be spent and burns whatever is chosen.
    unspendable = int(began.group(2)) - sum(pool.values())
    # Creatures of the player's that came into play in this turn.
    sick = set()
    for i in range(start, -1, -1):
        if re.search(r"\[" + re.escape(who) + r" turn\]", lines[i]):
            break
        c = re.match(re.escape(who) + r"\s+(\d+) come in to play", lines[i])
        if c:
            sick.add(c.group(1))
    shown = lines[start - 1 - len(listing)].strip() == "[Play]"
    sources = untapped_sources(listing, sick) if shown else []
    colours, generic = cost.group(2), int(cost.group(3) or 0)
    # A card whose total is below what its colours take (generic -1) leaves that much in the
    # total that the pool does not hold.
    unspendable += max(0, len(colours) + generic - int(cost.group(1)))
    least = least_overpay(pool, sources, colours, generic)
    return "forced" if least is not None and burned <= least + unspendable else "chosen"


def count(transcript):
    pending = None
    nothing = []
    burns = []
    lines = transcript.splitlines()
    for i, line in enumerate(lines):
        m = MENU.search(line)
        if m:
            pending = (m.group(1), i)
            continue
        a = ANSWER.search(line)
        if a and pending is not None:
            if a.group(1) == "0":
                nothing.append((pending[0], i))
            pending = None
            continue
        b = BURN.search(line)
        if b:
            who = b.group(1)
            burns.append((who, int(b.group(2)), i, classify(lines, i, who, int(b.group(2)))))
    return nothing, burns, lines


def main():
    binary, games, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    extra = sys.argv[4:] or ["--computer=both"]
    total_nothing = 0
    total_burns = 0
    burned_life = 0
    games_with_burn = 0
    shown = 0
    stopped = 0
    kinds = {}
    for g in range(games):
        # A watched game has no turn limit (two players left with nothing may pass for ever):
        # it is stopped where headless games are, after 400 turns.
        proc = subprocess.Popen(
            [binary, "--delay=0", "--color=never", "--seed", str(seed + g)] + extra,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        kept = []
        for raw in proc.stdout:
            line = raw.decode("latin-1")
            kept.append(line)
            t = TURN.search(line)
            if t and int(t.group(1)) > TURN_LIMIT:
                stopped += 1
                proc.kill()
                break
        proc.stdout.close()
        proc.wait()
        out = "".join(kept)
        nothing, burns, lines = count(out)
        total_nothing += len(nothing)
        total_burns += len(burns)
        burned_life += sum(b[1] for b in burns)
        for b in burns:
            kinds[b[3]] = kinds.get(b[3], 0) + 1
            if b[3] == "chosen":
                print(f"seed {seed + g}: chosen burn of {b[1]} by {b[0]} at line {b[2] + 1}")
        games_with_burn += 1 if burns else 0
        for key, at in nothing:
            if shown < 5:
                shown += 1
                print(f"seed {seed + g}: key {key} for nothing at line {at + 1}")
    print(f"games {games}, seeds {seed}-{seed + games - 1}, options {' '.join(extra)}")
    print(f"stopped at turn {TURN_LIMIT}: {stopped}")
    print(f"keys pressed for nothing {total_nothing}")
    print(f"mana burns {total_burns} in {games_with_burn} games, {burned_life} life: "
          f"forced by a payment {kinds.get('forced', 0)}, chosen {kinds.get('chosen', 0)}")


if __name__ == "__main__":
    main()
