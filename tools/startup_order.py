#!/usr/bin/env python3
"""Writes the linker script that puts the code the main window runs up to idle side by side.

    startup_order.py PROGRAM LINK_MAP CALLGRIND_OUT... > startup_order.ld

Each CALLGRIND_OUT is a callgrind profile of the program from start to its idle first page (run with
--demangle=no); the code any of them ran is placed. PROGRAM is the program they profiled and
LINK_MAP the GNU ld map of that link. The kernel
maps a code page together with the pages around it, so start-up code spread over the whole program
keeps most of it resident; packed in one place it keeps a fraction. Functions of our own code are
placed one by one (it is built with -ffunction-sections); the gRPC, protobuf and abseil archives are
not split per function, so their objects move whole.
"""
import bisect
import re
import subprocess
import sys


def executed_functions(profile, program_name):
    """Mangled names of the functions the profile saw run inside the program itself."""
    objects, functions, current, seen = {}, {}, None, set()
    entry = re.compile(r'^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$')
    with open(profile, errors='replace') as lines:
        for line in lines:
            match = entry.match(line.rstrip('\n'))
            if not match:
                continue
            kind, key, name = match.groups()
            table = objects if kind in ('ob', 'cob') else functions
            if name:
                table[key] = name
            if kind == 'ob':
                current = table[key]
            elif kind == 'fn' and current and current.endswith('/' + program_name):
                seen.add(functions[key])
    return sorted(seen)


def symbol_addresses(program):
    listing = subprocess.run(['nm', '--defined-only', program], capture_output=True, text=True, check=True)
    addresses = {}
    for line in listing.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in 'tTwWi':
            addresses.setdefault(fields[2], int(fields[0], 16))
    return addresses


def text_input_sections(link_map):
    """(address, size, section, input file) of each input section the link put into .text."""
    one_line = re.compile(r'^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')
    name_only = re.compile(r'^ (\.\S+)$')
    place = re.compile(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')
    with open(link_map, errors='replace') as text:
        lines = text.read().split('\n')
    sections, inside, i = [], False, 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('.text'):
            inside = True
        elif line and not line[0].isspace() and not line.startswith('*'):
            inside = False
        if inside:
            match = one_line.match(line)
            if match:
                sections.append((int(match[2], 16), int(match[3], 16), match[1], match[4]))
            else:
                match = name_only.match(line)
                follow = place.match(lines[i + 1]) if match and i + 1 < len(lines) else None
                if follow:
                    sections.append((int(follow[1], 16), int(follow[2], 16), match[1], follow[3]))
                    i += 1
        i += 1
    return sorted(s for s in sections if s[1] > 0)


# Code every start runs that no profile names. valgrind calls the program's entry point "(below
# main)", and it runs one thread at a time, so abseil's spin lock never meets contention there; the
# gRPC threads of a real start do contend.
ALWAYS_RUN = [
    '*Scrt1.o(.text)',
    '*crtbeginS.o(.text)',
    '*libabsl_base.a:spinlock.cc.o(.text.*)',
    '*libabsl_spinlock_wait.a:spinlock_wait.cc.o(.text .text.*)',
]


def pattern(section, input_file):
    member = re.match(r'(?:.*/)?([^/(]+\.a)\((.+)\)$', input_file)
    if member:
        return '*%s:%s(%s)' % (member[1], member[2], section)
    return '*%s(%s)' % (input_file.split('/')[-1], section)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, link_map, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
    ran = [executed_functions(profile, program.split('/')[-1]) for profile in profiles]
    # A start-up runs thousands of the program's functions: far fewer means a profile could not
    # name them, and the order would be empty.
    if min(len(functions) for functions in ran) < 1000:
        sys.exit('startup_order: a profile names too few of the program\'s functions')
    functions = sorted(set().union(*ran))
    addresses = symbol_addresses(program)
    sections = text_input_sections(link_map)
    starts = [s[0] for s in sections]
    placed, rules = set(), []
    for function in functions:
        address = addresses.get(function)
        k = bisect.bisect_right(starts, address) - 1 if address is not None else -1
        if k < 0 or not sections[k][0] <= address < sections[k][0] + sections[k][1]:
            continue
        _, _, section, input_file = sections[k]
        # Constructors are gathered below. The cold part of a function that ran is placed too: the
        # start-up runs some (a failed request's handling, say), and the cold parts of the whole
        # program otherwise lie together where each one run keeps its neighbours resident.
        if section.startswith('.text.startup'):
            continue
        whole = section in ('.text', '.text.unlikely')
        key = (section, input_file) if whole else section
        if key in placed:
            continue
        placed.add(key)
        rules.append(pattern(section, input_file) if whole else '*(%s)' % section)
    for rule in ALWAYS_RUN:
        if rule not in rules:
            rules.append(rule)
    sys.stderr.write('%d functions ran, %d input sections placed\n' % (len(functions), len(rules)))
    print('/* Written by tools/startup-order: the code the main window runs up to its first idle page,')
    print('   packed at the start of the program\'s code. A name that no longer exists matches nothing. */')
    print('SECTIONS\n{\n  .text.startup_order :\n  {\n    *(.text.startup .text.startup.*)')
    for rule in rules:
        print('    ' + rule)
    print('  }\n}\nINSERT BEFORE .text;')


if __name__ == '__main__':
    main()
