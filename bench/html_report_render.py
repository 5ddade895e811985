#!/usr/bin/python3
"""How quickly the HTML report opens and scrolls for long inputs, in headless
Chromium: for generated recordings of 1 and 10 hours (noise, tone and silence
in stretches of random length, so that the classes change often), the page's
size, the time from opening to the first drawn timeline, the time per
frame while the zoomed timeline (x256) moves through the whole recording on
wheel events, and the slowest re-filtering of the runs table by class.

    bench/html_report_render.py [HARKWAVE]    # default build/cli/harkwave
"""

import os
import subprocess
import sys
import tempfile
import urllib.parse

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "outputs"))
from devtools import Browser, find_chromium  # noqa: E402

RATE = 44100


def recording(seconds, out):
    """Mono 16-bit PCM, written in blocks: stretches of 2 to 40 s of noise, a tone or near silence."""
    rng = numpy.random.default_rng(7)
    done = 0
    while done < seconds:
        length = min(int(rng.integers(2, 40)), seconds - done)
        t = numpy.arange(length * RATE) / RATE
        kind = rng.integers(3)
        if kind == 0:
            block = rng.normal(0, 6000, t.size)
        elif kind == 1:
            block = 8000 * numpy.sin(2 * numpy.pi * 440 * t) * (1 + 0.5 * numpy.sin(2 * numpy.pi * 3 * t))
        else:
            block = rng.normal(0, 20, t.size)
        out.write(numpy.clip(block, -32768, 32767).astype("<i2").tobytes())
        done += length


SCROLL = """new Promise((done) => {
  const canvas = document.getElementById('timeline');
  for (let i = 0; i < 8; ++i) document.getElementById('zoom-in').click();
  const box = canvas.getBoundingClientRect(), steps = 120;
  const span = +canvas.dataset.end - +canvas.dataset.start, view = +canvas.dataset.viewSpan;
  // Wheel events that move the view from the start to the end in `steps` frames.
  const delta = (span - view) / steps / view * box.width;
  let step = 0, last = performance.now(), worst = 0, total = 0;
  function frame(now) {
    if (step > 0) { worst = Math.max(worst, now - last); total += now - last; }
    last = now;
    if (step++ === steps) return done({mean: total / steps, worst: worst, zoom: document.getElementById('zoom-label').textContent});
    canvas.dispatchEvent(new WheelEvent('wheel', {deltaX: delta, clientX: box.left + 10, clientY: box.top + 10, cancelable: true}));
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
})"""

# The runs table filtered to one class and back, each a synchronous re-render of its first page.
FILTER = """(() => {
  const select = document.getElementById('run-class'), times = [];
  for (const value of ['1', '2', '3', '0']) {
    const start = performance.now();
    select.value = value;
    select.dispatchEvent(new Event('change'));
    times.push(performance.now() - start);
  }
  return Math.max(...times);
})()"""


def main():
    harkwave = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "cli", "harkwave")
    chromium = find_chromium()
    if chromium is None:
        sys.exit("chromium not found")
    with tempfile.TemporaryDirectory() as work:
        print("| recording | page size | opened and drawn | scrolling, mean frame | worst frame | runs filter |")
        print("|---|---:|---:|---:|---:|---:|")
        for hours in (1, 10):
            page = os.path.join(work, f"{hours}h.html")
            program = subprocess.Popen([harkwave, "analyze", "--quiet", "--raw", "--rate", str(RATE), "--channels",
                                        "1", "-", "--html", page, "--format", "runs"], stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL)
            recording(hours * 3600, program.stdin)
            program.stdin.close()
            if program.wait() != 0:
                sys.exit("harkwave failed")
            browser = Browser(chromium)
            try:
                browser.open("file://" + urllib.parse.quote(page))
                drawn = browser.evaluate("new Promise((done) => requestAnimationFrame(() => done(performance.now())))")
                frames = browser.evaluate(SCROLL)
                filtered = browser.evaluate(FILTER)
            finally:
                browser.close()
            print(f"| {hours} h, {browser_runs(page)} runs | {os.path.getsize(page) / 1e6:.2f} MB | {drawn:.0f} ms "
                  f"| {frames['mean']:.1f} ms | {frames['worst']:.1f} ms | {filtered:.1f} ms |")


def browser_runs(page):
    text = open(page, encoding="utf-8").read()
    start = text.index('"classId":[') + len('"classId":[')
    classes = text[start:text.index("]", start)].split(",")
    return 1 + sum(1 for a, b in zip(classes, classes[1:]) if a != b)


if __name__ == "__main__":
    main()
