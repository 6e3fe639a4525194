"""Runs a worker script the way the app does: its own interpreter with a clean Python
environment (no PYTHONPATH, PYTHONHOME or PYTHONSTARTUP; UTF-8 I/O), pipes for
standard input and output, and standard error kept aside for the test to read."""

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import List, Optional, Tuple

WORKERS_DIR = Path(__file__).resolve().parent.parent
FACE_SCRIPT = WORKERS_DIR / "face_worker.py"
CLIP_SCRIPT = WORKERS_DIR / "clip_worker.py"
# Enough for a first model load on a busy machine; a hung worker fails the test instead
# of hanging the run.
EXIT_WAIT_SECONDS = 120


def clean_environment(home: Path) -> dict:
    env = {key: value for key, value in os.environ.items()
           if key not in ("PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP")}
    env.update(PYTHONUTF8="1", PYTHONIOENCODING="utf-8", HOME=str(home))
    return env


class Worker:
    def __init__(self, script: Path, args: List[str], scratch: Path):
        scratch.mkdir(parents=True, exist_ok=True)
        self._stderr = open(scratch / ("%s.stderr" % script.stem), "w+b")
        self.process = subprocess.Popen(
            [sys.executable, "-I", str(script)] + [str(a) for a in args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._stderr,
            env=clean_environment(scratch))

    def send(self, text: str) -> None:
        self.process.stdin.write(text.encode("utf-8"))
        self.process.stdin.flush()

    def read_line(self) -> str:
        """One line of standard output, without its line feed; '' at its end."""
        return self.process.stdout.readline().decode("utf-8").rstrip("\n")

    def ask(self, request) -> dict:
        """Sends one request line (a record, or a text sent as it is) and reads the answer."""
        self.send((request if isinstance(request, str) else json.dumps(request)) + "\n")
        line = self.read_line()
        assert line, "the worker ended without answering; stderr:\n" + self.stderr()
        return json.loads(line)

    def finish(self) -> Tuple[int, str]:
        """Closes standard input, waits for the exit and returns (exit code, the rest of
        standard output)."""
        self.process.stdin.close()
        rest = self.process.stdout.read().decode("utf-8")
        return self.process.wait(EXIT_WAIT_SECONDS), rest

    def stderr(self) -> str:
        self._stderr.flush()
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            if not stream.closed:
                stream.close()
        self._stderr.close()


def run_once(script: Path, args: List[str], scratch: Path,
             stdin: Optional[str] = None) -> subprocess.CompletedProcess:
    """A one-shot run: the given input, or the null device, output collected whole."""
    scratch.mkdir(parents=True, exist_ok=True)
    feed = {"stdin": subprocess.DEVNULL} if stdin is None else {"input": stdin.encode("utf-8")}
    return subprocess.run(
        [sys.executable, "-I", str(script)] + [str(a) for a in args], capture_output=True,
        env=clean_environment(scratch), timeout=EXIT_WAIT_SECONDS, **feed)
