// The page's worker: holds the WebAssembly core and does every Compile, decode and file
// making, so the page's own thread never waits on a large source.
//
// Messages in:  {type: 'source', version, text} | {type: 'source', version, bytes, name}
//               {type: 'exact', id, widthText, heightText}
//               {type: 'where', id, index}
// Messages out: {type: 'ready'} | {type: 'fatal', message}
//               {type: 'exact', id, ...} | {type: 'where', id, line, column}
'use strict';

importScripts('quorvel-core.js');

// The largest picture the page draws: it holds the RGBA and the BMP, each about 4 bytes a pixel.
const MAX_PIXELS = 4096 * 4096;

let core = null;
let source = null;          // the latest source: {version, text} or {version, bytes}
let compiled = null;        // {version, status, message, log, valueCount, compileMs}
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

function handle(message) {
  switch (message.type) {
    case 'source':
      source = message;
      compiled = null;
      break;
    case 'exact':
      postMessage(exact(message), transferables);
      transferables = [];
      break;
    case 'where':
      postMessage(where(message));
      break;
    case 'arrays':
      postMessage({ type: 'arrays', id: message.id, status: 2, message: 'The array reader is not in this build.' });
      break;
  }
}

let transferables = [];

// The log and messages are ANSI (windows-1252) bytes.
function ansiString(pointer) {
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return new TextDecoder('windows-1252').decode(heap.subarray(pointer, end));
}

// Runs the Compile over the current source once per version.
function ensureCompiled() {
  if (!source) return { status: 1, message: 'no source yet', log: '', valueCount: 0, compileMs: 0 };
  if (compiled && compiled.version === source.version) return compiled;
  const start = performance.now();
  let status;
  if (source.bytes) {
    const bytes = source.bytes instanceof Uint8Array ? source.bytes : new Uint8Array(source.bytes);
    const pointer = core._qv_bytes_buffer(bytes.length);
    if (!pointer && bytes.length) return failed('out of memory');
    core.HEAPU8.set(bytes, pointer);
    status = core._qv_compile_bytes();
  } else {
    const text = source.text;
    const pointer = core._qv_text_buffer(text.length);
    if (!pointer && text.length) return failed('out of memory');
    // UTF-16 units straight into the core's buffer: the editor's text, surrogates and all.
    const units = core.HEAPU16;
    const base = pointer >>> 1;
    for (let i = 0; i < text.length; ++i) units[base + i] = text.charCodeAt(i);
    status = core._qv_compile_text();
  }
  compiled = {
    version: source.version,
    status,
    message: ansiString(core._qv_message()),
    log: ansiString(core._qv_log()),
    valueCount: core._qv_value_count(),
    compileMs: performance.now() - start,
  };
  return compiled;

  function failed(message) {
    compiled = { version: source.version, status: 4, message, log: '', valueCount: 0, compileMs: 0 };
    return compiled;
  }
}

function writeCString(text) {
  const bytes = new TextEncoder().encode(text + '\0');
  const pointer = core._malloc(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  return pointer;
}

function exact(request) {
  const result = ensureCompiled();
  const reply = {
    type: 'exact', id: request.id, status: result.status, message: result.message, log: result.log,
    valueCount: result.valueCount, compileMs: result.compileMs, viewMs: 0,
  };
  if (result.status !== 0) return reply;
  const start = performance.now();
  const widthPointer = writeCString(request.widthText);
  const heightPointer = writeCString(request.heightText);
  const status = core._qv_view(widthPointer, heightPointer, MAX_PIXELS);
  core._free(widthPointer);
  core._free(heightPointer);
  reply.status = status;
  reply.message = ansiString(core._qv_message());
  if (status === 0) {
    reply.width = core._qv_width();
    reply.height = core._qv_height();
    const rgbaPointer = core._qv_rgba();
    reply.rgba = core.HEAPU8.slice(rgbaPointer, rgbaPointer + reply.width * reply.height * 4).buffer;
    const bmpPointer = core._qv_bmp();
    reply.bmp = core.HEAPU8.slice(bmpPointer, bmpPointer + core._qv_bmp_size()).buffer;
    transferables = [reply.rgba, reply.bmp];
  }
  reply.viewMs = performance.now() - start;
  return reply;
}

function where(request) {
  if (!compiled || compiled.status !== 0) return { type: 'where', id: request.id, line: -1, column: -1 };
  const line = core._qv_value_line(request.index);
  return { type: 'where', id: request.id, line, column: line < 0 ? -1 : core._qv_value_column() };
}
