import json
import math
import os
import re

import numpy as np
import onnxruntime as ort
import pytest
from PIL import Image, ImageOps

import clip_worker as cw
import make_synthetic_models as synthetic
from app_requests import compact, query_request, stream_config
from pictures import BLUE, GREEN, GREY, RED, WHITE, canvas, fill, save
from worker_process import CLIP_SCRIPT, Worker, run_once

READY_LINE = '{"ready": true, "provider": "CPUExecutionProvider"}'
ANSWER_KEYS = ["image_path", "smart_labels", "indoor_outdoor", "indoor_outdoor_confidence",
               "image_embedding"]
MEAN = np.array(synthetic.CLIP_MEAN, np.float32)
STD = np.array(synthetic.CLIP_STD, np.float32)


def unit(dims):
    """The unit vector of the synthetic embedding space with the given weights."""
    vector = np.zeros(synthetic.CLIP_EMBED_DIM)
    for dim, weight in dims.items():
        vector[dim] = weight
    return vector / np.linalg.norm(vector)


# --- pictures ----------------------------------------------------------------------

@pytest.mark.parametrize("width, height, mode, plan", [
    (4000, 3000, "shortest", (341, 256, 42, 0)),
    (3000, 4000, "shortest", (256, 341, 0, 42)),
    (100, 50, "shortest", (512, 256, 128, 0)),       # small pictures are scaled up
    (256, 256, "shortest", (256, 256, 0, 0)),
    (1, 1000, "shortest", (256, 256000, 0, 127872)),
    (4000, 3000, "squash", (256, 256, 0, 0)),
])
def test_resize_plan(width, height, mode, plan):
    assert cw.resize_plan(width, height, 256, mode) == plan


@pytest.mark.parametrize("width, plan", [
    (3, (4, 3, 0, 0)),    # 4.5 rounds to the even 4
    (5, (8, 3, 2, 0)),    # 7.5 rounds to the even 8
])
def test_resize_plan_rounds_half_to_even(width, plan):
    assert cw.resize_plan(width, 2, 3, "shortest") == plan


PREPROCESS = {"mean": synthetic.CLIP_MEAN, "std": synthetic.CLIP_STD}


def normalised(colour):
    return (np.array(colour, np.float32) / 255 - MEAN) / STD


def test_preprocess_normalises_each_channel(tmp_path):
    path = save(canvas(300, 200, (255, 0, 51)), tmp_path / "solid.png")
    tensor = cw.preprocess_image(path, 256, PREPROCESS)
    assert tensor.shape == (1, 3, 256, 256) and tensor.dtype == np.float32
    assert tensor[0, :, 100, 100] == pytest.approx(normalised((255, 0, 51)), abs=1e-5)


@pytest.mark.parametrize("settings, width, name, tolerance", [
    ({}, 512, "turned.png", 1e-5),                            # shortest side, bicubic
    ({"resize_mode": "squash", "interpolation": "nearest"}, 512, "turned.png", 1e-5),
    ({"interpolation": "bilinear"}, 512, "turned.png", 1e-5),
    ({}, 4096, "camera.jpg", 0.1),                            # decoded at an eighth
])
def test_preprocess_shows_the_picture_upright(tmp_path, settings, width, name, tolerance):
    picture = canvas(width, width // 2, RED)      # red left half, blue right half as shown
    fill(picture, (width // 2, 0, width, width // 2), BLUE)
    path = save(picture, tmp_path / name, orientation=6)
    tensor = cw.preprocess_image(path, 256, dict(PREPROCESS, **settings))
    assert tensor[0, :, 128, 10] == pytest.approx(normalised(RED), abs=tolerance)
    assert tensor[0, :, 128, 245] == pytest.approx(normalised(BLUE), abs=tolerance)


def landscape(width, height):
    """A grainy photo-like picture: sky with a cloud over a forest, a red roof and a
    shadow, with sharp edges where a reduced decode differs most."""
    rng = np.random.default_rng(7)
    y = np.arange(height)[:, None]
    x = np.arange(width)[None, :]
    pixels = np.empty((height, width, 3), np.float32)
    pixels[:] = (30, 190, 40)
    pixels[y[:, 0] < height * 0.4] = (70, 130, 230)
    cloud = (x - width * 0.3) ** 2 / (width * 0.12) ** 2 + (y - height * 0.2) ** 2 / (height * 0.08) ** 2 < 1
    pixels[cloud] = (245, 245, 250)
    pixels[(abs(x - width * 0.5) < width * 0.15) & (abs(y - height * 0.75) < height * 0.1)] = (200, 40, 30)
    pixels[(x > width * 0.6) & (y > height * 0.7)] = (20, 20, 25)
    pixels += rng.normal(0, 18, pixels.shape)
    return Image.fromarray(np.clip(pixels, 0, 255).astype(np.uint8))


def fair_model_input(path, size=256):
    """The model input as the model's own preprocessing makes it: the whole picture
    decoded, resampled in one step, cut and normalised."""
    with Image.open(path) as raw:
        image = ImageOps.exif_transpose(raw).convert("RGB")
    width, height, left, top = cw.resize_plan(image.width, image.height, size, "shortest")
    image = image.resize((width, height), Image.Resampling.BICUBIC)
    image = image.crop((left, top, left + size, top + size))
    normalised = (np.asarray(image, np.float32) / 255 - MEAN) / STD
    return np.ascontiguousarray(normalised.transpose(2, 0, 1)[np.newaxis], dtype=np.float32)


@pytest.fixture(scope="module")
def analyzer(clip_dir):
    return cw.Analyzer(str(clip_dir), cw.read_label_config(stream_config(str(clip_dir))))


# A large JPEG is decoded at a reduced scale and a large picture of another format is
# averaged down by whole factors before it is resampled; what the model makes of either
# must stay what it makes of the whole picture.
@pytest.mark.parametrize("name, size, loaded", [
    ("camera.jpg", (3000, 2000), (750, 500)),      # decoded at a quarter
    ("wide.jpg", (4096, 2304), (512, 288)),        # at an eighth
    ("small.jpg", (1600, 1200), (400, 300)),       # at a quarter, just covering 256
    ("wallpaper.png", (2400, 1600), (2400, 1600)),  # whole, then averaged by 2
])
def test_a_reduced_picture_tells_the_model_what_the_whole_one_does(analyzer, tmp_path, name, size, loaded):
    path = str(tmp_path / name)
    landscape(*size).save(path, quality=90, compress_level=1)
    with cw.load_picture(path, 256) as picture:
        assert picture.size == loaded
    reduced = analyzer.preprocess(path)
    whole = fair_model_input(path)
    assert np.abs(reduced - whole).mean() < 0.03      # under two levels of 255 on average

    answer, expected = analyzer.describe(reduced), analyzer.describe(whole)
    assert [label["label"] for label in answer["smart_labels"]] == ["hiking", "beach"]
    assert [label["label"] for label in expected["smart_labels"]] == ["hiking", "beach"]
    assert [label["score"] for label in answer["smart_labels"]] == pytest.approx(
        [label["score"] for label in expected["smart_labels"]], abs=0.005)
    assert answer["indoor_outdoor"] == expected["indoor_outdoor"]
    assert answer["indoor_outdoor_confidence"] == pytest.approx(expected["indoor_outdoor_confidence"], abs=0.005)
    assert answer["image_embedding"] == pytest.approx(expected["image_embedding"], abs=0.005)


# --- scoring -----------------------------------------------------------------------

SLUGS = ["a", "b", "c", "d", "e", "f"]


@pytest.mark.parametrize("probabilities, labels", [
    ([0.40, 0.09], ["a"]),                          # threshold max(0.12, 0.088)
    ([0.70, 0.15], ["a"]),                          # threshold 0.154
    ([0.70, 0.16], ["a", "b"]),
    ([0.12, 0.11], ["a"]),                          # the floor itself counts
    ([0.15, 0.15, 0.15, 0.15, 0.15, 0.25], ["f", "a", "b", "c", "d"]),   # five at most, ties in order
    ([0.3, 0.5, 0.2], ["b", "a", "c"]),
    ([], []),
])
def test_pick_labels(probabilities, labels):
    picked = cw.pick_labels(SLUGS[:len(probabilities)], probabilities, 0.12, 0.22, 5)
    assert [p["label"] for p in picked] == labels
    assert all(list(p) == ["label", "score"] for p in picked)
    assert [p["score"] for p in picked] == [probabilities[SLUGS.index(label)] for label in labels]


def test_pick_labels_top_k_zero():
    assert cw.pick_labels(["a"], [0.9], 0.12, 0.22, 0) == []


@pytest.mark.parametrize("similarities, scale, bias, activation, probabilities", [
    ([1.0, 0.0, 0.0], 10.0, 0.0, "softmax", [math.e ** 10 / (math.e ** 10 + 2), 1 / (math.e ** 10 + 2)] + [1 / (math.e ** 10 + 2)]),
    ([0.0, 1.0], 2.0, -1.0, "sigmoid", [1 / (1 + math.e), 1 / (1 + math.e ** -1)]),
    ([0.2, 0.2], 1.0, 0.0, "anything else", [0.5, 0.5]),
    ([float("nan"), 1.0], 1.0, 0.0, "softmax", [0.0, 0.0]),
    ([], 1.0, 0.0, "softmax", []),
])
def test_label_probabilities(similarities, scale, bias, activation, probabilities):
    result = cw.label_probabilities(np.array(similarities), scale, bias, activation)
    assert result.tolist() == pytest.approx(probabilities)


@pytest.mark.parametrize("similarities, answer", [
    ([0.5, 0.5], ("outdoor", 0.5)),                          # a tie is outdoor
    ([0.0, 1.0], ("indoor", 1 / (1 + math.e ** -10))),
    ([1.0, 0.0], ("outdoor", 1 / (1 + math.e ** -10))),
    ([1.0], ("outdoor", 1.0)),
    ([], ("outdoor", 0.0)),
])
def test_indoor_outdoor(similarities, answer):
    side, confidence = cw.indoor_outdoor(np.array(similarities), 10.0, 0.0)
    assert (side, confidence) == (answer[0], pytest.approx(answer[1]))


# --- configuration -----------------------------------------------------------------

def write_configs(folder, model_config):
    folder.mkdir(exist_ok=True)
    (folder / "model_config.json").write_text(json.dumps(model_config))
    (folder / "open_clip_config.json").write_text(json.dumps(synthetic.open_clip_config()))
    return str(folder)


@pytest.mark.parametrize("model_config, expected", [
    ({"pad_id": 0}, (0, False, 1.0, 0.0, "softmax")),
    ({"pad_id": 3, "logit_scale": 0, "logit_bias": None}, (3, False, 1.0, 0.0, "softmax")),
    ({"pad_id": 1, "logit_scale": 50, "logit_bias": -10, "activation_function": "sigmoid",
      "tokenizer_needs_lowercase": True}, (1, True, 50.0, -10.0, "sigmoid")),
])
def test_model_settings(tmp_path, model_config, expected):
    settings = cw.load_model_settings(write_configs(tmp_path / "m", model_config))
    assert (settings.pad_id, settings.lowercase, settings.logit_scale, settings.logit_bias,
            settings.activation) == expected
    assert (settings.image_size, settings.context_length) == (256, 77)


@pytest.mark.parametrize("model_config", [{}, {"pad_id": None}])
def test_model_settings_need_a_pad_id(tmp_path, model_config):
    with pytest.raises(ValueError, match="^model_config.json is missing pad_id$"):
        cw.load_model_settings(write_configs(tmp_path / "m", model_config))


@pytest.mark.parametrize("changes, min_relative", [
    ({}, 0.22),
    ({"min_relative_to_peak": None}, 0.22),
    ({"min_relative_to_peak": 0.5}, 0.5),
])
def test_label_config(changes, min_relative):
    config = cw.read_label_config(stream_config("m", **changes))
    assert len(config.slugs) == len(config.prompts) == 23 and config.slugs[5] == "beach"
    assert (config.min_score, config.min_relative_to_peak, config.top_k) == (0.12, min_relative, 5)


@pytest.mark.parametrize("key", ["taxonomy", "io_prompts", "min_score", "top_k"])
def test_label_config_needs_its_keys(key):
    with pytest.raises(ValueError, match="^the configuration line is missing %s$" % key):
        cw.read_label_config(stream_config("m", **{key: None}))


class RecordingAnalyzer:
    def analyze(self, path):
        return {"analyzed": path}


@pytest.mark.parametrize("line, answer", [
    ("x", {"error": "bad request: Expecting value: line 1 column 1 (char 0)"}),
    ("[1]", {"error": "bad request: request is not a JSON object"}),
    ("{}", {"error": "missing imagePath"}),
    ('{"imagePath": ""}', {"error": "missing imagePath"}),
    ('{"imagePath": 7}', {"error": "bad request: imagePath is not a text"}),
    ('{"image_path": "b.png"}', {"analyzed": "b.png"}),
    ('{"imagePath": "a.png", "image_path": "b.png"}', {"analyzed": "a.png"}),
])
def test_stream_answer(line, answer):
    assert cw.stream_answer(RecordingAnalyzer(), line) == answer


# --- text --------------------------------------------------------------------------

@pytest.fixture(scope="module")
def text_sessions(clip_dir, tmp_path_factory):
    """The synthetic text model with and without its attention-mask input."""
    folder = tmp_path_factory.mktemp("text-without-mask")
    path = str(folder / "text.onnx")
    synthetic.save_model_with_data(synthetic.build_text(attention_mask=False), path, 0, 0)
    providers = ["CPUExecutionProvider"]
    return {"with mask": ort.InferenceSession(str(clip_dir / "text.onnx"), providers=providers),
            "without mask": ort.InferenceSession(path, providers=providers)}


@pytest.mark.parametrize("variant", ["with mask", "without mask"])
def test_embed_texts_pads_truncates_and_lowercases(clip_dir, text_sessions, variant):
    tokenizer = cw.load_tokenizer(str(clip_dir), synthetic.PAD_ID, synthetic.CLIP_CONTEXT_LENGTH)
    texts = ["Sea and SKY", "sea " * 100, ""]
    rows = cw.embed_texts(text_sessions[variant], tokenizer, texts, lowercase=True)
    end = synthetic.END_TOKEN_DIM
    assert rows.shape == (3, synthetic.CLIP_EMBED_DIM) and rows.dtype == np.float32
    assert {i: rows[0, i] for i in np.flatnonzero(rows[0])} == pytest.approx({0: 1.0, 5: 1.0, end: 0.01})
    assert rows[1, 0] == 75          # 77 tokens: start, 75 words, end
    assert np.flatnonzero(rows[2]).tolist() == [end]
    as_written = cw.embed_texts(text_sessions[variant], tokenizer, texts[:1], lowercase=False)
    assert np.flatnonzero(as_written[0]).tolist() == [end]      # the vocabulary is lower case


def test_embed_texts_needs_input_ids(clip_dir, text_sessions):
    vision = ort.InferenceSession(str(clip_dir / "visual.onnx"), providers=["CPUExecutionProvider"])
    tokenizer = cw.load_tokenizer(str(clip_dir), 0, 77)
    with pytest.raises(ValueError, match=re.escape(
            "Could not find input node among ['input_ids'], available=['pixel_values']")):
        cw.embed_texts(vision, tokenizer, ["sea"], lowercase=True)
    assert cw.embed_texts(text_sessions["with mask"], tokenizer, [], lowercase=True).shape == (0, 0)


# --- the running worker ------------------------------------------------------------

def start_stream(model_dir, scratch, **changes):
    worker = Worker(CLIP_SCRIPT, [], scratch)
    worker.send(compact(stream_config(model_dir, **changes)) + "\n")
    return worker


@pytest.fixture
def clip_stream(clip_dir, tmp_path):
    worker = start_stream(clip_dir, tmp_path / "worker")
    yield worker
    worker.close()


@pytest.fixture(scope="module")
def shared_stream(clip_dir, tmp_path_factory):
    worker = start_stream(clip_dir, tmp_path_factory.mktemp("clip-worker"))
    assert worker.read_line() == READY_LINE
    yield worker
    worker.close()


def test_stream_worker_session(clip_stream, tmp_path):
    assert clip_stream.read_line() == READY_LINE

    blue = save(canvas(400, 300, BLUE), tmp_path / "blue.jpg")
    answer = clip_stream.ask({"imagePath": blue})
    assert list(answer) == ANSWER_KEYS
    assert answer["image_path"] == blue
    assert answer["smart_labels"] == [{"label": "beach", "score": pytest.approx(1.0, abs=0.01)}]
    assert (answer["indoor_outdoor"], answer["indoor_outdoor_confidence"]) == ("outdoor", pytest.approx(1.0))
    embedding = np.array(answer["image_embedding"])
    assert embedding == pytest.approx(unit({0: 1.0, 5: 1.0}), abs=0.01)   # blue, sky
    assert np.linalg.norm(embedding) == pytest.approx(1.0)

    clip_stream.send("\n \n")           # blank lines get no answer
    grey = save(canvas(300, 300, GREY), tmp_path / "grey.png")
    answer = clip_stream.ask({"image_path": grey})
    assert (answer["image_path"], answer["smart_labels"], answer["indoor_outdoor"]) == (grey, [], "indoor")

    assert clip_stream.finish() == (0, "")
    stderr = clip_stream.stderr()
    assert "[clip-py] text embeddings ready prompts=25 dim=512" in stderr
    assert "[clip-py] image done path=%s tags=[beach:1.00] io=outdoor conf=1.000" % blue in stderr


def split(top, bottom, top_rows):
    picture = canvas(256, 256, bottom)
    fill(picture, (0, 0, 256, top_rows), top)
    return picture


@pytest.mark.parametrize("picture, labels, side", [
    (canvas(640, 480, WHITE), ["document_scan"], "indoor"),
    (canvas(640, 480, (0, 0, 0)), ["nightlife"], "indoor"),
    (canvas(640, 480, RED), ["birthday"], "indoor"),
    (canvas(640, 480, GREEN), ["hiking"], "indoor"),
    (canvas(640, 480, GREY), [], "indoor"),
    (split(BLUE, GREEN, 120), ["hiking", "beach"], "outdoor"),    # sky over a forest
    (split(GREEN, BLUE, 136), ["hiking", "beach"], "indoor"),     # no sky: the blue is below
])
def test_scene_labels(shared_stream, tmp_path, picture, labels, side):
    answer = shared_stream.ask({"imagePath": save(picture, tmp_path / "scene.png")})
    assert [label["label"] for label in answer["smart_labels"]] == labels
    assert answer["indoor_outdoor"] == side


@pytest.mark.parametrize("line, answer", [
    ("not json", {"error": "bad request: Expecting value: line 1 column 1 (char 0)"}),
    ("{}", {"error": "missing imagePath"}),
    ('{"imagePath": ""}', {"error": "missing imagePath"}),
    ("[1]", {"error": "bad request: request is not a JSON object"}),
    ('{"imagePath": "/no/such/picture.png"}',
     {"image_path": "/no/such/picture.png",
      "error": "[Errno 2] No such file or directory: '/no/such/picture.png'"}),
])
def test_stream_answers_a_bad_request_and_goes_on(shared_stream, tmp_path, line, answer):
    shared_stream.send(line + "\n")
    assert json.loads(shared_stream.read_line()) == answer
    assert shared_stream.ask({"imagePath": save(canvas(64, 64, BLUE), tmp_path / "b.png")})["smart_labels"]


def test_stream_answers_an_unreadable_picture_with_its_path(shared_stream, tmp_path):
    folder = tmp_path / "kuvat äiti 🌲"
    folder.mkdir()
    notes = folder / "muistiinpanot.jpg"
    notes.write_text("not a picture")
    answer = shared_stream.ask({"imagePath": str(notes)})
    assert list(answer) == ["image_path", "error"] and answer["image_path"] == str(notes)
    assert answer["error"].startswith("cannot identify image file")
    picture = save(canvas(64, 64, BLUE), folder / "kesä.png")
    assert shared_stream.ask({"imagePath": picture})["image_path"] == picture


def linked_copy(source, target, replace=None):
    """A model folder of links to the source's files, with some files replaced
    (a text) or left out (None)."""
    target.mkdir()
    replace = replace or {}
    for name in os.listdir(source):
        if name not in replace:
            os.symlink(source / name, target / name)
        elif replace[name] is not None:
            (target / name).write_text(replace[name])
    return target


def test_stream_without_preprocessing_settings_fails_every_picture(clip_dir, tmp_path):
    config = synthetic.open_clip_config()
    del config["preprocess_cfg"]
    folder = linked_copy(clip_dir, tmp_path / "m", {"open_clip_config.json": json.dumps(config)})
    worker = start_stream(folder, tmp_path / "worker")
    try:
        assert worker.read_line() == READY_LINE
        path = save(canvas(64, 64, BLUE), tmp_path / "b.png")
        assert worker.ask({"imagePath": path}) == {
            "image_path": path, "error": "open_clip_config.json is missing preprocess_cfg"}
    finally:
        worker.close()


@pytest.mark.parametrize("case, message", [
    ("empty line", "empty request"),
    ("no top_k", "the configuration line is missing top_k"),
    ("no folder", "No such file or directory"),
    ("no pad_id", "model_config.json is missing pad_id"),
    ("no visual model", "visual.onnx"),
])
def test_stream_start_failures_exit_without_ready_line(clip_dir, tmp_path, case, message):
    model_dir, changes, first_line = clip_dir, {}, None
    if case == "empty line":
        first_line = "  \n"
    elif case == "no top_k":
        changes = {"top_k": None}
    elif case == "no folder":
        model_dir = tmp_path / "missing"
    elif case == "no pad_id":
        model_dir = linked_copy(clip_dir, tmp_path / "m", {"model_config.json": '{"logit_scale": 10}'})
    else:
        model_dir = linked_copy(clip_dir, tmp_path / "m", {"visual.onnx": None})
    line = first_line or compact(stream_config(model_dir, **changes)) + "\n"
    run = run_once(CLIP_SCRIPT, [], tmp_path / "run", stdin=line + '{"imagePath": "x.png"}\n')
    assert run.returncode == 1 and run.stdout == b""
    stderr = run.stderr.decode()
    assert "Traceback" in stderr and message in stderr


# --- query and batch modes ---------------------------------------------------------

def run_query(model_dir, text, scratch):
    return run_once(CLIP_SCRIPT, [], scratch, stdin=query_request(model_dir, text))


@pytest.mark.parametrize("text, dims", [
    ("coast", {0: 1.0}),
    ("COAST", {0: 1.0}),
    ("  Blue SKY over the sea ", {0: 2.0, 5: 1.0}),
    ("sauna", {}),
])
def test_query_embedding(clip_dir, tmp_path, text, dims):
    run = run_query(clip_dir, text, tmp_path)
    assert run.returncode == 0, run.stderr.decode()
    out = run.stdout.decode()
    assert out.startswith('{"provider": "CPUExecutionProvider", "query_embedding": [')
    assert out.endswith("\n") and out.count("\n") == 1
    assert "[clip-py]" not in run.stderr.decode()
    embedding = np.array(json.loads(out)["query_embedding"])
    dims = {**dims, synthetic.END_TOKEN_DIM: synthetic.END_TOKEN_WEIGHT}
    assert embedding == pytest.approx(unit(dims), abs=1e-6)
    assert np.linalg.norm(embedding) == pytest.approx(1.0)


def test_query_with_a_text_model_without_attention_mask(clip_dir, tmp_path):
    folder = linked_copy(clip_dir, tmp_path / "m", {"text.onnx": None, "text.onnx.data": None})
    synthetic.save_model_with_data(synthetic.build_text(attention_mask=False), str(folder / "text.onnx"), 0, 0)
    with_mask = json.loads(run_query(clip_dir, "green forest", tmp_path / "a").stdout)
    without = json.loads(run_query(folder, "green forest", tmp_path / "b").stdout)
    assert without["query_embedding"] == pytest.approx(with_mask["query_embedding"])


def test_query_ranks_matching_pictures_first(clip_dir, shared_stream, tmp_path):
    query = np.array(json.loads(run_query(clip_dir, "the sea", tmp_path).stdout)["query_embedding"])
    scores = {}
    for name, colour in (("blue", BLUE), ("white", WHITE), ("green", GREEN)):
        answer = shared_stream.ask({"imagePath": save(canvas(128, 128, colour), tmp_path / (name + ".png"))})
        scores[name] = float(query @ np.array(answer["image_embedding"]))
    assert max(scores, key=scores.get) == "blue" and scores["blue"] > 0.5


def test_blank_query_fails(clip_dir, tmp_path):
    run = run_query(clip_dir, "   ", tmp_path)
    assert run.returncode == 1 and run.stdout == b""
    assert "embed_query is empty" in run.stderr.decode()


def test_batch_mode_answers_every_picture_in_one_line(clip_dir, tmp_path):
    blue = save(canvas(64, 64, BLUE), tmp_path / "blue.png")
    missing = str(tmp_path / "missing.png")
    config = stream_config(clip_dir, stream=False, images=[blue, missing])
    run = run_once(CLIP_SCRIPT, [], tmp_path / "run", stdin=compact(config) + "\n")
    assert run.returncode == 0, run.stderr.decode()
    out = run.stdout.decode()
    assert out.count("\n") == 1
    answer = json.loads(out)
    assert list(answer) == ["provider", "items"] and answer["provider"] == "CPUExecutionProvider"
    first, second = answer["items"]
    assert list(first) == ANSWER_KEYS and first["smart_labels"][0]["label"] == "beach"
    assert list(second) == ["image_path", "error"] and second["image_path"] == missing
