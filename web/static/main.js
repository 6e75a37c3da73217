// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own thread: the controls, the canvas and the downloads. All reading and decoding
// happens in worker.js; this side only sends the source and the settings and draws the answer.
'use strict';

(() => {
  // A text this long is not put into the text area (laying out one multi-megabyte line would
  // stall the page); it is kept aside and shown as a note.
  const LARGE_TEXT = 1 << 20;
  const $ = (id) => document.getElementById(id);
  const ui = {
    source: $('source'), largeNote: $('large-note'), dropZone: $('drop-zone'), fileInput: $('file-input'),
    clear: $('clear-source'), sourceInfo: $('source-info'), log: $('log'),
    modeArrays: $('mode-arrays'), modeExact: $('mode-exact'),
    arraysControls: $('arrays-controls'), exactControls: $('exact-controls'),
    arrays: document.querySelector('#arrays tbody'), format: $('format'),
    arrayWidth: $('array-width'), arrayHeight: $('array-height'), arrayStride: $('array-stride'),
    exactWidth: $('exact-width'), exactHeight: $('exact-height'), compile: $('compile'),
    zoom: $('zoom'), png: $('download-png'), bmp: $('download-bmp'), status: $('status'),
    canvas: $('picture'), pixelInfo: $('pixel-info'),
  };

  let worker = null;
  let ready = false;
  let sourceVersion = 0;
  let sentVersion = -1;
  let sourceName = 'quorvel';
  let largeText = null;      // a pasted text too long for the text area
  let fileBytes = null;      // a dropped or opened file, read as Load From File reads it
  let requestId = 0;
  let pending = null;        // the request in flight; a newer one waits in `queued`
  let queued = false;
  let shown = null;          // what the canvas shows: {mode, width, height, rgba, bmp, ...}
  let runs = 0;

  // The tests (and anyone scripting the page) wait on these instead of on time: "busy" from
  // the moment a change asks for work until the answer to the last such change is shown, and
  // `runs` counts the answers shown.
  let waiting = false;   // a scheduled run has not started yet
  function setState(state) {
    if (state !== 'busy') document.body.dataset.runs = String(++runs);
    document.body.dataset.state = waiting || queued || pending ? 'busy' : state;
  }
  window.quorvel = { get worker() { return worker; }, get shown() { return shown; } };

  function setStatus(text, isError = false) {
    ui.status.textContent = text;
    ui.status.classList.toggle('error', isError);
  }

  function mode() { return ui.modeExact.checked ? 'exact' : 'arrays'; }

  // ---- the source ----

  function sourceChanged() {
    ++sourceVersion;
    schedule();
  }


  function setLargeText(text, label) {
    largeText = text;
    fileBytes = null;
    ui.source.value = '';
    ui.largeNote.hidden = false;
    ui.largeNote.textContent = `${label}: ${text.length.toLocaleString()} characters, kept aside and not shown here. ` +
      'Type into this box to replace it.';
    ui.sourceInfo.textContent = '';
    sourceChanged();
  }

  function clearAside() {
    largeText = null;
    fileBytes = null;
    ui.largeNote.hidden = true;
  }

  ui.source.addEventListener('input', () => {
    clearAside();
    sourceName = 'quorvel';
    ui.sourceInfo.textContent = '';
    sourceChanged();
  });

  // Every paste goes through here, so a huge one never reaches the text area.
  ui.source.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    if (text.length > LARGE_TEXT) {
      setLargeText(text, 'Pasted text');
      return;
    }
    const wasAside = largeText !== null || fileBytes !== null;
    clearAside();
    if (wasAside) ui.source.value = '';
    ui.source.setRangeText(text, ui.source.selectionStart, ui.source.selectionEnd, 'end');
    sourceName = 'quorvel';
    ui.sourceInfo.textContent = '';
    sourceChanged();
  });
  ui.largeNote.addEventListener('click', () => ui.source.focus());

  async function loadFile(file) {
    // Busy from the drop on: reading the file takes a while before the work is scheduled.
    waiting = true;
    document.body.dataset.state = 'busy';
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (isPicture(bytes)) {
      // Not read as source: its bytes would only make noise. (Turning pictures into arrays is
      // the other direction, which the page does not do yet.)
      clearPicture();
      setStatus(`${file.name} is a picture, not C source: drop or open a .c, .h or .rtf file`, true);
      waiting = false;
      setState('error');
      return;
    }
    clearAside();
    fileBytes = bytes;
    sourceName = file.name.replace(/\.[^.]*$/, '') || 'quorvel';
    ui.sourceInfo.textContent = `${file.name}, ${bytes.length.toLocaleString()} bytes`;
    if (bytes.length > LARGE_TEXT) {
      ui.source.value = '';
      ui.largeNote.hidden = false;
      ui.largeNote.textContent = `${file.name}: ${bytes.length.toLocaleString()} bytes, not shown here.`;
    } else {
      ui.source.value = decodeForDisplay(bytes);
    }
    sourceChanged();
  }

  function isPicture(bytes) {
    const starts = (...magic) => magic.every((b, i) => bytes[i] === b);
    return starts(0x89, 0x50, 0x4E, 0x47) || starts(0xFF, 0xD8, 0xFF) || starts(0x47, 0x49, 0x46, 0x38);
  }

  // Only for showing the file: the worker reads the bytes themselves, as Load From File does.
  function decodeForDisplay(bytes) {
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      return new TextDecoder('windows-1252').decode(bytes);
    }
  }

  ui.fileInput.addEventListener('change', () => {
    if (ui.fileInput.files.length) loadFile(ui.fileInput.files[0]);
    ui.fileInput.value = '';
  });
  for (const name of ['dragenter', 'dragover']) {
    ui.dropZone.addEventListener(name, (event) => {
      event.preventDefault();
      ui.dropZone.classList.add('dragging');
    });
  }
  ui.dropZone.addEventListener('dragleave', () => ui.dropZone.classList.remove('dragging'));
  ui.dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.dropZone.classList.remove('dragging');
    if (event.dataTransfer.files.length) loadFile(event.dataTransfer.files[0]);
  });
  // A file dropped beside the box must not make the browser leave the page to show it.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  ui.clear.addEventListener('click', () => {
    clearAside();
    ui.source.value = '';
    ui.sourceInfo.textContent = '';
    sourceChanged();
  });

  // ---- talking to the worker ----

  function sendSource() {
    if (sentVersion === sourceVersion) return;
    if (fileBytes) {
      worker.postMessage({ type: 'source', version: sourceVersion, bytes: fileBytes, name: sourceName });
    } else {
      worker.postMessage({ type: 'source', version: sourceVersion, text: largeText !== null ? largeText : ui.source.value });
    }
    sentVersion = sourceVersion;
  }

  let timer = 0;
  function schedule(delay = 200) {
    clearTimeout(timer);
    waiting = true;
    document.body.dataset.state = 'busy';
    timer = setTimeout(run, delay);
  }

  function run() {
    waiting = false;
    if (!ready) return;
    if (pending) {
      queued = true;
      return;
    }
    sendSource();
    const id = ++requestId;
    if (mode() === 'exact') {
      pending = { id, mode: 'exact' };
      worker.postMessage({ type: 'exact', id, widthText: ui.exactWidth.value, heightText: ui.exactHeight.value });
    } else {
      const request = decodeRequest();
      pending = { id, mode: 'arrays' };
      if (request) worker.postMessage({ type: 'decode', id, ...request });
      else worker.postMessage({ type: 'arrays', id });
    }
    setState('busy');
    setStatus('Working…');
  }

  function startWorker() {
    if (worker) worker.terminate();
    worker = new Worker('worker.js');
    ready = false;
    sentVersion = -1;
    worker.onmessage = answer;
    worker.onerror = (event) => {
      setStatus(`Worker error: ${event.message}`, true);
      restartAfterFailure();
    };
  }

  // A broken worker is replaced; the request it dropped is not asked again (it may be what
  // broke it), but the page goes on with the next change.
  let afterFailure = false;
  function restartAfterFailure() {
    pending = null;
    queued = false;
    afterFailure = true;
    startWorker();
    setState('error');
  }

  function answer(event) {
    const message = event.data;
    if (message.broken) {
      setStatus(message.message, true);
      restartAfterFailure();
      return;
    }
    switch (message.type) {
      case 'ready':
        ready = true;
        if (afterFailure) {
          // Not the request that broke the last worker again: the next change runs.
          afterFailure = false;
          setState('error');
          return;
        }
        setStatus('Ready');
        setState('ready');
        run();
        return;
      case 'fatal':
        setStatus(`The WebAssembly core could not start: ${message.message}`, true);
        setState('error');
        return;
      case 'where':
        showWhere(message);
        return;
      case 'png':
        savePng(message);
        return;
      case 'exact':
      case 'arrays':
      case 'decode':
        if (!pending || message.id !== pending.id) return;
        pending = null;
        if (message.type === 'exact') showExact(message);
        else if (message.type === 'arrays') showArrays(message);
        else showDecoded(message);
        if (queued) {
          queued = false;
          run();
        }
        return;
    }
  }
  startWorker();

  // ---- showing results ----

  function showPicture(result) {
    const canvas = ui.canvas;
    canvas.width = result.width;
    canvas.height = result.height;
    const image = new ImageData(new Uint8ClampedArray(result.rgba), result.width, result.height);
    canvas.getContext('2d').putImageData(image, 0, 0);
    shown = result;
    applyZoom();
    ui.png.disabled = false;
    ui.bmp.disabled = false;
  }

  function clearPicture() {
    ui.canvas.width = 0;
    ui.canvas.height = 0;
    shown = null;
    ui.png.disabled = true;
    ui.bmp.disabled = true;
    ui.pixelInfo.innerHTML = '&nbsp;';
  }

  function showExact(result) {
    ui.log.textContent = result.log;
    if (result.status !== 0) {
      clearPicture();
      setStatus(result.message || 'Nothing to draw', result.status >= 2);
      setState(result.status >= 2 ? 'error' : 'done');
      return;
    }
    showPicture({ mode: 'exact', ...result });
    setStatus(`${result.valueCount.toLocaleString()} values, ${result.width} x ${result.height} ` +
      `(Compile ${result.compileMs.toFixed(0)} ms, view ${result.viewMs.toFixed(0)} ms)`);
    setState('done');
  }

  // ---- arrays mode ----

  let list = null;          // the finder's answer for the current source
  let listVersion = -1;
  let selected = -1;        // index into list.arrays
  let drawn = null;         // the candidate drawn for the selected array

  const number = (input) => (parseInt(input.value, 10) > 0 ? parseInt(input.value, 10) : 0);

  // What to decode, or null while the list is not there. What is typed wins; the rest is found.
  function decodeRequest() {
    if (!list || listVersion !== sourceVersion || selected < 0) return null;
    const entry = list.arrays[selected];
    return {
      array: entry.array, variant: entry.variant, format: ui.format.value,
      width: number(ui.arrayWidth), height: number(ui.arrayHeight), stride: number(ui.arrayStride),
    };
  }

  function describeFormat(c) {
    switch (c.kind) {
      case 'container': return `${c.container} file`;
      case 'refused': return 'refused';
      case 'raw': return c.format;
      default: return c.kind;
    }
  }

  function describeFrom(c) {
    if (c.kind === 'refused') return c.refusal;
    const parts = [`size: ${c.sizeFrom || '-'}`, `format: ${c.formatFrom || '-'}`];
    if (c.strideFrom) parts.push(`stride: ${c.strideFrom}`);
    if (c.paletteFrom) parts.push(`palette: ${c.paletteFrom}`);
    return `${parts.join('; ')} (confidence ${c.confidence.toFixed(2)})`;
  }

  function acceptList(result) {
    const fresh = listVersion !== sourceVersion;
    list = result.list;
    listVersion = sourceVersion;
    if (fresh) {
      fillFormats();
      selected = list.chosen;
      drawn = null;
    }
  }

  function showArrays(result) {
    if (result.status !== 0) {
      list = null;
      ui.arrays.textContent = '';
      clearPicture();
      setStatus(result.message, result.status >= 2);
      setState(result.status >= 2 ? 'error' : 'done');
      return;
    }
    acceptList(result);
    renderList();
    if (decodeRequest()) {
      schedule(0);
      return;
    }
    clearPicture();
    setStatus('No array found in this source' + (list.problems.length ? `: ${list.problems[0]}` : ''));
    setState('done');
  }

  function fillFormats() {
    const keep = ui.format.value;
    ui.format.textContent = '';
    ui.format.append(new Option('auto', 'auto'));
    for (const format of list.formats) {
      const option = new Option(format.name, format.name);
      option.title = format.summary;
      ui.format.append(option);
    }
    ui.format.value = [...ui.format.options].some((o) => o.value === keep) ? keep : 'auto';
  }

  function renderList() {
    ui.arrays.textContent = '';
    list.arrays.forEach((entry, i) => {
      const row = document.createElement('tr');
      // The selected row shows what was drawn (typed values included), the others what was found.
      const candidate = i === selected && drawn ? drawn : entry.candidates[0];
      const cells = [entry.name, entry.line, `${entry.type || '?'} x ${entry.count.toLocaleString()}`];
      if (candidate) {
        const size = candidate.width > 0 ? `${candidate.width} x ${candidate.height}` : '';
        cells.push(describeFormat(candidate), size + (candidate.stride ? `, stride ${candidate.stride}` : ''),
          describeFrom(candidate));
      } else {
        cells.push('', '', entry.problem || 'size not found');
      }
      for (const text of cells) {
        const cell = document.createElement('td');
        cell.textContent = String(text);
        row.append(cell);
      }
      row.classList.toggle('selected', i === selected);
      row.classList.toggle('refused', !candidate || candidate.kind === 'refused' || !entry.imageLike);
      row.addEventListener('click', () => {
        selected = i;
        drawn = null;
        renderList();
        schedule(0);
      });
      ui.arrays.append(row);
    });
  }

  function showDecoded(result) {
    if (result.list) acceptList(result);
    drawn = result.status === 0 ? result.candidate : null;
    if (list) renderList();
    if (result.status !== 0) {
      clearPicture();
      setStatus(result.message, true);
      setState('error');
      return;
    }
    showPicture({ mode: 'arrays', ...result, sourceElement: new Uint32Array(result.elements) });
    const entry = list.arrays[selected];
    setStatus(`${entry.name}: ${result.width} x ${result.height} (decode ${result.decodeMs.toFixed(0)} ms)` +
      (result.bmp ? '' : '; BMP up to 2048 x 2048'));
    ui.bmp.disabled = !result.bmp;
    setState('done');
  }

  // Nearest-neighbour zoom by whole steps; "fit" takes the largest step (up to 16) that fits the
  // box, and shrinks a picture wider than the box to its width.
  function applyZoom() {
    let zoom = Number(ui.zoom.value);
    if (ui.zoom.value === 'fit') {
      const room = ui.canvas.parentElement.clientWidth - 2;
      const width = Math.max(1, ui.canvas.width);
      zoom = width > room ? room / width : Math.max(1, Math.min(16, Math.floor(room / width)));
    }
    ui.canvas.style.width = `${ui.canvas.width * zoom}px`;
    ui.canvas.style.height = `${ui.canvas.height * zoom}px`;
  }
  ui.zoom.addEventListener('change', applyZoom);
  window.addEventListener('resize', applyZoom);

  // ---- the pixel under the mouse ----

  let whereId = 0;
  let whereBusy = false;
  let whereNext = null;
  function askWhere(index) {
    if (whereBusy) {
      whereNext = index;
      return;
    }
    whereBusy = true;
    worker.postMessage({ type: 'where', id: ++whereId, mode: shown.mode, index });
  }
  let lastWhere = null;
  function showWhere(message) {
    whereBusy = false;
    lastWhere = message.line > 0 ? message : null;
    const place = ui.pixelInfo.querySelector('.where');
    if (place) place.textContent = message.line > 0 ? `line ${message.line}, column ${message.column}` : 'no literal';
    if (whereNext !== null) {
      const index = whereNext;
      whereNext = null;
      askWhere(index);
    }
  }

  ui.canvas.addEventListener('mousemove', (event) => {
    if (!shown) return;
    const rect = ui.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * ui.canvas.width / rect.width);
    const y = Math.floor((event.clientY - rect.top) * ui.canvas.height / rect.height);
    if (x < 0 || y < 0 || x >= shown.width || y >= shown.height) return;
    const rgba = new Uint8Array(shown.rgba, (y * shown.width + x) * 4, 4);
    const hex = (v) => v.toString(16).padStart(2, '0');
    const colour = `#${hex(rgba[0])}${hex(rgba[1])}${hex(rgba[2])}${hex(rgba[3])}`;
    let value = -1;
    if (shown.mode === 'exact') {
      // Pixel k of the pixel view lies at (k mod width, k div width) on the 2048-wide surface.
      if (x < 2048 && y < 2048) value = 3 * (y * shown.width + x);
    } else if (shown.sourceElement) {
      value = shown.sourceElement[y * shown.width + x];
      if (value === 0xFFFFFFFF) value = -1;
    }
    ui.pixelInfo.innerHTML = '';
    ui.pixelInfo.append(`x ${x}, y ${y}  ${colour}  `);
    const where = document.createElement('span');
    where.className = 'where';
    ui.pixelInfo.append(where);
    if (value >= 0) {
      where.textContent = '…';
      askWhere(value);
    } else {
      where.textContent = 'no literal';
    }
  });

  // A click on the picture selects the pixel's literal in the text area, when the text area
  // shows the text itself (not a large text kept aside, nor an RTF document's markup).
  ui.canvas.addEventListener('click', () => {
    if (!lastWhere || largeText !== null || ui.source.value.startsWith('{\\rtf')) return;
    const text = ui.source.value;
    let start = 0;
    for (let line = 1; line < lastWhere.line; ++line) {
      start = text.indexOf('\n', start) + 1;
      if (start === 0) return;
    }
    start += lastWhere.column - 1;
    let end = start;
    while (end < text.length && !/[,;}\s]/.test(text[end])) ++end;
    ui.source.focus();
    ui.source.setSelectionRange(start, Math.max(end, start + 1));
    const lineHeight = parseFloat(getComputedStyle(ui.source).lineHeight) || 16;
    ui.source.scrollTop = Math.max(0, (lastWhere.line - 3) * lineHeight);
  });

  // ---- downloads ----

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  ui.bmp.addEventListener('click', () => {
    if (shown && shown.bmp) download(new Blob([shown.bmp], { type: 'image/bmp' }), `${sourceName}.bmp`);
  });
  let pngId = 0;
  ui.png.addEventListener('click', () => {
    if (!shown) return;
    // The worker makes the PNG from the picture's own RGBA (a copy: the page keeps its own).
    worker.postMessage({ type: 'png', id: ++pngId, width: shown.width, height: shown.height, rgba: shown.rgba.slice(0) });
  });
  function savePng(message) {
    if (message.id === pngId) download(new Blob([message.png], { type: 'image/png' }), `${sourceName}.png`);
  }

  // ---- controls ----

  function modeChanged() {
    ui.arraysControls.hidden = mode() !== 'arrays';
    ui.exactControls.hidden = mode() !== 'exact';
    clearPicture();
    schedule(0);
  }
  ui.modeArrays.addEventListener('change', modeChanged);
  ui.modeExact.addEventListener('change', modeChanged);
  ui.compile.addEventListener('click', () => schedule(0));
  for (const input of [ui.exactWidth, ui.exactHeight, ui.arrayWidth, ui.arrayHeight, ui.arrayStride]) {
    input.addEventListener('input', () => schedule());
  }
  ui.format.addEventListener('change', () => schedule(0));

  ui.arraysControls.hidden = mode() !== 'arrays';
  ui.exactControls.hidden = mode() !== 'exact';
  setState('loading');
})();
