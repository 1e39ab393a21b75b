#!/usr/bin/env python3
"""Test municipality: an HTTPS server on 127.0.0.1 that answers the ABRASF 2 messages of
the Coplan, Fiorilli, Saatri and RLZ web services, and the Bauhaus REST service, the way a
homologation environment does.

Paths: /coplan (ABRASF 2.01 in CDATA sections), /fiorilli (ABRASF 2.00 as plain XML with
user name and password elements), /saatri (escaped ABRASF 2.01/2.03 with a WS-Security
user name token), /rlz (escaped ABRASF 2.03, no login, no client certificate),
/ws/services/<operation> (Bauhaus: JSON over REST, see below), /api/<Op> (the Agili
layout posted as plain "application/xml": GerarNfse, EnviarLoteRps, ConsultarLoteRps,
ConsultarNfseRps, ConsultarNfseFaixa, CancelarNfse, in the namespace of agili_livre.xsd).
Under /pagina-404 no service is: the server answers any request there with HTTP 404 and
its own HTML "not found" page, nginx's (Apache's when the path holds "apache"), as a
municipality's web server does at an address that names no service.
The first line printed is "porta=<port>".

Checks made on every request:
  - /coplan and /fiorilli need a client certificate issued by the CA of --ca (TLS);
  - /fiorilli and /saatri need the user name and password of --usuario/--senha (the
    password replaced by the text of the file <--controle>.senha while it exists);
    while the file <--controle>.eco exists, its text goes as it is into a header element
    "Eco" of every answer of /coplan, /fiorilli, /saatri and /rlz (a service that repeats
    what it received);
  - every XML signature of a lot (RPS and lot) is verified with `xmlsec1 --verify`
    against the CA of --ca; /coplan and /saatri lots must be signed, and on /rlz the lot
    and each of its RPS (a single RPS of GerarNfse need not be).
  - /api/<Op> needs "application/xml", no "Authorization" header, and every "ChaveDigital"
    of the request equal to --chave-agili; every signature of its requests is verified.

Every NFS-e it issues is signed as real municipalities do: an enveloped signature over
"InfNfse" (C14N 1.0, RSA-SHA256, with the certificate), made with `xmlsec1 --sign` and
the key and certificate of --key/--cert, in the document as it is sent (the ABRASF
answer carried in CDATA or escaped text; the SOAP envelope itself for /fiorilli).

/assessorpublico speaks the AssessorPublico service: one SOAP 1.1 operation
"Nfse.Execute" (SOAP action "nfseaction/ANFSE.Execute", no client certificate) whose
"Operacao" is 1 (send a lot), 2 (cancel), 3 (query a lot) or 4 (query an NFS-e), with
"Usuario" (--usuario), "Senha" (the lower-case hexadecimal MD5 of --senha in Windows-1252)
and the request document escaped in "Webxml"; the answer's "Mensagem" holds the lot's
protocol, or an escaped "NFSE" document with "INCONSISTENCIA" elements or the NFS-e "NOTA"
elements (number COD, verification code RPS; this layout has no signature). A lot is kept
under the issuer's registration and its lot number, which the queries give.

Answers, by the mode read from --controle (a file holding "emitir", "pendente",
"perder", "falhar", "valor-ilegivel", "servicos-ilegivel", "sem-liquido", "listar-duas-vezes",
"e0014-sem-chave", "repetir-emitida", "dps-atrasada", "recusar", "resposta-lixo" or
"resposta-latin1"; the --modo value when the file is absent):
  emitir    a lot is processed at once: the answer holds the NFS-e (number, verification
            code, issue date) and the protocol; the queries find it;
  pendente  a lot (or a single RPS) is accepted but held "not yet processed" (no NFS-e):
            the send answers without NFS-e (ABRASF "E4 RPS ainda nao processado" where
            the service answers a single RPS), and every query, by lot or by RPS,
            answers that it is still being processed, for as long as the mode stays.
            Lots received in this mode are processed by the first query made in mode
            emitir. (The Bauhaus service answers a note held so with "Nota em
            processamento" and no number, to the send and to the query by RPS.)
  perder    the national service handles each emission (the NFS-e issued, a DPS sent
            again refused) and closes the connection without answering: answers lost
            after the note was issued; its queries, and the other paths, answer as in
            emitir.
  falhar    the national service answers each emission with HTTP 500 (its failure,
            E9999) and issues nothing; its queries, and the other paths, answer as in
            emitir.
  repetir-emitida  as emitir, but the national service answers a DPS sent again as issued,
            with the NFS-e issued for its Id.
  dps-atrasada  as emitir, but the national service's DPS query answers 404 for every Id.
            (The national service's modes join with "+": nacional.py.)
  e0014-sem-chave  as emitir, but the national service refuses a DPS sent again with
            E0014 without naming the key of its NFS-e.
  recebida-duas-vezes  as emitir, but the national service issues the NFS-e of a DPS
            received the first time and answers that very request with E0014, as when the
            request reached it twice and only the answer of the second came back.
  valor-ilegivel  as emitir, but the ABRASF version 2 NFS-e state their rate
            (ValoresNfse/Aliquota) with a no-break space inside the number.
  servicos-ilegivel  as emitir, but the ABRASF version 2 NFS-e state their amount of
            services (Valores/ValorServicos) with a byte "\u00ff" inside the number, and
            an income tax of 1.60 withheld, so that their net amount is smaller.
  sem-liquido  as emitir, but the ABRASF version 2 NFS-e state no net amount
            (ValoresNfse/ValorLiquidoNfse left out), and an income tax of 1.60 withheld.
  listar-duas-vezes  as emitir, but an ABRASF version 2 answer (Fiorilli's aside) lists
            its first NFS-e twice, the second listing with another ValorIss.
  recusar   the ABRASF version 2 services (Coplan, Fiorilli, Saatri, RLZ) refuse every lot
            or RPS sent with E160, as a service refuses a lot whose signature it cannot
            verify: nothing of it is held, and the queries do not find it.
  resposta-lixo  as emitir, but every answer of /coplan, /fiorilli, /saatri and /rlz is
            the text "isto nao e um XML" (HTTP 200, text/xml).
  resposta-latin1  as emitir, but those answers are declared ISO-8859-1 and sent in it,
            their NFS-e issued by "PRESTADOR S\u00c3O JO\u00c3O".
With --respostas, the bytes of each answer of those paths (and of their faults) are also
written to that folder, one file each, numbered from 1 in the order they are sent.
Every request is written to the journal (--diario), one line each:
  <path> <operation> cert=<common name or -> assinaturas=<verified count> -> <result>
(the Agili lines carry "chave=verificada" after cert=, and an issued NFS-e is followed by
its number and authenticity code). The journal line of a request is written before its
answer goes out. Every NFS-e issued, by every family, is also written to the ledger
(--emitidas): "rps=<RPS number> nfse=<number>"; and when the file of --matar names that
RPS with a process id, the process is killed (SIGKILL) there and then, before the answer
goes out (an emitter killed after the municipality issued its note).

ISSRio (/issrio): the Nota Carioca service. Each ABRASF 1.00 message comes escaped in
"inputXML" of the operation's request element (default namespace NS_CARIOCA) with the
SOAP action NS_CARIOCA + operation, and is answered escaped in "outputXML" of
"<operation>Response"; a client certificate is required. It speaks the asynchronous
lot (EnviarLoteRpsEnvio: protocol only), the lot situation (Situacao 2 while pending,
4 once processed), the lot query and the query by RPS (CompNfse of ABRASF 1.00, signed
by the municipality), and the unitary GerarNfse (GerarNfseEnvio in the municipal schema
namespace with InfRps in the ABRASF one; emitir: the CompNfse at once; pendente: the RPS
accepted, issued by the first query made in mode emitir).

Betha (/betha): the Betha 2.02 service, in tests/municipio/betha.py.
Publica (/publica): ABRASF 1.00 in the Publica namespace, in a CDATA section of "XML"
under "ns2:<operation>", empty SOAPAction, no client certificate, answers in "return"
(publica.py).

Bauhaus (/ws/services/): every request must carry "Authorization" equal to --chave
(checked without TLS client certificate; a server started without --chave refuses them
all); the journal line says "chave=ok" or "chave=recusada", never the key. POST gerar
takes a {"DadosNota":{...}} document and issues the NFS-e at once (answer "DadosNfse"
with "Numero"); GET consultar?NumeroNfse=<n> or ?NumeroRps=<n> answers "DadosNfse" with
number, validation code, link, RPS (number, series, date), the taker and the values the note
document stated (Tomador: TipoPessoa, NrDocumento, RazaoSocial; Valores: ValorServicos,
BaseCalculo, ValorIss) and the NFS-e XML ("XmlCompactado": Base64 of gzip,
its "ComplNfse" element inside an answer document that declares the namespace); POST
cancelar and substituir answer "DadosNfse" with "DataCancelamento". Refusals and unknown
notes answer the service's error object {"Message":{"Code":"ERRO-nnn",...}}.

ISSDSF (/issdsf): the DSF service, described in issdsf.py.

SefinNacional (/SefinNacional): the national NFS-e emission service (JSON over REST:
the DPS sent gzip + Base64, the NFS-e issued at once, the DPS and the NFS-e queried),
described in nacional.py.
"""
import argparse
import base64
import datetime
import gzip
import hashlib
import http.server
import json
import os
import re
import signal
import socketserver
import ssl
import sys
import tempfile
import threading
import urllib.parse
import xml.dom.minidom
from xml.sax.saxutils import escape

from dom import filhos, primeiro, texto
import ferramentas
import betha
import ipm
import issnet
import publica
import issdsf  # the DSF service (/issdsf), in its own module
import nacional
import webiss

NS_ABRASF = "http://www.abrasf.org.br/nfse.xsd"
ISSRIO = "/issrio"
NS_ABRASF1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd"
NS_CARIOCA = "http://notacarioca.rio.gov.br/"
NS_PCRJ = "http://notacarioca.rio.gov.br/WSNacional/XSD/1/nfse_pcrj_v01.xsd"
BAUHAUS = "/ws/services/"
# Addresses no service is at: the web server answers with its own "not found" page.
PAGINA_404 = "/pagina-404"
NS_SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
NS_DSIG = "http://www.w3.org/2000/09/xmldsig#"


# The elements whose Id the signatures of the ABRASF messages reference.
ID_ABRASF = [("Id", "LoteRps"), ("Id", "InfDeclaracaoPrestacaoServico"), ("Id", "Rps"), ("Id", "InfRps"),
             ("id", "LoteRps"), ("id", "InfRps"), ("id", "InfPedidoCancelamento")]


def modelo_assinatura(id_assinado):
    """Template of an enveloped signature over the element whose Id is id_assinado."""
    return ('<Signature xmlns="%s"><SignedInfo>'
            '<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>'
            '<SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>'
            '<Reference URI="#%s"><Transforms>'
            '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
            '<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>'
            '<DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><DigestValue></DigestValue>'
            '</Reference></SignedInfo><SignatureValue></SignatureValue>'
            '<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>'
            % (NS_DSIG, id_assinado))

ASSESSOR_ACAO = "nfseaction/ANFSE.Execute"
ASSESSOR_RESPOSTA = '<Nfse.ExecuteResponse xmlns="nfse"><Mensagem>%s</Mensagem></Nfse.ExecuteResponse>'

# Root of each ABRASF request -> root of its answer.
RESPOSTAS = {
    "EnviarLoteRpsSincronoEnvio": "EnviarLoteRpsSincronoResposta",
    "EnviarLoteRpsEnvio": "EnviarLoteRpsResposta",
    "GerarNfseEnvio": "GerarNfseResposta",
    "ConsultarLoteRpsEnvio": "ConsultarLoteRpsResposta",
    "ConsultarNfseRpsEnvio": "ConsultarNfseRpsResposta",
}


# The namespace of the Agili layout as the test municipality speaks it: the target
# namespace of its lax schema (the demo's catalogue takes it from the same file).
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "agili_livre.xsd"), encoding="utf-8") as _f:
    NS_AGILI = re.search(r'targetNamespace="([^"]+)"', _f.read()).group(1)

# Agili: operation of the path -> (root of the request, root of the answer).
AGILI = {
    "GerarNfse": ("GerarNfseEnvio", "GerarNfseResposta"),
    "EnviarLoteRps": ("EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"),
    "ConsultarLoteRps": ("ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"),
    "ConsultarNfseRps": ("ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"),
    "ConsultarNfseFaixa": ("ConsultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta"),
    "CancelarNfse": ("CancelarNfseEnvio", "CancelarNfseResposta"),
}


def descendentes(no, nome):
    return [e for e in no.getElementsByTagNameNS("*", nome)]


def agora():
    return datetime.datetime.now().replace(microsecond=0).isoformat()


class Municipio:
    """State of the municipality: lots received and NFS-e issued."""

    def __init__(self, args):
        self.args = args
        self.trava = threading.Lock()
        # Numbers go on from the clock, so that a restarted municipality never issues a
        # number or protocol again.
        self.sequencia = int(datetime.datetime.now().timestamp()) % 10**7 * 10
        self.lotes = {}       # protocol -> {"rps": [declarations], "nfse": [CompNfse texts] or None}
        self.por_rps = {}     # (number, series, type) -> protocol
        # (registration, lot) -> {"rps": [NOTA elements], "nfse": [NOTA texts] or None,
        #                         "cancelamentos": {RPS number: reason}}
        self.assessor = {}
        self.bauhaus = {}     # NFS-e number -> note issued by the Bauhaus service
        self.bauhaus_rps = {}  # RPS number (text) -> NFS-e number
        self.bauhaus_pendentes = {}  # RPS number (text) -> (DadosNota text, its Rps) held unprocessed
        self.respostas = 0    # answers written to --respostas

    def modo(self):
        if self.args.controle and os.path.exists(self.args.controle):
            with open(self.args.controle) as f:
                return f.read().strip() or self.args.modo
        return self.args.modo

    def senha(self):
        """The portal password the services check: --senha, or the text of the file
        <--controle>.senha while it exists (a branch with another password)."""
        if self.args.controle and os.path.exists(self.args.controle + ".senha"):
            with open(self.args.controle + ".senha", encoding="utf-8") as f:
                return f.read()
        return self.args.senha

    def eco(self):
        """A text the ABRASF version 2 services put, as it is, in a header of every answer:
        the text of the file <--controle>.eco while it exists (a service that repeats what
        it received, the password among it)."""
        if self.args.controle and os.path.exists(self.args.controle + ".eco"):
            with open(self.args.controle + ".eco", encoding="utf-8") as f:
                return f.read()
        return ""

    def gravar_resposta(self, dados):
        """The bytes of an answer, into the next numbered file of --respostas."""
        if not self.args.respostas:
            return
        with self.trava:
            self.respostas += 1
            with open(os.path.join(self.args.respostas, "%d" % self.respostas), "wb") as f:
                f.write(dados)

    def diario(self, linha):
        if self.args.diario:
            with self.trava, open(self.args.diario, "a") as f:
                f.write(linha + "\n")

    def registrar_emissao(self, rps, numero):
        """One line of the ledger of issued NFS-e (--emitidas): the RPS and the NFS-e number.
        Then the process the file of --matar names for this RPS, if any, is killed."""
        if self.args.emitidas:
            with self.trava, open(self.args.emitidas, "a") as f:
                f.write("rps=%s nfse=%s\n" % (rps, numero))
        self.matar_emissor(rps)

    def matar_emissor(self, rps):
        """When the file of --matar holds "<process id> <RPS number>" for this RPS (leading
        zeros aside), that process is killed (SIGKILL) and the file removed: the NFS-e is
        issued, and its answer never reaches the emitter that asked for it."""
        if not self.args.matar:
            return
        with self.trava:
            try:
                with open(self.args.matar) as f:
                    pid, alvo = f.read().split()
            except (OSError, ValueError):
                return
            if alvo.lstrip("0") != str(rps).lstrip("0"):
                return
            os.remove(self.args.matar)
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (OSError, ValueError):
            pass

    # ---- signatures

    # The start tag of a signature element (not of SignatureValue, SignatureMethod...).
    INICIO_ASSINATURA = re.compile(r"<(?:[\w.-]+:)?Signature(?=[\s>/])")

    def verificar_assinaturas(self, xml_texto, ids=ID_ABRASF):
        """Number of signatures verified; raises ValueError when one does not verify. ids:
        the (attribute, element) pairs that identify what the signatures reference.

        Every signature is checked by one run of xmlsec1, which takes many files: a copy of
        the document for each signature, in which that signature's own element alone
        carries a mark that --node-xpath finds (an attribute of the Signature element,
        which neither its signed info nor any reference of that signature covers). When
        that run fails, each signature is checked by a run of its own, to name the one."""
        total = xml_texto.count("SignatureValue>") // 2
        if total == 0 or self.args.sem_verificar_assinaturas:
            return total
        base = ["xmlsec1", "--verify", "--trusted-pem", self.args.ca]
        for atributo, elemento in ids:
            base += ["--id-attr:" + atributo, elemento]
        with tempfile.TemporaryDirectory() as d:
            inicios = [m.end() for m in self.INICIO_ASSINATURA.finditer(xml_texto)]
            if total > 1 and len(inicios) == total:
                copias = []
                for i, fim in enumerate(inicios, 1):
                    copia = os.path.join(d, "assinatura-%d.xml" % i)
                    with open(copia, "w", encoding="utf-8") as f:
                        f.write(xml_texto[:fim] + ' quorvane-verificar="1"' + xml_texto[fim:])
                    copias.append(copia)
                rc, _ = ferramentas.executar(base + ["--node-xpath", "//*[@quorvane-verificar]"] + copias)
                if rc == 0:
                    return total
            arquivo = os.path.join(d, "lote.xml")
            with open(arquivo, "w", encoding="utf-8") as f:
                f.write(xml_texto)
            for i in range(1, total + 1):
                cmd = base + ["--node-xpath", "(//*[local-name()='Signature'])[%d]" % i, arquivo]
                rc, mensagens = ferramentas.executar(cmd)
                if rc != 0:
                    raise ValueError("Assinatura digital invalida (%d de %d): %s" % (
                        i, total, mensagens.strip().splitlines()[-1:]))
        return total

    def assinar_nfse(self, xml_texto, documento="Nfse", assinado="InfNfse"):
        """The text with every NFS-e signature template signed, one after the other: the
        templates that close an element named documento, over the element assinado
        ("<namespace>:<name>" for one in a namespace) by its Id."""
        vazia = "<SignatureValue></SignatureValue>"
        if vazia not in xml_texto:
            return xml_texto
        with tempfile.TemporaryDirectory() as d:
            entrada, saida = os.path.join(d, "nfse.xml"), os.path.join(d, "assinada.xml")
            while vazia in xml_texto:
                with open(entrada, "w", encoding="utf-8") as f:
                    # Declared UTF-8, so that xmlsec1 writes the text back in UTF-8, not in
                    # character references.
                    if not xml_texto.startswith("<?xml"):
                        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
                    f.write(xml_texto)
                cmd = ["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (self.args.key, self.args.cert),
                       "--id-attr:Id", assinado,
                       "--node-xpath", "(//*[local-name()='%s']/*[local-name()='Signature']" % documento +
                                       "[*[local-name()='SignatureValue' and normalize-space(.)='']])[1]",
                       "--output", saida, entrada]
                rc, mensagens = ferramentas.executar(cmd)
                if rc != 0:
                    raise RuntimeError("xmlsec1 --sign: %s" % mensagens.strip())
                with open(saida, encoding="utf-8") as f:
                    xml_texto = f.read()
        # xmlsec1 writes the document with its own XML declaration: the caller's text had none.
        if xml_texto.startswith("<?xml"):
            xml_texto = xml_texto[xml_texto.index("?>") + 2:].lstrip("\n")
        return xml_texto.rstrip("\n")

    # ---- answers

    def mensagem(self, codigo, texto_msg, correcao=""):
        return ("<ListaMensagemRetorno><MensagemRetorno><Codigo>%s</Codigo><Mensagem>%s</Mensagem>"
                "<Correcao>%s</Correcao></MensagemRetorno></ListaMensagemRetorno>"
                % (escape(codigo), escape(texto_msg), escape(correcao)))

    def comp_nfse(self, declaracao_xml, inf):
        with self.trava:
            self.sequencia += 1
            seq = self.sequencia
        numero = "%d%08d" % (datetime.date.today().year, seq)
        codigo = hashlib.sha1(("%s-%s" % (numero, declaracao_xml)).encode()).hexdigest()[:8].upper()
        valores = primeiro(inf, "Servico", "Valores")
        vs = float(texto(primeiro(valores, "ValorServicos")) or 0)
        ded = float(texto(primeiro(valores, "ValorDeducoes")) or 0)
        aliq = float(texto(primeiro(valores, "Aliquota")) or 0)
        base = vs - ded
        iss = round(base * aliq / 100.0, 2)
        self.registrar_emissao(texto(primeiro(inf, "Rps", "IdentificacaoRps", "Numero")), numero)
        prestador = primeiro(inf, "Prestador")
        cnpj = texto(primeiro(prestador, "CpfCnpj", "Cnpj")) or texto(primeiro(prestador, "CpfCnpj", "Cpf"))
        im = texto(primeiro(prestador, "InscricaoMunicipal"))
        municipio = texto(primeiro(inf, "Servico", "CodigoMunicipio"))
        aliquota = "%.2f" % aliq
        modo = self.modo()
        if modo == "valor-ilegivel":
            # The rate as a service that writes Windows-1252 may leave it: a no-break space
            # inside the number.
            aliquota = aliquota[:1] + "\u00a0" + aliquota[1:]
        liquido = vs
        prestador = "PRESTADOR DE TESTE"
        if modo == "servicos-ilegivel":
            # An income tax withheld makes the net amount smaller than the amount of
            # services, which is stated with a stray byte inside the number.
            liquido = vs - 1.60
            declaracao_xml = re.sub(r"<ValorServicos>([0-9])([0-9.]*)</ValorServicos>",
                                    lambda m: "<ValorServicos>%s\u00ff%s</ValorServicos><ValorIr>1.60</ValorIr>"
                                              % (m.group(1), m.group(2)), declaracao_xml, count=1)
        elif modo == "sem-liquido":
            # No net amount stated: the reader computes it (the services less the 1.60
            # withheld) and tells it.
            declaracao_xml = re.sub(r"(<ValorServicos>[0-9.]*</ValorServicos>)", r"\1<ValorIr>1.60</ValorIr>",
                                    declaracao_xml, count=1)
        elif modo == "resposta-latin1":
            prestador = "PRESTADOR S\u00c3O JO\u00c3O"
        valor_liquido = "" if modo == "sem-liquido" else "<ValorLiquidoNfse>%.2f</ValorLiquidoNfse>" % liquido
        return numero, codigo, (
            '<CompNfse><Nfse versao="2.01"><InfNfse Id="nfse%s">'
            "<Numero>%s</Numero><CodigoVerificacao>%s</CodigoVerificacao><DataEmissao>%s</DataEmissao>"
            "<ValoresNfse><BaseCalculo>%.2f</BaseCalculo><Aliquota>%s</Aliquota><ValorIss>%.2f</ValorIss>"
            "%s</ValoresNfse>"
            "<PrestadorServico><IdentificacaoPrestador><CpfCnpj><Cnpj>%s</Cnpj></CpfCnpj>"
            "<InscricaoMunicipal>%s</InscricaoMunicipal></IdentificacaoPrestador>"
            "<RazaoSocial>%s</RazaoSocial></PrestadorServico>"
            "<OrgaoGerador><CodigoMunicipio>%s</CodigoMunicipio><Uf>MT</Uf></OrgaoGerador>"
            "<DeclaracaoPrestacaoServico>%s</DeclaracaoPrestacaoServico>"
            "</InfNfse>%s</Nfse></CompNfse>"
            % (numero, numero, codigo, agora(), base, aliquota, iss, valor_liquido,
               escape(cnpj), escape(im), prestador, escape(municipio), declaracao_xml,
               modelo_assinatura("nfse" + numero)))

    @staticmethod
    def listar_duas_vezes(resposta):
        """The answer with its first NFS-e listed again right after it, that listing
        stating another ValorIss (as a service may list an NFS-e again as corrected)."""
        inicio = resposta.find("<CompNfse>")
        fim = resposta.find("</CompNfse>", inicio)
        if inicio < 0 or fim < 0:
            return resposta
        fim += len("</CompNfse>")
        outra = re.sub(r"<ValorIss>([0-9.]+)</ValorIss>",
                       lambda m: "<ValorIss>%.2f</ValorIss>" % (float(m.group(1)) + 1),
                       resposta[inicio:fim], count=1)
        return resposta[:fim] + outra + resposta[fim:]

    def processar(self, protocolo):
        """Issues the NFS-e of a lot once; returns the CompNfse texts."""
        lote = self.lotes[protocolo]
        if lote["nfse"] is None:
            gerar = lote.get("gerar") or (lambda decl, inf: self.comp_nfse(decl, inf)[2])
            lote["nfse"] = [gerar(decl, inf) for decl, inf in lote["rps"]]
        return lote["nfse"]

    def receber_lote(self, raiz, xml_texto, exige_assinatura):
        assinaturas = self.verificar_assinaturas(xml_texto)
        if exige_assinatura and assinaturas == 0:
            raise ValueError("Lote sem assinatura digital")
        lote_no = primeiro(raiz, "LoteRps")
        numero_lote = texto(primeiro(lote_no, "NumeroLote"))
        rps = []
        for r in descendentes(raiz, "Rps"):
            inf = primeiro(r, "InfDeclaracaoPrestacaoServico")
            if inf is None:
                continue  # the inner Rps group of a declaration
            decl = "".join(c.toxml() for c in filhos(r))
            rps.append((decl, inf))
        if not rps:
            raise ValueError("Nenhum RPS no lote")
        with self.trava:
            self.sequencia += 1
            protocolo = "%d%08d" % (datetime.date.today().year, self.sequencia)
        self.lotes[protocolo] = {"rps": rps, "nfse": None}
        for _, inf in rps:
            ident = primeiro(inf, "Rps", "IdentificacaoRps")
            chave = (texto(primeiro(ident, "Numero")), texto(primeiro(ident, "Serie")), texto(primeiro(ident, "Tipo")))
            self.por_rps[chave] = protocolo
        return numero_lote, protocolo, assinaturas

    def responder(self, familia, raiz, xml_texto):
        """(answer XML, journal text) for one ABRASF request."""
        nome = raiz.localName
        resposta = RESPOSTAS.get(nome)
        if resposta is None:
            raise ValueError("Mensagem desconhecida: %s" % nome)
        abre = '<%s xmlns="%s">' % (resposta, NS_ABRASF)
        fecha = "</%s>" % resposta
        modo = self.modo()
        if nome in ("EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsEnvio", "GerarNfseEnvio"):
            if modo == "recusar":
                raise ValueError("Lote recusado: assinatura digital invalida")
            if familia == "rlz" and nome != "GerarNfseEnvio":
                # The lot and each of its RPS.
                rps_lote = len(descendentes(raiz, "InfDeclaracaoPrestacaoServico"))
                if xml_texto.count("SignatureValue>") // 2 < rps_lote + 1:
                    raise ValueError("Lote e RPS devem ser assinados")
            numero_lote, protocolo, assinaturas = self.receber_lote(raiz, xml_texto,
                                                                    familia in ("coplan", "saatri", "rlz"))
            corpo = "<NumeroLote>%s</NumeroLote><DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo>" % (
                escape(numero_lote), agora(), protocolo)
            if nome == "EnviarLoteRpsEnvio":
                return abre + corpo + fecha, "assinaturas=%d -> protocolo %s" % (assinaturas, protocolo)
            if modo == "pendente":
                # Accepted, not processed yet: the list holds no NFS-e.
                corpo += "<ListaNfse><CompNfse></CompNfse></ListaNfse>"
                return abre + corpo + fecha, "assinaturas=%d -> pendente %s" % (assinaturas, protocolo)
            nfse = self.processar(protocolo)
            return (abre + corpo + "<ListaNfse>" + "".join(nfse) + "</ListaNfse>" + fecha,
                    "assinaturas=%d -> emitida %s" % (assinaturas, protocolo))
        if nome == "ConsultarLoteRpsEnvio":
            protocolo = texto(primeiro(raiz, "Protocolo"))
            if protocolo not in self.lotes:
                return abre + "<Situacao>1</Situacao>" + self.mensagem("E86", "Protocolo nao encontrado") + fecha, \
                    "lote %s desconhecido" % protocolo
            if modo == "pendente" and self.lotes[protocolo]["nfse"] is None:
                return (abre + "<Situacao>2</Situacao>" + self.mensagem("E4", "Lote ainda nao processado",
                                                                         "Consulte mais tarde") + fecha,
                        "lote %s pendente" % protocolo)
            nfse = self.processar(protocolo)
            return (abre + "<Situacao>4</Situacao><ListaNfse>" + "".join(nfse) + "</ListaNfse>" + fecha,
                    "lote %s processado" % protocolo)
        # ConsultarNfseRpsEnvio
        ident = primeiro(raiz, "IdentificacaoRps")
        chave = (texto(primeiro(ident, "Numero")), texto(primeiro(ident, "Serie")), texto(primeiro(ident, "Tipo")))
        protocolo = self.por_rps.get(chave)
        if protocolo is None:
            return abre + self.mensagem("E10", "RPS nao encontrado") + fecha, "rps %s desconhecido" % (chave,)
        if modo == "pendente" and self.lotes[protocolo]["nfse"] is None:
            return (abre + self.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde") + fecha,
                    "rps %s pendente" % (chave,))
        indice = [i for i, (_, inf) in enumerate(self.lotes[protocolo]["rps"])
                  if (texto(primeiro(inf, "Rps", "IdentificacaoRps", "Numero")),
                      texto(primeiro(inf, "Rps", "IdentificacaoRps", "Serie")),
                      texto(primeiro(inf, "Rps", "IdentificacaoRps", "Tipo"))) == chave][0]
        nfse = self.processar(protocolo)[indice]
        return abre + "<ListaNfse>" + nfse + "</ListaNfse>" + fecha, "rps %s processado" % (chave,)

    # ---- ISSRio (ABRASF 1.00)

    @staticmethod
    def chave_rps_v1(ident):
        """(number, series, type) of an IdentificacaoRps; the number is an integer of the
        schema, so leading zeros do not count."""
        numero = texto(primeiro(ident, "Numero"))
        return (numero.lstrip("0") or "0" if numero.isdigit() else numero, texto(primeiro(ident, "Serie")),
                texto(primeiro(ident, "Tipo")))

    def comp_nfse_v1(self, inf):
        """One ABRASF 1.00 CompNfse for an InfRps (its data copied), with the signature template."""
        with self.trava:
            self.sequencia += 1
            seq = self.sequencia
        numero = "%d%08d" % (datetime.date.today().year, seq)
        codigo = hashlib.sha1(("%s-%s" % (numero, inf.toxml())).encode()).hexdigest()[:8].upper()
        self.registrar_emissao(self.chave_rps_v1(primeiro(inf, "IdentificacaoRps"))[0], numero)
        copia = lambda nome: "".join(c.toxml() for c in filhos(inf, nome))
        prestador = primeiro(inf, "Prestador")
        tomador = primeiro(inf, "Tomador")
        return (
            '<CompNfse xmlns="%s"><Nfse><InfNfse Id="nfse%s"><Numero>%s</Numero>'
            "<CodigoVerificacao>%s</CodigoVerificacao><DataEmissao>%s</DataEmissao>%s"
            "<DataEmissaoRps>%s</DataEmissaoRps>%s%s%s<Competencia>%s</Competencia>%s"
            "<PrestadorServico><IdentificacaoPrestador><Cnpj>%s</Cnpj><InscricaoMunicipal>%s</InscricaoMunicipal>"
            "</IdentificacaoPrestador><RazaoSocial>PRESTADOR DE TESTE</RazaoSocial></PrestadorServico>"
            "<TomadorServico>%s</TomadorServico>"
            "<OrgaoGerador><CodigoMunicipio>%s</CodigoMunicipio><Uf>RJ</Uf></OrgaoGerador>"
            "</InfNfse>%s</Nfse></CompNfse>"
            % (NS_ABRASF1, numero, numero, codigo, agora(), copia("IdentificacaoRps"),
               texto(primeiro(inf, "DataEmissao"))[:10], copia("NaturezaOperacao"), copia("OptanteSimplesNacional"),
               copia("IncentivadorCultural"), texto(primeiro(inf, "DataEmissao"))[:10], copia("Servico"),
               escape(texto(primeiro(prestador, "Cnpj"))), escape(texto(primeiro(prestador, "InscricaoMunicipal"))),
               "".join(c.toxml() for c in filhos(tomador)) if tomador is not None else "",
               escape(texto(primeiro(inf, "Servico", "CodigoMunicipio"))), modelo_assinatura("nfse" + numero)))

    def receber_rps_v1(self, raiz, xml_texto):
        """Records the RPS (InfRps) of a lot or of a GerarNfse; returns (protocol, signatures)."""
        assinaturas = self.verificar_assinaturas(xml_texto)
        rps = [(None, inf) for inf in descendentes(raiz, "InfRps")]
        if not rps:
            raise ValueError("Nenhum RPS na mensagem")
        with self.trava:
            self.sequencia += 1
            protocolo = "%d%08d" % (datetime.date.today().year, self.sequencia)
        self.lotes[protocolo] = {"rps": rps, "nfse": None, "gerar": lambda _, inf: self.comp_nfse_v1(inf)}
        for _, inf in rps:
            self.por_rps[self.chave_rps_v1(primeiro(inf, "IdentificacaoRps"))] = protocolo
        return protocolo, assinaturas

    def responder_issrio(self, raiz, xml_texto):
        """(answer XML, journal text) for one ABRASF 1.00 request of the ISSRio path."""
        nome = raiz.localName
        modo = self.modo()
        abre = lambda r, ns=NS_ABRASF1: '<%s xmlns="%s">' % (r, ns)
        if nome == "EnviarLoteRpsEnvio":
            protocolo, assinaturas = self.receber_rps_v1(raiz, xml_texto)
            numero_lote = texto(primeiro(raiz, "LoteRps", "NumeroLote"))
            return (abre("EnviarLoteRpsResposta") + "<NumeroLote>%s</NumeroLote><DataRecebimento>%s</DataRecebimento>"
                    "<Protocolo>%s</Protocolo></EnviarLoteRpsResposta>" % (escape(numero_lote), agora(), protocolo),
                    "assinaturas=%d -> protocolo %s" % (assinaturas, protocolo))
        if nome == "GerarNfseEnvio":
            if raiz.namespaceURI != NS_PCRJ or primeiro(raiz, "Rps", "InfRps").namespaceURI != NS_ABRASF1:
                raise ValueError("GerarNfseEnvio fora dos namespaces do municipio")
            protocolo, assinaturas = self.receber_rps_v1(raiz, xml_texto)
            resposta = abre("GerarNfseResposta", NS_PCRJ)
            if modo == "pendente":
                return (resposta + self.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde") +
                        "</GerarNfseResposta>", "assinaturas=%d -> pendente %s" % (assinaturas, protocolo))
            nfse = self.processar(protocolo)[0]
            return (resposta + "<DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo>%s</GerarNfseResposta>"
                    % (agora(), protocolo, nfse), "assinaturas=%d -> emitida %s" % (assinaturas, protocolo))
        if nome in ("ConsultarSituacaoLoteRpsEnvio", "ConsultarLoteRpsEnvio"):
            resposta = nome.replace("Envio", "Resposta")
            protocolo = texto(primeiro(raiz, "Protocolo"))
            if protocolo not in self.lotes:
                return (abre(resposta) + self.mensagem("E86", "Protocolo nao encontrado") + "</%s>" % resposta,
                        "lote %s desconhecido" % protocolo)
            pendente = modo == "pendente" and self.lotes[protocolo]["nfse"] is None
            if nome == "ConsultarSituacaoLoteRpsEnvio":
                if not pendente:
                    self.processar(protocolo)
                return (abre(resposta) + "<NumeroLote>%s</NumeroLote><Situacao>%d</Situacao></%s>"
                        % (protocolo, 2 if pendente else 4, resposta),
                        "lote %s %s" % (protocolo, "pendente" if pendente else "processado"))
            if pendente:
                return (abre(resposta) + self.mensagem("E4", "Lote ainda nao processado", "Consulte mais tarde") +
                        "</%s>" % resposta, "lote %s pendente" % protocolo)
            return (abre(resposta) + "<ListaNfse>" + "".join(self.processar(protocolo)) + "</ListaNfse></%s>" % resposta,
                    "lote %s processado" % protocolo)
        if nome == "ConsultarNfseRpsEnvio":
            chave = self.chave_rps_v1(primeiro(raiz, "IdentificacaoRps"))
            protocolo = self.por_rps.get(chave)
            fim = "</ConsultarNfseRpsResposta>"
            if protocolo is None:
                return abre("ConsultarNfseRpsResposta") + self.mensagem("E10", "RPS nao encontrado") + fim, \
                    "rps %s desconhecido" % (chave,)
            if modo == "pendente" and self.lotes[protocolo]["nfse"] is None:
                return (abre("ConsultarNfseRpsResposta") + self.mensagem("E4", "RPS ainda nao processado",
                                                                         "Consulte mais tarde") + fim,
                        "rps %s pendente" % (chave,))
            indice = [i for i, (_, inf) in enumerate(self.lotes[protocolo]["rps"])
                      if self.chave_rps_v1(primeiro(inf, "IdentificacaoRps")) == chave][0]
            return (abre("ConsultarNfseRpsResposta") + self.processar(protocolo)[indice] + fim,
                    "rps %s processado" % (chave,))
        raise ValueError("Mensagem desconhecida: %s" % nome)

    # ---- Bauhaus REST service

    def bauhaus_erro(self, codigo, mensagem, detalhe=""):
        return {"Message": {"Code": "ERRO-%03d" % codigo, "Message": mensagem, "MessageDev": "",
                            "Detail": detalhe, "DetailDev": "", "DetailError": []}}

    def bauhaus_gerar(self, corpo):
        """(status, answer, journal text) for a DadosNota document."""
        try:
            doc = json.loads(corpo)
        except ValueError as e:
            return 400, self.bauhaus_erro(400, "JSON invalido", str(e)), "recusado: JSON invalido"
        dados = doc.get("DadosNota") if isinstance(doc, dict) else None
        faltando = [k for k, tipo in (("Rps", dict), ("Tomador", dict), ("Valores", dict), ("Servicos", list))
                    if not isinstance((dados or {}).get(k), tipo)]
        rps = (dados or {}).get("Rps") or {}
        if dados is None or faltando or not isinstance(rps.get("Numero"), int) or isinstance(rps.get("Numero"), bool):
            detalhe = "DadosNota incompleto: " + ", ".join(faltando or ["Rps.Numero"])
            return 400, self.bauhaus_erro(422, "Documento da nota invalido", detalhe), "recusado: " + detalhe
        if self.modo() == "pendente":
            with self.trava:
                self.bauhaus_pendentes[str(rps["Numero"])] = (corpo, rps)
            return 200, {"DadosNfse": {"Mensagem": "Nota em processamento"}}, "pendente rps %s" % rps["Numero"]
        nota = self.bauhaus_emitir(corpo, rps)
        return 200, {"DadosNfse": {"Numero": nota["numero"], "DataEmissao": nota["emissao"],
                                   "Mensagem": "NFS-e gerada com sucesso"}}, "emitida %s" % nota["numero"]

    def bauhaus_emitir(self, corpo, rps):
        """Issues the NFS-e of a DadosNota document (its text and its Rps object)."""
        with self.trava:
            self.sequencia += 1
            seq = self.sequencia
        numero = "%d%08d" % (datetime.date.today().year, seq)
        codigo = hashlib.sha1(("%s-%s" % (numero, corpo)).encode()).hexdigest()[:8].upper()
        nota = {"numero": numero, "codigo": codigo, "emissao": agora(), "rps": str(rps["Numero"]),
                "serie": str(rps.get("Serie", "")), "situacao": "1", "cancelamento": None,
                "data_rps": str(rps.get("DataEmissao", ""))}
        # What the note document stated of its taker and amount, which the service's
        # description of the NFS-e states again.
        try:
            dados = json.loads(corpo).get("DadosNota") or {}
        except (ValueError, AttributeError):
            dados = {}
        tomador = dados.get("Tomador") if isinstance(dados.get("Tomador"), dict) else {}
        valores = dados.get("Valores") if isinstance(dados.get("Valores"), dict) else {}
        nota["tomador"] = {k: tomador[k] for k in ("TipoPessoa", "NrDocumento", "RazaoSocial") if k in tomador}
        nota["valores"] = {k: valores[k] for k in ("ValorServicos", "BaseCalculo", "ValorIss") if k in valores}
        with self.trava:
            self.bauhaus[numero] = nota
            self.bauhaus_rps[nota["rps"]] = numero
        self.registrar_emissao(nota["rps"], numero)
        return nota

    def bauhaus_xml(self, nota):
        """The NFS-e XML of a note, gzip-compressed and Base64-encoded."""
        xml = ('<ConsultarNfseResposta xmlns="%s"><ComplNfse><Nfse versao="1.00"><InfNfse Id="nfse%s">'
               "<Numero>%s</Numero><CodigoVerificacao>%s</CodigoVerificacao><DataEmissao>%s</DataEmissao>"
               "</InfNfse></Nfse></ComplNfse></ConsultarNfseResposta>"
               % (NS_ABRASF, nota["numero"], nota["numero"], nota["codigo"], nota["emissao"]))
        return base64.b64encode(gzip.compress(xml.encode("utf-8"))).decode("ascii")

    def bauhaus_consultar(self, consulta):
        numero = (consulta.get("NumeroNfse") or [""])[0]
        if not numero:
            rps = (consulta.get("NumeroRps") or [""])[0]
            if rps in self.bauhaus_pendentes:
                if self.modo() == "pendente":
                    return 200, {"DadosNfse": {"Mensagem": "Nota em processamento"}}, "rps %s pendente" % rps
                self.bauhaus_emitir(*self.bauhaus_pendentes.pop(rps))
            numero = self.bauhaus_rps.get(rps, "")
        nota = self.bauhaus.get(numero)
        if nota is None:
            return 404, self.bauhaus_erro(404, "NFS-e nao encontrada"), "nota desconhecida"
        dados = {"NumeroNfse": nota["numero"], "CodigoValidacao": nota["codigo"],
                 "LinkNfse": "https://127.0.0.1/nfse?numero=%s&amp;codigo=%s" % (nota["numero"], nota["codigo"]),
                 "SituacaoNfse": nota["situacao"], "DataEmissao": nota["emissao"],
                 "Rps": {"Numero": int(nota["rps"]), "Serie": nota["serie"], "DataEmissao": nota.get("data_rps", "")},
                 "Tomador": nota.get("tomador", {}), "Valores": nota.get("valores", {}),
                 "XmlCompactado": self.bauhaus_xml(nota)}
        if nota["cancelamento"]:
            dados["Cancelamento"] = {"Data": nota["cancelamento"]}
        return 200, {"DadosNfse": dados}, "consultada %s" % numero

    def bauhaus_cancelar(self, corpo, operacao):
        try:
            dados = json.loads(corpo)["DadosNota"]
            numero = str(dados["Numero"])
            motivo = dados["Cancelamento"]["Motivo"]
        except (ValueError, KeyError, TypeError) as e:
            return 400, self.bauhaus_erro(400, "Pedido invalido", str(e)), "recusado: pedido invalido"
        nota = self.bauhaus.get(numero)
        if nota is None or not motivo:
            return 404, self.bauhaus_erro(404, "NFS-e nao encontrada"), "nota %s desconhecida" % numero
        nota["situacao"] = "2"
        nota["cancelamento"] = datetime.date.today().isoformat()
        return 200, {"DadosNfse": {"Numero": numero, "DataCancelamento": nota["cancelamento"]}}, \
            "%s %s" % ("cancelada" if operacao == "cancelar" else "substituida", numero)

    # ---- AssessorPublico

    def nota_assessor(self, rps, inscricao):
        """The NFS-e NOTA issued for one RPS NOTA."""
        with self.trava:
            self.sequencia += 1
            seq = self.sequencia
        numero = "%d%08d" % (datetime.date.today().year, seq)
        codigo = hashlib.sha1(("%s-%s" % (numero, rps.toxml())).encode()).hexdigest()[:8].upper()
        v = lambda nome: texto(primeiro(rps, nome))
        self.registrar_emissao(v("SEQUENCIA"), numero)
        num = lambda nome: float(v(nome) or 0)
        servicos, total = "", 0.0
        for item in filhos(primeiro(rps, "SERVICOS"), "SERVICO"):
            unitario, quantidade = float(texto(primeiro(item, "VALORUNIT")) or 0), float(
                texto(primeiro(item, "QUANTIDADE")) or 0)
            total += unitario * quantidade
            servicos += ("<SERVICO><CODIGO>%s</CODIGO><DESCRICAO>%s</DESCRICAO><QUANTIDADE>%.2f</QUANTIDADE>"
                         "<VALOR>%.2f</VALOR><DESCONTO>%s</DESCONTO></SERVICO>"
                         % (escape(v("ATIVIDADE")), escape(texto(primeiro(item, "DESCRICAO"))), quantidade, unitario,
                            escape(texto(primeiro(item, "DESCONTO")))))
        base = total - num("DEDUCAO")
        data = v("DATAEMISSAO")
        campos = [("COD", numero), ("RPS", codigo), ("SEQUENCIA", v("SEQUENCIA")), ("LOTE", v("LOTE")),
                  ("SITCOD", "1"), ("DATA", data), ("HORA", v("HORAEMISSAO")), ("MESCOMP", data[3:5]),
                  ("ANOCOMP", data[6:10]), ("PRESTINSCRICAOMUN", inscricao),
                  ("PRESTNOMERAZAO", "PRESTADOR DE TESTE"), ("TOMNOMERAZAO", v("NOMERAZAO")),
                  ("TOMCPFCNPJ", v("CPFCNPJ")), ("TOMPREFIXODESC", v("PREFIXO")), ("TOMLOGDESC", v("LOGRADOURO")),
                  ("TOMNUMERO", v("NUMERO")), ("TOMBAIRRODESC", v("BAIRRO")), ("TOMCEP", v("CEP")),
                  ("TOMMUNICIPIOCOD", v("MUNICIPIO")), ("RETIDO", v("RETIDO")),
                  ("VALORTOTALSERVICOS", "%.2f" % total), ("DEDUCAO", "%.2f" % num("DEDUCAO")),
                  ("BASECALC", "%.2f" % base), ("ALIQUOTA", "%.4f" % num("ALIQUOTAAPLICADA")),
                  ("IMPOSTO", "%.2f" % round(base * num("ALIQUOTAAPLICADA") / 100.0, 2)),
                  ("RETENCAO", "%.2f" % num("RETENCAO")), ("OBSSERVICO", v("OBSERVACAO"))]
        return "<NOTA>%s<SERVICOS>%s</SERVICOS></NOTA>" % (
            "".join("<%s>%s</%s>" % (k, escape(x), k) for k, x in campos), servicos)

    def responder_assessor(self, operacao, pedido):
        """(text of Mensagem, journal text) for one AssessorPublico request document."""
        ident = primeiro(pedido, "IDENTIFICACAO")
        inscricao = texto(primeiro(ident, "INSCRICAO"))
        if pedido.localName != "NFSE" or not inscricao:
            raise ValueError("Documento sem NFSE/IDENTIFICACAO/INSCRICAO")
        if operacao == "1":
            notas = filhos(primeiro(pedido, "NOTAS"), "NOTA") if primeiro(pedido, "NOTAS") else []
            if not notas:
                raise ValueError("Nenhuma NOTA no lote")
            data = texto(primeiro(notas[0], "DATAEMISSAO"))
            competencia = (texto(primeiro(ident, "MESCOMP")), texto(primeiro(ident, "ANOCOMP")))
            if competencia != (data[3:5], data[6:10]):
                raise ValueError("Competencia %s/%s difere da emissao %s" % (competencia + (data,)))
            if texto(primeiro(ident, "VERSAO")) != "1.00":
                raise ValueError("Versao invalida")
            lote = texto(primeiro(notas[0], "LOTE"))
            with self.trava:
                self.sequencia += 1
                protocolo = "%d%08d" % (datetime.date.today().year, self.sequencia)
            self.assessor[(inscricao, lote)] = {"rps": notas, "nfse": None, "cancelamentos": {}}
            return protocolo, "-> protocolo %s" % protocolo
        lote = texto(primeiro(ident, "LOTE"))
        registro = self.assessor.get((inscricao, lote))
        if registro is None:
            raise ValueError("Lote %s nao encontrado" % lote)
        if operacao == "2":
            sequencia, motivo = texto(primeiro(ident, "SEQUENCIA")), texto(primeiro(ident, "OBSERVACAO"))
            if not motivo:
                raise ValueError("Motivo do cancelamento nao informado")
            registro["cancelamentos"][sequencia] = motivo
            return escape("<NFSE></NFSE>"), "lote %s rps %s cancelado" % (lote, sequencia)
        if operacao not in ("3", "4"):
            raise ValueError("Operacao desconhecida: %s" % operacao)
        if registro["nfse"] is None:
            if self.modo() == "pendente":
                return (escape("<NFSE><INCONSISTENCIA><ERRO>Lote em processamento</ERRO></INCONSISTENCIA></NFSE>"),
                        "lote %s pendente" % lote)
            registro["nfse"] = [self.nota_assessor(rps, inscricao) for rps in registro["rps"]]
        notas = registro["nfse"]
        if operacao == "4":
            cod = texto(primeiro(ident, "SEQUENCIA"))
            notas = [n for n in notas if "<COD>%s</COD>" % escape(cod) in n]
        # A cancelled RPS comes back with its reason, date and time.
        marcadas = []
        for n in notas:
            for sequencia, motivo in registro["cancelamentos"].items():
                if "<SEQUENCIA>%s</SEQUENCIA>" % escape(sequencia) in n:
                    momento = datetime.datetime.now()
                    n = n.replace("</NOTA>", "<DATACANCEL>%s</DATACANCEL><HORACANCEL>%s</HORACANCEL>"
                                  "<MOTIVOCANCEL>%s</MOTIVOCANCEL></NOTA>"
                                  % (momento.strftime("%d/%m/%Y"), momento.strftime("%H:%M:%S"), escape(motivo)))
            marcadas.append(n)
        return (escape("<NFSE>%s</NFSE>" % "".join(marcadas)),
                "lote %s processado (%d nota(s))" % (lote, len(marcadas)))


class Agili:
    """The Agili service of the municipality: lots and single RPS it received, the NFS-e
    it issued (by RPS) and the cancellations it took."""

    def __init__(self, municipio):
        self.m = municipio
        self.lotes = {}    # protocol -> {"decl": [declaration elements], "nfse": [Nfse texts] or None}
        self.por_rps = {}  # (number, series, type) -> (protocol, index in its lot)
        self.emitidas = {}  # NFS-e number -> its Nfse text (a cancelled one says so)

    def protocolo(self):
        with self.m.trava:
            self.m.sequencia += 1
            return "%d%08d" % (datetime.date.today().year, self.m.sequencia)

    def nfse(self, decl):
        """(number, authenticity code, Nfse text) issued for a declaration; the issuer's
        digital key is not repeated in it."""
        numero = self.protocolo()
        corpo = "".join(c.toxml() for c in filhos(decl))
        codigo = hashlib.sha1(("%s-%s" % (numero, corpo)).encode()).hexdigest()[:8].upper()
        codigo = codigo[:4] + "-" + codigo[4:]
        self.m.registrar_emissao(texto(primeiro(decl, "Rps", "IdentificacaoRps", "Numero")), numero)
        copia = decl.cloneNode(True)
        for chave in descendentes(copia, "ChaveDigital"):
            chave.parentNode.removeChild(chave)
        self.emitidas[numero] = (
            "<Nfse><Numero>%s</Numero><CodigoAutenticidade>%s</CodigoAutenticidade><DataEmissao>%s</DataEmissao>"
            "<SituacaoNfse><Codigo>-8</Codigo></SituacaoNfse>"
            "<DadosPrestador><RazaoSocial>PRESTADOR DE TESTE</RazaoSocial></DadosPrestador>"
            "<DeclaracaoPrestacaoServico>%s</DeclaracaoPrestacaoServico></Nfse>"
            % (numero, codigo, agora(), "".join(c.toxml() for c in filhos(copia))))
        return numero, codigo, self.emitidas[numero]

    def receber(self, decls):
        protocolo = self.protocolo()
        self.lotes[protocolo] = {"decl": decls, "nfse": None}
        for i, decl in enumerate(decls):
            ident = primeiro(decl, "Rps", "IdentificacaoRps")
            chave = tuple(texto(primeiro(ident, n)) for n in ("Numero", "Serie", "Tipo"))
            self.por_rps[chave] = (protocolo, i)
        return protocolo

    def processar(self, protocolo):
        """Issues the NFS-e of a lot once; returns [(number, code, Nfse text)]."""
        lote = self.lotes[protocolo]
        if lote["nfse"] is None:
            lote["nfse"] = [self.nfse(d) for d in lote["decl"]]
        return lote["nfse"]

    def verificar_chave(self, raiz):
        chaves = [texto(c) for c in descendentes(raiz, "ChaveDigital")]
        if not chaves or any(c != self.m.args.chave_agili for c in chaves):
            raise ValueError("Chave digital do prestador invalida")

    def responder(self, operacao, raiz, xml_texto):
        """(answer body, journal text) for one request; ValueError for a refused one."""
        envio, resposta = AGILI[operacao]
        if raiz.localName != envio or raiz.namespaceURI != NS_AGILI:
            raise ValueError("Mensagem %s {%s} nao e %s" % (raiz.localName, raiz.namespaceURI, envio))
        if primeiro(raiz, "UnidadeGestora") is None:
            raise ValueError("Unidade gestora nao informada")
        self.verificar_chave(raiz)
        assinaturas = self.m.verificar_assinaturas(xml_texto)
        prefixo = "chave=verificada assinaturas=%d -> " % assinaturas
        modo = self.m.modo()
        recebido = "<DataRecebimento>%s</DataRecebimento>" % agora()
        if operacao == "GerarNfse":
            decls = filhos(raiz, "DeclaracaoPrestacaoServico")
            if len(decls) != 1 or primeiro(raiz, "LoteRps") is not None:
                raise ValueError("GerarNfse leva uma DeclaracaoPrestacaoServico")
            protocolo = self.receber(decls)
            corpo = recebido + "<Protocolo>%s</Protocolo>" % protocolo
            if modo == "pendente":
                return corpo, prefixo + "pendente %s" % protocolo
            numero, codigo, nfse = self.processar(protocolo)[0]
            return corpo + nfse, prefixo + "emitida %s %s %s" % (protocolo, numero, codigo)
        if operacao == "EnviarLoteRps":
            lote = primeiro(raiz, "LoteRps")
            decls = filhos(primeiro(lote, "ListaRps") or lote, "DeclaracaoPrestacaoServico") if lote else []
            if not decls or texto(primeiro(lote, "QuantidadeRps")) != str(len(decls)):
                raise ValueError("Quantidade de RPS do lote nao confere")
            protocolo = self.receber(decls)
            return recebido + "<Protocolo>%s</Protocolo>" % protocolo, prefixo + "protocolo %s" % protocolo
        if operacao == "ConsultarLoteRps":
            protocolo = texto(primeiro(raiz, "Protocolo"))
            if protocolo not in self.lotes:
                return ("<Situacao>1</Situacao>" + self.m.mensagem("E86", "Protocolo nao encontrado"),
                        prefixo + "lote %s desconhecido" % protocolo)
            if modo == "pendente" and self.lotes[protocolo]["nfse"] is None:
                return ("<Situacao>2</Situacao>" + self.m.mensagem("E4", "Lote ainda nao processado"),
                        prefixo + "lote %s pendente" % protocolo)
            nfse = self.processar(protocolo)
            return ("<Situacao>4</Situacao><ListaNfse>" + "".join(n for _, _, n in nfse) + "</ListaNfse>",
                    prefixo + "lote %s processado" % protocolo)
        if operacao == "ConsultarNfseRps":
            ident = primeiro(raiz, "IdentificacaoRps")
            chave = tuple(texto(primeiro(ident, n)) for n in ("Numero", "Serie", "Tipo"))
            achado = self.por_rps.get(chave)
            if achado is None:
                return self.m.mensagem("E10", "RPS nao encontrado"), prefixo + "rps %s desconhecido" % (chave,)
            protocolo, indice = achado
            if modo == "pendente" and self.lotes[protocolo]["nfse"] is None:
                return self.m.mensagem("E4", "RPS ainda nao processado"), prefixo + "rps %s pendente" % (chave,)
            numero, codigo, nfse = self.processar(protocolo)[indice]
            return nfse, prefixo + "rps %s processado %s %s" % (chave, numero, codigo)
        if operacao == "ConsultarNfseFaixa":
            inicial = int(texto(primeiro(raiz, "NumeroNfseInicial")) or 0)
            final = int(texto(primeiro(raiz, "NumeroNfseFinal")) or 0)
            achadas = [n for numero, n in sorted(self.emitidas.items()) if inicial <= int(numero) <= final]
            return ("<ListaNfse>" + "".join(achadas) + "</ListaNfse>",
                    prefixo + "faixa %d-%d: %d NFS-e" % (inicial, final, len(achadas)))
        # CancelarNfse
        numero = texto(primeiro(raiz, "PedidoCancelamento", "IdentificacaoNfse", "Numero"))
        nfse = self.emitidas.get(numero)
        if nfse is None or "<Codigo>-2</Codigo>" in nfse:
            return self.m.mensagem("E78", "NFS-e nao encontrada"), prefixo + "nfse %s desconhecida" % numero
        motivo = escape(texto(primeiro(raiz, "PedidoCancelamento", "JustificativaCancelamento")))
        self.emitidas[numero] = nfse.replace(
            "<SituacaoNfse><Codigo>-8</Codigo></SituacaoNfse>",
            "<SituacaoNfse><Codigo>-2</Codigo><MotivoCancelamento>%s</MotivoCancelamento></SituacaoNfse>" % motivo)
        protocolo = self.protocolo()
        return ("<DataHora>%s</DataHora><ProtocoloRequerimentoCancelamento>%s</ProtocoloRequerimentoCancelamento>"
                % (agora(), protocolo), prefixo + "cancelada %s" % numero)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.settimeout(10)
        self.request.do_handshake()
        super().setup()

    def log_message(self, *args):
        pass

    def _cn(self):
        cert = self.connection.getpeercert()
        for rdn in (cert or {}).get("subject", ()):
            for chave, valor in rdn:
                if chave == "commonName":
                    return valor
        return "-"

    def _enviar(self, status, corpo, tipo="text/xml; charset=utf-8"):
        dados = corpo if isinstance(corpo, bytes) else corpo.encode("utf-8")
        self.server.municipio.gravar_resposta(dados)
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def _falha(self, status, texto_falha):
        self._enviar(status, '<soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault><faultcode>soap:Client</faultcode>'
                             "<faultstring>%s</faultstring></soap:Fault></soap:Body></soap:Envelope>"
                     % (NS_SOAP, escape(texto_falha)))

    def _bauhaus(self):
        """The Bauhaus REST service: JSON answers, the key checked on every request."""
        municipio = self.server.municipio
        caminho, _, consulta = self.path.partition("?")
        operacao = caminho[len(BAUHAUS):]
        tamanho = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(tamanho).decode("utf-8", "replace") if tamanho else ""
        chave_ok = bool(municipio.args.chave) and self.headers.get("Authorization") == municipio.args.chave
        registro = "%s %s chave=%s" % (caminho, self.command, "ok" if chave_ok else "recusada")
        try:
            if not chave_ok:
                status, resposta, nota = 401, municipio.bauhaus_erro(401, "Chave de acesso invalida"), "recusado"
            elif self.command == "POST" and operacao == "gerar":
                status, resposta, nota = municipio.bauhaus_gerar(corpo)
            elif self.command == "GET" and operacao == "consultar":
                status, resposta, nota = municipio.bauhaus_consultar(urllib.parse.parse_qs(consulta))
            elif self.command == "POST" and operacao in ("cancelar", "substituir"):
                status, resposta, nota = municipio.bauhaus_cancelar(corpo, operacao)
            else:
                status, resposta, nota = 404, municipio.bauhaus_erro(404, "Servico inexistente"), "servico inexistente"
        except Exception as e:  # a malformed request is the client's fault
            status, resposta, nota = 500, municipio.bauhaus_erro(500, "Requisicao invalida", str(e)), "falha: %s" % e
        municipio.diario("%s -> %s" % (registro, nota))
        dados = json.dumps(resposta, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def _pagina_404(self):
        """What a web server itself answers at an address no service is at: its own "not
        found" page, nginx's (or Apache's, under a path naming it), as HTML."""
        tamanho = int(self.headers.get("Content-Length") or 0)
        if tamanho:
            self.rfile.read(tamanho)
        self.server.municipio.diario("%s %s -> pagina 404" % (self.path.split("?")[0], self.command))
        if "apache" in self.path:
            pagina = ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML 2.0//EN">\n<html><head>\n<title>404 Not Found</title>\n'
                      "</head><body>\n<h1>Not Found</h1>\n<p>The requested URL was not found on this server.</p>\n"
                      "</body></html>\n")
        else:
            pagina = ("<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not Found</h1>"
                      "</center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n")
        self._enviar(404, pagina, "text/html")

    def do_GET(self):
        if self.path.startswith(PAGINA_404):
            return self._pagina_404()
        if self.path.startswith(BAUHAUS):
            return self._bauhaus()
        if self.path.startswith(nacional.CAMINHO + "/"):
            return nacional.atender(self, modelo_assinatura)
        return self._falha(404, "Servico inexistente")

    def do_HEAD(self):
        if self.path.startswith(nacional.CAMINHO + "/"):
            return nacional.atender(self, modelo_assinatura)
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _assessor_publico(self, municipio, corpo, registro, cn):
        """One Nfse.Execute call of the AssessorPublico service."""
        env = xml.dom.minidom.parseString(corpo)
        execucao = primeiro(env.documentElement, "Body", "Nfse.Execute")
        if execucao is None or (self.headers.get("SOAPAction") or "").strip('"') != ASSESSOR_ACAO:
            municipio.diario("%s - cert=%s -> recusado: acao" % (registro, cn))
            return self._falha(400, "Acao SOAP desconhecida")
        operacao = texto(primeiro(execucao, "Operacao"))
        senha = hashlib.md5(municipio.senha().encode("cp1252")).hexdigest()
        login = (texto(primeiro(execucao, "Usuario")), texto(primeiro(execucao, "Senha")))
        if login != (municipio.args.usuario, senha):
            municipio.diario("%s Operacao%s cert=%s -> recusado: login" % (registro, operacao, cn))
            return self._falha(401, "Usuario ou senha invalidos")
        pedido = xml.dom.minidom.parseString(texto(primeiro(execucao, "Webxml")).encode("utf-8")).documentElement
        try:
            mensagem, nota = municipio.responder_assessor(operacao, pedido)
        except ValueError as e:
            mensagem = escape("<NFSE><INCONSISTENCIA><ERRO>%s</ERRO></INCONSISTENCIA></NFSE>" % escape(str(e)))
            nota = "erro: %s" % e
        municipio.diario("%s Operacao%s cert=%s %s" % (registro, operacao, cn, nota))
        self._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>%s'
                          "</soap:Body></soap:Envelope>" % (NS_SOAP, ASSESSOR_RESPOSTA % mensagem))

    def _agili(self, operacao, corpo, cn):
        """One request of the Agili service: the answer in the layout's namespace, with the
        reasons of a refusal as its messages."""
        municipio = self.server.municipio
        registro = "/api/%s" % operacao
        if operacao not in AGILI:
            municipio.diario("%s - cert=%s -> falha: servico inexistente" % (registro, cn))
            return self._falha(404, "Servico inexistente")
        tipo = (self.headers.get("Content-Type") or "").split(";")[0].strip()
        if tipo != "application/xml" or self.headers.get("Authorization") is not None:
            municipio.diario("%s - cert=%s -> recusado: Content-Type %s, Authorization %s" % (
                registro, cn, tipo or "-", "presente" if self.headers.get("Authorization") is not None else "-"))
            return self._falha(415, "Envie application/xml sem Authorization")
        envio, resposta = AGILI[operacao]
        try:
            raiz = xml.dom.minidom.parseString(corpo.encode("utf-8")).documentElement
            nome = raiz.localName
            conteudo, nota = municipio.agili.responder(operacao, raiz, corpo)
        except Exception as e:  # refused: the service answers with its message
            nome = envio
            conteudo, nota = municipio.mensagem("E160", str(e)), "erro: %s" % e
        municipio.diario("%s %s cert=%s %s" % (registro, nome, cn, nota))
        dados = ('<?xml version="1.0" encoding="UTF-8"?><%s xmlns="%s">%s</%s>'
                 % (resposta, NS_AGILI, conteudo, resposta)).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def _issrio(self):
        """The Nota Carioca service: ABRASF 1.00 escaped in inputXML, answers in outputXML."""
        municipio = self.server.municipio
        tamanho = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(tamanho).decode("utf-8", "replace")
        cn = self._cn()
        if cn == "-":
            municipio.diario("%s - cert=- -> recusado: sem certificado" % ISSRIO)
            return self._falha(403, "Certificado digital do cliente nao apresentado")
        try:
            body = primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
            pedido = filhos(body)[0]
            operacao = pedido.localName[:-len("Request")]
            if pedido.namespaceURI != NS_CARIOCA or not pedido.localName.endswith("Request"):
                raise ValueError("Elemento de requisicao desconhecido: %s" % pedido.localName)
            if self.headers.get("SOAPAction") != NS_CARIOCA + operacao:
                raise ValueError("SOAPAction invalida: %s" % self.headers.get("SOAPAction"))
            xml_texto = texto(primeiro(pedido, "inputXML"))
            raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
            try:
                resposta, nota = municipio.responder_issrio(raiz, xml_texto)
            except ValueError as e:
                nome = raiz.localName.replace("Envio", "Resposta")
                resposta = '<%s xmlns="%s">%s</%s>' % (nome, NS_ABRASF1, municipio.mensagem("E160", str(e)), nome)
                nota = "erro: %s" % e
            municipio.diario("%s %s cert=%s %s" % (ISSRIO, raiz.localName, cn, nota))
            resposta = municipio.assinar_nfse(resposta)
            self._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                              '<%sResponse xmlns="%s"><outputXML>%s</outputXML></%sResponse></soap:Body></soap:Envelope>'
                         % (NS_SOAP, operacao, NS_CARIOCA, escape(resposta), operacao))
        except Exception as e:  # a malformed request is the client's fault
            municipio.diario("%s - cert=%s -> falha: %s" % (ISSRIO, cn, e))
            self._falha(500, "Requisicao invalida: %s" % e)

    def do_POST(self):
        if self.path.startswith(PAGINA_404):
            return self._pagina_404()
        if self.path.startswith(BAUHAUS):
            return self._bauhaus()
        if self.path.startswith(nacional.CAMINHO + "/"):
            return nacional.atender(self, modelo_assinatura)
        if self.path.split("?")[0].rstrip("/") == issnet.CAMINHO:
            return issnet.atender(self, modelo_assinatura)
        if self.path.split("?")[0].rstrip("/") == ISSRIO:
            return self._issrio()
        if self.path.split("?")[0].rstrip("/") == betha.BETHA:
            return betha.atender(self)
        if self.path.split("?")[0].rstrip("/") == publica.CAMINHO:
            return publica.atender(self)
        if self.path.split("?")[0].rstrip("/") in webiss.CAMINHOS:
            return webiss.atender(self)
        if self.path.split("?")[0].rstrip("/") == ipm.CAMINHO:
            return ipm.atender(self)
        municipio = self.server.municipio
        familia = self.path.strip("/").split("?")[0]
        tamanho = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(tamanho).decode("utf-8", "replace")
        cn = self._cn()
        registro = "/%s" % familia
        if familia.startswith("api/"):
            return self._agili(familia[len("api/"):], corpo, cn)
        if registro == issdsf.CAMINHO:
            return issdsf.atender(self, corpo, cn)
        try:
            if familia == "assessorpublico":
                return self._assessor_publico(municipio, corpo, registro, cn)
            if familia not in ("coplan", "fiorilli", "saatri", "rlz"):
                return self._falha(404, "Servico inexistente")
            if familia in ("coplan", "fiorilli") and cn == "-":
                municipio.diario("%s - cert=- -> recusado: sem certificado" % registro)
                return self._falha(403, "Certificado digital do cliente nao apresentado")
            env = xml.dom.minidom.parseString(corpo)
            body = primeiro(env.documentElement, "Body")
            if familia == "fiorilli":
                op = filhos(body)[0]
                usuario, senha = texto(primeiro(op, "username")), texto(primeiro(op, "password"))
                abrasf = [e for e in filhos(op) if e.localName.endswith("Envio")][0]
                xml_texto = abrasf.toxml()
                resposta_op = op.localName + "Response"
            else:
                dados = descendentes(body, "nfseDadosMsg")[0]
                xml_texto = texto(dados)
                pedido = [e for e in descendentes(body, "*") if e.localName.lower().endswith("request")][0]
                resposta_op = pedido.localName[:-len("request")] + ("response" if familia == "coplan" else "Response")
                usuario = texto(descendentes(env.documentElement, "Username")[0]) if descendentes(
                    env.documentElement, "Username") else ""
                senha = texto(descendentes(env.documentElement, "Password")[0]) if descendentes(
                    env.documentElement, "Password") else ""
            if familia in ("fiorilli", "saatri") and (usuario, senha) != (municipio.args.usuario,
                                                                           municipio.senha()):
                municipio.diario("%s - cert=%s -> recusado: login" % (registro, cn))
                return self._falha(401, "Usuario ou senha invalidos")
            raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
            try:
                resposta, nota = municipio.responder(familia, raiz, xml_texto)
            except ValueError as e:
                nome = RESPOSTAS.get(raiz.localName, "Resposta")
                resposta = '<%s xmlns="%s">%s</%s>' % (nome, NS_ABRASF, municipio.mensagem("E160", str(e)), nome)
                nota = "erro: %s" % e
            municipio.diario("%s %s cert=%s %s" % (registro, raiz.localName, cn, nota))
            if familia != "fiorilli":
                resposta = municipio.assinar_nfse(resposta)
                if municipio.modo() == "listar-duas-vezes":
                    resposta = municipio.listar_duas_vezes(resposta)
            if familia == "coplan":
                # The operation's answer element around the request-named one, as the service does.
                operacao = filhos(body)[0].localName
                saida = ('<%sResponse xmlns="Tributario"><%s><outputXML><![CDATA[%s]]></outputXML></%s></%sResponse>'
                         % (operacao, resposta_op, resposta, resposta_op, operacao))
            elif familia in ("saatri", "rlz"):
                saida = '<%s xmlns="http://nfse.abrasf.org.br"><outputXML>%s</outputXML></%s>' % (
                    resposta_op, escape(resposta), resposta_op)
            else:
                saida = '<ns2:%s xmlns:ns2="http://ws.issweb.fiorilli.com.br/">%s</ns2:%s>' % (
                    resposta_op, resposta, resposta_op)
            envelope = ('<soap:Envelope xmlns:soap="%s"><soap:Body>%s</soap:Body></soap:Envelope>'
                        % (NS_SOAP, saida))
            if familia == "fiorilli":
                # The answer travels as plain XML: signed where it stands, in the envelope.
                envelope = municipio.assinar_nfse(envelope)
            eco = municipio.eco()
            if eco:
                envelope = envelope.replace("<soap:Body>", "<soap:Header><Eco>%s</Eco></soap:Header><soap:Body>" % eco, 1)
            modo = municipio.modo()
            if modo == "resposta-lixo":
                return self._enviar(200, b"isto nao e um XML", "text/xml")
            if modo == "resposta-latin1":
                return self._enviar(200, ('<?xml version="1.0" encoding="ISO-8859-1"?>' + envelope)
                                    .encode("latin-1", "xmlcharrefreplace"), "text/xml; charset=iso-8859-1")
            self._enviar(200, '<?xml version="1.0" encoding="UTF-8"?>' + envelope)
        except Exception as e:  # a malformed request is the client's fault
            municipio.diario("%s - cert=%s -> falha: %s" % (registro, cn, e))
            self._falha(500, "Requisicao invalida: %s" % e)


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cert", required=True)
    ap.add_argument("--chave-agili", default="", help="the issuer's digital key the Agili requests must carry")
    ap.add_argument("--key", required=True)
    ap.add_argument("--ca", required=True, help="CA of the client certificates and of the signatures")
    ap.add_argument("--porta", type=int, default=0)
    ap.add_argument("--modo", default="emitir",
                    choices=["emitir", "pendente", "perder", "falhar", "valor-ilegivel", "servicos-ilegivel", "sem-liquido",
                             "listar-duas-vezes", "e0014-sem-chave", "repetir-emitida", "dps-atrasada", "recusar",
                             "resposta-lixo", "resposta-latin1"])
    ap.add_argument("--respostas", help="folder the bytes of each answer are written to, one numbered file each")
    ap.add_argument("--controle", help="file holding the mode (read at each request)")
    ap.add_argument("--diario", help="journal file, one line per request")
    ap.add_argument("--emitidas", help="ledger of the NFS-e issued, one line each: rps=<RPS number> nfse=<number>")
    ap.add_argument("--matar", help="file naming a process to kill when the NFS-e of an RPS is issued: "
                                    "\"<process id> <RPS number>\"")
    ap.add_argument("--usuario", default="")
    ap.add_argument("--senha", default="")
    ap.add_argument("--chave", default="", help="authorisation key of the Bauhaus service")
    ap.add_argument("--sem-verificar-assinaturas", action="store_true",
                    help="count the signatures without verifying them (timing runs of the client)")
    ap.add_argument("--parar-com-stdin", action="store_true", help="stop when standard input closes")
    args = ap.parse_args()

    servidor = Servidor(("127.0.0.1", args.porta), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(args.cert, args.key)
    ctx.load_verify_locations(args.ca)
    ctx.verify_mode = ssl.CERT_OPTIONAL
    servidor.socket = ctx.wrap_socket(servidor.socket, server_side=True, do_handshake_on_connect=False)
    servidor.municipio = Municipio(args)
    servidor.municipio.agili = Agili(servidor.municipio)
    print("porta=%d" % servidor.server_address[1], flush=True)
    if args.parar_com_stdin:
        threading.Thread(target=servidor.serve_forever, daemon=True).start()
        sys.stdin.read()
    else:
        try:
            servidor.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
