// The drop-in on a page: links under the URL policy (hostile ones never run), the real
// clock's double click, fetches that fail, viewers that come and go with their elements,
// keys that do not scroll the page, the link cursor and the message box overlay.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support.cjs');

// Where pictures 3, 4 and 6 of the 24-picture gallery are in its first view (the link
// cursor is checked at each, so a changed layout fails loudly rather than testing nothing).
const Picture3 = [45, 240], Picture4 = [590, 240], Picture6 = [505, 240], Wall = [320, 200];

// A gallery whose pictures 3 and 4 link to a javascript: URL and to another origin.
function hostileGallery(otherOrigin) {
    const folder = support.makeGallery(24);
    for (const name of fs.readdirSync(folder).filter((n) => /^room\d+-\d+\.txt$/.test(n))) {
        const file = path.join(folder, name);
        fs.writeFileSync(file, fs.readFileSync(file, 'utf8')
            .replace(/ object pic003 /g, ' object javascript:alert(1)// ')
            .replace(/ object pic004 /g, ` object ${otherOrigin}/away `));
    }
    return folder;
}

async function cursorAt(page, [x, y]) {
    const box = await page.locator('canvas').boundingBox();
    await page.mouse.move(box.x + x + 0.5, box.y + y + 0.5);
    await support.inputHandled(page);
    return page.evaluate(() => Kelmira.players[0].canvas.style.cursor);
}

// Double-clicks a picture; returns the URL of the window it opened, or null.
async function doubleClick(context, page, at) {
    assert.strictEqual(await cursorAt(page, at), 'pointer', `a link at ${at}`);
    const opened = context.waitForEvent('page', { timeout: 700 }).catch(() => null);
    const box = await page.locator('canvas').boundingBox();
    await page.mouse.dblclick(box.x + at[0] + 0.5, box.y + at[1] + 0.5);
    const popup = await opened;
    if (!popup) return null;
    await popup.waitForLoadState();
    assert.strictEqual(await popup.evaluate(() => window.opener), null, 'the opened page has no opener');
    const url = popup.url();
    await popup.close();
    return url;
}

test('links open under the URL policy, and hostile ones never run', async (t) => {
    const elsewhere = await support.serve(support.scratchFolder('elsewhere'));  // another origin
    const otherOrigin = elsewhere.origin.replace('127.0.0.1', 'localhost');
    const server = await support.serve(hostileGallery(otherOrigin));
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); await elsewhere.close(); });
    const cases = [
        { urlPolicy: undefined, opens: { 3: null, 4: null, 6: `${server.origin}/pic006.html` } },
        { urlPolicy: 'any-http', opens: { 3: null, 4: `${otherOrigin}/away.html`, 6: `${server.origin}/pic006.html` } },
        { urlPolicy: 'none', opens: { 3: null, 4: null, 6: null } },
    ];
    for (const { urlPolicy, opens } of cases) {
        const context = await browser.newContext();
        const dialogs = [];
        context.on('page', (page) => page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); }));
        const { page, log } = await support.openPage(context, `${server.origin}/index.html`,
            urlPolicy ? { clock: 'manual', urlPolicy } : { clock: 'manual' });
        page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
        await support.playEvents(page, 'wait 1200');
        const opened = {
            3: await doubleClick(context, page, Picture3),
            4: await doubleClick(context, page, Picture4),
            6: await doubleClick(context, page, Picture6),
        };
        assert.deepStrictEqual(opened, opens, `policy ${urlPolicy}`);
        assert.deepStrictEqual(dialogs, [], 'no script of a link ran');
        assert.strictEqual(page.url(), `${server.origin}/index.html`, 'the page itself stayed');
        assert.ok(log.some((line) => line.includes('not opening "javascript:alert(1)//.html"')), log.join('\n'));
        await context.close();
    }
});

test('on the real clock a double click within 500 ms opens the page, a slower one does not', async (t) => {
    const folder = support.makeGallery(24);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const context = await browser.newContext();
    const { page } = await support.openPage(context, `${server.origin}/index.html`, {});
    await page.evaluate(() => Kelmira.players[0].settle());
    // The first frame is drawn on a timer of the page's own clock.
    await page.waitForFunction(() => Kelmira.players[0].canvas.style.cursor === 'default');
    await page.waitForTimeout(700);
    assert.strictEqual(await cursorAt(page, Picture6), 'pointer');
    const box = await page.locator('canvas').boundingBox();
    const [x, y] = [box.x + Picture6[0] + 0.5, box.y + Picture6[1] + 0.5];
    let popups = 0;
    context.on('page', () => ++popups);
    await page.mouse.click(x, y);
    await page.waitForTimeout(700);
    await page.mouse.click(x, y);
    await page.waitForTimeout(500);
    assert.strictEqual(popups, 0, 'two clicks 700 ms apart are no double click');
    const opened = context.waitForEvent('page');
    await page.mouse.dblclick(x, y);
    const popup = await opened;
    await popup.waitForLoadState();
    assert.strictEqual(popup.url(), `${server.origin}/pic006.html`);
    assert.strictEqual(await popup.evaluate(() => window.opener), null);
});

test('a missing texture and one that is no http file leave their pictures out, and the page says why', async (t) => {
    const folder = support.makeGallery(24);
    fs.unlinkSync(path.join(folder, 'pic005.jpg'));
    for (const name of fs.readdirSync(folder).filter((n) => /^room\d+-\d+\.txt$/.test(n))) {
        const file = path.join(folder, name);
        fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(/texture pic006\.jpg/g, 'texture file:///etc/hostname'));
    }
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const expected = support.renderFrames(path.join(folder, 'index.html'), 'wait 1200\nshot\n');
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`);
    const [frame] = await support.playEvents(page, 'wait 1200\nshot\n');
    support.assertSameFrame(frame, expected[0], 'missing-texture');
    const missing = `cannot fetch ${server.origin}/pic005.jpg: HTTP 404 Not Found`;
    const local = 'cannot fetch file:///etc/hostname: only http and https URLs are fetched';
    assert.ok(log.some((line) => line.includes(missing)), log.join('\n'));
    assert.ok(log.some((line) => line.includes(local)), log.join('\n'));
    const shown = await page.locator('.kelmira-status').innerText();
    assert.ok(shown.includes(missing) && shown.includes(local), shown);
});

test('a viewer ends when its element leaves the page, and one starts for an embed added later', async (t) => {
    const folder = support.makeGallery(3);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`);
    // Gone while its files are still on their way (the manual clock has not handed any over).
    await page.evaluate(() => document.querySelector('.kelmira-viewer').remove());
    assert.strictEqual(await page.evaluate(() => Kelmira.players.length), 0);
    await page.evaluate(() => {
        const embed = document.createElement('embed');
        embed.setAttribute('src', 'gallery.cfg');
        embed.setAttribute('width', '200');
        embed.setAttribute('height', '150');
        document.body.appendChild(embed);
    });
    await page.waitForFunction(() => Kelmira.players.length === 1 && document.querySelector('embed') === null);
    await page.evaluate(() => Kelmira.players[0].started);
    await support.playEvents(page, 'wait 1200');
    const frame = await support.canvasFrame(page);
    assert.strictEqual(`${frame.width}x${frame.height}`, '200x150');
    assert.ok(new Set(frame.rgb).size > 16, 'the scene is drawn');
    assert.deepStrictEqual(log.filter((line) => /error/i.test(line)), []);

    // One whose scene is not there says so over its canvas.
    await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<embed src="nowhere.CFG" width=50 height=40>'));
    await page.waitForFunction(() => Kelmira.players.length === 2);
    await page.evaluate(() => Kelmira.players[1].started);
    assert.strictEqual(await page.locator('.kelmira-status').last().innerText(),
        `cannot fetch ${server.origin}/nowhere.CFG: HTTP 404 Not Found`);
});

test('keys reach the viewer without scrolling the page; the cursor shows links', async (t) => {
    const folder = support.makeGallery(24);
    fs.appendFileSync(path.join(folder, 'index.html'), '<div style="height:5000px"></div>\n');
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const { page } = await support.openPage(browser, `${server.origin}/index.html`);
    await support.playEvents(page, 'wait 1200');
    assert.strictEqual(await cursorAt(page, Picture6), 'pointer');
    assert.strictEqual(await cursorAt(page, Wall), 'default');
    const before = await support.canvasFrame(page);
    await page.locator('canvas').focus();
    for (const key of ['ArrowUp', 'ArrowUp', 'Space', 'PageDown', 'ArrowDown']) await page.keyboard.press(key);
    await support.inputHandled(page);
    assert.strictEqual(await page.evaluate(() => window.scrollY), 0);
    assert.notDeepStrictEqual((await support.canvasFrame(page)).rgb, before.rgb, 'the view moved');
    // Escape closes the viewer, as it always did; the page says so.
    await page.keyboard.press('Escape');
    await support.playEvents(page, 'wait 10');
    assert.strictEqual(await page.locator('.kelmira-status').innerText(), 'the viewer was closed');
});

test('message boxes show over the canvas without stopping the viewer', async (t) => {
    const folder = support.makeGallery(3);
    // Room for one of the five entries: the other four registrations fail with a box each.
    const scene = path.join(folder, 'gallery.cfg');
    fs.writeFileSync(scene, fs.readFileSync(scene, 'utf8').replace(/objectstotal \d+/, 'objectstotal 1'));
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const { page, log } = await support.openPage(browser, `${server.origin}/index.html`);
    await support.playEvents(page, 'wait 1200');
    const box = page.locator('.kelmira-message');
    assert.strictEqual(await box.isVisible(), true);
    assert.strictEqual(await box.locator('b').innerText(), 'ERROR (4 times)');
    assert.strictEqual(await box.locator('div').innerText(),
        'Object registation error: ObjectsTotal too small or out of memory');
    assert.ok(log.some((line) => line.includes('ERROR: Object registation error')), log.join('\n'));
    // Meanwhile the mouse still walks, also where the box is.
    const before = await support.canvasFrame(page);
    await support.playEvents(page, 'move 320 440\npress left\nmove 320 438\nmove 320 400\nrelease left\nwait 100');
    assert.notDeepStrictEqual((await support.canvasFrame(page)).rgb, before.rgb, 'a drag under the box walked');
    await box.locator('button').click();
    assert.strictEqual(await box.isVisible(), false);
});

test('the base URL setting resolves the scene\'s files and links elsewhere on the site', async (t) => {
    const folder = support.makeGallery(24);
    const page = support.scratchFolder('page');
    fs.writeFileSync(path.join(page, 'index.html'), '<embed src="gallery.cfg" width=640 height=480>' +
        '<script src="scenes/kelmira.js"></script>');
    const server = await support.serve(page, { '/scenes/': folder });
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const expected = support.renderFrames(path.join(folder, 'index.html'), 'wait 1200\nshot\n');
    const context = await browser.newContext();
    const { page: viewer } = await support.openPage(context, `${server.origin}/index.html`,
        { clock: 'manual', baseUrl: `${server.origin}/scenes/` });
    const [frame] = await support.playEvents(viewer, 'wait 1200\nshot\n');
    support.assertSameFrame(frame, expected[0], 'base-url');
    assert.strictEqual(await doubleClick(context, viewer, Picture6), `${server.origin}/scenes/pic006.html`);
});
