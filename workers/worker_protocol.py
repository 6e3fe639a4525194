"""What both Sorvi worker scripts share: the protocol's output lines, log lines on
standard error, the inference sessions and the paths of files named in any bytes.

The program writes this module beside the scripts in its private environment; each
script puts its own folder on the search path before importing it, since the
interpreter runs isolated and leaves that folder off.
"""

import json
import os
import sys
from typing import Callable, List

import onnxruntime as ort

# Catalogue texts name the bytes of a file name that is not UTF-8 by these characters.
RAW_BYTE_FIRST = 0xEF80
RAW_BYTE_LAST = 0xEFFF


def logger(tag: str) -> Callable[[str], None]:
    """A function that writes one log line to standard error, after `tag`."""
    def log(message: str) -> None:
        sys.stderr.write(tag + " " + message + "\n")
        sys.stderr.flush()
    return log


def error_text(exc: BaseException) -> str:
    return str(exc) or type(exc).__name__


def claim_stdout():
    """Returns a writer for protocol lines and sends everything else bound for standard
    output (stray prints, native libraries writing to descriptor 1) to standard error."""
    sys.stdout.flush()
    protocol_fd = os.dup(1)
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    return os.fdopen(protocol_fd, "w", encoding="utf-8", newline="\n")


def write_line(out, record: dict) -> None:
    out.write(json.dumps(record) + "\n")
    out.flush()


def preferred_providers() -> List[str]:
    if "DmlExecutionProvider" in ort.get_available_providers():
        return ["DmlExecutionProvider", "CPUExecutionProvider"]
    return ["CPUExecutionProvider"]


def inference_session(path: str, providers: List[str]):
    """A session whose idle threads sleep: spinning ones would take the processor from
    the other worker and from the app, which decode and store pictures meanwhile."""
    options = ort.SessionOptions()
    options.add_session_config_entry("session.intra_op.allow_spinning", "0")
    options.add_session_config_entry("session.inter_op.allow_spinning", "0")
    return ort.InferenceSession(path, sess_options=options, providers=providers)


def session_provider(session, fallback: str = "unknown") -> str:
    active = session.get_providers()
    return active[0] if active else fallback


def os_path(path: str):
    """The path the system knows a file by, from its catalogue text: each private-use
    character U+EF80..U+EFFF stands for one byte of a name that is not UTF-8 (a name
    from an old Latin-1 disk). A text without them is the path itself."""
    if not any(RAW_BYTE_FIRST <= ord(c) <= RAW_BYTE_LAST for c in path):
        return path
    name = bytearray()
    for c in path:
        code = ord(c)
        if RAW_BYTE_FIRST <= code <= RAW_BYTE_LAST:
            name.append(code - 0xEF00)
        else:
            name += c.encode("utf-8")
    return bytes(name)
