// Boxes on the screen bucketed by the cells of a square grid, so that asking whether a
// box overlaps any of them looks only at its neighbours: the city names of a map with
// thousands of pins test each candidate place against the pins and names near it, not
// against all of them.

export interface ScreenBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Open intervals: boxes that only touch do not overlap.
export const overlaps = (a: ScreenBox, b: ScreenBox) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

const kCell = 48;

export class BoxGrid {
  private readonly cells = new Map<string, ScreenBox[]>();

  constructor(boxes: Iterable<ScreenBox> = []) {
    for (const box of boxes) this.add(box);
  }

  add(box: ScreenBox): void {
    this.forCells(box, (key) => {
      const cell = this.cells.get(key);
      if (cell) cell.push(box);
      else this.cells.set(key, [box]);
      return false;
    });
  }

  overlapsAny(box: ScreenBox): boolean {
    return this.forCells(box, (key) => this.cells.get(key)?.some((other) => overlaps(box, other)) ?? false);
  }

  // Visits the cells the box covers until `visit` says stop; whether it did. A box with
  // a side that is not a finite number covers no cell and overlaps nothing.
  private forCells(box: ScreenBox, visit: (key: string) => boolean): boolean {
    const [left, right, top, bottom] = [box.left, box.right, box.top, box.bottom].map((v) => Math.floor(v / kCell));
    if (![left, right, top, bottom].every(Number.isFinite)) return false;
    for (let column = left; column <= right; column += 1) {
      for (let row = top; row <= bottom; row += 1) {
        if (visit(`${column},${row}`)) return true;
      }
    }
    return false;
  }
}
