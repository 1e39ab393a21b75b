"""The IPM service of the test municipality (path /ipm): the family's own layout, the
document uploaded as the file of a multipart/form-data POST, no SOAP.

Layout 1.00 sends the fields "login" and "senha" (checked against --usuario/--senha) with
the file "f1"; layout 1.01 sends the file alone with "Authorization: Basic" (the same
credentials). A bad or missing login gets the service's plain-text answer. Every
signature of the document (the RPS, or the cancellation signed by its Id "nota") is
verified with `xmlsec1 --verify` against the CA of --ca. No client certificate is asked
for.

Documents: "nfse" with "rps"/"nf" (emission: the NFS-e is issued at once and the answer
carries its data, not the document: "numero_nfse", "serie_nfse", "data_nfse",
"hora_nfse", "link_nfse", "cod_verificador_autenticidade"), "nfse" > "pesquisa" (the
query by verification code or by number), "consulta_rps", and the cancellation ("nfse"
whose "nf" has "situacao" C, or "solicitacao_cancelamento"). Answers are "retorno"
documents whose "mensagem" holds "00001 - Sucesso" on success (the service's alert
code) or the error's code and text. Journal lines: "/ipm <document> cert=<common name
or -> assinaturas=<verified count> -> <result>".

The service follows the municipality's mode: in "pendente" an emission is received but
the RPS is not converted into an NFS-e (the answer is "00001 - Sucesso" without the NFS-e
data), and the query by RPS answers "00004 - RPS ainda nao processado" for as long as the
mode stays; the first query by RPS made in mode "emitir" converts it.
"""
import base64
import datetime
import email.parser
import email.policy
import hashlib
import os
import tempfile
import xml.dom.minidom
from xml.sax.saxutils import escape

from issnet import _filhos, _primeiro, _texto
import ferramentas

CAMINHO = "/ipm"
LINK = "https://nfse.ipm.teste/consulta?codigo=%s&cidade=%s"


def _mensagem(codigo, texto):
    return "<mensagem><codigo>%s - %s</codigo></mensagem>" % (escape(codigo), escape(texto))


def _partes(handler, corpo):
    """{field name: bytes} of the multipart body; the file part also under "arquivo"."""
    cabecalho = "Content-Type: %s\r\n\r\n" % handler.headers.get("Content-Type", "")
    mensagem = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(cabecalho.encode() + corpo)
    if not mensagem.is_multipart():
        raise ValueError("Corpo nao e multipart/form-data")
    partes = {}
    for parte in mensagem.iter_parts():
        nome = parte.get_param("name", header="content-disposition")
        dados = parte.get_payload(decode=True) or b""
        partes[nome] = dados
        if parte.get_filename():
            partes["arquivo"] = dados
    return partes


class IPM:
    """NFS-e issued and cancelled by the IPM service."""

    def __init__(self, municipio):
        self.m = municipio
        self.notas = {}  # verification code -> {"numero", "serie", "data", "hora", "rps", "situacao"}
        self.pendentes = {}  # RPS number without leading zeros -> (RPS number, city, document) not converted

    def verificar(self, xml_texto):
        """Number of signatures, each verified; ValueError for one that does not verify."""
        total = xml_texto.count("SignatureValue>") // 2
        if total == 0 or self.m.args.sem_verificar_assinaturas:
            return total
        with tempfile.TemporaryDirectory() as d:
            arquivo = os.path.join(d, "ipm.xml")
            with open(arquivo, "w", encoding="utf-8") as f:
                f.write(xml_texto)
            for i in range(1, total + 1):
                rc, saida = ferramentas.executar(["xmlsec1", "--verify", "--trusted-pem", self.m.args.ca,
                                                  "--id-attr:Id", "nfse",
                                                  "--node-xpath", "(//*[local-name()='Signature'])[%d]" % i, arquivo])
                if rc != 0:
                    raise ValueError("Assinatura digital invalida: %s" % saida.strip()[-200:])
        return total

    def dados(self, codigo):
        n = self.notas[codigo]
        return ("<numero_nfse>%s</numero_nfse><serie_nfse>%s</serie_nfse><data_nfse>%s</data_nfse>"
                "<hora_nfse>%s</hora_nfse><link_nfse>%s</link_nfse>"
                "<cod_verificador_autenticidade>%s</cod_verificador_autenticidade>"
                "<situacao_codigo_nfse>%s</situacao_codigo_nfse><situacao_descricao_nfse>%s</situacao_descricao_nfse>"
                % (n["numero"], n["serie"], n["data"], n["hora"], escape(LINK % (codigo, n["cidade"])), codigo,
                   n["situacao"], "Cancelada" if n["situacao"] == "2" else "Emitida"))

    def emitir(self, raiz, xml_texto):
        nf = _primeiro(raiz, "nf")
        if _primeiro(raiz, "prestador") is None or _primeiro(raiz, "tomador") is None or nf is None:
            raise ValueError("Documento sem prestador, tomador ou nf")
        if not _texto(_primeiro(nf, "valor_total")):
            return _mensagem("00110", "Valor total nao informado"), "recusada: sem valor"
        rps = _texto(_primeiro(raiz, "rps", "nro_recibo_provisorio"))
        cidade = _texto(_primeiro(raiz, "prestador", "cidade"))
        if self.m.modo() == "pendente":
            self.pendentes[rps.lstrip("0")] = (rps, cidade, xml_texto)
            return _mensagem("00001", "Sucesso"), "pendente rps %s" % rps
        codigo = self.converter(rps, cidade, xml_texto)
        return _mensagem("00001", "Sucesso") + self.dados(codigo), "emitida %s %s" % (self.notas[codigo]["numero"],
                                                                                     codigo)

    def converter(self, rps, cidade, xml_texto):
        """Issues the NFS-e of an RPS; its verification code."""
        with self.m.trava:
            self.m.sequencia += 1
            numero = "%d%08d" % (datetime.date.today().year, self.m.sequencia)
        codigo = hashlib.sha1(("%s-%s" % (numero, xml_texto)).encode()).hexdigest()[:8].upper()
        agora = datetime.datetime.now()
        self.notas[codigo] = {"numero": numero, "serie": "1", "data": agora.strftime("%d/%m/%Y"),
                              "hora": agora.strftime("%H:%M:%S"), "situacao": "1", "rps": rps, "cidade": cidade}
        self.m.registrar_emissao(rps, numero)
        return codigo

    def por_numero(self, numero):
        return next((c for c, n in self.notas.items() if n["numero"] == numero), None)

    def responder(self, raiz, xml_texto):
        """(content of "retorno", journal text); ValueError for a refused document."""
        if raiz.localName == "consulta_rps":
            rps = _texto(_primeiro(raiz, "numero_rps")).lstrip("0")
            if rps in self.pendentes:
                if self.m.modo() == "pendente":
                    return _mensagem("00004", "RPS ainda nao processado"), "rps %s pendente" % rps
                self.converter(*self.pendentes.pop(rps))
            codigo = next((c for c, n in self.notas.items() if n["rps"].lstrip("0") == rps), None)
            if codigo is None:
                return _mensagem("00404", "RPS nao encontrado"), "rps %s desconhecido" % rps
            return _mensagem("00001", "Sucesso") + self.dados(codigo), "rps %s consultado" % rps
        if raiz.localName == "solicitacao_cancelamento":
            return self.cancelar(_texto(_primeiro(raiz, "documentos", "nfse", "numero")))
        if raiz.localName != "nfse":
            raise ValueError("Documento desconhecido: %s" % raiz.localName)
        pesquisa = _primeiro(raiz, "pesquisa")
        if pesquisa is not None:
            codigo = _texto(_primeiro(pesquisa, "codigo_autenticidade")) or self.por_numero(
                _texto(_primeiro(pesquisa, "numero")))
            if codigo not in self.notas:
                return _mensagem("00404", "NFS-e nao encontrada"), "nfse desconhecida"
            return _mensagem("00001", "Sucesso") + self.dados(codigo), "consultada %s" % self.notas[codigo]["numero"]
        if _texto(_primeiro(raiz, "nf", "situacao")) == "C":
            return self.cancelar(_texto(_primeiro(raiz, "nf", "numero")))
        return self.emitir(raiz, xml_texto)

    def cancelar(self, numero):
        codigo = self.por_numero(numero)
        if codigo is None or self.notas[codigo]["situacao"] == "2":
            return _mensagem("00404", "NFS-e nao encontrada"), "nfse %s desconhecida" % numero
        self.notas[codigo]["situacao"] = "2"
        return _mensagem("00001", "Sucesso") + self.dados(codigo), "cancelada %s" % numero


def _login(handler, partes, municipio):
    """The login of the request: the form fields, else the Basic header."""
    if "login" in partes:
        return partes["login"].decode("utf-8", "replace"), partes.get("senha", b"").decode("utf-8", "replace")
    autorizacao = handler.headers.get("Authorization") or ""
    if not autorizacao.startswith("Basic "):
        return None, None
    usuario, _, senha = base64.b64decode(autorizacao[6:]).decode("cp1252").partition(":")
    return usuario, senha


def atender(handler):
    """Answers one POST of the /ipm path on the HTTP handler."""
    municipio = handler.server.municipio
    with municipio.trava:
        if not hasattr(municipio, "ipm"):
            municipio.ipm = IPM(municipio)
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho)
    cn = handler._cn()
    try:
        partes = _partes(handler, corpo)
        usuario, senha = _login(handler, partes, municipio)
        if (usuario, senha) != (municipio.args.usuario, municipio.senha()) or not municipio.args.usuario:
            municipio.diario("%s - cert=%s -> recusado: login" % (CAMINHO, cn))
            return _plano(handler, "Usuário ou senha inválidos.")
        xml_texto = partes.get("arquivo", b"").decode("utf-8")
        if not xml_texto.strip():
            municipio.diario("%s - cert=%s -> documento vazio" % (CAMINHO, cn))
            return handler._enviar(200, "<retorno>%s</retorno>" % _mensagem("00100", "Nenhum documento enviado"))
        raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        try:
            assinaturas = municipio.ipm.verificar(xml_texto)
            conteudo, nota = municipio.ipm.responder(raiz, xml_texto)
        except ValueError as e:
            assinaturas, conteudo, nota = 0, _mensagem("00160", str(e)), "erro: %s" % e
        municipio.diario("%s %s cert=%s assinaturas=%d -> %s" % (CAMINHO, raiz.localName, cn, assinaturas, nota))
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><retorno>%s</retorno>' % conteudo)
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (CAMINHO, cn, e))
        _plano(handler, "Requisicao invalida: %s" % e)


def _plano(handler, texto):
    dados = texto.encode("utf-8")
    handler.send_response(200)
    handler.send_header("Content-Type", "text/plain; charset=utf-8")
    handler.send_header("Content-Length", str(len(dados)))
    handler.end_headers()
    handler.wfile.write(dados)
