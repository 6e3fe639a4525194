import os
import subprocess
import sys

import make_synthetic_models as synthetic

GIT_LFS_POINTER = b"version https://git-lfs.github.com/spec/v1"


def minimum_size(name: str) -> int:
    """The app's minimum size for a usable model file of this name."""
    return {
        synthetic.DETECTOR_FILE: synthetic.DETECTOR_MIN_BYTES,
        synthetic.RECOGNIZER_FILE: synthetic.RECOGNIZER_MIN_BYTES,
    }.get(name) or (synthetic.CLIP_DATA_MIN_BYTES if name.endswith(".onnx.data")
                    else synthetic.CLIP_ONNX_MIN_BYTES if name.endswith(".onnx")
                    else synthetic.CLIP_TEXT_FILE_MIN_BYTES)


def test_command_line_writes_a_layout_the_app_accepts(tmp_path):
    command = [sys.executable, synthetic.__file__, str(tmp_path)]
    for _ in range(2):  # writing over an existing layout gives the same files
        subprocess.run(command, check=True, timeout=120)
    face_dir = tmp_path / synthetic.FACE_DIR
    clip_dir = tmp_path / synthetic.CLIP_DIR
    assert sorted(os.listdir(face_dir)) == sorted([synthetic.DETECTOR_FILE, synthetic.RECOGNIZER_FILE])
    assert sorted(os.listdir(clip_dir)) == sorted(synthetic.CLIP_FILES)

    disk_bytes = 0
    for folder in (face_dir, clip_dir):
        for name in os.listdir(folder):
            path = folder / name
            size = path.stat().st_size
            assert minimum_size(name) <= size < minimum_size(name) + 1_000_000, name
            with open(path, "rb") as f:
                assert not f.read(64).startswith(GIT_LFS_POINTER)
            disk_bytes += path.stat().st_blocks * 512
    assert disk_bytes < 20_000_000   # the weight files' padding is a sparse hole
