"use strict";
// The report page: the data block above is the whole input; nothing is fetched.
(function () {
  const data = JSON.parse(document.getElementById("report-data").textContent);
  const seconds = data.seconds;            // columns, one entry per reported second
  const count = seconds.second.length;
  const FEATURES = ["meanZeroCrossings", "meanThresholdCrossings", "meanPeriodicity", "agreementRatio",
                    "meanMagnitude", "quietRatio", "aperiodicRatio"];

  const $ = (id) => document.getElementById(id);
  const canvas = $("timeline"), scroller = $("scroller"), track = $("track");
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
  function clock(t) {
    const whole = Math.floor(t), h = Math.floor(whole / 3600), m = Math.floor(whole / 60) % 60, s = whole % 60;
    const mm = h > 0 ? String(m).padStart(2, "0") : String(m);
    return (h > 0 ? h + ":" : "") + mm + ":" + String(s).padStart(2, "0");
  }
  function text(tag, content, cls) {
    const e = document.createElement(tag);
    e.textContent = content;
    if (cls) e.className = cls;
    return e;
  }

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
  let zoom = 1, selected = -1, hovered = -1;

  // The index of a second's entry, or -1 where no second was reported.
  function indexOf(second) {
    let lo = 0, hi = count - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1, s = seconds.second[mid];
      if (s === second) return mid;
      if (s < second) lo = mid + 1; else hi = mid - 1;
    }
    return -1;
  }

  // ---- header, legend, player, totals, runs ------------------------------------------------
  document.title = data.name + " · harkwave";
  $("title").textContent = data.name;
  $("format").textContent = data.format || "";
  $("version").textContent = "Made by harkwave " + data.version + ".";
  data.classNames.forEach((name, i) => {
    const li = document.createElement("li");
    li.append(text("span", "", "swatch c" + (i + 1)), text("span", classLabel(i + 1)));
    $("legend").append(li);
  });
  if (audio) {
    audio.controls = true;
    audio.preload = "metadata";
    audio.src = data.audio.src;
    audio.id = "audio";
    $("player").append(audio);
  } else {
    $("player").append(text("p", data.audio && data.audio.note ? data.audio.note : "No audio to play.", "note"));
    $("play").disabled = true;
  }

  const totals = [0, 0, 0, 0];
  for (let i = 0; i < count; ++i) totals[Math.min(Math.max(seconds.classId[i], 0), 3)] += 1;
  $("totals").textContent = count === 0 ? "No second was reported." :
    [1, 2, 3].filter((c) => totals[c] > 0).map((c) => className(c) + ": " + totals[c] + " s (" +
      Math.round(100 * totals[c] / count) + "%)").join(", ") + " of " + count + " s.";

  const tbody = $("runs").tBodies[0];
  runs.forEach((run, r) => {
    const tr = document.createElement("tr");
    tr.dataset.run = String(r);
    const play = text("button", "▶", "");
    play.type = "button";
    play.setAttribute("aria-label", "Play from " + clock(run.start));
    play.disabled = !audio;
    play.addEventListener("click", () => { select(run.first); seek(run.start, true); });
    const cell = document.createElement("td");
    cell.append(play);
    tr.append(text("td", clock(run.start)), text("td", clock(run.end)), text("td", className(run.classId)),
              text("td", (run.sum / run.count).toFixed(2)), cell);
    tbody.append(tr);
  });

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
    const row = (name, value, key) => {
      const dd = text("dd", value);
      if (key) dd.dataset.key = key;
      dl.append(text("dt", name), dd);
    };
    row("second", second + " (" + clock(second) + " – " + clock(second + 1) + ")", "second");
    row("class", classLabel(seconds.classId[i]), "classId");
    row("confidence", String(seconds.confidence[i]), "confidence");
    row("reported value", String(seconds.value[i]), "value");
    if (data.features) {
      for (const name of FEATURES) {
        const v = data.features[name][i];
        row(name, v === null ? "—" : String(v), name);
      }
    }
    box.append(dl);
  }

  // ---- the timeline ------------------------------------------------------------------------
  const css = getComputedStyle(document.documentElement);
  const colour = (name) => css.getPropertyValue(name).trim();
  const TICKS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400];

  function layout() {
    const width = scroller.clientWidth;
    track.style.width = Math.round(width * zoom) + "px";
    $("zoom-label").textContent = zoom === 1 ? "whole recording" : "×" + zoom;
    draw();
  }
  function trackWidth() { return scroller.clientWidth * zoom; }
  function secondAt(clientX) {
    const box = canvas.getBoundingClientRect();
    const x = clientX - box.left + scroller.scrollLeft;
    return Math.floor(domainStart + x / trackWidth() * span);
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const w = scroller.clientWidth, h = canvas.clientHeight;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
    }
    const g = canvas.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    const perPixel = span / trackWidth();
    const t0 = domainStart + scroller.scrollLeft * perPixel, t1 = t0 + w * perPixel;
    const x = (t) => (t - t0) / perPixel;
    const classColour = [colour("--classx"), colour("--class1"), colour("--class2"), colour("--class3")];
    const bandTop = 6, bandHeight = 36, barsTop = 50, barsHeight = h - 50 - 28, axis = barsTop + barsHeight;

    // Class bands, one rectangle per run in view.
    for (const run of runs) {
      if (run.end < t0 || run.start > t1) continue;
      g.fillStyle = classColour[run.classId] || classColour[0];
      const left = x(run.start), right = x(run.end);
      g.fillRect(left, bandTop, Math.max(right - left, 1), bandHeight);
    }
    // Confidence: a bar per second, or per pixel column when seconds are narrower than a pixel.
    const firstIndex = Math.max(0, lowerBound(Math.floor(t0)));
    if (perPixel <= 1) {
      for (let i = firstIndex; i < count && seconds.second[i] <= t1; ++i) {
        const left = x(seconds.second[i]), bar = seconds.confidence[i] * barsHeight;
        g.fillStyle = classColour[seconds.classId[i]] || classColour[0];
        g.fillRect(left, axis - bar, Math.max(1 / perPixel - (1 / perPixel > 3 ? 1 : 0), 1), bar);
      }
    } else {
      let i = firstIndex;
      for (let px = 0; px < w && i < count; ++px) {
        const end = t0 + (px + 1) * perPixel;
        let sum = 0, n = 0, votes = [0, 0, 0, 0];
        for (; i < count && seconds.second[i] < end; ++i) {
          sum += seconds.confidence[i]; n += 1; votes[Math.min(Math.max(seconds.classId[i], 0), 3)] += 1;
        }
        if (n === 0) continue;
        const major = votes.indexOf(Math.max(...votes)), bar = sum / n * barsHeight;
        g.fillStyle = classColour[major];
        g.fillRect(px, axis - bar, 1, bar);
      }
    }
    // Axis: about one tick per 90 pixels.
    g.fillStyle = colour("--fg");
    g.strokeStyle = colour("--line");
    g.font = "0.8rem system-ui, sans-serif";
    g.textBaseline = "top";
    g.beginPath();
    g.moveTo(0, axis + 0.5); g.lineTo(w, axis + 0.5);
    const step = TICKS.find((s) => s / perPixel >= 90) || Math.ceil(90 * perPixel / 86400) * 86400;
    for (let t = Math.ceil(t0 / step) * step; t <= t1; t += step) {
      const tx = Math.round(x(t)) + 0.5;
      g.moveTo(tx, axis); g.lineTo(tx, axis + 5);
      g.fillText(clock(t), Math.min(Math.max(tx - 14, 0), w - 40), axis + 8);
    }
    g.stroke();
    // The chosen second, and the playback cursor.
    if (selected >= 0) {
      g.strokeStyle = colour("--focus");
      g.lineWidth = 2;
      g.strokeRect(x(seconds.second[selected]), 2, Math.max(1 / perPixel, 2), axis - 2);
      g.lineWidth = 1;
    }
    if (audio) {
      const cx = Math.round(x(audio.currentTime)) + 0.5;
      g.strokeStyle = colour("--cursor");
      g.lineWidth = 2;
      g.beginPath(); g.moveTo(cx, 0); g.lineTo(cx, axis); g.stroke();
      g.lineWidth = 1;
    }
  }
  function lowerBound(second) {
    let lo = 0, hi = count;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seconds.second[mid] < second) lo = mid + 1; else hi = mid;
    }
    return lo;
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
    draw();
  }
  function scrollIntoView(second) {
    if (zoom === 1) return;
    const px = (second - domainStart) / span * trackWidth();
    if (px < scroller.scrollLeft || px > scroller.scrollLeft + scroller.clientWidth - 20)
      scroller.scrollLeft = Math.max(0, px - scroller.clientWidth / 3);
  }
  function seek(second, play) {
    if (!audio) return;
    audio.currentTime = Math.max(0, second);
    if (play) {
      const started = audio.play();
      if (started && started.catch) started.catch(() => {});
    }
    draw();
  }
  function changeFrom(i, direction) {
    if (count === 0) return -1;
    if (i < 0) i = 0;
    let r = runs.findIndex((run) => seconds.second[i] < run.end);
    if (r < 0) r = runs.length - 1;
    const target = direction > 0 ? runs[r + 1] : (seconds.second[i] > runs[r].start ? runs[r] : runs[r - 1]);
    return target ? target.first : -1;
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
    let i = selected < 0 ? 0 : selected, handled = true;
    switch (e.key) {
      case "ArrowRight": i = Math.min(count - 1, i + (selected < 0 ? 0 : 1)); select(i); break;
      case "ArrowLeft": i = Math.max(0, i - 1); select(i); break;
      case "Home": select(0); break;
      case "End": select(count - 1); break;
      case "PageDown": case "]": { const t = changeFrom(i, 1); if (t >= 0) { select(t); seek(seconds.second[t], false); } break; }
      case "PageUp": case "[": { const t = changeFrom(i, -1); if (t >= 0) { select(t); seek(seconds.second[t], false); } break; }
      case "Enter": if (selected >= 0) seek(seconds.second[selected], true); break;
      case " ": togglePlay(); break;
      case "+": case "=": setZoom(zoom * 2); break;
      case "-": setZoom(zoom / 2); break;
      default: handled = false;
    }
    if (handled) e.preventDefault();
  });
  function togglePlay() {
    if (!audio) return;
    if (audio.paused) seek(audio.currentTime, true); else audio.pause();
  }
  function setZoom(z) {
    const maxZoom = Math.max(1, Math.pow(2, Math.ceil(Math.log2(span * 24 / Math.max(scroller.clientWidth, 1)))));
    const centre = (scroller.scrollLeft + scroller.clientWidth / 2) / trackWidth();
    zoom = Math.min(Math.max(1, z), maxZoom);
    layout();
    scroller.scrollLeft = centre * trackWidth() - scroller.clientWidth / 2;
    draw();
  }
  $("zoom-in").addEventListener("click", () => setZoom(zoom * 2));
  $("zoom-out").addEventListener("click", () => setZoom(zoom / 2));
  $("play").addEventListener("click", togglePlay);
  $("prev-change").addEventListener("click", () => { const t = changeFrom(selected, -1); if (t >= 0) { select(t); seek(seconds.second[t], false); } });
  $("next-change").addEventListener("click", () => { const t = changeFrom(selected, 1); if (t >= 0) { select(t); seek(seconds.second[t], false); } });
  scroller.addEventListener("scroll", () => requestAnimationFrame(draw), { passive: true });
  window.addEventListener("resize", layout);
  if (window.matchMedia) window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", draw);

  if (audio) {
    let frame = 0;
    const follow = () => {
      draw();
      const i = indexOf(Math.floor(audio.currentTime));
      document.querySelectorAll("tr.current").forEach((tr) => tr.classList.remove("current"));
      const r = runs.findIndex((run) => run.start <= Math.floor(audio.currentTime) && Math.floor(audio.currentTime) < run.end);
      if (r >= 0) tbody.rows[r].classList.add("current");
      if (i >= 0 && !audio.paused) scrollIntoView(seconds.second[i]);
      frame = audio.paused ? 0 : requestAnimationFrame(follow);
    };
    audio.addEventListener("play", () => { $("play").textContent = "Pause"; if (!frame) frame = requestAnimationFrame(follow); });
    audio.addEventListener("pause", () => { $("play").textContent = "Play"; });
    audio.addEventListener("seeked", follow);
    audio.addEventListener("timeupdate", () => { if (audio.paused) draw(); });
  }
  layout();
})();
