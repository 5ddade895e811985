#!/usr/bin/python3
"""The HTML report in a real browser: headless Chromium over its DevTools
protocol opens pages that `harkwave analyze --html` wrote for a generated
recording, and checks what a reader would: no console error, as many runs on
the timeline and in the table as the program reports, a click that seeks the
player to that second and shows that second's values, keys that step to the
next change of class, a picture that is not blank, an embedded copy of the
audio that plays, and a page for standard input that says why it has no player.

    browser_test.py HARKWAVE SAMPLE.wav WORKDIR
Exit 0 on success, 77 (skipped) without Chromium.
"""

import csv
import io
import math
import os
import shutil
import struct
import subprocess
import sys
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, find_chromium  # noqa: E402

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def harkwave(*args, stdin=None):
    result = subprocess.run([HARKWAVE, *args], input=stdin, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"harkwave {' '.join(args)}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode()


def png_is_not_blank(png):
    """Decodes the PNG's pixels and tells whether they hold more than a flat background."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    position, idat, width, height = 8, b"", 0, 0
    while position < len(png):
        length, kind = struct.unpack(">I4s", png[position:position + 8])
        body = png[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    pixels = zlib.decompress(idat)
    # Filter bytes aside, count the distinct byte values of a sample of rows.
    row = len(pixels) // height
    values = set()
    for y in range(0, height, max(1, height // 50)):
        values.update(pixels[y * row + 1:(y + 1) * row:7])
    return width > 100 and height > 100 and len(values) > 16


def main():
    chromium = find_chromium()
    if chromium is None:
        print("chromium not found: skipped")
        return 77
    work = WORK
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "in"))
    os.makedirs(os.path.join(work, "out"))
    # A name that must be percent-encoded in the page's relative link.
    recording = os.path.join(work, "in", "talk #1 été.wav")
    shutil.copyfile(SAMPLE, recording)
    page = os.path.join(work, "out", "talk.html")
    embedded = os.path.join(work, "out", "embedded.html")
    piped = os.path.join(work, "out", "piped.html")
    names = "speech,quiet,noisy"
    harkwave("analyze", "--quiet", recording, "--html", page, "--class-names", names)
    harkwave("analyze", "--quiet", recording, "--html", embedded, "--html-embed-audio")
    with open(recording, "rb") as f:
        harkwave("analyze", "--quiet", "-", "--html", piped, stdin=f.read())
    runs = list(csv.DictReader(io.StringIO(harkwave("analyze", "--quiet", recording, "--format", "runs"))))
    features = list(csv.DictReader(io.StringIO(harkwave("features", "--quiet", recording))))
    check(len(runs) > 2, f"the recording has several runs ({len(runs)})")

    browser = Browser(chromium)
    try:
        browser.open("file://" + urllib.parse.quote(page))
        check(browser.console_errors() == [], f"no console error: {browser.console_errors()}")
        check(browser.evaluate("document.getElementById('timeline').dataset.runs") == str(len(runs)),
              "the timeline shows as many runs as --format runs")
        check(browser.evaluate("document.querySelectorAll('#runs tbody tr').length") == len(runs),
              "the run table has a row per run")
        legend = browser.evaluate("document.getElementById('legend').textContent")
        check(all(n in legend for n in names.split(",")), f"the legend names the classes: {legend}")
        source = browser.evaluate("document.getElementById('audio').getAttribute('src')")
        check(source == "../in/talk%20%231%20%C3%A9t%C3%A9.wav", f"the player's relative link: {source}")
        duration = browser.evaluate("""new Promise((done) => { const a = document.getElementById('audio');
            if (a.readyState > 0) done(a.duration); else { a.onloadedmetadata = () => done(a.duration);
            a.onerror = () => done(-1); } })""")
        check(abs(duration - 26) < 1, f"the player loads the recording ({duration} s)")

        # A click in the middle of a second inside the first run.
        second = (int(float(runs[0]["start"])) + int(float(runs[0]["end"]))) // 2
        box = browser.evaluate("""(() => { const c = document.getElementById('timeline');
            const r = c.getBoundingClientRect(); c.scrollIntoView();
            const s = c.getBoundingClientRect();
            return {left: s.left, top: s.top, width: s.width, height: s.height,
                    start: +c.dataset.start, end: +c.dataset.end}; })()""")
        x = box["left"] + (second + 0.5 - box["start"]) / (box["end"] - box["start"]) * box["width"]
        browser.click(x, box["top"] + 20)
        now = browser.evaluate("document.getElementById('audio').currentTime")
        check(abs(now - second) < 0.05, f"a click on second {second} seeks the player there ({now})")
        shown = browser.evaluate("""Object.fromEntries([...document.querySelectorAll('#details dd')]
            .map((dd) => [dd.dataset.key, dd.textContent]))""")
        expected = features[second]
        check(shown.get("second", "").startswith(f"{second} "), f"the details show second {second}")
        for key in ("confidence", "meanZeroCrossings", "meanMagnitude", "aperiodicRatio"):
            check(key in shown and float(shown[key]) == float(expected[key]),
                  f"the details show its {key}: {shown.get(key)} = {expected[key]}")

        # PageDown steps to the next change of class.
        browser.evaluate("document.getElementById('timeline').focus()")
        browser.key("PageDown", "PageDown", 34)
        stepped = browser.evaluate("document.querySelector('#details dl').dataset.second")
        check(stepped == str(int(float(runs[1]["start"]))), f"PageDown goes to the next change ({stepped})")
        browser.key("PageUp", "PageUp", 33)
        browser.key("PageUp", "PageUp", 33)
        stepped = browser.evaluate("document.querySelector('#details dl').dataset.second")
        check(stepped == str(int(float(runs[0]["start"]))), f"PageUp twice goes back to the first run ({stepped})")

        picture = browser.screenshot()
        with open(os.path.join(work, "screenshot.png"), "wb") as f:
            f.write(picture)
        check(png_is_not_blank(picture), "the screenshot is not blank")

        browser.open("file://" + urllib.parse.quote(embedded))
        source = browser.evaluate("document.getElementById('audio').getAttribute('src').slice(0, 22)")
        check(source == "data:audio/ogg;base64,", "--html-embed-audio embeds Opus in Ogg")
        duration = browser.evaluate("""new Promise((done) => { const a = document.getElementById('audio');
            if (a.readyState > 0) done(a.duration); else { a.onloadedmetadata = () => done(a.duration);
            a.onerror = () => done(-1); } })""")
        check(abs(duration - 26) < 1, f"the embedded copy plays ({duration} s)")
        check(os.path.getsize(embedded) < 400_000, f"and is compressed ({os.path.getsize(embedded)} bytes)")

        browser.open("file://" + urllib.parse.quote(piped))
        check(browser.evaluate("document.getElementById('audio') === null"), "standard input has no player")
        note = browser.evaluate("document.querySelector('#player .note').textContent")
        check("standard input" in note, f"and the page says why: {note}")
        check(browser.evaluate("document.getElementById('timeline').dataset.runs") == str(len(runs)),
              "the rest of the page is there")
        check(browser.console_errors() == [], f"no console error on any page: {browser.console_errors()}")
    finally:
        browser.close()
    print(f"{len(failures)} of the checks failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    HARKWAVE, SAMPLE, WORK = sys.argv[1:]
    sys.exit(main())
