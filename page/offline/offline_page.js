// Where the page is served from a secure origin (https, or this computer's own address), it is
// installable and works offline: its manifest is linked and its service worker registered. From
// a folder (file://) a service worker is refused, and Chromium logs an error for a manifest
// linked there; on plain http from another computer, neither is allowed. There the page stays as
// it is, and says nothing.
// A new version, once installed, waits; the line that says so shows once no file is waiting or
// converting, and the page reloads only when the user asks.
export class OfflinePage {
  // line: the element of the line, its text and its button within; busy(): whether files wait
  // or convert; announce(text): read the line out, once, as it first shows.
  constructor({ line, texts, busy, announce }) {
    this.line = line;
    this.texts = texts;
    this.busy = busy;
    this.announce = announce;
    this.ready = false; // a new version waits
    this.announced = false;
  }

  // Browsers give service workers only to a secure context, which a page from a folder is too.
  static servedSecurely() {
    return /^https?:$/.test(location.protocol) && 'serviceWorker' in navigator;
  }

  start() {
    if (!OfflinePage.servedSecurely()) return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    this.texts.show(this.line.querySelector('.update-text'), (words) => words.updateReady);
    this.texts.show(this.line.querySelector('button'), (words) => words.reload);
    this.line.querySelector('button').addEventListener('click', () => this.reload());
    navigator.serviceWorker.register('service_worker.js').then((registration) => this.watch(registration), () => {
      // the browser keeps no service worker here (a private window, a policy): the page works on
    });
  }

  // The page in use was served by the worker active when it loaded: a worker installed after
  // it, or one already waiting, is a new version.
  watch(registration) {
    this.registration = registration;
    const installed = () => {
      if (!navigator.serviceWorker.controller) return; // the first version, not a new one
      this.ready = true;
      this.draw();
    };
    if (registration.waiting) installed();
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker?.addEventListener('statechange', () => {
        if (worker.state === 'installed') installed();
      });
    });
  }

  draw() {
    const hidden = this.line.hidden;
    this.line.hidden = !this.ready || this.busy();
    if (hidden && !this.line.hidden && !this.announced) {
      this.announced = true;
      this.announce((words) => words.updateReady);
    }
  }

  // The new version takes over, then this page loads it; another tab of the page keeps what it
  // runs until it is reloaded itself.
  reload() {
    const waiting = this.registration?.waiting;
    if (!waiting) return void location.reload();
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
    waiting.postMessage('take over');
  }
}
