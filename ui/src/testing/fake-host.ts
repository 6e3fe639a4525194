// An in-memory Host for tests: commands answer from a table of handlers (a command
// without one is rejected the way the core rejects an unknown command), events are
// emitted by hand, dialogs are recorded, storage is a map.

import type { CoreEvent, DialogKind, Host, ReadWhen } from "@/platform/host";
import type { UpdateInfo, UpdateProgress } from "@/types/records";

type Args = Record<string, unknown>;
type CommandHandler = (args: Args) => unknown;

export interface RecordedCall {
  command: string;
  args: Args;
}

export class FakeHost implements Host {
  readonly calls: RecordedCall[] = [];
  // The commands whose calls were given up through their signal, in order.
  readonly givenUp: string[] = [];
  readonly messages: string[] = [];
  readonly questions: string[] = [];
  // Answers given to the shell's boxes shown in the page, in order.
  readonly dialogAnswers: { id: number; answer: boolean }[] = [];
  readonly storage = new Map<string, string>();
  confirmAnswer = true;
  update: UpdateInfo | null = null;
  // When set, the update check fails with this text.
  updateCheckFailure: string | null = null;
  // How many times the update server was asked.
  updateChecks = 0;
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly listeners = new Map<string, Set<(event: CoreEvent<unknown>) => void>>();

  // Answers a command with a handler's return value; a thrown value or a rejected
  // promise becomes the rejection, as the core's error text.
  on(command: string, handler: CommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  answer(commands: Record<string, unknown>): this {
    for (const [command, value] of Object.entries(commands)) this.on(command, () => value);
    return this;
  }

  callsOf(command: string): Args[] {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler({ event, payload });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  // A call given up through its signal rejects at once, as a fetch does; the handler's
  // answer, when it comes, goes nowhere. A call already answered is not given up by a
  // later abort.
  // With `readWhen`, the answer is given once its promise resolves, as the page's host
  // reads it only then.
  async invoke<T>(command: string, args: Args, signal?: AbortSignal, readWhen?: ReadWhen): Promise<T> {
    const answer = await this.answerOf<T>(command, args, signal);
    if (readWhen) await readWhen();
    return answer;
  }

  private async answerOf<T>(command: string, args: Args, signal?: AbortSignal): Promise<T> {
    this.calls.push({ command, args });
    const handler = this.handlers.get(command);
    if (!handler) throw `Command ${command} not found`;
    if (!signal) return (await handler(args)) as T;
    signal.throwIfAborted();
    let answered = false;
    const answer = Promise.resolve(handler(args)).finally(() => {
      answered = true;
    });
    const given = new Promise<never>((_, reject) =>
      signal.addEventListener(
        "abort",
        () => {
          if (answered) return;
          this.givenUp.push(command);
          reject(signal.reason);
        },
        { once: true },
      ),
    );
    return (await Promise.race([answer, given])) as T;
  }

  listen<P>(event: string, handler: (event: CoreEvent<P>) => void) {
    const set = this.listeners.get(event) ?? new Set();
    const wrapped = handler as (event: CoreEvent<unknown>) => void;
    set.add(wrapped);
    this.listeners.set(event, set);
    return () => {
      set.delete(wrapped);
    };
  }

  assetUrl(path: string) {
    return `/asset/${encodeURIComponent(path)}`;
  }

  async message(text: string, _kind: DialogKind) {
    this.messages.push(text);
  }

  async confirm(text: string, _kind: DialogKind) {
    this.questions.push(text);
    return this.confirmAnswer;
  }

  async answerDialog(id: number, answer: boolean) {
    this.dialogAnswers.push({ id, answer });
  }

  async openUrl() {}
  async openPath(_path: string) {}

  async checkUpdate() {
    this.updateChecks += 1;
    if (this.updateCheckFailure !== null) throw this.updateCheckFailure;
    return this.update;
  }

  async installUpdate(onProgress: (progress: UpdateProgress) => void) {
    onProgress({ downloaded: 0, total: null });
  }

  restart() {}

  storageGet(key: string) {
    return this.storage.get(key) ?? null;
  }

  storageSet(key: string, value: string) {
    this.storage.set(key, value);
  }
}
