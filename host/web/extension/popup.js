// The on/off switch, kept in the extension's local storage (on unless switched off).
const box = document.getElementById('enabled');
chrome.storage.local.get({ enabled: true }, (stored) => {
    box.checked = stored.enabled;
});
box.addEventListener('change', () => chrome.storage.local.set({ enabled: box.checked }));
