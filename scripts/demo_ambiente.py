#!/usr/bin/env python3
"""The demo's program folder: everything the emitter needs to issue an invoice at the
local test municipality (tests/municipio/municipio_teste.py).

  preparar  --pasta DIR --raiz REPO [--provedor COPLAN] [--nacional]
      creates, once, a test CA, the municipality's server certificate, the company's PFX
      in the certificate folder (certificados/My), the SQLite database of the management
      system with the demo branch and a note, VELMOR.udl (Provider=SQLite),
      quorvane.conf (mode 0600) trusting the test CA, and a schema folder; adds a new
      note when the last one was already issued. Prints "nota=<code>". With --nacional
      the schema folder also gets the national standard's schemas
      (NFSeSchemas/PadraoNacional/<version>) and the note holds what the national DPS
      needs, as an installer gives it: ItemListaServico the 6-digit national service
      code, SerieRPS digits only, no CodigoTributacaoMunicipio (the municipality's own
      3-digit code, which the demo municipality does not have), the branch's
      CODIGO_REGIME_TRIBUTARIO 1 (optant ME/EPP), and quorvane.conf the approximate taxes
      of such a branch ([PadraoNacional] PercentualTributosSN, the file's last section).
  modelos   --pasta DIR --raiz REPO
      the folder of `preparar` for every provider name, made once and kept for the tests
      to copy: DIR/<mark>/base (COPLAN, as `preparar` makes it) and, for each name,
      DIR/<mark>/<NAME> (a copy of base prepared again for the name) with its note's code
      in DIR/<mark>/<NAME>.nota. The mark names what the folders are made of (this script,
      the database script and the schema stand-ins of tests/municipio, the key pool's demo
      keys), so that a change to any of them makes a new set (the older ones are removed);
      programs started together wait for the one that makes it. Prints DIR/<mark>.
  catalogo  --pasta DIR [--pasta DIR2 ...] --porta PORT [--nacional]
      writes VexaNFSeXServicos.ini: the demo municipalities of the providers, served at
      127.0.0.1:PORT; and points the emitter's own Bauhaus client (quorvane.conf,
      [Bauhaus] HostHomologacao) at the same address; in every folder given. With --nacional every demo
      municipality but Bauhaus's is on the national standard (Provedor=PadraoNacional,
      Versao 1.01), and the [PadraoNacional] section puts the national service's base
      address (emission, DPS and NFS-e queries) at the test municipality's
      /SefinNacional; quorvane.conf keeps the national settings of `preparar --nacional`.
  resultado --pasta DIR --nota CODE
      prints what the run stored for the note.
  chave-agili
      prints the demo branch's Agili digital key (the test municipality checks it).
  provedor  --nome NAME [--nacional]
      the provider name as PARAMETRO.TIPO_NFSE spells it, for NAME in any letter case;
      fails, saying so, for a name the emitter does not accept or one the test
      municipality does not serve yet, and with --nacional for BAUHAUS, whose municipality
      the emitter serves with its own client of the Bauhaus service.
  fuso      --provedor NAME
      the time zone of the demo municipality of that provider name, as a TZ value that
      needs no zone database ("<-04>4" for Mato Grosso): the test municipality runs in it,
      so that it dates the NFS-e in the issuer's time, as a real municipality does.
  assinaturas --pasta DIR
      checks with `xmlsec1 --verify`, against the test CA, every signature of every XML
      file under the folder (the NFS-e the municipality signed, the RPS and lots the
      company signed, the answers); prints one line per signed file.
"""
import argparse
import fcntl
import hashlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import xml.dom.minidom

FILIAL = 1
SERIE = "51A0DE40"
SENHA_PFX = "demo1234"
USUARIO, SENHA = "demo", "demo-senha"
# The branch's access key, which the Bauhaus service checks ("Authorization").
CHAVE_BAUHAUS = "demo-chave-bauhaus"
# The Agili road: the branch's digital key (32 characters, as the layout asks) and the
# managing unit, the municipality's CNPJ.
CHAVE_AGILI = "demo-agili-chave-digital-0000001"
UNIDADE_GESTORA_AGILI = "03347101000121"

# Provider name of the emitter -> demo municipality (IBGE code, name), catalogue
# provider, layout version and service path at the test municipality.
PROVEDORES = {
    "COPLAN": (5103403, "Cuiaba", "Coplan", "2.01", "coplan"),
    "FIORILLI": (5107909, "Sinop", "Fiorilli", "2.01", "fiorilli"),
    "SAATRI": (5108402, "Varzea Grande", "Saatri", "2.03", "saatri"),
    "BAUHAUS": (4218707, "Tubarao", "Bauhaus", "1.00", "ws/services/"),
    "RLZ": (5102504, "Caceres", "RLZ", "2.03", "rlz"),
    "AssessorPublico": (3502804, "Aracatuba", "AssessorPublico", "1.00", "assessorpublico"),
    "AGILI": (5107602, "Rondonopolis", "Agili", "1.00", "api"),
    "ISSRio": (3304557, "Rio de Janeiro", "ISSRio", "", "issrio"),
    "BETHA": (5105259, "Lucas do Rio Verde", "Betha", "2.02", "betha"),
    "ISS.NET": (5100250, "Alta Floresta", "ISSNet", "1.00", "issnet"),
    "PUBLICA": (4208203, "Itajai", "Publica", "1.00", "publica"),
    "ISSDSF": (2211001, "Teresina", "ISSDSF", "1.00", "issdsf"),
    "WEBISS": (3170107, "Uberaba", "WebISS", "", "webiss"),
    "IPM": (4214805, "Rio do Sul", "IPM", "1.00", "ipm"),
}
# Agili: catalogue key of each operation -> its path under /api/ at the test municipality.
OPERACOES_AGILI = [("Recepcionar", "EnviarLoteRps"), ("GerarNFSe", "GerarNfse"),
                   ("ConsultarLote", "ConsultarLoteRps"), ("ConsultarNFSeRps", "ConsultarNfseRps"),
                   ("ConsultarNFSe", "ConsultarNfseFaixa"), ("ConsultarNFSePorFaixa", "ConsultarNfseFaixa"),
                   ("CancelarNFSe", "CancelarNfse"), ("SubstituirNFSe", "SubstituirNfse")]
SCHEMA_AGILI = os.path.join("NFSeSchemas", "AGILI", "nfse_v_1.00.xsd")
# The fourteen provider names the emitter accepts, spelt as PARAMETRO.TIPO_NFSE holds them.
NOMES_EMISSOR = ["BAUHAUS", "BETHA", "ISSDSF", "COPLAN", "IPM", "ISS.NET", "AssessorPublico", "WEBISS",
                 "FIORILLI", "AGILI", "PUBLICA", "RLZ", "ISSRio", "SAATRI"]
# The Bauhaus service's operation paths (under its "ws/services/" path).
OPERACOES_BAUHAUS = [("Recepcionar", "gerar"), ("GerarNFSe", "gerar"), ("ConsultarNFSeRps", "consultar"),
                     ("ConsultarNFSe", "consultar"), ("CancelarNFSe", "cancelar"), ("SubstituirNFSe", "substituir")]

# The namespaces of the catalogue section of a demo municipality, by provider name: the
# ABRASF ones unless the provider's service says otherwise.
NS_ABRASF = "http://www.abrasf.org.br/nfse.xsd"
NAMESPACES = {"AssessorPublico": ("nfse", ""), "ISSRio": ("http://notacarioca.rio.gov.br/", NS_ABRASF),
              "ISS.NET": ("http://www.issnetonline.com.br/webservice/nfd", ""),
              "PUBLICA": ("http://service.nfse.integracao.ws.publica/", "http://www.publica.inf.br"),
              "ISSDSF": ("http://proces.wsnfe2.dsfnet.com.br", ""),
              "WEBISS": ("http://tempuri.org/", "")}
# ISSNet: the schema file of each message validated, named after the message's namespace
# under the vendor's schema base, and the message's root.
NS_VSD_ISSNET = "http://www.issnetonline.com.br/webserviceabrasf/vsd/"
SCHEMAS_ISSNET = [("servico_enviar_lote_rps_envio.xsd", "EnviarLoteRpsEnvio"),
                  ("servico_consultar_situacao_lote_rps_envio.xsd", "ConsultarSituacaoLoteRpsEnvio"),
                  ("servico_consultar_lote_rps_envio.xsd", "ConsultarLoteRpsEnvio"),
                  ("servico_consultar_nfse_rps_envio.xsd", "ConsultarNfseRpsEnvio"),
                  ("servico_consultar_nfse_envio.xsd", "ConsultarNfseEnvio")]
# The state of a demo municipality outside Mato Grosso.
UFS = {"AssessorPublico": "SP", "ISSRio": "RJ", "PUBLICA": "SC", "ISSDSF": "PI", "WEBISS": "MG", "BAUHAUS": "SC"}
# The states whose time is not Brasília's (UTC-03:00), with their offset in hours west of
# UTC (no state keeps daylight saving time since 2019).
HORAS_A_OESTE = {"AC": 5, "AM": 4, "MS": 4, "MT": 4, "RO": 4, "RR": 4}
# Betha 2.02: its service and messages are in Betha's own namespace; the lax stand-in of
# its schema is the ABRASF one in that namespace.
NS_BETHA = "http://www.betha.com.br/e-nota-contribuinte-ws"
NAMESPACES["BETHA"] = (NS_BETHA, "")
SCHEMA_BETHA = os.path.join("NFSeSchemas", "Betha", "2.02", "nfse_v202.xsd")
# IPM (layout 1.00, Santa Catarina): plain documents without namespaces, the RPS signed.
NAMESPACES["IPM"] = ("", "")
UFS["IPM"] = "SC"
PARAMS = {"IPM": "Assinar:AssRpsGerarNfse"}
# The national standard: the layout version of the demo municipalities on it, its schema
# folder in the tree, the test municipality's path of the national service, and the names
# not served through it (the emitter speaks to Bauhaus's own service itself).
VERSAO_NACIONAL = "1.01"
SCHEMAS_NACIONAL = os.path.join("NFSeSchemas", "PadraoNacional")
CAMINHO_NACIONAL = "SefinNacional"
FORA_DO_NACIONAL = ("BAUHAUS",)
# What the national DPS needs of the demo note, as an installer gives it: the national
# service code of barbershops and hairdressers (subitem 06.01) and a series of digits.
ITEM_NACIONAL, SERIE_NACIONAL = "060101", "1"
# The approximate taxes of the Simples Nacional of the demo branch (ME/EPP), in percent.
PERCENTUAL_TRIBUTOS_SN = "6,00"

def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def chave(arquivo, nome):
    """The openssl arguments that give the key <arquivo>: a new 2048-bit key, or, when
    QUORVANE_TEST_KEYS names the test build's key pool, its key "demo-<nome>" copied
    (the tests make this folder many times, and a new key is most of what that costs)."""
    pool = os.environ.get("QUORVANE_TEST_KEYS", "")
    pronta = os.path.join(pool, "demo-%s.pem" % nome) if pool else ""
    if pronta and os.path.isfile(pronta):
        shutil.copyfile(pronta, arquivo)
        return ["-key", arquivo]
    return ["-newkey", "rsa:2048", "-nodes", "-keyout", arquivo]


def certificados(pasta):
    d = os.path.join(pasta, "certificados")
    if os.path.exists(os.path.join(d, "My", "empresa.pfx")):
        return
    os.makedirs(os.path.join(d, "My"), exist_ok=True)
    j = lambda n: os.path.join(d, n)
    openssl("req", "-x509", *chave(j("ca.key"), "ca"), "-days", "3650",
            "-out", j("ca.crt"), "-subj", "/CN=Quorvane Demo CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    with open(j("servidor.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-new", *chave(j("servidor.key"), "servidor"), "-out",
            j("servidor.csr"), "-subj", "/CN=127.0.0.1")
    openssl("x509", "-req", "-in", j("servidor.csr"), "-CA", j("ca.crt"), "-CAkey", j("ca.key"),
            "-set_serial", "0x1001", "-days", "3650", "-out", j("servidor.crt"), "-extfile", j("servidor.ext"))
    with open(j("empresa.ext"), "w") as f:
        f.write("extendedKeyUsage=clientAuth,emailProtection\nkeyUsage=digitalSignature,nonRepudiation,"
                "keyEncipherment\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-new", *chave(j("empresa.key"), "empresa"), "-out",
            j("empresa.csr"), "-subj", "/C=BR/O=ICP-Brasil Demo/CN=SALAO EXEMPLO LTDA:11222333000181")
    openssl("x509", "-req", "-in", j("empresa.csr"), "-CA", j("ca.crt"), "-CAkey", j("ca.key"),
            "-set_serial", "0x" + SERIE, "-days", "3650", "-out", j("empresa.crt"), "-extfile", j("empresa.ext"))
    openssl("pkcs12", "-export", "-inkey", j("empresa.key"), "-in", j("empresa.crt"), "-certfile", j("ca.crt"),
            "-passout", "pass:" + SENHA_PFX, "-out", os.path.join(d, "My", "empresa.pfx"))
    for n in ("ca.key", "servidor.key", "empresa.key", "My/empresa.pfx"):
        os.chmod(j(n), 0o600)
    for n in ("servidor.csr", "empresa.csr", "servidor.ext", "empresa.ext"):
        os.remove(j(n))


def schema(pasta, raiz, nacional=False):
    # The test municipality publishes no schema of its own: a lax one that names the
    # ABRASF 2 messages stands in for the municipality's files. The emitter looks for it
    # by its provider name (COPLAN, SAATRI, RLZ) or by the provider the municipality selected.
    origem = os.path.join(raiz, "tests", "municipio", "nfse_livre.xsd")
    for sub in ("COPLAN", "SAATRI", "Coplan/2.01", "Fiorilli/2.01", "Saatri/2.01", "Saatri/2.03", "RLZ"):
        d = os.path.join(pasta, "NFSeSchemas", sub)
        os.makedirs(d, exist_ok=True)
        shutil.copyfile(origem, os.path.join(d, "nfse.xsd"))
    # The Agili stand-in, under the name every Agili operation validates against.
    os.makedirs(os.path.dirname(os.path.join(pasta, SCHEMA_AGILI)), exist_ok=True)
    shutil.copyfile(os.path.join(raiz, "tests", "municipio", "agili_livre.xsd"), os.path.join(pasta, SCHEMA_AGILI))
    # ISSRio speaks ABRASF 1.00.
    d = os.path.join(pasta, "NFSeSchemas", "ISSRio")
    os.makedirs(d, exist_ok=True)
    shutil.copyfile(os.path.join(raiz, "tests", "municipio", "nfse_livre_v1.xsd"), os.path.join(d, "nfse.xsd"))
    os.makedirs(os.path.dirname(os.path.join(pasta, SCHEMA_BETHA)), exist_ok=True)
    with open(origem, encoding="utf-8") as f:
        livre = f.read().replace('targetNamespace="%s"' % NS_ABRASF, 'targetNamespace="%s"' % NS_BETHA)
    with open(os.path.join(pasta, SCHEMA_BETHA), "w", encoding="utf-8") as f:
        f.write(livre)
    # ISSNet validates each message against a schema file of its own namespace: lax ones
    # that check the message's name and namespace stand in for the vendor's.
    d = os.path.join(pasta, "NFSeSchemas", "ISSNet", "1.00")
    os.makedirs(d, exist_ok=True)
    for arquivo, raiz_msg in SCHEMAS_ISSNET:
        with open(os.path.join(d, arquivo), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                    'targetNamespace="%s%s" elementFormDefault="qualified"><xs:element name="%s"><xs:complexType>'
                    '<xs:sequence><xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded" '
                    'namespace="##any"/></xs:sequence><xs:anyAttribute processContents="skip"/></xs:complexType>'
                    '</xs:element></xs:schema>\n' % (NS_VSD_ISSNET, arquivo, raiz_msg))
    # Publica: its ABRASF 1.00 messages in its own namespace.
    d = os.path.join(pasta, "NFSeSchemas", "Publica", "1.00")
    os.makedirs(d, exist_ok=True)
    shutil.copyfile(os.path.join(raiz, "tests", "municipio", "nfse_livre_publica.xsd"), os.path.join(d, "nfse.xsd"))
    # ISSDSF validates each DSF request against its own schema file: one lax stand-in for all.
    d = os.path.join(pasta, "NFSeSchemas", "ISSDSF")
    os.makedirs(d, exist_ok=True)
    for nome in ("ReqEnvioLoteRPS.xsd", "ReqConsultaLote.xsd", "ReqConsultaNFSeRPS.xsd", "ReqConsultaNotas.xsd",
                 "ReqCancelamentoNFSe.xsd", "ConsultaSeqRps.xsd"):
        shutil.copyfile(os.path.join(raiz, "tests", "municipio", "dsf_livre.xsd"), os.path.join(d, nome))
    if nacional:
        # The national standard's official schemas, as the tree ships them.
        shutil.copytree(os.path.join(raiz, "resources", SCHEMAS_NACIONAL, VERSAO_NACIONAL),
                        os.path.join(pasta, SCHEMAS_NACIONAL, VERSAO_NACIONAL), dirs_exist_ok=True)
    # WebISS version 1 validates each message against a schema file of its own: lax ones
    # that check the message's name in the layout's namespace stand in for the vendor's;
    # its 2.02 layout takes the ABRASF 2 stand-in.
    d = os.path.join(pasta, "NFSeSchemas", "WebISS")
    os.makedirs(os.path.join(d, "1.00"), exist_ok=True)
    os.makedirs(os.path.join(d, "2.02"), exist_ok=True)
    shutil.copyfile(os.path.join(raiz, "tests", "municipio", "nfse_livre.xsd"), os.path.join(d, "2.02", "nfse.xsd"))
    for arquivo, raiz_msg in [("servico_enviar_lote_rps_envio.xsd", "EnviarLoteRpsEnvio"),
                              ("servico_consultar_situacao_lote_rps_envio.xsd", "ConsultarSituacaoLoteRpsEnvio"),
                              ("servico_consultar_lote_rps_envio.xsd", "ConsultarLoteRpsEnvio"),
                              ("servico_consultar_nfse_rps_envio.xsd", "ConsultarNfseRpsEnvio"),
                              ("servico_consultar_nfse_envio.xsd", "ConsultarNfseEnvio"),
                              ("servico_cancelar_nfse_envio.xsd", "CancelarNfseEnvio")]:
        with open(os.path.join(d, "1.00", arquivo), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                    'targetNamespace="http://www.abrasf.org.br/nfse" elementFormDefault="qualified">'
                    '<xs:element name="%s"><xs:complexType><xs:sequence><xs:any processContents="skip" '
                    'minOccurs="0" maxOccurs="unbounded" namespace="##any"/></xs:sequence><xs:anyAttribute '
                    'processContents="skip"/></xs:complexType></xs:element></xs:schema>\n' % raiz_msg)


def banco(pasta, raiz, provedor, nacional=False):
    arquivo = os.path.join(pasta, "velmor.db")
    novo = not os.path.exists(arquivo)
    # The database holds the certificate's and the portal's passwords: its owner's only,
    # made so before anything is written, and so also when an older demo made it readable.
    if novo:
        os.close(os.open(arquivo, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
    os.chmod(arquivo, 0o600)
    db = sqlite3.connect(arquivo)
    if novo:
        with open(os.path.join(raiz, "tests", "municipio", "base_gestao.sql")) as f:
            db.executescript(f.read())
        db.execute("INSERT INTO LOCALIDADE VALUES (1, NULL, 'Mato Grosso', 'MT', NULL)")
        db.execute("INSERT INTO LOCALIDADE VALUES (2, 1, 'Demo', NULL, 0)")
        db.execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, CODIGO_REGIME_TRIBUTARIO, NOME, "
                   "CERTIFICADO_NFSE, AMBIENTE_NFSE, CNPJ, INSC_MUNICIPAL, NFSE_CERTIFICADO_SENHA, "
                   "NFSE_CERTIFICADO_SERIE, NFSE_PORTAL_USUARIO, NFSE_PORTAL_SENHA) "
                   "VALUES (?, 2, '1', 'Salao Exemplo Ltda', ?, 2, '11222333000181', '12345', ?, ?, ?, ?)",
                   (FILIAL, os.path.join(pasta, "certificados", "My", "empresa.pfx"), SENHA_PFX, SERIE,
                    USUARIO, SENHA))
        db.execute("INSERT INTO PESSOA VALUES (1, 'Maria Cliente', 2, NULL, 'F')")
        db.execute("INSERT INTO CNAE VALUES ('9602501')")
    # The provider name and the branch's municipality follow the chosen provider.
    ibge, cidade = PROVEDORES[provedor][:2]
    db.execute("INSERT OR REPLACE INTO PARAMETRO VALUES ('TIPO_NFSE', ?)", (provedor,))
    db.execute("UPDATE LOCALIDADE SET COD_IBGE_CIDADE = ?, NOME = ? WHERE COD_LOCALIDADE = 2", (ibge, cidade))
    if provedor == "AGILI":
        db.execute("UPDATE FILIAL SET NFSE_CHAVE_ACESSO = ?, NFSE_UNIDADE_GESTORA = ? WHERE COD_FILIAL = ?",
                   (CHAVE_AGILI, UNIDADE_GESTORA_AGILI, FILIAL))
    # A note not yet sent: the last one, or a new one when the last was issued.
    linha = db.execute("SELECT COD_NOTA_SERVICO, SITUACAO_NFSE FROM NOTA_SERVICO "
                       "ORDER BY COD_NOTA_SERVICO DESC LIMIT 1").fetchone()
    if linha and linha[1] != 4:
        nota = linha[0]
    else:
        nota = (linha[0] + 1) if linha else 1
        db.execute(
            "INSERT INTO NOTA_SERVICO (COD_FILIAL, COD_NOTA_SERVICO, COD_COMANDA_FECH, COD_PESSOA, NaturezadaOperacao, "
            "RegimeEspecialTributacao, OptanteSimplesNacional, IncentivadorCultural, NumeroRPS, SerieRPS, TipoRPS, "
            "ValorServicos, ValorDeducoes, ValorPIS, ValorCOFINS, ValorINSS, ValorIR, ValorCSLL, ItemListaServico, "
            "CodigoCNAE, CodigoTributacaoMunicipio, BaseCalculo, AliquotaServicos, OutrasRetencoes, ISSRetido, "
            "ValorISSRetido, ValorDescontoIncondicionado, ValorDescontoCondicionado, Discriminacao, "
            "MunicipioPrestacaoServico, CnpjPrestador, InscricaoMunicipalPrestador, CnpjTomador, RazaoSocialTomador, "
            "EnderecoTomador, NumeroTomador, ComplementoTomador, BairroTomador, CodigoMunicipioTomador, UfTomador, "
            "CepTomador, TelefoneTomador, EmailTomador) VALUES (?, ?, 700, 1, 1, 0, 1, 2, ?, 'A1', 1, 150, 0, 0, 0, "
            "0, 0, 0, '0601', '9602501', '060101', 150, 2, 0, 2, 0, 0, 0, 'Corte e escova', ?, '11222333000181', "
            "'12345', '52998224725', 'Maria Cliente', 'Rua das Flores', '100', 'Sala 2', 'Centro', 2, 'MT', "
            "'78005000', '6533334444', 'maria@example.com')",
            (FILIAL, nota, 1000 + nota, str(ibge)))
    db.execute("UPDATE NOTA_SERVICO SET MunicipioPrestacaoServico = ? WHERE COD_NOTA_SERVICO = ?", (str(ibge), nota))
    if provedor == "BAUHAUS":
        # The service's document carries the RPS series, the activity and the registration
        # as numbers; the branch's access key is its credential.
        db.execute("UPDATE NOTA_SERVICO SET SerieRPS = '1' WHERE COD_NOTA_SERVICO = ?", (nota,))
        db.execute("UPDATE FILIAL SET NFSE_CHAVE_ACESSO = ?, NFSE_LISTA_SERVICO_NFSE = '0601', "
                   "NFSE_CODIGO_CNAE = '9602501' WHERE COD_FILIAL = ?", (CHAVE_BAUHAUS, FILIAL))
    if nacional:
        # The municipal code of the municipal layouts (6 digits) has no place in the DPS, whose
        # cTribMun is the municipality's own 3-digit code, optional: the demo municipality has
        # none, so the note leaves it empty.
        db.execute("UPDATE NOTA_SERVICO SET ItemListaServico = ?, SerieRPS = ?, CodigoTributacaoMunicipio = NULL "
                   "WHERE COD_NOTA_SERVICO = ?", (ITEM_NACIONAL, SERIE_NACIONAL, nota))
        db.execute("UPDATE FILIAL SET CODIGO_REGIME_TRIBUTARIO = '1' WHERE COD_FILIAL = ?", (FILIAL,))
    db.commit()
    db.close()
    return nota


def preparar_pasta(pasta, raiz, provedor, nacional=False):
    """The demo folder for the provider name (made, or prepared again); its note's code."""
    pasta = os.path.abspath(pasta)
    os.makedirs(pasta, exist_ok=True)
    certificados(pasta)
    schema(pasta, raiz, nacional)
    nota = banco(pasta, raiz, provedor, nacional)
    with open(os.path.join(pasta, "VELMOR.udl"), "w") as f:
        f.write("[oledb]\n; Everything after this line is an OLE DB initstring\nProvider=SQLite;Data Source=velmor.db\n")
    configuracao(pasta, nacional=nacional)
    return nota


def preparar(args):
    print("nota=%d" % preparar_pasta(args.pasta, args.raiz, args.provedor, args.nacional))


def marca_dos_modelos(raiz):
    """What the demo folders are made of, as a short mark: this script, the files of
    tests/municipio it copies or runs, and the pool's demo keys (read by chave())."""
    h = hashlib.sha256()
    municipio = os.path.join(raiz, "tests", "municipio")
    arquivos = [os.path.abspath(__file__)]
    arquivos += sorted(os.path.join(municipio, n) for n in os.listdir(municipio) if n.endswith((".sql", ".xsd")))
    pool = os.environ.get("QUORVANE_TEST_KEYS", "")
    if pool and os.path.isdir(pool):
        arquivos += sorted(os.path.join(pool, n) for n in os.listdir(pool) if n.startswith("demo-"))
    for arquivo in arquivos:
        with open(arquivo, "rb") as f:
            conteudo = f.read()
        h.update(b"%s\0%d\0" % (os.path.basename(arquivo).encode(), len(conteudo)))
        h.update(conteudo)
    return h.hexdigest()[:16]


def modelos(args):
    comum = os.path.abspath(args.pasta)
    os.makedirs(comum, exist_ok=True)
    marca = marca_dos_modelos(args.raiz)
    conjunto = os.path.join(comum, marca)
    pronto = os.path.join(conjunto, ".pronto")
    with open(os.path.join(comum, ".trava"), "w") as trava:
        fcntl.flock(trava, fcntl.LOCK_EX)
        if not os.path.exists(pronto):
            # Made where it stays (the databases name their certificate by its full path);
            # a set that a killed maker left unfinished is made again.
            shutil.rmtree(conjunto, ignore_errors=True)
            base = os.path.join(conjunto, "base")
            preparar_pasta(base, args.raiz, "COPLAN")
            for nome in PROVEDORES:
                pasta = os.path.join(conjunto, nome)
                shutil.copytree(base, pasta, symlinks=True)
                nota = preparar_pasta(pasta, args.raiz, nome)
                with open(os.path.join(conjunto, nome + ".nota"), "w") as f:
                    f.write("%d\n" % nota)
            open(pronto, "w").close()
            for outro in os.listdir(comum):
                if outro != marca and not outro.startswith("."):
                    shutil.rmtree(os.path.join(comum, outro), ignore_errors=True)
    print(conjunto)


def configuracao(pasta, porta=None, nacional=False):
    """quorvane.conf (mode 0600): the test CA, and the test municipality as the Bauhaus
    service's homologation host once its port is known (without a port, the host already
    written stays); with nacional, last, the [PadraoNacional] section the demo branch
    needs there."""
    conf = os.path.join(pasta, "quorvane.conf")
    host = ""
    if porta is not None:
        host = "127.0.0.1:%d" % porta
    elif os.path.exists(conf):
        with open(conf) as f:
            host = "".join(l.split("=", 1)[1].strip() for l in f if l.startswith("HostHomologacao="))
    texto = "[HTTPS]\nArquivoCA=certificados/ca.crt\n"
    if host:
        texto += "[Bauhaus]\nHostHomologacao=%s\n" % host
    if nacional:
        texto += "[PadraoNacional]\nPercentualTributosSN=%s\n" % PERCENTUAL_TRIBUTOS_SN
    fd = os.open(conf, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(texto)
    os.chmod(conf, 0o600)


def secao_agili(args, ibge, cidade, versao):
    """The Agili municipality: every operation at its own path, both environments, and
    the layout's namespace of the stand-in schema."""
    with open(os.path.join(args.pasta, SCHEMA_AGILI), encoding="utf-8") as f:
        ns = re.search(r'targetNamespace="([^"]+)"', f.read()).group(1)
    texto = "\n[%d]\nNome=%s\nUF=MT\nProvedor=Agili\nVersao=%s\n" % (ibge, cidade, versao)
    for ambiente in ("Pro", "Hom"):
        for chave, operacao in OPERACOES_AGILI:
            texto += "%s%s=https://127.0.0.1:%d/api/%s\n" % (ambiente, chave, args.porta, operacao)
        texto += "%sXMLNameSpace=%s\n" % (ambiente, ns)
    return texto


def catalogo(args):
    pastas = args.pasta
    args.pasta = pastas[0]
    texto = "; Demo catalogue: municipalities served by the local test municipality.\n"
    for provedor, (ibge, cidade, nome, versao, caminho) in PROVEDORES.items():
        if args.nacional and provedor not in FORA_DO_NACIONAL:
            # Its addresses are those of the national standard's section.
            texto += "\n[%d]\nNome=%s\nUF=%s\nProvedor=PadraoNacional\nVersao=%s\n" % (
                ibge, cidade, UFS.get(provedor, "MT"), VERSAO_NACIONAL)
            continue
        if nome == "Agili":
            texto += secao_agili(args, ibge, cidade, versao)
            continue
        url = "https://127.0.0.1:%d/%s" % (args.porta, caminho)
        if nome == "Bauhaus":
            texto += "\n[%d]\nNome=%s\nUF=SC\nProvedor=%s\nVersao=%s\n" % (ibge, cidade, nome, versao)
            for ambiente in ("Pro", "Hom"):
                texto += "".join("%s%s=%s%s\n" % (ambiente, chave, url, op) for chave, op in OPERACOES_BAUHAUS)
            continue
        servico, mensagens = NAMESPACES.get(provedor, (NS_ABRASF, NS_ABRASF))
        texto += ("\n[%d]\nNome=%s\nUF=%s\nProvedor=%s\nVersao=%s\n"
                  "ProRecepcionar=%s\nHomRecepcionar=%s\nProNameSpace=%s\nHomNameSpace=%s\n"
                  % (ibge, cidade, UFS.get(provedor, "MT"), nome, versao, url, url, servico, servico))
        if mensagens:
            texto += "ProXMLNameSpace=%s\nHomXMLNameSpace=%s\n" % (mensagens, mensagens)
        if provedor in PARAMS:
            texto += "Params=%s\n" % PARAMS[provedor]
    if args.nacional:
        url = "https://127.0.0.1:%d/%s" % (args.porta, CAMINHO_NACIONAL)
        texto += "\n[PadraoNacional]\nProRecepcionar=%s\nHomRecepcionar=%s\n" % (url, url)
    for pasta in pastas:
        with open(os.path.join(pasta, "VexaNFSeXServicos.ini"), "w", encoding="cp1252") as f:
            f.write(texto)
        configuracao(pasta, args.porta, args.nacional)


def resultado(args):
    db = sqlite3.connect(os.path.join(args.pasta, "velmor.db"))
    n = db.execute("SELECT SITUACAO_NFSE, NumeroNFSe, CodigoVerificacao, Assinatura, NOME_ARQUIVO, "
                   "length(XML), length(XML_RETORNO) FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
                   (args.nota,)).fetchone()
    r = db.execute("SELECT COUNT(*), MAX(PROTOCOLO) FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                   (args.nota,)).fetchone()
    print("NOTA_SERVICO %d: SITUACAO_NFSE=%s NumeroNFSe=%s CodigoVerificacao=%s Assinatura=%s" % (
        args.nota, n[0], n[1], n[2], n[3]))
    print("  NOME_ARQUIVO=%s" % n[4])
    print("  XML: %s caracteres, XML_RETORNO: %s caracteres" % (n[5], n[6]))
    print("COMANDA_RPS: %d linha(s), PROTOCOLO=%s" % (r[0], r[1]))
    return 0 if n[0] == 4 else 1


def assinaturas(args):
    ca = os.path.join(args.pasta, "certificados", "ca.crt")
    falhas = arquivos = 0
    for raiz, _, nomes in os.walk(args.pasta):
        for nome in sorted(nomes):
            if not nome.endswith(".xml"):
                continue
            caminho = os.path.join(raiz, nome)
            try:
                doc = xml.dom.minidom.parse(caminho)
            except Exception as e:  # a saved XML file that is not XML is a fault too
                print("  NAO E XML %s: %s" % (os.path.relpath(caminho, args.pasta), e))
                falhas += 1
                continue
            total = len(doc.getElementsByTagNameNS("http://www.w3.org/2000/09/xmldsig#", "Signature"))
            if total == 0:
                continue
            arquivos += 1
            with open(caminho, encoding="utf-8") as f:
                texto = f.read()
            ids = []
            for nome_id, atributo in sorted(set(re.findall(r'<(?:[\w.-]+:)?([\w.-]+)\s[^>]*?\b(Id|id)\s*=', texto))):
                ids += ["--id-attr:" + atributo, nome_id]
            ok = 0
            for i in range(1, total + 1):
                r = subprocess.run(["xmlsec1", "--verify", "--trusted-pem", ca] + ids +
                                   ["--node-xpath", "(//*[local-name()='Signature'])[%d]" % i, caminho],
                                   capture_output=True, text=True)
                ok += r.returncode == 0
            falhas += ok != total
            print("  %s %s: %d/%d assinatura(s) verificada(s)" % ("OK  " if ok == total else "FALHA",
                                                                  os.path.relpath(caminho, args.pasta), ok, total))
    print("%d arquivo(s) assinado(s), %d com falha" % (arquivos, falhas))
    return 1 if falhas else 0


def provedor(args):
    nome = next((n for n in NOMES_EMISSOR if n.lower() == args.nome.strip().lower()), None)
    if nome is None:
        print("demo: %r is not a provider name of the emitter; TIPO_NFSE takes one of: %s"
              % (args.nome, ", ".join(NOMES_EMISSOR)), file=sys.stderr)
        return 2
    if nome not in PROVEDORES:
        servidos = [n for n in NOMES_EMISSOR if n in PROVEDORES]
        print("demo: %s is not served by the test municipality yet; served: %s; not yet served: %s"
              % (nome, ", ".join(servidos), ", ".join(n for n in NOMES_EMISSOR if n not in PROVEDORES)),
              file=sys.stderr)
        return 3
    if args.nacional and nome in FORA_DO_NACIONAL:
        print("demo: %s speaks its own REST service (the emitter's own Bauhaus client), not the national "
              "standard; DEMO_NACIONAL=1 takes one of: %s"
              % (nome, ", ".join(n for n in NOMES_EMISSOR if n in PROVEDORES and n not in FORA_DO_NACIONAL)),
              file=sys.stderr)
        return 2
    print(nome)
    return 0


def fuso(args):
    horas = HORAS_A_OESTE.get(UFS.get(args.provedor, "MT"), 3)
    print("<-%02d>%d" % (horas, horas))
    return 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("preparar")
    p.add_argument("--pasta", required=True)
    p.add_argument("--raiz", required=True)
    p.add_argument("--provedor", default="COPLAN", choices=sorted(PROVEDORES))
    p.add_argument("--nacional", action="store_true", help="the note and schemas for the national standard")
    m = sub.add_parser("modelos")
    m.add_argument("--pasta", required=True)
    m.add_argument("--raiz", required=True)
    c = sub.add_parser("catalogo")
    c.add_argument("--pasta", required=True, action="append")
    c.add_argument("--porta", type=int, required=True)
    c.add_argument("--nacional", action="store_true",
                   help="the demo municipalities (Bauhaus's aside) on the national standard")
    r = sub.add_parser("resultado")
    r.add_argument("--pasta", required=True)
    r.add_argument("--nota", type=int, required=True)
    a = sub.add_parser("assinaturas")
    a.add_argument("--pasta", required=True)
    sub.add_parser("chave-agili")
    n = sub.add_parser("provedor")
    n.add_argument("--nome", required=True)
    n.add_argument("--nacional", action="store_true", help="refuse the names not served through it")
    f = sub.add_parser("fuso")
    f.add_argument("--provedor", required=True, choices=sorted(PROVEDORES))
    args = ap.parse_args()
    return {"preparar": preparar, "modelos": modelos, "catalogo": catalogo, "resultado": resultado,
            "assinaturas": assinaturas, "chave-agili": lambda _: print(CHAVE_AGILI),
            "provedor": provedor, "fuso": fuso}[args.cmd](args) or 0


if __name__ == "__main__":
    sys.exit(main())
