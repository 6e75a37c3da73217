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
    emptyState: $('empty-state'), swap: $('swap-bytes'), widthDown: $('width-down'), widthUp: $('width-up'),
    bytesNote: $('bytes-note'), canvasBox: $('canvas-box'), cursorBox: $('pixel-cursor'), inspector: $('inspector'),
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
  let cursor = null;         // the keyboard pixel cursor {x, y}, kept while the picture is redrawn
  let runs = 0;
  let arrivedAt = -1;        // when the bytes of the file being read arrived
  let shownLater = null;     // a file's bytes still to be shown in the text area

  // The tests (and anyone scripting the page) wait on these instead of on time: "busy" from
  // the moment a change asks for work until the answer to the last such change is shown, and
  // `runs` counts the answers shown.
  let waiting = false;   // a scheduled run has not started yet
  function setState(state) {
    if (state !== 'busy') document.body.dataset.runs = String(++runs);
    const busy = waiting || queued || pending;
    if (!busy && state !== 'busy' && shownLater !== null) {
      // A file's text goes into the text area once its picture is there: laying out a long
      // text takes the page's thread for a while, which the picture need not wait for.
      document.body.dataset.state = 'busy';
      setTimeout(() => {
        if (shownLater !== null) {
          ui.source.value = decodeForDisplay(shownLater);
          shownLater = null;
        }
        setState(state);
      }, 0);
      return;
    }
    document.body.dataset.state = busy ? 'busy' : state;
  }
  window.quorvel = { get worker() { return worker; }, get shown() { return shown; } };

  function setStatus(text, isError = false) {
    ui.status.textContent = text;
    ui.status.classList.toggle('error', isError);
  }

  function mode() { return ui.modeExact.checked ? 'exact' : 'arrays'; }

  // ---- the source ----

  // Typing waits for a pause; a paste or a file is read at once.
  function sourceChanged(delay = 200) {
    ++sourceVersion;
    cursor = null;
    arrivedAt = -1;
    updateEmpty();
    schedule(delay);
  }

  // Nothing to read yet: the page says what to do instead of reporting an empty source.
  function sourceIsEmpty() {
    return largeText === null && fileBytes === null && ui.source.value.trim() === '';
  }
  function updateEmpty() {
    ui.emptyState.hidden = !sourceIsEmpty();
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
    shownLater = null;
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
    sourceChanged(0);
  });
  ui.largeNote.addEventListener('click', () => ui.source.focus());

  async function loadFile(file) {
    // Busy from the drop on: reading the file takes a while before the work is scheduled.
    waiting = true;
    document.body.dataset.state = 'busy';
    const bytes = new Uint8Array(await file.arrayBuffer());
    const arrival = performance.now();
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
      ui.source.value = '';
      shownLater = bytes;
    }
    sourceChanged(0);
    arrivedAt = arrival;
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
      if (!sizesValid()) {
        --requestId;
        setState('error');
        return;
      }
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
      case 'pixel':
        showPixel(message);
        return;
      case 'elementAt':
        markElement(message);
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
    // How long the first picture of a file took from its bytes' arrival (the tests report it).
    if (arrivedAt >= 0) {
      shown.sinceArrivalMs = performance.now() - arrivedAt;
      arrivedAt = -1;
    }
    document.body.classList.add('has-picture');
    if (cursor && (cursor.x >= result.width || cursor.y >= result.height)) cursor = null;
    applyZoom();
    if (cursor) inspect(cursor.x, cursor.y, 'cursor');
    ui.png.disabled = false;
    ui.bmp.disabled = false;
  }

  function clearPicture() {
    ui.canvas.width = 0;
    ui.canvas.height = 0;
    shown = null;
    document.body.classList.remove('has-picture');
    ui.png.disabled = true;
    ui.bmp.disabled = true;
    ui.pixelInfo.innerHTML = '&nbsp;';
    ui.inspector.textContent = '';
    ui.bytesNote.textContent = '';
    ui.cursorBox.hidden = true;
  }

  function showExact(result) {
    ui.log.textContent = result.log;
    if (result.status !== 0) {
      clearPicture();
      if (sourceIsEmpty()) setStatus('Ready: paste, drop or open a source');
      else setStatus(result.message || 'Nothing to draw', result.status >= 2);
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

  // A size field holds nothing (found from the source) or a whole number above 0; anything
  // else is refused with a message rather than read as "auto".
  const number = (input) => (/^\s*\d+\s*$/.test(input.value) ? parseInt(input.value, 10) : 0);
  const sizeFields = [[ui.arrayWidth, 'W'], [ui.arrayHeight, 'H'], [ui.arrayStride, 'Stride']];
  function sizesValid() {
    let problem = '';
    for (const [input, name] of sizeFields) {
      const text = input.value.trim();
      const bad = text !== '' && !(/^\d+$/.test(text) && parseInt(text, 10) > 0 && parseInt(text, 10) <= 65535);
      input.setAttribute('aria-invalid', bad ? 'true' : 'false');
      if (bad && !problem) problem = `${name}: "${input.value}" is not a whole number from 1 to 65535; leave it empty to find it`;
    }
    if (problem) setStatus(problem, true);
    return !problem;
  }

  // What to decode, or null while the list is not there. What is typed wins; the rest is found.
  function decodeRequest() {
    if (!list || listVersion !== sourceVersion || selected < 0) return null;
    const entry = list.arrays[selected];
    return {
      array: entry.array, variant: entry.variant, format: ui.format.value,
      width: number(ui.arrayWidth), height: number(ui.arrayHeight), stride: number(ui.arrayStride),
      swap: ui.swap.checked,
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

  // The list belongs to the source version the worker read, which a paste made while it read
  // has already replaced: such a list is not taken for the new source's.
  function acceptList(result) {
    const fresh = listVersion !== result.version;
    list = result.list;
    listVersion = result.version;
    if (fresh) {
      fillFormats();
      selected = list.chosen;
      drawn = null;
    }
  }

  function showArrays(result) {
    if (result.status !== 0 || sourceIsEmpty()) {
      list = null;
      ui.arrays.textContent = '';
      clearPicture();
      if (sourceIsEmpty()) setStatus('Ready: paste, drop or open a source');
      else setStatus(result.message, result.status >= 2);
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
    // The rows are made anew: the keyboard stays on the row it was on.
    const focused = [...ui.arrays.rows].indexOf(document.activeElement);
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
      row.tabIndex = 0;
      row.setAttribute('aria-selected', String(i === selected));
      row.setAttribute('aria-label', `${entry.name}, line ${entry.line}: ${cells.slice(3).join(', ')}`);
      row.classList.toggle('refused', !candidate || candidate.kind === 'refused' || !entry.imageLike);
      const choose = () => {
        selected = i;
        drawn = null;
        cursor = null;
        renderList();
        ui.arrays.rows[i].focus();
        schedule(0);
      };
      row.addEventListener('click', choose);
      row.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          choose();
        } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          event.preventDefault();
          const next = ui.arrays.rows[i + (event.key === 'ArrowDown' ? 1 : -1)];
          if (next) next.focus();
        }
      });
      ui.arrays.append(row);
    });
    if (focused >= 0 && ui.arrays.rows[focused]) ui.arrays.rows[focused].focus();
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
    describeBytes(result.candidate);
    ui.arrayHeight.placeholder = `auto (${result.height})`;
    ui.arrayWidth.placeholder = `auto (${result.width})`;
    const entry = list.arrays[selected];
    setStatus(`${entry.name}: ${result.width} x ${result.height} (decode ${result.decodeMs.toFixed(0)} ms)` +
      (result.bmp ? '' : '; BMP up to 2048 x 2048'));
    ui.bmp.disabled = !result.bmp;
    setState('done');
  }

  function describeBytes(candidate) {
    const notes = [];
    if (candidate.missingBytes > 0) {
      notes.push(`The last row is partial: ${candidate.missingBytes.toLocaleString()} byte${candidate.missingBytes === 1 ? '' : 's'} ` +
        'missing (drawn transparent).');
    }
    if (candidate.unusedBytes > 0) {
      notes.push(`${candidate.unusedBytes.toLocaleString()} byte${candidate.unusedBytes === 1 ? '' : 's'} at the end ` +
        `${candidate.unusedBytes === 1 ? 'is' : 'are'} not used.`);
    }
    if (ui.swap.checked && !candidate.swapped) {
      notes.push('Swap bytes: nothing to swap here (pixels of one byte or less in a byte array, or not raw pixels).');
    }
    ui.bytesNote.textContent = notes.join(' ');
  }

  // ---- zoom ----

  // Nearest-neighbour zoom by whole steps up to 64x; "fit" takes the largest step (up to 64)
  // that fits the box, and shrinks a picture wider than the box to its width.
  const ZOOMS = [...ui.zoom.options].map((o) => Number(o.value)).filter((z) => z > 0);
  const MAX_FIT = 64;
  function scale() {
    if (ui.zoom.value !== 'fit') return Number(ui.zoom.value);
    const room = ui.canvasBox.clientWidth;
    // The box grows with the picture up to its largest height; "fit" also keeps the picture
    // within the first screen where the box starts high enough for that.
    const tallest = parseFloat(getComputedStyle(ui.canvasBox).maxHeight) || window.innerHeight * 0.6;
    const below = window.innerHeight - (ui.canvasBox.getBoundingClientRect().top + window.scrollY) - 16;
    const roomHeight = Math.max(120, Math.min(tallest, below)) - 2;
    const width = Math.max(1, ui.canvas.width);
    const height = Math.max(1, ui.canvas.height);
    if (width > room) return room / width;
    return Math.max(1, Math.min(MAX_FIT, Math.floor(room / width), Math.floor(roomHeight / height)));
  }
  function applyZoom() {
    const zoom = scale();
    ui.canvas.style.width = `${ui.canvas.width * zoom}px`;
    ui.canvas.style.height = `${ui.canvas.height * zoom}px`;
    placeCursor(false);
  }

  // Zooms to `level` (a number, or 'fit') keeping the picture's point under (x, y) of the box
  // (its middle when not given) where it is.
  function zoomTo(level, anchor) {
    const box = ui.canvasBox;
    const before = scale();
    const at = anchor || { x: box.clientWidth / 2, y: box.clientHeight / 2 };
    const pictureX = (box.scrollLeft + at.x) / before;
    const pictureY = (box.scrollTop + at.y) / before;
    ui.zoom.value = String(level);
    applyZoom();
    const after = scale();
    box.scrollLeft = pictureX * after - at.x;
    box.scrollTop = pictureY * after - at.y;
  }
  function zoomStep(direction, anchor) {
    const now = scale();
    const next = direction > 0 ? ZOOMS.find((z) => z > now + 1e-9) : [...ZOOMS].reverse().find((z) => z < now - 1e-9);
    if (next) zoomTo(next, anchor);
  }
  ui.zoom.addEventListener('change', () => zoomTo(ui.zoom.value));
  window.addEventListener('resize', applyZoom);
  ui.canvasBox.addEventListener('wheel', (event) => {
    if (!shown || event.deltaY === 0) return;
    event.preventDefault();
    const rect = ui.canvasBox.getBoundingClientRect();
    zoomStep(event.deltaY < 0 ? 1 : -1, { x: event.clientX - rect.left - ui.canvasBox.clientLeft,
      y: event.clientY - rect.top - ui.canvasBox.clientTop });
  }, { passive: false });

  // ---- the pixel cursor and the inspector ----

  function placeCursor(reveal) {
    if (!cursor || !shown) {
      ui.cursorBox.hidden = true;
      return;
    }
    const zoom = scale();
    const size = Math.max(zoom, 3);
    const left = cursor.x * zoom - (size - zoom) / 2;
    const top = cursor.y * zoom - (size - zoom) / 2;
    Object.assign(ui.cursorBox.style, { left: `${left}px`, top: `${top}px`, width: `${size}px`, height: `${size}px` });
    ui.cursorBox.hidden = false;
    if (!reveal) return;
    const box = ui.canvasBox;
    if (left < box.scrollLeft) box.scrollLeft = left - 8;
    else if (left + size > box.scrollLeft + box.clientWidth) box.scrollLeft = left + size - box.clientWidth + 8;
    if (top < box.scrollTop) box.scrollTop = top - 8;
    else if (top + size > box.scrollTop + box.clientHeight) box.scrollTop = top + size - box.clientHeight + 8;
  }

  function setCursor(x, y, select = false) {
    if (!shown) return;
    cursor = { x: Math.max(0, Math.min(shown.width - 1, x)), y: Math.max(0, Math.min(shown.height - 1, y)) };
    placeCursor(true);
    inspect(cursor.x, cursor.y, select ? 'select' : 'cursor');
  }

  const hex = (v, digits = 2) => v.toString(16).toUpperCase().padStart(digits, '0');
  function colourOf(x, y) {
    const rgba = new Uint8Array(shown.rgba, (y * shown.width + x) * 4, 4);
    const h = (v) => v.toString(16).padStart(2, '0');
    return { rgba, text: `#${h(rgba[0])}${h(rgba[1])}${h(rgba[2])}${h(rgba[3])}` };
  }

  // Asks the worker about pixel (x, y). What for: 'hover' (the line under the picture), 'cursor'
  // (the inspector) or 'select' (also select its elements in the text). Every answer names its
  // pixel, so a click answers for the clicked pixel whatever hover answer comes in between.
  let pixelId = 0;
  let hoverBusy = false;
  let hoverNext = null;
  function inspect(x, y, purpose) {
    if (shown.mode === 'exact') {
      // Pixel k of the pixel view lies at (k mod width, k div width) on the 2048-wide surface.
      const value = x < 2048 && y < 2048 ? 3 * (y * shown.width + x) : -1;
      if (purpose === 'hover' && hoverBusy) {
        hoverNext = { x, y };
        return;
      }
      if (purpose === 'hover') hoverBusy = true;
      worker.postMessage({ type: 'where', id: ++whereId, mode: 'exact', index: value, x, y, purpose });
      return;
    }
    if (purpose === 'hover' && hoverBusy) {
      hoverNext = { x, y };
      return;
    }
    if (purpose === 'hover') hoverBusy = true;
    worker.postMessage({ type: 'pixel', id: ++pixelId, x, y, purpose });
  }
  function hoverDone() {
    hoverBusy = false;
    if (hoverNext && shown) {
      const { x, y } = hoverNext;
      hoverNext = null;
      inspect(x, y, 'hover');
    }
  }

  // The last hover answer: a click on that same pixel uses it at once.
  let lastHover = null;
  function showHoverLine(x, y, where) {
    lastHover = { x, y, shown, info: where };
    const place = where && where.line > 0 ? `line ${where.line}, column ${where.column}` : 'no literal';
    ui.pixelInfo.textContent = `x ${x}, y ${y}  ${colourOf(x, y).text}  ${place}`;
  }

  let whereId = 0;
  function showWhere(message) {
    if (message.purpose === 'hover') hoverDone();
    if (!shown || shown.mode !== 'exact' || message.x >= shown.width || message.y >= shown.height) return;
    if (message.purpose === 'hover') {
      showHoverLine(message.x, message.y, message);
      return;
    }
    answerPixel(message.x, message.y, exactInfo(message), message.purpose);
  }
  const exactInfo = (where) => ({ line: where.line, column: where.column, lastLine: where.line, lastColumn: where.column });

  function answerPixel(x, y, info, purpose) {
    renderInspector(x, y, info);
    if (purpose === 'select' && info.line > 0) selectLiterals(info.line, info.column, info.lastLine, info.lastColumn);
  }

  function showPixel(message) {
    if (message.purpose === 'hover') hoverDone();
    if (!shown || shown.mode !== 'arrays' || message.x >= shown.width || message.y >= shown.height) return;
    const info = message.info || {};
    if (message.purpose === 'hover') {
      showHoverLine(message.x, message.y, info);
      return;
    }
    answerPixel(message.x, message.y, info, message.purpose);
  }

  // The fields of a pixel's value, by format: [name, high bit, low bit] of the pixel word
  // (16-bit formats, read as the format reads its byte pairs), or the bytes' meanings in order.
  const WORD_FIELDS = {
    rgb565: [['R', 15, 11], ['G', 10, 5], ['B', 4, 0]], rgb565be: [['R', 15, 11], ['G', 10, 5], ['B', 4, 0]],
    bgr565: [['B', 15, 11], ['G', 10, 5], ['R', 4, 0]], bgr565be: [['B', 15, 11], ['G', 10, 5], ['R', 4, 0]],
    argb1555: [['A', 15, 15], ['R', 14, 10], ['G', 9, 5], ['B', 4, 0]],
    rgba5551: [['R', 15, 11], ['G', 10, 6], ['B', 5, 1], ['A', 0, 0]],
    argb4444: [['A', 15, 12], ['R', 11, 8], ['G', 7, 4], ['B', 3, 0]],
    rgba4444: [['R', 15, 12], ['G', 11, 8], ['B', 7, 4], ['A', 3, 0]],
    rgb332: [['R', 7, 5], ['G', 4, 2], ['B', 1, 0]],
  };
  const BYTE_FIELDS = {
    rgb888: 'RGB', bgr888: 'BGR', rgba8888: 'RGBA', bgra8888: 'BGRA', argb8888: 'ARGB', abgr8888: 'ABGR',
    xrgb8888: 'XRGB', bgrx8888: 'BGRX', gray8: 'Y', 'gray-alpha': 'YA', alpha8: 'A', indexed8: 'I',
  };

  function fieldsOf(format, bytes) {
    if (!bytes || !bytes.length) return '';
    if (WORD_FIELDS[format]) {
      const word = bytes.length === 1 ? bytes[0] : format.endsWith('be') ? (bytes[0] << 8) | bytes[1] : bytes[0] | (bytes[1] << 8);
      const digits = bytes.length * 2;
      return `0x${hex(word, digits)}: ` + WORD_FIELDS[format].map(([name, high, low]) =>
        `${name}${high - low + 1}=${(word >> low) & ((1 << (high - low + 1)) - 1)}`).join(' ');
    }
    if (format === 'argb8565') {
      const word = bytes[0] | (bytes[1] << 8);
      return `0x${hex(word, 4)} A=${bytes[2]}: R5=${word >> 11} G6=${(word >> 5) & 63} B5=${word & 31} A8=${bytes[2]}`;
    }
    const names = BYTE_FIELDS[format];
    if (names) return [...names].map((name, i) => `${name}=${bytes[i]}`).join(' ');
    return bytes.map((b) => hex(b)).join(' ');
  }

  function renderInspector(x, y, info) {
    const { rgba, text } = colourOf(x, y);
    const rows = [['pixel', `x ${x}, y ${y}`], ['colour', `${text}  (R ${rgba[0]}, G ${rgba[1]}, B ${rgba[2]}, A ${rgba[3]})`]];
    const candidate = shown.candidate;
    const format = candidate && candidate.kind === 'raw' ? candidate.format : '';
    if (info.element >= 0) {
      const bits = candidate ? candidate.elementBits : 8;
      const value = info.value !== undefined ? `0x${hex(info.value >>> 0, Math.max(2, bits / 4))} (${info.value})` : '';
      const span = info.lastElement > info.element ? `${info.element}–${info.lastElement}` : `${info.element}`;
      rows.push(['element', `${span}${value ? `, value ${value}` : ''}`]);
    }
    if (format) {
      const formatInfo = list && list.formats.find((f) => f.name === format);
      rows.push(['format', format + (formatInfo ? ` (${formatInfo.summary})` : '')]);
      if (info.bytes && (formatInfo ? formatInfo.bits >= 8 : true)) rows.push(['fields', fieldsOf(format, info.bytes)]);
      if (info.bit >= 0) {
        rows.push(['bit', `bit ${info.bit} of byte 0x${hex(info.bytes[0])}, value ${info.bitValue}`]);
      }
      if (format.startsWith('indexed')) {
        const index = info.bit >= 0 ? info.bitValue : info.bytes ? info.bytes[0] : -1;
        if (index >= 0) rows.push(['palette', `index ${index}, entry ${text}`]);
      }
    } else if (shown.mode === 'arrays' && candidate) {
      rows.push(['format', describeFormat(candidate)]);
    }
    if (shown.mode === 'arrays' && info.element === undefined) rows.push(['element', 'none: past the array\'s end']);
    rows.push(['literal', info.line > 0 ? `line ${info.line}, column ${info.column}` : 'no literal']);
    const terms = document.createElement('dl');
    for (const [name, value] of rows) {
      const term = document.createElement('dt');
      term.textContent = name;
      const detail = document.createElement('dd');
      detail.textContent = value;
      terms.append(term, detail);
    }
    ui.inspector.replaceChildren(terms);
  }

  ui.canvas.addEventListener('mousemove', (event) => {
    const pixel = pixelAt(event);
    if (pixel) inspect(pixel.x, pixel.y, 'hover');
  });

  function pixelAt(event) {
    if (!shown) return null;
    const rect = ui.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * ui.canvas.width / rect.width);
    const y = Math.floor((event.clientY - rect.top) * ui.canvas.height / rect.height);
    if (x < 0 || y < 0 || x >= shown.width || y >= shown.height) return null;
    return { x, y };
  }

  // A click puts the cursor on the pixel and selects its element(s) in the text area, when the
  // text area shows the text itself (not a large text kept aside, nor an RTF document's markup).
  ui.canvas.addEventListener('click', (event) => {
    const pixel = pixelAt(event);
    if (!pixel) return;
    if (lastHover && lastHover.shown === shown && lastHover.x === pixel.x && lastHover.y === pixel.y) {
      cursor = pixel;
      placeCursor(true);
      answerPixel(pixel.x, pixel.y, shown.mode === 'exact' ? exactInfo(lastHover.info) : lastHover.info || {}, 'select');
      return;
    }
    setCursor(pixel.x, pixel.y, true);
  });

  function textShown() {
    return largeText === null && !ui.source.value.startsWith('{\\rtf');
  }

  function offsetOf(text, line, column) {
    let start = 0;
    for (let at = 1; at < line; ++at) {
      start = text.indexOf('\n', start) + 1;
      if (start === 0) return -1;
    }
    return start + column - 1;
  }

  let selecting = false;
  function selectLiterals(line, column, lastLine, lastColumn) {
    if (!textShown()) return;
    const text = ui.source.value;
    const start = offsetOf(text, line, column);
    const lastStart = offsetOf(text, lastLine, lastColumn);
    if (start < 0 || lastStart < 0) return;
    let end = lastStart;
    if (text[end] === '"') {
      // A string literal: to its closing quote.
      ++end;
      while (end < text.length && text[end] !== '"' && text[end] !== '\n') end += text[end] === '\\' ? 2 : 1;
      ++end;
    } else {
      while (end < text.length && !/[,;}\s]/.test(text[end])) ++end;
    }
    selecting = true;
    ui.source.focus({ preventScroll: true });
    ui.source.setSelectionRange(start, Math.max(end, start + 1));
    selecting = false;
    revealInText(line, column);
  }

  // Scrolls the text area so that line, column is in view both ways, near the middle.
  function revealInText(line, column) {
    const style = getComputedStyle(ui.source);
    const lineHeight = parseFloat(style.lineHeight) || 16;
    const measure = document.createElement('canvas').getContext('2d');
    measure.font = `${style.fontSize} ${style.fontFamily}`;
    const charWidth = measure.measureText('0').width || 7;
    const y = (line - 1) * lineHeight;
    const x = (column - 1) * charWidth;
    const box = ui.source;
    if (y < box.scrollTop || y + lineHeight > box.scrollTop + box.clientHeight) box.scrollTop = Math.max(0, y - box.clientHeight / 2);
    if (x < box.scrollLeft || x + 8 * charWidth > box.scrollLeft + box.clientWidth) {
      box.scrollLeft = Math.max(0, x - box.clientWidth / 3);
    }
  }

  // The caret in the text marks its element's pixel with the cursor.
  let caretTimer = 0;
  function caretMoved() {
    if (selecting || !shown || shown.mode !== 'arrays' || !textShown()) return;
    clearTimeout(caretTimer);
    caretTimer = setTimeout(() => {
      const before = ui.source.value.slice(0, ui.source.selectionStart);
      const line = before.split('\n').length;
      const column = ui.source.selectionStart - before.lastIndexOf('\n');
      worker.postMessage({ type: 'elementAt', id: ++pixelId, line, column, version: sourceVersion });
    }, 50);
  }
  for (const name of ['click', 'keyup', 'select']) ui.source.addEventListener(name, caretMoved);

  function markElement(message) {
    if (!shown || shown.mode !== 'arrays' || message.element < 0 || message.version !== sourceVersion) return;
    const elements = shown.sourceElement;
    // A pixel of that element is marked already (the one clicked, when the click selected the
    // element): it stays, rather than moving to the element's first pixel.
    if (cursor && elements[cursor.y * shown.width + cursor.x] === message.element) return;
    let found = -1;
    for (let i = 0; i < elements.length; ++i) {
      if (elements[i] === message.element || (elements[i] > message.element && elements[i] !== 0xFFFFFFFF)) {
        found = i;
        break;
      }
    }
    if (found < 0) return;
    cursor = { x: found % shown.width, y: Math.floor(found / shown.width) };
    placeCursor(true);
    inspect(cursor.x, cursor.y, 'cursor');
  }

  // The picture's keys: arrows move the cursor (8 pixels with Shift), + - 0 1 zoom, Enter
  // selects the cursor's element(s) in the text.
  ui.canvasBox.addEventListener('keydown', (event) => {
    if (!shown || event.ctrlKey || event.metaKey || event.altKey) return;
    const step = event.shiftKey ? 8 : 1;
    const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    const at = cursor || { x: 0, y: 0 };
    if (moves[event.key]) {
      if (cursor) setCursor(at.x + moves[event.key][0], at.y + moves[event.key][1]);
      else setCursor(0, 0);
    } else if (event.key === '+' || event.key === '=') {
      zoomStep(1, cursorAnchor());
    } else if (event.key === '-' || event.key === '_') {
      zoomStep(-1, cursorAnchor());
    } else if (event.key === '0') {
      zoomTo('fit');
    } else if (event.key === '1') {
      zoomTo(1, cursorAnchor());
    } else if (event.key === 'Enter' && cursor) {
      setCursor(cursor.x, cursor.y, true);
    } else {
      return;
    }
    event.preventDefault();
  });
  function cursorAnchor() {
    if (!cursor) return undefined;
    const zoom = scale();
    return { x: (cursor.x + 0.5) * zoom - ui.canvasBox.scrollLeft, y: (cursor.y + 0.5) * zoom - ui.canvasBox.scrollTop };
  }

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
  ui.swap.addEventListener('change', () => schedule(0));

  // Width one step at a time, the picture following at once: the buttons, or the arrow keys
  // in the field.
  function stepWidth(by) {
    const now = number(ui.arrayWidth) || (shown && shown.mode === 'arrays' ? shown.width : 0);
    const next = Math.max(1, Math.min(65535, now + by));
    if (ui.arrayWidth.value.trim() !== '' && !/^\s*\d+\s*$/.test(ui.arrayWidth.value)) return;
    ui.arrayWidth.value = String(next);
    schedule(0);
  }
  ui.widthDown.addEventListener('click', () => stepWidth(-1));
  ui.widthUp.addEventListener('click', () => stepWidth(1));
  ui.arrayWidth.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      stepWidth(event.key === 'ArrowUp' ? 1 : -1);
    }
  });

  ui.arraysControls.hidden = mode() !== 'arrays';
  ui.exactControls.hidden = mode() !== 'exact';
  updateEmpty();
  setState('loading');

  // Offline after the first visit: the service worker keeps the page and the WebAssembly.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
})();
