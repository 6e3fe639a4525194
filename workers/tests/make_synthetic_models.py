"""Writes small synthetic stand-ins for the face and image-text models, in the layout the
app keeps under its data directory, with the real models' tensor names, shapes and data
types and results that follow from simple colour rules (see README.md beside this file).

    make_synthetic_models.py DATA_DIR

writes DATA_DIR/models/face/ and DATA_DIR/models/clip/mobileclip2_s3/. Every file is at
least as large as the app's usable-file checks ask: the ONNX files carry a padding doc
string and the .onnx.data files end in a sparse hole, so the layout costs about 6 MB on
disk.
"""

import argparse
import json
import os
from typing import Dict, List, Optional

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper
from tokenizers import Tokenizer, models, pre_tokenizers, processors

OPSET = 17
IR_VERSION = 8

FACE_DIR = os.path.join("models", "face")
CLIP_DIR = os.path.join("models", "clip", "mobileclip2_s3")
DETECTOR_FILE = "face_detection_yunet_2023mar.onnx"
RECOGNIZER_FILE = "w600k_mbf.onnx"
CLIP_FILES = [
    "model_config.json", "open_clip_config.json", "special_tokens_map.json", "text.onnx",
    "tokenizer.json", "tokenizer_config.json", "visual.onnx", "text.onnx.data",
    "visual.onnx.data",
]

# The app's minimum sizes for a usable file.
DETECTOR_MIN_BYTES = 200_000
RECOGNIZER_MIN_BYTES = 5_000_000
CLIP_ONNX_MIN_BYTES = 500_000
CLIP_DATA_MIN_BYTES = 400_000_000
CLIP_TEXT_FILE_MIN_BYTES = 100

# --- face detector -------------------------------------------------------------------
DETECTOR_SIDE = 640
DETECTOR_STRIDES = [8, 16, 32]
FACE_STRIDE = 32  # the only stride whose cells fire
# Landmarks of every detection, in cell units from the cell's top-left corner, in the
# detector's order: right eye, left eye, nose, right mouth corner, left mouth corner.
FACE_LANDMARKS = [(0.3, 0.4), (0.7, 0.4), (0.5, 0.6), (0.35, 0.8), (0.65, 0.8)]

# --- face recogniser -----------------------------------------------------------------
RECOGNIZER_SIDE = 112
RECOGNIZER_GRID = 4  # the aligned face is read as a 4 x 4 grid of 28-pixel cells
EMBEDDING_DIM = 512

# --- image-text pair -----------------------------------------------------------------
CLIP_IMAGE_SIZE = 256
CLIP_CONTEXT_LENGTH = 77
CLIP_EMBED_DIM = 512
CLIP_LOGIT_SCALE = 10.0
CLIP_MEAN = [0.48145466, 0.4578275, 0.40821073]
CLIP_STD = [0.26862954, 0.26130258, 0.27577711]
# The visual model's features, one per embedding dimension, in this order.
IMAGE_FEATURES = ["blue", "green", "red", "white", "dark", "sky", "no_sky"]
# Words the text model knows, each adding 1 to one dimension; every other word adds 0.
KEYWORD_DIMS = {
    "coast": 0, "sea": 0, "blue": 0,
    "forest": 1, "green": 1,
    "birthday": 2, "red": 2,
    "paper": 3, "white": 3,
    "nightlife": 4, "dark": 4,
    "sky": 5, "outdoors": 5,
    "walls": 6, "enclosed": 6,
}
# Every text's end token adds this much to one more dimension, so that no text embeds
# to zero; pictures leave that dimension at 0, so it never changes a similarity.
END_TOKEN_DIM = len(IMAGE_FEATURES)
END_TOKEN_WEIGHT = 0.01
SPECIAL_TOKENS = ["<pad>", "<start_of_text>", "<end_of_text>", "<unk>"]
PAD_ID = 0


def _model(graph: onnx.GraphProto, doc: str) -> onnx.ModelProto:
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="sorvi-synthetic-models")
    model.ir_version = IR_VERSION
    model.doc_string = doc
    onnx.checker.check_model(model)
    return model


def _const(name: str, values, dtype=np.float32) -> onnx.TensorProto:
    return numpy_helper.from_array(np.asarray(values, dtype=dtype), name)


def _pad_doc(model: onnx.ModelProto, min_bytes: int) -> None:
    """Grows the model's serialised form to at least min_bytes with a blank doc string."""
    shortfall = min_bytes - model.ByteSize()
    if shortfall > 0:
        model.doc_string += " " * (shortfall + 16)


# --- builders ------------------------------------------------------------------------

def build_detector(fixed_side: Optional[int] = DETECTOR_SIDE) -> onnx.ModelProto:
    """YuNet's interface: input "input" (1, 3, H, W) float32 in BGR order with raw 0..255
    values, and per stride s the outputs cls_s, obj_s (1, N, 1), bbox_s (1, N, 4) and
    kps_s (1, N, 10), N = (H / s) * (W / s). fixed_side None leaves H and W open.

    Both scores of a stride-32 cell are the share of its pixels that are blue (channel 0
    above channel 1, scaled by their difference); every other stride scores 0. Boxes are
    the cell itself and landmarks sit at FACE_LANDMARKS."""
    height = width = fixed_side if fixed_side else None
    nodes = [
        helper.make_node("Slice", ["input", "c0", "c1", "axis1"], ["ch0"]),
        helper.make_node("Slice", ["input", "c1", "c2", "axis1"], ["ch1"]),
        helper.make_node("Sub", ["ch0", "ch1"], ["blue_diff"]),
        helper.make_node("Relu", ["blue_diff"], ["blue_raw"]),
        helper.make_node("Div", ["blue_raw", "full_scale"], ["blue"]),
    ]
    inits = [
        _const("c0", [0], np.int64), _const("c1", [1], np.int64), _const("c2", [2], np.int64),
        _const("axis1", [1], np.int64), _const("full_scale", 255.0), _const("zero", 0.0),
        _const("flat_shape", [1, -1, 1], np.int64),
        _const("bbox_cell", [[[0.5, 0.5, 0.0, 0.0]]]),
        _const("kps_cell", [[[v for point in FACE_LANDMARKS for v in point]]]),
    ]
    outputs = []
    for s in DETECTOR_STRIDES:
        cells = (height // s) * (width // s) if fixed_side else "cells_%d" % s
        nodes += [
            helper.make_node("AveragePool", ["blue"], ["pooled_%d" % s], kernel_shape=[s, s], strides=[s, s]),
            helper.make_node("Reshape", ["pooled_%d" % s, "flat_shape"], ["share_%d" % s]),
            helper.make_node("Mul", ["share_%d" % s, "zero"], ["zeros_%d" % s]),
        ]
        score = "share_%d" % s if s == FACE_STRIDE else "zeros_%d" % s
        nodes += [
            helper.make_node("Identity", [score], ["cls_%d" % s]),
            helper.make_node("Identity", [score], ["obj_%d" % s]),
            helper.make_node("Add", ["zeros_%d" % s, "bbox_cell"], ["bbox_%d" % s]),
            helper.make_node("Add", ["zeros_%d" % s, "kps_cell"], ["kps_%d" % s]),
        ]
        for name, channels in (("cls", 1), ("obj", 1), ("bbox", 4), ("kps", 10)):
            outputs.append((name, s, channels, cells))
    # The outputs in YuNet's order: all cls, all obj, all bbox, all kps.
    order = {"cls": 0, "obj": 1, "bbox": 2, "kps": 3}
    outputs.sort(key=lambda o: (order[o[0]], o[1]))
    graph = helper.make_graph(
        nodes, "yunet_synthetic",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT,
                                       [1, 3, height or "height", width or "width"])],
        [helper.make_tensor_value_info("%s_%d" % (name, s), TensorProto.FLOAT, [1, cells, channels])
         for name, s, channels, cells in outputs],
        inits)
    return _model(graph, "Synthetic face detector: each blue 32 x 32 cell is a face.")


def recognizer_weights():
    """(16 x 512 matrix, 512 bias): the 16 grid means minus their mean, then a constant 1."""
    cells = RECOGNIZER_GRID * RECOGNIZER_GRID
    weights = np.zeros((cells, EMBEDDING_DIM), dtype=np.float32)
    weights[:, :cells] = np.eye(cells, dtype=np.float32) - 1.0 / cells
    bias = np.zeros(EMBEDDING_DIM, dtype=np.float32)
    bias[cells] = 1.0
    return weights, bias


def build_recognizer() -> onnx.ModelProto:
    """The recogniser's interface: (1, 3, 112, 112) float32 RGB in -1..1 to (1, 512).

    Before normalisation, dimensions 0-15 are the aligned face's mean red (0..2) over a
    4 x 4 grid of 28-pixel cells, row-major, minus the mean of the sixteen; dimension 16
    is 1; the rest are 0."""
    cell = RECOGNIZER_SIDE // RECOGNIZER_GRID
    weights, bias = recognizer_weights()
    nodes = [
        helper.make_node("Slice", ["input.1", "c0", "c1", "axis1"], ["red"]),
        helper.make_node("Add", ["red", "one"], ["red_level"]),
        helper.make_node("AveragePool", ["red_level"], ["grid"], kernel_shape=[cell, cell], strides=[cell, cell]),
        helper.make_node("Reshape", ["grid", "grid_shape"], ["grid_flat"]),
        helper.make_node("MatMul", ["grid_flat", "weights"], ["projected"]),
        helper.make_node("Add", ["projected", "bias"], ["embedding"]),
    ]
    inits = [
        _const("c0", [0], np.int64), _const("c1", [1], np.int64), _const("axis1", [1], np.int64),
        _const("one", 1.0), _const("grid_shape", [1, RECOGNIZER_GRID * RECOGNIZER_GRID], np.int64),
        numpy_helper.from_array(weights, "weights"), numpy_helper.from_array(bias, "bias"),
    ]
    graph = helper.make_graph(
        nodes, "recognizer_synthetic",
        [helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, RECOGNIZER_SIDE, RECOGNIZER_SIDE])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, EMBEDDING_DIM])],
        inits)
    return _model(graph, "Synthetic face recogniser: red layout of the aligned face.")


def build_visual() -> onnx.ModelProto:
    """The image model's interface: "pixel_values" (batch, 3, 256, 256) float32,
    normalised with CLIP_MEAN and CLIP_STD, to (batch, 512).

    Before normalisation, with R, G, B the de-normalised 0..1 channels, the dimensions
    of IMAGE_FEATURES are the image means of: blue = max(0, B - (R + G) / 2), green and
    red alike, white = 4 max(0, min(R, G, B) - 0.75), dark = 4 max(0, 0.25 - max(R, G, B)),
    sky = the mean of blue over the top half, no_sky = 1 - sky; the rest are 0."""
    size = CLIP_IMAGE_SIZE
    nodes = [
        helper.make_node("Mul", ["pixel_values", "std"], ["scaled"]),
        helper.make_node("Add", ["scaled", "mean"], ["rgb"]),
        helper.make_node("Slice", ["rgb", "c0", "c1", "axis1"], ["r"]),
        helper.make_node("Slice", ["rgb", "c1", "c2", "axis1"], ["g"]),
        helper.make_node("Slice", ["rgb", "c2", "c3", "axis1"], ["b"]),
    ]
    for name, own, a, b in (("blue", "b", "r", "g"), ("green", "g", "r", "b"), ("red", "r", "g", "b")):
        nodes += [
            helper.make_node("Add", [a, b], [name + "_others"]),
            helper.make_node("Mul", [name + "_others", "half"], [name + "_others_mean"]),
            helper.make_node("Sub", [own, name + "_others_mean"], [name + "_diff"]),
            helper.make_node("Relu", [name + "_diff"], [name]),
        ]
    nodes += [
        helper.make_node("Min", ["r", "g", "b"], ["lowest"]),
        helper.make_node("Sub", ["lowest", "white_floor"], ["white_diff"]),
        helper.make_node("Relu", ["white_diff"], ["white_quarter"]),
        helper.make_node("Mul", ["white_quarter", "four"], ["white"]),
        helper.make_node("Max", ["r", "g", "b"], ["highest"]),
        helper.make_node("Sub", ["dark_ceiling", "highest"], ["dark_diff"]),
        helper.make_node("Relu", ["dark_diff"], ["dark_quarter"]),
        helper.make_node("Mul", ["dark_quarter", "four"], ["dark"]),
        helper.make_node("Slice", ["blue", "row0", "row_half", "axis2"], ["blue_top"]),
    ]
    for name in ("blue", "green", "red", "white", "dark"):
        nodes.append(helper.make_node("ReduceMean", [name], [name + "_mean"], axes=[2, 3], keepdims=0))
    nodes += [
        helper.make_node("ReduceMean", ["blue_top"], ["sky_mean"], axes=[2, 3], keepdims=0),
        helper.make_node("Sub", ["one", "sky_mean"], ["no_sky_mean"]),
        helper.make_node("Concat", [f + "_mean" for f in IMAGE_FEATURES], ["features"], axis=1),
        helper.make_node("MatMul", ["features", "projection"], ["image_embeds"]),
    ]
    projection = np.zeros((len(IMAGE_FEATURES), CLIP_EMBED_DIM), dtype=np.float32)
    projection[:, :len(IMAGE_FEATURES)] = np.eye(len(IMAGE_FEATURES))
    inits = [
        _const("std", np.reshape(CLIP_STD, (1, 3, 1, 1))), _const("mean", np.reshape(CLIP_MEAN, (1, 3, 1, 1))),
        _const("c0", [0], np.int64), _const("c1", [1], np.int64), _const("c2", [2], np.int64),
        _const("c3", [3], np.int64), _const("axis1", [1], np.int64), _const("axis2", [2], np.int64),
        _const("row0", [0], np.int64), _const("row_half", [size // 2], np.int64),
        _const("half", 0.5), _const("four", 4.0), _const("one", 1.0),
        _const("white_floor", 0.75), _const("dark_ceiling", 0.25),
        numpy_helper.from_array(projection, "projection"),
    ]
    graph = helper.make_graph(
        nodes, "visual_synthetic",
        [helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, ["batch", 3, size, size])],
        [helper.make_tensor_value_info("image_embeds", TensorProto.FLOAT, ["batch", CLIP_EMBED_DIM])],
        inits)
    return _model(graph, "Synthetic image encoder: colour shares of the picture.")


def vocabulary() -> Dict[str, int]:
    words = SPECIAL_TOKENS + sorted(KEYWORD_DIMS)
    return {word: i for i, word in enumerate(words)}


def build_text(attention_mask: bool = True) -> onnx.ModelProto:
    """The text model's interface: "input_ids" (and "attention_mask" when asked for)
    (batch, 77) int64 to (batch, 512) float32: the sum over the tokens of one row per
    token, the one-hot row of KEYWORD_DIMS for keywords, END_TOKEN_WEIGHT in
    END_TOKEN_DIM for the end token and zeros for everything else."""
    vocab = vocabulary()
    table = np.zeros((len(vocab), CLIP_EMBED_DIM), dtype=np.float32)
    for word, dim in KEYWORD_DIMS.items():
        table[vocab[word], dim] = 1.0
    table[vocab["<end_of_text>"], END_TOKEN_DIM] = END_TOKEN_WEIGHT
    nodes = [helper.make_node("Gather", ["token_table", "input_ids"], ["token_rows"], axis=0)]
    inputs = [helper.make_tensor_value_info("input_ids", TensorProto.INT64, ["batch", CLIP_CONTEXT_LENGTH])]
    summed = "token_rows"
    if attention_mask:
        inputs.append(helper.make_tensor_value_info("attention_mask", TensorProto.INT64,
                                                    ["batch", CLIP_CONTEXT_LENGTH]))
        nodes += [
            helper.make_node("Cast", ["attention_mask"], ["mask_float"], to=TensorProto.FLOAT),
            helper.make_node("Unsqueeze", ["mask_float", "last_axis"], ["mask_column"]),
            helper.make_node("Mul", ["token_rows", "mask_column"], ["masked_rows"]),
        ]
        summed = "masked_rows"
    nodes.append(helper.make_node("ReduceSum", [summed, "token_axis"], ["text_embeds"], keepdims=0))
    inits = [
        numpy_helper.from_array(table, "token_table"),
        _const("last_axis", [-1], np.int64), _const("token_axis", [1], np.int64),
    ]
    graph = helper.make_graph(
        nodes, "text_synthetic", inputs,
        [helper.make_tensor_value_info("text_embeds", TensorProto.FLOAT, ["batch", CLIP_EMBED_DIM])],
        inits)
    return _model(graph, "Synthetic text encoder: keyword counts.")


def build_tokenizer() -> Tokenizer:
    """A word-level tokenizer over SPECIAL_TOKENS and the keywords, case-sensitive (the
    model's configuration asks the worker to lower-case), framing every text with
    <start_of_text> and <end_of_text>."""
    vocab = vocabulary()
    tokenizer = Tokenizer(models.WordLevel(vocab, unk_token="<unk>"))
    tokenizer.pre_tokenizer = pre_tokenizers.Whitespace()
    tokenizer.post_processor = processors.TemplateProcessing(
        single="<start_of_text> $A <end_of_text>",
        special_tokens=[("<start_of_text>", vocab["<start_of_text>"]),
                        ("<end_of_text>", vocab["<end_of_text>"])])
    return tokenizer


# --- writers -------------------------------------------------------------------------

def _remove(path: str) -> None:
    if os.path.lexists(path):
        os.remove(path)


def save_model(model: onnx.ModelProto, path: str, min_bytes: int) -> None:
    _remove(path)
    _pad_doc(model, min_bytes)
    onnx.save_model(model, path)


def save_model_with_data(model: onnx.ModelProto, path: str, min_bytes: int, min_data_bytes: int) -> None:
    """Saves the weights to PATH.data beside the model and ends that file in a sparse hole
    up to min_data_bytes (ONNX Runtime reads only the ranges the model names). Small
    constants stay inline, where shape inference needs them."""
    data_path = path + ".data"
    _remove(path)
    _remove(data_path)  # the saver appends to an existing data file
    onnx.save_model(model, path, save_as_external_data=True, all_tensors_to_one_file=True,
                    location=os.path.basename(data_path), size_threshold=1024)
    if os.path.getsize(path) < min_bytes:
        reloaded = onnx.load_model(path, load_external_data=False)
        _pad_doc(reloaded, min_bytes)
        onnx.save_model(reloaded, path)
    with open(data_path, "r+b") as data:
        data.truncate(max(os.path.getsize(data_path), min_data_bytes))


def _write_json(path: str, record: dict) -> None:
    with open(path, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2)
        f.write("\n")


def write_face_models(face_dir: str, detector_side: Optional[int] = DETECTOR_SIDE) -> None:
    os.makedirs(face_dir, exist_ok=True)
    save_model(build_detector(detector_side), os.path.join(face_dir, DETECTOR_FILE), DETECTOR_MIN_BYTES)
    save_model(build_recognizer(), os.path.join(face_dir, RECOGNIZER_FILE), RECOGNIZER_MIN_BYTES)


def model_config() -> dict:
    return {
        "model_name": "synthetic-mobileclip2-s3",
        "pad_id": PAD_ID,
        "tokenizer_needs_lowercase": True,
        "logit_scale": CLIP_LOGIT_SCALE,
        "logit_bias": 0.0,
        "activation_function": "softmax",
    }


def open_clip_config() -> dict:
    return {
        "model_cfg": {
            "embed_dim": CLIP_EMBED_DIM,
            "vision_cfg": {"image_size": CLIP_IMAGE_SIZE},
            "text_cfg": {"context_length": CLIP_CONTEXT_LENGTH, "vocab_size": len(vocabulary())},
        },
        "preprocess_cfg": {
            "mean": CLIP_MEAN,
            "std": CLIP_STD,
            "interpolation": "bicubic",
            "resize_mode": "shortest",
        },
    }


def write_clip_models(clip_dir: str, attention_mask: bool = True) -> None:
    os.makedirs(clip_dir, exist_ok=True)
    _write_json(os.path.join(clip_dir, "model_config.json"), model_config())
    _write_json(os.path.join(clip_dir, "open_clip_config.json"), open_clip_config())
    _write_json(os.path.join(clip_dir, "special_tokens_map.json"), {
        "bos_token": "<start_of_text>", "eos_token": "<end_of_text>",
        "pad_token": "<pad>", "unk_token": "<unk>"})
    _write_json(os.path.join(clip_dir, "tokenizer_config.json"), {
        "tokenizer_class": "PreTrainedTokenizerFast", "model_max_length": CLIP_CONTEXT_LENGTH,
        "bos_token": "<start_of_text>", "eos_token": "<end_of_text>",
        "pad_token": "<pad>", "unk_token": "<unk>"})
    build_tokenizer().save(os.path.join(clip_dir, "tokenizer.json"))
    save_model_with_data(build_visual(), os.path.join(clip_dir, "visual.onnx"),
                         CLIP_ONNX_MIN_BYTES, CLIP_DATA_MIN_BYTES)
    save_model_with_data(build_text(attention_mask), os.path.join(clip_dir, "text.onnx"),
                         CLIP_ONNX_MIN_BYTES, CLIP_DATA_MIN_BYTES)


def write_layout(data_dir: str) -> None:
    write_face_models(os.path.join(data_dir, FACE_DIR))
    write_clip_models(os.path.join(data_dir, CLIP_DIR))


def main(argv: Optional[List[str]] = None) -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("data_dir", help="the data directory to write models/ into")
    write_layout(parser.parse_args(argv).data_dir)


if __name__ == "__main__":
    main()
