#!/usr/bin/env python3
"""Writes a large PGN game file with CR LF line ends, for benchmarks.

The output is deterministic for given arguments: the same seed gives the same
bytes. Every game has the usual seven tag roster plus WhiteElo, BlackElo and
ECO (a few games lack a rating or carry "?"), a blank line, some lines of move
text wrapped at 80 columns, and a blank line.

  scripts/gen_pgn.py --games 300000 --players 20000 --seed 1 --out big.pgn
"""

import argparse
import random
import sys

FIRST = ["Anna", "Boris", "Carla", "Dmitri", "Elena", "Farid", "Greta", "Hugo", "Irina", "Jonas",
         "Karin", "Luca", "Maya", "Nikolai", "Olga", "Pavel", "Quentin", "Rosa", "Sven", "Tanja",
         "Ugo", "Vera", "Wanda", "Xaver", "Yuri", "Zora"]
SYLLABLES = ["ka", "lo", "mir", "ven", "tor", "sa", "bri", "del", "gan", "ost", "ru", "pe", "nik",
             "vas", "sel", "dor", "ha", "mun", "tel", "zi", "ber", "cho", "fal", "ling"]
PIECES = ["", "", "", "N", "B", "R", "Q", "K"]
FILES = "abcdefgh"
RESULTS = ["1-0", "0-1", "1/2-1/2", "1-0", "0-1", "1/2-1/2", "1/2-1/2", "*"]
EVENTS = ["Open", "Championship", "Masters", "Rapid", "Club Cup", "Memorial", "League"]
TOWNS = ["Arnhem", "Brixen", "Celje", "Dornbirn", "Eger", "Fano", "Gjovik", "Hilo", "Ilava"]


def make_players(rng, count):
    names = set()
    players = []
    while len(players) < count:
        last = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))).capitalize()
        name = f"{last}, {rng.choice(FIRST)}"
        if name in names:
            name = f"{name} {len(players)}"
        names.add(name)
        players.append((name, rng.randint(1200, 2800)))
    return players


def random_move(rng):
    if rng.random() < 0.03:
        return rng.choice(["O-O", "O-O-O"])
    move = rng.choice(PIECES)
    if rng.random() < 0.2:
        if not move:
            move = rng.choice(FILES)  # a pawn capture names its file
        move += "x"
    move += rng.choice(FILES) + str(rng.randint(1, 8))
    if rng.random() < 0.08:
        move += "+"
    return move


def make_movetext(rng, result):
    words = []
    for n in range(1, rng.randint(20, 60) + 1):
        words.append(f"{n}.")
        words.append(random_move(rng))
        words.append(random_move(rng))
        if rng.random() < 0.02:
            words.append("{" + rng.choice(["only move", "a novelty", "time trouble", "better was Qd2"]) + "}")
    words.append(result)
    lines, line = [], ""
    for w in words:
        if line and len(line) + 1 + len(w) > 79:
            lines.append(line)
            line = w
        else:
            line = f"{line} {w}" if line else w
    lines.append(line)
    return "\r\n".join(lines) + "\r\n"


def elo_tag(rng, tag, rating):
    r = rng.random()
    if r < 0.04:
        return ""
    if r < 0.06:
        return f'[{tag} "?"]\r\n'
    return f'[{tag} "{rating}"]\r\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--games", type=int, required=True)
    parser.add_argument("--players", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default="-", help="output file, - for standard output")
    args = parser.parse_args()
    if args.players < 2:
        parser.error("--players must be at least 2")

    rng = random.Random(args.seed)
    players = make_players(rng, args.players)
    # Move texts are drawn from a pool: generating each one afresh is the slow part.
    pools = {res: [make_movetext(rng, res) for _ in range(400)] for res in set(RESULTS)}

    out = sys.stdout.buffer if args.out == "-" else open(args.out, "wb")
    chunk = []
    for g in range(args.games):
        white, black = rng.sample(players, 2)
        result = rng.choice(RESULTS)
        # Ratings drift a little from game to game.
        white_elo = white[1] + rng.randint(-30, 30)
        black_elo = black[1] + rng.randint(-30, 30)
        chunk.append(
            f'[Event "{rng.choice(TOWNS)} {rng.choice(EVENTS)}"]\r\n'
            f'[Site "{rng.choice(TOWNS)}"]\r\n'
            f'[Date "{rng.randint(1990, 2024)}.{rng.randint(1, 12):02}.{rng.randint(1, 28):02}"]\r\n'
            f'[Round "{g % 11 + 1}"]\r\n'
            f'[White "{white[0]}"]\r\n'
            f'[Black "{black[0]}"]\r\n'
            f'[Result "{result}"]\r\n'
            + elo_tag(rng, "WhiteElo", white_elo)
            + elo_tag(rng, "BlackElo", black_elo)
            + f'[ECO "{rng.choice("ABCDE")}{rng.randint(0, 99):02}"]\r\n'
            "\r\n"
            + rng.choice(pools[result])
            + "\r\n")
        if len(chunk) >= 4096:
            out.write("".join(chunk).encode("latin-1"))
            chunk = []
    out.write("".join(chunk).encode("latin-1"))
    if out is not sys.stdout.buffer:
        out.close()


if __name__ == "__main__":
    main()
