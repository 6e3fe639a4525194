// The throttle of event-driven reloads. Progress events arrive many times a second;
// the list is reloaded at most once per interval for them, while forced requests (a
// job finished, files changed) are never dropped. At most one reload runs and at most
// one request waits behind it.
//
// request(force):
//   - while a reload runs, the request is queued (forced if any queued one was);
//   - an unforced request within `intervalMs` of the last reload's end is dropped;
//   - otherwise the reload runs; its failure is ignored. When it ends, a queued
//     request is made again, at once when forced, else after `intervalMs`.
//
// Single-threaded like the page; reload must settle (resolve or reject) eventually.

export class ReloadThrottle {
  private lastAt = 0;
  private pending = false;
  private queued = false;
  private queuedForce = false;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly reload: () => Promise<unknown>,
    private readonly intervalMs = 2500,
    private readonly now: () => number = Date.now,
  ) {}

  request(force = false): void {
    if (this.pending) {
      this.queued = true;
      this.queuedForce = this.queuedForce || force;
      return;
    }
    if (!force && this.now() - this.lastAt < this.intervalMs) return;
    this.pending = true;
    // Wrapped so that a reload throwing before its first await still settles.
    void (async () => this.reload())()
      .catch(() => undefined) // a failed reload leaves the old list; the next event tries again
      .finally(() => this.settle());
  }

  // Cancels a queued request's timer (when the shell goes away).
  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.queued = false;
    this.queuedForce = false;
  }

  private settle(): void {
    this.pending = false;
    this.lastAt = this.now();
    if (!this.queued) return;
    const force = this.queuedForce;
    this.queued = false;
    this.queuedForce = false;
    this.timer = setTimeout(
      () => {
        this.timer = null;
        this.request(force);
      },
      force ? 0 : this.intervalMs,
    );
  }
}
