import json
import math
import re
from types import SimpleNamespace

import numpy as np
import pytest
from PIL import Image

import face_worker as fw
import make_synthetic_models as synthetic
from pictures import BLUE, GREEN, RED, canvas, draw_face, fill, save
from worker_process import FACE_SCRIPT, Worker, run_once

READY_LINE = '{"ready": true, "provider": "CPUExecutionProvider"}'


# --- requests ----------------------------------------------------------------------

@pytest.mark.parametrize("request_record, path", [
    ({"imagePath": "a.jpg"}, "a.jpg"),
    ({"image_path": "b.jpg"}, "b.jpg"),
    ({"imagePath": "", "image_path": "c.jpg"}, "c.jpg"),
    ({"imagePath": "kuvat/äiti.jpg", "other": 1}, "kuvat/äiti.jpg"),
])
def test_request_image_path_accepts(request_record, path):
    assert fw.request_image_path(request_record) == path


@pytest.mark.parametrize("request_record, message", [
    ({"imagePath": ""}, "missing imagePath"),
    ({}, "missing imagePath"),
    ({"imagePath": None}, "missing imagePath"),
    (["a.jpg"], "request is not a JSON object"),
    ("a.jpg", "request is not a JSON object"),
    ({"imagePath": 5}, "imagePath is not a text"),
])
def test_request_image_path_rejects(request_record, message):
    with pytest.raises(ValueError, match="^%s$" % message):
        fw.request_image_path(request_record)


# --- decoding detections -----------------------------------------------------------
# A 32 x 32 detector input has 16 cells at stride 8, 4 at stride 16 and 1 at stride 32.
SIDE = 32


def blank_outputs(side=SIDE):
    outputs = {}
    for s in fw.YUNET_STRIDES:
        n = (side // s) ** 2
        outputs["cls_%d" % s] = np.zeros((1, n, 1), np.float32)
        outputs["obj_%d" % s] = np.zeros((1, n, 1), np.float32)
        outputs["bbox_%d" % s] = np.zeros((1, n, 4), np.float32)
        outputs["kps_%d" % s] = np.zeros((1, n, 10), np.float32)
    return outputs


def put(outputs, stride, idx, cls=1.0, obj=1.0, box=(0.5, 0.5, 0.0, 0.0), kps=(0.5,) * 10):
    outputs["cls_%d" % stride][0, idx, 0] = cls
    outputs["obj_%d" % stride][0, idx, 0] = obj
    outputs["bbox_%d" % stride][0, idx] = box
    outputs["kps_%d" % stride][0, idx] = kps


def test_decode_places_box_and_reorders_landmarks():
    outputs = blank_outputs()
    # Detector order: right eye, left eye, nose, right mouth corner, left mouth corner.
    kps = (0.25, 0.5, 0.75, 0.5, 0.5, 0.75, 0.3, 1.0, 0.7, 1.0)
    put(outputs, 8, idx=6, cls=0.81, obj=1.0, box=(0.5, 0.5, math.log(2), 0.0), kps=kps)  # row 1, col 2
    [face] = fw.decode_detections(outputs, SIDE, SIDE)
    assert face.score == pytest.approx(0.9)
    assert face.box == pytest.approx((12, 8, 16, 8))
    # Stored order: left eye, right eye, nose, left mouth corner, right mouth corner.
    expected = [(22, 12), (18, 12), (20, 14), (21.6, 16), (18.4, 16)]
    assert [pytest.approx(p) for p in expected] == list(face.landmarks)


@pytest.mark.parametrize("cls, obj, score", [
    (0.36, 1.0, 0.6),
    (2.0, 0.36, 0.6),        # scores are clipped to 0..1 first
    (0.35, 1.0, None),       # 0.59 is below the threshold
    (-1.0, 1.0, None),
    (float("nan"), 1.0, None),
])
def test_decode_scores_against_threshold(cls, obj, score):
    outputs = blank_outputs()
    put(outputs, 16, idx=0, cls=cls, obj=obj)
    faces = fw.decode_detections(outputs, SIDE, SIDE)
    assert [f.score for f in faces] == ([] if score is None else [pytest.approx(score)])


@pytest.mark.parametrize("log_width, kept", [
    (math.log(3.9 / 8), False),   # 3.9 pixels wide at detector scale
    (math.log(4.1 / 8), True),
    (1000.0, False),              # overflows to an infinite width
    (float("nan"), False),
])
def test_decode_drops_tiny_and_broken_boxes(log_width, kept):
    outputs = blank_outputs()
    put(outputs, 8, idx=5, box=(0.5, 0.5, log_width, 0.0))
    assert len(fw.decode_detections(outputs, SIDE, SIDE)) == (1 if kept else 0)


def test_decode_clips_boxes_and_landmarks_to_the_input():
    outputs = blank_outputs()
    put(outputs, 8, idx=0, box=(0.0, 0.0, math.log(2), math.log(2)), kps=(-1.0,) * 10)
    [face] = fw.decode_detections(outputs, SIDE, SIDE)
    assert face.box == pytest.approx((0, 0, 8, 8))
    assert all(p == (0, 0) for p in face.landmarks)


@pytest.mark.parametrize("break_output, stride", [
    (lambda o: o.pop("kps_16"), 16),
    (lambda o: o.update(cls_32=np.zeros((1, 0, 1))), 32),
    (lambda o: o.update(bbox_8=np.zeros((1, 16, 3))), 8),
])
def test_decode_rejects_outputs_of_the_wrong_size(break_output, stride):
    outputs = blank_outputs()
    break_output(outputs)
    with pytest.raises(ValueError, match="^YuNet output mismatch for stride %d$" % stride):
        fw.decode_detections(outputs, SIDE, SIDE)


def test_decode_keeps_stride_order_between_equal_scores():
    outputs = blank_outputs()
    put(outputs, 32, idx=0, box=(0.8, 0.8, math.log(5 / 32), math.log(5 / 32)))  # 5 x 5 near the corner
    put(outputs, 8, idx=0)                                                      # 8 x 8 at the origin
    faces = fw.decode_detections(outputs, SIDE, SIDE)
    assert [f.box for f in faces] == [pytest.approx((0, 0, 8, 8)), pytest.approx((23.1, 23.1, 5, 5))]


# --- overlap -----------------------------------------------------------------------

@pytest.mark.parametrize("a, b, iou", [
    ((0, 0, 10, 10), (0, 0, 10, 10), 1.0),
    ((0, 0, 10, 10), (10, 0, 10, 10), 0.0),
    ((0, 0, 10, 10), (5, 0, 10, 10), 50 / 150),
    ((0, 0, 10, 10), (0, 0, 10, 3), 0.3),
    ((0, 0, 0, 0), (0, 0, 0, 0), 0.0),      # no area at all
])
def test_iou_xywh(a, b, iou):
    assert fw.iou_xywh(a, b) == pytest.approx(iou)


def face(score, box):
    return fw.Face(score, box, ((0, 0),) * 5)


@pytest.mark.parametrize("second_height, kept", [
    (3.0, 1),    # IoU exactly 0.3 drops the weaker box
    (2.9, 2),    # IoU 0.29 keeps both
])
def test_nms_threshold(second_height, kept):
    faces = [face(0.9, (0, 0, 10, 10)), face(0.8, (0, 0, 10, second_height))]
    assert len(fw.nms(faces)) == kept


def test_nms_orders_best_first_and_keeps_ties_in_order():
    faces = [face(0.7, (0, 0, 5, 5)), face(0.9, (10, 0, 5, 5)), face(0.7, (20, 0, 5, 5))]
    assert [f.box[0] for f in fw.nms(faces)] == [10, 0, 20]


# --- back to the image -------------------------------------------------------------

@pytest.mark.parametrize("box, scale, size, mapped", [
    ((12, 8, 16, 8), (2.0, 1.5), (1280, 960), (24, 12, 32, 12)),
    ((600, 600, 100, 100), (1.0, 1.0), (640, 640), (600, 600, 40, 40)),   # clipped at the far edge
    ((630, 0, 20, 20), (0.5, 0.5), (320, 320), (315, 0, 5, 10)),
])
def test_map_to_image(box, scale, size, mapped):
    source = fw.Face(1.0, box, ((22, 12), (700, -5)) + ((0, 0),) * 3)
    result = fw.map_to_image(source, scale[0], scale[1], size[0], size[1])
    assert result.box == pytest.approx(mapped)
    assert result.landmarks[0] == pytest.approx((22 * scale[0], 12 * scale[1]))
    assert result.landmarks[1] == pytest.approx((size[0], 0))


@pytest.mark.parametrize("shape, size", [
    ([1, 3, 640, 640], (640, 640)),
    ([1, 3, 480, 320], (320, 480)),
    (["N", 3, "height", "width"], (640, 640)),
    ([1, 3, None, None], (640, 640)),
    ([1, 3, 0, -1], (640, 640)),
])
def test_detector_input_size(shape, size):
    session = SimpleNamespace(get_inputs=lambda: [SimpleNamespace(shape=shape)])
    assert fw.detector_input_size(session) == size


@pytest.mark.parametrize("size, factors", [
    ((640, 640), (1, 1)),
    ((500, 300), (1, 1)),
    ((1152, 1152), (2, 2)),   # exactly nine tenths of the detector's side left
    ((1151, 1200), (1, 2)),
    ((1600, 1200), (2, 2)),
    ((1920, 1080), (3, 1)),
    ((4000, 3000), (6, 5)),
])
def test_pictures_are_reduced_while_each_side_keeps_nine_tenths_of_the_detectors(size, factors):
    assert fw.reduction_for(size, 640, 640) == factors


def test_detector_input_is_bgr_with_raw_values():
    picture = Image.new("RGB", (2, 1))
    picture.putpixel((0, 0), (10, 20, 30))
    picture.putpixel((1, 0), (40, 50, 60))
    tensor = fw.detector_input(picture, 2, 1, (2, 1))
    assert tensor.shape == (1, 3, 1, 2) and tensor.dtype == np.float32
    assert tensor[0, :, 0, 0].tolist() == [30, 20, 10]


@pytest.mark.parametrize("size, fitted, scale", [
    pytest.param((640, 640), (640, 640), 1.0, id="square"),
    pytest.param((1280, 960), (640, 480), 0.5, id="4:3"),
    pytest.param((960, 1280), (480, 640), 0.5, id="3:4"),
    pytest.param((1920, 1080), (640, 360), 1 / 3, id="16:9"),
    pytest.param((320, 100), (640, 200), 2.0, id="small and wide"),
    pytest.param((6000, 10), (640, 1), 640 / 6000, id="a sliver keeps a row"),
])
def test_pictures_keep_their_aspect_ratio_in_the_detectors_input(size, fitted, scale):
    assert fw.fitted_size(size, 640, 640) == (fitted, pytest.approx(scale))


def test_the_picture_sits_top_left_and_the_rest_is_black():
    tensor = fw.detector_input(canvas(8, 4), 4, 4, (4, 2))
    assert tensor.shape == (1, 3, 4, 4)
    assert (tensor[0, :, :2, :] == 255).all()
    assert (tensor[0, :, 2:, :] == 0).all()


@pytest.mark.parametrize("side, size, kept", [
    pytest.param(60, (3000, 2000), True, id="3 % of the short side"),
    pytest.param(39.9, (3000, 2000), False, id="just under 2 %"),
    pytest.param(40, (2000, 3000), True, id="exactly 2 %"),
    pytest.param(11, (1920, 1200), False, id="a speck on a backdrop"),
    pytest.param(19.9, (640, 480), False, id="under the 20-pixel floor"),
    pytest.param(20, (640, 480), True, id="at the floor"),
])
def test_faces_too_small_to_tell_anyone_by_are_left_out(side, size, kept):
    for box in ((5, 5, side, side * 1.5), (5, 5, side * 1.5, side)):
        assert fw.large_enough(fw.Face(0.9, box, ()), *size) == kept


# --- alignment and embedding -------------------------------------------------------

STORED_LANDMARKS = np.array([(22, 12), (18, 12), (20, 14)], dtype=np.float32)


def test_affine_maps_points_onto_the_template_and_back():
    matrix = fw.affine_3pt_to_2x3(STORED_LANDMARKS, fw.ARCFACE_DST_3)
    homogeneous = np.hstack([STORED_LANDMARKS, np.ones((3, 1), np.float32)])
    assert homogeneous @ matrix.T == pytest.approx(fw.ARCFACE_DST_3, abs=1e-3)
    inverse = fw.invert_affine_3x3(matrix)
    template = np.hstack([fw.ARCFACE_DST_3, np.ones((3, 1), np.float32)])
    assert template @ inverse.T == pytest.approx(STORED_LANDMARKS, abs=1e-3)


@pytest.mark.parametrize("operation", [
    lambda: fw.affine_3pt_to_2x3(np.array([(0, 0), (1, 1), (2, 2)], np.float32), fw.ARCFACE_DST_3),
    lambda: fw.invert_affine_3x3(np.zeros((2, 3), np.float32)),
    lambda: fw.invert_affine_3x3(np.array([[1, 2, 0], [2, 4, 0]], np.float32)),
])
def test_degenerate_affine_falls_back_to_identity(operation):
    assert operation().tolist() == [[1, 0, 0], [0, 1, 0]]


def test_alignment_mirrors_the_face():
    # Left half red, right half green. The stored first landmark is the detector's left
    # eye, on the image's right; it lands on the template's left eye point, on the
    # aligned face's left, so the aligned face shows the image mirrored.
    picture = canvas(100, 100, RED)
    fill(picture, (50, 0, 100, 100), GREEN)
    landmarks = [(70, 40), (30, 40), (50, 60), (62, 75), (38, 75)]
    aligned = fw.align_face(picture, landmarks)
    assert aligned.size == (112, 112)
    assert aligned.getpixel((20, 56)) == GREEN
    assert aligned.getpixel((92, 56)) == RED


def test_alignment_leaves_black_outside_the_picture():
    aligned = fw.align_face(canvas(20, 20, GREEN), [(14, 8), (6, 8), (10, 12)])
    assert aligned.getpixel((0, 0)) == (0, 0, 0)


def test_recognizer_input_is_rgb_scaled_to_unit_range():
    picture = Image.new("RGB", (2, 1), (255, 0, 51))
    tensor = fw.recognizer_input(picture)
    assert tensor.shape == (1, 3, 1, 2) and tensor.dtype == np.float32
    assert tensor[0, :, 0, 0].tolist() == pytest.approx([1.0, -1.0, -0.6])


@pytest.mark.parametrize("vector, normalised", [
    ([3.0, 4.0], [0.6, 0.8]),
    ([0.0, 0.0], [0.0, 0.0]),
    ([1e-9, 0.0], [1e-9, 0.0]),   # too short to scale
])
def test_l2_normalize(vector, normalised):
    assert fw.l2_normalize(np.array(vector, np.float32)).tolist() == pytest.approx(normalised)


def test_provider_name_falls_back_to_unknown():
    assert fw.session_provider(SimpleNamespace(get_providers=lambda: [])) == "unknown"
    assert fw.session_provider(SimpleNamespace(get_providers=lambda: ["A", "B"])) == "A"


# --- the running worker ------------------------------------------------------------

def stream_args(face_models, detector=None):
    detector_path, recognizer_path = face_models
    return ["--det-model", detector or detector_path, "--rec-model", recognizer_path, "--stream"]


@pytest.fixture
def face_stream(face_models, tmp_path):
    worker = Worker(FACE_SCRIPT, stream_args(face_models), tmp_path / "worker")
    yield worker
    worker.close()


@pytest.fixture(scope="module")
def shared_stream(face_models, tmp_path_factory):
    """One stream worker for the table tests; each test reads its own answers."""
    worker = Worker(FACE_SCRIPT, stream_args(face_models), tmp_path_factory.mktemp("face-worker"))
    assert worker.read_line() == READY_LINE
    yield worker
    worker.close()


def one_face_picture(path, **face) -> str:
    picture = canvas()
    draw_face(picture, 3, 2, **face)
    return save(picture, path)


def test_stream_worker_session(face_stream, tmp_path):
    assert face_stream.read_line() == READY_LINE

    answer = face_stream.ask({"imagePath": one_face_picture(tmp_path / "one.png")})
    assert list(answer) == ["faces"]
    [found] = answer["faces"]
    assert list(found) == ["bbox", "embedding", "score"]
    assert found["bbox"] == [96.0, 64.0, 32.0, 32.0]
    assert len(found["embedding"]) == synthetic.EMBEDDING_DIM
    assert np.linalg.norm(found["embedding"]) == pytest.approx(1.0, abs=1e-6)
    assert found["score"] == pytest.approx(1.0)

    face_stream.send(json.dumps({"imagePath": save(canvas(), tmp_path / "none.png")}) + "\n")
    assert face_stream.read_line() == '{"faces": []}'

    # Blank lines get no answer: the next line read answers the next real request.
    face_stream.send("\n   \n")
    two = canvas()
    draw_face(two, 0, 0)
    draw_face(two, 19, 19)
    assert len(face_stream.ask({"image_path": save(two, tmp_path / "two.png")})["faces"]) == 2

    assert face_stream.finish() == (0, "")
    assert "[face-py] sessions ready provider=CPUExecutionProvider" in face_stream.stderr()


@pytest.mark.parametrize("line, error", [
    ('{"imagePath": ""}', r"missing imagePath"),
    ("{}", r"missing imagePath"),
    ("not json", r"Expecting value: line 1 column 1 \(char 0\)"),
    ('["a.png"]', r"request is not a JSON object"),
    ('{"imagePath": "/no/such/picture.png"}', r"\[Errno 2\] No such file or directory: .*"),
    (b'{"imagePath": "/no/such/\xff.png"}', r"\[Errno 2\] No such file or directory: .*\ufffd.*"),
    ("NOT_A_PICTURE", r"cannot identify image file .*"),
])
def test_stream_answers_a_bad_request_and_goes_on(shared_stream, tmp_path, line, error):
    if line == "NOT_A_PICTURE":
        text_file = tmp_path / "notes.jpg"
        text_file.write_text("not a picture")
        line = json.dumps({"imagePath": str(text_file)})
    if isinstance(line, bytes):
        shared_stream.process.stdin.write(line + b"\n")
        shared_stream.process.stdin.flush()
        answer = json.loads(shared_stream.read_line())
    else:
        answer = shared_stream.ask(line)
    assert list(answer) == ["faces", "error"] and answer["faces"] == []
    assert re.fullmatch(error, answer["error"])
    assert len(shared_stream.ask({"imagePath": one_face_picture(tmp_path / "next.png")})["faces"]) == 1


def draw_partial_face(picture, col, row, rows_of_blue):
    x, y = col * 32, row * 32
    fill(picture, (x, y, x + 32, y + rows_of_blue), BLUE)


def scaled_picture(width, height, col, row):
    """A face drawn where the detector's cell (col, row) lands when the picture reaches
    it with its aspect ratio kept: a square of 32 pixels over the scale."""
    def make():
        picture = canvas(width, height)
        side = 32 / fw.fitted_size((width, height), 640, 640)[1]
        draw_face(picture, col, row, cell_width=side, cell_height=side)
        return picture, {}
    return make


def picture_case(draw, orientation=None):
    def make():
        picture = canvas()
        draw(picture)
        return picture, {"orientation": orientation}
    return make


@pytest.mark.parametrize("make, boxes", [
    pytest.param(picture_case(lambda p: draw_face(p, 3, 2)), [[96, 64, 32, 32]], id="blue cell"),
    pytest.param(picture_case(lambda p: fill(p, (96, 64, 128, 96), RED)), [], id="red cell is no face"),
    pytest.param(picture_case(lambda p: draw_partial_face(p, 3, 2, 16)), [], id="half a cell"),
    pytest.param(picture_case(lambda p: (draw_partial_face(p, 1, 1, 24), draw_face(p, 10, 10))),
                 [[320, 320, 32, 32], [32, 32, 32, 32]], id="best first"),
    # Boxes come back square, where the squares were drawn: the pictures reach the
    # detector undistorted and come back with one scale.
    pytest.param(scaled_picture(1280, 960, 5, 4), [[320, 256, 64, 64]], id="4:3"),
    pytest.param(scaled_picture(960, 1280, 4, 17), [[256, 1088, 64, 64]], id="3:4"),
    pytest.param(scaled_picture(1920, 1080, 18, 10), [[1728, 960, 96, 96]], id="16:9"),
    pytest.param(scaled_picture(1600, 1200, 5, 4), [[400, 320, 80, 80]], id="reduced, then scaled"),
    pytest.param(scaled_picture(320, 320, 7, 9), [], id="16 pixels: too small"),
    pytest.param(scaled_picture(480, 480, 7, 9), [[168, 216, 24, 24]], id="enlarged"),
    pytest.param(picture_case(lambda p: draw_face(p, 3, 2), orientation=6), [[96, 64, 32, 32]],
                 id="EXIF orientation"),
])
def test_stream_finds_faces(shared_stream, tmp_path, make, boxes):
    picture, options = make()
    path = save(picture, tmp_path / "picture.png", **options)
    answer = shared_stream.ask({"imagePath": path})
    assert [f["bbox"] for f in answer["faces"]] == [pytest.approx(b, abs=1e-3) for b in boxes]


# Each face carries the detector's score, so that the app can keep faces the detector is
# unsure of out of people: a cell three quarters blue scores 0.75.
def test_stream_reports_each_faces_score(shared_stream, tmp_path):
    picture = canvas()
    draw_partial_face(picture, 1, 1, 24)
    draw_face(picture, 10, 10)
    answer = shared_stream.ask({"imagePath": save(picture, tmp_path / "scores.png")})
    assert [f["score"] for f in answer["faces"]] == [pytest.approx(1.0), pytest.approx(0.75)]


# A JPEG is decoded at the smallest of its reduced scales whose upright sides cover the
# size asked for; other formats, and a JPEG with no smaller scale that covers it, whole.
@pytest.mark.parametrize("stored, suffix, orientation, cover, decoded, size", [
    pytest.param((2560, 1920), ".jpg", None, (640, 640), (1280, 960), (2560, 1920), id="half"),
    pytest.param((2560, 2560), ".jpg", None, (640, 640), (640, 640), (2560, 2560), id="quarter"),
    pytest.param((1600, 1200), ".jpg", None, (640, 640), (1600, 1200), (1600, 1200),
                 id="no smaller scale covers"),
    pytest.param((2560, 1920), ".png", None, (640, 640), (2560, 1920), (2560, 1920), id="PNG"),
    # Stored turned: upright 1920 x 2560, whose upright sides must cover 640 x 480.
    pytest.param((1920, 2560), ".jpg", 6, (640, 480), (960, 1280), (1920, 2560), id="turned"),
    pytest.param((2560, 1920), ".jpg", None, None, (2560, 1920), (2560, 1920), id="no cover"),
])
def test_load_picture_decodes_at_the_scale_asked_for(tmp_path, stored, suffix, orientation, cover,
                                                     decoded, size):
    path = save(canvas(*stored), tmp_path / ("picture" + suffix), orientation=orientation)
    picture = fw.load_picture(path, cover)
    assert picture.image.size == decoded
    assert picture.image.mode == "RGB"
    assert picture.size == size


def reference_faces(face_models, path):
    """What the worker found before it decoded at reduced scales: faces detected in the
    whole picture and embedded from it."""
    detector, recognizer = (fw.inference_session(str(model), ["CPUExecutionProvider"])
                            for model in face_models)
    image = fw.load_image(path)
    return [{"bbox": list(face.box), "embedding": fw.embed_face(recognizer, fw.align_face(image, face.landmarks))}
            for face in fw.detect_faces(detector, image)]


# A large JPEG is searched for faces at a reduced scale, yet its faces come out as the
# whole picture gives them: boxes in its own pixels, embeddings from its full-size faces
# (stored embeddings were all made that way). Turned pictures too.
@pytest.mark.parametrize("orientation", [None, 6])
def test_faces_found_at_a_reduced_scale_are_those_of_the_whole_picture(
        face_models, shared_stream, tmp_path, orientation):
    picture = canvas(2560, 1920)
    cell = dict(cell_width=128, cell_height=128)  # the detector's cell at a quarter
    draw_face(picture, 2, 3, mark=(0.0, 0.0, 0.33, 1.0), **cell)
    draw_face(picture, 12, 9, mark=(0.67, 0.0, 1.0, 1.0), **cell)
    draw_face(picture, 17, 13, **cell)
    path = save(picture, tmp_path / "large.jpg", orientation=orientation)
    assert fw.load_picture(path, (640, 640)).image.size == (1280, 960)

    faces = shared_stream.ask({"imagePath": path})["faces"]
    expected = reference_faces(face_models, path)
    assert sorted(f["bbox"] for f in faces) == [
        pytest.approx(box, abs=1e-3)
        for box in ([256, 384, 128, 128], [1536, 1152, 128, 128], [2176, 1664, 128, 128])]
    assert len(faces) == len(expected)
    for found, whole in zip(faces, expected):
        assert found["bbox"] == pytest.approx(whole["bbox"], abs=1e-3)
        assert found["embedding"] == pytest.approx(whole["embedding"], abs=1e-6)


def grid_halves(embedding):
    """Sums of the recogniser's red grid over the aligned face's left and right halves."""
    grid = np.array(embedding[:16]).reshape(4, 4)
    return grid[:, :2].sum(), grid[:, 2:].sum()


def test_embeddings_follow_the_face_pattern_mirrored(shared_stream, tmp_path):
    picture = canvas()
    left_mark = (0.0, 0.0, 0.33, 1.0)      # on the image's left third of the face
    draw_face(picture, 2, 2, mark=left_mark)
    draw_face(picture, 10, 5, mark=left_mark)
    draw_face(picture, 5, 12, mark=(0.67, 0.0, 1.0, 1.0))
    faces = shared_stream.ask({"imagePath": save(picture, tmp_path / "people.png")})["faces"]
    first, again, other = (np.array(f["embedding"]) for f in faces)

    assert first == pytest.approx(again, abs=1e-5)        # the same face anywhere
    assert float(first @ other) < 0.5                       # a different face
    left, right = grid_halves(first)
    assert right > left + 1.0                               # the mark shows on the aligned right


def test_stream_keeps_paths_outside_ascii(shared_stream, tmp_path):
    folder = tmp_path / "kuvat äiti 🌲"
    folder.mkdir()
    path = one_face_picture(folder / "kesä.png")
    assert len(shared_stream.ask({"imagePath": path})["faces"]) == 1


@pytest.mark.parametrize("open_dims", [False, True])
def test_one_shot_prints_one_answer(face_models, tmp_path, open_dims):
    detector, recognizer = face_models
    if open_dims:
        detector = tmp_path / "open_dims.onnx"
        synthetic.save_model(synthetic.build_detector(None), str(detector), 0)
    path = one_face_picture(tmp_path / "one.png")
    run = run_once(FACE_SCRIPT, ["--image", path, "--det-model", detector, "--rec-model", recognizer],
                   tmp_path / "run")
    assert run.returncode == 0, run.stderr.decode()
    out = run.stdout.decode()
    assert out.startswith('{"provider": "CPUExecutionProvider", "faces": [{"bbox": [96.0, 64.0, 32.0, 32.0], ')
    assert out.endswith("\n") and out.count("\n") == 1
    [found] = json.loads(out)["faces"]
    assert np.linalg.norm(found["embedding"]) == pytest.approx(1.0, abs=1e-6)


@pytest.mark.parametrize("args, code, message", [
    (["--image", "/no/such/picture.png"], 1, "No such file or directory"),
    ([], 1, "--image is required without --stream"),
    (["--stream", "--det-model", "/no/such/model.onnx"], 1, "no/such/model.onnx"),
])
def test_failures_exit_before_any_answer(face_models, tmp_path, args, code, message):
    detector, recognizer = face_models
    full = ["--det-model", detector, "--rec-model", recognizer] + args
    run = run_once(FACE_SCRIPT, full, tmp_path / "run", stdin='{"imagePath": "x.png"}\n')
    assert run.returncode == code
    assert run.stdout == b""
    stderr = run.stderr.decode()
    assert "Traceback" in stderr and message in stderr


def test_missing_model_argument_is_a_usage_error(face_models, tmp_path):
    run = run_once(FACE_SCRIPT, ["--det-model", face_models[0], "--stream"], tmp_path / "run")
    assert run.returncode == 2 and run.stdout == b""
    assert "the following arguments are required: --rec-model" in run.stderr.decode()
