// kelmira.js, the drop-in: puts a live Kelmira viewer in place of every <embed> or
// <object> of a .cfg scene on the page, now and as the page changes. One script line does
// it: <script src="kelmira.js"></script>. The viewer is the plug-in module compiled to
// WebAssembly (kelmira-module.js and kelmira-module.wasm beside this file), compiled once
// and instantiated once per embed; this script plays the browser around it: files by
// fetch(), the mouse and keys, the canvas, message boxes, links and the clock.
//
// Settings, read once when this script starts, from window.KelmiraConfig:
//   urlPolicy  which links may open: 'same-origin' (the default: pages of this page's
//              origin), 'any-http' (any http or https page) or 'none'
//   baseUrl    what the scene's file names and links are resolved against (default: the page)
//   filesUrl   where kelmira-module.js and .wasm are (default: beside this script)
//   clock      'real' (the default) or 'manual': time stands still until
//              Kelmira.clock.advance(ms) moves it, and fetched files are handed over only
//              then, as `kelmira render` does, so that tests get the same frames
//   viewpointInUrl  true (the default): each viewer's viewpoint lives in the page's address,
//              #kelmira=X,Y,Z,HEADING,TILT, one per viewer in the order they were found,
//              separated by ';' (an empty one: where the scene starts); a viewer starts
//              at its own, and the address follows the views as they move (replaced, not
//              added to the history, at most twice a second). A page whose address has a
//              fragment of its own keeps it. false: the address is neither read nor changed.
//   picture    'faithful' (the default: as the plug-in always drew) or 'enhanced' (nothing
//              in front hidden, textures true to perspective and filtered, finer at rest);
//              the P key turns a viewer from one to the other
(function () {
    'use strict';
    if (window.Kelmira) return;  // already on the page (the page's own copy and the extension's)

    const MimeType = 'application/x-kelmira';
    const DefaultWidth = 640, DefaultHeight = 480, LargestSide = 4096;
    const LargestFileBytes = 256 * 1024 * 1024;
    const LongestFileName = 255;
    const Policies = ['same-origin', 'any-http', 'none'];
    const Pictures = ['faithful', 'enhanced'];
    const FragmentPrefix = '#kelmira=';
    const FragmentIntervalMs = 500;  // browsers refuse pages that replace their address too often
    // Virtual-key codes of the keys the viewer can be given.
    const NamedKeys = {
        Enter: 13, Shift: 16, Control: 17, Escape: 27, ' ': 32,
        ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
    };
    // Keys that would scroll the page while the viewer has the focus.
    const ScrollingKeys = new Set([' ', 'ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'PageUp', 'PageDown',
        'Home', 'End']);

    const settings = readSettings(window.KelmiraConfig || {});
    const clock = settings.clock === 'manual' ? manualClock() : realClock();
    const players = [];
    let nextIndex = 0;
    const fetched = new Map();  // absolute URL -> promise of its bytes, shared by the page's viewers
    let module = null;          // promise of { factory, wasm }
    const viewpoints = addressViewpoints();

    function readSettings(given) {
        const script = document.currentScript;
        const chosen = {
            urlPolicy: given.urlPolicy === undefined ? 'same-origin' : given.urlPolicy,
            baseUrl: given.baseUrl || document.baseURI,
            filesUrl: given.filesUrl || (script && script.src ? new URL('.', script.src).href : document.baseURI),
            clock: given.clock || 'real',
            viewpointInUrl: given.viewpointInUrl !== false,
            picture: given.picture === undefined ? 'faithful' : given.picture,
        };
        if (!Policies.includes(chosen.urlPolicy)) {
            console.warn(`Kelmira: unknown urlPolicy ${JSON.stringify(chosen.urlPolicy)}; using 'none'`);
            chosen.urlPolicy = 'none';
        }
        if (!Pictures.includes(chosen.picture)) {
            console.warn(`Kelmira: unknown picture ${JSON.stringify(chosen.picture)}; using 'faithful'`);
            chosen.picture = 'faithful';
        }
        return Object.freeze(chosen);
    }

    // The real clock: milliseconds since the script started; one setTimeout per viewer.
    function realClock() {
        const origin = performance.now();
        return {
            manual: false,
            now: () => Math.floor(performance.now() - origin),
        };
    }

    // The test clock: moves only when advance() is called, and then as `kelmira render`
    // moves its clock: files handed over, messages run, to each timer in turn.
    function manualClock() {
        let time = 0;
        return {
            manual: true,
            now: () => time,
            async advance(durationMs) {
                const end = time + durationMs;
                for (;;) {
                    await settleAll();
                    const due = nextDue();
                    if (due < 0 || due > end) break;
                    time = Math.max(time, due);
                }
                time = end;
                await settleAll();
            },
        };
        async function settleAll() {
            for (const player of players.slice()) await player.settle();
            for (const player of players.slice()) player.pump();
        }
        function nextDue() {
            const dues = players.map((p) => p.nextTimer()).filter((due) => due >= 0);
            return dues.length ? Math.min(...dues) : -1;
        }
    }

    // The viewpoints in the page's address: what each viewer, by the order it was found,
    // starts at; the address is kept up to date as they move.
    function addressViewpoints() {
        let given = [];  // from the address: a viewpoint's text, or '' for none
        let ours = settings.viewpointInUrl && (location.hash === '' || location.hash.startsWith(FragmentPrefix));
        let timer = null, lastWriteMs = -Infinity, written = location.hash;

        function read() {
            if (!location.hash.startsWith(FragmentPrefix)) return [];
            let text = location.hash.slice(FragmentPrefix.length);
            try {
                text = decodeURIComponent(text);
            } catch (error) { /* kept as written */ }
            return text.split(';').map((item) => item.trim());
        }

        function write() {
            timer = null;
            lastWriteMs = performance.now();
            const items = [];
            players.forEach((player) => { items[player.index] = player.viewpointForAddress(); });
            for (let i = 0; i < given.length; ++i) if (items[i] === undefined) items[i] = given[i];
            while (items.length && !items[items.length - 1]) items.pop();
            const hash = items.length ? FragmentPrefix + Array.from(items, (item) => item || '').join(';') : '';
            if (hash === written) return;
            const url = new URL(location.href);
            url.hash = hash;
            try {
                history.replaceState(history.state, '', url.href);
                written = hash;
            } catch (error) {
                console.warn(`Kelmira: the page's address cannot hold the viewpoint: ${error.message}`);
                ours = false;
            }
        }

        if (ours) {
            given = read();
            // A link followed within the page (the same page with other viewpoints).
            window.addEventListener('hashchange', () => {
                if (location.hash === written || !location.hash.startsWith(FragmentPrefix)) return;
                written = location.hash;
                given = read();
                for (const player of players) if (given[player.index]) player.goTo(given[player.index]);
            });
        }
        return {
            // The viewpoint viewer index starts at, or ''.
            startOf: (index) => (ours && given[index]) || '',
            // A viewer moved: the address follows, at most once per interval.
            moved() {
                if (!ours || timer !== null) return;
                timer = setTimeout(write, Math.max(0, lastWriteMs + FragmentIntervalMs - performance.now()));
            },
        };
    }

    function loadModule() {
        if (module) return module;
        const files = settings.filesUrl;
        const script = new Promise((resolve, reject) => {
            if (window.createKelmiraModule) return resolve(window.createKelmiraModule);
            const element = document.createElement('script');
            element.src = new URL('kelmira-module.js', files).href;
            element.onload = () => resolve(window.createKelmiraModule);
            element.onerror = () => reject(new Error(`cannot load ${element.src}`));
            document.head.appendChild(element);
        });
        const wasmUrl = new URL('kelmira-module.wasm', files).href;
        const wasm = WebAssembly.compileStreaming(fetch(wasmUrl))
            .catch(() => fetch(wasmUrl).then((response) => {
                if (!response.ok) throw new Error(`cannot load ${wasmUrl}: HTTP ${response.status}`);
                return response.arrayBuffer();
            }).then((bytes) => WebAssembly.compile(bytes)));
        module = Promise.all([script, wasm]).then(([factory, compiled]) => ({ factory, wasm: compiled }));
        return module;
    }

    // The bytes of a URL, fetched once per page however often viewers ask for it.
    function fetchBytes(url) {
        if (!fetched.has(url)) {
            const bytes = fetch(url, { credentials: 'same-origin' }).then(async (response) => {
                if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`.trim());
                const length = Number(response.headers.get('content-length'));
                if (length > LargestFileBytes) throw new Error('it is larger than 256 MB');
                const body = new Uint8Array(await response.arrayBuffer());
                if (body.length > LargestFileBytes) throw new Error('it is larger than 256 MB');
                return body;
            }, () => {
                throw new Error('the server cannot be reached or refuses this page (network error or CORS)');
            });
            fetched.set(url, bytes);
            bytes.catch(() => fetched.delete(url));  // a failure is tried again at the next request
        }
        return fetched.get(url);
    }

    // A reference the scene wrote, as an absolute http(s) URL; throws with the reason.
    function fileUrl(reference) {
        let url;
        try {
            url = new URL(reference, settings.baseUrl);
        } catch (error) {
            throw new Error('it is not a valid URL');
        }
        if (url.protocol === 'file:' && location.protocol === 'file:')
            throw new Error('a page opened as a file cannot fetch; serve its folder over http');
        if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('only http and https URLs are fetched');
        url.hash = '';
        return url.href;
    }

    // The name a fetched file is stored under: the last segment of the URL's path.
    function storedName(url) {
        let name = new URL(url).pathname.split('/').pop();
        try {
            name = decodeURIComponent(name);
        } catch (error) { /* kept as written */ }
        if (name.length > LongestFileName) throw new Error('its file name is too long');
        return name === '' || name === '.' || name === '..' || /[/\0]/.test(name) ? 'index' : name;
    }

    // The links the page's policy lets the viewer open, as absolute URLs; null for others.
    function allowedLink(reference) {
        let url;
        try {
            url = new URL(reference, settings.baseUrl);
        } catch (error) {
            return null;
        }
        if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
        if (settings.urlPolicy === 'none') return null;
        if (settings.urlPolicy === 'same-origin' && url.origin !== location.origin) return null;
        return url.href;
    }

    function isScene(element) {
        const tag = element.localName;
        if (tag !== 'embed' && tag !== 'object') return false;
        if ((element.getAttribute('type') || '').trim().toLowerCase() === MimeType) return true;
        const source = element.getAttribute(tag === 'embed' ? 'src' : 'data') || '';
        return /\.cfg$/i.test(source.split(/[?#]/)[0]);
    }

    // A size written in a tag: its leading whole number ("100%" counts as 100), when usable.
    function tagSide(value, fallback) {
        const side = parseInt(value, 10);
        return side >= 1 && side <= LargestSide ? side : fallback;
    }

    class Player {
        constructor(element) {
            this.source = element.getAttribute(element.localName === 'embed' ? 'src' : 'data') || '';
            this.type = element.getAttribute('type') || 'application/x-Kelmira';
            this.attributes = Array.from(element.attributes, (a) => [a.name, a.value]);
            this.width = tagSide(element.getAttribute('width'), DefaultWidth);
            this.height = tagSide(element.getAttribute('height'), DefaultHeight);
            this.module = null;
            this.running = false;  // from the start of the plug-in until it closes its window
            this.stopped = false;
            this.inFlight = new Set();
            this.storedFiles = new Map();  // URL -> the local path it was stored under
            this.fileCount = 0;
            this.timer = null;
            this.frameRequested = false;
            this.buttons = 0;
            this.keysDown = new Set();
            this.at = null;  // the last cursor position given, in canvas pixels
            this.messages = [];
            this.allocated = [];
            this.index = nextIndex++;  // among the viewers found on this page, for its address
            this.viewpoint = '';       // where the view was at the last look, once started
            this.moved = false;        // since it started
            this.buildElements();
            element.replaceWith(this.wrapper);
            this.started = this.start().catch((error) => this.report(`the viewer cannot start: ${error.message}`));
        }

        buildElements() {
            const wrapper = document.createElement('span');
            wrapper.className = 'kelmira-viewer';
            wrapper.style.cssText = 'display:inline-block;position:relative;vertical-align:bottom;user-select:none;' +
                `width:${this.width}px;height:${this.height}px`;
            const canvas = document.createElement('canvas');
            canvas.width = this.width;
            canvas.height = this.height;
            canvas.tabIndex = 0;
            canvas.style.cssText = 'display:block;width:100%;height:100%;touch-action:none;outline:none;background:#fff';
            const status = document.createElement('div');
            status.className = 'kelmira-status';
            status.style.cssText = 'position:absolute;left:0;top:0;right:0;pointer-events:none;font:12px sans-serif;' +
                'color:#fff;background:rgba(128,0,0,0.8);white-space:pre-wrap;display:none;padding:2px 4px';
            const box = document.createElement('div');
            box.className = 'kelmira-message';
            box.setAttribute('role', 'alertdialog');
            // Over the canvas, but only its button takes the mouse: the viewer goes on meanwhile.
            box.style.cssText = 'position:absolute;left:8px;right:8px;bottom:8px;font:13px sans-serif;color:#000;' +
                'background:#f0f0f0;border:1px solid #444;box-shadow:2px 2px 4px rgba(0,0,0,0.4);padding:6px;' +
                'display:none;pointer-events:none';
            const caption = document.createElement('b');
            const text = document.createElement('div');
            text.style.whiteSpace = 'pre-wrap';
            const ok = document.createElement('button');
            ok.textContent = 'OK';
            ok.style.cssText = 'pointer-events:auto;float:right';
            ok.addEventListener('click', () => this.dismissMessage());
            box.append(caption, text, ok);
            wrapper.append(canvas, status, box);
            Object.assign(this, { wrapper, canvas, status, box, boxCaption: caption, boxText: text });
            this.context = canvas.getContext('2d');
            this.listen();
        }

        async start() {
            const { factory, wasm } = await loadModule();
            if (this.stopped) return;
            this.module = await factory({
                kelmiraPage: this.pageSide(),
                instantiateWasm: (imports, receive) => {
                    WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm),
                        (error) => this.report(`the viewer cannot start: ${error.message}`));
                    return {};
                },
                print: (line) => console.log(`Kelmira: ${line}`),
                printErr: (line) => console.warn(`Kelmira: ${line}`),
            });
            if (this.stopped) return;
            const error = this.call('kelmira_start', clock.now(), this.width, this.height, this.attributes.length,
                this.strings(this.attributes.map((a) => a[0])), this.strings(this.attributes.map((a) => a[1])),
                this.string(this.type));
            if (error) throw new Error(`the plug-in refused to start (error ${error})`);
            const start = viewpoints.startOf(this.index);
            if (start) this.setViewpoint(start);
            if (!this.call('kelmira_set_picture', clock.now(), this.string(settings.picture)))
                console.warn(`Kelmira: the plug-in cannot draw the ${settings.picture} picture`);
            let url, bytes;
            try {
                url = fileUrl(this.source);
                bytes = await fetchBytes(url);
            } catch (failure) {
                this.report(`cannot fetch ${url || this.source}: ${failure.message}`);
                return;
            }
            if (this.stopped) return;
            const path = this.store(url, bytes);
            this.call('kelmira_deliver_source', clock.now(), this.string(url), this.string(path));
            this.running = this.call('kelmira_running') !== 0;
            if (!this.running) this.report('the viewer could not start');
            this.afterInput();
        }

        // What the module calls back: the PageSide of host/web.
        pageSide() {
            return {
                fetch: (id, reference) => this.fetchFor(id, reference),
                open: (reference, target) => this.open(reference, target),
                showMessage: (caption, text) => this.showMessage(caption, text),
                screenChanged: () => this.requestFrame(),
            };
        }

        fetchFor(id, reference) {
            let url = reference;
            const answer = (async () => {
                await Promise.resolve();  // never answer inside the module's own call
                try {
                    url = fileUrl(reference);
                    const bytes = await fetchBytes(url);
                    if (this.stopped) return;
                    this.call('kelmira_arrived', id, this.string(url), this.string(this.store(url, bytes)));
                } catch (failure) {
                    if (this.stopped) return;
                    this.report(`cannot fetch ${url}: ${failure.message}`);
                    this.call('kelmira_failed', id, this.string(url));
                }
            })();
            this.inFlight.add(answer);
            answer.finally(() => {
                this.inFlight.delete(answer);
                if (!clock.manual && !this.stopped) this.deliver();
            });
        }

        // Hands the answered files over (with the manual clock, only when it moves).
        deliver() {
            if (!this.module || this.stopped) return true;
            const idle = this.call('kelmira_deliver', clock.now()) !== 0;
            this.afterInput();
            return idle;
        }

        // Waits for every open fetch and hands everything over, including the files that
        // the handed-over ones lead to.
        async settle() {
            await this.started;
            while (!this.stopped && this.module) {
                await Promise.all(Array.from(this.inFlight));
                if (this.deliver() && this.inFlight.size === 0) break;
            }
        }

        store(url, bytes) {
            if (this.storedFiles.has(url)) return this.storedFiles.get(url);
            const folder = `/fetched/${++this.fileCount}`;
            const path = `${folder}/${storedName(url)}`;
            this.module.FS.mkdirTree(folder);
            this.module.FS.writeFile(path, bytes);
            this.storedFiles.set(url, path);
            return path;
        }

        open(reference, target) {
            const url = allowedLink(reference);
            if (!url) {
                console.warn(`Kelmira: not opening ${JSON.stringify(reference)}: the page's link policy ` +
                    `(${settings.urlPolicy}) allows ${settings.urlPolicy === 'none' ? 'no links' :
                        settings.urlPolicy === 'any-http' ? 'http and https pages only' :
                            'pages of this site only'}`);
                return false;
            }
            window.open(url, target, 'noopener');
            return true;
        }

        showMessage(caption, text) {
            const shown = text.replace(/[\x00-\x08\x0b-\x1f\x7f]/g, '').trim();
            console.info(`Kelmira: ${caption}: ${shown}`);
            // The same box again (a scene repeats its errors) is counted, not queued.
            const last = this.messages[this.messages.length - 1];
            if (last && last.caption === caption && last.text === shown) ++last.count;
            else this.messages.push({ caption, text: shown, count: 1 });
            this.showFirstMessage();
        }

        showFirstMessage() {
            const first = this.messages[0];
            this.box.style.display = first ? 'block' : 'none';
            if (!first) return;
            const more = this.messages.length - 1;
            this.boxCaption.textContent = first.caption + (first.count > 1 ? ` (${first.count} times)` : '') +
                (more ? ` (${more} more)` : '');
            this.boxText.textContent = first.text;
        }

        dismissMessage() {
            this.messages.shift();
            this.showFirstMessage();
        }

        // A problem the page should know about: in the console and over the canvas.
        report(line) {
            console.warn(`Kelmira: ${line}`);
            const lines = (this.status.textContent ? this.status.textContent.split('\n') : []).concat(line);
            this.status.textContent = lines.slice(-4).join('\n');
            this.status.style.display = 'block';
        }

        requestFrame() {
            if (this.frameRequested || this.stopped) return;
            this.frameRequested = true;
            requestAnimationFrame(() => this.present());
        }

        // Shows the plug-in area on the canvas.
        present() {
            this.frameRequested = false;
            if (!this.module || this.stopped) return;
            const pointer = this.call('kelmira_frame') >>> 0;
            if (!pointer) return;
            const pixels = new Uint8ClampedArray(this.module.HEAPU8.buffer, pointer, this.width * this.height * 4);
            this.context.putImageData(new ImageData(pixels, this.width, this.height), 0, 0);
        }

        pump() {
            if (!this.module || this.stopped) return;
            this.call('kelmira_pump', clock.now());
            this.afterInput();
        }

        nextTimer() { return this.module && !this.stopped ? this.call('kelmira_next_timer') : -1; }

        // After every call that may have run messages: the cursor, and one timeout for the
        // next timer (none in a background tab, where nothing runs).
        afterInput() {
            if (this.stopped) return;
            // The plug-in destroys its window when it is closed (Escape, F12).
            if (this.running && !this.call('kelmira_running')) {
                this.running = false;
                this.report('the viewer was closed');
            }
            this.canvas.style.cursor = this.call('kelmira_link_cursor') ? 'pointer' : 'default';
            this.lookAtViewpoint();
            if (this.timer !== null) clearTimeout(this.timer);
            this.timer = null;
            if (clock.manual || document.hidden) return;
            const due = this.nextTimer();
            if (due >= 0) this.timer = setTimeout(() => this.pump(), Math.max(0, due - clock.now()));
        }

        // Notes where the view is; once it has moved from where it started, the page's
        // address follows it.
        lookAtViewpoint() {
            const now = this.module.UTF8ToString(this.call('kelmira_viewpoint'));
            if (!now || now === this.viewpoint) return;
            if (this.viewpoint) this.moved = true;
            this.viewpoint = now;
            if (this.moved) viewpoints.moved();
        }

        // What the address holds for this viewer: where it is once it has moved; until
        // then nothing of its own.
        viewpointForAddress() { return this.moved ? this.viewpoint : undefined; }

        goTo(viewpoint) {
            if (!this.module || this.stopped) return;
            this.setViewpoint(viewpoint);
            this.afterInput();
        }

        // Where the view starts (before its scene file) or goes now, from the page's address.
        setViewpoint(text) {
            if (!this.call('kelmira_set_viewpoint', clock.now(), this.string(text)))
                console.warn(`Kelmira: ${JSON.stringify(text)} in the page's address is no viewpoint (X,Y,Z,HEADING,TILT)`);
        }

        listen() {
            const canvas = this.canvas;
            canvas.addEventListener('pointerdown', (event) => {
                canvas.focus();
                canvas.setPointerCapture(event.pointerId);
                this.pointer(event);
            });
            canvas.addEventListener('pointermove', (event) => this.pointer(event));
            canvas.addEventListener('pointerup', (event) => this.pointer(event));
            canvas.addEventListener('pointercancel', (event) => this.pointer(event));
            // No context menu on the right button, no scrolling on the middle one.
            canvas.addEventListener('contextmenu', (event) => event.preventDefault());
            canvas.addEventListener('mousedown', (event) => { if (event.button === 1) event.preventDefault(); });
            canvas.addEventListener('keydown', (event) => this.keyEvent(event, true));
            canvas.addEventListener('keyup', (event) => this.keyEvent(event, false));
            canvas.addEventListener('blur', () => this.releaseAll());
            document.addEventListener('visibilitychange', this.onVisibility = () => {
                if (!document.hidden) this.pump();
            });
        }

        // One pointer event: the move to its position, then each button that changed.
        pointer(event) {
            if (!this.module || this.stopped) return;
            const rect = this.canvas.getBoundingClientRect();
            const x = Math.floor((event.clientX - rect.left) * this.width / rect.width);
            const y = Math.floor((event.clientY - rect.top) * this.height / rect.height);
            // Every move is a mouse move; a press or release first puts the cursor where it happened.
            if (event.type === 'pointermove' || !this.at || this.at.x !== x || this.at.y !== y) {
                this.at = { x, y };
                this.call('kelmira_mouse_move', clock.now(), x, y);
            }
            // buttons: 1 left, 2 right, 4 middle; the module numbers them as the DOM's button does.
            const buttons = event.type === 'pointercancel' ? 0 : event.buttons & 7;
            for (const [bit, button] of [[1, 0], [4, 1], [2, 2]]) {
                if ((buttons & bit) !== (this.buttons & bit)) this.call('kelmira_button', clock.now(), button, buttons & bit ? 1 : 0);
            }
            this.buttons = buttons;
            if (!buttons && this.canvas.hasPointerCapture(event.pointerId)) this.canvas.releasePointerCapture(event.pointerId);
            this.afterInput();
        }

        keyEvent(event, down) {
            if (ScrollingKeys.has(event.key)) event.preventDefault();
            const code = virtualKey(event);
            if (!code || !this.module || this.stopped) return;
            if (down) this.keysDown.add(code);
            else this.keysDown.delete(code);
            this.call('kelmira_key', clock.now(), code, down ? 1 : 0);
            this.afterInput();
        }

        // The focus went elsewhere: what is held would never be let go.
        releaseAll() {
            if (!this.module || this.stopped) return;
            for (const code of this.keysDown) this.call('kelmira_key', clock.now(), code, 0);
            this.keysDown.clear();
            for (const [bit, button] of [[1, 0], [4, 1], [2, 2]])
                if (this.buttons & bit) this.call('kelmira_button', clock.now(), button, 0);
            this.buttons = 0;
            this.afterInput();
        }

        // The element left the page: fetches broken off, the instance and the module ended.
        stop() {
            if (this.stopped) return;
            if (this.module) this.call('kelmira_stop');
            this.stopped = true;
            if (this.timer !== null) clearTimeout(this.timer);
            document.removeEventListener('visibilitychange', this.onVisibility);
            this.module = null;
            players.splice(players.indexOf(this), 1);
        }

        // Calls a function of the module; the strings made for its arguments are freed after it.
        call(name, ...args) {
            const made = this.allocated;
            this.allocated = [];
            try {
                return this.module[`_${name}`](...args);
            } finally {
                if (this.module) for (const pointer of made) this.module._free(pointer);
            }
        }

        // A string in the module's memory, for the arguments of the next call.
        string(text) {
            const size = this.module.lengthBytesUTF8(text) + 1;
            const pointer = this.module._malloc(size);
            this.module.stringToUTF8(text, pointer, size);
            this.allocated.push(pointer);
            return pointer;
        }

        strings(texts) {
            const pointers = texts.map((text) => this.string(text));
            const array = this.module._malloc(4 * Math.max(1, pointers.length));
            pointers.forEach((pointer, i) => this.module.HEAPU32[(array >>> 2) + i] = pointer);
            this.allocated.push(array);
            return array;
        }
    }

    function virtualKey(event) {
        if (NamedKeys[event.key]) return NamedKeys[event.key];
        let match = /^F([1-9]|1[0-2])$/.exec(event.key);
        if (match) return 111 + Number(match[1]);
        match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code);
        return match ? (match[1] || match[2]).charCodeAt(0) : 0;
    }

    function scan(root) {
        const found = [];
        if (root.nodeType !== Node.ELEMENT_NODE) return;
        if (isScene(root)) found.push(root);
        for (const element of root.querySelectorAll('embed, object')) if (isScene(element)) found.push(element);
        for (const element of found) if (element.isConnected) players.push(new Player(element));
    }

    function watch() {
        scan(document.documentElement);
        new MutationObserver((changes) => {
            for (const change of changes) {
                if (change.type === 'attributes') scan(change.target);
                for (const node of change.addedNodes) scan(node);
            }
            for (const player of players.slice()) if (!player.wrapper.isConnected) player.stop();
        }).observe(document.documentElement, {
            childList: true, subtree: true, attributes: true, attributeFilter: ['src', 'data', 'type'],
        });
    }

    window.Kelmira = Object.freeze({ settings, clock, players, scan: () => scan(document.documentElement) });
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
    else watch();
})();
