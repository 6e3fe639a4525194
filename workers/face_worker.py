"""Sorvi face worker: finds faces with the YuNet detector and embeds each one.

Every face is aligned to the 112 x 112 recogniser template and embedded with the
recogniser; the embedding has unit length. Two ways to run:

  stream    --det-model D --rec-model R --stream
            writes {"ready": true, "provider": P}, then answers each request line
            {"imagePath": "..."} with {"faces": [...]} or {"faces": [], "error": "..."}
  one-shot  --image I --det-model D --rec-model R
            writes {"provider": P, "faces": [...]} and exits

A face is {"bbox": [x, y, width, height], "embedding": [...], "score": s}, the box in
pixels of the image with its EXIF orientation applied, s the detector's score (0..1),
faces best first. Standard output carries
protocol lines only; log lines go to standard error as "[face-py] ...".
"""

import argparse
import json
import math
import os
import sys
import time
from typing import Dict, List, NamedTuple, Optional, Sequence, Tuple

# The worker's matrices are small: a pool of threads in the linear algebra library would
# only take turns on the processor from the inference and the app. Set before numpy
# loads it.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
from PIL import Image, ImageOps

# The interpreter runs isolated, which leaves the script's own folder off the search
# path; the protocol module shared with the other worker is written beside it.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from worker_protocol import (claim_stdout, error_text, inference_session, logger,  # noqa: E402
                             os_path, preferred_providers, session_provider, write_line)

log = logger("[face-py]")

YUNET_SCORE_THRESHOLD = 0.6
YUNET_NMS_THRESHOLD = 0.3
YUNET_STRIDES = [8, 16, 32]
YUNET_OUTPUT_NAMES = [
    "cls_8", "cls_16", "cls_32",
    "obj_8", "obj_16", "obj_32",
    "bbox_8", "bbox_16", "bbox_32",
    "kps_8", "kps_16", "kps_32",
]
# Where the left eye, right eye and nose land in the aligned face.
ARCFACE_DST_3 = np.array(
    [[38.2946, 51.6963], [73.5318, 51.5014], [56.0252, 71.7366]], dtype=np.float32)
ALIGNED_FACE_SIZE = 112
# Detector input side used when the model leaves its height or width open.
DEFAULT_DETECTOR_SIDE = 640
# Boxes narrower or lower than this, at detector scale, are noise.
MIN_BOX_SIDE = 4.0
# Faces whose shorter side is below this share of the picture's shorter side, or below
# MIN_FACE_PIXELS, are left out: specks in a backdrop that the detector takes for faces,
# and faces too small for an embedding that tells people apart (strangers far in the
# background), which would otherwise form "people" of their own or be matched wrongly.
MIN_FACE_SHARE = 0.02
MIN_FACE_PIXELS = 20.0
ORIENTATION_TAG = 0x0112

Point = Tuple[float, float]


class Face(NamedTuple):
    score: float
    box: Tuple[float, float, float, float]  # x, y, width, height
    # Left eye, right eye, nose, left mouth corner, right mouth corner.
    landmarks: Tuple[Point, ...]


def request_image_path(request) -> str:
    """The image path of one stream request line, already parsed from JSON."""
    if not isinstance(request, dict):
        raise ValueError("request is not a JSON object")
    path = request.get("imagePath") or request.get("image_path") or ""
    if not isinstance(path, str):
        raise ValueError("imagePath is not a text")
    if not path:
        raise ValueError("missing imagePath")
    return path


# Stored orientations that turn a picture a quarter: its upright sides are its stored
# sides swapped.
QUARTER_TURNS = {5, 6, 7, 8}


class Picture(NamedTuple):
    image: Image.Image  # upright 8-bit RGB, perhaps decoded at a reduced scale
    size: Tuple[int, int]  # the whole picture's upright width and height


def load_picture(path: str, cover: Optional[Tuple[int, int]] = None) -> Picture:
    """The picture upright (EXIF orientation applied) as 8-bit RGB.

    With `cover` (width, height), a JPEG is decoded at the smallest of its reduced
    scales whose upright sides still cover it, which is several times faster for a
    camera picture: enough to find faces in at the detector's size. Turned and
    converted where it was decoded: a copy of a whole photo for each step costs a fifth
    of the worker's time per photo."""
    image = Image.open(os_path(path))
    try:
        stored_width, stored_height = image.size
        turned = image.getexif().get(ORIENTATION_TAG) in QUARTER_TURNS
        size = (stored_height, stored_width) if turned else (stored_width, stored_height)
        if cover is not None:
            width, height = cover
            image.draft("RGB", (height, width) if turned else (width, height))
        image.load()
        ImageOps.exif_transpose(image, in_place=True)
        if image.mode != "RGB":
            rgb = image.convert("RGB")
            image.close()
            image = rgb
    except BaseException:
        image.close()
        raise
    log("image ready size=%dx%d decoded=%dx%d" % (size + image.size))
    return Picture(image, size)


def load_image(path: str) -> Image.Image:
    """The whole picture upright as 8-bit RGB, at full size."""
    return load_picture(path).image


# --- detection ---------------------------------------------------------------------

def detector_input_size(session) -> Tuple[int, int]:
    """(width, height) the detector takes; an open dimension means 640."""
    shape = session.get_inputs()[0].shape
    height = shape[2] if len(shape) > 2 else None
    width = shape[3] if len(shape) > 3 else None

    def fixed(side):
        return side if isinstance(side, int) and side > 0 else DEFAULT_DETECTOR_SIDE

    return fixed(width), fixed(height)


def reduction_for(size: Tuple[int, int], width: int, height: int) -> Tuple[int, int]:
    """The whole factors (x, y) a picture of `size` is reduced by before it is resampled
    to width x height (its size in the detector's input): the largest that leave each
    side at least nine tenths of that, so that the detector sees all it can tell apart."""
    def factor(side: int, target: int) -> int:
        return max(1, int(side // (target * 0.9)))

    return factor(size[0], width), factor(size[1], height)


def fitted_size(size: Tuple[int, int], width: int, height: int) -> Tuple[Tuple[int, int], float]:
    """The size a picture of `size` takes inside the detector's width x height with its
    aspect ratio kept (scaled by the smaller of the two factors), and that factor.

    A picture squashed to the detector's square reaches it distorted: its landmarks,
    which drive the alignment, come out worse, and tall boxes and tiny false faces
    appear."""
    scale = min(width / size[0], height / size[1])
    fitted = (min(width, max(1, round(size[0] * scale))),
              min(height, max(1, round(size[1] * scale))))
    return fitted, scale


def detector_input(image: Image.Image, width: int, height: int,
                   fitted: Tuple[int, int]) -> np.ndarray:
    """(1, 3, height, width) float32 in blue, green, red order, raw 0..255 values: the
    picture scaled to `fitted` (fitted_size) in the top-left corner, the rest black.

    A large picture is first reduced by whole factors (averaging blocks of pixels),
    several times cheaper than resampling it whole at once."""
    factors = reduction_for(image.size, fitted[0], fitted[1])
    if factors != (1, 1):
        image = image.reduce(factors)
    if image.size != fitted:
        image = image.resize(fitted, Image.Resampling.BILINEAR)
    tensor = np.zeros((1, 3, height, width), dtype=np.float32)
    # Turned and reordered as bytes, widened to floats in the one copy that lays it out.
    tensor[0, :, :fitted[1], :fitted[0]] = np.asarray(image)[:, :, ::-1].transpose(2, 0, 1)
    return tensor


def _exp(value: float) -> float:
    try:
        return math.exp(value)
    except OverflowError:
        return math.inf


def _clip(value: float, low: float, high: float) -> float:
    return min(max(value, low), high)


def decode_stride(outputs: Dict[str, np.ndarray], stride: int,
                  input_width: int, input_height: int) -> List[Face]:
    """Candidate faces of one stride's feature map, cells in row-major order."""
    cols = input_width // stride
    rows = input_height // stride
    plane = rows * cols
    empty = np.zeros(0)

    def output(prefix):
        return np.asarray(outputs.get(prefix + str(stride), empty), dtype=np.float64).reshape(-1)

    cls, obj, bbox, kps = output("cls_"), output("obj_"), output("bbox_"), output("kps_")
    if cls.size < plane or obj.size < plane or bbox.size < 4 * plane or kps.size < 10 * plane:
        raise ValueError("YuNet output mismatch for stride %d" % stride)

    scores = np.sqrt(np.clip(cls[:plane], 0.0, 1.0) * np.clip(obj[:plane], 0.0, 1.0))
    faces = []
    for idx in np.flatnonzero(scores >= YUNET_SCORE_THRESHOLD):
        idx = int(idx)
        r, c = divmod(idx, cols)
        centre_x = (c + bbox[4 * idx]) * stride
        centre_y = (r + bbox[4 * idx + 1]) * stride
        width = _exp(bbox[4 * idx + 2]) * stride
        height = _exp(bbox[4 * idx + 3]) * stride
        if not (math.isfinite(width) and math.isfinite(height)):
            continue
        x = _clip(centre_x - width / 2, 0, input_width)
        y = _clip(centre_y - height / 2, 0, input_height)
        x2 = _clip(centre_x + width / 2, 0, input_width)
        y2 = _clip(centre_y + height / 2, 0, input_height)
        w = max(0.0, x2 - x)
        h = max(0.0, y2 - y)
        if w < MIN_BOX_SIDE or h < MIN_BOX_SIDE:
            continue
        points = [
            (_clip((kps[10 * idx + 2 * k] + c) * stride, 0, input_width),
             _clip((kps[10 * idx + 2 * k + 1] + r) * stride, 0, input_height))
            for k in range(5)
        ]
        # The detector lists right eye, left eye, nose, right mouth, left mouth.
        ordered = (points[1], points[0], points[2], points[4], points[3])
        faces.append(Face(float(scores[idx]), (x, y, w, h), ordered))
    return faces


def decode_detections(outputs: Dict[str, np.ndarray],
                      input_width: int, input_height: int) -> List[Face]:
    candidates = []
    for stride in YUNET_STRIDES:
        candidates.extend(decode_stride(outputs, stride, input_width, input_height))
    return nms(candidates)


def iou_xywh(a: Sequence[float], b: Sequence[float]) -> float:
    ix = max(0.0, min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]))
    iy = max(0.0, min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]))
    inter = ix * iy
    union = a[2] * a[3] + b[2] * b[3] - inter
    return inter / union if union > 0 else 0.0


def nms(faces: List[Face], threshold: float = YUNET_NMS_THRESHOLD) -> List[Face]:
    """Best first; drops every face overlapping a better one by IoU >= threshold.
    Equal scores keep their order."""
    remaining = sorted(faces, key=lambda face: -face.score)
    kept = []
    while remaining:
        best = remaining.pop(0)
        kept.append(best)
        remaining = [face for face in remaining if iou_xywh(best.box, face.box) < threshold]
    return kept


def map_to_image(face: Face, scale_x: float, scale_y: float,
                 image_width: int, image_height: int) -> Face:
    """A face found at detector scale, in pixels of the loaded image."""
    x, y, w, h = face.box
    x = _clip(x * scale_x, 0, image_width)
    y = _clip(y * scale_y, 0, image_height)
    w = _clip(w * scale_x, 0, image_width - x)
    h = _clip(h * scale_y, 0, image_height - y)
    landmarks = tuple(
        (_clip(px * scale_x, 0, image_width), _clip(py * scale_y, 0, image_height))
        for px, py in face.landmarks)
    return Face(face.score, (x, y, w, h), landmarks)


def large_enough(face: Face, image_width: int, image_height: int) -> bool:
    """Whether the face is no speck: its shorter side reaches MIN_FACE_SHARE of the
    picture's shorter side and MIN_FACE_PIXELS."""
    least = max(MIN_FACE_PIXELS, MIN_FACE_SHARE * min(image_width, image_height))
    return min(face.box[2], face.box[3]) >= least


def detect_faces(session, image: Image.Image,
                 size: Optional[Tuple[int, int]] = None) -> List[Face]:
    """The faces in `image`, in pixels of the whole picture of `size` (width, height)
    that it shows, perhaps reduced; `size` defaults to the image's own. Boxes and
    landmarks come back from the detector's input with the one factor the picture was
    scaled by; faces too small to tell anyone by are left out."""
    width, height = detector_input_size(session)
    image_width, image_height = size or image.size
    fitted, scale = fitted_size((image_width, image_height), width, height)
    tensor = detector_input(image, width, height, fitted)
    values = session.run(None, {session.get_inputs()[0].name: tensor})
    outputs = {meta.name: value for meta, value in zip(session.get_outputs(), values)}
    faces = decode_detections(outputs, width, height)
    mapped = [map_to_image(face, 1 / scale, 1 / scale, image_width, image_height) for face in faces]
    return [face for face in mapped if large_enough(face, image_width, image_height)]


# --- alignment and embedding -------------------------------------------------------

_IDENTITY_2X3 = np.array([[1, 0, 0], [0, 1, 0]], dtype=np.float32)


def affine_3pt_to_2x3(src: np.ndarray, dst: np.ndarray) -> np.ndarray:
    """The 2 x 3 affine matrix mapping three source points exactly onto three
    destination points; the identity when the points admit no such map."""
    system = np.zeros((6, 6), dtype=np.float32)
    target = np.zeros(6, dtype=np.float32)
    for i in range(3):
        x, y = float(src[i][0]), float(src[i][1])
        system[2 * i] = [x, y, 1, 0, 0, 0]
        system[2 * i + 1] = [0, 0, 0, x, y, 1]
        target[2 * i] = dst[i][0]
        target[2 * i + 1] = dst[i][1]
    try:
        solution = np.linalg.solve(system, target)
    except np.linalg.LinAlgError:
        return _IDENTITY_2X3.copy()
    return solution.reshape(2, 3).astype(np.float32)


def invert_affine_3x3(matrix: np.ndarray) -> np.ndarray:
    """The inverse of a 2 x 3 affine matrix (as its 3 x 3 form), in 2 x 3 form; the
    identity when the matrix cannot be inverted."""
    full = np.vstack([np.asarray(matrix, dtype=np.float64), [0.0, 0.0, 1.0]])
    if abs(np.linalg.det(full)) < 1e-12:
        return _IDENTITY_2X3.copy()
    return np.linalg.inv(full)[:2].astype(np.float32)


def align_face(image: Image.Image, landmarks: Sequence[Point]) -> Image.Image:
    """The 112 x 112 face whose eyes and nose sit on the template points.

    The stored first landmark is the detector's second eye point, so the detector's
    own order reaches the template with its two eyes swapped; stored embeddings were
    all made this way and must keep being made this way to stay comparable."""
    src = np.array(landmarks[:3], dtype=np.float32)
    inverse = invert_affine_3x3(affine_3pt_to_2x3(src, ARCFACE_DST_3))
    coefficients = tuple(float(v) for v in inverse.reshape(-1))
    return image.transform((ALIGNED_FACE_SIZE, ALIGNED_FACE_SIZE), Image.Transform.AFFINE,
                           coefficients, resample=Image.Resampling.BILINEAR)


def recognizer_input(aligned: Image.Image) -> np.ndarray:
    """(1, 3, 112, 112) float32, red, green, blue, each value scaled to -1..1."""
    pixels = np.asarray(aligned, dtype=np.float32)
    scaled = (pixels - 127.5) / 127.5
    return np.ascontiguousarray(scaled.transpose(2, 0, 1)[np.newaxis])


def l2_normalize(vector: np.ndarray, min_norm: float = 1e-8) -> np.ndarray:
    norm = float(np.linalg.norm(vector))
    return vector / norm if norm > min_norm else vector


def embed_face(session, aligned: Image.Image) -> List[float]:
    values = session.run(None, {session.get_inputs()[0].name: recognizer_input(aligned)})
    embedding = np.asarray(values[0], dtype=np.float32).reshape(-1)
    return [float(v) for v in l2_normalize(embedding)]


def process_image(detector, recognizer, path: str) -> List[dict]:
    """Faces are found in the picture decoded at the detector's size where the format
    allows, and embedded from the whole picture at full size, decoded again only when
    there are faces: the stored embeddings were all made from full-size faces, and new
    ones must stay comparable with them."""
    picture = load_picture(path, cover=detector_input_size(detector))
    started = time.perf_counter()
    faces = detect_faces(detector, picture.image, picture.size)
    log("detect done faces=%d detect_ms=%.0f" % (len(faces), (time.perf_counter() - started) * 1000))
    image = picture.image
    if faces and image.size != picture.size:
        image.close()
        image = load_image(path)
    records = []
    for face in faces:
        aligned = align_face(image, face.landmarks)
        records.append({"bbox": [float(v) for v in face.box],
                        "embedding": embed_face(recognizer, aligned),
                        "score": float(face.score)})
    return records


# --- the worker --------------------------------------------------------------------

def serve_stream(detector, recognizer, provider: str, requests, out) -> None:
    write_line(out, {"ready": True, "provider": provider})
    for raw in iter(requests.readline, ""):
        line = raw.strip()
        if not line:
            continue
        try:
            path = request_image_path(json.loads(line))
            answer = {"faces": process_image(detector, recognizer, path)}
        except Exception as exc:  # one bad request or image must not end the worker
            message = error_text(exc)
            log("image failed err=" + message)
            answer = {"faces": [], "error": message}
        write_line(out, answer)


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Find and embed faces.")
    parser.add_argument("--image", help="the picture (one-shot mode)")
    parser.add_argument("--det-model", required=True, help="the YuNet detector model")
    parser.add_argument("--rec-model", required=True, help="the face recogniser model")
    parser.add_argument("--stream", action="store_true",
                        help="answer one JSON request line at a time")
    return parser.parse_args(argv)


def main(argv=None) -> None:
    args = parse_args(argv)
    # The native side writes UTF-8; an undecodable byte must fail one request, not the loop.
    sys.stdin.reconfigure(encoding="utf-8", errors="replace")
    out = claim_stdout()

    providers = preferred_providers()
    log("providers=%s" % providers)
    started = time.perf_counter()
    detector = inference_session(args.det_model, providers)
    recognizer = inference_session(args.rec_model, providers)
    provider = session_provider(detector)
    log("sessions ready provider=%s load_ms=%.0f" % (provider, (time.perf_counter() - started) * 1000))

    if args.stream:
        serve_stream(detector, recognizer, provider, sys.stdin, out)
        return
    if not args.image:
        raise ValueError("--image is required without --stream")
    write_line(out, {"provider": provider, "faces": process_image(detector, recognizer, args.image)})


if __name__ == "__main__":
    main()
