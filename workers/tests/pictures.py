"""Pictures for the worker tests, drawn for the synthetic models' colour rules."""

from typing import Optional, Tuple

from PIL import Image, ImageDraw

BLUE = (0, 0, 255)
MAGENTA = (255, 0, 255)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)

FACE_CELL = 32  # the face detector's grid, in pixels of its 640 x 640 input
ORIENTATION_TAG = 0x0112

Fraction4 = Tuple[float, float, float, float]


def canvas(width: int = 640, height: int = 640, colour=WHITE) -> Image.Image:
    return Image.new("RGB", (width, height), colour)


def fill(picture: Image.Image, box: Tuple[int, int, int, int], colour) -> None:
    """Fills the pixels x0 <= x < x1, y0 <= y < y1."""
    x0, y0, x1, y1 = box
    ImageDraw.Draw(picture).rectangle([x0, y0, x1 - 1, y1 - 1], fill=colour)


def draw_face(picture: Image.Image, col: int, row: int, mark: Optional[Fraction4] = None,
              cell_width: float = FACE_CELL, cell_height: float = FACE_CELL) -> None:
    """A face for the synthetic detector: the blue grid cell (col, row), with an optional
    magenta mark (left, top, right, bottom as fractions of the cell) that the detector
    still counts as blue and the recogniser sees as red."""
    x0, y0 = round(col * cell_width), round(row * cell_height)
    x1, y1 = round((col + 1) * cell_width), round((row + 1) * cell_height)
    fill(picture, (x0, y0, x1, y1), BLUE)
    if mark:
        left, top, right, bottom = mark
        fill(picture, (round(x0 + left * (x1 - x0)), round(y0 + top * (y1 - y0)),
                       round(x0 + right * (x1 - x0)), round(y0 + bottom * (y1 - y0))), MAGENTA)


def save(picture: Image.Image, path, orientation: Optional[int] = None) -> str:
    """Saves the picture; with orientation 6 it is stored turned a quarter to the left
    and tagged so that a reader honouring EXIF shows it as drawn."""
    if orientation is None:
        picture.save(path)
        return str(path)
    if orientation != 6:
        raise ValueError("only orientation 6 is drawn here")
    exif = Image.Exif()
    exif[ORIENTATION_TAG] = orientation
    picture.transpose(Image.Transpose.ROTATE_90).save(path, exif=exif)
    return str(path)
