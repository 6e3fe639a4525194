"""Sorvi image-text worker: scene labels, indoor/outdoor and embeddings from an
image-text model pair (visual.onnx, text.onnx and their tokenizer in one folder).

The first line of standard input chooses the mode:

  query   {"embed_query": TEXT, "model_dir": DIR}
          writes {"provider": P, "query_embedding": [...]} and exits
  stream  a configuration line {"model_dir", "stream": true, "taxonomy", "io_prompts",
          "min_score", "min_relative_to_peak", "top_k"}; writes {"ready": true,
          "provider": P}, then answers each {"imagePath": "..."} with {"image_path",
          "smart_labels", "indoor_outdoor", "indoor_outdoor_confidence",
          "image_embedding"} or {"image_path", "error"}
  batch   the same configuration with "stream" false and "images": [paths];
          writes {"provider": P, "items": [one answer per path]}

Embeddings have unit length. Standard output carries protocol lines only; log lines go
to standard error as "[clip-py] ...".
"""

import json
import os
import sys
import time
from typing import List, NamedTuple, Sequence, Tuple

# The worker's matrices are small: a pool of threads in the linear algebra library would
# only take turns on the processor from the inference and the app. Set before numpy
# loads it.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
from PIL import Image, ImageOps
from tokenizers import Tokenizer

# The interpreter runs isolated, which leaves the script's own folder off the search
# path; the protocol module shared with the other worker is written beside it.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from worker_protocol import (claim_stdout, error_text, inference_session, logger,  # noqa: E402
                             os_path, preferred_providers, session_provider, write_line)

log = logger("[clip-py]")

DEFAULT_MIN_RELATIVE_TO_PEAK = 0.22
VISION_INPUT_CANDIDATES = ["pixel_values", "input"]
TEXT_INPUT_IDS = "input_ids"
TEXT_ATTENTION_MASK = "attention_mask"
RESAMPLING = {"bilinear": Image.Resampling.BILINEAR, "nearest": Image.Resampling.NEAREST}


def missing_input_error(candidates: Sequence[str], available: Sequence[str]) -> ValueError:
    return ValueError("Could not find input node among %s, available=%s"
                      % (list(candidates), list(available)))


def l2_normalize(vector: np.ndarray, min_norm: float = 1e-12) -> np.ndarray:
    vector = np.asarray(vector, dtype=np.float64)
    norm = float(np.linalg.norm(vector))
    return vector / norm if norm > min_norm else vector


# --- configuration -----------------------------------------------------------------

def required(record: dict, key: str, where: str):
    if key not in record:
        raise ValueError("%s is missing %s" % (where, key))
    return record[key]


class ModelSettings(NamedTuple):
    image_size: int
    context_length: int
    pad_id: int
    lowercase: bool
    logit_scale: float
    logit_bias: float
    activation: str
    open_clip_config: dict


def read_json(path: str):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def load_model_settings(model_dir: str) -> ModelSettings:
    open_clip = read_json(os.path.join(model_dir, "open_clip_config.json"))
    model = read_json(os.path.join(model_dir, "model_config.json"))
    model_cfg = open_clip["model_cfg"]
    if model.get("pad_id") is None:
        raise ValueError("model_config.json is missing pad_id")
    return ModelSettings(
        image_size=int(model_cfg["vision_cfg"]["image_size"]),
        context_length=int(model_cfg["text_cfg"]["context_length"]),
        pad_id=int(model["pad_id"]),
        lowercase=bool(model.get("tokenizer_needs_lowercase", False)),
        # Zero or null means the model sets no scale or bias.
        logit_scale=float(model.get("logit_scale") or 1.0),
        logit_bias=float(model.get("logit_bias") or 0.0),
        activation=str(model.get("activation_function") or "softmax"),
        open_clip_config=open_clip,
    )


class LabelConfig(NamedTuple):
    slugs: List[str]
    prompts: List[str]
    io_prompts: List[str]
    min_score: float
    min_relative_to_peak: float
    top_k: int


def read_label_config(request: dict) -> LabelConfig:
    where = "the configuration line"
    taxonomy = required(request, "taxonomy", where)
    io_prompts = required(request, "io_prompts", where)
    min_relative = request.get("min_relative_to_peak")
    return LabelConfig(
        slugs=[str(entry["slug"]) for entry in taxonomy],
        prompts=[str(entry["prompt"]) for entry in taxonomy],
        io_prompts=[str(prompt) for prompt in io_prompts],
        min_score=float(required(request, "min_score", where)),
        min_relative_to_peak=float(DEFAULT_MIN_RELATIVE_TO_PEAK if min_relative is None
                                   else min_relative),
        top_k=int(required(request, "top_k", where)),
    )


# --- text --------------------------------------------------------------------------

def load_tokenizer(model_dir: str, pad_id: int, context_length: int) -> Tokenizer:
    """The tokenizer, padding and truncating every sequence to the context length."""
    tokenizer = Tokenizer.from_file(os.path.join(model_dir, "tokenizer.json"))
    vocab = tokenizer.get_vocab(with_added_tokens=True)
    pad_token = next((token for token, token_id in vocab.items() if token_id == pad_id), "<pad>")
    tokenizer.enable_padding(pad_id=pad_id, pad_token=pad_token, length=context_length)
    tokenizer.enable_truncation(max_length=context_length)
    return tokenizer


def embed_texts(session, tokenizer: Tokenizer, texts: Sequence[str], lowercase: bool) -> np.ndarray:
    """One row per text, float32, as the text model gives them (not normalised)."""
    if not texts:
        return np.zeros((0, 0), dtype=np.float32)
    if lowercase:
        texts = [text.lower() for text in texts]
    encodings = tokenizer.encode_batch(list(texts), add_special_tokens=True)
    input_names = [meta.name for meta in session.get_inputs()]
    if TEXT_INPUT_IDS not in input_names:
        raise missing_input_error([TEXT_INPUT_IDS], input_names)
    feeds = {TEXT_INPUT_IDS: np.array([e.ids for e in encodings], dtype=np.int64)}
    if TEXT_ATTENTION_MASK in input_names:
        feeds[TEXT_ATTENTION_MASK] = np.array([e.attention_mask for e in encodings], dtype=np.int64)
    output = np.asarray(session.run(None, feeds)[0], dtype=np.float32)
    return output.reshape(len(texts), -1)


# --- images ------------------------------------------------------------------------

def resize_plan(width: int, height: int, size: int, mode: str) -> Tuple[int, int, int, int]:
    """(resized width, resized height, crop left, crop top) that brings a picture to
    size x size: "squash" stretches, any other mode scales the shorter side to size
    and cuts the middle square."""
    if mode == "squash":
        return size, size, 0, 0
    shortest = max(1, min(width, height))
    scale = size / shortest
    new_width = max(size, round(width * scale))
    new_height = max(size, round(height * scale))
    return new_width, new_height, max(0, (new_width - size) // 2), max(0, (new_height - size) // 2)


# A picture is first reduced by whole factors (averaging blocks of pixels) until it is
# at most this many times the size it is resampled to: several times cheaper than
# resampling a large picture whole, and as good for the model.
REDUCING_GAP = 3.0


def load_picture(path: str, size: int) -> Image.Image:
    """The picture upright (EXIF orientation applied) as 8-bit RGB.

    A JPEG is decoded at the smallest of its reduced scales whose sides still cover
    size x size: several times faster for camera pictures, which are brought down to
    that size anyway. Turned and converted where it was decoded, without copies."""
    image = Image.open(os_path(path))
    try:
        image.draft("RGB", (size, size))
        image.load()
        ImageOps.exif_transpose(image, in_place=True)
        if image.mode != "RGB":
            rgb = image.convert("RGB")
            image.close()
            image = rgb
    except BaseException:
        image.close()
        raise
    return image


def model_input(image: Image.Image, size: int, preprocess: dict) -> np.ndarray:
    """(1, 3, size, size) float32: the upright RGB picture resized, cropped and
    normalised with the model's mean and standard deviation."""
    resample = RESAMPLING.get(preprocess.get("interpolation", "bicubic"), Image.Resampling.BICUBIC)
    mode = preprocess.get("resize_mode", "shortest")
    mean = np.asarray(required(preprocess, "mean", "preprocess_cfg"), dtype=np.float32)
    std = np.asarray(required(preprocess, "std", "preprocess_cfg"), dtype=np.float32)
    new_width, new_height, left, top = resize_plan(image.width, image.height, size, mode)
    image = image.resize((new_width, new_height), resample, reducing_gap=REDUCING_GAP)
    if (new_width, new_height) != (size, size):
        image = image.crop((left, top, left + size, top + size))
    pixels = np.asarray(image, dtype=np.float32) / 255.0
    normalised = (pixels - mean) / std
    return np.ascontiguousarray(normalised.transpose(2, 0, 1)[np.newaxis], dtype=np.float32)


def preprocess_image(path: str, size: int, preprocess: dict) -> np.ndarray:
    """The model input of the picture at `path` (model_input of load_picture)."""
    with load_picture(path, size) as image:
        return model_input(image, size, preprocess)


# --- scoring -----------------------------------------------------------------------

def softmax(logits: np.ndarray) -> np.ndarray:
    logits = np.asarray(logits, dtype=np.float64)
    if logits.size == 0:
        return logits
    exps = np.exp(logits - logits.max())
    total = exps.sum()
    return exps / total if total > 0 else np.zeros_like(exps)


def sigmoid(logits: np.ndarray) -> np.ndarray:
    return 1.0 / (1.0 + np.exp(-np.asarray(logits, dtype=np.float64)))


def label_probabilities(similarities: np.ndarray, scale: float, bias: float,
                        activation: str) -> np.ndarray:
    logits = np.asarray(similarities, dtype=np.float64) * scale + bias
    return sigmoid(logits) if activation == "sigmoid" else softmax(logits)


def indoor_outdoor(similarities: np.ndarray, scale: float, bias: float) -> Tuple[str, float]:
    """The likelier side from the outdoor and indoor prompt similarities; a tie is
    outdoor."""
    probabilities = softmax(np.asarray(similarities, dtype=np.float64) * scale + bias)
    outdoor = float(probabilities[0]) if probabilities.size > 0 else 0.0
    indoor = float(probabilities[1]) if probabilities.size > 1 else 0.0
    return ("outdoor", outdoor) if outdoor >= indoor else ("indoor", indoor)


def pick_labels(slugs: Sequence[str], probabilities: Sequence[float], min_score: float,
                min_relative_to_peak: float, top_k: int) -> List[dict]:
    """At most top_k labels, best first (ties in taxonomy order), each at least
    min_score and at least min_relative_to_peak of the best one."""
    ranked = sorted(zip(slugs, (float(p) for p in probabilities)), key=lambda pair: -pair[1])
    peak = ranked[0][1] if ranked else 0.0
    threshold = max(min_score, peak * min_relative_to_peak)
    return [{"label": slug, "score": score}
            for slug, score in ranked[:max(0, top_k)] if score >= threshold]


# --- the worker --------------------------------------------------------------------

class Analyzer:
    """The loaded models and prompt embeddings of one stream or batch run."""

    def __init__(self, model_dir: str, labels: LabelConfig):
        self.settings = load_model_settings(model_dir)
        self.labels = labels
        providers = preferred_providers()
        log("providers=%s" % providers)
        started = time.perf_counter()
        self.vision = inference_session(os.path.join(model_dir, "visual.onnx"), providers)
        text = inference_session(os.path.join(model_dir, "text.onnx"), providers)
        self.provider = session_provider(self.vision, "unknown")
        vision_inputs = [meta.name for meta in self.vision.get_inputs()]
        found = [name for name in VISION_INPUT_CANDIDATES if name in vision_inputs]
        if not found:
            raise missing_input_error(VISION_INPUT_CANDIDATES, vision_inputs)
        self.vision_input = found[0]
        log("sessions ready provider=%s vision_input=%s load_ms=%.0f"
            % (self.provider, self.vision_input, (time.perf_counter() - started) * 1000))

        started = time.perf_counter()
        tokenizer = load_tokenizer(model_dir, self.settings.pad_id, self.settings.context_length)
        prompts = labels.prompts + labels.io_prompts
        self.prompt_rows = embed_texts(text, tokenizer, prompts, self.settings.lowercase)
        dim = self.prompt_rows.shape[1] if self.prompt_rows.ndim == 2 else 0
        log("text embeddings ready prompts=%d dim=%d text_ms=%.0f"
            % (len(prompts), dim, (time.perf_counter() - started) * 1000))

    def preprocess(self, path: str) -> np.ndarray:
        """The model input of the picture at `path`."""
        settings = self.settings
        preprocess = required(settings.open_clip_config, "preprocess_cfg", "open_clip_config.json")
        return preprocess_image(path, settings.image_size, preprocess)

    def describe(self, pixels: np.ndarray) -> dict:
        """The answer's fields for one model input: labels, indoor/outdoor and the
        image embedding."""
        settings = self.settings
        output = self.vision.run(None, {self.vision_input: pixels})[0]
        embedding = np.asarray(output, dtype=np.float32).reshape(-1)
        similarities = self.prompt_rows.astype(np.float64) @ embedding.astype(np.float64)
        n = len(self.labels.slugs)
        probabilities = label_probabilities(similarities[:n], settings.logit_scale,
                                            settings.logit_bias, settings.activation)
        side, confidence = indoor_outdoor(similarities[n:n + 2], settings.logit_scale,
                                          settings.logit_bias)
        labels = pick_labels(self.labels.slugs, probabilities, self.labels.min_score,
                             self.labels.min_relative_to_peak, self.labels.top_k)
        return {
            "smart_labels": labels,
            "indoor_outdoor": side,
            "indoor_outdoor_confidence": confidence,
            "image_embedding": [float(v) for v in l2_normalize(embedding)],
        }

    def analyze(self, path: str) -> dict:
        started = time.perf_counter()
        try:
            answer = {"image_path": path, **self.describe(self.preprocess(path))}
        except Exception as exc:  # one bad image must not end the worker
            message = error_text(exc)
            log("image failed path=%s err=%s" % (path, message))
            return {"image_path": path, "error": message}
        tags = ",".join("%s:%.2f" % (label["label"], label["score"])
                        for label in answer["smart_labels"])
        log("image done path=%s tags=[%s] io=%s conf=%.3f total_ms=%.0f"
            % (path, tags or "(none)", answer["indoor_outdoor"],
               answer["indoor_outdoor_confidence"], (time.perf_counter() - started) * 1000))
        return answer


def stream_answer(analyzer: Analyzer, line: str) -> dict:
    """The answer to one non-blank request line."""
    try:
        request = json.loads(line)
    except ValueError as exc:
        return {"error": "bad request: " + error_text(exc)}
    if not isinstance(request, dict):
        return {"error": "bad request: request is not a JSON object"}
    path = request.get("imagePath") or request.get("image_path")
    if not path:
        return {"error": "missing imagePath"}
    if not isinstance(path, str):
        return {"error": "bad request: imagePath is not a text"}
    return analyzer.analyze(path)


def serve_stream(analyzer: Analyzer, requests, out) -> None:
    write_line(out, {"ready": True, "provider": analyzer.provider})
    for raw in iter(requests.readline, ""):
        line = raw.strip()
        if line:
            write_line(out, stream_answer(analyzer, line))


def run_embed_query(request: dict, out) -> None:
    model_dir = required(request, "model_dir", "the query")
    text = str(request.get("embed_query") or "").strip()
    if not text:
        raise ValueError("embed_query is empty")
    settings = load_model_settings(model_dir)
    session = inference_session(os.path.join(model_dir, "text.onnx"), preferred_providers())
    tokenizer = load_tokenizer(model_dir, settings.pad_id, settings.context_length)
    row = embed_texts(session, tokenizer, [text], settings.lowercase)[0]
    write_line(out, {"provider": session_provider(session, "cpu"),
                     "query_embedding": [float(v) for v in l2_normalize(row)]})


def main() -> None:
    # The native side writes UTF-8; an undecodable byte must fail one request, not the loop.
    sys.stdin.reconfigure(encoding="utf-8", errors="replace")
    out = claim_stdout()
    first = sys.stdin.readline()
    if not first.strip():
        raise ValueError("empty request")
    request = json.loads(first)
    if not isinstance(request, dict):
        raise ValueError("the first line is not a JSON object")
    if request.get("embed_query"):
        run_embed_query(request, out)
        return

    analyzer = Analyzer(required(request, "model_dir", "the configuration line"),
                        read_label_config(request))
    if request.get("stream"):
        serve_stream(analyzer, sys.stdin, out)
        return
    items = [analyzer.analyze(str(path)) for path in request.get("images") or []]
    write_line(out, {"provider": analyzer.provider, "items": items})


if __name__ == "__main__":
    main()
