import sys
from pathlib import Path

import pytest

TESTS_DIR = Path(__file__).resolve().parent
sys.path[:0] = [str(TESTS_DIR.parent), str(TESTS_DIR)]

import make_synthetic_models as synthetic  # noqa: E402


@pytest.fixture(scope="session")
def data_dir(tmp_path_factory) -> Path:
    """A data directory holding the synthetic face and image-text models."""
    root = tmp_path_factory.mktemp("data")
    synthetic.write_layout(str(root))
    return root


@pytest.fixture(scope="session")
def face_models(data_dir):
    face_dir = data_dir / synthetic.FACE_DIR
    return face_dir / synthetic.DETECTOR_FILE, face_dir / synthetic.RECOGNIZER_FILE


@pytest.fixture(scope="session")
def clip_dir(data_dir) -> Path:
    return data_dir / synthetic.CLIP_DIR
