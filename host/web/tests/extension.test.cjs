// The browser extension, loaded unpacked into Chromium: on an unmodified old page it shows
// the scene as the one-line script does (frames as kelmira render draws them), it leaves
// pages without a scene alone, its switch turns it off, and it sends nothing anywhere.
'use strict';

const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');
const { chromium } = require('playwright-core');
const support = require('./support.cjs');

test('the extension brings an unmodified old page to life, and only such pages', async (t) => {
    const folder = support.makeGallery(24, { web: false });  // the page's site has no web edition
    support.addPages(folder);
    const server = await support.serve(folder);
    const extension = path.join(support.webFiles, 'extension');
    const context = await chromium.launchPersistentContext(support.scratchFolder('profile'), {
        ...support.chromiumOptions([`--disable-extensions-except=${extension}`, `--load-extension=${extension}`]),
        headless: true,
    });
    t.after(async () => { await context.close(); await server.close(); });
    const elsewhere = [];
    context.on('request', (request) => {
        const url = new URL(request.url());
        if (url.origin !== server.origin && url.protocol !== 'chrome-extension:') elsewhere.push(request.url());
    });

    const script = 'wait 1200\nshot\nmove 320 300\npress left\nmove 320 298\nmove 300 240\nmove 300 241\nrelease left\n' +
        'wait 600\nshot\n';
    const expected = support.renderFrames(path.join(folder, 'old-page.html'), script);
    // The test's clock is set as a page's settings would be; the page itself is as it was.
    const { page } = await support.openPage(context, `${server.origin}/old-page.html`);
    const frames = await support.playEvents(page, script);
    frames.forEach((frame, i) => support.assertSameFrame(frame, expected[i], `extension-${i}`));
    const dropIn = await page.evaluate(() => document.querySelector('script[src$="/kelmira.js"]').src);
    assert.match(dropIn, /^chrome-extension:\/\/[a-p]{32}\/kelmira\.js$/);

    // A page without a scene gets nothing.
    const plain = await context.newPage();
    await plain.goto(`${server.origin}/pic001.html`);
    await plain.waitForTimeout(300);
    assert.strictEqual(await plain.evaluate(() => typeof window.Kelmira), 'undefined');

    // Switched off in its popup, it leaves the old page as it is.
    const popup = await context.newPage();
    await popup.goto(`${new URL('.', dropIn).href}popup.html`);
    const enabled = popup.locator('#enabled');
    await enabled.waitFor();
    await popup.waitForFunction(() => document.getElementById('enabled').checked);
    await enabled.uncheck();
    const off = await context.newPage();
    await off.goto(`${server.origin}/old-page.html`);
    await off.waitForTimeout(500);
    assert.strictEqual(await off.locator('embed').count(), 1);
    assert.strictEqual(await off.evaluate(() => typeof window.Kelmira), 'undefined');

    assert.deepStrictEqual(elsewhere, [], 'nothing is sent anywhere but to the page\'s own site');
});
