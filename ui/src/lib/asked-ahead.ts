// An answer asked for ahead of the screen that needs it: the moment its tab is chosen,
// before the screen is laid out and drawn, so the core works while the page draws. The
// screen's first load takes it, once, when it answers the same question and was asked
// for just before; any other load asks for itself.

const kFreshMs = 1500;

export class AskedAhead<Question, Answer> {
  private ahead: { key: string; at: number; answer: Promise<Answer> } | null = null;

  constructor(private readonly ask: (question: Question) => Promise<Answer>) {}

  // Returns the answer, for what is asked ahead on the strength of it.
  askNow(question: Question): Promise<Answer> {
    const answer = this.ask(question);
    answer.catch(() => undefined); // the screen's load reports a failure
    this.ahead = { key: JSON.stringify(question), at: Date.now(), answer };
    return answer;
  }

  // The answer asked ahead for this question, taken once; else a request of its own.
  answerFor(question: Question): Promise<Answer> {
    const taken = this.ahead;
    this.ahead = null;
    if (taken && taken.key === JSON.stringify(question) && Date.now() - taken.at < kFreshMs) return taken.answer;
    return this.ask(question);
  }

  forget(): void {
    this.ahead = null;
  }
}
