"""The Publica path of the test municipality (/publica).

Every operation comes as "<ns2:Operation><XML><![CDATA[message]]></XML></ns2:Operation>"
in the SOAP body, ns2 bound to NS_SERVICO_PUBLICA, with an empty SOAPAction and WITHOUT a
client certificate (a request that presents one is refused); the ABRASF 1.00 messages are
in NS_PUBLICA, their identifiers are the attribute "id". Every signature is verified with
`xmlsec1 --verify`; every message must be signed but the range query. The answer is the
ABRASF answer escaped in "return" of "<ns2:OperationResponse>".

It speaks the asynchronous lot (LoteRps must carry versao="1.00" and id="Lote_<n>";
protocol only), the unitary GerarNfse (emitir: the CompNfse in ListaNfse at once), the lot
situation (2 while pending, 4 once processed), the lot query, the query by RPS (answered
in ConsultarNfseResposta), the range query (ConsultarNfseFaixaEnvio, 15-digit numbers) and
the cancellation (id="CANC" + the 15-digit number, a motive required). The lots and NFS-e
are the municipality's own (Municipio in municipio_teste.py), issued as ABRASF 1.00
CompNfse in the Publica namespace and signed by the municipality.
"""
import datetime
import re
import xml.dom.minidom
from xml.sax.saxutils import escape

from dom import filhos as _filhos, primeiro as _primeiro, texto as _texto

CAMINHO = "/publica"
NS_PUBLICA = "http://www.publica.inf.br"
NS_SERVICO_PUBLICA = "http://service.nfse.integracao.ws.publica/"
NS_SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
NS_ABRASF1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd"

# Operation element -> (root of the request, root of the answer).
OPERACOES = {
    "RecepcionarLoteRps": ("EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"),
    "GerarNfse": ("GerarNfseEnvio", "GerarNfseResposta"),
    "ConsultarSituacaoLoteRps": ("ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsResposta"),
    "ConsultarLoteRps": ("ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"),
    "ConsultarNfsePorRps": ("ConsultarNfseRpsEnvio", "ConsultarNfseResposta"),
    "ConsultarNfseFaixa": ("ConsultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta"),
    "CancelarNfse": ("CancelarNfseEnvio", "CancelarNfseResposta"),
}
NUMERO_NFSE = re.compile(r"[0-9]{15}")


def _agora():
    return datetime.datetime.now().replace(microsecond=0).isoformat()


def _publica(nfse):
    """A CompNfse the municipality issued, in the Publica namespace."""
    return nfse.replace('<CompNfse xmlns="%s">' % NS_ABRASF1, '<CompNfse xmlns="%s">' % NS_PUBLICA, 1)


def _emitidas(municipio):
    """Every NFS-e issued so far: (number, CompNfse text)."""
    r = []
    for lote in list(municipio.lotes.values()):
        for nfse in lote["nfse"] or []:
            numero = re.search(r"<Numero>([0-9]+)</Numero>", nfse).group(1)
            r.append((int(numero), nfse))
    return r


def responder(municipio, operacao, raiz, xml_texto):
    """(answer XML, journal text) for one message of the Publica path."""
    envio, resposta = OPERACOES[operacao]
    if raiz.localName != envio or raiz.namespaceURI != NS_PUBLICA:
        raise ValueError("Mensagem inesperada em %s: {%s}%s" % (operacao, raiz.namespaceURI, raiz.localName))
    protocolo = None
    if operacao in ("RecepcionarLoteRps", "GerarNfse"):
        lote = _primeiro(raiz, "LoteRps")
        if operacao == "RecepcionarLoteRps" and (
                lote is None or lote.getAttribute("versao") != "1.00" or
                lote.getAttribute("id") != "Lote_" + _texto(_primeiro(lote, "NumeroLote"))):
            raise ValueError("LoteRps sem versao=\"1.00\" ou sem id=\"Lote_<numero>\"")
        protocolo, assinaturas = municipio.receber_rps_v1(raiz, xml_texto)
    else:
        assinaturas = municipio.verificar_assinaturas(xml_texto)
    if assinaturas == 0 and operacao != "ConsultarNfseFaixa":
        raise ValueError("Mensagem sem assinatura digital")
    abre, fecha = '<%s xmlns="%s">' % (resposta, NS_PUBLICA), "</%s>" % resposta
    assinado = "assinaturas=%d -> " % assinaturas
    modo = municipio.modo()
    if operacao == "RecepcionarLoteRps":
        return (abre + "<NumeroLote>%s</NumeroLote><DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo>"
                % (escape(_texto(_primeiro(raiz, "LoteRps", "NumeroLote"))), _agora(), protocolo) + fecha,
                assinado + "protocolo %s" % protocolo)
    if operacao == "GerarNfse":
        if modo == "pendente":
            return (abre + municipio.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde") + fecha,
                    assinado + "pendente %s" % protocolo)
        nfse = _publica(municipio.processar(protocolo)[0])
        return (abre + "<DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo><ListaNfse>%s</ListaNfse>"
                % (_agora(), protocolo, nfse) + fecha, assinado + "emitida %s" % protocolo)
    if operacao in ("ConsultarSituacaoLoteRps", "ConsultarLoteRps"):
        protocolo = _texto(_primeiro(raiz, "Protocolo"))
        if protocolo not in municipio.lotes:
            return abre + municipio.mensagem("E86", "Protocolo nao encontrado") + fecha, \
                assinado + "lote %s desconhecido" % protocolo
        pendente = modo == "pendente" and municipio.lotes[protocolo]["nfse"] is None
        if operacao == "ConsultarSituacaoLoteRps":
            if not pendente:
                municipio.processar(protocolo)
            return (abre + "<NumeroLote>%s</NumeroLote><Situacao>%d</Situacao>" % (protocolo, 2 if pendente else 4)
                    + fecha, assinado + "lote %s %s" % (protocolo, "pendente" if pendente else "processado"))
        if pendente:
            return (abre + municipio.mensagem("E4", "Lote ainda nao processado", "Consulte mais tarde") + fecha,
                    assinado + "lote %s pendente" % protocolo)
        nfse = "".join(_publica(n) for n in municipio.processar(protocolo))
        return abre + "<ListaNfse>" + nfse + "</ListaNfse>" + fecha, assinado + "lote %s processado" % protocolo
    if operacao == "ConsultarNfsePorRps":
        chave = municipio.chave_rps_v1(_primeiro(raiz, "IdentificacaoRps"))
        protocolo = municipio.por_rps.get(chave)
        if protocolo is None:
            return abre + municipio.mensagem("E10", "RPS nao encontrado") + fecha, assinado + "rps %s desconhecido" % (
                chave,)
        if modo == "pendente" and municipio.lotes[protocolo]["nfse"] is None:
            return (abre + municipio.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde") + fecha,
                    assinado + "rps %s pendente" % (chave,))
        indice = [i for i, (_, inf) in enumerate(municipio.lotes[protocolo]["rps"])
                  if municipio.chave_rps_v1(_primeiro(inf, "IdentificacaoRps")) == chave][0]
        nfse = _publica(municipio.processar(protocolo)[indice])
        return abre + "<ListaNfse>" + nfse + "</ListaNfse>" + fecha, assinado + "rps %s processado" % (chave,)
    if operacao == "ConsultarNfseFaixa":
        inicial = _texto(_primeiro(raiz, "Faixa", "NumeroNfseInicial"))
        final = _texto(_primeiro(raiz, "Faixa", "NumeroNfseFinal")) or inicial
        if not NUMERO_NFSE.fullmatch(inicial) or not NUMERO_NFSE.fullmatch(final):
            raise ValueError("Numeros da faixa devem ter 15 digitos")
        achadas = [n for numero, n in _emitidas(municipio) if int(inicial) <= numero <= int(final)]
        return (abre + "<ListaNfse>" + "".join(_publica(n) for n in achadas) + "</ListaNfse>" + fecha,
                assinado + "faixa %s-%s: %d NFS-e" % (inicial, final, len(achadas)))
    # CancelarNfse
    inf = _primeiro(raiz, "Pedido", "InfPedidoCancelamento")
    numero = _texto(_primeiro(inf, "IdentificacaoNfse", "Numero"))
    if not NUMERO_NFSE.fullmatch(numero) or inf.getAttribute("id") != "CANC" + numero:
        raise ValueError("Pedido de cancelamento sem numero de 15 digitos ou sem id=\"CANC<numero>\"")
    if not _texto(_primeiro(inf, "MotivoCancelamento")):
        raise ValueError("Motivo do cancelamento nao informado")
    pedido = _primeiro(raiz, "Pedido")
    return (abre + "<Cancelamento><Confirmacao>%s<DataHoraCancelamento>%s</DataHoraCancelamento></Confirmacao>"
            "</Cancelamento>" % ("".join(c.toxml() for c in _filhos(pedido)), _agora()) + fecha,
            assinado + "cancelada %s" % numero)


def atender(handler):
    """One POST to the Publica path, answered through the handler of the test municipality."""
    municipio = handler.server.municipio
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho).decode("utf-8", "replace")
    cn = handler._cn()
    if cn != "-":
        municipio.diario("%s - cert=%s -> recusado: certificado de cliente" % (CAMINHO, cn))
        return handler._falha(403, "Este servico nao usa certificado digital do cliente")
    try:
        if handler.headers.get("SOAPAction") not in ("", '""'):
            raise ValueError("SOAPAction deve ser vazia: %r" % handler.headers.get("SOAPAction"))
        body = _primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
        pedido = _filhos(body)[0]
        operacao = pedido.localName
        if (pedido.namespaceURI != NS_SERVICO_PUBLICA or pedido.prefix != "ns2" or operacao not in OPERACOES):
            raise ValueError("Elemento de requisicao desconhecido: %s" % pedido.tagName)
        dados = _primeiro(pedido, "XML")
        if dados is None or not any(c.nodeType == c.CDATA_SECTION_NODE for c in dados.childNodes):
            raise ValueError("Mensagem fora de CDATA em XML")
        xml_texto = _texto(dados)
        raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        try:
            resposta, nota = responder(municipio, operacao, raiz, xml_texto)
        except ValueError as e:
            nome = OPERACOES[operacao][1]
            resposta = '<%s xmlns="%s">%s</%s>' % (nome, NS_PUBLICA, municipio.mensagem("E160", str(e)), nome)
            nota = "erro: %s" % e
        municipio.diario("%s %s cert=%s %s" % (CAMINHO, raiz.localName, cn, nota))
        resposta = municipio.assinar_nfse(resposta)
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                             '<ns2:%sResponse xmlns:ns2="%s"><return>%s</return></ns2:%sResponse></soap:Body>'
                             "</soap:Envelope>" % (NS_SOAP, operacao, NS_SERVICO_PUBLICA, escape(resposta), operacao))
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (CAMINHO, cn, e))
        handler._falha(500, "Requisicao invalida: %s" % e)
