// The page's worker: it keeps the page's own files of one build, so the page
// opens at once, on a phone's home screen too, and it brings the table's tab
// forward when its turn notification is clicked. It never answers for
// anything else: the WebSocket, /healthz and /metrics always reach the
// server. VORU_BUILD and VORU_FILES are filled in by the page's build.

const Cache = `voru-${VORU_BUILD}`;
const Files = VORU_FILES;
const PagePath = /^\/(t\/[A-Za-z0-9-]+)?$/;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

// A new build's files replace the old ones at once.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("voru-") && k !== Cache).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  let kept = "";
  if (request.mode === "navigate" && PagePath.test(url.pathname)) kept = "/web/index.html";
  else if (Files.includes(url.pathname) && !url.search) kept = url.pathname;
  if (!kept) return;
  event.respondWith(
    caches.open(Cache).then((cache) => cache.match(kept)).then((hit) => hit || fetch(request)),
  );
});

self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  const wanted = event.notification.data && event.notification.data.url;
  event.waitUntil(
    self.clients.matchAll({ type: "window", includeUncontrolled: true }).then((tabs) => {
      const tab = tabs.find((t) => t.url === wanted) || tabs[0];
      if (tab) return tab.focus();
      return self.clients.openWindow(wanted || "/");
    }),
  );
});
