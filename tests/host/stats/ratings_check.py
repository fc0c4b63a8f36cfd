#!/usr/bin/env python3
"""Ratings of small pools worked out a second way, for ratings_test.cpp.

Prints the rows of the test's table of pools (inputs and expected outputs):

    python3 tests/host/match/ratings_check.py

The fit is the same model (logistic Elo, a draw half a win, no prior, the mean of the finite
ratings 0) reached by other roads than the library's bordered Newton:
- ratings by minorise-maximise iterations on the strengths 10^(r/400);
- the covariance from a Hessian differentiated numerically from the gradient, with the first
  agent held at 0 and inverted by Gauss-Jordan, then carried over to the centred ratings;
- the bound of a group that won (or lost) every game against the rest by the profile
  likelihood, the rated pool refitted by coordinate-wise Newton and the 3.84 crossing found
  by regula falsi (Illinois).
An open group moves as one for its bound, its members kept at the ratings of its own games.
Only pools with one largest group and open groups that played the rated pool alone are
handled.
"""

import math

UNIT = math.log(10) / 400  # one Elo in natural log-odds
Z95 = 1.959963984540054
DROP = Z95 * Z95


def sigmoid(x):
    if x >= 0:
        return 1 / (1 + math.exp(-x))
    e = math.exp(x)
    return e / (1 + e)


def log_sigmoid(x):
    return -math.log1p(math.exp(-x)) if x >= 0 else x - math.log1p(math.exp(x))


def score_table(n, pairings):
    """s[a][b]: what a scored against b (a win 1, a draw 1/2)."""
    s = [[0.0] * n for _ in range(n)]
    for a, b, w, d, l in pairings:
        s[a][b] += w + d / 2
        s[b][a] += l + d / 2
    return s


def loglik(s, r, agents, pinned=()):
    total = 0.0
    for i, a in enumerate(agents):
        for b in list(agents[i + 1:]) + list(pinned):
            x = UNIT * (r[a] - r[b])
            if s[a][b]:
                total += s[a][b] * log_sigmoid(x)
            if s[b][a]:
                total += s[b][a] * log_sigmoid(-x)
    return total


def gradient(s, r, agents, pinned=()):
    """d loglik / d r_a for the agents (pinned opponents count, they do not move)."""
    g = {a: 0.0 for a in agents}
    for a in agents:
        for b in list(agents) + list(pinned):
            if b == a:
                continue
            n = s[a][b] + s[b][a]
            if n:
                g[a] += UNIT * (s[a][b] - n * sigmoid(UNIT * (r[a] - r[b])))
    return g


def mm_fit(s, agents):
    """Minorise-maximise on strengths gamma = 10^(r/400), then centred Elo."""
    gamma = {a: 1.0 for a in agents}
    for _ in range(1000000):
        new = {}
        for a in agents:
            won = sum(s[a][b] for b in agents if b != a)
            spread = sum((s[a][b] + s[b][a]) / (gamma[a] + gamma[b]) for b in agents if b != a)
            new[a] = won / spread
        scale = math.exp(sum(math.log(v) for v in new.values()) / len(agents))
        new = {a: v / scale for a, v in new.items()}
        moved = max(abs(400 * math.log10(new[a] / gamma[a])) for a in agents)
        gamma = new
        if moved < 1e-12:
            break
    return {a: 400 * math.log10(gamma[a]) for a in agents}


def gauss_jordan_inverse(m):
    n = len(m)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda i: abs(a[i][c]))
        a[c], a[p] = a[p], a[c]
        pivot = a[c][c]
        a[c] = [v / pivot for v in a[c]]
        for i in range(n):
            if i != c and a[i][c]:
                f = a[i][c]
                a[i] = [v - f * w for v, w in zip(a[i], a[c])]
    return [row[n:] for row in a]


def centred_covariance(s, r, agents, step=1e-3):
    """Covariance of the centred ratings: numeric Hessian, first agent held at 0."""
    free = agents[1:]
    info = []
    for a in free:
        row = []
        for b in free:
            up, down = dict(r), dict(r)
            up[b] += step
            down[b] -= step
            row.append(-(gradient(s, up, agents)[a] - gradient(s, down, agents)[a]) / (2 * step))
        info.append(row)
    held = gauss_jordan_inverse(info)  # of r_b - r_first
    m = len(agents)
    # centred_i = sum_b A[i][b] (r_b - r_first)
    A = [[(1.0 if agents[i] == b else 0.0) - 1 / m for b in free] for i in range(m)]
    return [[sum(A[i][k] * held[k][l] * A[j][l] for k in range(m - 1) for l in range(m - 1))
             for j in range(m)] for i in range(m)]


def profile(s, core, group, u, start):
    """Best loglik with the group at its own ratings shifted by u and the core's mean at 0,
    by coordinate-wise Newton over the core's ratings relative to its first agent. `group`
    maps each member to its rating within the group."""
    m = len(core)
    pinned = list(group)
    y = {a: start[a] - start[core[0]] for a in core}

    def at(y):
        mean = sum(y.values()) / m
        r = {a: y[a] - mean for a in core}
        for a, within in group.items():
            r[a] = within + u
        return r

    for _ in range(100000):
        moved = 0.0
        for j in core[1:]:
            for _ in range(50):
                r = at(y)
                g = gradient(s, r, core, pinned)
                first = g[j] - sum(g.values()) / m
                # second derivative along y_j of the centred ratings
                second = 0.0
                for a in core:
                    for b in core + pinned:
                        if a == b:
                            continue
                        n = s[a][b] + s[b][a]
                        if not n:
                            continue
                        p = sigmoid(UNIT * (r[a] - r[b]))
                        da = (1.0 if a == j else 0.0) - 1 / m
                        db = 0.0 if b in group else (1.0 if b == j else 0.0) - 1 / m
                        # each core-core game is met twice in this double loop
                        weight = 1.0 if b in group else 0.5
                        second -= weight * UNIT * UNIT * n * p * (1 - p) * (da - db) ** 2
                change = -first / second
                y[j] += change
                moved = max(moved, abs(change))
                if abs(change) < 1e-13:
                    break
        if moved < 1e-12:
            break
    r = at(y)
    return loglik(s, r, core, pinned), r


def open_bound(s, core, group, side, fitted, best):
    """How far the group's mean lies from the core's where twice the loglik ratio to the
    supremum reaches 3.84."""
    state = dict(fitted)

    def excess(t):  # falls as t grows
        value, r = profile(s, core, group, side * t, state)
        state.update({a: r[a] for a in core})
        return 2 * (best - value) - DROP

    lo, hi = -100.0, 100.0
    while excess(lo) < 0:
        lo -= 200
    while excess(hi) > 0:
        hi += 200
    f_lo, f_hi = excess(lo), excess(hi)
    kept = 0  # which end stayed last time (Illinois: halve its value when it stays again)
    mid = lo
    for _ in range(200):
        mid = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
        f = excess(mid)
        if f > 0:
            lo, f_lo = mid, f
            if kept == 1:
                f_hi /= 2
            kept = 1
        else:
            hi, f_hi = mid, f
            if kept == -1:
                f_lo /= 2
            kept = -1
        if hi - lo < 1e-11 or abs(f) < 1e-12:
            break
    return side * mid


def groups_of(s, n):
    """Agents that reach each other along "scored against" results, by repeated widening."""
    reach = [{a} | {b for b in range(n) if s[a][b] > 0} for a in range(n)]
    changed = True
    while changed:
        changed = False
        for a in range(n):
            wider = set().union(*(reach[b] for b in reach[a]))
            if wider != reach[a]:
                reach[a], changed = wider, True
    groups = []
    for a in range(n):
        group = sorted(b for b in reach[a] if a in reach[b])
        if group not in groups:
            groups.append(group)
    return groups, reach


def rate(n, pairings):
    s = score_table(n, pairings)
    groups, reach = groups_of(s, n)
    sizes = sorted(len(g) for g in groups)
    assert len(sizes) == 1 or sizes[-1] > sizes[-2], "one largest group"
    core = max(groups, key=len)
    for group in groups:
        for a in group:
            assert all(s[a][b] + s[b][a] == 0 or b in group or b in core or a in core
                       for b in range(n)), "open groups meet the core only"
    fitted = mm_fit(s, core)
    best = loglik(s, fitted, core)
    cov = [[0.0] * n for _ in range(n)]
    inside = [0.0] * n  # rating within the agent's group
    side_of = [0] * n  # +1 above the core, -1 below
    rows = [None] * n
    for group in groups:
        within = mm_fit(s, group) if len(group) > 1 else {group[0]: 0.0}
        inner = centred_covariance(s, within, group) if len(group) > 1 else [[0.0]]
        for i, a in enumerate(group):
            for j, b in enumerate(group):
                cov[a][b] = inner[i][j]
        if group is core:
            for a in group:
                sd = math.sqrt(cov[a][a])
                inside[a] = within[a]
                rows[a] = (within[a], within[a] - Z95 * sd, within[a] + Z95 * sd)
            continue
        side = 1 if core[0] in reach[group[0]] else -1
        bound = open_bound(s, core, within, side, fitted, best)
        for a in group:
            inside[a], side_of[a] = within[a], side
            rows[a] = ((math.inf, within[a] + bound, math.inf) if side > 0 else
                       (-math.inf, -math.inf, within[a] + bound))
    los = [[0.5] * n for _ in range(n)]
    for a in range(n):
        for b in range(n):
            together = any(a in g and b in g for g in groups)
            if a == b:
                continue
            if together:
                var = cov[a][a] + cov[b][b] - 2 * cov[a][b]
                diff = inside[a] - inside[b]
                los[a][b] = 0.5 * math.erfc(-diff / math.sqrt(2 * var))
            else:
                los[a][b] = 1.0 if side_of[a] > side_of[b] else 0.0
    return rows, cov, los


def from_strengths(strengths, games, draw_share, never_draw=()):
    """Counts close to what the strengths predict, every pairing `games` games."""
    pairings = []
    for a in range(len(strengths)):
        for b in range(a + 1, len(strengths)):
            p = 1 / (1 + 10 ** ((strengths[b] - strengths[a]) / 400))
            draws = 0 if a in never_draw or b in never_draw else round(games * draw_share)
            wins = round(games * p - draws / 2)
            pairings.append((a, b, wins, draws, games - wins - draws))
    return pairings


CASES = [
    ("three agents of strengths 0, +100 and -150", ["zero", "plus", "minus"],
     from_strengths([0, 100, -150], 1000, 0.2)),
    ("five agents, the last never drawing", ["a", "b", "c", "d", "e"],
     from_strengths([0, 60, -40, 120, -90], 400, 0.3, never_draw=(4,))),
    ("uneven games and a missing pairing", ["p", "q", "r", "s"],
     [(0, 1, 30, 10, 20), (1, 2, 5, 2, 9), (2, 3, 14, 0, 6), (3, 0, 7, 7, 7), (0, 2, 3, 1, 2)]),
    ("one agent wins every game, one loses every game", ["top", "x", "y", "z", "bottom"],
     [(0, 1, 6, 0, 0), (0, 2, 3, 0, 0), (1, 2, 20, 14, 16), (2, 3, 18, 10, 12),
      (1, 3, 25, 5, 10), (4, 2, 0, 0, 9), (4, 3, 0, 0, 4)]),
    ("a pair above the pool", ["x", "y", "z", "t1", "t2"],
     [(0, 1, 5, 3, 4), (1, 2, 6, 2, 3), (2, 0, 4, 4, 4), (3, 4, 6, 2, 4), (3, 0, 5, 0, 0),
      (4, 1, 4, 0, 0), (4, 2, 3, 0, 0)]),
    ("two agents", ["first", "second"], [(0, 1, 613, 120, 267)]),
]


def number(x):
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return repr(x)


def main():
    for title, names, pairings in CASES:
        rows, cov, los = rate(len(names), pairings)
        print("{%s," % ('"' + title + '"'))
        print(" {%s}," % ", ".join('"%s"' % name for name in names))
        print(" {%s}," % ", ".join("{%d, %d, %d, %d, %d}" % p for p in pairings))
        print(" {%s}," % ", ".join("{%s, %s, %s}" % tuple(map(number, r)) for r in rows))
        print(" {%s}," % ", ".join(number(v) for row in cov for v in row))
        print(" {%s}}," % ", ".join(number(v) for row in los for v in row))


if __name__ == "__main__":
    main()
