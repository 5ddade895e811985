#!/usr/bin/env python3
"""Checks the tree's layout from its #include lines.

    check_layout.py ROOT

- Every project include names its file from the root ("input/wav_reader.h"),
  or from include/ for the public headers ("harkwave/analysis.h").
- Layers, lowest first: platform/; results/, analysis/, host/ (the portable
  core, which never includes platform/); input/; outputs/; scoring/; then
  the forms.
  A folder includes only its own folder, lower parts of its layer and lower
  layers, so no two folders include each other, directly or in a circle.
- No product folder holds more than a fifth of the code (windows/ counts per
  subfolder).
Prints every breach and exits 1 if there is one.
"""
import os
import re
import sys

# Lowest first. A part may include the parts before it; the public headers
# (include/) sit below everything and include nothing of the tree.
PARTS = [
    "include",
    "platform",
    "results", "analysis", "host",
    "input",
    "outputs",
    "scoring",
    "capi", "vamp", "python", "cli", "gstreamer",
    "windows/idl", "windows/framework", "windows/filter", "windows/harkwave-host", "windows/kit", "windows/setup",
]
CORE = {"results", "analysis", "host"}
TOOLING = ("tests", "bench", "fuzz", "scripts", "evaluation", "build")
SOURCE_EXTENSIONS = (".c", ".cpp", ".h", ".inc", ".rc")
CODE_EXTENSIONS = (".c", ".cpp", ".h", ".inc", ".js", ".css", ".cmake")
# Headers made by the build (widl from windows/idl).
GENERATED = {"harkwave_results.h", "harkwave_interfaces.h", "harkwave_automation.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tracked_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not d.startswith(".") and not (rel == "." and d.startswith("build"))]
        for name in files:
            yield os.path.normpath(os.path.join(rel, name))


def part_of(path):
    """The layout part a file belongs to, or None for tooling and others."""
    top = path.split(os.sep)[0]
    if top == "windows":
        parts = path.split(os.sep)
        return "windows/" + parts[1] if len(parts) > 2 else "windows"
    return top if top in PARTS else None


def product_folder(path):
    top = path.split(os.sep)[0]
    if top in TOOLING or os.sep not in path:
        return None
    if top == "windows":
        parts = path.split(os.sep)
        return "windows/" + parts[1] if len(parts) > 2 else None
    return top


def main(root):
    problems = []
    files = sorted(tracked_files(root))
    edges = {}
    for path in files:
        if not path.endswith(SOURCE_EXTENSIONS):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        here = part_of(path)
        for included in INCLUDE.findall(text):
            if included in GENERATED:
                continue
            if os.path.isfile(os.path.join(root, included)):
                target = os.path.normpath(included)
            elif os.path.isfile(os.path.join(root, "include", included)):
                target = os.path.normpath(os.path.join("include", included))
            else:
                problems.append(f'{path}: "{included}" is not named from the root')
                continue
            there = part_of(target)
            if here is None or there is None or here == there:
                continue
            if here in CORE and there == "platform":
                problems.append(f'{path}: the portable core includes "{included}"')
            elif PARTS.index(there) > PARTS.index(here):
                problems.append(f'{path}: {here}/ includes "{included}" of the higher {there}/')
            edges.setdefault(here, set()).add(there)

    # A circle needs an upward include, which the order above refuses; this
    # also catches one between two folders of equal rank, should the list grow.
    def visit(node, trail):
        if node in trail:
            problems.append("folders include each other in a circle: " + " -> ".join(trail[trail.index(node):] + [node]))
            return
        for nxt in sorted(edges.get(node, ())):
            visit(nxt, trail + [node])
    for start in sorted(edges):
        visit(start, [])

    sizes = {}
    total = 0
    for path in files:
        name = os.path.basename(path)
        if not (path.endswith(CODE_EXTENSIONS) or name == "CMakeLists.txt"):
            continue
        if path.split(os.sep)[0] in TOOLING:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = sum(1 for line in f if line.strip())
        total += lines
        folder = product_folder(path)
        if folder:
            sizes[folder] = sizes.get(folder, 0) + lines
    for folder, lines in sorted(sizes.items()):
        if lines * 5 > total:
            problems.append(f"{folder}/ holds {lines} of {total} lines of code, more than a fifth")

    for problem in sorted(set(problems)):
        print(problem)
    share = ", ".join(f"{folder} {lines * 100 // max(total, 1)}%" for folder, lines in
                      sorted(sizes.items(), key=lambda item: -item[1]))
    print(f"{total} lines of code; by folder: {share}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
