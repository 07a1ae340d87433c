// Viewpoints in the page's address: a shared link opens each viewer where it was shared,
// as `kelmira render --at` draws it, the address follows the views without adding to the
// history or replacing it more than twice a second, a link within the page moves the
// viewers, and pages with fragments of their own, or that say no, keep their address.
'use strict';

const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');
const support = require('./support.cjs');

const settleAndShoot = 'wait 1200\nshot\n';

// The address's fragment, once it is the expected one (or after 3 s, whatever it is).
async function hashBecomes(page, expected) {
    await page.waitForFunction((wanted) => location.hash === wanted, expected, { timeout: 3000 }).catch(() => {});
    return page.evaluate(() => location.hash);
}

async function pressKeys(page, keys, index = 0) {
    await page.locator('canvas').nth(index).focus();
    for (const key of keys) await page.keyboard.press(key);
    await support.inputHandled(page);
}

test('a shared link opens the scene where it was shared, and the address follows the view', async (t) => {
    const folder = support.makeGallery(24);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const page = path.join(folder, 'index.html');

    const { page: shared } = await support.openPage(browser, `${server.origin}/index.html#kelmira=0,10,0,90,0`);
    const historyLength = await shared.evaluate(() => history.length);
    const [first] = await support.playEvents(shared, settleAndShoot);
    support.assertSameFrame(first, support.renderFrames(page, settleAndShoot, ['--at', '0,10,0,90,0'])[0], 'shared');
    // Untouched, the view leaves the address as it was.
    assert.strictEqual(await shared.evaluate(() => location.hash), '#kelmira=0,10,0,90,0');

    // A step ahead (to the left of the start: x falls) and a turn.
    const walk = 'key UP\nkey LEFT\nwait 1200\nshot\n';
    await shared.locator('canvas').focus();
    const [walked] = await support.playEvents(shared, walk);
    support.assertSameFrame(walked, support.renderFrames(page, `wait 1200\n${walk}`, ['--at', '0,10,0,90,0'])[0], 'walked');
    assert.strictEqual(await hashBecomes(shared, '#kelmira=-10,10,0,93,0'), '#kelmira=-10,10,0,93,0');
    assert.strictEqual(await shared.evaluate(() => history.length), historyLength, 'no history entry added');

    // The address as it now is, opened anew, is where the view was.
    const { page: again } = await support.openPage(browser, shared.url());
    const [reopened] = await support.playEvents(again, settleAndShoot);
    support.assertSameFrame(reopened, walked, 'reopened');
});

test('each viewer of a page has its viewpoint by its place among them; an empty one keeps the start', async (t) => {
    const folder = support.makeGallery(24);
    support.addPages(folder);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const { page } = await support.openPage(browser, `${server.origin}/two-viewers.html#kelmira=;0,10,0,90,0`);
    await support.playEvents(page, 'wait 1200');
    support.assertSameFrame(await support.canvasFrame(page, 0),
        support.renderFrames(path.join(folder, 'first-viewer.html'), settleAndShoot)[0], 'first at the start');
    support.assertSameFrame(await support.canvasFrame(page, 1),
        support.renderFrames(path.join(folder, 'second-viewer.html'), settleAndShoot, ['--at', '0,10,0,90,0'])[0],
        'second at its viewpoint');
    await pressKeys(page, ['ArrowLeft'], 0);
    assert.strictEqual(await hashBecomes(page, '#kelmira=0,0,0,3,0;0,10,0,90,0'), '#kelmira=0,0,0,3,0;0,10,0,90,0');
});

test('the address is replaced at most twice a second while the view moves, ending where it stopped', async (t) => {
    const server = await support.serve(support.makeGallery(24));
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const context = await browser.newContext();
    await context.addInitScript(() => {
        window.replacedAddresses = 0;
        const replace = history.replaceState.bind(history);
        history.replaceState = (...args) => { ++window.replacedAddresses; return replace(...args); };
    });
    const { page } = await support.openPage(context, `${server.origin}/index.html`);
    const started = Date.now();
    for (let turn = 0; turn < 20; ++turn) {
        await pressKeys(page, ['ArrowLeft']);
        await page.waitForTimeout(50);
    }
    const elapsedMs = Date.now() - started;
    assert.strictEqual(await hashBecomes(page, '#kelmira=0,0,0,60,0'), '#kelmira=0,0,0,60,0');
    const replaced = await page.evaluate(() => window.replacedAddresses);
    assert.ok(replaced >= 2 && replaced <= Math.ceil(elapsedMs / 500) + 1, `${replaced} replacements in ${elapsedMs} ms`);
});

test('a link within the page moves the viewer there', async (t) => {
    const folder = support.makeGallery(24);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const { page } = await support.openPage(browser, `${server.origin}/index.html`);
    await support.playEvents(page, 'wait 1200');
    await page.evaluate(() => { location.hash = '#kelmira=0,10,0,-90,4'; });
    await page.waitForFunction(() => Kelmira.players[0].viewpoint === '0,10,0,-90,4');
    const [moved] = await support.playEvents(page, settleAndShoot);
    support.assertSameFrame(moved, support.renderFrames(path.join(folder, 'index.html'), settleAndShoot,
        ['--at', '0,10,0,-90,4'])[0], 'moved');
});

test('a fragment of the page\'s own, a page that says no, and a fragment that is no viewpoint', async (t) => {
    const folder = support.makeGallery(24);
    const server = await support.serve(folder);
    const browser = await support.launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const start = support.renderFrames(path.join(folder, 'index.html'), settleAndShoot)[0];
    const cases = [
        { address: '/index.html#pictures', settings: { clock: 'manual' }, after: '#pictures' },
        { address: '/index.html#kelmira=0,10,0,90,0', settings: { clock: 'manual', viewpointInUrl: false },
            after: '#kelmira=0,10,0,90,0' },
        { address: '/index.html#kelmira=0,10,0,ninety,0', settings: { clock: 'manual' }, after: '#kelmira=0,0,0,3,0',
            warning: '"0,10,0,ninety,0" in the page\'s address is no viewpoint' },
    ];
    for (const c of cases) {
        const { page, log } = await support.openPage(browser, server.origin + c.address, c.settings);
        const [frame] = await support.playEvents(page, settleAndShoot);
        support.assertSameFrame(frame, start, `${c.address}: the scene's start`);
        await pressKeys(page, ['ArrowLeft']);
        await page.waitForTimeout(800);
        assert.strictEqual(await page.evaluate(() => location.hash), c.after, c.address);
        if (c.warning) assert.ok(log.some((line) => line.includes(c.warning)), log.join('\n'));
        await page.close();
    }
});
