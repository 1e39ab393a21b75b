#!/usr/bin/env python3
"""Generates the installer's table of which provider name goes with each municipality.

Reads the embedded municipality catalogue (resources/data/VexaNFSeXServicos.ini,
Windows-1252) and writes docs/municipios-por-provedor.md (Portuguese, like the
installer's guide): for every municipality whose catalogue provider family is one the
emitter's provider names go with, the IBGE code, the name and state as the catalogue
spells them, the family, the layout version the emitter takes (1.00 when the section
gives none) and the name PARAMETRO.TIPO_NFSE takes; then a count per name and of the
municipalities whose family goes with none of them.

The families each name goes with are the emitter's own table (FamiliasDoNome in
app/uConfigComponente.cpp); a test checks every row of the generated file against it.

Usage: tools/gen_municipios_por_provedor.py [catalogue.ini] [output.md]
"""
import collections
import configparser
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_INI = os.path.join(ROOT, "resources", "data", "VexaNFSeXServicos.ini")
DEFAULT_OUT = os.path.join(ROOT, "docs", "municipios-por-provedor.md")

# Catalogue family -> the emitter's provider name (PARAMETRO.TIPO_NFSE). BAUHAUS has no
# family: the emitter's own client of that service does not use the catalogue.
NOME_DA_FAMILIA = {
    "Betha": "BETHA",
    "ISSDSF": "ISSDSF",
    "Siat": "ISSDSF",
    "Coplan": "COPLAN",
    "IPM": "IPM",
    "ISSNet": "ISS.NET",
    "AssessorPublico": "AssessorPublico",
    "WebISS": "WEBISS",
    "Fiorilli": "FIORILLI",
    "Agili": "AGILI",
    "Publica": "PUBLICA",
    "RLZ": "RLZ",
    "ISSRio": "ISSRio",
    "Saatri": "SAATRI",
}
# The order of the names in the emitter's own list.
NOMES = ["BETHA", "ISSDSF", "COPLAN", "IPM", "ISS.NET", "AssessorPublico", "WEBISS", "FIORILLI", "AGILI",
         "PUBLICA", "RLZ", "ISSRio", "SAATRI"]


def fail(msg):
    sys.exit("gen_municipios_por_provedor: " + msg)


def main():
    ini = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_INI
    out = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    cp = configparser.RawConfigParser(strict=False, interpolation=None)
    cp.optionxform = str
    with open(ini, encoding="cp1252") as f:
        cp.read_file(f)
    linhas = []
    outros = collections.Counter()
    for sec in cp.sections():
        if len(sec) != 7 or not sec.isdigit() or not cp.has_option(sec, "Provedor"):
            continue
        familia = cp.get(sec, "Provedor").strip()
        if not familia:
            continue
        nome = NOME_DA_FAMILIA.get(familia)
        if nome is None:
            outros[familia] += 1
            continue
        versao = cp.get(sec, "Versao", fallback="").strip() or "1.00"
        linhas.append((cp.get(sec, "UF", fallback="").strip(), cp.get(sec, "Nome", fallback="").strip(), sec,
                       familia, versao, nome))
    if not linhas:
        fail("no municipality of the emitter's families in " + ini)
    linhas.sort()
    por_nome = collections.Counter(l[5] for l in linhas)

    t = []
    t.append("# Municípios do catálogo e o nome de provedor do emissor")
    t.append("")
    t.append("<!-- Gerado por tools/gen_municipios_por_provedor.py a partir do catálogo embutido")
    t.append("     (resources/data/VexaNFSeXServicos.ini); não edite à mão. -->")
    t.append("")
    t.append("Volta ao [guia de instalação](guia-de-instalacao.md#4-os-14-nomes-de-provedor).")
    t.append("")
    t.append("O código IBGE da cidade da filial escolhe no catálogo a família do provedor (a coluna")
    t.append("\"Provedor no catálogo\"); `PARAMETRO.TIPO_NFSE` deve ter o nome da última coluna. Com")
    t.append("outro nome, o emissor avisa no log (\"ATENÇÃO: PARAMETRO.TIPO_NFSE é ...\"). A lista vale")
    t.append("para o catálogo embutido: uma instalação com o seu `VexaNFSeXServicos.ini` confere a")
    t.append("seção do seu município (chaves `Provedor` e `Versao`) com a tabela por família da seção")
    t.append("4 do guia. `BAUHAUS` não aparece: ele não usa o catálogo.")
    t.append("")
    t.append("| nome (`TIPO_NFSE`) | municípios |")
    t.append("|---|---:|")
    for n in NOMES:
        t.append("| `%s` | %d |" % (n, por_nome.get(n, 0)))
    t.append("")
    t.append("Os outros %d municípios do catálogo estão com famílias que nenhum dos nomes do emissor"
             % sum(outros.values()))
    t.append("atende (por exemplo %s)." % ", ".join("%s (%d)" % fc for fc in outros.most_common(5)))
    t.append("")
    t.append("| UF | município | código IBGE | provedor no catálogo | versão | nome (`TIPO_NFSE`) |")
    t.append("|---|---|---|---|---|---|")
    for uf, nome_mun, ibge, familia, versao, nome in linhas:
        t.append("| %s | %s | %s | %s | %s | `%s` |" % (uf, nome_mun, ibge, familia, versao, nome))
    t.append("")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(t))
    print("gen_municipios_por_provedor: %d municipalities written to %s" % (len(linhas), out))


if __name__ == "__main__":
    main()
