// The NetConnect page: reads the listings, then follows the host's event stream; every
// event re-reads the listings it may have changed, so no card stays behind another.
'use strict';

const COLOURS = ['#2f6fde', '#d9480f', '#2b8a3e', '#9c36b5', '#c92a2a', '#0b7285'];
const MAX_LOG = 500;
const MAX_POINTS = 5000;
// How long a row waits for its back-end's event after an accepted action.
const OUTCOME_WAIT_MS = 15000;
// Re-reads triggered by events wait this long, so a burst of events costs one re-read.
const REREAD_DELAY_MS = 250;

// What the tests and a curious person can read from the console.
const netconnect = { arrivals: [], events: 0, plotPoints: 0, streamOpen: false, rereads: 0, drops: 0, banners: [] };
window.netconnect = netconnect;

const rows = new Map();       // "type|profile" -> status record, with eventAt when an event set its state
const rowViews = new Map();   // "type|profile" -> the row's elements
const actions = new Map();    // "type|profile" -> { op, since, timer } while an action waits
const outcomes = new Map();   // "type|profile" -> { text, good }, until the row's state changes
const series = new Map();     // "type|profile" -> { label, points: [{ t, signal }] }
const typeNames = new Map();  // type number -> the name the API gives it
let devices = [];
let timelineEvents = 0;

function el(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function typeName(type, given) {
  if (given) return given;
  return typeNames.get(type) || `type ${type}`;
}

// Names come from the API as the back-ends give them; a number nobody names shows as it is.
function stateName(record) {
  if (record.state_name) return record.state_name;
  return record.state === -1 ? 'no state' : `state ${record.state}`;
}

function stateClass(record) {
  const name = stateName(record);
  if (/^(connected|up|registered|online)$/.test(name)) return 'state-on';
  if (/ing$|^waiting$/.test(name)) return 'state-between';
  return '';
}

// What a person may do with a row in its state: connect what is off, cancel what is on its
// way, disconnect what is on (a link waiting for its carrier is up already). While an
// action waits, only a connect can be taken back.
function offeredOps(record, waiting) {
  if (waiting) return waiting.op === 'connect' ? ['cancel'] : [];
  const name = stateName(record);
  if (stateClass(record) === 'state-on' || name === 'waiting') return ['disconnect'];
  if (name === 'disconnecting') return [];
  if (stateClass(record) === 'state-between') return ['cancel'];
  return ['connect'];
}

function sourceText(record) {
  if (!record.source) return '—';
  return record.backend ? `${record.source} (${record.backend})` : record.source;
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

function keyOf(record) { return `${record.type}|${record.profile}`; }

function learnTypes(records) {
  for (const r of records) {
    if (r.type_name) typeNames.set(r.type, r.type_name);
  }
}

// ---- connections ----

// What a row's Connect hands its back-end: the network-interface back-end brings up an
// interface by its name, every other one a profile (an access point, a dial-up entry).
function blockText(record) {
  return typeName(record.type, record.type_name) === 'ndis' ? record.device : record.profile;
}

function typeArgument(record) {
  return record.type_name || record.type;
}

function makeRowView(key) {
  const tr = el('tr');
  const cells = {};
  for (const [name, label] of [['profile', 'Profile'], ['device', 'Device'], ['type', 'Type'], ['state', 'State'],
    ['signal', 'Signal'], ['source', 'Source'], ['actions', 'Actions']]) {
    cells[name] = el('td');
    cells[name].dataset.label = label;
    tr.append(cells[name]);
  }
  cells.actions.className = 'row-actions';
  const bar = el('span', undefined, 'bar');
  const fill = el('span');
  bar.append(fill);
  const signalText = el('span');
  const signalWrap = el('span');
  signalWrap.append(bar, signalText);
  cells.signal.append(signalWrap);
  const buttons = el('div', undefined, 'actions');
  const outcome = el('p', '', 'outcome');
  outcome.setAttribute('aria-live', 'polite');
  outcome.tabIndex = -1;
  const view = { tr, cells, fill, signalText, outcome, buttons: {} };
  for (const [op, label] of [['connect', 'Connect'], ['disconnect', 'Disconnect'], ['cancel', 'Cancel']]) {
    const b = el('button', label);
    b.type = 'button';
    b.dataset.op = op;
    b.addEventListener('click', () => rowAction(key, op));
    view.buttons[op] = b;
    buttons.append(b);
  }
  cells.actions.append(buttons, outcome);
  return view;
}

function renderStatus() {
  const body = document.querySelector('#status tbody');
  for (const [key, view] of rowViews) {
    if (!rows.has(key)) { view.tr.remove(); rowViews.delete(key); }
  }
  for (const [key, r] of rows) {
    let view = rowViews.get(key);
    if (!view) { view = makeRowView(key); rowViews.set(key, view); }
    const type = typeName(r.type, r.type_name);
    view.tr.dataset.type = type;
    view.tr.dataset.profile = r.profile;
    view.cells.profile.textContent = r.profile || '—';
    view.cells.device.textContent = r.device || '—';
    view.cells.type.textContent = type;
    view.cells.state.textContent = stateName(r);
    view.cells.state.className = `state ${stateClass(r)}`;
    view.cells.source.textContent = sourceText(r);
    view.cells.source.classList.add('source-cell');
    const signal = Math.max(0, Math.min(100, r.signal));
    view.fill.style.width = `${signal}%`;
    view.signalText.textContent = `${r.signal} %`;
    const label = `${r.profile || r.device} (${type})`;
    const offered = offeredOps(r, actions.get(key));
    const focused = view.tr.contains(document.activeElement) ? document.activeElement : null;
    for (const [op, b] of Object.entries(view.buttons)) {
      b.setAttribute('aria-label', `${b.textContent} ${label}`);
      b.hidden = !offered.includes(op);
    }
    view.tr.dataset.offered = offered.join(' ');
    renderOutcome(key, view);
    // A button that went away with its state hands the focus on within its row.
    if (focused && focused.hidden) (Object.values(view.buttons).find((b) => !b.hidden) || view.outcome).focus();
    body.append(view.tr);  // keeps the listing's order; a moved node keeps its focus
  }
  document.getElementById('status-empty').hidden = rows.size !== 0;
  showSourceColumn('status', [...rows.values()]);
}

function renderOutcome(key, view) {
  const waiting = actions.get(key);
  const done = outcomes.get(key);
  view.outcome.replaceChildren();
  view.outcome.className = 'outcome';
  view.tr.removeAttribute('aria-busy');
  if (waiting) {
    view.tr.setAttribute('aria-busy', 'true');
    view.outcome.append(el('span', undefined, 'spinner'), document.createTextNode(waiting.text));
  } else if (done) {
    view.outcome.textContent = done.text;
    view.outcome.className = `outcome ${done.good ? 'good' : 'bad'}`;
  }
}

// ---- actions ----

const VERBS = { connect: 'connecting', disconnect: 'disconnecting', cancel: 'cancelling' };

function requestOf(op, record) {
  if (op === 'connect') return ['/api/connect', { type: typeArgument(record), param: blockText(record) }];
  if (op === 'disconnect') return ['/api/disconnect', { type: typeArgument(record), name: record.profile }];
  return ['/api/cancel', { type: typeArgument(record) }];
}

// What the host answered, for a person: the refusal's reason where there is one.
function answerText(op, result) {
  if (result.error) {
    const why = result.error.startsWith(`${op}: `) ? result.error.slice(op.length + 2) : result.error;
    return { text: `${op} refused: ${why}`, good: false, accepted: false };
  }
  if (result.result === false) {
    return { text: `${op} refused: ${result.reason || 'the back-end gave no reason'}`, good: false, accepted: false };
  }
  return { text: `${op} ${result.result === 'sent' ? 'sent' : 'accepted'}`, good: true, accepted: true };
}

async function rowAction(key, op) {
  const record = rows.get(key);
  if (!record) return;
  const old = actions.get(key);
  if (old) clearTimeout(old.timer);
  outcomes.delete(key);
  actions.set(key, { op, text: `${VERBS[op]}…`, since: performance.now() });
  renderStatus();
  const [path, body] = requestOf(op, record);
  let answer;
  try {
    answer = answerText(op, await post(path, body));
  } catch (error) {
    answer = { text: `${op} failed: ${error}`, good: false, accepted: false };
  }
  const waiting = actions.get(key);
  if (!waiting || waiting.op !== op) return;  // another action took the row over
  if (!answer.accepted) {
    actions.delete(key);
    outcomes.set(key, answer);
  } else {
    // The outcome is the back-end's next event for this row; a back-end may send none.
    waiting.text = `${answer.text}, waiting for the back-end…`;
    waiting.timer = setTimeout(() => {
      if (actions.get(key) !== waiting) return;
      actions.delete(key);
      const now = rows.get(key);
      outcomes.set(key, { text: `${answer.text}; no event from the back-end in ${OUTCOME_WAIT_MS / 1000} s` +
        (now ? ` (still ${stateName(now)})` : ''), good: true });
      renderStatus();
    }, OUTCOME_WAIT_MS);
  }
  renderStatus();
  scheduleReread();
}

// A state event for a row settles the action waiting on it, unless the state is on the way.
function settle(key, record) {
  const waiting = actions.get(key);
  if (!waiting) return;
  if (stateClass(record) === 'state-between') {
    waiting.text = `${stateName(record)}…`;
    return;
  }
  clearTimeout(waiting.timer);
  actions.delete(key);
  outcomes.set(key, { text: `${waiting.op}: now ${stateName(record)}`, good: true });
}

function buildAdvanced() {
  const answer = document.getElementById('advanced-answer');
  const type = () => document.getElementById('advanced-type').value;
  const send = async (op, path, body) => {
    answer.replaceChildren(el('span', undefined, 'spinner'), document.createTextNode(`${VERBS[op]}…`));
    answer.className = 'outcome';
    let shown;
    try {
      shown = answerText(op, await post(path, body));
    } catch (error) {
      shown = { text: `${op} failed: ${error}`, good: false };
    }
    answer.textContent = shown.text;
    answer.className = `outcome ${shown.good ? 'good' : 'bad'}`;
    scheduleReread();
  };
  document.getElementById('advanced-connect').addEventListener('click', () =>
    send('connect', '/api/connect', { type: type(), param: document.getElementById('advanced-param').value }));
  document.getElementById('advanced-disconnect').addEventListener('click', () =>
    send('disconnect', '/api/disconnect', { type: type(), name: document.getElementById('advanced-profile').value }));
  document.getElementById('advanced-cancel').addEventListener('click', () =>
    send('cancel', '/api/cancel', { type: type() }));
  document.getElementById('replay').addEventListener('click', () => post('/api/timeline', {}));
  document.getElementById('record').addEventListener('click', downloadRecording);
}

// The last minutes as a scenario file: --scenario FILE watch replays them.
async function downloadRecording() {
  const answer = document.getElementById('record-answer');
  const minutes = document.getElementById('record-minutes').value;
  const masked = document.getElementById('record-anonymise').checked ? '&anonymise=1' : '';
  const response = await fetch(`/api/recording?minutes=${encodeURIComponent(minutes)}${masked}`,
    { credentials: 'same-origin' });
  if (!response.ok) {
    const refusal = await response.json().catch(() => ({}));
    answer.textContent = refusal.error || `refused (${response.status})`;
    answer.className = 'outcome bad';
    return;
  }
  const link = el('a');
  link.href = URL.createObjectURL(await response.blob());
  link.download = 'netconnect-recording.json';
  document.body.append(link);
  link.click();
  link.remove();
  // The download has begun reading the blob once the click's task is over.
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  answer.textContent = `recording of the last ${minutes} min downloaded`;
  answer.className = 'outcome good';
}

// The types offered are those some back-end answered rows for.
function renderAdvancedTypes() {
  const select = document.getElementById('advanced-type');
  const wanted = [...typeNames.entries()].sort((a, b) => a[0] - b[0]).map(([, name]) => name);
  if (wanted.join() === [...select.options].map((o) => o.value).join()) return;
  const chosen = select.value;
  select.replaceChildren(...wanted.map((name) => el('option', name)));
  if (wanted.includes(chosen)) select.value = chosen;
  for (const id of ['advanced-connect', 'advanced-disconnect', 'advanced-cancel']) {
    document.getElementById(id).disabled = wanted.length === 0;
  }
}

// ---- devices and carrier ----

// A device's state is its connection's where a connection names it, so the two cards agree.
function deviceState(d) {
  let best;
  for (const r of rows.values()) {
    if (r.device === d.device && r.type === d.type && (!best || (r.eventAt || 0) > (best.eventAt || 0))) best = r;
  }
  return best || d;
}

// The source column only where the host tells sources.
function showSourceColumn(table, records) {
  document.getElementById(table).classList.toggle('no-source', !records.some((r) => r.source));
}

function renderDevices() {
  const body = document.querySelector('#devices tbody');
  body.replaceChildren();
  showSourceColumn('devices', devices);
  for (const d of devices) {
    const tr = el('tr');
    const state = deviceState(d);
    const cells = [['Device', d.device || '—'], ['Kind', d.device_type || '—'], ['MAC', d.mac || '—'],
      ['Type', typeName(d.type, d.type_name)], ['State', stateName(state)], ['Source', sourceText(d)]];
    for (const [label, text] of cells) {
      const td = el('td', text);
      td.dataset.label = label;
      tr.append(td);
    }
    tr.children[4].className = stateClass(state);
    tr.children[5].className = 'source-cell';
    tr.dataset.device = d.device;
    body.append(tr);
  }
}

// An outcome tells of the state it was given in; once the row moves on, it is history.
function forgetOutcomeIfMoved(key, old, record) {
  if (old && stateName(old) !== stateName(record)) outcomes.delete(key);
}

function mergeStatus(listed) {
  const seen = new Set();
  for (const r of listed) {
    const key = keyOf(r);
    seen.add(key);
    const old = rows.get(key);
    // A listing may be older than the latest event for its row; the event's state stays.
    const record = old && old.eventAt
      ? { ...r, state: old.state, state_name: old.state_name, signal: old.signal, eventAt: old.eventAt }
      : r;
    forgetOutcomeIfMoved(key, old, record);
    rows.set(key, record);
  }
  for (const [key, r] of rows) {
    if (!seen.has(key) && !r.eventAt) { rows.delete(key); outcomes.delete(key); }
  }
}

function renderCarrier(roaming, features) {
  const decision = document.getElementById('roaming');
  if (typeof roaming.roaming === 'boolean') {
    decision.textContent = roaming.roaming ? 'roaming' : 'at home';
    decision.className = roaming.roaming ? 'roaming-yes' : 'roaming-no';
  } else {
    decision.textContent = roaming.error || 'unknown';
    decision.className = '';
  }
  document.getElementById('home-code').textContent = roaming.home_code || '—';
  document.getElementById('network-code').textContent = roaming.network_code || '—';
  document.getElementById('carrier-backends').textContent =
    `IMSI: ${roaming.home_backend || 'no SIM plugin'}; network: ${roaming.network_backend || 'no network plugin'}`;
  document.getElementById('roaming-reason').textContent = roaming.reason || '';
  const names = Array.isArray(features.features) ? features.features.map((f) => f.name) : [];
  document.getElementById('features').textContent = names.length ? names.join(', ') : 'none enabled';
}

function renderReplay() {
  const sources = [...rows.values(), ...devices].map((r) => r.source).filter(Boolean);
  const simulated = sources.length === 0 || sources.includes('simulated');
  document.getElementById('replay-line').hidden = !(timelineEvents > 0 && simulated);
}

async function reread() {
  const [status, listed, roaming, features] = await Promise.all(
    [getJson('/api/status'), getJson('/api/devices'), getJson('/api/roaming'), getJson('/api/features')]);
  if (Array.isArray(status.status)) { learnTypes(status.status); mergeStatus(status.status); }
  if (Array.isArray(listed.devices)) { learnTypes(listed.devices); devices = listed.devices; }
  renderCarrier(roaming, features);
  netconnect.rereads += 1;
  renderStatus();
  renderDevices();
  renderAdvancedTypes();
  renderReplay();
}

// One re-read at a time; what asks while one runs gets the next.
let rereadTimer = null;
let rereading = null;
let rereadAgain = false;
// Whether a re-read or a redraw is still due: the page may change under a reader meanwhile.
netconnect.busy = () => Boolean(rereadTimer || rereading || pending.length);
function scheduleReread() {
  if (rereading) { rereadAgain = true; return; }
  if (rereadTimer) return;
  rereadTimer = setTimeout(async () => {
    rereadTimer = null;
    rereading = reread().catch((error) => console.warn('re-read failed', error));
    await rereading;
    rereading = null;
    if (rereadAgain) { rereadAgain = false; scheduleReread(); }
  }, REREAD_DELAY_MS);
}

async function loadOnce() {
  const [version, timeline] = await Promise.all([getJson('/api/version'), getJson('/api/timeline')]);
  if (version.plugin_name) {
    const identity = document.getElementById('identity');
    identity.textContent = version.library_version && version.library_version !== 'unknown'
      ? `${version.plugin_name} ${version.library_version}`
      : `${version.plugin_name} (plugin version ${version.plugin_version})`;
    identity.title = `plugin version ${version.plugin_version}, netconnect-host ${version.host_version}, ${version.library}`;
  }
  timelineEvents = Number(timeline.events) || 0;
  renderReplay();
}

// ---- the plot ----

const SVG = 'http://www.w3.org/2000/svg';
// In the plot's own pixels: the drawing is as wide as its box, so its text keeps its size.
const PLOT = { left: 34, right: 628, top: 22, bottom: 200, width: 640, height: 240 };
function svg(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
  return node;
}

// The host's clock (ms since serve started) against this page's, from the quickest event.
let clockOffset = null;
function hostNow() { return clockOffset === null ? 0 : performance.now() + clockOffset; }

// A line breaks where its back-end was silent for more than a few of its usual intervals.
function gapLimit(points) {
  const steps = [];
  for (let i = 1; i < points.length; i += 1) steps.push(points[i].t - points[i - 1].t);
  steps.sort((a, b) => a - b);
  const usual = steps.length ? steps[Math.floor(steps.length / 2)] : 0;
  return Math.max(4 * usual, 1000);
}

// A tick every so many seconds that their labels (about 70 px each) do not collide.
function tickStep(spanMs, pixels) {
  const most = Math.max(2, Math.min(8, Math.floor(pixels / 70)));
  for (const s of [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600]) {
    if (spanMs / (s * 1000) <= most) return s * 1000;
  }
  return 86400000;
}

function clockText(hostMs, withSeconds) {
  const wall = new Date(Date.now() - (hostNow() - hostMs));
  const pad = (n) => String(n).padStart(2, '0');
  return `${pad(wall.getHours())}:${pad(wall.getMinutes())}${withSeconds ? `:${pad(wall.getSeconds())}` : ''}`;
}

let plotView = null;  // the drawn range and lines, for the read-out

function renderPlot() {
  const plot = document.getElementById('plot');
  const legend = document.getElementById('legend');
  const width = Math.max(240, Math.round(plot.getBoundingClientRect().width) || PLOT.width);
  if (width !== PLOT.width) {
    PLOT.width = width;
    PLOT.right = width - 12;
    plot.setAttribute('viewBox', `0 0 ${width} ${PLOT.height}`);
  }
  const { left, right, top, bottom } = PLOT;
  const windowMs = Number(document.getElementById('plot-window').value) * 1000;
  const drawn = [...series.entries()].filter(([, s]) => s.reports);
  let last = hostNow();
  let first = Infinity;
  for (const [, s] of drawn) {
    if (s.points.length) {
      last = Math.max(last, s.points[s.points.length - 1].t);
      first = Math.min(first, s.points[0].t);
    }
  }
  // The window shows at most its length, and no empty time before the first report.
  if (windowMs > 0 && (!Number.isFinite(first) || first < last - windowMs)) first = last - windowMs;
  if (!Number.isFinite(first) || last - first < 5000) first = last - 5000;
  const span = last - first;
  const x = (t) => left + ((t - first) / span) * (right - left);
  const y = (s) => bottom - (Math.max(0, Math.min(100, s)) / 100) * (bottom - top);
  const nodes = [];
  for (const level of [0, 25, 50, 75, 100]) {
    nodes.push(svg('line', { x1: left, x2: right, y1: y(level), y2: y(level), class: level === 0 ? 'axis' : 'grid' }));
    const label = svg('text', { x: left - 6, y: y(level) + 4, 'text-anchor': 'end' });
    label.textContent = String(level);
    nodes.push(label);
  }
  const unit = svg('text', { x: left - 6, y: 12, 'text-anchor': 'end' });
  unit.textContent = '%';
  nodes.push(unit);
  const step = tickStep(span, right - left);
  for (let t = Math.ceil(first / step) * step; t <= last; t += step) {
    nodes.push(svg('line', { x1: x(t), x2: x(t), y1: bottom, y2: bottom + 5, class: 'axis' }));
    const label = svg('text', { x: x(t), y: bottom + 18, 'text-anchor': 'middle', class: 'tick' });
    label.textContent = clockText(t, step < 60000);
    nodes.push(label);
  }
  const caption = svg('text', { x: right, y: bottom + 36, 'text-anchor': 'end' });
  caption.textContent = `time of day (${step < 60000 ? 'h:min:s' : 'h:min'})`;
  nodes.push(caption);
  legend.replaceChildren();
  let count = 0;
  const lines = [];
  drawn.forEach(([key, s], index) => {
    const colour = COLOURS[index % COLOURS.length];
    const visible = s.points.filter((p) => p.t >= first && p.t <= last);
    const limit = gapLimit(s.points);
    let run = [];
    const close = () => {
      if (run.length > 1) {
        const line = svg('polyline', { stroke: colour, points: run.map((p) => `${x(p.t)},${y(p.signal)}`).join(' ') });
        line.dataset.series = key;
        nodes.push(line);
      }
      if (run.length === 1) nodes.push(svg('circle', { cx: x(run[0].t), cy: y(run[0].signal), r: 2.5, fill: colour }));
      run = [];
    };
    for (const p of visible) {
      if (run.length && p.t - run[run.length - 1].t > limit) close();
      run.push(p);
    }
    close();
    count += visible.length;
    lines.push({ label: s.label, colour, points: visible, limit });
    const item = el('span');
    const swatch = el('i');
    swatch.style.background = colour;
    item.append(swatch, document.createTextNode(s.label));
    legend.append(item);
  });
  if (drawn.length === 0) legend.textContent = 'No connection reports a signal yet.';
  plotView = { first, last, x, lines };
  if (cursorAt !== null) nodes.push(...cursorNodes());
  plot.replaceChildren(...nodes);
  netconnect.plotPoints = count;
  plot.dataset.points = String(count);
  plot.dataset.lines = String(drawn.length);
}

// The hover read-out: the value of each line at the time under the pointer.
let cursorAt = null;
function cursorNodes() {
  const cx = plotView.x(cursorAt);
  return [svg('line', { x1: cx, x2: cx, y1: PLOT.top, y2: PLOT.bottom, class: 'cursor' })];
}

function readAt(t) {
  const parts = [];
  for (const line of plotView.lines) {
    let near = null;
    for (const p of line.points) if (!near || Math.abs(p.t - t) < Math.abs(near.t - t)) near = p;
    if (near && Math.abs(near.t - t) <= line.limit) parts.push(`${line.label} ${near.signal} %`);
  }
  return `${clockText(t, true)}: ${parts.length ? parts.join(', ') : 'no report near this time'}`;
}

function pointAt(clientX) {
  const box = document.getElementById('plot').getBoundingClientRect();
  const vx = ((clientX - box.left) / box.width) * PLOT.width;
  const fraction = Math.max(0, Math.min(1, (vx - PLOT.left) / (PLOT.right - PLOT.left)));
  return plotView.first + fraction * (plotView.last - plotView.first);
}

function followPointer() {
  const plot = document.getElementById('plot');
  const readout = document.getElementById('readout');
  const readOut = (event) => {
    if (!plotView) return;
    cursorAt = pointAt(event.clientX);
    readout.textContent = readAt(cursorAt);
    renderPlot();
  };
  // A mouse reads as it moves; a finger where it touches and as it slides sideways
  // (sliding up or down scrolls the page, see touch-action).
  plot.addEventListener('pointermove', readOut);
  plot.addEventListener('pointerdown', readOut);
  // A lifted finger leaves the read-out and its line where it was, to be read.
  plot.addEventListener('pointerleave', (event) => {
    if (event.pointerType === 'mouse') { cursorAt = null; renderPlot(); }
  });
  // From the keyboard: the arrows move the read-out a twentieth of the window at a time.
  plot.addEventListener('keydown', (event) => {
    if (!plotView || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
    event.preventDefault();
    const step = (plotView.last - plotView.first) / 20;
    const from = cursorAt === null ? plotView.last : cursorAt;
    cursorAt = Math.max(plotView.first, Math.min(plotView.last, from + (event.key === 'ArrowLeft' ? -step : step)));
    readout.textContent = readAt(cursorAt);
    renderPlot();
  });
  document.getElementById('plot-window').addEventListener('change', renderPlot);
  // The window moves on with time even when nothing reports.
  setInterval(renderPlot, 5000);
}

// ---- events ----

function logText(object) {
  if (object.command === 'watch') {
    const head = `${(object.time_ms / 1000).toFixed(3)} s  ${object.via.padEnd(8)} ${object.event}`;
    if (object.event === 'state') {
      return `${head}  ${object.profile ?? '(null)'} on ${object.device ?? '(null)'}: ` +
        `${typeName(object.type, object.type_name)} ${stateName(object)}, signal ${object.signal}` +
        (object.source ? ` [${object.source}]` : '');
    }
    if (object.event === 'message') return `${head}  “${object.text ?? '(null)'}”`;
    return `${head}  code ${object.code}`;
  }
  if (object.command === 'timeline') return 'timeline started again';
  const reason = object.reason ? ` (${object.reason})` : '';
  return `${object.command} ${typeName(object.type, object.type_name)}: ${JSON.stringify(object.result)}${reason}`;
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
  renderDevices();
}

function onState(object) {
  const key = keyOf(object);
  const old = rows.get(key) || {};
  const record = { ...old, profile: object.profile, device: object.device, type: object.type,
    state: object.state, state_name: object.state_name, signal: object.signal, eventAt: object.time_ms };
  if (object.type_name) record.type_name = object.type_name;
  if (object.source !== undefined) { record.source = object.source; record.backend = object.backend; }
  forgetOutcomeIfMoved(key, rows.get(key), record);
  rows.set(key, record);
  settle(key, record);
  if (!series.has(key)) series.set(key, { label: object.profile || object.device || key, points: [], reports: false });
  const s = series.get(key);
  s.points.push({ t: object.time_ms, signal: object.signal });
  if (object.signal > 0) s.reports = true;
  if (s.points.length > MAX_POINTS) s.points.shift();
}

function onEvent(id, object) {
  if (pending.length === 0) requestAnimationFrame(flush);
  pending.push([id, object]);
  if (object.command === 'watch' && object.event === 'state') {
    onState(object);
    scheduleReread();
  }
}

function showBanner(text, kind) {
  const banner = document.getElementById('banner');
  banner.textContent = text;
  banner.className = `banner ${kind}`;
  banner.hidden = false;
  netconnect.banners.push(text);
}

// How long the page waits before it asks again for a stream the server would not give.
const REFOLLOW_MS = 5000;
let lastId = 0;
let dropped = false;
let resumedAfter = null;  // the last event before a resume, until the next one shows whether any were lost

function markLive(on, text) {
  const live = document.getElementById('live');
  netconnect.streamOpen = on;
  live.textContent = text;
  live.className = `badge ${on ? 'on' : 'off'}`;
}

function dropStream() {
  markLive(false, 'reconnecting…');
  if (dropped) return;
  dropped = true;
  netconnect.drops += 1;
  showBanner(`The event stream dropped after event ${lastId}; reconnecting… What you see may be out of date.`, 'down');
}

// The browser resumes a dropped stream by itself, from the last event it saw; a server
// that answers with no stream (a refusal) ends it, and the page asks why.
async function streamRefused() {
  let status = 0;
  try {
    status = (await fetch('/api/version', { credentials: 'same-origin' })).status;
  } catch {
    status = 0;  // not even an answer: the server is still away
  }
  if (status === 401) {
    markLive(false, 'not served');
    netconnect.refused = true;
    showBanner('The host no longer takes this page: serve was started again with a new token. ' +
      'Open the address it printed.', 'down');
    return;
  }
  setTimeout(() => follow(lastId), REFOLLOW_MS);
}

function follow(after) {
  const stream = new EventSource(after ? `/api/events?after=${after}` : '/api/events');
  stream.onopen = () => {
    markLive(true, 'live');
    if (dropped) {
      dropped = false;
      showBanner(`The event stream is back; it went on after event ${lastId}.`, 'up');
      resumedAfter = lastId;
      scheduleReread();
    }
  };
  stream.onerror = () => {
    dropStream();
    if (stream.readyState === EventSource.CLOSED) streamRefused();
  };
  stream.onmessage = (message) => {
    const id = Number(message.lastEventId);
    if (resumedAfter !== null && id > resumedAfter + 1) {
      showBanner(`The event stream is back, but events ${resumedAfter + 1} to ${id - 1} were lost: ` +
        'the host kept them no longer. The cards were read again.', 'up');
    }
    resumedAfter = null;
    lastId = id;
    const now = performance.now();
    if (netconnect.arrivals.length < 100000) netconnect.arrivals.push([id, performance.timeOrigin + now]);
    let object;
    try { object = JSON.parse(message.data); } catch { return; }
    if (typeof object.time_ms === 'number' && (clockOffset === null || object.time_ms - now > clockOffset)) {
      clockOffset = object.time_ms - now;
    }
    onEvent(id, object);
  };
}

async function start() {
  buildAdvanced();
  followPointer();
  renderPlot();
  try { await reread(); } catch (error) { console.error(error); }
  follow(0);
  try { await loadOnce(); } catch (error) { console.error(error); }
}

start();
