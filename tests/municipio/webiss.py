"""WebISS for the test municipality, in both of its layouts.

/webiss: the ABRASF 1.00 service in the .NET style. Each operation is an element named
after it (RecepcionarLoteRps, ConsultarSituacaoLoteRps, ConsultarLoteRps,
ConsultarNfsePorRps, ConsultarNfse, CancelarNfse) in the service's default namespace
NS_SERVICO, holding "cabec" (the escaped header "cabecalho" with versao "1.00" in NS_MSG)
and "msg" (the escaped message, its root in NS_MSG); the SOAP action is NS_SERVICO +
"INfseServices/" + the operation; the answer is the ABRASF answer escaped in
"<operation>Result" of "<operation>Response". The lot must be signed (its signature is
verified with xmlsec1); it gets a protocol only. The lot situation is 2 while pending and
4 once processed; the lot query, the query by RPS and the NFS-e query by number give the
CompNfse (signed by the municipality); the cancellation gives Cancelamento/Confirmacao.

/webiss202: the ABRASF 2.02 service behind the standard version 2 wrapper
("nfse:<Operation>Request" in NS_SERVICO_202 holding nfseCabecMsg, with versao "2.02",
and nfseDadosMsg; action NS_SERVICO_202 + "/" + the operation; answer escaped in
"outputXML"), whose messages the municipality's ABRASF 2 handlers answer; lots and
unitary RPS must be signed.

Both paths need a client certificate; lots follow the municipality's mode (emitir /
pendente) like the other families'.
"""
import datetime
import xml.dom.minidom
from xml.sax.saxutils import escape

from dom import filhos as _filhos, primeiro as _primeiro, texto as _texto

CAMINHO = "/webiss"
CAMINHO_202 = "/webiss202"
CAMINHOS = (CAMINHO, CAMINHO_202)
NS_SERVICO = "http://tempuri.org/"
NS_MSG = "http://www.abrasf.org.br/nfse"
NS_SERVICO_202 = "http://nfse.abrasf.org.br"
NS_SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
# The namespace the municipality's version 1 NFS-e are built in, replaced by NS_MSG.
NS_ABRASF1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd"

# Version 1: operation -> (root of the request, root of the answer).
OPERACOES = {
    "RecepcionarLoteRps": ("EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"),
    "ConsultarSituacaoLoteRps": ("ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsResposta"),
    "ConsultarLoteRps": ("ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"),
    "ConsultarNfsePorRps": ("ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"),
    "ConsultarNfse": ("ConsultarNfseEnvio", "ConsultarNfseResposta"),
    "CancelarNfse": ("CancelarNfseEnvio", "CancelarNfseResposta"),
}
# 2.02: the operations whose messages carry RPS, which must come signed.
ASSINADAS_202 = ("RecepcionarLoteRps", "RecepcionarLoteRpsSincrono", "GerarNfse")


def _cabecalho(texto_cabec, versao, ns):
    raiz = xml.dom.minidom.parseString(texto_cabec.encode("utf-8")).documentElement
    if raiz.localName != "cabecalho" or raiz.namespaceURI != ns or raiz.getAttribute("versao") != versao:
        raise ValueError("Cabecalho invalido: %s" % texto_cabec)


class WebISS:
    """The version 1 answers, over the municipality's lots and RPS."""

    def __init__(self, municipio):
        self.m = municipio
        self.canceladas = {}  # NFS-e number -> date and time

    def gerar(self, inf):
        """The CompNfse of an RPS in the namespace of the layout."""
        return self.m.comp_nfse_v1(inf).replace('<CompNfse xmlns="%s">' % NS_ABRASF1, '<CompNfse xmlns="%s">' % NS_MSG, 1)

    def emitidas(self):
        return [(n, self.marcar(n, t)) for lote in self.m.lotes.values() if lote.get("webiss")
                for n, t in ((_numero(t), t) for t in (lote["nfse"] or []))]

    def marcar(self, numero, comp):
        """A cancelled NFS-e carries its cancellation."""
        quando = self.canceladas.get(numero)
        if quando is None:
            return comp
        return comp.replace("</CompNfse>", "<NfseCancelamento><Confirmacao><InfConfirmacaoCancelamento>"
                                           "<Sucesso>true</Sucesso><DataHora>%s</DataHora>"
                                           "</InfConfirmacaoCancelamento></Confirmacao></NfseCancelamento>"
                                           "</CompNfse>" % quando)

    def pendente(self, protocolo):
        return self.m.modo() == "pendente" and self.m.lotes[protocolo]["nfse"] is None

    def responder(self, operacao, raiz, xml_texto):
        """(content of the answer root, journal text); ValueError for a refused request."""
        if raiz.localName != OPERACOES[operacao][0] or raiz.namespaceURI != NS_MSG:
            raise ValueError("Mensagem %s {%s} nao e %s" % (raiz.localName, raiz.namespaceURI, OPERACOES[operacao][0]))
        if operacao == "RecepcionarLoteRps":
            protocolo, assinaturas = self.m.receber_rps_v1(raiz, xml_texto)
            if assinaturas == 0:
                del self.m.lotes[protocolo]
                raise ValueError("Lote sem assinatura digital")
            lote = self.m.lotes[protocolo]
            lote["gerar"] = lambda _, inf: self.gerar(inf)
            lote["webiss"] = True
            if _texto(_primeiro(raiz, "LoteRps", "QuantidadeRps")) != str(len(lote["rps"])):
                raise ValueError("Quantidade de RPS do lote nao confere")
            return ("<NumeroLote>%s</NumeroLote><DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo>"
                    % (escape(_texto(_primeiro(raiz, "LoteRps", "NumeroLote"))), _agora(), protocolo),
                    "assinaturas=%d -> protocolo %s" % (assinaturas, protocolo))
        assinaturas = self.m.verificar_assinaturas(xml_texto)
        prefixo = "assinaturas=%d -> " % assinaturas
        if operacao in ("ConsultarSituacaoLoteRps", "ConsultarLoteRps"):
            protocolo = _texto(_primeiro(raiz, "Protocolo"))
            if protocolo not in self.m.lotes:
                return self.m.mensagem("E86", "Protocolo nao encontrado"), prefixo + "lote %s desconhecido" % protocolo
            pendente = self.pendente(protocolo)
            if operacao == "ConsultarSituacaoLoteRps":
                if not pendente:
                    self.m.processar(protocolo)
                return ("<NumeroLote>%s</NumeroLote><Situacao>%d</Situacao>" % (protocolo, 2 if pendente else 4),
                        prefixo + "lote %s %s" % (protocolo, "pendente" if pendente else "processado"))
            if pendente:
                return (self.m.mensagem("E4", "Lote ainda nao processado", "Consulte mais tarde"),
                        prefixo + "lote %s pendente" % protocolo)
            nfse = [self.marcar(_numero(t), t) for t in self.m.processar(protocolo)]
            return "<ListaNfse>%s</ListaNfse>" % "".join(nfse), prefixo + "lote %s processado" % protocolo
        if operacao == "ConsultarNfsePorRps":
            chave = self.m.chave_rps_v1(_primeiro(raiz, "IdentificacaoRps"))
            protocolo = self.m.por_rps.get(chave)
            if protocolo is None:
                return self.m.mensagem("E10", "RPS nao encontrado"), prefixo + "rps %s desconhecido" % (chave,)
            if self.pendente(protocolo):
                return (self.m.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde"),
                        prefixo + "rps %s pendente" % (chave,))
            indice = [i for i, (_, inf) in enumerate(self.m.lotes[protocolo]["rps"])
                      if self.m.chave_rps_v1(_primeiro(inf, "IdentificacaoRps")) == chave][0]
            texto = self.m.processar(protocolo)[indice]
            return self.marcar(_numero(texto), texto), prefixo + "rps %s processado" % (chave,)
        if operacao == "ConsultarNfse":
            numero = _texto(_primeiro(raiz, "NumeroNfse"))
            achadas = [t for n, t in self.emitidas() if n == numero]
            if not achadas:
                return self.m.mensagem("E78", "NFS-e nao encontrada"), prefixo + "nfse %s desconhecida" % numero
            return "<ListaNfse>%s</ListaNfse>" % "".join(achadas), prefixo + "nfse %s consultada" % numero
        # CancelarNfse
        pedido = _primeiro(raiz, "Pedido")
        numero = _texto(_primeiro(pedido, "InfPedidoCancelamento", "IdentificacaoNfse", "Numero"))
        if numero not in {n for n, _ in self.emitidas()} or numero in self.canceladas:
            return self.m.mensagem("E78", "NFS-e nao encontrada"), prefixo + "nfse %s desconhecida" % numero
        self.canceladas[numero] = _agora()
        return ("<Cancelamento><Confirmacao>%s<InfConfirmacaoCancelamento><Sucesso>true</Sucesso>"
                "<DataHora>%s</DataHora></InfConfirmacaoCancelamento></Confirmacao></Cancelamento>"
                % (pedido.toxml(), self.canceladas[numero]), prefixo + "cancelada %s" % numero)


def _numero(comp):
    """The NFS-e number of a CompNfse text."""
    inicio = comp.index("<Numero>") + len("<Numero>")
    return comp[inicio:comp.index("</Numero>", inicio)]


def _agora():
    return datetime.datetime.now().replace(microsecond=0).isoformat()


def _versao1(handler, municipio, corpo, cn):
    body = _primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
    pedido = _filhos(body)[0]
    operacao = pedido.localName
    if pedido.namespaceURI != NS_SERVICO or operacao not in OPERACOES:
        raise ValueError("Elemento de requisicao desconhecido: %s" % operacao)
    if handler.headers.get("SOAPAction") != NS_SERVICO + "INfseServices/" + operacao:
        raise ValueError("SOAPAction invalida: %s" % handler.headers.get("SOAPAction"))
    _cabecalho(_texto(_primeiro(pedido, "cabec")), "1.00", NS_MSG)
    xml_texto = _texto(_primeiro(pedido, "msg"))
    raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
    resposta = OPERACOES[operacao][1]
    try:
        conteudo, nota = municipio.webiss.responder(operacao, raiz, xml_texto)
    except ValueError as e:
        conteudo, nota = municipio.mensagem("E160", str(e)), "erro: %s" % e
    municipio.diario("%s %s cert=%s %s" % (CAMINHO, raiz.localName, cn, nota))
    abrasf = municipio.assinar_nfse('<%s xmlns="%s">%s</%s>' % (resposta, NS_MSG, conteudo, resposta))
    return ('<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
            % (operacao, NS_SERVICO, operacao, escape(abrasf), operacao, operacao))


def _versao202(handler, municipio, corpo, cn):
    body = _primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
    pedido = _filhos(body)[0]
    if pedido.namespaceURI != NS_SERVICO_202 or pedido.prefix != "nfse" or not pedido.localName.endswith("Request"):
        raise ValueError("Elemento de requisicao desconhecido: %s" % pedido.tagName)
    operacao = pedido.localName[:-len("Request")]
    if handler.headers.get("SOAPAction") != NS_SERVICO_202 + "/" + operacao:
        raise ValueError("SOAPAction invalida: %s" % handler.headers.get("SOAPAction"))
    _cabecalho(_texto(_primeiro(pedido, "nfseCabecMsg")), "2.02", "http://www.abrasf.org.br/nfse.xsd")
    xml_texto = _texto(_primeiro(pedido, "nfseDadosMsg"))
    raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
    try:
        if operacao in ASSINADAS_202:
            rps = len(raiz.getElementsByTagNameNS("*", "InfDeclaracaoPrestacaoServico"))
            lote = 0 if operacao == "GerarNfse" else 1
            if xml_texto.count("SignatureValue>") // 2 < rps + lote:
                raise ValueError("RPS e lote devem ser assinados")
        resposta, nota = municipio.responder("webiss", raiz, xml_texto)
    except ValueError as e:
        nome = raiz.localName.replace("Envio", "Resposta")
        resposta = '<%s xmlns="http://www.abrasf.org.br/nfse.xsd">%s</%s>' % (
            nome, municipio.mensagem("E160", str(e)), nome)
        nota = "erro: %s" % e
    municipio.diario("%s %s cert=%s %s" % (CAMINHO_202, raiz.localName, cn, nota))
    resposta = municipio.assinar_nfse(resposta)
    return '<%sResponse xmlns="%s"><outputXML>%s</outputXML></%sResponse>' % (
        operacao, NS_SERVICO_202, escape(resposta), operacao)


def atender(handler):
    """One POST to /webiss or /webiss202, answered through the handler of the test
    municipality."""
    municipio = handler.server.municipio
    caminho = handler.path.split("?")[0].rstrip("/")
    with municipio.trava:
        if not hasattr(municipio, "webiss"):
            municipio.webiss = WebISS(municipio)
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho).decode("utf-8", "replace")
    cn = handler._cn()
    if cn == "-":
        municipio.diario("%s - cert=- -> recusado: sem certificado" % caminho)
        return handler._falha(403, "Certificado digital do cliente nao apresentado")
    try:
        saida = (_versao1 if caminho == CAMINHO else _versao202)(handler, municipio, corpo, cn)
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>%s'
                             '</soap:Body></soap:Envelope>' % (NS_SOAP, saida))
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (caminho, cn, e))
        handler._falha(500, "Requisicao invalida: %s" % e)
