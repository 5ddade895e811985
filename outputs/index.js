"use strict";
// The index of a folder's pages: the data block above lists every input of the run.
(function () {
  const data = JSON.parse(document.getElementById("index-data").textContent);
  const $ = (id) => document.getElementById(id);
  const inputs = data.inputs;
  const reported = (input) => input.totals.reduce((a, b) => a + b, 0);

  const byStatus = {};
  for (const input of inputs) byStatus[input.status] = (byStatus[input.status] || 0) + 1;
  $("title").textContent = "Index of " + inputs.length + (inputs.length === 1 ? " input" : " inputs");
  $("counts").textContent = Object.keys(byStatus).sort().map((s) => byStatus[s] + " " + s).join(", ") + ".";
  // A sharded run: this index is one part; the others are linked.
  if (data.parts.length > 1) {
    const parts = $("parts");
    parts.append("This run was cut into " + data.parts.length + " parts, each with its index: ");
    data.parts.forEach((name, k) => {
      if (k > 0) parts.append(", ");
      if (k === data.part) parts.append(text("strong", "part " + (k + 1) + " (this page)"));
      else { const a = text("a", "part " + (k + 1)); a.href = encodeURIComponent(name); parts.append(a); }
    });
    parts.append(".");
    parts.hidden = false;
    $("title").textContent += ", part " + (data.part + 1) + " of " + data.parts.length;
  }
  $("version").textContent = "Made by harkwave " + data.version + ".";
  data.classNames.forEach((name, i) => {
    const li = document.createElement("li");
    li.append(text("span", "", "swatch c" + (i + 1)), text("span", name));
    $("legend").append(li);
  });

  // The columns: heading, the value sorted by, and the cell.
  const css = getComputedStyle(document.documentElement);
  const colours = { "1": css.getPropertyValue("--class1").trim(), "2": css.getPropertyValue("--class2").trim(),
                    "3": css.getPropertyValue("--class3").trim(), x: css.getPropertyValue("--classx").trim() };
  function strip(input) {
    const canvas = document.createElement("canvas");
    canvas.className = "strip";
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "classes over time");
    const ratio = window.devicePixelRatio || 1, cells = input.strip.length;
    canvas.width = Math.max(cells, Math.round(160 * ratio));
    canvas.height = Math.round(14 * ratio);
    const g = canvas.getContext("2d");
    for (let c = 0; c < cells; ++c) {
      const colour = colours[input.strip[c]];
      if (!colour) continue;
      const left = Math.round(c * canvas.width / cells), right = Math.round((c + 1) * canvas.width / cells);
      g.fillStyle = colour;
      g.fillRect(left, 0, right - left, canvas.height);
    }
    return canvas;
  }
  function share(input, c) {
    const all = reported(input);
    return all ? clock(input.totals[c]) + " (" + Math.round(100 * input.totals[c] / all) + "%)" : "—";
  }
  const columns = [
    { name: "input", key: (i) => i.name.toLowerCase(), cell: (i) => {
      const td = document.createElement("td");
      if (i.page) { const a = text("a", i.name); a.href = i.page; td.append(a); } else td.textContent = i.name;
      return td; } },
    { name: "status", key: (i) => i.status, cell: (i) => text("td", i.status) },
    { name: "duration", key: (i) => i.duration, cell: (i) => text("td", i.status === "ok" || i.status === "interrupted" ? clock(i.duration) : "—") },
    { name: "classes", key: (i) => i.strip, cell: (i) => { const td = document.createElement("td"); if (reported(i)) td.append(strip(i)); return td; } },
    ...[1, 2, 3].map((c) => ({ name: data.classNames[c - 1], key: (i) => i.totals[c] / Math.max(reported(i), 1),
                              cell: (i) => text("td", share(i, c)) })),
    { name: "problems", key: (i) => i.reason, cell: (i) => text("td", i.reason, "problem") },
  ];
  let order = { column: 0, direction: 1 };
  const head = $("inputs").tHead.rows[0];
  columns.forEach((column, k) => {
    const th = document.createElement("th");
    th.scope = "col";
    const button = text("button", column.name);
    button.type = "button";
    button.addEventListener("click", () => {
      order = { column: k, direction: order.column === k ? -order.direction : 1 };
      render();
    });
    th.append(button);
    head.append(th);
  });
  function render() {
    const key = columns[order.column].key;
    const sorted = inputs.slice().sort((a, b) => {
      const x = key(a), y = key(b);
      return (x < y ? -1 : x > y ? 1 : 0) * order.direction;
    });
    [...head.cells].forEach((th, k) => th.setAttribute("aria-sort", k === order.column ? (order.direction > 0 ? "ascending" : "descending") : "none"));
    const rows = sorted.map((input) => {
      const tr = document.createElement("tr");
      tr.className = input.status;
      tr.append(...columns.map((column) => column.cell(input)));
      return tr;
    });
    $("inputs").tBodies[0].replaceChildren(...rows);
  }
  render();
})();
