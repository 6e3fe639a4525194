"""Both workers open a picture named in any bytes by the catalogue's text of its name."""

import os

import pytest

import clip_worker as cw
import face_worker as fw
import worker_protocol
from pictures import canvas, save

# A Latin-1 name as an old disk holds it, and its catalogue text: each byte that is not
# UTF-8 as the private-use character U+EF00 + byte.
LATIN1_NAME = b"caf\xe9 2.jpg"
LATIN1_TEXT = "caf\uefe9 2.jpg"


@pytest.mark.parametrize("text, name", [
    ("plain.jpg", "plain.jpg"),
    ("café.jpg", "café.jpg"),
    (LATIN1_TEXT, LATIN1_NAME),
    ("\uefc3\uefa9t\uefc3\uefa9.png", "été.png".encode("utf-8")),
])
def test_os_path_names_the_file_on_disk(text, name):
    assert worker_protocol.os_path(text) == name


@pytest.mark.parametrize("load", [
    lambda path: fw.load_picture(path).size,
    lambda path: cw.load_picture(path, 64).size,
])
def test_a_picture_with_a_latin1_name_is_read(tmp_path, load):
    picture = save(canvas(80, 60), tmp_path / "staged.jpg")
    os.rename(picture, os.path.join(os.fsencode(tmp_path), LATIN1_NAME))
    assert load(str(tmp_path / LATIN1_TEXT))[0] > 0
