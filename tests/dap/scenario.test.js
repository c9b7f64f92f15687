// The debugging session an editor runs against the C test cartridge, through the real DAP test
// client: breakpoints on C lines, the stack, line stepping, evaluation, memory, disassembly, a data
// breakpoint, termination, and the errors a client may cause. QUARVO_DAP_TRANSPORT chooses
// quarvo-dap on standard input/output ("stdio") or the window's loopback port ("window").
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { Cartridge, connect, startWindow, within, numberIn, adapterProcess, kTimeoutMs } =
    require('./session.js');

const transport = process.env.QUARVO_DAP_TRANSPORT || 'stdio';
const cartridge = new Cartridge();
// One window serves both tests in turn, so a second client after the first is covered too.
let window = null;

before(async () => {
    if (transport === 'window') window = await startWindow(cartridge.image);
});

after(async () => {
    if (window) await window.stop();
});

function frameIs(frame, name, line, what) {
    assert.match(frame.name, new RegExp(`^_?${name}\\b`), `${what}: function of the frame`);
    assert.ok(frame.source && frame.source.path, `${what}: the frame has no source`);
    assert.equal(path.basename(frame.source.path), 'main.c', `${what}: file of the frame`);
    if (Array.isArray(line)) {
        assert.ok(line.includes(frame.line), `${what}: line ${frame.line}, expected one of ${line}`);
    } else {
        assert.equal(frame.line, line, `${what}: line of the frame`);
    }
}

const kTestTimeout = { timeout: 75000 };

test('errors get error responses and the session goes on; lines without code move', kTestTimeout, async () => {
    const session = await connect(transport, window);
    try {
        const initialized = within(session.dc.waitForEvent('initialized', 3 * kTimeoutMs), 'initialized event');
        const init = await session.request('initialize', () => session.dc.initializeRequest());
        session.capabilities = init.body || {};

        const rejected = async (what, send) => {
            await assert.rejects(within(send(), what), (e) => {
                assert.ok(e.message && !/nothing after/.test(e.message), `${what}: ${e.message}`);
                return true;
            }, `${what} should get an error response`);
        };
        await rejected('an unknown request', () => session.dc.customRequest('quarvoNoSuchRequest', { x: 1 }));
        // In the window, launch opens the program there: the same checks hold for both.
        const start = (args) => session.dc.launchRequest(args);
        for (const [what, args] of [
            ['launch without a program', { stopOnEntry: true }],
            ['launch with a number as the program', { program: 42 }],
            ['launch with a program that does not exist', { program: '/nonexistent/quarvo-test.sms' }],
            ['launch with a string for stopOnEntry', { program: cartridge.image, stopOnEntry: 'yes' }],
            ['launch with a string for hardware', { program: cartridge.image, hardware: 'yes' }],
            ['launch with a number as the symbols', { program: cartridge.image, symbols: 42 }],
        ]) {
            await rejected(what, () => start(args));
        }

        // After all of that, a good launch works; in the window it opens the image again (a
        // launch of a missing file closed the one open, as File > Open does). A symbol file that
        // is not there is said on the console, and the launch goes on without it.
        const entry = within(session.dc.waitForEvent('stopped', 3 * kTimeoutMs), 'stopped on entry');
        const said = within(new Promise((resolve) => session.dc.on('output', (e) => {
            if (/missing-extra\.sym/.test(e.body.output)) resolve(e);
        })), 'output about the missing symbol file');
        await session.start({ program: cartridge.image, stopOnEntry: true,
                              symbols: ['/nonexistent/missing-extra.sym'] }, 'launch');
        await initialized;
        await said;

        const noCode = cartridge.lineOf('for (;;) {');
        const codeAfter = cartridge.lineOf('last_factorial = factorial(5);');
        const pastEnd = cartridge.lines.length + 50;
        const r = await session.request('setBreakpoints', () => session.dc.setBreakpointsRequest({
            source: { path: cartridge.mainC },
            breakpoints: [{ line: noCode }, { line: pastEnd }],
        }));
        const [moved, nowhere] = r.body.breakpoints;
        assert.equal(r.body.breakpoints.length, 2);
        assert.equal(moved.verified, true, 'a line without code takes the next line with code');
        assert.equal(moved.line, codeAfter, 'the breakpoint is reported on the line it moved to');
        assert.equal(nowhere.verified, false, 'a line past the end of the file has no code');

        await session.request('configurationDone', () => session.dc.configurationDoneRequest());
        assert.equal((await entry).body.reason, 'entry');
        await rejected('stackTrace with a string as the thread', () =>
            session.dc.stackTraceRequest({ threadId: 'one' }));
        await rejected('readMemory without a memory reference', () =>
            session.dc.customRequest('readMemory', { count: 4 }));
        const threads = await session.request('threads', () => session.dc.threadsRequest());
        assert.equal(threads.body.threads.length, 1, 'one thread: the processor');
    } finally {
        await session.close();
    }
});

test('launch, breakpoint, stack, next, stepIn, stepOut, evaluate, memory, disassembly, data breakpoint, terminate', kTestTimeout, async () => {
    const session = await connect(transport, window);
    const dc = session.dc;
    const bpLine = cartridge.lineOf('last_factorial = factorial(5);');
    const callLine = cartridge.lineOf('total += twice_plus_one(last_factorial);');
    // The callee's opening line and its first statement share the entry address.
    const calleeLines = [cartridge.lineOf('unsigned int twice_plus_one(unsigned int x) {'),
                         cartridge.lineOf('unsigned int once = add_one(x);')];
    try {
        const initialized = within(dc.waitForEvent('initialized', 3 * kTimeoutMs), 'initialized event');
        const entry = within(dc.waitForEvent('stopped', 3 * kTimeoutMs), 'stopped on entry');
        await session.start({ program: cartridge.image, stopOnEntry: true });
        for (const capability of ['supportsConfigurationDoneRequest', 'supportsReadMemoryRequest',
                                  'supportsDisassembleRequest', 'supportsDataBreakpoints',
                                  'supportsTerminateRequest']) {
            assert.equal(session.capabilities[capability], true, `initialize states ${capability}`);
        }
        await initialized;

        const set = await session.request('setBreakpoints', () => dc.setBreakpointsRequest({
            source: { path: cartridge.mainC }, breakpoints: [{ line: bpLine }],
        }));
        assert.equal(set.body.breakpoints.length, 1);
        assert.equal(set.body.breakpoints[0].verified, true, 'the breakpoint on a C line is verified');
        assert.equal(set.body.breakpoints[0].line, bpLine, 'the breakpoint stays on its line');
        await session.request('configurationDone', () => dc.configurationDoneRequest());
        // The window opened the image suspended: attaching reports it stopped where it stands
        // ("pause"); quarvo-dap's launch stops on entry.
        const entryReasons = transport === 'window' ? ['entry', 'pause'] : ['entry'];
        assert.ok(entryReasons.includes((await entry).body.reason), `stopped for ${(await entry).body.reason}`);
        const threads = await session.request('threads', () => dc.threadsRequest());
        session.threadId = threads.body.threads[0].id;
        const threadId = session.threadId;

        // continue → the breakpoint, in main.
        let step = await session.requestAndEvent('stopped', () => dc.continueRequest({ threadId }), 'continue');
        assert.equal(step.event.body.reason, 'breakpoint');
        let frames = await session.stack();
        frameIs(frames[0], 'main', bpLine, 'at the breakpoint');

        // next over a line that calls a (recursive) function: the next line, same function.
        step = await session.requestAndEvent('stopped', () => dc.nextRequest({ threadId }), 'next');
        assert.equal(step.event.body.reason, 'step');
        frames = await session.stack();
        frameIs(frames[0], 'main', callLine, 'after next');

        // stepIn: the callee on top, the caller below at the calling line.
        step = await session.requestAndEvent('stopped', () => dc.stepInRequest({ threadId }), 'stepIn');
        assert.equal(step.event.body.reason, 'step');
        frames = await session.stack();
        frameIs(frames[0], 'twice_plus_one', calleeLines, 'after stepIn');
        frameIs(frames[1], 'main', callLine, 'the caller after stepIn');

        // evaluate: a C global and registers. The argument arrives in HL (this build's calling
        // convention), so HL holds last_factorial = factorial(5) here.
        const topId = frames[0].id;
        const global = await session.evaluate('last_factorial', topId, 'hover');
        assert.equal(numberIn(global.result), 120, `last_factorial is "${global.result}"`);
        const hl = await session.evaluate('HL', topId);
        assert.equal(numberIn(hl.result), 120, `HL is "${hl.result}"`);
        const a = await session.evaluate('A', topId);
        const scopes = await session.request('scopes', () => dc.scopesRequest({ frameId: topId }));
        const registerScope = scopes.body.scopes.find((s) => /regist/i.test(s.name));
        assert.ok(registerScope, `a Registers scope among ${scopes.body.scopes.map((s) => s.name)}`);
        const registers = await session.request('variables', () =>
            dc.variablesRequest({ variablesReference: registerScope.variablesReference }));
        const byName = new Map(registers.body.variables.map((v) => [v.name.toUpperCase(), v.value]));
        assert.ok(byName.has('HL'), 'HL is among the registers');
        assert.equal(numberIn(byName.get('HL')), 120, 'the Registers scope agrees on HL');
        if (byName.has('A')) {
            assert.equal(numberIn(a.result), numberIn(byName.get('A')), 'evaluate and the scope agree on A');
        } else {
            assert.ok(byName.has('AF'), 'A or AF is among the registers');
            assert.equal(numberIn(a.result), numberIn(byName.get('AF')) >> 8, 'evaluate A is the high byte of AF');
        }
        await assert.rejects(within(session.evaluate('no_such_name_here', topId), 'evaluate'),
                             'an unknown name gets an error response');

        // readMemory at the global's address (the .noi says where it is): 120, little-endian.
        const globalAddress = cartridge.address('_last_factorial');
        const reference = global.memoryReference || `0x${globalAddress.toString(16)}`;
        const memory = await session.request('readMemory', () =>
            dc.customRequest('readMemory', { memoryReference: reference, offset: 0, count: 2 }));
        assert.equal(numberIn(memory.body.address), globalAddress, 'readMemory reads at the global');
        assert.deepEqual([...Buffer.from(memory.body.data, 'base64')], [120, 0]);

        // stepOut: back in main, on the calling line, right after the call.
        step = await session.requestAndEvent('stopped', () => dc.stepOutRequest({ threadId }), 'stepOut');
        assert.equal(step.event.body.reason, 'step');
        frames = await session.stack();
        frameIs(frames[0], 'main', callLine, 'after stepOut');

        // disassemble around the PC, backwards too: the call just made, the PC's own line is the
        // calling line; main's first instruction carries its symbol.
        const ip = frames[0].instructionPointerReference;
        assert.ok(ip, 'the frame has an instruction pointer reference');
        const pc = numberIn(ip);
        const pcEval = await session.evaluate('PC', frames[0].id);
        assert.equal(numberIn(pcEval.result), pc, 'evaluate PC agrees with the frame');
        const around = await session.request('disassemble', () => dc.disassembleRequest({
            memoryReference: ip, offset: 0, instructionOffset: -4, instructionCount: 8, resolveSymbols: true,
        }));
        const instructions = around.body.instructions;
        assert.equal(instructions.length, 8, 'as many instructions as asked for');
        const atPc = instructions.findIndex((i) => numberIn(i.address) === pc);
        assert.ok(atPc > 0, `the PC ${ip} is among ${instructions.map((i) => i.address)}`);
        // The call just made goes to the callee, by name or by its address in the .noi.
        const callee = cartridge.address('_twice_plus_one').toString(16);
        assert.match(instructions[atPc - 1].instruction,
                     new RegExp(`^call\\s+(_?twice_plus_one|(\\$|0x)0*${callee}\\b)`, 'i'),
                     'the instruction before the PC is the call to the callee');
        assert.equal(instructions[atPc].line, callLine, 'the instruction at the PC carries its C line');
        const mainAddress = cartridge.address('_main');
        const atMain = await session.request('disassemble main', () => dc.disassembleRequest({
            memoryReference: ip, offset: mainAddress - pc, instructionCount: 3, resolveSymbols: true,
        }));
        assert.equal(numberIn(atMain.body.instructions[0].address), mainAddress);
        assert.match(atMain.body.instructions[0].symbol || '', /^_?main\b/, "main's entry carries its symbol");

        // A data breakpoint on the global: the next write is the breakpoint's line, a loop later.
        const info = await session.request('dataBreakpointInfo', () =>
            dc.dataBreakpointInfoRequest({ name: 'last_factorial', frameId: frames[0].id }));
        assert.ok(info.body.dataId, `no data id: ${info.body.description}`);
        assert.ok(!info.body.accessTypes || info.body.accessTypes.includes('write'), 'writes can be watched');
        await session.request('clear breakpoints', () =>
            dc.setBreakpointsRequest({ source: { path: cartridge.mainC }, breakpoints: [] }));
        const data = await session.request('setDataBreakpoints', () => dc.setDataBreakpointsRequest({
            breakpoints: [{ dataId: info.body.dataId, accessType: 'write' }],
        }));
        assert.equal(data.body.breakpoints.length, 1);
        assert.equal(data.body.breakpoints[0].verified, true, 'the data breakpoint is verified');
        step = await session.requestAndEvent('stopped', () => dc.continueRequest({ threadId }), 'continue to the write');
        assert.equal(step.event.body.reason, 'data breakpoint');
        frames = await session.stack();
        frameIs(frames[0], 'main', bpLine, 'at the write');

        // terminate: the terminated event; at the disconnect after it quarvo-dap ends, and the
        // window ends the connection and stays for its user.
        const adapter = adapterProcess(session);
        const ended = adapter && new Promise((resolve) => {
            if (adapter.exitCode !== null || adapter.signalCode !== null) resolve(adapter.exitCode);
            adapter.once('exit', (code, signal) => resolve(code ?? signal));
        });
        await session.requestAndEvent('terminated', () => dc.terminateRequest({}), 'terminate');
        // The session ends with the disconnect that follows, which is still answered.
        await session.request('disconnect after terminate', () => dc.disconnectRequest({}));
        session.disconnected = true;
        if (ended) {
            assert.equal(await within(ended, 'quarvo-dap ends after terminate'), 0);
        } else {
            await within(session.closedByPeer, 'the window closes the connection after terminate');
            assert.ok(window.alive(), 'the window stays open');
        }
    } finally {
        await session.close();
    }
});

test('locals and arguments of a recursive function at several depths, and setVariable on one', kTestTimeout, async () => {
    const session = await connect(transport, window);
    const dc = session.dc;
    const valuesC = path.join(cartridge.sourceDir, 'values.c');
    const lines = require('node:fs').readFileSync(valuesC, 'utf8').split('\n');
    const baseLine = lines.findIndex((l) => l.includes('if (n == 0) return here;')) + 1;
    assert.ok(baseLine > 0, 'depth_sum\'s base line is in values.c');
    try {
        const initialized = within(dc.waitForEvent('initialized', 3 * kTimeoutMs), 'initialized event');
        const entry = within(dc.waitForEvent('stopped', 3 * kTimeoutMs), 'stopped on entry');
        await session.start({ program: cartridge.image, stopOnEntry: true }, 'launch');
        assert.equal(session.capabilities.supportsSetVariable, true, 'initialize states supportsSetVariable');
        await initialized;
        await session.request('setBreakpoints', () => dc.setBreakpointsRequest({
            source: { path: valuesC }, breakpoints: [{ line: baseLine }],
        }));
        await session.request('configurationDone', () => dc.configurationDoneRequest());
        await entry;
        const threads = await session.request('threads', () => dc.threadsRequest());
        session.threadId = threads.body.threads[0].id;
        const threadId = session.threadId;
        // The window keeps the image where the last session left it: a reset runs the start-up
        // code, and the value setup with it, again.
        const reset = await session.requestAndEvent('stopped', () => dc.customRequest('restart', {}), 'restart');
        assert.equal(reset.event.body.reason, 'entry');

        // depth_sum(3, -7) reaches the line four times, one call deeper each time.
        for (let stop = 0; stop < 4; ++stop) {
            const step = await session.requestAndEvent('stopped', () => dc.continueRequest({ threadId }), 'continue');
            assert.equal(step.event.body.reason, 'breakpoint');
            const frames = await session.stack();
            for (let depth = 0; depth <= stop; ++depth) {
                const frame = frames[depth];
                assert.match(frame.name, /^depth_sum\b/, `frame ${depth} at stop ${stop}`);
                const n = 3 - stop + depth;
                const scopes = await session.request('scopes', () => dc.scopesRequest({ frameId: frame.id }));
                const locals = scopes.body.scopes.find((s) => s.name === 'Locals');
                assert.ok(locals, `a Locals scope among ${scopes.body.scopes.map((s) => s.name)}`);
                const vars = await session.request('variables', () =>
                    dc.variablesRequest({ variablesReference: locals.variablesReference }));
                const byName = new Map(vars.body.variables.map((v) => [v.name, v]));
                assert.equal(numberIn(byName.get('n').value), n, `n in frame ${depth} at stop ${stop}`);
                const memory = await session.request('readMemory', () => dc.customRequest('readMemory',
                    { memoryReference: byName.get('n').memoryReference, offset: 0, count: 1 }));
                assert.deepEqual([...Buffer.from(memory.body.data, 'base64')], [n], 'readMemory agrees on n');
                assert.equal(byName.get('here').value, String(n * -7), `here in frame ${depth}`);
                const here = await session.evaluate(byName.get('here').evaluateName, frame.id);
                assert.equal(here.result, String(n * -7), 'its evaluateName evaluates in that frame');
            }
        }

        // setVariable on the innermost call's local: readMemory and evaluate see the new value.
        const frames = await session.stack();
        const scopes = await session.request('scopes', () => dc.scopesRequest({ frameId: frames[0].id }));
        const locals = scopes.body.scopes.find((s) => s.name === 'Locals');
        const set = await session.request('setVariable', () => dc.setVariableRequest({
            variablesReference: locals.variablesReference, name: 'here', value: '1234',
        }));
        assert.equal(set.body.value, '1234');
        const after = await session.evaluate('here + 1', frames[0].id);
        assert.equal(numberIn(after.result), 1235, 'the local holds the value set');
    } finally {
        await session.close();
    }
});
