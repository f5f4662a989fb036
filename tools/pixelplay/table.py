#!/usr/bin/python3
"""Makes the table of pixel player runs, after the runs: for each battle
played, the mission, the run, the time from the handover of the controls to
the win as the player saw it (and as the game's event log has it, from the
end of the intro), the hits the ship took, the game's frames a second, the
player's readings a second and the machine's load.

    tools/pixelplay/table.py RUN:PLAYER_OUTPUT:EVENT_LOG ...

PLAYER_OUTPUT is what pixelplay.py printed; EVENT_LOG the game's event log
of the same run (--event-log): a level in the log that the player left no
line for is one it was stopped in. The player never reads the log: only this
table does, once the run is over. The player's ship is the lowest entity
that fires in a level (the level makes it first)."""
import re
import sys


def levels(path):
    """The event log's levels in order: mission, intro's end, win, frames a
    second, hits the player's ship took."""
    out = []
    level = None
    for line in open(path, errors='replace'):
        f = line.split(' ', 3)
        if len(f) < 3:
            continue
        frame, seconds, rest = int(f[0]), float(f[1]), ' '.join(f[2:]).strip()
        if rest.startswith('event MissionStarted '):
            mission = rest.split()[2]
        elif rest == 'scene level':
            level = {'mission': mission, 'start': (frame, seconds), 'last': (frame, seconds), 'intro': None,
                     'won': None, 'shooters': set(), 'hit': {}}
            out.append(level)
        elif rest.startswith('scene '):
            level = None
        elif level is not None:
            level['last'] = (frame, seconds)
            if rest == 'trigger onIntroCompleted':
                level['intro'] = seconds
            elif rest.startswith('analytics mission_completed') and 'won=1' in rest:
                level['won'] = seconds
            elif rest.startswith('event WeaponShot '):
                level['shooters'].add(int(rest.split()[2]))
            elif rest.startswith('event BulletCollision '):
                target = int(rest.split()[2])
                level['hit'][target] = level['hit'].get(target, 0) + 1
    for level in out:
        (f0, s0), (f1, s1) = level['start'], level['last']
        level['fps'] = (f1 - f0) / (s1 - s0) if s1 > s0 else 0.0
        player = min(level['shooters']) if level['shooters'] else None
        level['hits'] = level['hit'].get(player, 0)
    return out


def battles(path):
    pattern = re.compile(r'battle (\d+): controls at ([\d.]+) s, (\w+(?: over)?) (?:([\d.]+) s|-) after; '
                         r'([\d.]+) readings a second; health at least (\d+)%; load (\S+)')
    return [m.groups() for m in map(pattern.search, open(path, errors='replace')) if m]


def main():
    print('| mission | run | won | time to win from the handover (player; log from the intro) | hits taken '
          '| health left | game frames/s | player readings/s | load (1 min) |')
    print('| --- | --- | --- | --- | --- | --- | --- | --- | --- |')
    for arg in sys.argv[1:]:
        run, output, log = arg.split(':')
        played = battles(output)
        for index, level in enumerate(levels(log)):
            # A level the player was stopped in before it said anything.
            number, at, outcome, took, readings, health, load = (
                played[index] if index < len(played) else ('-', '-', 'not over', None, '-', '-', '-'))
            by_log = '%.1f s' % (level['won'] - level['intro']) if level['won'] and level['intro'] else '-'
            print('| %s | %s | %s | %s (%s) | %d | %s | %.0f | %s | %s |' % (
                level['mission'], run, outcome, took + ' s' if took else '-', by_log, level['hits'],
                health + '%' if health != '-' else '-',
                level['fps'], readings, load))


if __name__ == '__main__':
    main()
