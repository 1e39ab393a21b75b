"""The Betha 2.02 service of the test municipality (path /betha).

Every operation is an element "<Operation>" of the Betha namespace (NS_BETHA) in the SOAP
body, holding "nfseCabecMsg" (a "cabecalho" of version 2.02, escaped) and "nfseDadosMsg"
(the ABRASF 2.02 message, escaped); the SOAP action is the bare name "<Operation>Envio"
("ConsultarNfseRpsEnvio" for ConsultarNfsePorRps, "ConsultarNfseFaixaEnvio" for
ConsultarNfseFaixa). No client certificate is asked for. A lot must be signed, and so must
each of its RPS; every signature is verified with `xmlsec1 --verify` against the CA. The
ABRASF answer, in the Betha namespace and with the NFS-e signed by the municipality,
comes back escaped in "return" of "<Operation>Response". The lots and queries themselves
are those of the ABRASF 2 paths (Municipio.responder), journaled as "/betha <message>
cert=<common name or -> ...".
"""
import sys
import xml.dom.minidom
from xml.sax.saxutils import escape

BETHA = "/betha"
NS_BETHA = "http://www.betha.com.br/e-nota-contribuinte-ws"
# Operation element -> SOAP action, where it is not the element + "Envio".
ACOES = {"ConsultarNfsePorRps": "ConsultarNfseRpsEnvio"}
LOTES = ("EnviarLoteRpsEnvio", "EnviarLoteRpsSincronoEnvio")


def atender(handler):
    """Answers one POST of the /betha path on the HTTP handler."""
    m = sys.modules[type(handler).__module__]
    municipio = handler.server.municipio
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho).decode("utf-8", "replace")
    cn = handler._cn()
    try:
        body = m.primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
        pedido = m.filhos(body)[0]
        operacao = pedido.localName
        if pedido.namespaceURI != NS_BETHA:
            raise ValueError("Elemento fora do namespace da Betha: %s" % operacao)
        acao = (handler.headers.get("SOAPAction") or "").strip('"')
        if acao != ACOES.get(operacao, operacao + "Envio"):
            raise ValueError("SOAPAction invalida: %s" % acao)
        cabecalho = xml.dom.minidom.parseString(m.texto(m.primeiro(pedido, "nfseCabecMsg")).encode("utf-8"))
        if cabecalho.documentElement.getAttribute("versao") != "2.02":
            raise ValueError("Cabecalho sem a versao 2.02")
        xml_texto = m.texto(m.primeiro(pedido, "nfseDadosMsg"))
        raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        try:
            if raiz.localName in LOTES:
                # The lot and each of its RPS.
                rps = len(m.descendentes(raiz, "InfDeclaracaoPrestacaoServico"))
                if xml_texto.count("SignatureValue>") // 2 < rps + 1:
                    raise ValueError("Lote e RPS devem ser assinados")
            resposta, nota = municipio.responder("betha", raiz, xml_texto)
        except ValueError as e:
            nome = m.RESPOSTAS.get(raiz.localName, "Resposta")
            resposta = '<%s xmlns="%s">%s</%s>' % (nome, m.NS_ABRASF, municipio.mensagem("E160", str(e)), nome)
            nota = "erro: %s" % e
        municipio.diario("%s %s cert=%s %s" % (BETHA, raiz.localName, cn, nota))
        # The answer in the Betha namespace, its NFS-e signed where they stand.
        resposta = resposta.replace('xmlns="%s"' % m.NS_ABRASF, 'xmlns="%s"' % NS_BETHA, 1)
        resposta = municipio.assinar_nfse(resposta)
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                             '<ns2:%sResponse xmlns:ns2="%s"><return>%s</return></ns2:%sResponse>'
                             "</soap:Body></soap:Envelope>"
                        % (m.NS_SOAP, operacao, NS_BETHA, escape(resposta), operacao))
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (BETHA, cn, e))
        handler._falha(500, "Requisicao invalida: %s" % e)
