// Long work over many items that a view waits for, done a slice of a few milliseconds a
// frame: a click coming meanwhile waits for one slice at most, and the page goes on being
// drawn. Slices in tasks back to back would hold the frames back: a browser leaves the
// page undrawn for up to 100 ms while tasks keep coming (measured in Chromium), and the
// view that waits shows nothing new meanwhile.

// How long a slice runs before the page has its turn.
const kSliceMs = 5;

// A turn for the page: a message to itself runs after what is waiting already, without
// the clamp a browser puts on timers set from timers.
function pageTurn(): Promise<void> {
  if (typeof MessageChannel !== "function") return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
}

// A turn once the page's next frame is drawn.
function afterNextFrame(): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return pageTurn();
  return new Promise((done) => requestAnimationFrame(() => void pageTurn().then(done)));
}

// `each` of the items in order, their results in order: a slice after each frame, with
// at least one item in each, so that a run always ends.
export async function runInSlices<T, R>(items: readonly T[], each: (item: T) => R, nextFrame: () => Promise<void> = afterNextFrame): Promise<R[]> {
  const results: R[] = [];
  let at = 0;
  while (at < items.length) {
    await nextFrame();
    const end = performance.now() + kSliceMs;
    do results.push(each(items[at++]));
    while (at < items.length && performance.now() < end);
  }
  return results;
}
