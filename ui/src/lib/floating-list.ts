// Where a drop-down list that floats above the page goes: below its field when there
// is room (96 px, or at least as much as above), else above it; never taller than 160
// px nor shorter than 48, 4 px from the field.

export interface FieldBox {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface ListPlacement {
  left: number;
  width: number;
  maxHeight: number;
  // Exactly one of these is set: the list's top edge (below the field) or its bottom
  // edge measured from the viewport's bottom (above the field).
  top: number | null;
  bottom: number | null;
}

const kGap = 4;
const kEnoughRoom = 96;

export function listPlacement(field: FieldBox, viewportHeight: number): ListPlacement {
  const roomBelow = viewportHeight - field.bottom - kGap;
  const roomAbove = field.top - kGap;
  const below = roomBelow >= kEnoughRoom || roomBelow >= roomAbove;
  const maxHeight = Math.min(160, Math.max(48, below ? roomBelow : roomAbove));
  return {
    left: field.left,
    width: field.width,
    maxHeight,
    top: below ? field.bottom + kGap : null,
    bottom: below ? null : viewportHeight - field.top + kGap,
  };
}
