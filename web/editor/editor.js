// The stage editor beside the game: a second view of the page, reached by one
// button, where a player draws stages, learns whether they can be cleared
// and how forgiving they are, plays them and shares them as a link.
//
// Every rule and figure comes from the stage module (KelvaroStage.js, the
// stage tool's own code built for the browser): the stage being edited lives
// there, with its limits, notes, bytes, text and picture; the link is read
// and written there; the search runs it in a Web Worker (search_worker.js).
// This script only shows what the module says and turns pointer and key
// presses into its changes.
//
// A link's stages are read before the game starts (the page waits for
// kelvaroLinkRead), so the game starts with them as stages 1, 2, ...;
// playing from the editor goes through the page's drops, as a dropped stage
// file does.
"use strict";
(() => {
  const folder = new URL(".", document.currentScript.src).href;
  const GOAL = -1;  // the goal's body number in the module's changes

  let stage = null;  // the module, once started
  let facts = null;  // the game's facts it gives
  let modulePromise = null;

  // ---- the stage module on the page ----

  function startModule() {
    if (modulePromise) return modulePromise;
    modulePromise = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = folder + "KelvaroStage.js";
      script.onload = () => KelvaroStage().then(resolve, () => reject(new Error("editor/KelvaroStage.wasm did not load")));
      script.onerror = () => reject(new Error("editor/KelvaroStage.js did not load"));
      document.head.append(script);
    }).then(module => {
      stage = module;
      facts = JSON.parse(stage.ccall("kelvaro_stage_facts", "string", [], []));
      return module;
    });
    return modulePromise;
  }

  function ask(name, types = [], args = []) { return JSON.parse(stage.ccall(name, "string", types, args)); }
  function bytesAt(pointer, count) { return stage.HEAPU8.slice(pointer, pointer + count); }
  function currentBytes() { return bytesAt(stage.ccall("kelvaro_stage_bytes", "number", [], []), facts.recordSize); }
  function openBytes(bytes, size = bytes.length) {
    return ask("kelvaro_stage_open", ["array", "number", "number"], [bytes, bytes.length, size]);
  }

  // ---- the link ----

  // The stages of a link's part after '#', or why they cannot be played.
  function readLink(fragment) {
    // A part longer than any link is refused unread; only enough of it to say so goes in.
    const read = ask("kelvaro_link_read", ["string"], [fragment.slice(0, facts.longestLink + 1)]);
    if (read.refused) return read;
    const records = bytesAt(stage.ccall("kelvaro_link_records", "number", [], []), read.count * facts.recordSize);
    const stages = [];
    for (let i = 0; i < read.count; ++i) stages.push(records.slice(i * facts.recordSize, (i + 1) * facts.recordSize));
    return { stages };
  }

  function linkTo(stages) {
    const records = new Uint8Array(stages.length * facts.recordSize);
    stages.forEach((bytes, i) => records.set(bytes, i * facts.recordSize));
    const made = ask("kelvaro_link_make", ["array", "number"], [records, stages.length]);
    if (made.refused) return made;
    return { link: location.href.replace(/#.*$/, "") + "#" + made.link };
  }

  // The page's word about a link, above everything else.
  function showNotice(text) {
    let notice = document.getElementById("editor-notice");
    if (!notice) {
      notice = document.createElement("div");
      notice.id = "editor-notice";
      notice.setAttribute("role", "alert");
      notice.innerHTML = '<p></p><button type="button">Dismiss</button>';
      notice.querySelector("button").addEventListener("click", () => { notice.hidden = true; });
      document.body.append(notice);
    }
    notice.querySelector("p").textContent = text;
    notice.hidden = false;
  }

  function linkRefusal(why) {
    return `This link's stages cannot be played: ${why}. The game plays its own stages.`;
  }

  // The stages of the address's link, or null once the page has said why
  // they cannot be played.
  async function linkOfAddress() {
    try {
      await startModule();
    } catch (error) {
      showNotice(linkRefusal(`the stage editor's program did not load (${error.message})`));
      return null;
    }
    const read = readLink(location.hash.slice(1));
    if (read.refused) showNotice(linkRefusal(read.refused));
    return read.stages || null;
  }

  // At start, before the game: a link's stages go into the game folder as
  // stages 1, 2, ... when the game's files are in place, and into the editor.
  let linkedStages = null;
  async function takeLinkAtStart() {
    const stages = await linkOfAddress();
    if (!stages) return;
    linkedStages = stages;
    (window.kelvaroBeforeStart ||= []).push(fs => {
      stages.forEach((bytes, i) => fs.writeFile("/game/" + facts.stageFiles[i], bytes));
    });
  }

  // The page waits for this before it starts the game; a link the page
  // cannot read in time still lets the game start.
  if (location.hash.length > 1) {
    const late = new Promise(resolve => setTimeout(() => resolve("late"), 30000));
    window.kelvaroLinkRead = Promise.race([takeLinkAtStart(), late]).then(outcome => {
      if (outcome === "late") showNotice(linkRefusal("the stage editor's program took too long to load"));
    });
  }

  // ---- the game view ----

  // A plan to press in the game once it has started again: presses by frame.
  let armed = null;

  function pressGame(x, y) {
    const canvas = document.getElementById("canvas");
    const rect = canvas.getBoundingClientRect(), scale = rect.width / facts.clientWidth;
    const at = { clientX: rect.left + (x + facts.fieldLeft + 0.5) * scale, clientY: rect.top + (y + facts.fieldTop + 0.5) * scale,
                 button: 0, bubbles: true, view: window };
    for (const kind of ["mousemove", "mousedown", "mouseup"]) canvas.dispatchEvent(new MouseEvent(kind, at));
  }

  // Presses only in the run that the drop starts, the one after this.
  function watchFrames() {
    window.kelvaro.onFrame.push(frame => {
      if (!armed || window.kelvaro.runs !== armed.run) return;
      for (const press of armed.presses) if (press.frame === frame) pressGame(press.x, press.y);
      if (frame >= armed.last) armed = null;
    });
  }

  // The stages as the game's stages 1, 2, ..., through the page's drop; the
  // plan's presses, if any, from the title on.
  function playInGame(stages, presses = []) {
    showView("game");
    armed = presses.length ? { presses, last: Math.max(...presses.map(p => p.frame)), run: window.kelvaro.runs + 1 } : null;
    takeDrop(stages.map((bytes, i) => new File([bytes], facts.stageFiles[i])));
  }

  // ---- the editor's view ----

  const editor = {
    stages: [],       // each stage's 592 bytes; the one edited is in the module
    current: 0,
    selected: null,   // a planet's number, GOAL, or null
    state: null,      // the module's last answer about the stage
    adding: false,    // the next press on the field adds a planet
    drag: null,
    search: null,     // the running search: its worker, bytes and start
    verdict: null,    // the last rating: its answer and the bytes it rated
  };
  window.kelvaroEditor = editor;

  let view = null;  // the editor's elements, once built
  const $ = id => document.getElementById(id);

  function showView(which) {
    const editorShown = which === "editor";
    document.body.classList.toggle("editor-shown", editorShown);
    if (view) view.section.hidden = !editorShown;
    const toggle = $("editor-toggle");
    toggle.textContent = editorShown ? "Back to the game" : "Stage editor";
    toggle.setAttribute("aria-expanded", String(editorShown));
  }

  async function toggleEditor() {
    if (document.body.classList.contains("editor-shown")) {
      showView("game");
      return;
    }
    const toggle = $("editor-toggle");
    toggle.disabled = true;
    try {
      await startModule();
      if (!view) buildView();
      showView("editor");
      view.field.focus();
    } catch (error) {
      showNotice(`The stage editor cannot start: its program did not load (${error.message}).`);
    } finally {
      toggle.disabled = false;
    }
  }

  function addToggle() {
    const toggle = document.createElement("button");
    toggle.id = "editor-toggle";
    toggle.type = "button";
    toggle.setAttribute("aria-controls", "editor");
    toggle.setAttribute("aria-expanded", "false");
    toggle.textContent = "Stage editor";
    toggle.addEventListener("click", toggleEditor);
    (document.getElementById("page-line") || document.body).append(toggle);  // after the licences
  }

  const VIEW = `
    <div class="editor-stages">
      <div id="editor-tabs" role="group" aria-label="Stages"></div>
      <button type="button" id="editor-new-stage">New stage</button>
      <label>or the game's <select id="editor-game-stage"></select></label>
      <button type="button" id="editor-copy-stage">Copy it</button>
      <button type="button" id="editor-remove-stage">Remove this stage</button>
    </div>
    <div class="editor-main">
      <div class="editor-left">
        <canvas id="editor-field" tabindex="0" aria-describedby="editor-keys"
                aria-label="The playfield: press a body to choose it, drag to move it, drag its rim to resize it"></canvas>
        <p id="editor-keys" class="editor-hint">Double-click: add a planet, or flip one. Keys on the field: arrows move
          (Shift: by 10), + and − resize, F flips, Delete removes, N chooses the next body.</p>
        <div class="editor-tools">
          <button type="button" id="editor-add" aria-pressed="false">Add a planet</button>
          <button type="button" id="editor-flip">Flip</button>
          <button type="button" id="editor-remove">Remove</button>
        </div>
        <ol id="editor-bodies" aria-label="Bodies"></ol>
      </div>
      <div class="editor-right">
        <fieldset id="editor-fields">
          <legend id="editor-chosen">Nothing chosen</legend>
          <label>x <input id="editor-x" data-field="x" inputmode="numeric" autocomplete="off"></label>
          <label>y <input id="editor-y" data-field="y" inputmode="numeric" autocomplete="off"></label>
          <label>radius <input id="editor-radius" data-field="radius" inputmode="numeric" autocomplete="off"></label>
          <label id="editor-attract-label"><input type="checkbox" id="editor-attract"> pulls the ball (red)</label>
        </fieldset>
        <p id="editor-message" role="alert"></p>
        <section aria-labelledby="editor-notes-title">
          <h2 id="editor-notes-title">Notes</h2>
          <ul id="editor-notes"></ul>
          <p id="editor-drift"></p>
        </section>
        <section aria-labelledby="editor-verdict-title">
          <h2 id="editor-verdict-title">Can it be cleared?</h2>
          <label>Search at most <select id="editor-bound"></select> states</label>
          <button type="button" id="editor-rate">Rate this stage</button>
          <button type="button" id="editor-stop" disabled>Stop</button>
          <p id="editor-progress" aria-live="polite"></p>
          <div id="editor-verdict"></div>
          <button type="button" id="editor-show" disabled>Show me</button>
        </section>
        <section aria-labelledby="editor-share-title">
          <h2 id="editor-share-title">Play and share</h2>
          <button type="button" id="editor-play">Play these stages</button>
          <button type="button" id="editor-download">Download the stage file</button>
          <button type="button" id="editor-download-text">Download its text</button>
          <label class="editor-open">Open a stage file or text <input type="file" id="editor-open" multiple></label>
          <button type="button" id="editor-link-make">Make a link</button>
          <input id="editor-link" readonly aria-label="A link that plays these stages">
          <details id="editor-text-details">
            <summary>Stage text</summary>
            <textarea id="editor-text" rows="14" spellcheck="false" aria-label="The stage as text"></textarea>
            <button type="button" id="editor-text-apply">Use this text</button>
          </details>
        </section>
      </div>
    </div>`;

  function buildView() {
    const section = document.createElement("section");
    section.id = "editor";
    section.setAttribute("aria-label", "Stage editor");
    section.hidden = true;
    section.innerHTML = VIEW;
    document.body.append(section);
    const field = $("editor-field");
    field.width = facts.fieldWidth;
    field.height = facts.fieldHeight;
    view = { section, field, context: field.getContext("2d"), image: new ImageData(facts.fieldWidth, facts.fieldHeight) };
    fillChoices();
    wireView();
    editor.stages = linkedStages ? linkedStages.map(b => b.slice()) : [newStageBytes()];
    editor.current = 0;
    openBytes(editor.stages[0]);
    refresh(ask("kelvaro_stage_state"));
  }

  function newStageBytes() {
    ask("kelvaro_stage_new");
    return currentBytes();
  }

  function fillChoices() {
    const games = $("editor-game-stage");
    facts.stageFiles.forEach((name, i) => games.add(new Option(`stage ${i + 1} (${name})`, name)));
    const bounds = $("editor-bound");
    for (const share of [100, 10, 1]) {
      const states = facts.defaultMaxStates / share;
      bounds.add(new Option(`${states / 1e6} million` + (share === 1 ? " (as kelvaro-stage rate)" : ""), states));
    }
    bounds.value = facts.defaultMaxStates;
  }

  // ---- showing the stage ----

  function refresh(state) {
    if (state.refused) say(state.refused);
    if (!state.planets) return;  // a refused file: the stage stays as it was
    editor.state = state;
    editor.stages[editor.current] = currentBytes();
    if (editor.selected !== null && editor.selected >= state.planets.length) editor.selected = null;
    drawField();
    showBodies();
    showFields();
    showNotes();
    showTabs();
    markVerdict();
  }

  function say(text) { $("editor-message").textContent = text; }

  function bodyOf(body) { return body === GOAL ? editor.state.goal : editor.state.planets[body]; }

  function drawField() {
    const pointer = stage.ccall("kelvaro_stage_picture", "number", [], []);
    view.image.data.set(stage.HEAPU8.subarray(pointer, pointer + view.image.data.length));
    const context = view.context;
    context.putImageData(view.image, 0, 0);
    if (editor.selected === null) return;
    const body = bodyOf(editor.selected);
    context.save();
    context.strokeStyle = "#ffff00";
    context.setLineDash([4, 3]);
    context.beginPath();
    context.arc(body.x, body.y, Math.abs(body.radius) + 3, 0, 2 * Math.PI);
    context.stroke();
    context.setLineDash([]);
    context.fillStyle = "#ffff00";
    context.fillRect(body.x + Math.abs(body.radius) - 2, body.y - 2, 5, 5);  // the rim's handle
    context.restore();
  }

  function bodyWords(body, i) {
    const b = bodyOf(body);
    const name = body === GOAL ? "Goal" : `Planet ${i}`;
    const pull = body === GOAL ? "" : b.attract === 0 ? ", pushes" : ", pulls";
    return `${name}: (${b.x}, ${b.y}), radius ${b.radius}${pull}`;
  }

  function showBodies() {
    const list = $("editor-bodies");
    list.replaceChildren();
    const bodies = editor.state.planets.map((_, i) => i).concat(GOAL);
    for (const body of bodies) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = bodyWords(body, body);
      button.setAttribute("aria-pressed", String(editor.selected === body));
      button.addEventListener("click", () => choose(body));
      const item = document.createElement("li");
      item.append(button);
      list.append(item);
    }
  }

  function showFields() {
    const chosen = editor.selected;
    const fields = $("editor-fields");
    fields.disabled = chosen === null;
    $("editor-chosen").textContent = chosen === null ? "Nothing chosen" : chosen === GOAL ? "The goal" : `Planet ${chosen}`;
    const body = chosen === null ? null : bodyOf(chosen);
    for (const name of ["x", "y", "radius"]) {
      const input = $("editor-" + name);
      if (document.activeElement !== input || !body) input.value = body ? body[name] : "";
    }
    $("editor-attract-label").hidden = chosen === GOAL;
    $("editor-attract").checked = !!body && chosen !== GOAL && body.attract !== 0;
    $("editor-flip").disabled = chosen === null || chosen === GOAL;
    $("editor-remove").disabled = chosen === null || chosen === GOAL;
  }

  function showNotes() {
    const notes = $("editor-notes");
    notes.replaceChildren(...editor.state.notes.map(note => Object.assign(document.createElement("li"), { textContent: note })));
    if (!editor.state.notes.length) notes.append(Object.assign(document.createElement("li"), { textContent: "None: nothing here that a designer would not mean." }));
    $("editor-drift").textContent = editor.state.drift.replace(/^./, c => c.toUpperCase()) + ".";
  }

  function showTabs() {
    const tabs = $("editor-tabs");
    tabs.replaceChildren(...editor.stages.map((_, i) => {
      const tab = document.createElement("button");
      tab.type = "button";
      tab.setAttribute("aria-pressed", String(i === editor.current));
      tab.textContent = `Stage ${i + 1}`;
      tab.addEventListener("click", () => switchStage(i));
      return tab;
    }));
    $("editor-remove-stage").disabled = editor.stages.length === 1;
    const full = editor.stages.length >= facts.maxLinkStages;
    $("editor-new-stage").disabled = full;
    $("editor-copy-stage").disabled = full;
  }

  // ---- changes ----

  function change(name, types, args) {
    say("");
    refresh(ask(name, types, args));
  }

  function choose(body) {
    editor.selected = body;
    drawField();
    showBodies();
    showFields();
  }

  function switchStage(i) {
    editor.current = i;
    editor.selected = null;
    openBytes(editor.stages[i]);
    refresh(ask("kelvaro_stage_state"));
  }

  function addStage(bytes) {
    if (editor.stages.length >= facts.maxLinkStages) {
      say(`The editor holds at most ${facts.maxLinkStages} stages, as many as the game has.`);
      return false;
    }
    editor.stages.push(bytes);
    switchStage(editor.stages.length - 1);
    return true;
  }

  function removeStage() {
    if (editor.stages.length === 1) return;
    editor.stages.splice(editor.current, 1);
    switchStage(Math.min(editor.current, editor.stages.length - 1));
  }

  function copyGameStage() {
    const name = $("editor-game-stage").value;
    let bytes;
    try {
      bytes = FS.readFile("/game/" + name);
    } catch (error) {
      say(`The game has no ${name} now.`);
      return;
    }
    const keep = editor.stages.slice();
    if (!addStage(new Uint8Array(facts.recordSize))) return;
    const opened = openBytes(bytes);
    if (opened.refused) {
      editor.stages = keep;
      switchStage(editor.stages.length - 1);
      say(`The game's ${name}: ${opened.refused}.`);
      return;
    }
    refresh(opened);
  }

  function setField(input) {
    if (editor.selected === null) return;
    change("kelvaro_stage_set", ["number", "string", "string"], [editor.selected, input.dataset.field, input.value]);
    if (editor.state && bodyOf(editor.selected)) input.value = bodyOf(editor.selected)[input.dataset.field];
  }

  function removeChosen() {
    if (editor.selected === null || editor.selected === GOAL) return;
    const body = editor.selected;
    editor.selected = null;
    change("kelvaro_stage_remove", ["number"], [body]);
  }

  function flipChosen() {
    if (editor.selected === null || editor.selected === GOAL) return;
    change("kelvaro_stage_flip", ["number"], [editor.selected]);
  }

  function addPlanetAt(x, y) {
    const before = editor.state.planets.length;
    change("kelvaro_stage_add", ["number", "number"], [x, y]);
    if (editor.state.planets.length > before) choose(before);
  }

  // ---- the pointer and the keys on the field ----

  function fieldPoint(event) {
    const rect = view.field.getBoundingClientRect();
    return { x: Math.floor((event.clientX - rect.left) * facts.fieldWidth / rect.width),
             y: Math.floor((event.clientY - rect.top) * facts.fieldHeight / rect.height) };
  }

  // The body under a point: the goal first, then the planets from the last
  // drawn, as they lie on top of each other.
  function bodyAt(point, slack = 2) {
    const order = [GOAL, ...editor.state.planets.map((_, i) => i).reverse()];
    return order.find(body => {
      const b = bodyOf(body);
      return Math.hypot(point.x - b.x, point.y - b.y) <= Math.abs(b.radius) + slack;
    }) ?? null;
  }

  function onRim(point) {
    if (editor.selected === null) return false;
    const b = bodyOf(editor.selected);
    return Math.abs(Math.hypot(point.x - b.x, point.y - b.y) - Math.abs(b.radius)) <= 3;
  }

  function pointerDown(event) {
    if (event.button !== 0) return;
    view.field.focus();
    view.field.setPointerCapture(event.pointerId);
    const point = fieldPoint(event);
    if (editor.adding) {
      setAdding(false);
      addPlanetAt(point.x, point.y);
      return;
    }
    if (onRim(point)) {
      editor.drag = { body: editor.selected, resize: true };
      return;
    }
    const body = bodyAt(point);
    choose(body);
    if (body !== null) {
      const b = bodyOf(body);
      editor.drag = { body, resize: false, dx: b.x - point.x, dy: b.y - point.y };
    }
  }

  // Drags are taken once an animation frame: each change asks for the notes.
  let pendingMove = null;
  function pointerMove(event) {
    const point = fieldPoint(event);
    if (!editor.drag) {
      view.field.style.cursor = editor.adding ? "crosshair" : onRim(point) ? "ew-resize" : bodyAt(point) !== null ? "move" : "default";
      return;
    }
    if (!pendingMove) requestAnimationFrame(applyMove);
    pendingMove = point;
  }

  function applyMove() {
    const point = pendingMove, drag = editor.drag;
    pendingMove = null;
    if (!point || !drag) return;
    if (drag.resize) {
      const b = bodyOf(drag.body);
      change("kelvaro_stage_resize", ["number", "number"], [drag.body, Math.round(Math.hypot(point.x - b.x, point.y - b.y))]);
    } else {
      change("kelvaro_stage_move", ["number", "number", "number"], [drag.body, point.x + drag.dx, point.y + drag.dy]);
    }
  }

  function pointerUp() {
    if (pendingMove) applyMove();
    editor.drag = null;
  }

  function doubleClick(event) {
    const point = fieldPoint(event);
    const body = bodyAt(point, 0);
    if (body === null) {
      addPlanetAt(point.x, point.y);
    } else if (body !== GOAL) {
      choose(body);
      flipChosen();
    }
  }

  function nextBody() {
    const bodies = [...editor.state.planets.map((_, i) => i), GOAL];
    choose(bodies[(bodies.indexOf(editor.selected) + 1) % bodies.length]);
  }

  function fieldKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const step = event.shiftKey ? 10 : 1;
    const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    const chosen = editor.selected;
    if (moves[event.key] && chosen !== null) {
      const b = bodyOf(chosen), [dx, dy] = moves[event.key];
      change("kelvaro_stage_move", ["number", "number", "number"], [chosen, b.x + dx, b.y + dy]);
    } else if ((event.key === "+" || event.key === "=" || event.key === "-" || event.key === "−") && chosen !== null) {
      const grow = event.key === "+" || event.key === "=" ? step : -step;
      change("kelvaro_stage_resize", ["number", "number"], [chosen, bodyOf(chosen).radius + grow]);
    } else if (event.key === "f" || event.key === "F") {
      flipChosen();
    } else if (event.key === "Delete" || event.key === "Backspace") {
      removeChosen();
    } else if (event.key === "n" || event.key === "N") {
      nextBody();
    } else if (event.key === "Escape") {
      setAdding(false);
      choose(null);
    } else {
      return;  // every other key is the page's
    }
    event.preventDefault();
  }

  function setAdding(on) {
    editor.adding = on;
    $("editor-add").setAttribute("aria-pressed", String(on));
    view.field.style.cursor = on ? "crosshair" : "default";
  }

  // ---- files: open, download, drop ----

  async function openFiles(files) {
    const sorted = Array.from(files).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const file of sorted) {
      let bytes;
      try {
        bytes = new Uint8Array(await file.slice(0, facts.openLimit).arrayBuffer());
      } catch (error) {
        say(`${file.name} cannot be read (a folder?).`);
        continue;
      }
      const keep = { stages: editor.stages.slice(), current: editor.current };
      if (!addStage(new Uint8Array(facts.recordSize))) return;
      const opened = openBytes(bytes, file.size);
      if (opened.refused) {
        editor.stages = keep.stages;
        switchStage(keep.current);
        say(`${file.name} is not a stage: ${opened.refused}. Nothing was changed.`);
        continue;
      }
      refresh(opened);
    }
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const anchor = Object.assign(document.createElement("a"), { href: url, download: name });
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function stageName() { return facts.stageFiles[editor.current]; }

  function stageText() {
    return stage.ccall("kelvaro_stage_text", "string", ["string"], [`Kelvaro stage ${editor.current + 1}, made on the page`]);
  }

  function applyText() {
    const opened = ask("kelvaro_stage_read_text", ["string"], [$("editor-text").value.slice(0, facts.openLimit + 1)]);
    if (opened.refused) {
      say(`The text is not a stage: ${opened.refused}. Nothing was changed.`);
      return;
    }
    editor.selected = null;
    refresh(opened);
  }

  function makeLink() {
    const made = linkTo(editor.stages);
    if (made.refused) {
      say(made.refused);
      return;
    }
    const field = $("editor-link");
    field.value = made.link;
    field.select();
    navigator.clipboard?.writeText(made.link).then(() => say("The link is on the clipboard."), () => {});
  }

  // ---- the verdict ----

  const million = n => (n / 1e6).toFixed(1) + " million";

  function progressLine(p) {
    const seconds = ((performance.now() - editor.search.begun) / 1000).toFixed(0);
    return `Searching ${p.presses} ${p.presses === 1 ? "press" : "presses"}, play frame ${p.frame}: ` +
           `${million(p.statesSearched)} states searched, ${million(p.statesStored)} stored, ` +
           `${(p.bytes / 1048576).toFixed(0)} MB; ${seconds} s`;
  }

  function rate() {
    stopSearch();
    const bytes = currentBytes(), maxStates = Number($("editor-bound").value);
    const worker = new Worker(folder + "search_worker.js");
    editor.search = { worker, bytes, maxStates, begun: performance.now() };
    $("editor-stop").disabled = false;
    $("editor-progress").textContent = "Starting the search…";
    worker.onmessage = ({ data }) => {
      if (data.progress) $("editor-progress").textContent = progressLine(data.progress);
      if (data.failed) finishSearch(null, `The search could not start: ${data.failed}.`);
      if (data.answer) finishSearch({ ...data, bytes, maxStates });
    };
    worker.onerror = event => {
      event.preventDefault();
      finishSearch(null, `The search stopped: ${event.message || "its worker failed to load"}.`);
    };
    worker.postMessage({ bytes, maxStates });
  }

  function stopSearch(said) {
    if (!editor.search) return;
    editor.search.worker.terminate();
    editor.search = null;
    $("editor-stop").disabled = true;
    if (said) $("editor-progress").textContent = said;
  }

  function finishSearch(verdict, failure) {
    const seconds = editor.search ? (performance.now() - editor.search.begun) / 1000 : 0;
    stopSearch();
    if (failure) {
      $("editor-progress").textContent = failure;
      return;
    }
    editor.verdict = verdict;
    $("editor-progress").textContent = `Done in ${seconds.toFixed(1)} s; the search took ${(verdict.memory / 1048576).toFixed(0)} MB.`;
    showVerdict();
  }

  function line(text) { return Object.assign(document.createElement("p"), { textContent: text }); }

  function pressLine(p, i) {
    return `press ${i + 1}: play frame ${p.frame} at (${p.x}, ${p.y}), ${p.planets}; ` +
           `window ${p.window}${p.windowCut ? " or more" : ""} frames (${p.windowFirst} to ${p.windowLast})`;
  }

  function verdictLines(v) {
    const a = v.answer;
    if (a.outOfMemory) {
      return [`Not known: the search ran out of the memory this browser gives the page (${(v.memory / 1048576).toFixed(0)} MB) ` +
              `after at least ${million(a.statesStored)} states. kelvaro-stage rate on a desktop can go further.`];
    }
    const limits = `presses at least ${a.gap} frames apart, within ${a.maxFrames} play frames`;
    if (!a.solved) {
      const caveat = a.stateLimit ? ` The page searched at most ${million(a.maxStates)} states; a larger bound, or ` +
                                    `kelvaro-stage rate --max-states, may still find a way.` : "";
      return [`No: ${a.verdict} (${limits}; ${million(a.statesSearched)} states searched).${caveat}`];
    }
    const f = a.fewest, b = a.best;
    return [
      `Yes: ${a.verdict} (${limits}; ${a.statesSearched.toLocaleString("en")} states searched).`,
      `Fewest presses: ${f.count}, chance ${f.chance}, narrowest window ${f.narrowest} frames.`,
      `Most forgiving plan found: ${b.count} ${b.count === 1 ? "press" : "presses"}, ${b.framesToGoal} play frames to the goal.`,
      `Chance of clearing with a press a frame early or late: ${b.chance}.`,
      `Narrowest window ${b.narrowest} frames.`,
      ...b.presses.map(pressLine),
    ];
  }

  function showVerdict() {
    const box = $("editor-verdict");
    box.replaceChildren(...verdictLines(editor.verdict).map(line));
    markVerdict();
  }

  // A verdict is about the bytes it rated; once the stage differs, it says so.
  function markVerdict() {
    const v = editor.verdict;
    const same = v && currentBytes().every((byte, i) => byte === v.bytes[i]);
    $("editor-verdict").classList.toggle("editor-stale", !!v && !same);
    $("editor-verdict").title = v && !same ? "The stage has changed since it was rated" : "";
    $("editor-show").disabled = !(v && v.answer.solved);
  }

  function showMe() {
    const v = editor.verdict;
    if (!v || !v.answer.solved) return;
    playInGame([v.bytes], v.answer.replay.presses);
  }

  // ---- wiring ----

  function wireView() {
    const field = view.field;
    field.addEventListener("pointerdown", pointerDown);
    field.addEventListener("pointermove", pointerMove);
    field.addEventListener("pointerup", pointerUp);
    field.addEventListener("pointercancel", pointerUp);
    field.addEventListener("dblclick", doubleClick);
    field.addEventListener("keydown", fieldKey);
    field.addEventListener("contextmenu", event => event.preventDefault());
    for (const name of ["x", "y", "radius"]) {
      const input = $("editor-" + name);
      input.addEventListener("change", () => setField(input));
      input.addEventListener("keydown", event => { if (event.key === "Enter") setField(input); });
    }
    $("editor-attract").addEventListener("change", event => {
      change("kelvaro_stage_set", ["number", "string", "string"], [editor.selected, "attract", event.target.checked ? "1" : "0"]);
    });
    $("editor-add").addEventListener("click", () => setAdding(!editor.adding));
    $("editor-flip").addEventListener("click", flipChosen);
    $("editor-remove").addEventListener("click", removeChosen);
    $("editor-new-stage").addEventListener("click", () => addStage(newStageBytes()));
    $("editor-copy-stage").addEventListener("click", copyGameStage);
    $("editor-remove-stage").addEventListener("click", removeStage);
    $("editor-rate").addEventListener("click", rate);
    $("editor-stop").addEventListener("click", () => stopSearch("Stopped."));
    $("editor-show").addEventListener("click", showMe);
    $("editor-play").addEventListener("click", () => playInGame(editor.stages));
    $("editor-download").addEventListener("click", () => download(currentBytes(), stageName(), "application/octet-stream"));
    $("editor-download-text").addEventListener("click", () => download(stageText(), stageName().replace(/\.txt$/, ".stage"), "text/plain"));
    $("editor-open").addEventListener("change", event => openFiles(event.target.files).then(() => { event.target.value = ""; }));
    $("editor-link-make").addEventListener("click", makeLink);
    $("editor-text-apply").addEventListener("click", applyText);
    $("editor-text").closest("details").addEventListener("toggle", event => {
      if (event.target.open) $("editor-text").value = stageText();
    });
    // Files dropped while the editor is shown are opened in it, not played.
    window.addEventListener("drop", event => {
      if (!document.body.classList.contains("editor-shown")) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      openFiles(event.dataTransfer.files);
    }, true);
  }

  // A link opened in the same tab: its stages played at once and edited.
  window.addEventListener("hashchange", async () => {
    if (location.hash.length <= 1) return;
    const stages = await linkOfAddress();
    if (!stages) return;
    if (view) {
      editor.stages = stages.map(b => b.slice());
      switchStage(0);
    } else {
      linkedStages = stages;
    }
    playInGame(stages);
  });

  document.addEventListener("DOMContentLoaded", () => {
    addToggle();
    watchFrames();
  });
})();
