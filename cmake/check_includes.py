#!/usr/bin/env python3
"""Fails when a room of the source tree includes a header of a room it may not use.

Every header of the tree is included by its room's folder, as "room/File.h";
an include whose first folder names a room outside the allowed ones is a
wrong-way arrow. Headers outside the rooms (the standard library, the system,
a test's own) are not looked at.

    check_includes.py --room gui --allowed platform,shell --rooms a,b,... \
                      --stamp FILE SOURCE...
"""
import argparse
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*"')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--room", required=True)
    parser.add_argument("--allowed", default="")
    parser.add_argument("--rooms", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()

    rooms = set(filter(None, args.rooms.split(",")))
    allowed = set(filter(None, args.allowed.split(","))) | {args.room}
    wrong = []
    for source in args.sources:
        with open(source, encoding="utf-8", errors="replace") as file:
            for number, line in enumerate(file, 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in rooms and match.group(1) not in allowed:
                    wrong.append(f'{source}:{number}: error: {args.room} may not include '
                                 f'{match.group(1)} ({line.strip()}): the arrow '
                                 f'{args.room} -> {match.group(1)} goes the wrong way')
    if wrong:
        print("\n".join(wrong), file=sys.stderr)
        print(f"{args.room} may use: {', '.join(sorted(allowed - {args.room})) or 'no other room'}",
              file=sys.stderr)
        return 1
    with open(args.stamp, "w", encoding="utf-8") as stamp:
        stamp.write("\n".join(args.sources) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
