#!/usr/bin/env python3
"""Deals a test program's files into unity groups whose files declare no name in common.

Usage: QuorvaneUnityGroups.py <batch size> <file>...
Prints one line per file: "<group number>;<file>". A file that shares no group is printed
with group -1 (compiled alone).

What a file declares at namespace scope (functions, types, aliases, constants and
variables written at the start of a line, as the code style writes them) is taken as its
names; two files that both declare one name are never put in one group, so that neither a
redefinition nor an overload chosen in place of a file's own function can come of sharing
a unit. Macros defined by a file keep it alone.
"""
import re
import sys

DECL = [
    # struct/class/enum/union/using/typedef/namespace alias
    re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)'),
    re.compile(r'^using\s+(\w+)\s*='),
    re.compile(r'^typedef\s+.*?(\w+)\s*;'),
    re.compile(r'^namespace\s+(\w+)\s*='),
    # function definitions and declarations, variables and constants: a name followed by
    # '(' '=' '{' '[' or ';' on a line that starts with a type
    re.compile(r'^(?!return\b|TEST|if\b|for\b|while\b|switch\b|namespace\b|#|//|}|case\b|public|private|protected)'
               r'[A-Za-z_][\w:<>,\s\*&\[\]]*?[\s\*&>](\w+)\s*(?:\(|=|\{|\[|;)'),
]
KEYWORDS = {'operator', 'const', 'constexpr', 'static', 'inline', 'return', 'override', 'noexcept'}


def names(path):
    found = set()
    alone = False
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if line.startswith('#define') or line.startswith('#undef'):
                alone = True
            for rx in DECL:
                m = rx.match(line)
                if m and m.group(1) not in KEYWORDS:
                    found.add(m.group(1))
                    break
    return found, alone


def main():
    batch = int(sys.argv[1])
    files = sorted(sys.argv[2:])
    groups = []  # [set of names, [files]]
    out = []
    for path in files:
        mine, alone = names(path)
        if alone or batch < 2:
            out.append((-1, path))
            continue
        for idx, (taken, members) in enumerate(groups):
            if len(members) < batch and not (taken & mine):
                taken |= mine
                members.append(path)
                out.append((idx, path))
                break
        else:
            groups.append([set(mine), [path]])
            out.append((len(groups) - 1, path))
    for idx, path in out:
        print(f"{idx};{path}")


if __name__ == '__main__':
    main()
