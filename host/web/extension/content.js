// The extension's content script: on a page that embeds a Kelmira scene (now or later),
// and unless the switch is off, brings in the drop-in kelmira.js as a page's own script
// line would. It reads nothing else of the page and sends nothing anywhere.
(function () {
    'use strict';

    // The same test as the drop-in's: a .cfg source (any case) or the module's MIME type.
    function isScene(element) {
        if ((element.getAttribute('type') || '').trim().toLowerCase() === 'application/x-kelmira') return true;
        const source = element.getAttribute(element.localName === 'embed' ? 'src' : 'data') || '';
        return /\.cfg$/i.test(source.split(/[?#]/)[0]);
    }

    function hasScene() {
        return Array.prototype.some.call(document.querySelectorAll('embed, object'), isScene);
    }

    function bringInDropIn() {
        const script = document.createElement('script');
        script.src = chrome.runtime.getURL('kelmira.js');
        (document.head || document.documentElement).appendChild(script);
    }

    chrome.storage.local.get({ enabled: true }, (stored) => {
        if (!stored.enabled) return;
        if (hasScene()) {
            bringInDropIn();
            return;
        }
        const observer = new MutationObserver(() => {
            if (!hasScene()) return;
            observer.disconnect();
            bringInDropIn();
        });
        observer.observe(document.documentElement, {
            childList: true, subtree: true, attributes: true, attributeFilter: ['src', 'data', 'type'],
        });
    });
})();
