"""The national NFS-e emission service (SefinNacional) of the test municipality, under
/SefinNacional: JSON over REST, as the official description of the service gives it.

  POST /SefinNacional/nfse (NFSe_Post) takes {"dpsXmlGZipB64": <the DPS, gzip, Base64>}
      and issues the NFS-e at once: 201 {"tipoAmbiente", "versaoAplicativo",
      "dataHoraProcessamento", "idDps", "chaveAcesso", "nfseXmlGZipB64"}; a refusal is
      400 {"tipoAmbiente", "versaoAplicativo", "dataHoraProcessamento", "idDPS" (once the
      DPS was read), "erros": [{"codigo", "descricao", "complemento"}]}; 403 the same
      without a client certificate.
  GET  /SefinNacional/dps/<Id> (Dps_Get): 200 {"tipoAmbiente", "versaoAplicativo",
      "dataHoraProcessamento", "idDps", "chaveAcesso"} for a DPS issued; 404 for one
      never issued, 400 for an Id that is not "DPS" + 42 digits, both {..., "erro":
      {"codigo", "descricao"}}. HEAD (Dps_Head): the same statuses, no body.
  GET  /SefinNacional/nfse/<key> (NFSe_Get): 200 {"tipoAmbiente", "versaoAplicativo",
      "dataHoraProcessamento", "chaveAcesso", "nfseXmlGZipB64"}; 404 for a key never
      issued, 400 for one that is not 50 digits ("erro" as above).
  Every request needs a client certificate issued by the CA of --ca (TLS); a GET or
  HEAD without one is 401.

Checks of a DPS, in this order, each a refusal: the body (JSON, Base64, gzip, XML); a
root "DPS" of the national namespace holding "infDPS"; one signature, whose reference is
"#" + the Id of infDPS, verified with `xmlsec1 --verify` against the CA of --ca; the
official schema of the DPS's version, validated with xmllint against the project's copy
(resources/NFSeSchemas/PadraoNacional/<versao>/DPS_v<versao>.xsd, so nothing outside the
tree is needed); "tpAmb" 2 (this is a homologation environment); the Id made of what
the DPS states ("DPS" + cLocEmi + 1 for a CPF or 2 for a CNPJ + the registration, the
series and the number with leading zeros); cLocEmi and the place of service found among
the municipalities of the project's catalogue; cTribNac found among the national codes of
the project's service table; then the service's own rules that no schema states, with the
service's codes (REGRAS, one table: E0712, E0713, E0617, E9014, E0604, E0172). Then a DPS whose Id
was issued already is refused with the service's "E0014", whose complement names the
access key of the NFS-e issued for it. The other refusals carry codes of this stand-in
(E9xxx): what a client does with them is the same, whatever their number.

The municipality of incidence of the ISSQN is the one the LC 116/2003, art. 3, names for
the subitem of cTribNac, by the project's generated table of that article
(nfse/padraonacional/PadraoNacional.IncidenciaTabela.cpp): the provider's establishment
(cLocEmi) unless the table sends the subitem to the place of service (cLocPrestacao), or to
the taker's establishment (toma/end/endNac/cMun; the place of service when the DPS states
none); for a subitem due along an extension, the place of service. The municipalities
active in the national system are those the demo's national catalogue puts on the national
standard (scripts/demo_ambiente.py: every demo municipality but Bauhaus's), as an
installation's catalogue follows the national system: the register of an active
municipality of incidence gives the rate of the ISSQN (CADASTRO_ALIQUOTA, for every
service), which a provider outside the Simples Nacional does not state; for any other the
DPS states it, and a DPS of a taxable operation without special regime that states none
there is refused.

The NFS-e: "NFSe" (the DPS's version) with "infNFSe" Id "NFS" + the 50-digit access key
(the municipality of cLocEmi, the generating environment 2, 1 for a CPF or 2 for a CNPJ,
the registration in 14 digits, the NFS-e number in 13, year and month of processing, a
random 9-digit code, the modulo-11 check digit), the municipality names from the
catalogue, "nNFSe", "dhProc", the issuer ("emit": the provider of the DPS, its name and
address as the DPS states them, else this stand-in's registry entry "PRESTADOR DE
TESTE"), the values it computes ("vBC", "pAliqAplic" and "vISSQN" when the DPS gives
the rate of a taxable service, or its register the rate for a provider outside the Simples
Nacional without a special regime; "vTotalRet" with the federal withholdings that
tpRetPisCofins says are withheld; "vLiq") and the DPS as received; signed by
the municipality over infNFSe with `xmlsec1 --sign` and the key and certificate of
--key/--cert. It validates against the official NFS-e schema of its version.

Journal lines: "/SefinNacional <operation> cert=<common name or -> assinaturas=<verified
count> -> <result>", the operation named as the official description names it; an issued
NFS-e is "emitida <nNFSe> <key>". The ledger (--emitidas) gets "rps=<nDPS> nfse=<nNFSe>",
and the --matar convention holds (the process is killed once the NFS-e is issued, before
the answer goes out). The service is synchronous: it issues in mode "pendente" too. In
mode "perder" every emission is handled as always (the NFS-e issued, journal and ledger
written; a DPS sent again refused with E0014) and its connection closed without an
answer, the journal line ending "; resposta perdida": answers lost after the note was
issued, a send repeated by the client's transport lost too. The queries answer. In mode
"falhar" every emission is answered with HTTP 500 (the service's failure, E9999) and
nothing is issued. In mode "e0014-sem-chave" a DPS sent again is refused with E0014 whose
complement does not name the NFS-e's key (the rest as "emitir"). In mode "repetir-emitida"
a DPS sent again is answered as issued (201) with the NFS-e issued for its Id, as a service
may answer a DPS it has (the rest as "emitir"). In mode "dps-atrasada" the DPS query answers
404 for every Id, as an index that has not caught up with the emissions yet (the rest as
"emitir"). In mode "recebida-duas-vezes" a DPS received the first time is issued and that
request answered with E0014, as when the same request reached the service twice and only
the second one's answer came back. Modes of this service join with "+" ("dps-atrasada+e0014-sem-chave"). The other paths take
"perder" and "falhar" as "emitir".
"""
import base64
import binascii
import datetime
import gzip
import json
import os
import random
import re
import sys
import tempfile
import threading
import urllib.parse
import xml.dom.minidom
import zlib
from xml.sax.saxutils import escape

from dom import filhos as _filhos, primeiro as _primeiro, texto as _texto
import ferramentas

CAMINHO = "/SefinNacional"
NS = "http://www.sped.fazenda.gov.br/nfse"
NS_DSIG = "http://www.w3.org/2000/09/xmldsig#"
AMBIENTE = 2  # the homologation ("produção restrita") environment
AMBIENTE_GERADOR = "2"  # the national system generates the NFS-e
VERSAO_APLICATIVO = "SefinNac_Teste_1.0"
RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCHEMAS = os.path.join(RAIZ, "resources", "NFSeSchemas", "PadraoNacional")
CATALOGO = os.path.join(RAIZ, "resources", "data", "VexaNFSeXServicos.ini")
SERVICOS = os.path.join(RAIZ, "resources", "data", "TabServicos.ini")
INCIDENCIA = os.path.join(RAIZ, "nfse", "padraonacional", "PadraoNacional.IncidenciaTabela.cpp")

sys.path.append(os.path.join(RAIZ, "scripts"))
import demo_ambiente  # noqa: E402  (the demo municipalities and which of them are on the national standard)

# The municipalities active in the national system (IBGE codes, as text).
ATIVOS = frozenset(str(ibge) for nome, (ibge, *_resto) in demo_ambiente.PROVEDORES.items()
                   if nome not in demo_ambiente.FORA_DO_NACIONAL)

# The service's code for a DPS that was issued already, and this stand-in's own codes.
DPS_JA_EXISTE = ("E0014", "Conjunto de Série, Número, Código do Município Emissor e CNPJ/CPF informado nesta "
                          "DPS já existe em uma NFS-e gerada a partir de uma DPS enviada anteriormente.")
SEM_CERTIFICADO = ("E9000", "Certificado digital do cliente não apresentado.")
PEDIDO_INVALIDO = ("E9001", "Requisição inválida.")
XML_INVALIDO = ("E9002", "XML da DPS mal formado.")
ASSINATURA_INVALIDA = ("E9003", "Assinatura digital da DPS inválida.")
SCHEMA_INVALIDO = ("E9004", "DPS em desacordo com o schema XML.")
AMBIENTE_INVALIDO = ("E9005", "Tipo de ambiente da DPS difere do ambiente do serviço.")
ID_INVALIDO = ("E9006", "Id da DPS não corresponde ao que ela informa.")
MUNICIPIO_INVALIDO = ("E9007", "Código de município inexistente.")
SERVICO_INVALIDO = ("E9008", "Código de tributação nacional inexistente.")
ID_DPS_INVALIDO = ("E9009", "Identificador de DPS inválido.")
DPS_DESCONHECIDA = ("E9010", "Não foi gerada uma NFS-e com o identificador de DPS informado.")
CHAVE_INVALIDA = ("E9011", "A chave de acesso consultada deve conter 50 números.")
CHAVE_DESCONHECIDA = ("E9012", "Chave de acesso não encontrada.")
SERVICO_INEXISTENTE = ("E9013", "Serviço inexistente.")
ALIQUOTA_AUSENTE = ("E9014", "Alíquota (pAliq) não informada: o município de incidência não está ativo no Sistema "
                             "Nacional NFS-e, e a alíquota deve ser fornecida pelo emitente.")

# The rate of the ISSQN (%) the register of an active municipality gives every service.
CADASTRO_ALIQUOTA = 2.00

# The provider's situation in the Simples Nacional (opSimpNac) and the taxable operation.
NAO_OPTANTE, OPTANTE_MEI, OPTANTE_ME_EPP = "1", "2", "3"
TRIBUTAVEL = "1"

# The federal taxes each tpRetPisCofins withholds: (PIS, COFINS, CSLL). The CSLL stated
# counts as withheld without the code (no piscofins group), as under the codes that say
# nothing of it ("1", "2").
RETIDOS_PISCOFINS = {"": (False, False, True), "0": (False, False, False), "1": (True, True, True),
                     "2": (False, False, True), "3": (True, True, True), "4": (True, True, False),
                     "5": (True, False, False), "6": (False, True, False), "7": (False, True, True),
                     "8": (False, False, True), "9": (True, False, True)}

# The stand-in's registry entry of an issuer whose DPS does not state its name and address.
REGISTRO = {"xNome": "PRESTADOR DE TESTE", "xLgr": "Rua do Cadastro", "nro": "1", "xBairro": "Centro",
            "CEP": "00000000"}


class Recusa(Exception):
    """A DPS or request refused: the message (code, description), its complement, the
    HTTP status."""

    def __init__(self, mensagem, complemento="", status=400):
        super().__init__("%s %s" % mensagem)
        self.codigo, self.descricao = mensagem
        self.complemento = complemento
        self.status = status


def _secoes(arquivo, chave):
    """{section name: value of chave} of an INI file of the project (Windows-1252)."""
    tabela, secao = {}, None
    with open(arquivo, encoding="cp1252", errors="replace") as f:
        for linha in f:
            linha = linha.strip()
            if linha.startswith("["):
                secao = linha[1:linha.find("]")]
            elif secao is not None and "=" in linha and not linha.startswith(";"):
                nome, _, valor = linha.partition("=")
                if nome.strip().lower() == chave.lower():
                    tabela.setdefault(secao, valor.strip())
    return tabela


_tabelas = {}
_trava_tabelas = threading.Lock()


def _incidencias(arquivo):
    """{subitem "07.02": where its ISSQN is due ("LocalDaPrestacao", ...)} of the generated
    table of the LC 116/2003, art. 3 (one row a line)."""
    linha = re.compile(r'\s*\{"([0-9]{2}\.[0-9]{2})", TLocalIncidencia::([A-Za-z]+),')
    with open(arquivo, encoding="utf-8") as f:
        tabela = {m.group(1): m.group(2) for m in map(linha.match, f) if m}
    if not tabela:
        raise RuntimeError("no rows in %s" % arquivo)
    return tabela


def _tabela(nome):
    """The project's tables, read once: municipality names and states, national service
    descriptions, where the ISSQN of each subitem is due."""
    with _trava_tabelas:
        if not _tabelas:
            _tabelas["nome"] = _secoes(CATALOGO, "Nome")
            _tabelas["uf"] = _secoes(CATALOGO, "UF")
            _tabelas["servico"] = {k: v for k, v in _secoes(SERVICOS, "Descricao").items() if len(k) == 6}
            _tabelas["incidencia"] = _incidencias(INCIDENCIA)
        return _tabelas[nome]


def municipio_de_incidencia(inf):
    """The municipality of incidence of the ISSQN of a DPS, by the rule of its subitem."""
    ctribnac = _texto(_primeiro(inf, "serv", "cServ", "cTribNac"))
    regra = _tabela("incidencia").get("%s.%s" % (ctribnac[:2], ctribnac[2:4]), "EstabelecimentoPrestador")
    emissor = _texto(_primeiro(inf, "cLocEmi"))
    local = _texto(_primeiro(inf, "serv", "locPrest", "cLocPrestacao"))
    if regra == "EstabelecimentoPrestador":
        return emissor
    if regra == "EstabelecimentoTomador":
        return _texto(_primeiro(inf, "toma", "end", "endNac", "cMun")) or local or emissor
    return local or emissor


def digito_verificador(numero):
    """The modulo-11 check digit of the access key (weights 2 to 9 from the right)."""
    soma, peso = 0, 2
    for c in reversed(numero):
        soma += int(c) * peso
        peso = peso + 1 if peso < 9 else 2
    resto = soma % 11
    return "0" if resto < 2 else str(11 - resto)


def _compactar(texto):
    return base64.b64encode(gzip.compress(texto.encode("utf-8"))).decode("ascii")


def _valor(no, *caminho):
    t = _texto(_primeiro(no, *caminho))
    return float(t) if t else 0.0


def _inscricao(grupo):
    """(1 for a CPF or 2 for a CNPJ, the number) of a party group."""
    cnpj = _texto(_primeiro(grupo, "CNPJ"))
    return ("2", cnpj) if cnpj else ("1", _texto(_primeiro(grupo, "CPF")))


class Tributacao:
    """What the service's rules read of a DPS: the provider's Simples Nacional and special
    regime, the ISSQN's operation and rate, the form of the approximate taxes (totTrib's
    child), and the municipality of incidence with whether it is active in the national
    system (its register then gives the rate)."""

    def __init__(self, inf):
        regime = _primeiro(inf, "prest", "regTrib")
        mun = _primeiro(inf, "valores", "trib", "tribMun")
        total = _primeiro(inf, "valores", "trib", "totTrib")
        formas = _filhos(total) if total is not None else []
        self.opSimpNac = _texto(_primeiro(regime, "opSimpNac"))
        self.regEspTrib = _texto(_primeiro(regime, "regEspTrib")) or "0"
        self.tribISSQN = _texto(_primeiro(mun, "tribISSQN"))
        self.pAliq = _texto(_primeiro(mun, "pAliq"))
        self.totTrib = formas[0].localName if formas else ""
        self.incidencia = municipio_de_incidencia(inf)
        self.incidencia_ativa = self.incidencia in ATIVOS

    def aliquota(self):
        """The rate the service computes the ISSQN with (None: it computes none): the DPS's
        for a taxable operation; its register's for a provider outside the Simples Nacional
        where the municipality of incidence is active, without a special regime."""
        if self.tribISSQN != TRIBUTAVEL:
            return None
        if self.pAliq:
            return float(self.pAliq)
        if self.opSimpNac == NAO_OPTANTE and self.regEspTrib == "0" and self.incidencia_ativa:
            return CADASTRO_ALIQUOTA
        return None


# The service's validation rules that no schema states, as its public answers give them
# (HTTP 400): the code, its description, and the test of a DPS (a Tributacao) that gives
# the complement of the refusal, or None where the DPS meets the rule. Checked in this
# order after the schema; the first one broken refuses the DPS. A rule the service
# publishes later is one more line here.
REGRAS = (
    ("E0712", "Prestador optante do Simples Nacional ME/EPP (opSimpNac 3) não pode informar indTotTrib: informe "
              "o percentual aproximado dos tributos do Simples Nacional (pTotTribSN).",
     lambda t: "opSimpNac 3 com totTrib/indTotTrib" if t.opSimpNac == OPTANTE_ME_EPP and
     t.totTrib == "indTotTrib" else None),
    ("E0713", "Prestador não optante do Simples Nacional (opSimpNac 1) não pode informar indTotTrib nem "
              "pTotTribSN: informe o valor (vTotTrib) ou o percentual (pTotTrib) aproximado dos tributos da "
              "Lei 12.741/2012.",
     lambda t: "opSimpNac 1 com totTrib/%s" % t.totTrib if t.opSimpNac == NAO_OPTANTE and
     t.totTrib in ("indTotTrib", "pTotTribSN") else None),
    ("E0617", "Não é permitido informar a alíquota (pAliq) de prestador não optante do Simples Nacional quando o "
              "município de incidência está ativo no Sistema Nacional NFS-e: a alíquota é a do cadastro do "
              "município.",
     lambda t: "pAliq %s, município de incidência %s" % (t.pAliq, t.incidencia) if t.opSimpNac == NAO_OPTANTE and
     t.pAliq and t.incidencia_ativa else None),
    # Its code is this stand-in's: the rule is the schema's own note on pAliq.
    (*ALIQUOTA_AUSENTE,
     lambda t: "tribISSQN 1 sem pAliq, município de incidência %s" % t.incidencia if t.tribISSQN == TRIBUTAVEL and
     t.regEspTrib == "0" and not t.pAliq and not t.incidencia_ativa else None),
    ("E0604", "Não é permitido informar a alíquota (pAliq) com regime especial de tributação (regEspTrib "
              "diferente de 0).",
     lambda t: "pAliq %s com regEspTrib %s" % (t.pAliq, t.regEspTrib) if t.pAliq and t.regEspTrib != "0"
     else None),
    ("E0172", "Regime especial de tributação (regEspTrib diferente de 0) só é permitido em operação tributável "
              "(tribISSQN 1).",
     lambda t: "regEspTrib %s com tribISSQN %s" % (t.regEspTrib, t.tribISSQN) if t.regEspTrib != "0" and
     t.tribISSQN != TRIBUTAVEL else None),
)


def em_modo(municipio, nome):
    """Whether the test municipality's mode names the mode nome of this service."""
    return nome in municipio.modo().split("+")


def conferir_regras(inf):
    """Refuses the DPS by the first of REGRAS it breaks."""
    tributacao = Tributacao(inf)
    for codigo, descricao, regra in REGRAS:
        complemento = regra(tributacao)
        if complemento is not None:
            raise Recusa((codigo, descricao), complemento)


class Nacional:
    """The NFS-e the national service issued, by DPS Id and by access key."""

    def __init__(self, municipio):
        self.m = municipio
        self.trava = threading.Lock()
        self.por_dps = {}    # DPS Id -> {"chave", "numero", "xml", ...} (None while it is being issued)
        self.por_chave = {}  # access key -> the same

    def base(self):
        return {"tipoAmbiente": AMBIENTE, "versaoAplicativo": VERSAO_APLICATIVO,
                "dataHoraProcessamento": datetime.datetime.now().astimezone().isoformat()}

    # ---- the DPS

    def ler(self, corpo):
        """(text of the DPS, its root) from the request body."""
        etapa = "corpo JSON"
        try:
            pedido = json.loads(corpo.decode("utf-8"))
            compactada = pedido.get("dpsXmlGZipB64") if isinstance(pedido, dict) else None
            if not isinstance(compactada, str):
                raise ValueError("sem o texto dpsXmlGZipB64")
            etapa = "dpsXmlGZipB64 (Base64)"
            compactado = base64.b64decode(compactada, validate=True)
            etapa = "dpsXmlGZipB64 (gzip)"
            xml_texto = gzip.decompress(compactado).decode("utf-8")
        except (ValueError, binascii.Error, OSError, EOFError, zlib.error) as e:
            raise Recusa(PEDIDO_INVALIDO, "%s: %s" % (etapa, e))
        try:
            raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        except Exception as e:
            raise Recusa(XML_INVALIDO, str(e))
        return xml_texto, raiz

    def verificar_assinatura(self, xml_texto, raiz, id_dps):
        """The number of signatures verified (1); a refusal when the DPS's is missing,
        references something other than infDPS or does not verify."""
        assinaturas = raiz.getElementsByTagNameNS(NS_DSIG, "Signature")
        if len(assinaturas) != 1 or assinaturas[0].parentNode is not raiz:
            raise Recusa(ASSINATURA_INVALIDA, "a DPS deve ter uma assinatura, em DPS: tem %d" % len(assinaturas))
        referencias = assinaturas[0].getElementsByTagNameNS(NS_DSIG, "Reference")
        if len(referencias) != 1 or referencias[0].getAttribute("URI") != "#" + id_dps:
            raise Recusa(ASSINATURA_INVALIDA, "a assinatura deve referenciar #%s" % id_dps)
        try:
            return self.m.verificar_assinaturas(xml_texto, ids=[("Id", "%s:infDPS" % NS)])
        except ValueError:
            raise Recusa(ASSINATURA_INVALIDA, "a assinatura de %s não confere (xmlsec1 --verify)" % id_dps)

    def validar_schema(self, xml_texto, versao):
        schema = os.path.join(SCHEMAS, versao, "DPS_v%s.xsd" % versao)
        if not re.fullmatch(r"[0-9]\.[0-9]{2}", versao) or not os.path.isfile(schema):
            raise Recusa(SCHEMA_INVALIDO, "versão %r da DPS não atendida" % versao)
        with tempfile.TemporaryDirectory() as d:
            arquivo = os.path.join(d, "dps.xml")
            with open(arquivo, "w", encoding="utf-8") as f:
                f.write(xml_texto)
            rc, saida = ferramentas.executar(["xmllint", "--noout", "--nonet", "--schema", schema, arquivo])
        if rc != 0:
            erros = [l.replace(arquivo, "DPS") for l in saida.splitlines() if "validates" not in l]
            raise Recusa(SCHEMA_INVALIDO, "; ".join(erros[:5]))

    def conferir(self, inf, id_dps):
        """What the DPS states against its Id and the project's tables."""
        if _texto(_primeiro(inf, "tpAmb")) != str(AMBIENTE):
            raise Recusa(AMBIENTE_INVALIDO, "tpAmb %s; o serviço é do ambiente %d" % (
                _texto(_primeiro(inf, "tpAmb")), AMBIENTE))
        tipo, inscricao = _inscricao(_primeiro(inf, "prest"))
        esperado = "DPS%s%s%s%s%s" % (_texto(_primeiro(inf, "cLocEmi")).zfill(7), tipo, inscricao.zfill(14),
                                      _texto(_primeiro(inf, "serie")).zfill(5), _texto(_primeiro(inf, "nDPS")).zfill(15))
        if id_dps != esperado:
            raise Recusa(ID_INVALIDO, "Id %s; pelo que a DPS informa, %s" % (id_dps, esperado))
        for codigo in (_texto(_primeiro(inf, "cLocEmi")), _texto(_primeiro(inf, "serv", "locPrest", "cLocPrestacao")),
                       _texto(_primeiro(inf, "toma", "end", "endNac", "cMun"))):
            if codigo and codigo not in _tabela("nome"):
                raise Recusa(MUNICIPIO_INVALIDO, codigo)
        ctribnac = _texto(_primeiro(inf, "serv", "cServ", "cTribNac"))
        if ctribnac not in _tabela("servico"):
            raise Recusa(SERVICO_INVALIDO, "cTribNac %s" % ctribnac)
        conferir_regras(inf)

    # ---- the NFS-e

    def valores(self, inf):
        """The "valores" group of the NFS-e: what it computes from the DPS's values."""
        v = _primeiro(inf, "valores")
        vserv = _valor(v, "vServPrest", "vServ")
        incond = _valor(v, "vDescCondIncond", "vDescIncond")
        cond = _valor(v, "vDescCondIncond", "vDescCond")
        deducao = _valor(v, "vDedRed", "vDR") or round(vserv * _valor(v, "vDedRed", "pDR") / 100.0, 2)
        mun = _primeiro(v, "trib", "tribMun")
        fed = _primeiro(v, "trib", "tribFed")
        base = vserv - incond - deducao
        grupo = "<vBC>%.2f</vBC>" % base
        iss = 0.0
        aliquota = Tributacao(inf).aliquota()
        if aliquota is not None:
            iss = round(base * aliquota / 100.0, 2)
            grupo += "<pAliqAplic>%.2f</pAliqAplic><vISSQN>%.2f</vISSQN>" % (aliquota, iss)
        retido = iss if _texto(_primeiro(mun, "tpRetISSQN")) in ("2", "3") else 0.0
        retido += sum(_valor(fed, n) for n in ("vRetCP", "vRetIRRF"))
        pis, cofins, csll = RETIDOS_PISCOFINS.get(_texto(_primeiro(fed, "piscofins", "tpRetPisCofins")),
                                                  (False, False, True))
        retido += ((_valor(fed, "piscofins", "vPis") if pis else 0.0) +
                   (_valor(fed, "piscofins", "vCofins") if cofins else 0.0) + (_valor(fed, "vRetCSLL") if csll else 0.0))
        if retido:
            grupo += "<vTotalRet>%.2f</vTotalRet>" % retido
        return "<valores>%s<vLiq>%.2f</vLiq></valores>" % (grupo, vserv - cond - incond - retido)

    def emitente(self, inf):
        """The "emit" group: the provider of the DPS, with what the registry holds where
        the DPS states nothing."""
        prest = _primeiro(inf, "prest")
        tipo, inscricao = _inscricao(prest)
        end = _primeiro(prest, "end")
        dados = dict(REGISTRO)
        cmun = _texto(_primeiro(inf, "cLocEmi"))
        if _primeiro(end, "endNac") is not None:
            dados.update({n: _texto(_primeiro(end, n)) for n in ("xLgr", "nro", "xCpl", "xBairro")})
            dados["CEP"] = _texto(_primeiro(end, "endNac", "CEP"))
            cmun = _texto(_primeiro(end, "endNac", "cMun"))
        dados["xNome"] = _texto(_primeiro(prest, "xNome")) or dados["xNome"]
        campo = lambda nome: "<%s>%s</%s>" % (nome, escape(dados[nome]), nome) if dados.get(nome) else ""
        im = _texto(_primeiro(prest, "IM"))
        return ("<emit><%s>%s</%s>%s%s<enderNac>%s%s%s%s<cMun>%s</cMun><UF>%s</UF>%s</enderNac>%s%s</emit>"
                % ("CNPJ" if tipo == "2" else "CPF", inscricao, "CNPJ" if tipo == "2" else "CPF",
                   "<IM>%s</IM>" % escape(im) if im else "", campo("xNome"), campo("xLgr"), campo("nro"),
                   campo("xCpl"), campo("xBairro"), cmun, _tabela("uf").get(cmun, ""), campo("CEP"),
                   "<fone>%s</fone>" % escape(_texto(_primeiro(prest, "fone"))) if _primeiro(prest, "fone") else "",
                   "<email>%s</email>" % escape(_texto(_primeiro(prest, "email"))) if _primeiro(prest, "email")
                   else ""))

    def gerar(self, xml_texto, raiz, inf, id_dps, modelo_assinatura):
        """Issues the NFS-e of a DPS checked: the note recorded under its DPS Id and key."""
        with self.m.trava:
            self.m.sequencia += 1
            seq = self.m.sequencia
        agora = datetime.datetime.now().astimezone().replace(microsecond=0)
        numero = "%d%08d" % (agora.year, seq)
        cloc = _texto(_primeiro(inf, "cLocEmi"))
        tipo, inscricao = _inscricao(_primeiro(inf, "prest"))
        chave = "%s%s%s%s%s%s%09d" % (cloc.zfill(7), AMBIENTE_GERADOR, tipo, inscricao.zfill(14), numero.zfill(13),
                                      agora.strftime("%y%m"), random.randrange(10 ** 9))
        chave += digito_verificador(chave)
        nomes = _tabela("nome")
        cprest = _texto(_primeiro(inf, "serv", "locPrest", "cLocPrestacao"))
        local = nomes.get(cprest) or _texto(_primeiro(inf, "serv", "locPrest", "cPaisPrestacao"))
        incidencia = municipio_de_incidencia(inf)
        ctribnac = _texto(_primeiro(inf, "serv", "cServ", "cTribNac"))
        dps = xml_texto[xml_texto.index("?>") + 2:].strip() if xml_texto.startswith("<?xml") else xml_texto.strip()
        nfse = ('<NFSe xmlns="%s" versao="%s"><infNFSe Id="NFS%s"><xLocEmi>%s</xLocEmi>'
                "<xLocPrestacao>%s</xLocPrestacao><nNFSe>%s</nNFSe><cLocIncid>%s</cLocIncid>"
                "<xLocIncid>%s</xLocIncid><xTribNac>%s</xTribNac><verAplic>%s</verAplic><ambGer>%s</ambGer>"
                "<tpEmis>1</tpEmis><procEmi>1</procEmi><cStat>100</cStat><dhProc>%s</dhProc><nDFSe>%d</nDFSe>"
                "%s%s%s</infNFSe>%s</NFSe>"
                % (NS, escape(raiz.getAttribute("versao")), chave, escape(nomes[cloc]), escape(local), numero,
                   incidencia, escape(nomes[incidencia]), escape(_tabela("servico")[ctribnac]), VERSAO_APLICATIVO,
                   AMBIENTE_GERADOR, agora.isoformat(), seq, self.emitente(inf), self.valores(inf), dps,
                   modelo_assinatura("NFS" + chave)))
        nfse = self.m.assinar_nfse(nfse, documento="NFSe", assinado="%s:infNFSe" % NS)
        nota = {"idDps": id_dps, "chave": chave, "numero": numero, "xml": nfse}
        with self.trava:
            self.por_dps[id_dps] = self.por_chave[chave] = nota
        self.m.registrar_emissao(_texto(_primeiro(inf, "nDPS")), numero)
        return nota

    def receber(self, corpo, cn, modelo_assinatura):
        """(status, answer object, verified signatures, journal text) of one NFSe_Post."""
        resposta = self.base()
        assinaturas = 0
        try:
            if cn == "-":
                raise Recusa(SEM_CERTIFICADO, status=403)
            xml_texto, raiz = self.ler(corpo)
            inf = _primeiro(raiz, "infDPS")
            if raiz.localName != "DPS" or raiz.namespaceURI != NS or inf is None:
                raise Recusa(XML_INVALIDO, "raiz {%s}%s sem infDPS" % (raiz.namespaceURI, raiz.localName))
            id_dps = inf.getAttribute("Id")
            resposta["idDPS"] = id_dps
            assinaturas = self.verificar_assinatura(xml_texto, raiz, id_dps)
            self.validar_schema(xml_texto, raiz.getAttribute("versao"))
            self.conferir(inf, id_dps)
            # One DPS, one NFS-e: the Id is taken before the note is made, so that the same
            # DPS sent twice at once is issued once.
            with self.trava:
                anterior = id_dps in self.por_dps
                if not anterior:
                    self.por_dps[id_dps] = None
            if anterior and em_modo(self.m, "repetir-emitida") and self.por_dps[id_dps] is not None:
                nota = self.por_dps[id_dps]
                resposta.update({"idDps": nota["idDps"], "chaveAcesso": nota["chave"],
                                 "nfseXmlGZipB64": _compactar(nota["xml"])})
                del resposta["idDPS"]
                return 201, resposta, assinaturas, "repetida %s %s" % (nota["numero"], nota["chave"])
            if anterior:
                raise Recusa(DPS_JA_EXISTE, self.complemento_ja_existe(self.por_dps[id_dps]))
            try:
                nota = self.gerar(xml_texto, raiz, inf, id_dps, modelo_assinatura)
            except Exception:
                with self.trava:
                    self.por_dps.pop(id_dps, None)
                raise
            if em_modo(self.m, "recebida-duas-vezes"):
                # The request received twice: the first issued, the answer of the second
                # is the one that goes back.
                raise Recusa(DPS_JA_EXISTE, self.complemento_ja_existe(nota))
        except Recusa as r:
            resposta["erros"] = [{"codigo": r.codigo, "descricao": r.descricao, "complemento": r.complemento}]
            return r.status, resposta, assinaturas, "recusada %s: %s" % (r.codigo, r.complemento or r.descricao)
        del resposta["idDPS"]
        resposta.update({"idDps": nota["idDps"], "chaveAcesso": nota["chave"],
                         "nfseXmlGZipB64": _compactar(nota["xml"])})
        return 201, resposta, assinaturas, "emitida %s %s" % (nota["numero"], nota["chave"])

    def complemento_ja_existe(self, emitida):
        """The complement of E0014: the key of the NFS-e issued for the DPS's series and
        number; in mode "e0014-sem-chave" a complement that does not name it, as the
        service may answer."""
        if em_modo(self.m, "e0014-sem-chave"):
            return "Consulte a NFS-e pelo identificador da DPS."
        return "Chave de Acesso da NFS-e gerada: %s" % (emitida["chave"] if emitida else "em processamento")

    # ---- the queries

    def erro(self, status, mensagem, nota):
        resposta = self.base()
        resposta["erro"] = {"codigo": mensagem[0], "descricao": mensagem[1]}
        return status, resposta, nota

    def dps(self, id_dps):
        if not re.fullmatch(r"DPS[0-9]{42}", id_dps):
            return self.erro(400, ID_DPS_INVALIDO, "id invalido %s" % id_dps)
        nota = self.por_dps.get(id_dps)
        if nota is None or em_modo(self.m, "dps-atrasada"):
            return self.erro(404, DPS_DESCONHECIDA, "%s desconhecida" % id_dps)
        resposta = self.base()
        resposta.update({"idDps": id_dps, "chaveAcesso": nota["chave"]})
        return 200, resposta, "%s emitida %s" % (id_dps, nota["chave"])

    def nfse(self, chave):
        if not re.fullmatch(r"[0-9]{50}", chave):
            return self.erro(400, CHAVE_INVALIDA, "chave invalida %s" % chave)
        nota = self.por_chave.get(chave)
        if nota is None:
            return self.erro(404, CHAVE_DESCONHECIDA, "%s desconhecida" % chave)
        resposta = self.base()
        resposta.update({"chaveAcesso": chave, "nfseXmlGZipB64": _compactar(nota["xml"])})
        return 200, resposta, "consultada %s" % nota["numero"]


def atender(handler, modelo_assinatura):
    """Answers one request of the /SefinNacional path on the HTTP handler."""
    municipio = handler.server.municipio
    with municipio.trava:
        if not hasattr(municipio, "nacional"):
            municipio.nacional = Nacional(municipio)
    servico = municipio.nacional
    caminho = urllib.parse.unquote(handler.path.split("?")[0])[len(CAMINHO):]
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho) if tamanho else b""
    cn = handler._cn()
    metodo = handler.command
    assinaturas, perder = 0, False
    operacao = "-"
    try:
        if metodo == "POST" and caminho.rstrip("/") == "/nfse":
            operacao = "NFSe_Post"
            if em_modo(municipio, "falhar"):
                raise RuntimeError("serviço indisponível")
            status, resposta, assinaturas, nota = servico.receber(corpo, cn, modelo_assinatura)
            # An emission whose answer is lost: the client may send the DPS again on a
            # new connection (as libcurl does for a request whose reused connection
            # closed without an answer), and that answer is lost too.
            perder = em_modo(municipio, "perder")
            if perder:
                nota += "; resposta perdida"
        elif metodo in ("GET", "HEAD") and caminho.startswith("/dps/"):
            operacao = "Dps_Get" if metodo == "GET" else "Dps_Head"
            status, resposta, nota = (servico.dps(caminho[len("/dps/"):]) if cn != "-" else
                                      servico.erro(401, SEM_CERTIFICADO, "recusado: sem certificado"))
        elif metodo == "GET" and caminho.startswith("/nfse/"):
            operacao = "NFSe_Get"
            status, resposta, nota = (servico.nfse(caminho[len("/nfse/"):]) if cn != "-" else
                                      servico.erro(401, SEM_CERTIFICADO, "recusado: sem certificado"))
        else:
            status, resposta, nota = servico.erro(404, SERVICO_INEXISTENTE, "servico inexistente %s %s" % (
                metodo, caminho))
    except Exception as e:  # a fault of the stand-in itself
        status, resposta, nota = servico.erro(500, ("E9999", "Falha no processamento: %s" % e), "falha: %s" % e)
    municipio.diario("%s %s cert=%s assinaturas=%d -> %s" % (CAMINHO, operacao, cn, assinaturas, nota))
    if perder:
        # Issued, and the answer never goes out: the connection is closed without one.
        handler.close_connection = True
        return
    dados = json.dumps(resposta, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    handler.send_response(status)
    handler.send_header("Content-Type", "application/json; charset=utf-8")
    handler.send_header("Content-Length", str(len(dados)))
    handler.end_headers()
    if metodo != "HEAD":
        handler.wfile.write(dados)
