// Times the benchmark module's work in the browser; the result goes into the page and
// into window.benchResult (milliseconds per frame or per conversion, best of the rounds).
'use strict';

(async function () {
    const Rounds = 7;
    const module = await createWebBench();
    const context = document.querySelector('canvas').getContext('2d');

    // Best time per call of work(), over rounds of calls running at least 200 ms each.
    function best(work) {
        let calls = 1;
        for (let start = performance.now(); performance.now() - start < 200; calls *= 2) for (let i = 0; i < calls; ++i) work();
        let fastest = Infinity;
        for (let round = 0; round < Rounds; ++round) {
            const start = performance.now();
            for (let i = 0; i < calls; ++i) work();
            fastest = Math.min(fastest, (performance.now() - start) / calls);
        }
        return fastest;
    }

    const result = {};
    for (const [name, atRest] of [['frameMs', 0], ['frameAtRestMs', 1]]) {
        if (!module._bench_frames(1, atRest)) throw new Error('the four-wall frame did not cover the view');
        result[name] = best(() => module._bench_frames(1, atRest));
    }
    module._bench_frames(1, 0);
    if (!module._bench_show_frame()) throw new Error('the frame cannot be shown');
    result.convertMs = best(() => module._bench_convert());
    const pointer = module._bench_convert() >>> 0;
    result.putImageDataMs = best(() => {
        const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, 640 * 480 * 4);
        context.putImageData(new ImageData(pixels, 640, 480), 0, 0);
    });
    result.canvasMs = result.convertMs + result.putImageDataMs;
    document.getElementById('result').textContent = JSON.stringify(result, null, 2);
    window.benchResult = result;
})().catch((error) => {
    document.getElementById('result').textContent = `failed: ${error.message}`;
    window.benchResult = { error: error.message };
});
