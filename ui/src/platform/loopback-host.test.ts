import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CoreFailure } from "./core-failure";
import { createLoopbackHost } from "./loopback-host";

type FetchArgs = [string, RequestInit];

function answer(status: number, body: string, type = "application/json", headers: Record<string, string> = {}) {
  return vi.fn(async (..._args: FetchArgs) => new Response(body, { status, headers: { "Content-Type": type, ...headers } }));
}

// A stand-in for the browser's EventSource that the test feeds by hand.
class FakeEventSource {
  static instances: FakeEventSource[] = [];
  readonly listeners = new Map<string, Set<(e: MessageEvent<string>) => void>>();
  closed = false;
  constructor(readonly url: string) {
    FakeEventSource.instances.push(this);
  }
  addEventListener(name: string, listener: (e: MessageEvent<string>) => void) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name)!.add(listener);
  }
  removeEventListener(name: string, listener: (e: MessageEvent<string>) => void) {
    this.listeners.get(name)?.delete(listener);
  }
  close() {
    this.closed = true;
  }
  send(name: string, data: string) {
    for (const listener of this.listeners.get(name) ?? []) listener(new MessageEvent(name, { data }));
  }
}

describe("loopback host", () => {
  beforeEach(() => {
    FakeEventSource.instances = [];
    vi.stubGlobal("EventSource", FakeEventSource);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("posts a command's arguments as JSON and resolves with the JSON answer", async () => {
    const fetch = answer(200, '[{"id":1}]');
    vi.stubGlobal("fetch", fetch);
    const result = await createLoopbackHost().invoke("get_media_filtered", { req: { limit: 200 } });
    expect(result).toEqual([{ id: 1 }]);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("/ipc/get_media_filtered");
    expect(init.method).toBe("POST");
    expect(new Headers(init.headers).get("Content-Type")).toBe("application/json");
    expect(JSON.parse(init.body as string)).toEqual({ req: { limit: 200 } });
  });

  // A large answer read while the user opened another screen held that screen back; one
  // left unread would have kept its connection.
  it("takes a held answer off its connection at once and reads it only when let", async () => {
    const response = new Response('[{"id":1}]', { status: 200, headers: { "Content-Type": "application/json" } });
    vi.stubGlobal("fetch", vi.fn(async () => response));
    let letRead: () => void = () => undefined;
    const asked = vi.fn(() => new Promise<void>((done) => (letRead = done)));
    let result: unknown = null;
    const call = createLoopbackHost()
      .invoke("get_duplicate_groups", {}, undefined, asked)
      .then((value) => (result = value));
    await vi.waitFor(() => expect(asked).toHaveBeenCalledTimes(1));
    expect(response.bodyUsed).toBe(true);
    expect(result).toBeNull();
    letRead();
    await call;
    expect(result).toEqual([{ id: 1 }]);
  });

  it.each([
    ["a rejected command", answer(400, "Scan already running", "text/plain; charset=utf-8"), "Scan already running"],
    ["an unknown command", answer(400, "Command nope not found", "text/plain"), "Command nope not found"],
    ["a refusal without text", answer(403, ""), "403 "],
  ])("rejects %s with the plain text", async (_name, fetch, text) => {
    vi.stubGlobal("fetch", fetch);
    await expect(createLoopbackHost().invoke("nope", {})).rejects.toBe(text);
  });

  it("rejects a failure the core names with its text and its code", async () => {
    vi.stubGlobal("fetch", answer(400, "Scan already running", "text/plain; charset=utf-8", { "Sorvi-Error-Code": "scan_running" }));
    const failure = await createLoopbackHost().invoke("start_scan", {}).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CoreFailure);
    expect([(failure as CoreFailure).message, (failure as CoreFailure).code]).toEqual(["Scan already running", "scan_running"]);
  });

  it("rejects with a plain text when the core cannot be reached", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(createLoopbackHost().invoke("home_stats", {})).rejects.toBe("Failed to fetch");
  });

  it("counts a failed or refused question as no", async () => {
    vi.stubGlobal("fetch", answer(403, "forbidden"));
    expect(await createLoopbackHost().confirm("Remove?", "warning")).toBe(false);
    vi.stubGlobal("fetch", answer(429, "too many boxes are waiting for an answer: answer those shown first", "text/plain"));
    expect(await createLoopbackHost().confirm("Remove?", "warning")).toBe(false);
  });

  // A box waiting in the page kept its request open: a browser opens a few connections
  // to one host, and a handful of waiting boxes left the page unable to send anything.
  it.each([
    ["before", true],
    ["after", false],
  ])("opens a box in the page, waits for its answer on the event stream (answer %s the id)", async (_when, early) => {
    let opened!: (r: Response) => void;
    const fetch = vi.fn((..._args: FetchArgs) => new Promise<Response>((resolve) => (opened = resolve)));
    vi.stubGlobal("fetch", fetch);
    const asked = createLoopbackHost().confirm("Remove?", "warning");
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("/dialog/open");
    expect(JSON.parse(init.body as string)).toEqual({ title: "Sorvi", message: "Remove?", kind: "warning", question: true });
    const stream = FakeEventSource.instances[0];
    stream.send("shell-dialog-closed", '{"id":6,"answer":false}');
    if (early) stream.send("shell-dialog-closed", '{"id":7,"answer":true}');
    opened(new Response('{"id":7,"waiting":true,"answer":null}', { status: 200 }));
    if (!early) {
      await Promise.resolve();
      stream.send("shell-dialog-closed", '{"id":7,"answer":true}');
    }
    expect(await asked).toBe(true);
    expect(stream.closed).toBe(true);
  });

  it.each([
    ["a question answered in advance", '{"id":0,"waiting":false,"answer":true}', true],
    ["a box no page listens for", '{"id":0,"waiting":false,"answer":null}', false],
  ])("takes %s as the core gives it", async (_name, body, yes) => {
    vi.stubGlobal("fetch", answer(200, body));
    expect(await createLoopbackHost().confirm("Remove?", "warning")).toBe(yes);
  });

  it("shows native boxes through the dialog plugin where the page shows none", async () => {
    const fetch = vi.fn(async (url: string, _init: RequestInit) =>
      url === "/dialog/open" ? new Response("not found", { status: 404 }) : new Response("true", { status: 200 }),
    );
    vi.stubGlobal("fetch", fetch);
    const host = createLoopbackHost();
    expect(await host.confirm("Remove?", "warning")).toBe(true);
    await host.message("Done", "info");
    expect(fetch.mock.calls.map(([url]) => url)).toEqual(["/dialog/open", "/plugin/dialog/confirm", "/plugin/dialog/message"]);
  });

  it("gives a call up when its signal is aborted", async () => {
    const fetch = vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_, reject) => init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
    );
    vi.stubGlobal("fetch", fetch);
    const given = new AbortController();
    const months = createLoopbackHost().invoke("get_media_months", { req: {} }, given.signal);
    given.abort();
    await expect(months).rejects.toMatch("aborted");
    expect(fetch.mock.calls[0][1].signal?.aborted).toBe(true);
  });

  it("shares one event stream, hands payloads over and closes it with the last listener", () => {
    const host = createLoopbackHost();
    const seen: unknown[] = [];
    const stopProgress = host.listen("scan-progress", (e) => seen.push(e.payload));
    const stopDone = host.listen("scan-done", (e) => seen.push(e));
    expect(FakeEventSource.instances.map((s) => s.url)).toEqual(["/events"]);
    const stream = FakeEventSource.instances[0];
    stream.send("scan-progress", '{"done":1}');
    stream.send("scan-progress", "not json");
    stream.send("scan-done", '{"sessionId":"s"}');
    expect(seen).toEqual([{ done: 1 }, { event: "scan-done", payload: { sessionId: "s" } }]);
    stopProgress();
    stopProgress();
    expect(stream.closed).toBe(false);
    stopDone();
    expect(stream.closed).toBe(true);
  });

  it("reports install progress from the event stream until the install answers", async () => {
    let finish!: (r: Response) => void;
    vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((resolve) => (finish = resolve))));
    const host = createLoopbackHost();
    const progress: unknown[] = [];
    const installing = host.installUpdate((p) => progress.push(p));
    FakeEventSource.instances[0].send("updater-progress", '{"downloaded":10,"total":null}');
    finish(new Response("null", { status: 200 }));
    await installing;
    expect(progress).toEqual([{ downloaded: 10, total: null }]);
    expect(FakeEventSource.instances[0].closed).toBe(true);
  });

  // The people overview is read on every visit of its screens; unchanged, the core sends
  // no body, and the page hands out what it parsed before.
  it("asks whether a remembered answer changed and keeps the one it has when not", async () => {
    const sent: (string | null)[] = [];
    const replies: Response[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        sent.push(new Headers(init.headers).get("If-None-Match"));
        return replies.shift()!;
      }),
    );
    const reply = (status: number, body: string | null, tag?: string) =>
      replies.push(new Response(body, { status, headers: tag ? { ETag: tag } : {} }));
    const host = createLoopbackHost();
    const overview = (args: Record<string, unknown> = { unnamedLimit: null }) => host.invoke<unknown[]>("face_list_trombinoscope", args);

    reply(200, '[{"personId":1}]', '"a"');
    const first = await overview();
    reply(304, null, '"a"');
    expect(await overview()).toBe(first);
    // Other arguments are another answer.
    reply(200, '[{"personId":2}]', '"b"');
    expect(await overview({ unnamedLimit: 5 })).toEqual([{ personId: 2 }]);
    // A changed answer replaces the one kept; one without a tag is not kept.
    reply(200, '[{"personId":3}]', '"c"');
    const changed = await overview({ unnamedLimit: 5 });
    expect(changed).toEqual([{ personId: 3 }]);
    reply(200, '[{"personId":4}]');
    await overview({ unnamedLimit: 5 });
    reply(200, '[{"personId":4}]');
    await overview({ unnamedLimit: 5 });
    expect(sent).toEqual([null, '"a"', null, '"b"', '"c"', null]);

    // Commands whose answers a reader may change in place are never asked this way.
    reply(200, "[1]", '"d"');
    reply(200, "[1]", '"d"');
    await host.invoke("get_media_filtered", {});
    expect(await host.invoke("get_media_filtered", {})).toEqual([1]);
    expect(sent.slice(-2)).toEqual([null, null]);
  });

  it("builds asset URLs that keep every path character", () => {
    expect(createLoopbackHost().assetUrl("/home/a b/#1?.jpg")).toBe("/asset/%2Fhome%2Fa%20b%2F%231%3F.jpg");
    expect(createLoopbackHost().assetUrl("/bad/\ud800")).toBeNull();
  });
});
