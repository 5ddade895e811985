"use strict";
// The report page: the data block above is the whole input; nothing is fetched.
(function () {
  const data = JSON.parse(document.getElementById("report-data").textContent);
  const seconds = data.seconds;            // columns, one entry per reported second
  const count = seconds.second.length;
  // The features in the order the data lists them, each with its one-line description.
  const FEATURES = data.features ? Object.keys(data.features) : [];
  const DESCRIPTIONS = data.featureDescriptions || [];

  const $ = (id) => document.getElementById(id);
  const canvas = $("timeline"), scrollbar = $("scrollbar"), thumb = $("thumb");
  const audio = data.audio && data.audio.src ? document.createElement("audio") : null;

  // A class by its name, or "class 2" where it has none but its number.
  function className(classId) {
    const name = data.classNames[classId - 1];
    return name === undefined || name === String(classId) ? "class " + classId : name;
  }
  function classLabel(classId) {
    const name = className(classId);
    return name === "class " + classId ? name : name + " (class " + classId + ")";
  }
  const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
  // 1, 2, 3 for the classes, 0 for any other (a result file may hold one).
  const slot = (classId) => (classId >= 1 && classId <= 3 ? classId : 0);

  // Runs of equal class over consecutive seconds, worked out here from the seconds themselves.
  const runs = [];
  for (let i = 0; i < count; ++i) {
    const second = seconds.second[i], classId = seconds.classId[i], last = runs[runs.length - 1];
    if (last && last.classId === classId && last.end === second) {
      last.end = second + 1; last.sum += seconds.confidence[i]; last.count += 1;
    } else {
      runs.push({ start: second, end: second + 1, classId: classId, sum: seconds.confidence[i], count: 1, first: i });
    }
  }
  canvas.dataset.runs = String(runs.length);

  const domainStart = count ? seconds.second[0] : 0;
  const domainEnd = Math.max(count ? seconds.second[count - 1] + 1 : 1, domainStart + (data.duration || 0), domainStart + 1);
  const span = domainEnd - domainStart;
  canvas.dataset.start = String(domainStart);
  canvas.dataset.end = String(domainEnd);
  let selected = -1, hovered = -1;

  // The index of a second's entry, or -1 where no second was reported.
  function indexOf(second) {
    const i = lowerBound(second);
    return i < count && seconds.second[i] === second ? i : -1;
  }
  // The first entry at or after `second`.
  function lowerBound(second) {
    let lo = 0, hi = count;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seconds.second[mid] < second) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // The audio's level per step (a byte each; 0 is digital silence), when the page has it.
  const levels = (() => {
    if (!data.levels || typeof data.levels.data !== "string") return null;
    const bytes = atob(data.levels.data), out = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) out[i] = bytes.charCodeAt(i);
    return { step: data.levels.step, values: out, floor: data.levels.floorDb };
  })();

  // ---- header, legend, player, totals ------------------------------------------------------
  document.title = data.name + " · harkwave";
  $("title").textContent = data.name;
  $("format").textContent = data.format || "";
  $("version").textContent = "Made by harkwave " + data.version + ".";
  data.classNames.forEach((name, i) => {
    const li = document.createElement("li");
    li.append(text("span", "", "swatch c" + (i + 1)), text("span", classLabel(i + 1)));
    const note = data.classNotes && data.classNotes[i];
    if (note) li.append(text("span", note, "muted"));
    $("legend").append(li);
  });
  $("legend-note").textContent = "The band shows each second's class; where one pixel column holds seconds of " +
    "several classes, it shows the most frequent and a tick above marks the column. Beneath it, " +
    (levels ? "the audio's level (the loudest sample of every 50 ms, from " + levels.floor + " dB to full scale), then " : "") +
    "a bar per second: how confident the classifier is (0 to 1) in that second's class." +
    (data.classNotes ? " Music spreads over all three classes. The notes beside the classes were measured " +
      "with 'harkwave score' on labelled recordings (the table 'What the classes tend to be' in Harkwave's " +
      "README); 'harkwave score' measures them on labels of your own." : "") +
    (levels ? "" : " " + (data.levelsNote || "No waveform."));
  canvas.dataset.waveform = levels ? "drawn" : "none";
  if (audio) {
    audio.controls = true;
    audio.preload = "metadata";
    audio.src = data.audio.src;
    audio.id = "audio";
    $("player").append(audio);
  } else {
    $("play").disabled = true;
  }
  if (data.audio && data.audio.note) $("player").append(text("p", data.audio.note, "note"));
  else if (!audio) $("player").append(text("p", "No audio to play.", "note"));

  const totals = [0, 0, 0, 0];
  for (let i = 0; i < count; ++i) totals[slot(seconds.classId[i])] += 1;
  $("totals").textContent = count === 0 ? "No second was reported." :
    [1, 2, 3].filter((c) => totals[c] > 0).map((c) => className(c) + ": " + clock(totals[c]) + " (" +
      Math.round(100 * totals[c] / count) + "%)").join(", ") + " of " + clock(count) + ".";

  // ---- the runs table: filtered by class and length, a page of rows at a time --------------
  const RUNS_PER_PAGE = 100;
  const tbody = $("runs").tBodies[0];
  let shownRuns = runs, runsPage = 0;
  data.classNames.forEach((name, i) => $("run-class").append(new Option(classLabel(i + 1), String(i + 1))));

  function filterRuns() {
    const wanted = Number($("run-class").value), minimum = Math.max(1, Number($("run-min").value) || 1);
    shownRuns = runs.filter((run) => (!wanted || run.classId === wanted) && run.end - run.start >= minimum);
    runsPage = 0;
    showRuns();
  }
  function showRuns() {
    const pages = Math.max(1, Math.ceil(shownRuns.length / RUNS_PER_PAGE));
    runsPage = clamp(runsPage, 0, pages - 1);
    const first = runsPage * RUNS_PER_PAGE, last = Math.min(shownRuns.length, first + RUNS_PER_PAGE);
    const rows = [];
    for (let r = first; r < last; ++r) rows.push(runRow(shownRuns[r]));
    tbody.replaceChildren(...rows);
    tbody.dataset.matching = String(shownRuns.length);
    $("runs-range").textContent = shownRuns.length === 0 ? "no run matches" :
      "runs " + (first + 1) + "–" + last + " of " + shownRuns.length + (shownRuns.length < runs.length ? " (of " + runs.length + " in all)" : "");
    $("runs-prev").disabled = runsPage === 0;
    $("runs-next").disabled = runsPage >= pages - 1;
    markCurrentRun();
  }
  function runRow(run) {
    const tr = document.createElement("tr");
    tr.dataset.start = String(run.start);
    const play = text("button", "▶", "");
    play.type = "button";
    play.setAttribute("aria-label", "Play from " + clock(run.start));
    play.disabled = !audio;
    play.addEventListener("click", () => { select(run.first); seek(run.start, true); });
    const cell = document.createElement("td");
    cell.append(play);
    const when = text("td", clock(run.start));
    when.addEventListener("click", () => select(run.first));
    tr.append(when, text("td", clock(run.end)), text("td", clock(run.end - run.start)), text("td", className(run.classId)),
              text("td", (run.sum / run.count).toFixed(2)), cell);
    return tr;
  }
  function markCurrentRun() {
    const now = audio ? Math.floor(audio.currentTime) : -1;
    for (const tr of tbody.rows) {
      const start = Number(tr.dataset.start), run = runs[runAt(start)];
      tr.classList.toggle("current", !!run && run.start <= now && now < run.end);
    }
  }
  // The index of the run holding `second`, or of the last run before it.
  function runAt(second) {
    let lo = 0, hi = runs.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (runs[mid].start <= second) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  $("run-class").addEventListener("change", filterRuns);
  $("run-min").addEventListener("input", filterRuns);
  $("runs-prev").addEventListener("click", () => { runsPage -= 1; showRuns(); });
  $("runs-next").addEventListener("click", () => { runsPage += 1; showRuns(); });

  // ---- the second's details ----------------------------------------------------------------
  function showDetails(i) {
    const box = $("details");
    box.replaceChildren();
    if (i < 0) {
      box.append(text("p", "Point at the timeline or choose a second to see its values.", "muted"));
      return;
    }
    const second = seconds.second[i];
    const dl = document.createElement("dl");
    dl.dataset.second = String(second);
    const row = (name, value, key, description) => {
      const dt = text("dt", name), dd = text("dd", value);
      if (key) dd.dataset.key = key;
      if (description) dt.title = dd.title = description;
      dl.append(dt, dd);
    };
    row("second", second + " (" + clock(second) + " – " + clock(second + 1) + ")", "second");
    row("class", classLabel(seconds.classId[i]), "classId");
    // For reading, four decimals (the JSON and the features table keep every digit).
    const reading = (v) => (Number.isFinite(v) ? v.toFixed(4) : String(v));
    row("confidence", reading(seconds.confidence[i]), "confidence");
    row("reported value", String(seconds.value[i]), "value");
    FEATURES.forEach((name, f) => {
      const v = data.features[name][i];
      row(name, v === null ? "—" : reading(v), name, DESCRIPTIONS[f]);
    });
    box.append(dl);
  }

  // ---- the view: a span of time drawn from an offset, its own scrollbar ---------------------
  // Nothing is ever as wide as the zoomed recording: the canvas is as wide as the page and
  // draws [viewStart, viewStart + viewSpan).
  const SMALLEST_SPAN = 4;  // seconds across the width at the largest zoom
  const narrowest = Math.min(SMALLEST_SPAN, span);
  let viewStart = domainStart, viewSpan = span;
  const zoom = () => span / viewSpan;
  const largestZoom = span / narrowest;

  function setView(start, width) {
    viewSpan = clamp(width, narrowest, span);
    viewStart = clamp(start, domainStart, domainEnd - viewSpan);
    canvas.dataset.viewStart = String(viewStart);
    canvas.dataset.viewSpan = String(viewSpan);
    const z = zoom();
    $("zoom-label").textContent = z <= 1 ? "whole recording" :
      "×" + (z < 10 ? z.toFixed(1).replace(/\.0$/, "") : Math.round(z)) + ", " + clock(viewSpan) + " across";
    $("zoom-in").disabled = viewSpan <= narrowest;
    $("zoom-out").disabled = viewSpan >= span;
    placeThumb();
    requestDraw();
  }
  // Zoom by `factor`, keeping time `anchor` where it is on the screen.
  function zoomBy(factor, anchor) {
    const width = clamp(viewSpan / factor, narrowest, span);
    const at = (anchor - viewStart) / viewSpan;
    setView(anchor - at * width, width);
  }
  // Where keyboard and buttons zoom about: the chosen second, else the playback, if in view.
  function cursorTime() {
    const candidates = [];
    if (selected >= 0) candidates.push(seconds.second[selected] + 0.5);
    if (audio && !audio.paused) candidates.push(audio.currentTime);
    const inView = candidates.find((t) => t >= viewStart && t <= viewStart + viewSpan);
    return inView === undefined ? viewStart + viewSpan / 2 : inView;
  }
  function timeAt(clientX) {
    const box = canvas.getBoundingClientRect();
    return viewStart + (clientX - box.left) / box.width * viewSpan;
  }
  const secondAt = (clientX) => Math.floor(timeAt(clientX));
  function scrollIntoView(second) {
    if (second + 1 > viewStart && second < viewStart + viewSpan) return;  // at least partly in view
    setView(second - viewSpan / 3, viewSpan);
  }

  function thumbGeometry() {
    const track = scrollbar.clientWidth, width = Math.max(12, track * viewSpan / span);
    return { track: track, width: width, free: Math.max(track - width, 0) };
  }
  function placeThumb() {
    const g = thumbGeometry(), movable = span - viewSpan;
    thumb.style.width = g.width + "px";
    thumb.style.left = (movable > 0 ? g.free * (viewStart - domainStart) / movable : 0) + "px";
    scrollbar.setAttribute("aria-valuenow", String(Math.round(viewStart)));
    scrollbar.setAttribute("aria-valuetext", clock(viewStart) + " to " + clock(viewStart + viewSpan));
  }
  let grab = null;
  thumb.addEventListener("pointerdown", (e) => {
    grab = { x: e.clientX, start: viewStart };
    thumb.setPointerCapture(e.pointerId);
    e.preventDefault();
    e.stopPropagation();
  });
  thumb.addEventListener("pointermove", (e) => {
    if (!grab) return;
    const g = thumbGeometry();
    if (g.free > 0) setView(grab.start + (e.clientX - grab.x) / g.free * (span - viewSpan), viewSpan);
  });
  thumb.addEventListener("pointerup", () => { grab = null; });
  scrollbar.addEventListener("pointerdown", (e) => {
    // A press beside the thumb moves the view by most of its width toward the press.
    const left = thumb.getBoundingClientRect().left;
    setView(viewStart + (e.clientX < left ? -0.9 : 0.9) * viewSpan, viewSpan);
  });
  canvas.addEventListener("wheel", (e) => {
    const box = canvas.getBoundingClientRect();
    if (e.ctrlKey) {
      zoomBy(Math.pow(2, -e.deltaY / 200), timeAt(e.clientX));
    } else {
      const delta = e.deltaX || (e.shiftKey ? e.deltaY : 0);
      if (!delta) return;
      setView(viewStart + delta / box.width * viewSpan, viewSpan);
    }
    e.preventDefault();
  }, { passive: false });

  // ---- drawing -----------------------------------------------------------------------------
  const css = getComputedStyle(document.documentElement);
  const colour = (name) => css.getPropertyValue(name).trim();
  const TICKS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400];
  let drawPending = false;
  function requestDraw() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => { drawPending = false; draw(); });
  }

  // Per device-pixel column: the votes of each class and the sum of the confidences of
  // the seconds whose middle falls in it.
  function columns(width, x) {
    const votes = new Int32Array(width * 4), sums = new Float64Array(width);
    const end = viewStart + viewSpan;
    for (let i = lowerBound(Math.floor(viewStart)); i < count && seconds.second[i] < end; ++i) {
      const c = Math.floor(x(seconds.second[i] + 0.5));
      if (c < 0 || c >= width) continue;
      votes[c * 4 + slot(seconds.classId[i])] += 1;
      sums[c] += seconds.confidence[i];
    }
    return { votes: votes, sums: sums };
  }
  // The class a column shows (0 for none reported), and whether it holds several.
  function majority(votes, c) {
    let best = -1, most = 0, kinds = 0;
    for (let k = 0; k < 4; ++k) {
      const n = votes[c * 4 + k];
      if (n > 0) kinds += 1;
      if (n > most) { most = n; best = k; }
    }
    return { classSlot: best, mixed: kinds > 1, total: votes[c * 4] + votes[c * 4 + 1] + votes[c * 4 + 2] + votes[c * 4 + 3] };
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const W = Math.round(canvas.clientWidth * ratio), H = Math.round(canvas.clientHeight * ratio);
    if (canvas.width !== W || canvas.height !== H) { canvas.width = W; canvas.height = H; }
    const g = canvas.getContext("2d");
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, W, H);
    // Everything is laid out in device pixels, on whole pixels, so that nothing blends.
    const px = (cssPixels) => Math.round(cssPixels * ratio);
    const rows = { mark: px(1), markHeight: px(4), band: px(7), bandHeight: px(34), wave: px(46), waveHeight: px(56),
                   bars: px(108) };
    rows.axis = H - px(28);
    rows.barsHeight = rows.axis - rows.bars;
    const perSecond = W / viewSpan, x = (t) => (t - viewStart) * perSecond;
    const classColour = [colour("--classx"), colour("--class1"), colour("--class2"), colour("--class3")];
    if (perSecond >= 1) drawSeconds(g, rows, x, classColour); else drawColumns(g, rows, W, x, classColour);
    drawLevels(g, rows, W, ratio);
    drawAxis(g, rows, W, ratio, x, perSecond);
    // The chosen second, and the playback cursor.
    if (selected >= 0) {
      g.strokeStyle = colour("--focus");
      g.lineWidth = px(2);
      const left = Math.round(x(seconds.second[selected])), right = Math.round(x(seconds.second[selected] + 1));
      g.strokeRect(left, px(2), Math.max(right - left, px(2)), rows.axis - px(2));
    }
    if (audio) {
      const cx = Math.round(x(audio.currentTime));
      g.fillStyle = colour("--cursor");
      g.fillRect(cx - px(1), 0, px(2), rows.axis);
    }
    // Where the parts are, in bitmap rows, for whoever reads the pixels back.
    Object.assign(canvas.dataset, { bandTop: rows.band, bandBottom: rows.band + rows.bandHeight, waveTop: rows.wave,
                                    waveBottom: rows.wave + rows.waveHeight });
    canvas.dataset.drawn = String((Number(canvas.dataset.drawn) || 0) + 1);
  }
  // Seconds at least a pixel wide: a rectangle per run in the band and a bar per second.
  function drawSeconds(g, rows, x, classColour) {
    const t0 = viewStart, t1 = viewStart + viewSpan;
    for (let r = runs.length ? runAt(Math.floor(t0)) : 0; r < runs.length && runs[r].start < t1; ++r) {
      const run = runs[r], left = Math.round(x(run.start)), right = Math.round(x(run.end));
      if (run.end <= t0) continue;
      g.fillStyle = classColour[slot(run.classId)];
      g.fillRect(left, rows.band, Math.max(right - left, 1), rows.bandHeight);
    }
    const gap = x(1) - x(0) > 6 ? 1 : 0;
    for (let i = lowerBound(Math.floor(t0)); i < count && seconds.second[i] < t1; ++i) {
      const left = Math.round(x(seconds.second[i])), right = Math.round(x(seconds.second[i] + 1));
      const bar = Math.round(clamp(seconds.confidence[i], 0, 1) * rows.barsHeight) || 0;
      g.fillStyle = classColour[slot(seconds.classId[i])];
      g.fillRect(left, rows.axis - bar, Math.max(right - left - gap, 1), bar);
    }
  }
  // Seconds narrower than a pixel: each column shows its most frequent class, never a blend.
  function drawColumns(g, rows, W, x, classColour) {
    const { votes, sums } = columns(W, x);
    g.fillStyle = colour("--fg");
    let spanStart = 0, spanSlot = -1;
    const flush = (end) => {
      if (spanSlot >= 0) {
        g.fillStyle = classColour[spanSlot];
        g.fillRect(spanStart, rows.band, end - spanStart, rows.bandHeight);
      }
    };
    const marks = [];
    for (let c = 0; c < W; ++c) {
      const m = majority(votes, c);
      if (m.classSlot !== spanSlot) { flush(c); spanStart = c; spanSlot = m.classSlot; }
      if (m.mixed) marks.push(c);
      if (m.total > 0) {
        const bar = Math.round(clamp(sums[c] / m.total, 0, 1) * rows.barsHeight) || 0;
        g.fillStyle = classColour[m.classSlot];
        g.fillRect(c, rows.axis - bar, 1, bar);
      }
    }
    flush(W);
    canvas.dataset.mixedColumns = String(marks.length);
    g.fillStyle = colour("--fg");
    for (const c of marks) g.fillRect(c, rows.mark, 1, rows.markHeight);
  }
  // The level trace: the loudest step in each column, mirrored about a middle line.
  function drawLevels(g, rows, W, ratio) {
    const middle = rows.wave + rows.waveHeight / 2;
    if (!levels) {
      g.fillStyle = colour("--muted");
      g.font = Math.round(12.8 * ratio) + "px system-ui, sans-serif";
      g.textBaseline = "middle";
      g.fillText(data.levelsNote || "No waveform.", Math.round(8 * ratio), middle);
      return;
    }
    const values = levels.values, perColumn = viewSpan / W / levels.step;
    g.fillStyle = colour("--wave");
    for (let c = 0; c < W; ++c) {
      const from = (viewStart / levels.step) + c * perColumn;
      let i = Math.floor(from);
      const to = Math.max(i + 1, Math.ceil(from + perColumn));
      let loudest = 0;
      for (; i < to && i < values.length; ++i) if (values[i] > loudest) loudest = values[i];
      if (loudest === 0) continue;
      const half = Math.max(1, Math.round(loudest / 255 * rows.waveHeight / 2));
      g.fillRect(c, Math.round(middle) - half, 1, 2 * half);
    }
  }
  // The time axis: about one tick per 90 pixels, h:mm:ss.
  function drawAxis(g, rows, W, ratio, x, perSecond) {
    g.fillStyle = colour("--line");
    g.fillRect(0, rows.axis, W, Math.max(1, Math.round(ratio)));
    g.fillStyle = colour("--fg");
    g.font = Math.round(12.8 * ratio) + "px system-ui, sans-serif";
    g.textBaseline = "top";
    const spacing = 90 * ratio;
    const step = TICKS.find((s) => s * perSecond >= spacing) || Math.ceil(spacing / perSecond / 86400) * 86400;
    const labelWidth = g.measureText("0:00:00").width;
    for (let t = Math.ceil(viewStart / step) * step; t <= viewStart + viewSpan; t += step) {
      const tx = Math.round(x(t));
      g.fillRect(tx, rows.axis, Math.max(1, Math.round(ratio)), Math.round(5 * ratio));
      g.fillText(clock(t), clamp(tx - labelWidth / 2, 0, W - labelWidth), rows.axis + Math.round(8 * ratio));
    }
  }

  // ---- choosing, playing, keys -------------------------------------------------------------
  function select(i) {
    if (i < 0 || i >= count) return;
    selected = i;
    canvas.setAttribute("aria-valuenow", String(seconds.second[i]));
    canvas.setAttribute("aria-valuetext", clock(seconds.second[i]) + ", " + className(seconds.classId[i]) +
                        ", confidence " + seconds.confidence[i].toFixed(2));
    showDetails(i);
    scrollIntoView(seconds.second[i]);
    requestDraw();
  }
  function seek(second, play) {
    if (!audio) return;
    audio.currentTime = Math.max(0, second);
    if (play) {
      const started = audio.play();
      if (started && started.catch) started.catch(() => {});
    }
    requestDraw();
  }
  function changeFrom(i, direction) {
    if (count === 0) return -1;
    if (i < 0) i = 0;
    const r = runAt(seconds.second[i]);
    const target = direction > 0 ? runs[r + 1] : (seconds.second[i] > runs[r].start ? runs[r] : runs[r - 1]);
    return target ? target.first : -1;
  }
  function stepChange(direction) {
    const t = changeFrom(selected, direction);
    if (t >= 0) { select(t); seek(seconds.second[t], false); }
  }

  canvas.addEventListener("mousemove", (e) => {
    const i = indexOf(secondAt(e.clientX));
    if (i !== hovered) { hovered = i; showDetails(i >= 0 ? i : selected); }
  });
  canvas.addEventListener("mouseleave", () => { hovered = -1; showDetails(selected); });
  canvas.addEventListener("click", (e) => {
    const second = secondAt(e.clientX), i = indexOf(second);
    if (i >= 0) select(i);
    seek(second, true);
  });
  canvas.addEventListener("keydown", (e) => {
    const i = selected < 0 ? 0 : selected;
    let handled = true;
    switch (e.key) {
      case "ArrowRight": select(Math.min(count - 1, i + (selected < 0 ? 0 : 1))); break;
      case "ArrowLeft": select(Math.max(0, i - 1)); break;
      case "Home": select(0); break;
      case "End": select(count - 1); break;
      case "PageDown": case "]": stepChange(1); break;
      case "PageUp": case "[": stepChange(-1); break;
      case "Enter": if (selected >= 0) seek(seconds.second[selected], true); break;
      case " ": togglePlay(); break;
      case "+": case "=": zoomBy(2, cursorTime()); break;
      case "-": zoomBy(0.5, cursorTime()); break;
      default: handled = false;
    }
    if (handled) e.preventDefault();
  });
  function togglePlay() {
    if (!audio) return;
    if (audio.paused) seek(audio.currentTime, true); else audio.pause();
  }
  $("zoom-in").addEventListener("click", () => zoomBy(2, cursorTime()));
  $("zoom-out").addEventListener("click", () => zoomBy(0.5, cursorTime()));
  $("play").addEventListener("click", togglePlay);
  $("prev-change").addEventListener("click", () => stepChange(-1));
  $("next-change").addEventListener("click", () => stepChange(1));
  window.addEventListener("resize", () => { placeThumb(); requestDraw(); });
  if (window.matchMedia) window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", requestDraw);

  if (audio) {
    let frame = 0;
    const follow = () => {
      draw();
      markCurrentRun();
      if (!audio.paused) scrollIntoView(Math.floor(audio.currentTime));
      frame = audio.paused ? 0 : requestAnimationFrame(follow);
    };
    audio.addEventListener("play", () => { $("play").textContent = "Pause"; if (!frame) frame = requestAnimationFrame(follow); });
    audio.addEventListener("pause", () => { $("play").textContent = "Play"; });
    audio.addEventListener("seeked", follow);
    audio.addEventListener("timeupdate", () => { if (audio.paused) requestDraw(); });
  }
  canvas.dataset.largestZoom = String(largestZoom);
  showRuns();
  setView(domainStart, span);
  draw();
})();
