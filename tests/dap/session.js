// A DAP session with Quarvo through the real test client, over either transport, and what the
// scenario needs to know about the C test cartridge (its lines and symbols, read from its files).
'use strict';

const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

// Generous for a loaded 2-core machine; a healthy adapter answers in milliseconds.
const kTimeoutMs = 20000;

function setting(name) {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set (run the test through ctest, or scripts/measure-dap)`);
    return value;
}

function existingFile(file, what) {
    if (!fs.existsSync(file)) throw new Error(`${what} not found at ${file}: is it built?`);
    return file;
}

// The socket transport of the client waits forever for events, so every wait gets a limit here.
function within(promise, what, ms = kTimeoutMs) {
    let timer;
    const expiry = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${what}: nothing after ${ms} ms`)), ms);
    });
    const limited = Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
    // A wait set up ahead of its request is left alone when an assertion fails first: its later
    // expiry then belongs to no test and must not be reported as an unhandled rejection.
    limited.catch(() => {});
    return limited;
}

// The C test cartridge: image, sources as an editor has them open, symbol addresses from the .noi.
class Cartridge {
    constructor() {
        this.image = existingFile(setting('QUARVO_CTEST_IMAGE'), 'the C test cartridge');
        this.sourceDir = path.resolve(__dirname, '..', '..', 'demo', 'ctest');
        this.mainC = path.join(this.sourceDir, 'main.c');
        this.lines = fs.readFileSync(this.mainC, 'utf8').split('\n');
        this.symbols = new Map();
        const noi = this.image.replace(/\.sms$/, '.noi');
        for (const line of fs.readFileSync(noi, 'utf8').split('\n')) {
            const m = /^DEF\s+(\S+)\s+0x([0-9A-Fa-f]+)/.exec(line);
            if (m) this.symbols.set(m[1], parseInt(m[2], 16));
        }
    }

    // The 1-based line of main.c holding `text`, which must occur once: the tests follow the
    // statements, not line numbers, so an edit above them moves nothing here.
    lineOf(text) {
        const found = [];
        this.lines.forEach((line, i) => line.includes(text) && found.push(i + 1));
        assert.equal(found.length, 1, `"${text}" should be on exactly one line of main.c`);
        return found[0];
    }

    address(symbol) {
        assert.ok(this.symbols.has(symbol), `${symbol} is not in the cartridge's .noi`);
        return this.symbols.get(symbol);
    }
}

// A number as an adapter may show it: 120, 0x78, $78 or 78h, perhaps followed by more text.
function numberIn(text) {
    const s = String(text).trim();
    let m;
    if ((m = /^(?:0x|\$)([0-9a-f]+)\b/i.exec(s))) return parseInt(m[1], 16);
    if ((m = /^([0-9][0-9a-f]*)h\b/i.exec(s))) return parseInt(m[1], 16);
    if ((m = /^(\d+)\b/.exec(s))) return parseInt(m[1], 10);
    throw new Error(`no number in "${text}"`);
}

class Session {
    constructor(dc, transport) {
        this.dc = dc;
        this.transport = transport;
        this.threadId = 1;
    }

    // Registers for the event before the request goes out: an adapter may answer with the event
    // before the response, and the client drops events nobody waits for.
    async requestAndEvent(event, send, what) {
        const waiting = within(this.dc.waitForEvent(event, 3 * kTimeoutMs), `${what}: '${event}' event`);
        const response = await within(send(), `${what}: response`);
        return { response, event: await waiting };
    }

    // Ends the session whatever state it is in: disconnects when the adapter is still there and
    // has not been told, then closes the pipes or the socket. The client's own stop() would wait
    // forever for the answer of an adapter that has already ended.
    async close() {
        const adapter = adapterProcess(this);
        const gone = this.connectionClosed ||
                     (adapter && (adapter.exitCode !== null || adapter.signalCode !== null));
        if (!gone && !this.disconnected) {
            await within(this.dc.disconnectRequest({}), 'disconnect').catch(() => null);
        }
        this.disconnected = true;
        if (adapter && !gone) adapter.kill();
        if (this.dc._socket) this.dc._socket.end();
    }

    request(what, send) {
        return within(send(), what);
    }

    // initialize (unless done), then launch or attach with `args`: by default launch for
    // quarvo-dap and attach to the image the window has open.
    async start(args, how = this.transport === 'window' ? 'attach' : 'launch') {
        if (!this.capabilities) {
            const init = await this.request('initialize', () => this.dc.initializeRequest());
            this.capabilities = init.body || {};
        }
        if (how === 'attach') return this.request('attach', () => this.dc.attachRequest(args));
        return this.request('launch', () => this.dc.launchRequest(args));
    }

    async stack() {
        const r = await this.request('stackTrace', () =>
            this.dc.stackTraceRequest({ threadId: this.threadId, startFrame: 0, levels: 20 }));
        assert.ok(r.body.stackFrames.length > 0, 'the stack has no frame');
        return r.body.stackFrames;
    }

    async evaluate(expression, frameId, context = 'watch') {
        const r = await this.request(`evaluate ${expression}`, () =>
            this.dc.evaluateRequest({ expression, frameId, context }));
        return r.body;
    }
}

// The window: Quarvo with the image, on a free loopback port it names on its standard output.
async function startWindow(image) {
    const quarvo = existingFile(setting('QUARVO'), 'Quarvo');
    // Settings of its own: a user's saved layout or breakpoints stay out of the test, and theirs
    // stay as they are.
    const config = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvo-dap-test-'));
    const child = cp.spawn(quarvo, ['--dap-port', '0', image], {
        env: { ...process.env, QT_QPA_PLATFORM: process.env.QT_QPA_PLATFORM || 'offscreen',
               XDG_CONFIG_HOME: config },
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    const port = await within(new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (d) => {
            out += d;
            const m = /^Debug adapter listening on 127\.0\.0\.1:(\d+)\n/m.exec(out);
            if (m) resolve(Number(m[1]));
        });
        exited.then(({ code, signal }) => reject(new Error(
            `Quarvo ended (${code ?? signal}) before it listened; its output: ${out}${stderr}`)));
        child.once('error', reject);
    }), 'Quarvo --dap-port 0: "Debug adapter listening on 127.0.0.1:PORT"', 3 * kTimeoutMs);
    return {
        port,
        child,
        async stop() {
            if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
            const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
            await exited;
            clearTimeout(killer);
            fs.rmSync(config, { recursive: true, force: true });
        },
        alive: () => child.exitCode === null && child.signalCode === null,
    };
}

// A client session: quarvo-dap started by the client as an editor starts it, or a connection to
// the window's port.
async function connect(transport, window) {
    let dc;
    if (transport === 'stdio') {
        const adapter = existingFile(setting('QUARVO_DAP'), 'quarvo-dap');
        // The client runs its first argument with the second as the only argument; env runs the
        // adapter with no argument at all, as an editor's launch does.
        dc = new DebugClient('env', adapter, 'quarvo', { stdio: 'pipe' }, true);
        dc.defaultTimeout = kTimeoutMs;
        await dc.start();
    } else if (transport === 'window') {
        dc = new DebugClient('none', 'none', 'quarvo');
        await within(dc.start(window.port), `connecting to 127.0.0.1:${window.port}`);
        const session = new Session(dc, transport);
        session.closedByPeer = new Promise((resolve) => dc._socket.once('close', () => {
            session.connectionClosed = true;
            resolve();
        }));
        return session;
    } else {
        throw new Error(`QUARVO_DAP_TRANSPORT must be stdio or window, not "${transport}"`);
    }
    return new Session(dc, transport);
}

// The adapter's process (the headless transport), for checking that it ends.
function adapterProcess(session) {
    return session.dc._adapterProcess || null;
}

module.exports = { Cartridge, Session, connect, startWindow, within, numberIn, adapterProcess, kTimeoutMs };
