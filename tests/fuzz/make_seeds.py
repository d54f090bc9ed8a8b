#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpus (tests/fuzz/corpus/*/seed_*).

The seeds are committed; run this only to change them. Inputs that fuzzing
found are committed beside them under their own names and are not touched.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
IDLE, LEFT = 1, 2
STANDARD_SET = [47, 45, 48, 46, 43, 41, 44, 42, 2, 38, 50, 34, 30,
                26, 1, 37, 49, 33, 3, 39, 51, 35, 4, 40, 52, 36]


def record(players=0, active=0, actions=(IDLE, IDLE, IDLE), names=("", "", ""),
           dealer=0, leader=0, deck=None, pool=0, trick=(0, 0, 0, 0), taker=0,
           taker_points=0, defender_points=0, confirms=0, solo=0, defender_trick=0,
           taker_trick=0, name_lengths=None):
    """The 164 bytes of a game record, little-endian, as the game file holds it."""
    out = struct.pack("<HH3B", players, active, *actions)
    for i, name in enumerate(names):
        raw = name.encode("latin-1")
        length = len(raw) if name_lengths is None else name_lengths[i]
        out += bytes([length]) + raw.ljust(25, b"\0")[:25]
    out += b"\0"
    deck = deck if deck is not None else [0] * 26
    out += struct.pack("<HH26HH4HHHHHBBBB", dealer, leader, *deck, pool, *trick, taker,
                       taker_points, defender_points, confirms, solo, defender_trick,
                       taker_trick, 0)
    assert len(out) == 164
    return out


def game(**changes):
    """A game in the middle of a trick: player 2 leads, player 3 took."""
    fields = dict(players=3, active=3, actions=(7, 7, 7), names=("Anna", "Bert", "Cleo"),
                  dealer=1, leader=2, deck=STANDARD_SET, pool=1, trick=(0, 0, 45, 0),
                  taker=3, taker_points=20, defender_points=11)
    fields.update(changes)
    return record(**fields)


EMPTY = record()
LEFT_RECORD = record(active=2, actions=(LEFT, LEFT, LEFT), deck=STANDARD_SET)
JOINED = record(players=1, actions=(0, 0, 0), names=("Anna", "", ""), dealer=2)
BROKEN = {
    "players4": game(players=4),
    "action9": game(actions=(7, 9, 7)),
    "name_length26": game(name_lengths=(26, 4, 4)),
    "deck_card53": game(deck=STANDARD_SET[:25] + [53]),
    "trick_card53": game(trick=(0, 0, 0, 53)),
    "deck_card65535": game(deck=[0xFFFF] + STANDARD_SET[1:]),
    "dealer4": game(dealer=4),
}
# Sound records that a careless reader might still trip over.
ODD = {
    "active0_in_game": game(active=0),
    "active0_trick_done": game(active=0, actions=(8, 8, 8)),
    "dealer0_new_deal": game(dealer=0, actions=(3, 3, 3)),
    "dealer0_dealt": game(dealer=0, actions=(4, 4, 4)),
    "taker0_turn": game(taker=0),
    "leader0_turn": game(leader=0),
    "huge_defender_points": game(defender_points=0xFFFF, actions=(8, 8, 8)),
    "huge_pool_and_points": game(pool=0xFFFF, taker_points=0xFFFF, trick=(0xFFFF, 0, 0, 0)),
    "long_names": game(names=("A" * 25, "\xff" * 25, "Zed")),
    "deck_of_zeros_dealt": game(deck=[0] * 26, actions=(4, 4, 4)),
    "one_card_twice_dealt": game(deck=[47] * 26, actions=(4, 4, 4)),
    "flags_255": game(solo=255, defender_trick=255, taker_trick=255),
    "two_players_turn": game(players=2),
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def record_seeds():
    t = "fuzz_record"
    write(t, "empty_file", b"")
    write(t, "short_file", b"\x03\x00\x01")
    write(t, "one_byte_short", game()[:163])
    write(t, "empty_record", EMPTY)
    write(t, "left_record", LEFT_RECORD)
    write(t, "joined_record", JOINED)
    for player in range(3):
        # Byte 164 picks the player; with and without presence looks and the
        # other copies present or not.
        write(t, "game_player%d" % (player + 1), game() + bytes([player]))
        write(t, "game_player%d_alone" % (player + 1), game() + bytes([player | 0x08]))
        write(t, "game_player%d_all_present" % (player + 1), game() + bytes([player | 0x78]))
    for action in range(9):
        write(t, "game_action%d" % action, game(actions=(action,) * 3) + b"\x01")
    for name, data in list(BROKEN.items()) + list(ODD.items()):
        write(t, name, data + b"\x02")
    write(t, "game_with_tail", game() + bytes([0x38]) + b"\xff" * 100)


def window_seeds():
    t = "fuzz_window"
    for player in range(3):
        write(t, "game_every_action_player%d" % (player + 1), bytes([player]) + game())
    for name, data in list(ODD.items()) + list(BROKEN.items()):
        write(t, name, b"\x00" + data)
    write(t, "empty_record_every_action", b"\x01" + EMPTY)
    # A whole game's steps as player 2 sees them, with broken records between.
    steps = [
        record(players=3, actions=(0, 0, 0), names=("Anna", "Bert", "Cleo"), dealer=2,
               deck=STANDARD_SET),
        game(actions=(3, 3, 3), dealer=2, trick=(0, 0, 0, 0)),
        BROKEN["deck_card53"],
        game(actions=(4, 4, 4), dealer=2, trick=(0, 0, 0, 0)),
        game(actions=(6, 6, 6), active=1, dealer=2, trick=(0, 0, 0, 0)),
        game(actions=(5, 5, 5), active=3, dealer=2, trick=(0, 0, 0, 0)),
        game(actions=(7, 7, 7), active=1, dealer=2, leader=1, trick=(0, 0, 0, 0)),
        game(actions=(7, 7, 7), active=2, dealer=2, leader=1, trick=(0, 47, 0, 0)),
        BROKEN["players4"],
        game(actions=(8, 8, 8), active=1, dealer=2, leader=1, trick=(14, 47, 45, 42)),
        LEFT_RECORD,
        game(actions=(7, 7, 7)),
        JOINED,
    ]
    write(t, "game_steps_player2", b"\x01" + b"".join(steps))


def cardset_seeds():
    t = "fuzz_cardset"
    standard = "[CARDS]\n" + "".join("%d=card\n" % c for c in STANDARD_SET)
    write(t, "empty_file", b"")
    write(t, "standard_set", standard.encode())
    write(t, "missing_section", b"[OTHER]\n1=\n2=\n")
    write(t, "lower_case_section", standard.lower().encode())
    write(t, "duplicate_codes", ("[CARDS]\n" + "5=\n" * 26).encode())
    write(t, "non_numeric_key", b"[CARDS]\n47=\nqueen=\n2=\n")
    write(t, "keys27", ("[CARDS]\n" + "".join("%d=\n" % c for c in range(1, 28))).encode())
    write(t, "keys25", ("[CARDS]\n" + "".join("%d=\n" % c for c in range(1, 26))).encode())
    write(t, "odd_equals", b"[CARDS]\n=5\n1==2\n3=a=b\n = \n4 = 4 = 4\n5\n=\n")
    write(t, "codes_out_of_range", b"[CARDS]\n0=\n53=\n-1=\n99999999999=\n+7=\n 8 =\n0x10=\n")
    write(t, "comments_and_continuations", b"; note\n[CARDS]\n# x\n1=a ; b\n  2=\n\t3\n4=\n")
    write(t, "section_twice", b"[CARDS]\n1=\n[X]\n2=\n[CARDS]\n3=\n[cards]\n4=\n")
    write(t, "bom_and_crlf", b"\xef\xbb\xbf[CARDS]\r\n1=\r\n2=\r\n")
    write(t, "long_line", b"[CARDS]\n" + b"1" * 400 + b"=\n2=\n")
    write(t, "unclosed_section", b"[CARDS\n1=\n[]\n2=\n")
    write(t, "binary_junk", bytes(range(256)) + b"\n[CARDS]\n\x00\x01=\xff\n")


def replay_seeds():
    """Stored logs of a table: 8 bytes a step (see fuzz_replay.cpp)."""
    t = "fuzz_replay"

    def join(seat, level=-1, name=4, hashed=True):
        return bytes([0, seat, level & 0xff, name, 1 if hashed else 0, 7, 0, 0])

    def allowed(seat, which=0):
        return bytes([2, seat, 0x80, which & 0xff, 0, 0, 0, 0])

    def deal(seat, seed, doubled=False):
        return bytes([2, seat, 0, 0, (seed & 0x7f) | (0x80 if doubled else 0), seed >> 8, 0, 0])

    three = join(1) + join(2, level=2, hashed=False) + join(3)
    # Every seat makes an allowed move in turn: a deal, bids, tricks and OKs.
    play = b"".join(allowed(1 + i % 3, i * 7) for i in range(600))
    write(t, "empty", b"")
    write(t, "three_seats", three)
    write(t, "a_game_of_allowed_moves", three + deal(2, 5) + play)
    write(t, "doubled_card_in_deck", three + deal(2, 5, doubled=True) + play[:80])
    write(t, "leave_before_and_in_game", join(1) + bytes([1, 1, 0, 0, 0, 0, 0, 0]) + three +
          deal(2, 9) + play[:200] + bytes([1, 2, 0, 0, 0, 0, 0, 0]) + play[:40])
    write(t, "bad_joins", join(1, name=0) + join(1, level=7) + join(2, hashed=False) +
          bytes([0, 3, 0xff, 3, 2, 0, 0, 0]) + join(4) + join(0))
    write(t, "steps_out_of_turn", three + bytes([0x1a, 2, 0x80, 0, 0, 0, 0, 0]) +
          bytes([0xfa, 2, 0x80, 0, 0, 0, 0, 0]) + deal(2, 3) + play[:30])
    write(t, "raw_commands", three + deal(2, 1) + bytes(range(256)) * 2)


def websocket_seeds():
    t = "fuzz_websocket_frames"
    key = b"\x12\x34\x56\x78"

    def frame(payload, opcode=1, fin=True, masked=True, rsv=0, length=None):
        n = len(payload) if length is None else length
        out = bytes([(0x80 if fin else 0) | rsv << 4 | opcode])
        mask = 0x80 if masked else 0
        if n < 126:
            out += bytes([mask | n])
        elif n < 65536:
            out += bytes([mask | 126]) + struct.pack(">H", n)
        else:
            out += bytes([mask | 127]) + struct.pack(">Q", n)
        if not masked:
            return out + payload
        return out + key + bytes(b ^ key[i % 4] for i, b in enumerate(payload))

    hello = frame(b'{"type":"hello","version":2}')
    close = frame(struct.pack(">H", 1000) + b"bye", opcode=8)
    # The cut byte, the cap byte (0: the server's caps), the stream.
    write(t, "hello_ping_close", b"\x07\x00" + hello + frame(b"x", opcode=9) + close)
    write(t, "fragments_with_control_between", b"\x03\x00" + frame(b'{"a":', fin=False) +
          frame(b"p", opcode=9) + frame(b'"\xc3', opcode=0, fin=False) +
          frame(b'\xa9"}', opcode=0) + frame(b"", opcode=10) + close)
    write(t, "sixteen_bit_length", b"\x11\x00" + frame(b"a" * 3000) + close)
    write(t, "sixty_four_bit_length", b"\x05\x00" + frame(b"b" * 70000) + close)
    write(t, "over_a_small_cap", b"\x02\x10" + frame(b"c" * 64) + frame(b"d" * 65))
    write(t, "fragments_over_a_small_cap", b"\x02\x10" + frame(b"e" * 40, fin=False) +
          frame(b"f" * 40, opcode=0))
    write(t, "unmasked", b"\x01\x00" + hello + frame(b"{}", masked=False))
    write(t, "reserved_bit", b"\x01\x00" + frame(b"{}", rsv=4))
    write(t, "unknown_opcodes", b"\x01\x00" + frame(b"", opcode=3) + frame(b"", opcode=11))
    write(t, "fragmented_ping", b"\x09\x00" + frame(b"p", opcode=9, fin=False))
    write(t, "long_ping", b"\x09\x00" + frame(b"p" * 126, opcode=9))
    write(t, "continuation_of_nothing", b"\x04\x00" + frame(b"x", opcode=0))
    write(t, "text_inside_a_message", b"\x04\x00" + frame(b"x", fin=False) + frame(b"y"))
    write(t, "not_utf8", b"\x06\x00" + frame(b"\xed\xa0\x80") + frame(b"\xf4\x90\x80\x80"))
    write(t, "overlong_utf8", b"\x06\x00" + frame(b"\xc0\xaf"))
    write(t, "close_codes", b"\x08\x00" + frame(b"\x03", opcode=8))
    write(t, "reserved_close_code", b"\x08\x00" + frame(struct.pack(">H", 1005), opcode=8))
    write(t, "close_reason_not_utf8", b"\x08\x00" + frame(b"\x03\xe8\xff", opcode=8))
    write(t, "close_without_code_then_more", b"\x08\x00" + frame(b"", opcode=8) + hello)
    write(t, "length_out_of_range", b"\x08\x00" + frame(b"", length=1 << 63))
    write(t, "binary_and_junk", b"\x0d\x00" + frame(bytes(range(256)), opcode=2) +
          bytes(range(256)))


def game_record_seeds():
    """Game records (docs/game-record.md): sound ones and broken ones."""
    import json
    t = "fuzz_game_record"
    players = [{"seat": 1, "name": "Ann", "player": "person"},
               {"seat": 2, "name": "Computer", "player": "computer", "level": "normal"},
               {"seat": 3, "name": "Bo <b>", "player": "person"}]

    def passed(dealer):
        order = [dealer % 3 + 1, (dealer + 1) % 3 + 1, dealer]
        return {"dealer": dealer, "deck": STANDARD_SET,
                "moves": [{"seat": s, "bid": "pass"} for s in order]}

    def text(**changes):
        fields = {"format": "voru-game", "version": 1, "id": "0123456789abcdef0123",
                  "started": "2027-01-04T18:00:00.000Z", "players": players, "options": {},
                  "deals": [passed(2), passed(3)], "end": {"left": 1}, "rows": [],
                  "totals": [0, 0, 0]}
        fields.update(changes)
        return json.dumps(fields, separators=(",", ":")).encode()

    write(t, "passed_twice", text())
    write(t, "begun_apart", text(begin={"dealer": 1, "pool": 2}, deals=[passed(1)]))
    write(t, "taken_and_cut", text(deals=[{"dealer": 2, "deck": STANDARD_SET, "moves": [
        {"seat": 3, "bid": "pass"}, {"seat": 1, "bid": "take"}, {"seat": 2, "bid": "pass"},
        {"seat": 1, "layAway": [STANDARD_SET[24], STANDARD_SET[25]]}]}]))
    write(t, "wrong_dealer", text(deals=[passed(1)]))
    write(t, "version2", text(version=2))
    write(t, "row_without_deal", text(rows=[{"taker": 1, "takerDelta": 4, "defenderDelta": -2}]))
    write(t, "huge_numbers", text(end={"left": 1e300}, begin={"dealer": -1e300, "pool": 3}))
    write(t, "deep", b"[" * 5000 + b"]" * 5000)
    write(t, "truncated", text()[:200])
    write(t, "not_json", b"\xff\xfe{\"format\"")


if __name__ == "__main__":
    record_seeds()
    window_seeds()
    cardset_seeds()
    replay_seeds()
    websocket_seeds()
    game_record_seeds()
