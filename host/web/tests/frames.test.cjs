// Frames of the web edition against `kelmira render --events` of the same scene and
// events, built from the same tree: real mouse and key events in headless Chromium on the
// page's manual clock, every frame compared exactly.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support.cjs');

const events = (name) => fs.readFileSync(path.join(__dirname, 'events', name), 'utf8');

test('the bundled gallery walks, turns and tilts as kelmira render draws it', async (t) => {
    const folder = support.makeGallery(24, 'Kelmira example gallery');
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const script = events('gallery.txt');
    const expected = support.renderFrames(path.join(folder, 'index.html'), script);
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`);
    const frames = await support.playEvents(page, script);
    require('node:assert').strictEqual(frames.length, expected.length);
    frames.forEach((frame, i) => support.assertSameFrame(frame, expected[i], `gallery-${i}`));
});
