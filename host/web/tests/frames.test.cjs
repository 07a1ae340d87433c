// Frames of the web edition against `kelmira render --events` of the same scene and
// events, built from the same tree: real mouse and key events in headless Chromium on the
// page's manual clock, every frame compared exactly.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support.cjs');

const events = (name) => fs.readFileSync(path.join(__dirname, 'events', name), 'utf8');

test('the bundled gallery walks, turns and tilts as kelmira render draws it', async (t) => {
    const folder = support.makeGallery(24, { title: 'Kelmira example gallery' });
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const script = events('gallery.txt');
    const expected = support.renderFrames(path.join(folder, 'index.html'), script);
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`);
    const frames = await support.playEvents(page, script);
    assert.strictEqual(frames.length, expected.length);
    frames.forEach((frame, i) => support.assertSameFrame(frame, expected[i], `gallery-${i}`));
});

test('two viewers on one page run apart, each drawing what kelmira render draws for it alone', async (t) => {
    const folder = support.makeGallery(24);
    support.addPages(folder);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const walk = 'move 200 150\npress left\nmove 200 148\nmove 210 120\nmove 210 121\nrelease left\n';
    const first = support.renderFrames(path.join(folder, 'first-viewer.html'), 'wait 1200\nshot\nwait 600\nshot\n');
    const second = support.renderFrames(path.join(folder, 'second-viewer.html'),
        `wait 1200\nshot\n${walk}wait 600\nshot\n`);

    const { page } = await support.openPage(browser, `${server.origin}/two-viewers.html`);
    assert.strictEqual(await page.locator('canvas').count(), 2);
    await support.playEvents(page, 'wait 1200');
    const before = [await support.canvasFrame(page, 0), await support.canvasFrame(page, 1)];
    await support.playEvents(page, walk, 1);  // the second viewer only
    await support.playEvents(page, 'wait 600');
    const after = [await support.canvasFrame(page, 0), await support.canvasFrame(page, 1)];
    support.assertSameFrame(before[0], first[0], 'first-viewer-0');
    support.assertSameFrame(after[0], first[1], 'first-viewer-1');
    support.assertSameFrame(before[1], second[0], 'second-viewer-0');
    support.assertSameFrame(after[1], second[1], 'second-viewer-1');

    // One compile of the module, one fetch of each file for both viewers.
    for (const file of ['/kelmira-module.wasm', '/gallery.cfg', '/room1-1.txt', '/pic003.jpg'])
        assert.strictEqual(server.fetches.get(file), 1, file);
});

test('the enhanced picture, asked for in the settings and turned by the P key, draws as kelmira render does', async (t) => {
    const folder = support.makeGallery(24);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    // Moving and at rest in the enhanced picture, turned to the faithful one by the key and
    // back; a click first gives the viewer the keyboard.
    const script = 'wait 300\nshot\nmove 320 240\npress left\nrelease left\nkey LEFT\nkey UP\nshot\nwait 1200\nshot\n' +
        'key P\nshot\nkey P\nwait 1200\nshot\n';
    const expected = support.renderFrames(path.join(folder, 'index.html'), script, ['--picture', 'enhanced']);
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`,
        { clock: 'manual', picture: 'enhanced' });
    const frames = await support.playEvents(page, script);
    assert.strictEqual(frames.length, expected.length);
    frames.forEach((frame, i) => support.assertSameFrame(frame, expected[i], `enhanced-${i}`));
    assert.deepStrictEqual(log.filter((line) => /picture/.test(line)), []);

    // A name the drop-in does not know is said in the console, and the faithful picture drawn.
    const faithful = support.renderFrames(path.join(folder, 'index.html'), 'wait 300\nshot\n');
    const other = await support.openPage(browser, `${server.origin}/index.html`, { clock: 'manual', picture: 'Enhanced' });
    const [first] = await support.playEvents(other.page, 'wait 300\nshot\n');
    support.assertSameFrame(first, faithful[0], 'unknown-picture');
    assert.ok(other.log.some((line) => line.includes('unknown picture "Enhanced"; using \'faithful\'')), other.log.join('\n'));
});
