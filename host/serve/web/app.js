// The NetConnect page: loads the listings once, then follows the host's event stream.
'use strict';

const TYPES = [
  { id: 0, name: 'dialup' },
  { id: 1, name: 'wlan' },
  { id: 2, name: 'ndis' },
  { id: 4, name: 'dialup-alt' },
];
const COLOURS = ['#2f6fde', '#d9480f', '#2b8a3e', '#9c36b5', '#c92a2a', '#0b7285'];
const MAX_LOG = 500;
const MAX_POINTS = 2000;

// What the tests and a curious person can read from the console.
const netconnect = { arrivals: [], events: 0, plotPoints: 0, streamOpen: false };
window.netconnect = netconnect;

const rows = new Map();    // "type|profile" -> status record
const series = new Map();  // "type|profile" -> [{ t, signal }]

function typeName(type, given) {
  if (given) return given;
  const known = TYPES.find((t) => t.id === type);
  return known ? known.name : `type ${type}`;
}

// Names and sources are the back-ends' own, as the API hands them over; a number its
// back-end does not name shows as it is.
function stateName(state, given) {
  if (given) return `${given} (${state})`;
  return state === -1 ? 'no state (-1)' : String(state);
}

function sourceBadge(record) {
  const badge = el('span', record.source || 'unknown', `source source-${record.source || 'unknown'}`);
  if (record.backend) badge.title = record.backend;
  return badge;
}

function el(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

async function getJson(path) {
  const response = await fetch(path, { credentials: 'same-origin' });
  return response.json();
}

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    credentials: 'same-origin',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return response.json();
}

// ---- connections and devices ----

function keyOf(record) { return `${record.type}|${record.profile}`; }

function renderStatus() {
  const body = document.querySelector('#status tbody');
  body.replaceChildren();
  for (const r of rows.values()) {
    const tr = el('tr');
    tr.dataset.type = typeName(r.type, r.type_name);
    tr.dataset.profile = r.profile;
    tr.append(el('td', r.profile), el('td', r.device), el('td', typeName(r.type, r.type_name)));
    const state = el('td', stateName(r.state, r.state_name), `state state-${r.state}`);
    const signal = el('td');
    const bar = el('span', undefined, 'bar');
    const fill = el('span');
    fill.style.width = `${Math.max(0, Math.min(100, r.signal))}%`;
    bar.append(fill);
    signal.append(bar, document.createTextNode(String(r.signal)));
    const source = el('td');
    source.append(sourceBadge(r));
    tr.append(state, signal, source);
    body.append(tr);
  }
}

function renderDevices(devices) {
  const body = document.querySelector('#devices tbody');
  body.replaceChildren();
  for (const d of devices) {
    const tr = el('tr');
    const source = el('td');
    source.append(sourceBadge(d));
    tr.append(el('td', d.device), el('td', d.device_type), el('td', d.mac || '—'),
      el('td', typeName(d.type, d.type_name)), el('td', stateName(d.state, d.state_name), `state-${d.state}`), source);
    body.append(tr);
  }
}

async function loadListings() {
  const [status, devices] = await Promise.all([getJson('/api/status'), getJson('/api/devices')]);
  if (Array.isArray(status.status)) {
    for (const r of status.status) {
      const old = rows.get(keyOf(r));
      rows.set(keyOf(r), old ? { ...old, ...r } : r);
    }
    renderStatus();
  }
  if (Array.isArray(devices.devices)) renderDevices(devices.devices);
}

async function loadCarrier() {
  const [identity, roaming, features] = await Promise.all(
    [getJson('/api/identity'), getJson('/api/roaming'), getJson('/api/features')]);
  if (identity.name) document.getElementById('identity').textContent = `${identity.name} version ${identity.version}`;
  const decision = document.getElementById('roaming');
  if (typeof roaming.roaming === 'boolean') {
    decision.textContent = roaming.roaming ? 'roaming' : 'at home';
    decision.className = roaming.roaming ? 'roaming-yes' : 'roaming-no';
  } else {
    decision.textContent = roaming.error || 'unknown';
  }
  document.getElementById('home-code').textContent = roaming.home_code || '—';
  document.getElementById('network-code').textContent = roaming.network_code || '—';
  document.getElementById('roaming-reason').textContent = roaming.reason || '';
  const names = Array.isArray(features.features) ? features.features.map((f) => f.name) : [];
  document.getElementById('features').textContent = names.length ? names.join(', ') : 'none enabled';
}

// ---- controls ----

function buildControls() {
  const body = document.querySelector('#controls tbody');
  for (const t of TYPES) {
    const tr = el('tr');
    const param = el('input');
    param.type = 'text';
    param.value = 'netconnect-host';
    param.id = `param-${t.name}`;
    const profile = el('input');
    profile.type = 'text';
    profile.id = `profile-${t.name}`;
    profile.placeholder = 'profile name';
    const answer = el('td', '—', 'answer');
    answer.id = `answer-${t.name}`;
    const button = (label, action) => {
      const b = el('button', label);
      b.type = 'button';
      b.id = `${label.toLowerCase()}-${t.name}`;
      b.addEventListener('click', () => act(action(), answer));
      return b;
    };
    const cells = [el('td', t.name), el('td'), el('td'), el('td'), el('td'), el('td')];
    cells[1].append(param);
    cells[2].append(button('Connect', () => ['/api/connect', { type: t.name, param: param.value }]));
    cells[3].append(profile);
    cells[4].append(button('Disconnect', () => ['/api/disconnect', { type: t.name, name: profile.value }]));
    cells[5].append(button('Cancel', () => ['/api/cancel', { type: t.name }]));
    tr.append(...cells, answer);
    body.append(tr);
  }
  document.getElementById('replay').addEventListener('click', () => post('/api/timeline', {}));
}

async function act([path, body], answer) {
  answer.textContent = `${path.slice(5)}: sent…`;
  answer.className = 'answer';
  try {
    // What the back-ends do about it comes as events on the stream.
    showAnswer(await post(path, body), answer);
  } catch (error) {
    answer.textContent = `failed: ${error}`;
    answer.className = 'answer answer-false';
  }
}

function showAnswer(result, answer) {
  if (result.error) {
    answer.textContent = `refused: ${result.error}`;
    answer.className = 'answer answer-false';
    return;
  }
  const ok = result.result === true || result.result === 'sent';
  const word = result.result === true ? 'accepted' : result.result === false ? 'refused' : result.result;
  answer.textContent = `${result.operation}: ${word}${result.reason ? ` (${result.reason})` : ''}`;
  answer.className = `answer ${ok ? 'answer-true' : 'answer-false'}`;
}

// ---- the plot ----

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
  return node;
}

function renderPlot() {
  const plot = document.getElementById('plot');
  const legend = document.getElementById('legend');
  const left = 34, right = 630, top = 10, bottom = 195;
  let first = Infinity, last = -Infinity, count = 0;
  for (const points of series.values()) {
    for (const p of points) { first = Math.min(first, p.t); last = Math.max(last, p.t); count += 1; }
  }
  plot.replaceChildren();
  legend.replaceChildren();
  for (const level of [0, 25, 50, 75, 100]) {
    const y = bottom - (level / 100) * (bottom - top);
    plot.append(svg('line', { x1: left, x2: right, y1: y, y2: y, class: level === 0 ? 'axis' : 'grid' }));
    const label = svg('text', { x: 4, y: y + 3 });
    label.textContent = String(level);
    plot.append(label);
  }
  netconnect.plotPoints = count;
  plot.dataset.points = String(count);
  if (count === 0) return;
  const span = Math.max(1, last - first);
  const x = (t) => left + ((t - first) / span) * (right - left);
  const y = (s) => bottom - (Math.max(0, Math.min(100, s)) / 100) * (bottom - top);
  const axis = svg('text', { x: left, y: 212 });
  axis.textContent = `${(first / 1000).toFixed(1)} s`;
  const axisEnd = svg('text', { x: right - 40, y: 212 });
  axisEnd.textContent = `${(last / 1000).toFixed(1)} s`;
  plot.append(axis, axisEnd);
  let index = 0;
  for (const [key, points] of series) {
    const colour = COLOURS[index++ % COLOURS.length];
    const line = svg('polyline', { stroke: colour, points: points.map((p) => `${x(p.t)},${y(p.signal)}`).join(' ') });
    line.dataset.series = key;
    plot.append(line);
    for (const p of points.slice(-50)) plot.append(svg('circle', { cx: x(p.t), cy: y(p.signal), r: 2.5, fill: colour }));
    const item = el('span');
    const swatch = el('i');
    swatch.style.background = colour;
    item.append(swatch, document.createTextNode(key.split('|').slice(1).join('|')));
    legend.append(item);
  }
}

// ---- events ----

function logText(object) {
  let text;
  if (object.command === 'watch') {
    const head = `${(object.time_ms / 1000).toFixed(3)} s  ${object.via.padEnd(8)} ${object.event}`;
    if (object.event === 'state') {
      text = `${head}  ${object.profile ?? '(null)'} on ${object.device ?? '(null)'}: ` +
        `${typeName(object.type)} ${stateName(object.state, object.state_name)}, signal ${object.signal}` +
        (object.source ? ` [${object.source}]` : '');
    } else if (object.event === 'message') {
      text = `${head}  “${object.text ?? '(null)'}”`;
    } else {
      text = `${head}  code ${object.code}`;
    }
  } else if (object.command === 'timeline') {
    text = 'timeline started again';
  } else {
    text = `${object.command} ${typeName(object.type, object.type_name)}: ${JSON.stringify(object.result)}`;
  }
  return text;
}

// Events wait here for the next frame, so a burst costs one redraw, not one per event,
// and the stream's handler never falls behind the stream.
let pending = [];
function flush() {
  const batch = pending;
  pending = [];
  const log = document.getElementById('log');
  const items = document.createDocumentFragment();
  for (const [id, object] of batch.slice(-MAX_LOG)) {
    const line = el('div', undefined, `event event-${object.event || object.command}`);
    line.append(el('b', String(id)), document.createTextNode(logText(object)));
    items.prepend(line);
  }
  log.prepend(items);
  while (log.children.length > MAX_LOG) log.lastChild.remove();
  netconnect.events += batch.length;
  document.getElementById('event-count').textContent = `(${netconnect.events})`;
  renderPlot();
  renderStatus();
}

function onEvent(id, object) {
  if (pending.length === 0) requestAnimationFrame(flush);
  pending.push([id, object]);
  // Each event comes by both paths; the callback's copy is the one the service made.
  if (object.command === 'watch' && object.event === 'state' && object.via === 'callback') {
    const key = keyOf(object);
    const old = rows.get(key) || {};
    rows.set(key, { ...old, profile: object.profile, device: object.device, type: object.type,
      state: object.state, state_name: object.state_name, signal: object.signal,
      source: object.source, backend: object.backend });
    if (!series.has(key)) series.set(key, []);
    const points = series.get(key);
    points.push({ t: object.time_ms, signal: object.signal });
    if (points.length > MAX_POINTS) points.shift();
  }
}

function follow() {
  const live = document.getElementById('live');
  const stream = new EventSource('/api/events');
  stream.onopen = () => {
    netconnect.streamOpen = true;
    live.textContent = 'live';
    live.className = 'badge on';
  };
  stream.onerror = () => {
    netconnect.streamOpen = false;
    live.textContent = 'reconnecting…';
    live.className = 'badge off';
  };
  stream.onmessage = (message) => {
    const id = Number(message.lastEventId);
    if (netconnect.arrivals.length < 100000) netconnect.arrivals.push([id, performance.timeOrigin + performance.now()]);
    let object;
    try { object = JSON.parse(message.data); } catch { return; }
    onEvent(id, object);
  };
}

async function start() {
  buildControls();
  renderPlot();
  try { await loadListings(); } catch (error) { console.error(error); }
  follow();
  try { await loadCarrier(); } catch (error) { console.error(error); }
}

start();
