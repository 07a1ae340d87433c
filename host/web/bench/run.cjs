// Sets the browser's four-wall frame against the native one in one run: camera_bench of
// build/release for the native frame, bench.html in headless Chromium for the web frame
// and the canvas conversion. Run by hand after KELMIRA_WEB_TESTS=ON ./scripts/web:
//   NODE_PATH=build/web/node/node_modules node host/web/bench/run.cjs
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const support = require('../tests/support.cjs');

function nativeFrames() {
    const program = path.join(support.root, 'build/release/tests/camera/camera_bench');
    const out = path.join(support.scratchFolder('bench'), 'native.json');
    const run = childProcess.spawnSync(program, ['--benchmark_filter=FourWallFrame', `--benchmark_out=${out}`,
        '--benchmark_out_format=json', '--benchmark_repetitions=7', '--benchmark_report_aggregates_only=true'],
    { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`${program} failed: ${run.stderr}`);
    const report = JSON.parse(fs.readFileSync(out, 'utf8'));
    const median = (name) => report.benchmarks.find((b) => b.name === `${name}_median`);
    const ms = (b) => b.real_time / { ns: 1e6, us: 1e3, ms: 1 }[b.time_unit];
    return { frameMs: ms(median('FourWallFrame/atRest:0')), frameAtRestMs: ms(median('FourWallFrame/atRest:1')) };
}

(async () => {
    const native = nativeFrames();
    const server = await support.serve(path.join(support.webFiles, 'bench'));
    const browser = await support.launch();
    try {
        const page = await browser.newPage();
        await page.goto(`${server.origin}/bench.html`);
        const web = await page.waitForFunction(() => window.benchResult, null, { timeout: 120000 }).then((h) => h.jsonValue());
        if (web.error) throw new Error(web.error);
        const line = (what, a, b, goal) => console.log(`${what.padEnd(26)} ${a.toFixed(3).padStart(8)} ${b.toFixed(3).padStart(8)}` +
            `   ${(b / a).toFixed(2)}x${goal ? `  (goal <= ${goal}x)${b / a <= goal ? '' : ' MISSED'}` : ''}`);
        console.log('ms per 640 x 480 frame        native      web    web/native');
        line('four walls, moving', native.frameMs, web.frameMs, 1.5);
        line('four walls, at rest', native.frameAtRestMs, web.frameAtRestMs);
        console.log(`canvas conversion ${web.convertMs.toFixed(3)} ms + putImageData ${web.putImageDataMs.toFixed(3)} ms` +
            ` = ${web.canvasMs.toFixed(3)} ms  (goal for the conversion < 0.5 ms)${web.convertMs < 0.5 ? '' : ' MISSED'}`);
    } finally {
        await browser.close();
        await server.close();
    }
})().catch((error) => {
    console.error(error.message);
    process.exit(1);
});
