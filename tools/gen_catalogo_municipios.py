#!/usr/bin/env python3
"""Writes resources/data/VexaNFSeXServicos.ini, the embedded municipality catalogue.

Inputs (public facts, read only here, never by the program):
  municipios.csv         every IBGE municipality code with its state and name;
  providers-public.csv   provider family, layout version, addresses and namespaces
                         found for part of the municipalities;
  provider-families.md   shared hosts of the national standard (used for the
                         [PadraoNacional] section below) and the service paths of
                         the Bauhaus family (checked against it);
  providers-public-2026-12.csv
                         newer facts (2021-2026) that add municipalities, replace a
                         stale family or mark a municipality that moved to the
                         national layout; where the two files disagree the newer wins;
  tools/catalogo_fatos.csv
                         provider-level values (namespaces) that the per-municipality
                         sources leave out, each read from a public file beside the
                         data (official schemas, real messages), named per row; the
                         generator stops when the file no longer holds the value.

One section per municipality (Nome without accents, UF, Provedor, Versao, and the
addresses and namespaces known for it), preceded by one section per provider for
the values that every municipality of that provider shares. A family name of the
sources is used only when the table FAMILIAS maps it surely; the rest stay without
provider. An address the sources give as the WSDL's ("...?wsdl") is written as the
service's own, without the query; one that is not an absolute http:// or https:// URL is
left out. A row without layout version takes its family's from VERSAO_PADRAO, when the
family has one there. Every municipality section that a newer fact changed carries a
comment line naming it and its source. The output is Windows-1252 text with CRLF line
ends.

Usage: tools/gen_catalogo_municipios.py [--data DIR] [--out FILE]
(DIR defaults to $QUORVANE_SHARED_DIR/data, else ../shared/data beside the tree)
"""
import argparse
import csv
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Family names as the sources spell them (normalised column) -> provider text form.
# A family is listed only when it is the same product as one of our providers.
FAMILIAS = {
    "ABACO": "Abaco",
    "ABASE": "ABase",
    "AGILI": "Agili",
    "AVMB_ASTEN": "Asten",
    "BAUHAUS": "Bauhaus",
    "BETHA": "Betha",
    "BHISS": "BHISS",
    "CARIOCA": "ISSRio",
    "CENTI": "Centi",
    "CONAM": "Conam",
    "ETRANSPARENCIA": "Conam",
    "COPLAN": "Coplan",
    "DBSELLER": "DBSeller",
    "DESENVOLVECIDADE": "Desenvolve",
    "DIGIFRED": "Digifred",
    "EGOVERNEISS": "eGoverneISS",
    "EL": "EL",
    "ELOTECH": "EloTech",
    "EQUIPLANO": "Equiplano",
    "E_RECEITA": "eReceita",
    "FINTEL": "fintelISS",
    "FIORILLI": "Fiorilli",
    "GIAP": "Giap",
    "GIF": "Infisc",
    "GINFES": "Ginfes",
    "GISSONLINE": "Giss",
    "GOVDIGITAL": "GovDigital",
    "IPM": "IPM",
    "ISSNET": "ISSNet",
    "ISSONLINE_ASSESSORPUBLICO": "AssessorPublico",
    "LIBRE": "Libre",
    "MEGASOFT": "MegaSoft",
    "METROPOLIS": "MetropolisWeb",
    "MODERNIZACAO_PUBLICA": "ModernizacaoPublica",
    "NATALENSE": "ISSNatal",
    "NOTAINTELIGENTE": "NotaInteligente",
    "PAULISTANA": "ISSSaoPaulo",
    "PORTAL_FACIL": "Actcon",
    "PRIMAX": "PriMax",
    "PRODATA": "Prodata",
    "PRONIN": "Pronim",
    "PROPRIOBARUERISP": "ISSBarueri",
    "PUBLICA": "Publica",
    "RLZ_INFORMATICA": "RLZ",
    "SAATRI": "Saatri",
    "SALVADOR_BA": "ISSSalvador",
    "SH3": "SH3",
    "SIGCORP": "SigCorp",
    "SIGISSWEB": "SigISSWeb",
    "SIMPLE": "Simple",
    "SIMPLISS": "SimplISS",
    "SMARAPD": "SmarAPD",
    "SOFTPLAN": "SoftPlan",
    "SYSTEMPRO": "SystemPro",
    "TECNOSISTEMAS": "Tecnos",
    "THEMA": "Thema",
    "TINUS": "Tinus",
    "TIPLAN": "Tiplan",
    "TRIBUTUS": "Tributus",
    "VITORIA_ES": "ISSVitoria",
    "WEBFISCO_TECNOLOGIA": "WebFisco",
    "WEBISS": "WebISS",
}

# The legacy DSF layout ("ISS Digital", LoteRps.jws) is served by ISSDSF, and in
# Campinas by the family of that city; the sources' DSF rows on the ABRASF servers
# ("NotaFiscalSoap") are the DSF family; a row without address stays without provider.
def familia_dsf(row):
    enderecos = row["prod_url"] + row["hom_url"]
    if "/WsNFe2/LoteRps" in enderecos:
        return "ISSCampinas" if row["ibge"] == "3509502" else "ISSDSF"
    return "DSF" if "/NotaFiscalSoap" in enderecos else None


def versao_dsf(row, familias_md):
    """The layout of a DSF row without version: 2.03 when provider-families.md lists its
    address under the family's ABRASF 2.03 servers."""
    trecho = familias_md[familias_md.find("## DSF"):]
    trecho = trecho[: trecho.find("\n## ", 1)]
    trecho = trecho[trecho.find("**ABRASF 2.03**"):]
    trecho = trecho[: trecho.find("\n* ", 1)]
    url = row["prod_url"].strip()
    if not url or url not in trecho:
        raise SystemExit("provider-families.md does not list the DSF address (" + row["ibge"] + "): " + url)
    return "2.03"


# SIGCORP names two products: the ABRASF service (".../servico.asmx" on the default
# service namespace), which is SigCorp, and the proprietary SigISS layout
# (".../ws/sigiss_ws.php"), which is SigISS; a row without address stays without provider.
def familia_sigcorp(row):
    enderecos = row["prod_url"] + row["hom_url"]
    if "/sigiss_ws.php" in enderecos:
        return "SigISS"
    if "/servico.asmx" in enderecos and row["namespace"].strip() == "http://tempuri.org/":
        return "SigCorp"
    return None


# Abaco serves the ABRASF 2.04 procedures at ".../servlet/aa24_<procedure>" and the
# version 1 ones at ".../servlet/a<procedure>"; a row without version takes its layout
# from its address.
def versao_abaco(row):
    return "2.04" if "/servlet/aa24_" in row["prod_url"] + row["hom_url"] else ""

# SmarAPD serves its own layout ("WSEntrada", no version in the catalogue) and the
# ABRASF 2.03 ("Abrasf23") and 2.04 ("nfseSOAP") layouts; the sources give the layout
# only through the service's address. A row without address keeps no version; an
# address of another shape stops the generator, so that a new one is looked at.
SMARAPD_LAYOUTS = [("/services/WSEntrada", ""), ("/services/Abrasf23", "2.03"), ("/services/nfseSOAP", "2.04")]


def versao_smarapd(row):
    enderecos = [u.strip() for u in (row["prod_url"], row["hom_url"]) if u.strip()]
    if not enderecos:
        return ""
    versoes = set()
    for url in enderecos:
        achadas = [v for caminho, v in SMARAPD_LAYOUTS if caminho in url]
        if not achadas:
            raise SystemExit("SMARAPD address of unknown layout (" + row["ibge"] + "): " + url)
        versoes.add(achadas[0])
    if len(versoes) != 1:
        raise SystemExit("SMARAPD addresses of different layouts (" + row["ibge"] + ")")
    return versoes.pop()


# RLZ serves its own layout ("urn:server.issqn", the .../amfphp/services/RLZ/webservice/
# addresses; no version in the catalogue) and ABRASF 2.03 (the ABRASF web-service
# namespace, the .../webservice/nfse addresses); the sources give the layout only
# through the namespace. A row that gives none keeps neither version nor address (an
# address without its layout would be sent the wrong messages); a namespace of
# another kind stops the generator, so that a new one is looked at.
RLZ_LAYOUTS = {"urn:server.issqn": "", "http://nfse.abrasf.org.br": "2.03"}


def layout_rlz(row):
    """(version, keep the row's addresses and namespaces)."""
    servico, hom, _ = namespaces(row["namespace"])
    if not servico:
        return "", False
    if servico not in RLZ_LAYOUTS or hom != servico:
        raise SystemExit("RLZ namespace of unknown layout (" + row["ibge"] + "): " + row["namespace"])
    return RLZ_LAYOUTS[servico], True


# Infisc serves its own layout (1.01) and ABRASF 2.03; the sources name the family
# but not the layout. These are the municipalities whose layout is known; the others
# keep no version.
INFISC_VERSOES = {
    "4303905": "1.01", "4304804": "1.01", "4305108": "1.01", "4307906": "1.01", "4308607": "1.01",
    "4304606": "2.03", "4318002": "2.03", "4320008": "2.03",
}


# WebISS serves ABRASF 1.00 at ".../NfseServices.svc" (the .NET default namespace) and
# ABRASF 2.02 at "https://<cidadeuf>.webiss.com.br/ws/nfse.asmx" (provider-families.md);
# the sources give the layout of a row without version only through its address. A row
# without address keeps no version; an address of another shape stops the generator.
WEBISS_LAYOUTS = [("/NfseServices.svc", ""), ("/ws/nfse.asmx", "2.02")]


def versao_webiss(row, familias_md):
    trecho = familias_md[familias_md.find("## WEBISS"):]
    trecho = trecho[: trecho.find("\n## ", 1)]
    if any(caminho not in trecho for caminho, _ in WEBISS_LAYOUTS) or "ABRASF 2.02 layout" not in trecho:
        raise SystemExit("provider-families.md no longer tells the WebISS layouts apart by address")
    versoes = set()
    for url in (endereco(row["prod_url"]), endereco(row["hom_url"])):
        if not url:
            continue
        achadas = [v for caminho, v in WEBISS_LAYOUTS if url.endswith(caminho)]
        if not achadas:
            raise SystemExit("WEBISS address of unknown layout (" + row["ibge"] + "): " + url)
        versoes.add(achadas[0])
    if len(versoes) > 1:
        raise SystemExit("WEBISS addresses of different layouts (" + row["ibge"] + ")")
    return versoes.pop() if versoes else ""


# Tiplan serves ABRASF 1.00 in its own service namespace and ABRASF 2.03 in the ABRASF
# web-service namespace written with a trailing "/" (Niteroi's ".../WSNacional2/"); the
# sources give the layout only through the namespace, and a namespace of another kind
# stops the generator. Recife's own service, which the sources list as TIPLAN, is
# ISSRecife. DBSeller rows are version 1, whose namespace is made from the address: the
# rows' namespace column is left out.
TIPLAN_LAYOUTS = {"http://www.nfe.com.br/": "", "http://nfse.abrasf.org.br/": "2.03"}
RECIFE = "2611606"


def tiplan_dbseller(ibge, prov, row, ver, chaves):
    """(provider, version, keys) of a TIPLAN or DBSELLER row."""
    if prov == "DBSeller":
        return prov, ver, {k: v for k, v in chaves.items() if not k.endswith("NameSpace")}
    if ibge == RECIFE:
        return "ISSRecife", ver, chaves
    servico, hom, _ = namespaces(row["namespace"])
    if servico and (servico not in TIPLAN_LAYOUTS or hom != servico):
        raise SystemExit("TIPLAN namespace of unknown layout (" + ibge + "): " + row["namespace"])
    return prov, ver or TIPLAN_LAYOUTS.get(servico, ""), chaves


# ISSNatal declares the host of the service in use, with its port, as its namespace; the
# sources give the production one, and the homologation host is the homologation
# address's scheme, host and port.
def namespace_natal(chaves):
    m = re.match(r"https?://[^/]+", chaves.get("HomRecepcionar", ""))
    if m:
        chaves["HomNameSpace"] = m.group(0)
    return chaves


VERSOES = {"1.00", "1.01", "1.02", "1.03", "2.00", "2.01", "2.02", "2.03", "2.04"}

# The layout version of a family whose providers depend on it, for the rows of the
# sources that give none (the catalogue's Versao otherwise reads as 1.00, which such a
# family does not serve).
VERSAO_PADRAO = {
    "GovDigital": "2.00",
    # Families whose namespaces and actions come from the catalogue (and their neighbours).
    "Actcon": "2.02", "Desenvolve": "2.03", "Digifred": "2.00", "eReceita": "2.02", "ISSVitoria": "2.00",
    "Libre": "2.04",
    "Tecnos": "2.01",
    "Asten": "2.02",
    "MegaSoft": "2.00",
    "ABase": "2.01",
    "ModernizacaoPublica": "2.02",
    "SigCorp": "2.03",
    "Giss": "2.04",
    "EloTech": "2.03",
    # Saatri: ABRASF 2.03 (provider-families.md, checked by versao_saatri), the layout of
    # every row that gives one.
    "Saatri": "2.03",
    # fintelISS: the sources' namespace ".../WebService" is the one of the family's "web"
    # dialect, which two classes speak (2.00 and 2.02, both sending data version 2.02);
    # 2.00 is the one whose messages need nothing the sources do not give (2.02 puts them
    # in a namespace of the municipality's own).
    "fintelISS": "2.00",
    # Families the newer facts name, each built for one layout only (or, VersaTecnologia,
    # for 2.00 to 2.02: 2.02 is its layout wherever one is known).
    "SiapSistemas": "2.03", "Sintese": "2.04", "Sistemas4R": "2.00", "VersaTecnologia": "2.02",
}


def versao_saatri(familias_md):
    """The Saatri layout of provider-families.md (the rows' own, where they give one)."""
    trecho = familias_md[familias_md.find("## SAATRI"):]
    trecho = trecho[: trecho.find("\n## ", 1)]
    if "**Layout**: ABRASF 2.03" not in trecho:
        raise SystemExit("provider-families.md no longer gives the Saatri layout as ABRASF 2.03")
    return VERSAO_PADRAO["Saatri"]

# Shared hosts of the national standard, as provider-families.md gives them: emission,
# queries and events on the SEFIN host; the distribution under the data host's
# "/contribuintes" resource ("{ADN}/contribuintes/DFe/{NSU}"); the municipal parameters
# and the DANFSe on the data host.
PADRAO_NACIONAL = [
    ("ProRecepcionar", "https://sefin.nfse.gov.br/SefinNacional"),
    ("ProConsultarDFe", "https://adn.nfse.gov.br/contribuintes"),
    ("ProConsultarParam", "https://adn.nfse.gov.br"),
    ("ProObterDANFSE", "https://adn.nfse.gov.br"),
    ("HomRecepcionar", "https://sefin.producaorestrita.nfse.gov.br/SefinNacional"),
    ("HomConsultarDFe", "https://adn.producaorestrita.nfse.gov.br/contribuintes"),
    ("HomConsultarParam", "https://adn.producaorestrita.nfse.gov.br"),
    ("HomObterDANFSE", "https://adn.producaorestrita.nfse.gov.br"),
]

# Agili serves each operation at "/api/<Op>" of its host (provider-families.md); a
# row's address is the one of a single operation, so every operation's address is
# written from its host. The NFS-e query by number range has an address of its own
# (the catalogue would otherwise give it the lot's).
AGILI_OPERACOES = [
    ("Recepcionar", "EnviarLoteRps"), ("GerarNFSe", "GerarNfse"), ("ConsultarLote", "ConsultarLoteRps"),
    ("ConsultarNFSeRps", "ConsultarNfseRps"), ("ConsultarNFSe", "ConsultarNfseFaixa"),
    ("ConsultarNFSePorFaixa", "ConsultarNfseFaixa"), ("CancelarNFSe", "CancelarNfse"),
    ("SubstituirNFSe", "SubstituirNfse"),
]


def enderecos_agili(row, familias_md):
    """The Agili addresses of a row, from the host of each address it gives."""
    chaves = {}
    for ambiente, coluna in (("Pro", "prod_url"), ("Hom", "hom_url")):
        url = row[coluna].strip()
        if not url:
            continue
        m = re.fullmatch(r"(https://([^/]+)/api/)[A-Za-z]+", url)
        if not m:
            raise SystemExit("AGILI address of unknown shape (" + row["ibge"] + "): " + url)
        if "https://" + m.group(2) + "/api/<Op>" not in familias_md:
            raise SystemExit("provider-families.md does not give /api/<Op> for " + m.group(2))
        for chave, operacao in AGILI_OPERACOES:
            chaves[ambiente + chave] = m.group(1) + operacao
    return chaves


# IPM: the shared upload address is given with the query of the emission
# ("nfw_import_upload.php?eletron=1"); the provider adds its own query per operation
# (the queries ask for another), so the address is written without it. The "?pg=rest"
# addresses are the service's own and stay as they are. The sources give no row at 1.01
# or 2.04, and the one at "1.20" (a "?pg=rest" address) is served by the 1.00 classes.
IPM_UPLOAD = "nfw_import_upload.php?eletron=1"


def enderecos_ipm(chaves):
    for k, v in chaves.items():
        if v.endswith(IPM_UPLOAD):
            chaves[k] = v[: -len("?eletron=1")]


# Keys a municipality row may give, in the order they are written.
CHAVES = ["ProRecepcionar", "HomRecepcionar", "ProNameSpace", "HomNameSpace",
          "ProXMLNameSpace", "HomXMLNameSpace"]

# The Bauhaus service has one path per operation under "/ws/services/" on the service's
# host (provider-families.md); the sources give the issue address ("…/gerar") of each
# environment. Production is the municipality's host; homologation is one host shared by
# every municipality of the family, so its addresses go to the provider section.
BAUHAUS_SERVICOS = "/ws/services/"
BAUHAUS_OPERACOES = [
    ("Recepcionar", "gerar"),
    ("GerarNFSe", "gerar"),
    ("ConsultarNFSeRps", "consultar"),
    ("ConsultarNFSe", "consultar"),
    ("CancelarNFSe", "cancelar"),
    ("SubstituirNFSe", "substituir"),
]
# Betha's version 1 service has one address per operation (provider-families.md:
# ".../e-nota-contribuinte-ws/{recepcionarLoteRps|cancelarNfse|...}", homologation the
# same with "e-nota-contribuinte-test-ws"); the sources give no address for its
# municipalities, whose sections get these. The 2.02 address ("nfseWS") stays the
# provider section's. The lot situation query has no address of its own there.
BETHA_V1_OPERACOES = {
    "recepcionarLoteRps": "Recepcionar", "cancelarNfse": "CancelarNFSe", "consultarLoteRps": "ConsultarLote",
    "consultarNfsePorRps": "ConsultarNFSeRps", "consultarNfse": "ConsultarNFSe",
}


def enderecos_betha_v1(familias_md):
    """The Betha version 1 operation keys of both environments, from provider-families.md."""
    trecho = familias_md[familias_md.find("## BETHA"):]
    trecho = trecho[: trecho.find("\n## ", 1)]
    m = re.search(r"\*\*v1\.00\*\*.*?`(https?://[^`{]+/)\{([^}`]+)\}`", trecho, re.S)
    if not m or "the same URLs with `e-nota-contribuinte-test-ws`" not in trecho:
        raise SystemExit("provider-families.md no longer gives the Betha version 1 addresses")
    base, operacoes = m.group(1), m.group(2).split("|")
    if sorted(operacoes) != sorted(BETHA_V1_OPERACOES) or "/e-nota-contribuinte-ws/" not in base:
        raise SystemExit("provider-families.md gives other Betha version 1 operations: " + m.group(2))
    chaves = {}
    for op in operacoes:
        chaves["Pro" + BETHA_V1_OPERACOES[op]] = base + op
        chaves["Hom" + BETHA_V1_OPERACOES[op]] = base.replace("/e-nota-contribuinte-ws/",
                                                              "/e-nota-contribuinte-test-ws/") + op
    return chaves


# Every key a section may hold, in the order they are written.
ORDEM = list(dict.fromkeys(
    CHAVES + ["Pro" + k for k, _ in AGILI_OPERACOES[1:] + BAUHAUS_OPERACOES[1:]]
    + ["Hom" + k for k, _ in AGILI_OPERACOES[1:] + BAUHAUS_OPERACOES[1:]]))


def enderecos_bauhaus(url, ambiente):
    """The operation keys of one environment ("Pro"/"Hom") from its issue address."""
    fim = BAUHAUS_SERVICOS + "gerar"
    if not url.endswith(fim):
        return {}
    base = url[: -len(fim)] + BAUHAUS_SERVICOS
    return {ambiente + k: base + op for k, op in BAUHAUS_OPERACOES}


def verificar_bauhaus(familias_md, hosts):
    """provider-families.md must still describe the service paths and name the hosts."""
    trecho = familias_md[familias_md.find("## BAUHAUS"):]
    trecho = trecho[: trecho.find("\n## ", 1)]
    if BAUHAUS_SERVICOS + "<op>" not in trecho:
        raise SystemExit("provider-families.md no longer gives the Bauhaus paths " + BAUHAUS_SERVICOS + "<op>")
    for _, op in BAUHAUS_OPERACOES:
        if op not in trecho.lower():
            raise SystemExit("provider-families.md no longer names the Bauhaus operation " + op)
    for host in hosts:
        if host not in trecho:
            raise SystemExit("provider-families.md no longer names the Bauhaus host " + host)

# Tinus serves each operation at "WSNFSE.<Service>.cls" of the municipality's path on its
# host, the service named as the operation (provider-families.md: actions
# "WSNFSE.<Service>.<Op>"); a row gives the lot's address of each environment, so every
# other operation's address is written from it.
TINUS_OPERACOES = [
    ("ConsultarSituacao", "ConsultarSituacaoLoteRps"), ("ConsultarLote", "ConsultarLoteRps"),
    ("ConsultarNFSeRps", "ConsultarNfsePorRps"), ("ConsultarNFSe", "ConsultarNfse"),
    ("CancelarNFSe", "CancelarNfse"),
]
TINUS_LOTE = "/WSNFSE.RecepcionarLoteRps.cls"
ORDEM += [a + k for a in ("Pro", "Hom") for k, _ in TINUS_OPERACOES if a + k not in ORDEM]


def enderecos_tinus(chaves, familias_md):
    """The Tinus operation keys of the environments whose lot address a row gives."""
    trecho = familias_md[familias_md.find("| TINUS |"):]
    trecho = trecho[: trecho.find("\n")]
    if "/WSNFSE.<Service>.cls" not in trecho or "/WSNFSE.<Service>.<Op>" not in trecho:
        raise SystemExit("provider-families.md no longer gives the Tinus service addresses")
    r = {}
    for ambiente in ("Pro", "Hom"):
        url = chaves.get(ambiente + "Recepcionar", "")
        if not url:
            continue
        if not url.endswith(TINUS_LOTE):
            raise SystemExit("TINUS address of unknown shape: " + url)
        for chave, servico in TINUS_OPERACOES:
            r[ambiente + chave] = url[: -len(TINUS_LOTE)] + "/WSNFSE." + servico + ".cls"
    return r


# Actcon serves its municipalities on its own hosts: a row whose addresses are on another
# vendor's host is none of its municipalities, and is left without provider. eReceita's
# homologation service is on other hosts than its production one: the namespace the
# sources give is the production one only.
ACTCON_HOST = ".portalfacil.com.br"


def catalogo_proprio(prov, chaves):
    """(provider, keys) of an Actcon or eReceita row; an empty provider leaves it out."""
    if prov == "Actcon":
        hosts = {v.split("/")[2] for k, v in chaves.items() if k.endswith("Recepcionar")}
        if any(not h.endswith(ACTCON_HOST) for h in hosts):
            return "", {}
    if prov == "eReceita":
        chaves.pop("HomNameSpace", None)
    return prov, chaves


# Tecnos: the sources give each municipality one address per environment, that of the
# synchronous-lot service (".../EnvioLoteRPSSincrono.asmx"). It is written under
# RecepcionarSincrono only, and the reception address is marked present without value
# ("*"), so that the other operations find no address (rather than the provider
# section's or the lot service's).
TECNOS_SINCRONO = "/EnvioLoteRPSSincrono.asmx"
ORDEM += ["ProRecepcionarSincrono", "HomRecepcionarSincrono"]


def enderecos_tecnos(chaves):
    for ambiente in ("Pro", "Hom"):
        url = chaves.get(ambiente + "Recepcionar", "")
        if not url:
            continue
        if not url.endswith(TECNOS_SINCRONO):
            raise SystemExit("TECNOSISTEMAS address of unknown shape: " + url)
        chaves[ambiente + "RecepcionarSincrono"] = url
        chaves[ambiente + "Recepcionar"] = "*"


# Conam serves each municipality at ".../<uf>.<cidade>/webservice/aws_nfe.aspx"
# (provider-families.md). The sources repeat one municipality's address for others (the
# Varginha one for several municipalities of Sao Paulo): an address is kept only where
# its path names the row's own municipality; the other rows keep the provider without
# address, so that they end in the missing-address error instead of reaching another
# municipality's service. An address of another shape stops the generator.
CONAM_ENDERECO = re.compile(r"https?://[^/]+/([a-z]{2})\.([a-z0-9]+)/webservice/aws_nfe\.aspx")


def enderecos_conam(row, chaves, familias_md):
    if "<uf>.<cidade>/webservice/aws_nfe.aspx" not in familias_md:
        raise SystemExit("provider-families.md no longer gives the Conam address shape")
    proprio = (row["uf"].lower(), re.sub(r"[^a-z0-9]", "", sem_acentos(row["city"]).lower()))
    for chave in ("ProRecepcionar", "HomRecepcionar"):
        url = chaves.get(chave, "")
        if not url:
            continue
        m = CONAM_ENDERECO.fullmatch(url)
        if not m:
            raise SystemExit("CONAM address of unknown shape (" + row["ibge"] + "): " + url)
        if (m.group(1), m.group(2)) != proprio:
            del chaves[chave]
    return chaves


# Equiplano: one message namespace for the whole family, which only part of the rows give
# (the others give no message namespace at all): when every row that gives it gives the
# same one, it is written once in the provider section, so every municipality has it.
PARCIAIS_NO_PROVEDOR = {"Equiplano": ["ProXMLNameSpace", "HomXMLNameSpace"]}


def compartilhar_parciais(por_provedor, compartilhado):
    for prov, chaves in PARCIAIS_NO_PROVEDOR.items():
        for chave in chaves:
            vistos = {c[chave] for c in por_provedor.get(prov, []) if c.get(chave)}
            if len(vistos) == 1:
                compartilhado.setdefault(prov, {})[chave] = vistos.pop()


# WebFisco serves each operation at a script of its own under "/issqn/wservice/" on the
# vendor's host; the sources give the emission's address of each environment, the
# queries and the cancellation are the production host's "wsnfeconsultaxml.php" and
# "wsnfecancela.php", and the family has no reception service ("*"). When every
# municipality gives the same addresses, they go to the provider section.
WEBFISCO_SERVICOS = "/issqn/wservice/"
WEBFISCO_OPERACOES = [("ConsultarNFSeRps", "wsnfeconsultaxml.php"), ("ConsultarNFSe", "wsnfeconsultaxml.php"),
                      ("CancelarNFSe", "wsnfecancela.php")]


def enderecos_webfisco(chaves):
    pro, hom = chaves.pop("ProRecepcionar", ""), chaves.pop("HomRecepcionar", "")
    envio = WEBFISCO_SERVICOS + "wsnfeenvia.php"
    if not pro.endswith(envio) or not hom.endswith(WEBFISCO_SERVICOS + "wsnfe_teste_homologacao.php"):
        raise SystemExit("WEBFISCO addresses of unknown shape: " + pro + " " + hom)
    r = {"ProRecepcionar": "*", "HomRecepcionar": "*", "ProGerarNFSe": pro, "HomGerarNFSe": hom}
    for chave, script in WEBFISCO_OPERACOES:
        r["Pro" + chave] = pro[: -len(envio)] + WEBFISCO_SERVICOS + script
    return r


def secao_webfisco(dados):
    """Moves the WebFisco addresses to the provider section when all rows agree."""
    linhas = [c for p, _, c in dados.values() if p == "WebFisco"]
    enderecos = [{k: v for k, v in c.items() if not k.endswith("NameSpace")} for c in linhas]
    if not enderecos or any(e != enderecos[0] for e in enderecos):
        return {}
    for c in linhas:
        for k in enderecos[0]:
            del c[k]
    return enderecos[0]
# SigISS (the SIGCORP rows on ".../sigiss_ws.php"): layout 1.03 where the row says "103"
# or the address is that of the "/ws/v1_03/" service, 1.01 for the municipalities whose
# version is known (SIGISS_101), else 1.00 (no Versao). The SOAP action base is the
# service's namespace that provider-families.md gives for the family, in the provider
# section; the 1.03 municipality has its own (the namespace given in parentheses).
SIGISS_101 = {"4315602"}  # Rio Grande
ORDEM += [k for k in ["ProSoapAction"] if k not in ORDEM]  # other families may add it too


def sigiss_soap_actions(familias_md):
    m = re.search(r"^\| SIGCORP / SIGISS \| `([^`]+)` \(\w+: `([^`]+)`\)", familias_md, re.M)
    if not m:
        raise SystemExit("provider-families.md no longer gives the SigISS namespaces")
    return m.group(1), m.group(2)


def versao_sigiss(row):
    if row["version"].strip() == "103" or "/ws/v1_03/" in row["prod_url"] + row["hom_url"]:
        return "1.03"
    return "1.01" if row["ibge"] in SIGISS_101 else ""


def catalogo_sigiss(dados, compartilhado, provedores, familias_md):
    padrao, v103 = sigiss_soap_actions(familias_md)
    for ibge, (prov, ver, chaves) in list(dados.items()):
        # A municipality only the newer facts name keeps the version they give.
        if prov != "SigISS" or ibge not in provedores:
            continue
        ver = versao_sigiss(provedores[ibge])
        if ver == "1.03":
            chaves["ProSoapAction"] = v103
        dados[ibge] = (prov, ver, chaves)
    compartilhado.setdefault("SigISS", {})["ProSoapAction"] = padrao


# Provider-level values the per-municipality sources leave out (tools/catalogo_fatos.csv):
# each row names the provider section, the key, the value and the public file, under the
# shared folder, that shows it. The value must stand in that file.
FATOS = os.path.join(HERE, "catalogo_fatos.csv")


def fatos_provedores(pasta_shared, provedores_validos):
    """{provider: {key: value}} of the facts table, each value checked in its source."""
    fatos = {}
    for row in ler_csv(FATOS):
        prov, chave, valor, fonte = row["provedor"], row["chave"], row["valor"].strip(), row["fonte"]
        if prov not in provedores_validos:
            raise SystemExit("catalogo_fatos.csv: unknown provider " + prov)
        if chave not in ORDEM:
            raise SystemExit("catalogo_fatos.csv: unknown key " + chave)
        caminho = os.path.join(pasta_shared, fonte)
        if not os.path.exists(caminho):
            # A reduced data folder (the generator's own tests): the fact cannot be checked.
            sys.stderr.write("catalogo_fatos.csv: " + fonte + " absent, " + prov + " " + chave + " left out\n")
            continue
        with open(caminho, encoding="utf-8", errors="replace") as f:
            if valor not in f.read():
                raise SystemExit("catalogo_fatos.csv: " + fonte + " no longer holds " + valor)
        if fatos.get(prov, {}).get(chave, valor) != valor:
            raise SystemExit("catalogo_fatos.csv: two values for " + prov + " " + chave)
        fatos.setdefault(prov, {})[chave] = valor
    return fatos


def provedores_do_projeto():
    """The provider text forms of the project's enumeration (its conversion table)."""
    with open(os.path.join(ROOT, "nfse", "model", "VexaNFSeXConversao.Provedor.cpp"), encoding="utf-8") as f:
        texto = f.read()
    m = re.search(r"kProvedores = \{(.*?)\};", texto, re.S)
    if not m:
        raise SystemExit("the provider enumeration's table was not found")
    return set(re.findall(r'"([^"]+)"', m.group(1))) - {"Nenhum"}


# Newer public facts (providers-public-2026-12.csv). "add": a municipality the older
# file lacks or names only under a family that is not one of ours; "replace": a newer
# source names another family, so the older row (its addresses and namespaces, which
# belong to the stale family) goes; "national-layout": the municipality issues in the
# national layout on its provider's server, so no family row stays (the component's
# national layout setting serves it). The file gives the project's family names and no
# version: a row takes the version its source's label names (VERSAO_ROTULO), else its
# family's from VERSAO_PADRAO.
NOVOS = "providers-public-2026-12.csv"
VERSAO_ROTULO = {
    "Betha2": "2.02",                  # Betha's second (2.02) layout
    "WebISS (v2)": "2.02",             # WebISS's ABRASF 2.02 layout
    "PORTALFACIL_ACTCON_202": "2.02",  # Actcon 2.02
}


def rotulo_fonte(fonte):
    m = re.search(r"\[(?:provider named|padrao): ([^\]]+)\]", fonte) or re.search(r"\[padrao ([^\]]+)\]", fonte)
    return m.group(1).strip() if m else ""


def aplicar_novos(pasta_dados, dados, provedores, validos):
    """Applies the newer facts to dados; gives {ibge: comment line} naming each fact."""
    comentarios = {}
    if not os.path.exists(os.path.join(pasta_dados, NOVOS)):
        return comentarios
    for row in ler_csv(os.path.join(pasta_dados, NOVOS)):
        ibge, mudanca, prov, fonte = row["ibge_code"], row["change"], row["provider_family"].strip(), row["source"]
        if mudanca == "national-layout":
            if prov:
                raise SystemExit(NOVOS + ": a national-layout row names a family (" + ibge + ")")
            dados.pop(ibge, None)
            comentarios[ibge] = "; padrão nacional (" + NOVOS + "): " + fonte
            continue
        if mudanca not in ("add", "replace") or prov not in validos:
            raise SystemExit(NOVOS + ": unknown change or family (" + ibge + "): " + mudanca + " " + prov)
        if mudanca == "replace" and ibge not in provedores:
            raise SystemExit(NOVOS + ": replaces a row the older file does not have (" + ibge + ")")
        if mudanca == "add" and ibge in dados:
            raise SystemExit(NOVOS + ": adds a municipality the catalogue already serves (" + ibge + ")")
        ver = VERSAO_ROTULO.get(rotulo_fonte(fonte), VERSAO_PADRAO.get(prov, ""))
        dados[ibge] = (prov, ver, {})
        comentarios[ibge] = "; " + prov + " (" + mudanca + ", " + NOVOS + "): " + fonte
    return comentarios


CABECALHO = """\
; Catálogo de municípios do componente NFS-e
;
; Uma seção por código IBGE do município (Nome, UF, Provedor, Versao, Params e os
; endereços de produção e homologação de cada serviço) e uma seção por provedor com
; os valores que todos os seus municípios compartilham.
;
; Depois de editar este arquivo, salve-o (em Windows-1252 ou em UTF-8) ao lado do
; programa com o nome VexaNFSeXServicos.ini (ou o nome configurado em IniServicos):
; ele substitui por inteiro o catálogo embutido. Este catálogo embutido traz apenas
; os provedores e endereços conhecidos pelo projeto; cada instalação pode fornecer o seu.
;
; Regras de leitura: nomes de seção e chaves sem distinção de maiúsculas; cada seção
; e cada chave de uma seção aparecem uma vez só; um comentário é uma linha que começa
; com ";" (nunca o fim de uma linha de chave); "*" marca um endereço presente sem
; valor. Quando o município não tem o endereço de recepção de um ambiente, todos os
; endereços desse ambiente vêm da seção do provedor; links, namespaces, SoapAction e
; Params ausentes também vêm da seção do provedor.
;
; Params: lista de pares Chave:Valor separados por "|" (Chave: sozinha é um
; indicador); chaves conhecidas: AliasCidade, CodigoCidade, Assinar, GerarTag,
; NaoGerarTag, VersaoArquivo, VersaoImpressao, DataEmissao, Aliquota4Casas,
; Aliquota2Casas, TagAliquotaObrigSN, TagValorISSObrigSN, NaoDividir100,
; Dividir100, SolicitarCancelamento, NaoSuprimirDecimais, SuprimirDecimais,
; NomeTagAtividadeEconomica, URLProducao, URLHomologacao, NaoGerarGrupoRps,
; GerarGrupoRps, FormatarItemServico, NaoFormatarItemServico,
; NaoFormatarItemServicoSemZeroEsquerda, FormatarItemServicoSemZeroEsquerda,
; FormatarItemServicoNaoSeAplica, ParametroExtra, SubVersao, ResponseTag,
; FormatoData, NaoImprimirLocalPrestServ.
;
; Os municípios que aderiram ao padrão nacional são publicados pelo próprio sistema
; nacional (consulta de parâmetros municipais, convênio). Um município cuja seção traz o
; comentário "padrão nacional" emite no leiaute nacional e não tem provedor de leiaute
; próprio aqui: é atendido com a configuração LayoutNFSe = lnfsPadraoNacionalv1, com os
; endereços da seção [PadraoNacional].
;
; Quando falta a um município um endereço, namespace, SoapAction ou parâmetro (Params)
; de que o seu provedor precisa, a operação para antes de montar a mensagem, com um erro
; que nomeia a chave e a seção onde a instalação deve acrescentá-la no seu catálogo.
;
; Fontes: os fatos públicos por município (providers-public), os mais novos por cima
; (providers-public-2026-12: a linha de comentário de uma seção de município nomeia o
; fato mais novo que a mudou e a sua fonte) e os valores de provedor lidos de esquemas
; oficiais e mensagens reais (tools/catalogo_fatos.csv, com a fonte de cada um).
"""


def sem_acentos(texto):
    decomposto = unicodedata.normalize("NFKD", texto)
    return "".join(c for c in decomposto if not unicodedata.combining(c))


def versao(texto):
    m = re.fullmatch(r"(?:ABRASF\s*)?(\d\.\d\d)", texto.strip(), re.IGNORECASE)
    if m and m.group(1) in VERSOES and m.group(1) != "1.00":
        return m.group(1)
    return ""


def namespaces(texto):
    """(service namespace prod, service namespace hom, message namespace)."""
    texto = texto.strip()
    if not texto or texto.startswith("("):
        return "", "", ""
    servico, msg = texto, ""
    partes = [p.strip() for p in texto.split(" | ")]
    servico = partes[0]
    for p in partes[1:]:
        if p.startswith("msg:"):
            msg = p[4:].strip()
    hom = servico
    m = re.fullmatch(r"(\S+)\s*\(hom:\s*(\S+)\)", servico)
    if m:
        servico, hom = m.group(1), m.group(2)
    if servico.startswith("msg:"):
        msg, servico, hom = servico[4:].strip(), "", ""
    # A lone schema address is the namespace of the messages, not of the service.
    if not msg and servico.endswith(".xsd") and hom == servico:
        msg, servico, hom = servico, "", ""
    return servico, hom, msg


# Rows whose family name the sources give for several products, served in one
# municipality by a family of its own: the IBGE code decides, while the sources still
# name that family there (the family name alone keeps its mapping for every other row).
# The GINFES layout on municipalities' own hosts ("Own hosts" of provider-families.md)
# is one such case; those rows keep their addresses.
FAMILIA_POR_MUNICIPIO = {
    "2304400": ("GINFES", "ISSFortaleza"),
    "4125506": ("GINFES", "ISSSJP"),
    "4106902": ("EGOVERNE", "ISSCuritiba"),  # Curitiba: SOAP 1.2 NfseWs.asmx
}


def provedor_da_linha(row):
    familia, provedor = FAMILIA_POR_MUNICIPIO.get(row["ibge"], ("", ""))
    if familia and familia == row["family_norm"]:
        return provedor
    if row["family_norm"] == "DSF":
        return familia_dsf(row)
    if row["family_norm"] == "SIGCORP":
        return familia_sigcorp(row)
    return FAMILIAS.get(row["family_norm"])


def endereco(url):
    """The service's address: a source that gives the WSDL's address ("...?wsdl") names
    the service at the same URL without the query. Only absolute http:// or https://
    addresses are kept (some sources give paths such as "/nfseService")."""
    url = url.strip()
    if not re.match(r"https?://[^/\s]", url, re.IGNORECASE):
        return ""
    return re.sub(r"\?wsdl$", "", url, flags=re.IGNORECASE)


def chaves_da_linha(row):
    ns_pro, ns_hom, msg = namespaces(row["namespace"])
    valores = {
        "ProRecepcionar": endereco(row["prod_url"]),
        "HomRecepcionar": endereco(row["hom_url"]),
        "ProNameSpace": ns_pro,
        "HomNameSpace": ns_hom,
        "ProXMLNameSpace": msg,
        "HomXMLNameSpace": msg,
    }
    return {k: v for k, v in valores.items() if v}


def ler_csv(caminho):
    with open(caminho, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def gerar(pasta_dados):
    municipios = ler_csv(os.path.join(pasta_dados, "municipios.csv"))
    provedores = {r["ibge"]: r for r in ler_csv(os.path.join(pasta_dados, "providers-public.csv"))}
    # provider-families.md is the source of the national-standard hosts above; fail
    # loudly if it no longer names them.
    with open(os.path.join(pasta_dados, "provider-families.md"), encoding="utf-8") as f:
        familias_md = f.read()
    for _, url in PADRAO_NACIONAL:
        host = url.split("/")[2]
        if host not in familias_md:
            raise SystemExit("provider-families.md no longer names " + host)

    dados = {}  # ibge -> (provedor, versao, chaves)
    homologacao_bauhaus = {}
    # Keys of a municipality's own section that take no part in the provider section.
    proprias = {}
    for ibge, row in provedores.items():
        prov = provedor_da_linha(row)
        if prov:
            ver = versao(row["version"])
            if prov == "SmarAPD" and not row["version"].strip():
                ver = versao_smarapd(row)
            if prov == "Infisc" and not ver:
                ver = INFISC_VERSOES.get(ibge, "")
            if prov == "WebISS" and not ver:
                ver = versao_webiss(row, familias_md)
            if prov == "DSF" and not ver:
                ver = versao_dsf(row, familias_md)
            if prov == "Abaco" and not ver:
                ver = versao_abaco(row)
            if prov == "Saatri" and not ver:
                ver = versao_saatri(familias_md)
            if not ver:
                ver = VERSAO_PADRAO.get(prov, "")
            chaves = chaves_da_linha(row)
            if prov == "RLZ":
                ver, com_enderecos = layout_rlz(row)
                if not com_enderecos:
                    chaves = {}
            if prov == "Betha" and not ver and not chaves:
                proprias[ibge] = enderecos_betha_v1(familias_md)
            if prov == "Agili":
                chaves.update(enderecos_agili(row, familias_md))
            if prov == "IPM":
                enderecos_ipm(chaves)
            if prov in ("Tiplan", "DBSeller"):
                prov, ver, chaves = tiplan_dbseller(ibge, prov, row, ver, chaves)
            if prov == "ISSNatal":
                chaves = namespace_natal(chaves)
            if prov == "Bauhaus":
                chaves.update(enderecos_bauhaus(chaves.get("ProRecepcionar", ""), "Pro"))
                homologacao_bauhaus.update(enderecos_bauhaus(chaves.pop("HomRecepcionar", ""), "Hom"))
            if prov == "Tinus":
                chaves.update(enderecos_tinus(chaves, familias_md))
            if prov in ("Actcon", "eReceita"):
                prov, chaves = catalogo_proprio(prov, chaves)
                if not prov:
                    continue
            if prov == "Tecnos":
                enderecos_tecnos(chaves)
            if prov == "Conam":
                chaves = enderecos_conam(row, chaves, familias_md)
            if prov == "WebFisco" and chaves:
                chaves.update(enderecos_webfisco(chaves))
            dados[ibge] = (prov, ver, chaves)
    validos = provedores_do_projeto()
    comentarios = aplicar_novos(pasta_dados, dados, provedores, validos)
    for ibge in comentarios:
        proprias.pop(ibge, None)
    enderecos = [homologacao_bauhaus] + [c for p, _, c in dados.values() if p == "Bauhaus"]
    verificar_bauhaus(familias_md, {c[k].split("/")[2] for c in enderecos for k in c if k.endswith("GerarNFSe")})

    # A value goes to the provider section when every municipality of that provider
    # for which the sources give any address or namespace gives this same value for
    # the key, and at least two do.
    compartilhado = {}
    por_provedor = {}
    for prov, _, chaves in dados.values():
        por_provedor.setdefault(prov, []).append(chaves)
    for prov, lista in por_provedor.items():
        com_dados = [c for c in lista if c]
        for chave in CHAVES:
            vistos = [c.get(chave, "") for c in com_dados]
            if len(vistos) >= 2 and len(set(vistos)) == 1 and vistos[0] and vistos[0] != "*":
                compartilhado.setdefault(prov, {})[chave] = vistos[0]
    compartilhar_parciais(por_provedor, compartilhado)
    catalogo_sigiss(dados, compartilhado, provedores, familias_md)
    pasta_shared = os.path.dirname(os.path.abspath(pasta_dados))
    for prov, chaves in fatos_provedores(pasta_shared, validos).items():
        for chave, valor in chaves.items():
            if compartilhado.get(prov, {}).get(chave, valor) != valor:
                raise SystemExit("catalogo_fatos.csv disagrees with the sources' " + prov + " " + chave)
            compartilhado.setdefault(prov, {})[chave] = valor

    linhas = CABECALHO.rstrip("\n").split("\n")
    linhas.append("")
    linhas.append("; Seções dos provedores")
    secoes_prov = dict(compartilhado)
    secoes_prov["PadraoNacional"] = dict(PADRAO_NACIONAL)
    if homologacao_bauhaus:
        secoes_prov.setdefault("Bauhaus", {}).update(homologacao_bauhaus)
    webfisco = secao_webfisco(dados)
    if webfisco:
        secoes_prov.setdefault("WebFisco", {}).update(webfisco)
    for prov in sorted(secoes_prov, key=str.lower):
        linhas.append("")
        linhas.append("[" + prov + "]")
        valores = secoes_prov[prov]
        ordem = [k for k, _ in PADRAO_NACIONAL] if prov == "PadraoNacional" else ORDEM
        for chave in ordem:
            if chave in valores:
                linhas.append(chave + "=" + valores[chave])

    linhas.append("")
    linhas.append("; Seções dos municípios")
    for m in sorted(municipios, key=lambda r: int(r["ibge"])):
        ibge = m["ibge"]
        linhas.append("")
        linhas.append("[" + ibge + "]")
        if ibge in comentarios:
            linhas.append(comentarios[ibge])
        linhas.append("Nome=" + sem_acentos(m["nome"]))
        linhas.append("UF=" + m["uf"])
        prov, ver, chaves = dados.get(ibge, ("", "", {}))
        linhas.append("Provedor=" + prov)
        if ver:
            linhas.append("Versao=" + ver)
        comum = compartilhado.get(prov, {})
        chaves = dict(chaves, **proprias.get(ibge, {}))
        for chave in ORDEM:
            if chave in chaves and comum.get(chave) != chaves[chave]:
                linhas.append(chave + "=" + chaves[chave])
    texto = "\r\n".join(linhas) + "\r\n"
    return texto.encode("cp1252"), len(municipios)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    shared = os.environ.get("QUORVANE_SHARED_DIR", os.path.join(ROOT, "..", "shared"))
    ap.add_argument("--data", default=os.path.join(shared, "data"))
    ap.add_argument("--out", default=os.path.join(ROOT, "resources", "data", "VexaNFSeXServicos.ini"))
    args = ap.parse_args()
    conteudo, n = gerar(args.data)
    with open(args.out, "wb") as f:
        f.write(conteudo)
    print("%s: %d municipality sections, %d bytes" % (args.out, n, len(conteudo)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
