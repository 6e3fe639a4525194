// The colours map pins take in turn, in the order they are drawn.
export const kPinColours = ["#f26f4f", "#47b39d", "#8b6fe8", "#f3b138"];
