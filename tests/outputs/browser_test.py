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
import random
import re
import urllib.parse
import wave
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


def clock(t):
    return f"{t // 3600}:{t // 60 % 60:02d}:{t % 60:02d}"


def canvas_view(browser):
    """The timeline's box on the screen and the span of time it shows."""
    return browser.evaluate("""(() => { const c = document.getElementById('timeline');
        c.scrollIntoView({block: 'center'}); const r = c.getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height,
                start: +c.dataset.viewStart, span: +c.dataset.viewSpan}; })()""")


def click_second(browser, second):
    """Clicks the middle of `second` on the timeline; returns the second the details show.
    Playback is paused first, so that the view does not follow it away meanwhile."""
    browser.evaluate("(() => { const a = document.getElementById('audio'); if (a) a.pause(); })()")
    box = canvas_view(browser)
    x = box["left"] + (second + 0.5 - box["start"]) / box["span"] * box["width"]
    browser.click(x, box["top"] + 20)
    shown = browser.evaluate("(document.querySelector('#details dl') || {dataset: {}}).dataset.second")
    browser.evaluate("(() => { const a = document.getElementById('audio'); if (a) a.pause(); })()")
    return shown


def press(browser, selector):
    browser.evaluate(f"document.querySelector({selector!r}).click()")


def canvas_pixels(browser, top, bottom):
    """The canvas's alpha and colour per device pixel over rows [top, bottom): (width, rows of (r,g,b,a))."""
    return browser.evaluate(f"""(() => {{ const c = document.getElementById('timeline');
        const d = c.getContext('2d').getImageData(0, {top}, c.width, {bottom} - {top}).data;
        return {{width: c.width, data: Array.from(d)}}; }})()""")


def pcm_frames(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2
        return w.getnchannels(), w.getframerate(), w.readframes(w.getnframes())


def composed_recording(path):
    """Speech from the sample, digital silence and loud noise in stretches; returns [(start, end, kind)]."""
    channels, rate, speech = pcm_frames(SAMPLE)
    frame = 2 * channels
    second = rate * frame
    rng = random.Random(5)
    noise = b"".join(struct.pack("<h", rng.randint(-20000, 20000)) for _ in range(rate * channels))
    stretches, parts, at = [], [], 0
    for kind, length in [("speech", 8), ("silence", 7), ("noise", 5), ("speech", 8), ("silence", 4)] * 6:
        if kind == "speech":
            parts.append(speech[:length * second])
        elif kind == "silence":
            parts.append(bytes(length * second))
        else:
            parts.append(noise * length)
        stretches.append((at, at + length, kind))
        at += length
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(parts))
    return stretches


def long_result_file(path, seconds):
    """One segment of `seconds` seconds in runs of 1 to 5 seconds of changing class; returns the runs."""
    rng = random.Random(11)
    runs, at, previous = [], 0, 0
    while at < seconds:
        length = min(rng.randint(1, 5), seconds - at)
        classId = rng.choice([c for c in (1, 2, 3) if c != previous])
        runs.append((at, at + length, classId))
        previous = classId
        at += length
    lines = ["1", "0", str(seconds)]
    for start, end, classId in runs:
        lines += [f"{start},{end},{end - start},{classId},0.9"] * (end - start)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return runs



def sparse_wav(path, seconds, rate=44100):
    """A mono WAV of digital silence whose data the file system does not store."""
    size = rate * 2 * seconds
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", size))
        f.truncate(44 + size)


def check_long_copy_refused(browser, work):
    """A file past 30 minutes: the copy is refused from its length, and the page says why while it links the file."""
    recording = os.path.join(work, "in", "long.wav")
    sparse_wav(recording, 31 * 60)
    page = os.path.join(work, "out", "long.html")
    result = subprocess.run([HARKWAVE, "analyze", "--quiet", recording, "--html", page, "--html-embed-audio"],
                            capture_output=True)
    check(result.returncode == 0 and result.stderr == b"", f"a long file with --html-embed-audio: nothing on standard error ({result.stderr[:200]})")
    browser.open(url(page))
    source = browser.evaluate("document.getElementById('audio').getAttribute('src')")
    note = browser.evaluate("document.querySelector('#player .note').textContent")
    check(source == "../in/long.wav", f"the page links the file ({source})")
    check("0:31:00 long" in note and "30 minutes" in note, f"and says why it carries no copy: {note}")


def check_folder_index(browser, work):
    """A folder run's index: every input listed with its status, each page linked and opening, sortable."""
    folder = os.path.join(work, "folder")
    os.makedirs(os.path.join(folder, "sub"))
    shutil.copyfile(SAMPLE, os.path.join(folder, "talk.wav"))
    with open(SAMPLE, "rb") as f:
        head = f.read(44 + 44100 * 4 * 5)  # five seconds, the header announcing 26
    with open(os.path.join(folder, "sub", "short.wav"), "wb") as f:
        f.write(head)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not audio\n")
    with open(os.path.join(folder, "broken.wav"), "wb") as f:
        f.write(b"RIFF\x10\x00\x00\x00WAVEjunkjunk")
    out = os.path.join(work, "index-out")
    result = subprocess.run([HARKWAVE, "analyze", "--quiet", "--recursive", folder, "--output-dir", out,
                             "--outputs", "html"], capture_output=True)
    check(result.returncode == 1, f"a folder with a broken file exits 1 ({result.returncode})")
    browser.open(url(os.path.join(out, "index.html")))
    rows = browser.evaluate("""[...document.querySelectorAll('#inputs tbody tr')].map((tr) => ({
        name: tr.cells[0].textContent, href: (tr.cells[0].querySelector('a') || {}).href || '',
        status: tr.cells[1].textContent, duration: tr.cells[2].textContent, problem: tr.cells[7].textContent,
        strip: !!tr.cells[3].querySelector('canvas')}))""")
    by_name = {os.path.relpath(r["name"], folder): r for r in rows}
    check(sorted(by_name) == ["broken.wav", "notes.txt", "sub/short.wav", "talk.wav"], f"the index lists every input: {sorted(by_name)}")
    check({n: r["status"] for n, r in by_name.items()} == {"broken.wav": "failed", "notes.txt": "not-audio",
                                                           "sub/short.wav": "ok", "talk.wav": "ok"},
          f"with its status: {[(n, r['status']) for n, r in by_name.items()]}")
    check("cannot analyse" in by_name["broken.wav"]["problem"] and "announces" in by_name["sub/short.wav"]["problem"],
          f"a failure with its message, a warning too: {by_name['broken.wav']['problem'][:60]}")
    check(by_name["talk.wav"]["duration"] == "0:00:26" and by_name["talk.wav"]["strip"], "durations and class strips")
    for name in ("talk.wav", "sub/short.wav"):
        href = by_name[name]["href"]
        browser.open(href)
        title = browser.evaluate("document.getElementById('title').textContent")
        check(href.endswith(urllib.parse.quote(name) + ".html") and title == os.path.join(folder, name),
              f"the index links {name}'s page, and it opens ({title})")
    browser.open(url(os.path.join(out, "index.html")))
    press(browser, "#inputs thead th:nth-child(3) button")
    press(browser, "#inputs thead th:nth-child(3) button")
    first = browser.evaluate("document.querySelector('#inputs tbody tr').cells[0].textContent")
    check(first.endswith("talk.wav"), f"sorted by duration, longest first: {first}")
    # Two shards into one folder: an index each, of its own part, linking the other.
    sharded = os.path.join(work, "index-shards")
    for k in (0, 1):
        subprocess.run([HARKWAVE, "analyze", "--quiet", "--recursive", folder, "--output-dir", sharded,
                        "--outputs", "html", "--shard", f"{k}/2"], capture_output=True)
    names = {}
    for k in (0, 1):
        browser.open(url(os.path.join(sharded, f"index.shard-{k}-of-2.html")))
        names[k] = browser.evaluate("[...document.querySelectorAll('#inputs tbody tr')].map((tr) => tr.cells[0].textContent)")
        other = browser.evaluate("[...document.querySelectorAll('#parts a')].map((a) => a.getAttribute('href'))")
        check(other == [f"index.shard-{1 - k}-of-2.html"], f"shard {k}'s index links the other's: {other}")
    check(sorted(names[0] + names[1]) == sorted(r["name"] for r in rows) and not set(names[0]) & set(names[1]),
          f"the two shards' indexes list every input once: {names}")
    os.makedirs(os.path.join(work, "named-index"))
    shutil.copyfile(SAMPLE, os.path.join(work, "named-index", "index"))
    result = subprocess.run([HARKWAVE, "analyze", "--quiet", os.path.join(work, "named-index"), "--output-dir",
                             os.path.join(work, "index-clash"), "--outputs", "html"], capture_output=True)
    check(result.returncode == 2 and b"index.html" in result.stderr and not os.path.exists(os.path.join(work, "index-clash", "index.html")),
          f"an input named index, whose page would be the index, is refused: {result.stderr[:120]}")


def url(path):
    return "file://" + urllib.parse.quote(path)


def rgb(text):
    """(r, g, b) of "#rrggbb" or "rgb(r, g, b)"."""
    text = text.strip()
    if text.startswith("#"):
        return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
    return tuple(int(v) for v in re.findall(r"\d+", text)[:3])


def page_colours(browser):
    return {c: rgb(browser.evaluate(f"getComputedStyle(document.documentElement).getPropertyValue('--class{c}')"))
            for c in (1, 2, 3)}


def canvas_is_crisp(browser):
    size = browser.evaluate("""(() => { const c = document.getElementById('timeline');
        return [c.width, c.height, c.clientWidth, c.clientHeight, window.devicePixelRatio]; })()""")
    width, height, css_width, css_height, ratio = size
    return width == round(css_width * ratio) and height == round(css_height * ratio), size


def check_explains_itself(browser, features):
    titles = browser.evaluate("""[...document.querySelectorAll('#details dt')]
        .filter((dt) => dt.nextElementSibling.dataset.key in JSON.parse(
            document.getElementById('report-data').textContent).features).map((dt) => [dt.textContent, dt.title])""")
    check(len(titles) == 7 and all(len(t) > 20 for _, t in titles),
          f"each of the seven features has a one-line description on pointing: {titles[:2]}")
    check([name for name, _ in titles] == list(features[0].keys())[1:8],
          "the features are named as the features table names them")
    legend = browser.evaluate("document.getElementById('legend-note').textContent")
    check("confident" in legend and "level" in legend, f"the legend says what the bars and the trace are: {legend}")
    tendency = browser.evaluate("document.getElementById('legend').textContent")
    check("speech" in tendency and "noise" in tendency, f"and what each class tends to be: {tendency}")
    cells = browser.evaluate("[...document.querySelectorAll('#runs tbody tr')].map((tr) => tr.cells[0].textContent)")
    check(all(re.fullmatch(r"\d+:\d\d:\d\d", c) for c in cells), f"times read as h:mm:ss: {cells}")


def check_zoom(browser, page, length):
    browser.open(url(page))
    view = canvas_view(browser)
    check(view["start"] == 0 and view["span"] == length, f"the page opens on the whole recording: {view}")
    press(browser, "#zoom-in")
    view = canvas_view(browser)
    check(view["span"] == length / 2, f"x2 shows half the recording ({view['span']} s)")
    target = int(view["start"] + view["span"] / 4)
    check(click_second(browser, target) == str(target), f"at x2 a click on second {target} shows it")
    before = canvas_view(browser)
    press(browser, "#zoom-in")
    press(browser, "#zoom-in")
    view = canvas_view(browser)
    check(view["span"] == length / 8, f"x8 shows an eighth ({view['span']} s)")
    x_before = (target + 0.5 - before["start"]) / before["span"]
    x_after = (target + 0.5 - view["start"]) / view["span"]
    check(abs(x_before - x_after) < 1e-9, f"zooming keeps the chosen second in place ({x_before:.4f}, {x_after:.4f})")
    for second in (int(view["start"]) + 1, int(view["start"] + view["span"]) - 1):
        check(click_second(browser, second) == str(second), f"at x8 a click on second {second} shows it")
    browser.wheel(view["left"] + 100, view["top"] + 20, delta_x=400)
    moved = canvas_view(browser)
    check(moved["start"] > view["start"], f"the wheel moves the view along ({view['start']} to {moved['start']})")
    second = int(moved["start"] + moved["span"] * 0.6)
    check(click_second(browser, second) == str(second), f"after moving along, a click on second {second} shows it")
    crisp, size = canvas_is_crisp(browser)
    check(crisp, f"the canvas bitmap is its drawn size at x8: {size}")
    for _ in range(12):
        press(browser, "#zoom-in")
    view = canvas_view(browser)
    largest = float(browser.evaluate("document.getElementById('timeline').dataset.largestZoom"))
    check(view["span"] == 4 and largest == length / 4, f"the largest zoom shows 4 s ({view['span']} s)")
    for share in (0.05, 0.5, 0.95):
        view = canvas_view(browser)
        second = int(view["start"] + share * view["span"])
        check(click_second(browser, second) == str(second), f"at the largest zoom a click on second {second} shows it")
    # Ctrl and the wheel zoom about the pointer.
    view = canvas_view(browser)
    x = round(view["left"] + view["width"] * 0.3)  # a mouse event's position is a whole pixel
    share = (x - view["left"]) / view["width"]
    under = view["start"] + share * view["span"]
    browser.wheel(x, view["top"] + 20, delta_y=200, ctrl=True)
    after = canvas_view(browser)
    check(after["span"] > view["span"] and abs(after["start"] + share * after["span"] - under) < 1e-6,
          f"Ctrl and the wheel zoom out about the pointer ({under:.3f} s stays under it: {view} {after})")


def check_crisp(chromium, page, length):
    for scale in (1, 2):
        browser = Browser(chromium, scale=scale)
        try:
            browser.open(url(page))
            ratio = browser.evaluate("window.devicePixelRatio")
            for zoom in range(4):
                crisp, size = canvas_is_crisp(browser)
                check(ratio == scale and crisp, f"at device scale {scale}, zoom step {zoom}: bitmap = drawn size x ratio {size}")
                press(browser, "#zoom-in")
            view = canvas_view(browser)
            second = int(view["start"] + view["span"] / 2)
            check(click_second(browser, second) == str(second), f"at device scale {scale} a click on second {second} shows it")
        finally:
            browser.close()


def check_waveform(browser, page, stretches):
    browser.open(url(page))
    check(browser.evaluate("document.getElementById('timeline').dataset.waveform") == "drawn", "the page has a waveform")
    rows = browser.evaluate("(() => { const d = document.getElementById('timeline').dataset; return [+d.waveTop, +d.waveBottom]; })()")
    pixels = canvas_pixels(browser, *rows)
    width, data = pixels["width"], pixels["data"]
    length = stretches[-1][1]
    drawn = [any(data[(y * width + x) * 4 + 3] for y in range(rows[1] - rows[0])) for x in range(width)]
    for start, end, kind in stretches[:5]:
        inside = range(int(start / length * width) + 2, int(end / length * width) - 2)
        share = sum(drawn[x] for x in inside) / len(inside)
        if kind == "silence":
            check(share == 0, f"no waveform where the audio is digital silence ({start}-{end} s)")
        else:
            check(share > 0.9, f"the waveform is drawn where there is {kind} ({start}-{end} s: {share:.0%} of columns)")


def check_long_page(browser, page, runs):
    browser.open(url(page))
    check(browser.console_errors() == [], f"the 10-hour page opens without error: {browser.console_errors()}")
    check(browser.evaluate("document.getElementById('timeline').dataset.runs") == str(len(runs)),
          f"the 10-hour page knows its {len(runs)} runs")
    rows = browser.evaluate("(() => { const d = document.getElementById('timeline').dataset; return [+d.bandTop, +d.bandBottom]; })()")
    pixels = canvas_pixels(browser, *rows)
    data = pixels["data"]
    colours = {tuple(data[i:i + 4]) for i in range(0, len(data), 4)}
    legend = set(page_colours(browser).values())
    strays = {c for c in colours if c[3] != 255 or c[:3] not in legend}
    check(not strays and {c[:3] for c in colours} == legend,
          f"the band of 36,000 seconds holds the legend's colours only ({len(colours)} colours, strays {sorted(strays)[:4]})")
    ticks = browser.evaluate("+document.getElementById('timeline').dataset.mixedColumns")
    check(ticks > 0, f"columns holding several classes are marked ({ticks})")
    note = browser.evaluate("document.getElementById('legend-note').textContent")
    waveform = browser.evaluate("document.getElementById('timeline').dataset.waveform")
    check(waveform == "none" and "a result file holds no audio" in note,
          f"a page from a result file draws no waveform ({waveform}) and says why: {note}")

    def table():
        return browser.evaluate("""({rows: [...document.querySelectorAll('#runs tbody tr')].map((tr) =>
            [...tr.cells].slice(0, 4).map((td) => td.textContent)),
            matching: +document.querySelector('#runs tbody').dataset.matching})""")
    shown = table()
    check(len(shown["rows"]) <= 100 and shown["matching"] == len(runs),
          f"the runs table holds a page of rows ({len(shown['rows'])}) of its {shown['matching']} runs")
    browser.evaluate("""(() => { const s = document.getElementById('run-class'); s.value = '2';
        s.dispatchEvent(new Event('change')); const m = document.getElementById('run-min'); m.value = '4';
        m.dispatchEvent(new Event('input')); })()""")
    shown = table()
    wanted = [r for r in runs if r[2] == 2 and r[1] - r[0] >= 4]
    check(shown["matching"] == len(wanted) and len(shown["rows"]) == min(100, len(wanted)),
          f"filtered to class 2 and 4 s or more: {shown['matching']} runs, as counted here ({len(wanted)})")
    check([row[0] for row in shown["rows"]] == [clock(r[0]) for r in wanted[:100]] and
          all(row[3] == "class 2" for row in shown["rows"]), "the rows are those runs, in order")
    press(browser, "#runs-next")
    shown = table()
    check([row[0] for row in shown["rows"]] == [clock(r[0]) for r in wanted[100:200]], "the next page shows the next runs")
    # The thumb dragged to the end of its bar shows the end of the recording, also at the largest zoom.
    for _ in range(14):
        press(browser, "#zoom-in")
    thumb = browser.evaluate("(() => { const r = document.getElementById('thumb').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    bar = browser.evaluate("document.getElementById('scrollbar').getBoundingClientRect().right")
    browser.call("Input.dispatchMouseEvent", type="mousePressed", x=thumb[0], y=thumb[1], button="left", clickCount=1)
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=bar + 50, y=thumb[1], button="left")
    browser.call("Input.dispatchMouseEvent", type="mouseReleased", x=bar + 50, y=thumb[1], button="left", clickCount=1)
    view = canvas_view(browser)
    check(view["span"] == 4 and view["start"] + view["span"] == runs[-1][1],
          f"at the largest zoom the thumb takes the view to the end ({view})")
    last = runs[-1][1] - 2
    check(click_second(browser, last) == str(last), f"and a click there shows second {last}")


def check_a_day(browser, work):
    """24 hours at the largest zoom: 4 s across, and no element as wide as the zoomed day."""
    result = os.path.join(work, "in", "day.result")
    long_result_file(result, 24 * 3600)
    page = os.path.join(work, "out", "day.html")
    harkwave("report", result, "--html", page)
    browser.open(url(page))
    for _ in range(16):
        press(browser, "#zoom-in")
    view = canvas_view(browser)
    widest = browser.evaluate("Math.max(...[...document.querySelectorAll('*')].map((e) => e.scrollWidth))")
    inner = browser.evaluate("window.innerWidth")
    check(view["span"] == 4 and widest <= inner, f"a day zooms to 4 s across with no element wider than the window ({widest} px)")
    second = int(view["start"] + view["span"] / 2)
    check(click_second(browser, second) == str(second), f"and a click there shows second {second}")


def check_plot_colours(browser, plot, names):
    svg = open(plot, encoding="utf-8").read()
    fills = {}
    for fill, title in re.findall(r'fill="(#[0-9a-f]{6})"><title>[^<]*: ([^<]*)</title>', svg):
        fills[title] = rgb(fill)
    colours = page_colours(browser)
    expected = {names[c - 1]: colours[c] for c in (1, 2, 3) if names[c - 1] in fills}
    check(len(expected) >= 2 and all(fills[n] == expected[n] for n in expected),
          f"the SVG plot draws each class in the page's colour: {fills} vs {expected}")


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
            check(key in shown and re.fullmatch(r"-?\d+\.\d{4}", shown[key]) and
                  abs(float(shown[key]) - float(expected[key])) <= 0.00005 + 1e-12,
                  f"the details show its {key} to four decimals: {shown.get(key)} = {expected[key]}")
        check(f"({clock(second)} – {clock(second + 1)})" in shown.get("second", ""),
              f"the second's times read as h:mm:ss: {shown.get('second')}")
        check_explains_itself(browser, features)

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
        check_long_copy_refused(browser, work)
        check_folder_index(browser, work)

        plot = os.path.join(work, "out", "talk.svg")
        harkwave("analyze", "--quiet", recording, "--plot", plot, "--class-names", names)
        browser.open("file://" + urllib.parse.quote(page))
        check_plot_colours(browser, plot, names.split(","))

        composed = os.path.join(work, "in", "composed.wav")
        stretches = composed_recording(composed)
        composed_page = os.path.join(work, "out", "composed.html")
        harkwave("analyze", "--quiet", composed, "--html", composed_page)
        check_zoom(browser, composed_page, stretches[-1][1])
        check_waveform(browser, composed_page, stretches)

        long_result = os.path.join(work, "in", "ten-hours.result")
        long_runs = long_result_file(long_result, 10 * 3600)
        long_page = os.path.join(work, "out", "ten-hours.html")
        harkwave("report", long_result, "--html", long_page)
        check(len(long_runs) >= 10_000, f"the 10-hour result file has {len(long_runs)} runs")
        check_long_page(browser, long_page, long_runs)
        check_a_day(browser, work)
        check(browser.console_errors() == [], f"no console error on any page: {browser.console_errors()}")
    finally:
        browser.close()
    check_crisp(chromium, composed_page, stretches[-1][1])
    print(f"{len(failures)} of the checks failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    HARKWAVE, SAMPLE, WORK = sys.argv[1:]
    sys.exit(main())
