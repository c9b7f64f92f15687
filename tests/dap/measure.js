// The DAP figures as an editor sees them, timed in the client with performance.now(): a `next` over
// a C line (request sent → stopped event received) and a breakpoint round trip (continue → stopped)
// against the machine's own time for the frames it ran, counted by the C test cartridge's frame
// interrupt (frame_count); and a breakpoint list at the adapter's bound set and cleared. Run
// through scripts/measure-dap.
'use strict';

const { performance } = require('node:perf_hooks');
const { Cartridge, connect, startWindow, within, kTimeoutMs } = require('./session.js');

const transport = process.env.QUARVO_DAP_TRANSPORT || 'stdio';
const count = Number(process.env.COUNT || 60);
// The machine's pace: one frame per 16 ms tick (62.5 frames per second).
const kFrameMs = 16;

function stats(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const mean = values.reduce((a, b) => a + b, 0) / values.length;
    return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1], min: sorted[0], mean };
}

function show(name, values, unit = 'ms') {
    const s = stats(values);
    const f = (v) => `${v.toFixed(2)} ${unit}`;
    console.log(`${name}: median ${f(s.median)}, mean ${f(s.mean)}, 90% ${f(s.p90)}, max ${f(s.max)},` +
                ` min ${f(s.min)} (${values.length} samples)`);
}

// Sends a request and times it up to the stopped event's arrival.
async function timedStop(session, send, what) {
    const t0 = performance.now();
    const stopped = session.dc.waitForEvent('stopped', 3 * kTimeoutMs).then((e) => ({ e, t: performance.now() }));
    await within(send(), what);
    const { e, t } = await within(stopped, `${what}: stopped event`);
    return { ms: t - t0, reason: e.body.reason };
}

async function frameCount(session, cartridge) {
    const address = cartridge.address('_frame_count');
    const r = await session.request('readMemory frame_count', () => session.dc.customRequest('readMemory', {
        memoryReference: session.frameCountRef || `0x${address.toString(16)}`, offset: 0, count: 1 }));
    return Buffer.from(r.body.data, 'base64')[0];
}

async function breakpointRoundTrips(session, cartridge, line, label) {
    const dc = session.dc;
    const set = await session.request('setBreakpoints', () => dc.setBreakpointsRequest({
        source: { path: cartridge.mainC }, breakpoints: [{ line }] }));
    if (!set.body.breakpoints[0].verified) throw new Error(`the breakpoint on line ${line} is not verified`);
    // The first stop only puts the machine there.
    await timedStop(session, () => dc.continueRequest({ threadId: session.threadId }), 'continue');
    const trips = [];
    const added = [];
    const frames = [];
    for (let i = 0; i < count; ++i) {
        const before = await frameCount(session, cartridge);
        const { ms, reason } = await timedStop(session, () => dc.continueRequest({ threadId: session.threadId }), 'continue');
        if (reason !== 'breakpoint') throw new Error(`stopped for "${reason}", not at the breakpoint`);
        const ran = (await frameCount(session, cartridge) - before + 256) % 256;
        trips.push(ms);
        frames.push(ran);
        added.push(ms - ran * kFrameMs);
    }
    console.log(`\nBreakpoint round trip, continue → stopped, ${label} (main.c:${line}):`);
    show('  round trip', trips);
    // Grouped by the frames the machine ran on the way: its own time is that many 16 ms ticks
    // (none when it stopped within the frame it was in, where it needs microseconds).
    for (const n of [...new Set(frames)].sort((x, y) => x - y)) {
        const group = added.filter((_, i) => frames[i] === n);
        show(`  ${n} frame${n === 1 ? '' : 's'} run: round trip − ${n} × ${kFrameMs} ms`, group);
    }
    await session.request('clear', () => dc.setBreakpointsRequest({ source: { path: cartridge.mainC }, breakpoints: [] }));
}

// A list at the adapter's per-request bound (5,000) set and cleared, each timed from the request to
// its response, and a `threads` sent right behind each: its answer waits for whatever the request
// left the event loop to do (the breakpoint views' refresh in the window).
async function largeBreakpointLists(session) {
    const dc = session.dc;
    const list = [];
    for (let i = 0; i < 5000; ++i) list.push({ instructionReference: `0x${i.toString(16)}` });
    const set = [], clear = [], behindSet = [], behindClear = [];
    for (let i = 0; i < Math.min(count, 20); ++i) {
        for (const [breakpoints, times, behind] of [[list, set, behindSet], [[], clear, behindClear]]) {
            const t0 = performance.now();
            const answer = dc.customRequest('setInstructionBreakpoints', { breakpoints });
            const threads = dc.threadsRequest();
            await within(answer, 'setInstructionBreakpoints');
            times.push(performance.now() - t0);
            await within(threads, 'threads');
            behind.push(performance.now() - t0);
        }
    }
    console.log('\n5,000 instruction breakpoints, request → response (target ≤ 50 ms):');
    show('  set', set);
    show('  set, then threads answered', behindSet);
    show('  clear', clear);
    show('  clear, then threads answered', behindClear);
}

async function main() {
    const cartridge = new Cartridge();
    const window = transport === 'window' ? await startWindow(cartridge.image) : null;
    const session = await connect(transport, window);
    try {
        const dc = session.dc;
        const initialized = within(dc.waitForEvent('initialized', 3 * kTimeoutMs), 'initialized');
        const entry = within(dc.waitForEvent('stopped', 3 * kTimeoutMs), 'stopped on entry');
        await session.start({ program: cartridge.image, stopOnEntry: true });
        await initialized;
        await session.request('configurationDone', () => dc.configurationDoneRequest());
        await entry;
        session.threadId = (await session.request('threads', () => dc.threadsRequest())).body.threads[0].id;
        const counter = await session.evaluate('frame_count');
        session.frameCountRef = counter.memoryReference;

        console.log(`Transport: ${transport === 'stdio' ? 'quarvo-dap (standard input/output)' : 'Quarvo --dap-port'}`);
        // next over each line of main's loop in turn: each calls a function (factorial's recursion,
        // a banked call) or writes a global.
        const loopLine = cartridge.lineOf('last_factorial = factorial(5);');
        await session.request('setBreakpoints', () => dc.setBreakpointsRequest({
            source: { path: cartridge.mainC }, breakpoints: [{ line: loopLine }] }));
        await timedStop(session, () => dc.continueRequest({ threadId: session.threadId }), 'continue');
        await session.request('clear', () => dc.setBreakpointsRequest({ source: { path: cartridge.mainC }, breakpoints: [] }));
        const steps = [];
        for (let i = 0; i < count; ++i) {
            const { ms, reason } = await timedStop(session, () => dc.nextRequest({ threadId: session.threadId }), 'next');
            if (reason !== 'step') throw new Error(`next stopped for "${reason}"`);
            steps.push(ms);
        }
        console.log('\nnext over a C line, request → stopped event (target ≤ 20 ms):');
        show('  next', steps);

        await breakpointRoundTrips(session, cartridge, loopLine, 'a breakpoint met again in the same frame');
        await breakpointRoundTrips(session, cartridge, cartridge.lineOf('frame_count++;'),
                                   'a breakpoint in the frame interrupt, once a frame');
        await largeBreakpointLists(session);
    } finally {
        await session.dc.stop();
        if (window) await window.stop();
    }
}

main().catch((e) => {
    console.error(`measure-dap: ${e.message}`);
    process.exit(1);
});
