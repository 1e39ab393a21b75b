#!/usr/bin/env python3
"""Generates the embedded service list "TabServicos" (resources/data/TabServicos.ini).

Sources (the official annexes of the national NFS-e standard):
- servicos-lc116.csv: subitems of the service list of Lei Complementar 116/2003
  (columns subitem "01.01", descricao, ...);
- servicos-ctribnac.csv: six-digit national taxation codes (columns cTribNac,
  subitem_lc116, descricao).

Output: an INI text in Windows-1252 with CR LF line ends, one section per code named
by its digits with one key, Descricao:
  1. the four-digit codes (item and subitem, "0101" .. "4001"), descriptions without
     accents, the vetoed subitems holding "(VETADO)";
  2. the six-digit national taxation codes, descriptions as published.
An installation may replace the whole list with its own file in the same format.

Usage: tools/gen_tabservicos.py [servicos-lc116.csv] [servicos-ctribnac.csv] [output.ini]
"""
import csv
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED = os.environ.get("QUORVANE_SHARED_DIR", os.path.join(ROOT, "..", "shared"))
DEFAULT_LC116 = os.path.join(SHARED, "data", "servicos-lc116.csv")
DEFAULT_CTRIB = os.path.join(SHARED, "data", "servicos-ctribnac.csv")
DEFAULT_OUT = os.path.join(ROOT, "resources", "data", "TabServicos.ini")

# Subitems vetoed when the law was enacted: they keep their number and no service.
VETADOS = ["0301", "0714", "0715", "1301", "1707"]

HEADER = [
    "; Tabela de servicos da NFS-e",
    ";",
    "; Secoes:",
    ";   [IISS]   item e subitem da lista de servicos da Lei Complementar 116/2003",
    ";   [IISSNN] codigo de tributacao nacional (subitem seguido de um sequencial)",
    "; Chave: Descricao",
    ";",
    "; Apos editar este arquivo, grave-o com o nome TabServicos.ini na pasta do",
    "; executavel (ou no caminho indicado pela configuracao IniTabServicos): ele",
    "; substitui por inteiro a tabela embutida no programa. Grave em Windows-1252",
    "; (ANSI) ou em UTF-8.",
]


def fail(msg):
    sys.exit("gen_tabservicos: " + msg)


def sem_acentos(text):
    decomposed = unicodedata.normalize("NFKD", text)
    return "".join(c for c in decomposed if not unicodedata.combining(c))


def clean(text):
    text = " ".join(text.split())
    if not text:
        fail("empty description")
    return text


def load_lc116(path):
    rows = {}
    with open(path, newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f):
            sub = r["subitem"].strip()
            digits = sub.replace(".", "")
            if len(digits) != 4 or not digits.isdigit():
                fail("bad subitem %r" % sub)
            if digits in rows:
                fail("subitem %s twice" % sub)
            rows[digits] = sem_acentos(clean(r["descricao"]))
    for v in VETADOS:
        if v in rows:
            fail("vetoed subitem %s has a description" % v)
        rows[v] = "(VETADO)"
    return sorted(rows.items())


def load_ctrib(path):
    rows = {}
    with open(path, newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f):
            code = r["cTribNac"].strip()
            if len(code) != 6 or not code.isdigit():
                fail("bad national code %r" % code)
            if code in rows:
                fail("national code %s twice" % code)
            rows[code] = clean(r["descricao"])
    return sorted(rows.items())


def render(four, six):
    lines = list(HEADER)
    lines.append("")
    lines.append("; Itens e subitens da lista de servicos da Lei Complementar 116/2003")
    for code, desc in four:
        lines += ["[%s]" % code, "Descricao=%s" % desc, ""]
    lines.append("; Codigos de tributacao nacional")
    for code, desc in six:
        lines += ["[%s]" % code, "Descricao=%s" % desc, ""]
    return "\r\n".join(lines) + "\r\n"


def main():
    lc116 = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_LC116
    ctrib = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_CTRIB
    out = sys.argv[3] if len(sys.argv) > 3 else DEFAULT_OUT
    four = load_lc116(lc116)
    six = load_ctrib(ctrib)
    data = render(four, six).encode("cp1252")
    with open(out, "wb") as f:
        f.write(data)
    print("gen_tabservicos: %d four-digit and %d six-digit codes written to %s" % (len(four), len(six), out))


if __name__ == "__main__":
    main()
