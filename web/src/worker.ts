// The page as an app: its worker (sw.js, at the server's root so that it
// serves every page of the server) keeps the page's own files, so a page
// put on a phone's home screen opens at once. Where the browser has no
// workers, or the page is not served from a secure origin, the page works
// as before.

export function RegisterWorker(): void {
  if (!("serviceWorker" in navigator) || !isSecureContext) return;
  navigator.serviceWorker.register("/sw.js", { scope: "/" }).catch(() => {});
}
