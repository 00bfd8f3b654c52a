#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not use.

The layers, from the ground up: components/db; components; components/widgets; model; print;
frame; the window folders (reports, catalogue, dict), which never include one another; app on
top. The tools and the plug-in use the layers below the windows. Usage: check_layers.py SRC_ROOT
"""
import os
import re
import sys

BELOW_WINDOWS = ['components/db', 'components', 'components/widgets', 'model', 'print']
ALLOWED = {
    'src/components/db': ['components/db'],
    'src/components': ['components/db', 'components'],
    'src/components/widgets': ['components/db', 'components', 'components/widgets'],
    'src/model': ['components/db', 'components', 'model'],
    'src/print': ['components/db', 'components', 'components/widgets', 'model', 'print'],
    'src/frame': BELOW_WINDOWS + ['frame'],
    'src/reports': BELOW_WINDOWS + ['frame', 'reports'],
    'src/catalogue': BELOW_WINDOWS + ['frame', 'catalogue'],
    'src/dict': BELOW_WINDOWS + ['frame', 'dict'],
    'src/app': None,  # the program on top wires everything
    'tools/kvconsole': BELOW_WINDOWS,
    'tools/kvreg': BELOW_WINDOWS,
    'plugins/eximp': BELOW_WINDOWS,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+(?:/[a-z]+)?)/[^"/]+"', re.M)


def folder_of(include_dir):
    """components/widgets stays two deep, every other include names its top folder."""
    if include_dir.startswith('components/'):
        return include_dir if include_dir in ('components/db', 'components/widgets') else 'components'
    return include_dir.split('/')[0]


def main(root):
    problems = []
    for layer, allowed in ALLOWED.items():
        base = os.path.join(root, layer)
        if allowed is None or not os.path.isdir(base):
            continue
        for name in sorted(os.listdir(base)):
            path = os.path.join(base, name)
            if not os.path.isfile(path) or not name.endswith(('.h', '.cpp', '.ui')):
                continue
            text = open(path, encoding='utf-8', errors='replace').read()
            headers = INCLUDE.findall(text) + re.findall(r'<header>([a-z]+(?:/[a-z]+)?)/', text)
            for inc in headers:
                if folder_of(inc) not in allowed:
                    problems.append(f'{layer}/{name}: includes {inc}/, which {layer} may not use')
    for p in problems:
        print(p)
    print(f'{len(problems)} include(s) against the layers')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
