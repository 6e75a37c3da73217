// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: holds the WebAssembly core and does every Compile, read, decode and file
// making, so the page's own thread never waits on a large source.
//
// Messages in:  {type: 'source', version, text} | {type: 'source', version, bytes}
//               {type: 'exact', id, widthText, heightText}
//               {type: 'arrays', id}  (list the arrays)
//               {type: 'decode', id, array, variant, format, width, height, stride, swap}  (0 or 'auto': found)
//               {type: 'where', id, mode, index, ...}  (what else it carries comes back)
//               {type: 'pixel', id, x, y, ...}  (answers {type: 'pixel', id, x, y, info, ...})
//               {type: 'elementAt', id, line, column, ...}  (answers {..., element})
//               {type: 'png', id, width, height, rgba}  (answers {type: 'png', id, png})
// Messages out: {type: 'ready'} | {type: 'fatal', message} and one answer per request, same type and id.
'use strict';

importScripts('quorvel-core.js');

// The largest picture the page draws: it holds the RGBA and the BMP, 4 bytes a pixel each.
const MAX_PIXELS = 4096 * 4096;

let core = null;
let source = null;     // the latest source: {version, text} or {version, bytes}
let held = -1;         // the version of the editor text the core holds (a Compile takes it)
let loadStatus = null; // {status, message} of loading that version
let compiled = null;   // {version, status, message, log, valueCount, compileMs}
let listed = null;     // {version, status, message, list, readMs}
const queue = [];

QuorvelCore().then((module) => {
  core = module;
  postMessage({ type: 'ready' });
  for (const message of queue.splice(0)) handle(message);
}, (error) => postMessage({ type: 'fatal', message: String(error) }));

onmessage = (event) => {
  if (!core) queue.push(event.data);
  else handle(event.data);
};

// Whatever goes wrong (the module aborting when memory runs out, say) still answers the
// request, marked broken: the page then starts a fresh worker.
function handle(message) {
  try {
    handleRequest(message);
  } catch (error) {
    postMessage({ type: message.type, id: message.id, status: 4, broken: true,
      message: `The WebAssembly core stopped: ${error && error.message ? error.message : error}` });
  }
}

function handleRequest(message) {
  switch (message.type) {
    case 'source':
      source = message;
      compiled = null;
      listed = null;
      return;
    case 'exact':
      return reply(exact(message));
    case 'arrays':
      return reply(arrays(message));
    case 'decode':
      return reply(decode(message));
    case 'where':
      return reply(where(message));
    case 'pixel':
      return reply(pixel(message));
    case 'elementAt':
      return reply({ ...message, element: listed && listed.status === 0 ? core._qv_element_at(message.line, message.column) : -1 });
    case 'png':
      encodePng(message).then((png) => postMessage({ type: 'png', id: message.id, png }, [png]));
      return;
  }
}

// ---- PNG, made here rather than by the canvas: a canvas keeps premultiplied colours, which
// would change the colour of every pixel that is neither opaque nor fully transparent ----

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes, crc = 0xFFFFFFFF) {
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  return crc;
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, (crc32(out.subarray(4, 8 + data.length)) ^ 0xFFFFFFFF) >>> 0);
  return out;
}

// An 8-bit RGBA PNG, rows unfiltered, compressed by the browser's zlib stream.
async function encodePng({ width, height, rgba }) {
  const pixels = new Uint8Array(rgba);
  const rowBytes = width * 4;
  const raw = new Uint8Array((rowBytes + 1) * height);
  for (let y = 0; y < height; ++y) raw.set(pixels.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  const compressed = new Uint8Array(await new Response(new Blob([raw]).stream()
    .pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 6, 0, 0, 0], 8);  // 8 bits a channel, RGBA, deflate, no filter choice, no interlace
  const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('IDAT', compressed), chunk('IEND', new Uint8Array(0))];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out.buffer;
}

function reply(message) {
  const transfer = [];
  for (const key of ['rgba', 'bmp', 'elements']) if (message[key]) transfer.push(message[key]);
  postMessage(message, transfer);
}

// The log and the core's messages are ANSI (windows-1252) bytes.
function ansiString(pointer) {
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return new TextDecoder('windows-1252').decode(heap.subarray(pointer, end));
}

function utf8String(pointer) {
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return new TextDecoder('utf-8').decode(heap.subarray(pointer, end));
}

function cString(text) {
  const bytes = new TextEncoder().encode(text + '\0');
  const pointer = core._malloc(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  return pointer;
}

// Puts the current source into the core as its editor text, once per version.
function ensureHeld() {
  if (!source) return { status: 1, message: 'no source yet' };
  if (held === source.version) return loadStatus;
  if (source.bytes) {
    const bytes = source.bytes instanceof Uint8Array ? source.bytes : new Uint8Array(source.bytes);
    const pointer = core._qv_bytes_buffer(bytes.length);
    if (!pointer && bytes.length) return { status: 4, message: 'out of memory' };
    core.HEAPU8.set(bytes, pointer);
    const status = core._qv_load_bytes();
    loadStatus = { status, message: ansiString(core._qv_message()) };
  } else {
    const text = source.text;
    const pointer = core._qv_text_buffer(text.length);
    if (!pointer && text.length) return { status: 4, message: 'out of memory' };
    // UTF-16 units straight into the core's buffer: the editor's text, surrogates and all.
    const units = core.HEAPU16;
    const base = pointer >>> 1;
    for (let i = 0; i < text.length; ++i) units[base + i] = text.charCodeAt(i);
    core._qv_text_done();
    loadStatus = { status: 0, message: '' };
  }
  held = source.version;
  return loadStatus;
}

// ---- exact mode ----

function ensureCompiled() {
  if (compiled && source && compiled.version === source.version) return compiled;
  const start = performance.now();
  const load = ensureHeld();
  if (load.status !== 0) return { ...load, log: '', valueCount: 0, compileMs: 0 };
  const status = core._qv_compile();
  held = -1;  // the Compile took the text over, and with it the reader's declarations
  listed = null;
  compiled = {
    version: source.version,
    status,
    message: ansiString(core._qv_message()),
    log: ansiString(core._qv_log()),
    valueCount: core._qv_value_count(),
    compileMs: performance.now() - start,
  };
  return compiled;
}

function exact(request) {
  const result = ensureCompiled();
  const answer = {
    type: 'exact', id: request.id, status: result.status, message: result.message, log: result.log,
    valueCount: result.valueCount, compileMs: result.compileMs, viewMs: 0,
  };
  if (result.status !== 0) return answer;
  const start = performance.now();
  const widthPointer = cString(request.widthText);
  const heightPointer = cString(request.heightText);
  const status = core._qv_view(widthPointer, heightPointer, MAX_PIXELS);
  core._free(widthPointer);
  core._free(heightPointer);
  answer.status = status;
  answer.message = ansiString(core._qv_message());
  if (status === 0) {
    answer.width = core._qv_width();
    answer.height = core._qv_height();
    const rgba = core._qv_rgba();
    answer.rgba = core.HEAPU8.slice(rgba, rgba + answer.width * answer.height * 4).buffer;
    const bmp = core._qv_bmp();
    answer.bmp = core.HEAPU8.slice(bmp, bmp + core._qv_bmp_size()).buffer;
  }
  answer.viewMs = performance.now() - start;
  return answer;
}

// ---- arrays mode ----

function arrays(request) {
  if (!(listed && source && listed.version === source.version)) {
    const start = performance.now();
    const load = ensureHeld();
    // A file holding a NUL is no editor text, but the array reader reads its bytes all the same.
    if (load.status !== 0 && load.status !== 3) return { type: 'arrays', id: request.id, ...load };
    const status = core._qv_read_arrays();
    listed = {
      version: source.version, status, message: utf8String(core._qv_message()),
      list: status === 0 ? JSON.parse(utf8String(core._qv_json())) : null, readMs: performance.now() - start,
    };
  }
  return { type: 'arrays', id: request.id, status: listed.status, message: listed.message, list: listed.list,
    readMs: listed.readMs, version: listed.version };
}

function decode(request) {
  const list = arrays(request);
  const answer = { type: 'decode', id: request.id, status: list.status, message: list.message, list: list.list,
    version: list.version };
  if (list.status !== 0) return answer;
  const start = performance.now();
  const format = cString(request.format);
  const status = core._qv_decode(request.array, request.variant, format, request.width, request.height,
    request.stride, request.swap ? 1 : 0, MAX_PIXELS);
  core._free(format);
  answer.status = status;
  answer.message = utf8String(core._qv_message());
  if (status === 0) {
    answer.candidate = JSON.parse(utf8String(core._qv_json()));
    const width = core._qv_width();
    const height = core._qv_height();
    const count = width * height;
    answer.width = width;
    answer.height = height;
    const rgba = core._qv_picture_rgba();
    answer.rgba = core.HEAPU8.slice(rgba, rgba + count * 4).buffer;
    const elements = core._qv_picture_elements();
    answer.elements = core.HEAPU8.slice(elements, elements + count * 4).buffer;
    const bmpSize = core._qv_bmp_size();
    if (bmpSize) {
      const bmp = core._qv_bmp();
      answer.bmp = core.HEAPU8.slice(bmp, bmp + bmpSize).buffer;
    }
  }
  answer.decodeMs = performance.now() - start;
  return answer;
}

function pixel(request) {
  const answer = { ...request, info: null };
  if (listed && listed.status === 0 && core._qv_pixel(request.x, request.y) === 0) {
    answer.info = JSON.parse(utf8String(core._qv_json()));
  }
  return answer;
}

function where(request) {
  const answer = { ...request, line: -1, column: -1 };
  if (!(request.index >= 0)) return answer;
  if (request.mode === 'exact') {
    if (!compiled || compiled.status !== 0) return answer;
    answer.line = core._qv_value_line(request.index);
  } else {
    if (!listed || listed.status !== 0) return answer;
    answer.line = core._qv_element_line(request.index);
  }
  if (answer.line > 0) answer.column = core._qv_value_column();
  return answer;
}
