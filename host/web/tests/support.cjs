// What the web edition's browser tests share: a static server for scene folders, Debian's
// Chromium through playwright-core, scenes made by `kelmira gallery --web`, the native
// `kelmira render --events` of a script, the same script played with real mouse and key
// events on the page's manual clock, and frames compared exactly (a diff image on failure).
'use strict';

const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../../..');
const webFiles = process.env.KELMIRA_WEB || path.join(root, 'build/web');
const kelmiraProgram = process.env.KELMIRA_PROGRAM || path.join(root, 'build/release/bin/kelmira');
const outputFolder = path.join(webFiles, 'test-output');

const MimeTypes = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.json': 'application/json', '.jpg': 'image/jpeg', '.png': 'image/png', '.cfg': 'text/plain', '.txt': 'text/plain',
};

// Serves folder (and, under mounts, other folders) on a free port of 127.0.0.1. Requests
// made by scripts with fetch() are counted by path in `fetches` (the browser's own loads,
// such as of an <embed>'s source before the drop-in replaces it, are not).
async function serve(folder, mounts = {}) {
    const fetches = new Map();
    const server = http.createServer((request, response) => {
        const pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        if (request.headers['sec-fetch-dest'] === 'empty') fetches.set(pathname, (fetches.get(pathname) || 0) + 1);
        const mount = Object.keys(mounts).find((prefix) => pathname.startsWith(prefix));
        const base = mount ? mounts[mount] : folder;
        const relative = mount ? pathname.slice(mount.length) : pathname;
        let file = path.join(base, path.normalize(relative).replace(/^(\.\.[/\\])+/, ''));
        if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404, { 'content-type': 'text/plain' });
                response.end('not found');
                return;
            }
            response.writeHead(200, { 'content-type': MimeTypes[path.extname(file)] || 'application/octet-stream' });
            response.end(body);
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        fetches,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

const isRoot = process.getuid && process.getuid() === 0;

// The chromium on PATH (Debian's: /usr/bin/chromium), or KELMIRA_CHROMIUM.
function chromiumPath() {
    if (process.env.KELMIRA_CHROMIUM) return process.env.KELMIRA_CHROMIUM;
    for (const folder of (process.env.PATH || '').split(path.delimiter)) {
        const candidate = path.join(folder, 'chromium');
        if (folder && fs.existsSync(candidate)) return candidate;
    }
    throw new Error('no chromium on PATH (apt-get install chromium) and no KELMIRA_CHROMIUM');
}

// Chromium, headless; its sandbox is left on unless running as root.
function chromiumOptions(extraArgs = []) {
    return {
        executablePath: chromiumPath(),
        chromiumSandbox: !isRoot,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', ...extraArgs],
    };
}

function launch() { return chromium.launch(chromiumOptions()); }

function scratchFolder(name) { return fs.mkdtempSync(path.join(os.tmpdir(), `kelmira-${name}-`)); }

function run(program, args, options = {}) {
    const result = childProcess.spawnSync(program, args, { encoding: 'utf8', ...options });
    if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed (${result.status}): ${result.stderr}`);
    return result;
}

// A gallery of count synthetic pictures, with the web edition in it unless asked otherwise.
function makeGallery(count, { title = 'Test gallery', web = true } = {}) {
    const folder = scratchFolder('gallery');
    const withWeb = web ? ['--web', '--web-files', webFiles] : [];
    run(kelmiraProgram, ['gallery', '--synthetic', String(count), '--out', folder, '--title', title, ...withWeb]);
    return folder;
}

// Copies the test pages (host/web/tests/pages) into a scene folder.
function addPages(folder) {
    const pages = path.join(__dirname, 'pages');
    for (const name of fs.readdirSync(pages)) fs.copyFileSync(path.join(pages, name), path.join(folder, name));
}

// The events file as `kelmira render` reads it: one command a line, '#' starts a comment.
function parseEvents(text) {
    return text.split('\n').map((line) => line.replace(/#.*/, '').trim().split(/\s+/)).filter((w) => w[0] !== '');
}

// The frames `kelmira render --events` writes for page (its `shot` pictures, in order),
// with any further options of render.
function renderFrames(page, eventsText, options = []) {
    const folder = scratchFolder('render');
    const names = [];
    const script = parseEvents(eventsText).map((words) => {
        if (words[0] !== 'shot') return words.join(' ');
        names.push(path.join(folder, `shot${names.length}.png`));
        return `shot ${names[names.length - 1]}`;
    }).join('\n');
    fs.writeFileSync(path.join(folder, 'events.txt'), script + '\n');
    run(kelmiraProgram, ['render', page, '--out', path.join(folder, 'last.png'), '--events', path.join(folder, 'events.txt'),
        ...options]);
    return names.map(readPng);
}

const PlaywrightKeys = { ESCAPE: 'Escape', LEFT: 'ArrowLeft', RIGHT: 'ArrowRight', UP: 'ArrowUp', DOWN: 'ArrowDown',
    RETURN: 'Enter', SPACE: 'Space' };
function playwrightKey(name) {
    const key = name.toUpperCase();
    if (PlaywrightKeys[key]) return PlaywrightKeys[key];
    if (/^F([1-9]|1[0-2])$/.test(key)) return key;
    return /^[A-Z]$/.test(key) ? `Key${key}` : `Digit${key}`;
}

// Waits until the page has handled every input event sent so far: input is dispatched
// before the animation frame that follows it.
function inputHandled(page) {
    return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
}

// Plays an events script on viewer `index` of the page with the real mouse and keyboard
// (coordinates in its canvas) and the page's manual clock; returns the `shot` frames.
async function playEvents(page, eventsText, index = 0) {
    const canvas = page.locator('canvas').nth(index);
    const box = await canvas.boundingBox();
    const at = (x, y) => [box.x + Number(x) + 0.5, box.y + Number(y) + 0.5];
    const frames = [];
    for (const [command, ...args] of parseEvents(eventsText)) {
        if (command === 'wait') await page.evaluate((ms) => Kelmira.clock.advance(ms), Number(args[0]));
        else if (command === 'move') await page.mouse.move(...at(args[0], args[1]));
        else if (command === 'press') await page.mouse.down({ button: args[0] });
        else if (command === 'release') await page.mouse.up({ button: args[0] });
        else if (command === 'dblclick') await page.mouse.dblclick(...at(args[0], args[1]));
        else if (command === 'key') {
            if (args[1] === 'ctrl') await page.keyboard.down('Control');
            await page.keyboard.press(playwrightKey(args[0]));
            if (args[1] === 'ctrl') await page.keyboard.up('Control');
        } else if (command === 'shot') {
            frames.push(await canvasFrame(page, index));
            continue;
        } else throw new Error(`unknown event ${command}`);
        await inputHandled(page);
    }
    return frames;
}

// Viewer `index`'s canvas as { width, height, rgb }, after it has shown the latest frame.
async function canvasFrame(page, index = 0) {
    const { width, height, data } = await page.evaluate((i) => {
        const player = Kelmira.players[i];
        player.present();
        const pixels = player.canvas.getContext('2d').getImageData(0, 0, player.width, player.height).data;
        let text = '';
        for (let k = 0; k < pixels.length; k += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(k, k + 0x8000));
        return { width: player.width, height: player.height, data: btoa(text) };
    }, index);
    const rgba = Buffer.from(data, 'base64');
    const rgb = Buffer.alloc(width * height * 3);
    for (let p = 0; p < width * height; ++p) {
        assert.strictEqual(rgba[p * 4 + 3], 255, 'every canvas pixel is opaque');
        rgba.copy(rgb, p * 3, p * 4, p * 4 + 3);
    }
    return { width, height, rgb };
}

// Asserts two frames are identical; on failure writes both and a diff image (differing
// pixels red over a dimmed expected frame) into build/web/test-output.
function assertSameFrame(actual, expected, name) {
    assert.strictEqual(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, `${name}: size`);
    let differing = 0;
    const diff = Buffer.alloc(expected.rgb.length);
    for (let i = 0; i < expected.rgb.length; i += 3) {
        const same = actual.rgb[i] === expected.rgb[i] && actual.rgb[i + 1] === expected.rgb[i + 1] &&
            actual.rgb[i + 2] === expected.rgb[i + 2];
        differing += same ? 0 : 1;
        if (same) for (let c = 0; c < 3; ++c) diff[i + c] = expected.rgb[i + c] >> 2;
        else diff[i] = 255;
    }
    if (differing === 0) return;
    fs.mkdirSync(outputFolder, { recursive: true });
    const stem = path.join(outputFolder, name.replace(/[^A-Za-z0-9_-]+/g, '-'));
    writePng(`${stem}-web.png`, actual);
    writePng(`${stem}-native.png`, expected);
    writePng(`${stem}-diff.png`, { ...expected, rgb: diff });
    assert.fail(`${name}: ${differing} pixels differ from kelmira render; see ${stem}-diff.png`);
}

// PNG files of 8-bit RGB, as the project writes them.
function readPng(file) {
    const bytes = fs.readFileSync(file);
    assert.ok(bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])), `${file} is a PNG`);
    let width = 0, height = 0;
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.deepStrictEqual([body[8], body[9], body[12]], [8, 2, 0], `${file}: 8-bit RGB, not interlaced`);
        } else if (type === 'IDAT') data.push(body);
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * 3, rgb = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= 3 ? rgb[y * stride + x - 3] : 0, b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
            const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
            const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
            rgb[y * stride + x] = (line[x] + predictor) & 255;
        }
    }
    return { width, height, rgb };
}

function paeth(a, b, c) {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function writePng(file, { width, height, rgb }) {
    const rows = Buffer.alloc((width * 3 + 1) * height);
    for (let y = 0; y < height; ++y) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);
    const chunk = (type, body) => {
        const length = Buffer.alloc(4), crc = Buffer.alloc(4);
        length.writeUInt32BE(body.length);
        crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), body])));
        return Buffer.concat([length, Buffer.from(type, 'latin1'), body, crc]);
    };
    fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
}

function crc32(bytes) {
    let crc = ~0;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}

// Opens url with the page set up as the tests need it: settings given before the drop-in
// starts, and console lines and opened windows recorded.
async function openPage(context, url, settings = { clock: 'manual' }) {
    const page = await context.newPage();
    const log = [];
    page.on('console', (message) => log.push(message.text()));
    page.on('pageerror', (error) => log.push(`page error: ${error.message}`));
    await page.addInitScript((given) => { window.KelmiraConfig = given; }, settings);
    await page.goto(url);
    await page.waitForFunction(() => window.Kelmira && Kelmira.players.length > 0);
    await page.evaluate(() => Promise.all(Kelmira.players.map((p) => p.started)));
    return { page, log };
}

module.exports = {
    root, webFiles, kelmiraProgram, serve, launch, chromiumOptions, scratchFolder, makeGallery, addPages, renderFrames,
    playEvents, canvasFrame, assertSameFrame, readPng, openPage, inputHandled,
};
