"""The xmlsec1 and xmllint command lines of the test municipality (every signature it
checks or makes, the schema of what it receives).

Run by the programs themselves, or, when the environment names one in
QUORVANE_TEST_CONFERIDOR (the test build's helper, which carries out those command lines
with the libraries under the programs), by that helper: one process for the whole life of
the municipality, which first names the programs it stands in for ({"programas": [...]}),
then reads one command line per line (a JSON array, the program's name first) and answers
one JSON object per line ({"rc": exit code, "saida": messages}); the others are run. A
test run makes hundreds of these checks, and starting a program for each one was most of
what the municipality cost."""

import json
import os
import subprocess
import threading

_trava = threading.Lock()
_conferidor = None
_programas = set()


def executar(args):
    """(exit code, messages) of the command line args (["xmlsec1", "--verify", ...])."""
    global _conferidor, _programas
    caminho = os.environ.get("QUORVANE_TEST_CONFERIDOR", "")
    with _trava:
        if caminho and (_conferidor is None or _conferidor.poll() is not None):
            _conferidor = subprocess.Popen([caminho], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           text=True, encoding="utf-8", errors="replace")
            _programas = set(json.loads(_conferidor.stdout.readline() or "{}").get("programas", []))
        if caminho and args[0] in _programas:
            _conferidor.stdin.write(json.dumps(list(args)) + "\n")
            _conferidor.stdin.flush()
            linha = _conferidor.stdout.readline()
            if not linha:
                raise RuntimeError("%s ended without answering: %s" % (caminho, " ".join(args)))
            resposta = json.loads(linha)
            return resposta["rc"], resposta["saida"]
    r = subprocess.run(list(args), capture_output=True, text=True)
    return r.returncode, (r.stderr or r.stdout)
