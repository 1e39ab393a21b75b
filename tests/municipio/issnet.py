"""ISSNet (/issnet) for the test municipality: the ISSNet Online service, version 1
layout (ABRASF 1.00 dialect).

Each message comes, after its XML declaration, escaped in the element "xml" of a wrapper
element named after the operation, whose default namespace is NS_SERVICO; the SOAP action
is NS_SERVICO + "/" + the operation; a client certificate is required. Every message has
a namespace of its own under NS_VSD (the schema file's name) with the complex types under
"tc"; the issuer of the lot and of the queries is a "CpfCnpj" group. The answer is the
ABRASF answer, with its declaration, escaped in "<operation>Result" of
"<operation>Response".

Operations: RecepcionarLoteRps (EnviarLoteRpsEnvio, signed, its signature verified with
xmlsec1: protocol only), ConsultaSituacaoLoteRPS (Situacao 2 while pending, 4 once
processed), ConsultarLoteRps (ListaNfse), ConsultarNFSePorRPS and ConsultarNfse
(CompNfse of the layout, signed by the municipality) and CancelarNfse
(p1:CancelarNfseEnvio with a bare Pedido, signed, verified: Cancelamento/Confirmacao).
The lots follow the municipality's mode like the other families' (emitir / pendente).
"""
import datetime
import hashlib
import xml.dom.minidom
from xml.sax.saxutils import escape

from dom import filhos as _filhos, primeiro as _primeiro, texto as _texto

CAMINHO = "/issnet"
NS_SERVICO = "http://www.issnetonline.com.br/webservice/nfd"
NS_VSD = "http://www.issnetonline.com.br/webserviceabrasf/vsd/"
NS_TC = NS_VSD + "tipos_complexos.xsd"
NS_SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
DECLARACAO = '<?xml version="1.0" encoding="UTF-8"?>'

# Operation -> (root of the request, its schema file, root of the answer, its schema file).
OPERACOES = {
    "RecepcionarLoteRps": ("EnviarLoteRpsEnvio", "servico_enviar_lote_rps_envio.xsd",
                           "EnviarLoteRpsResposta", "servico_enviar_lote_rps_resposta.xsd"),
    "ConsultaSituacaoLoteRPS": ("ConsultarSituacaoLoteRpsEnvio", "servico_consultar_situacao_lote_rps_envio.xsd",
                                "ConsultarSituacaoLoteRpsResposta", "servico_consultar_situacao_lote_rps_resposta.xsd"),
    "ConsultarLoteRps": ("ConsultarLoteRpsEnvio", "servico_consultar_lote_rps_envio.xsd",
                         "ConsultarLoteRpsResposta", "servico_consultar_lote_rps_resposta.xsd"),
    "ConsultarNFSePorRPS": ("ConsultarNfseRpsEnvio", "servico_consultar_nfse_rps_envio.xsd",
                            "ConsultarNfseRpsResposta", "servico_consultar_nfse_rps_resposta.xsd"),
    "ConsultarNfse": ("ConsultarNfseEnvio", "servico_consultar_nfse_envio.xsd",
                      "ConsultarNfseResposta", "servico_consultar_nfse_resposta.xsd"),
    "CancelarNfse": ("CancelarNfseEnvio", "servico_cancelar_nfse_envio.xsd",
                     "CancelarNfseResposta", "servico_cancelar_nfse_resposta.xsd"),
}


def _agora():
    return datetime.datetime.now().replace(microsecond=0).isoformat()


def _emissor(raiz, grupo):
    """The issuer's CNPJ (or CPF) of the group's CpfCnpj; ValueError without one."""
    cpf_cnpj = _primeiro(raiz, grupo, "CpfCnpj")
    if cpf_cnpj is None or cpf_cnpj.namespaceURI != NS_TC:
        raise ValueError("Prestador sem tc:CpfCnpj em %s" % grupo)
    return _texto(_primeiro(cpf_cnpj, "Cnpj")) or _texto(_primeiro(cpf_cnpj, "Cpf"))


class ISSNet:
    """Lots received, NFS-e issued and cancellations taken by the ISSNet service."""

    def __init__(self, municipio, modelo_assinatura):
        self.m = municipio
        self.modelo_assinatura = modelo_assinatura
        self.lotes = {}     # protocol -> {"lote": number, "rps": [InfRps], "nfse": [(number, CompNfse)] or None}
        self.por_rps = {}   # (number, series, type) -> (protocol, index)
        self.canceladas = {}  # NFS-e number -> date and time

    def numero(self):
        with self.m.trava:
            self.m.sequencia += 1
            return "%d%08d" % (datetime.date.today().year, self.m.sequencia)

    def comp_nfse(self, inf):
        """(number, CompNfse) for an InfRps: its data copied, the signature template."""
        numero = self.numero()
        codigo = hashlib.sha1(("%s-%s" % (numero, inf.toxml())).encode()).hexdigest()[:8].upper()
        self.m.registrar_emissao(_texto(_primeiro(inf, "IdentificacaoRps", "Numero")), numero)
        copia = lambda nome: "".join(c.toxml() for c in _filhos(inf, nome))
        data = _texto(_primeiro(inf, "DataEmissao"))[:10]
        prestador = _primeiro(inf, "Prestador")
        tomador = _primeiro(inf, "Tomador")
        texto = (
            '<tc:CompNfse xmlns:tc="%s"><tc:Nfse><tc:InfNfse Id="nfse%s"><tc:Numero>%s</tc:Numero>'
            "<tc:CodigoVerificacao>%s</tc:CodigoVerificacao><tc:DataEmissao>%s</tc:DataEmissao>%s"
            "<tc:DataEmissaoRps>%s</tc:DataEmissaoRps>%s%s%s<tc:Competencia>%s</tc:Competencia>%s"
            "<tc:PrestadorServico><tc:IdentificacaoPrestador>%s</tc:IdentificacaoPrestador>"
            "<tc:RazaoSocial>PRESTADOR DE TESTE</tc:RazaoSocial></tc:PrestadorServico>"
            "<tc:TomadorServico>%s</tc:TomadorServico>"
            "<tc:OrgaoGerador><tc:CodigoMunicipio>%s</tc:CodigoMunicipio><tc:Uf>MT</tc:Uf></tc:OrgaoGerador>"
            "</tc:InfNfse>%s</tc:Nfse></tc:CompNfse>"
            % (NS_TC, numero, numero, codigo, _agora(), copia("IdentificacaoRps"), data,
               copia("NaturezaOperacao"), copia("OptanteSimplesNacional"), copia("IncentivadorCultural"), data,
               copia("Servico"), "".join(c.toxml() for c in _filhos(prestador)),
               "".join(c.toxml() for c in _filhos(tomador)) if tomador is not None else "",
               escape(_texto(_primeiro(inf, "Servico", "MunicipioPrestacaoServico"))),
               self.modelo_assinatura("nfse" + numero)))
        return numero, texto

    def processar(self, protocolo):
        lote = self.lotes[protocolo]
        if lote["nfse"] is None:
            lote["nfse"] = [self.comp_nfse(inf) for inf in lote["rps"]]
        return lote["nfse"]

    def pendente(self, protocolo):
        return self.m.modo() == "pendente" and self.lotes[protocolo]["nfse"] is None

    def responder(self, operacao, raiz, xml_texto):
        """(content of the answer root, journal text); ValueError for a refused request."""
        envio, esquema = OPERACOES[operacao][:2]
        if raiz.localName != envio or raiz.namespaceURI != NS_VSD + esquema:
            raise ValueError("Mensagem %s {%s} nao e %s" % (raiz.localName, raiz.namespaceURI, envio))
        assinaturas = self.m.verificar_assinaturas(xml_texto)
        prefixo = "assinaturas=%d -> " % assinaturas
        if operacao == "RecepcionarLoteRps":
            if assinaturas == 0:
                raise ValueError("Lote sem assinatura digital")
            lote = _primeiro(raiz, "LoteRps")
            _emissor(raiz, "LoteRps")
            rps = raiz.getElementsByTagNameNS(NS_TC, "InfRps")
            if not rps or _texto(_primeiro(lote, "QuantidadeRps")) != str(len(rps)):
                raise ValueError("Quantidade de RPS do lote nao confere")
            protocolo = self.numero()
            self.lotes[protocolo] = {"lote": _texto(_primeiro(lote, "NumeroLote")), "rps": list(rps), "nfse": None}
            for i, inf in enumerate(rps):
                ident = _primeiro(inf, "IdentificacaoRps")
                numero = _texto(_primeiro(ident, "Numero"))
                chave = (numero.lstrip("0") or "0", _texto(_primeiro(ident, "Serie")), _texto(_primeiro(ident, "Tipo")))
                self.por_rps[chave] = (protocolo, i)
            return ("<NumeroLote>%s</NumeroLote><DataRecebimento>%s</DataRecebimento><Protocolo>%s</Protocolo>"
                    % (escape(self.lotes[protocolo]["lote"]), _agora(), protocolo), prefixo + "protocolo " + protocolo)
        if operacao == "CancelarNfse":
            return self.cancelar(raiz, xml_texto, assinaturas, prefixo)
        _emissor(raiz, "Prestador")
        if operacao in ("ConsultaSituacaoLoteRPS", "ConsultarLoteRps"):
            protocolo = _texto(_primeiro(raiz, "Protocolo"))
            if protocolo not in self.lotes:
                return self.m.mensagem("E86", "Protocolo nao encontrado"), prefixo + "lote %s desconhecido" % protocolo
            if operacao == "ConsultaSituacaoLoteRPS":
                if self.pendente(protocolo):
                    return ("<NumeroLote>%s</NumeroLote><Situacao>2</Situacao>" % escape(self.lotes[protocolo]["lote"]),
                            prefixo + "lote %s pendente" % protocolo)
                self.processar(protocolo)
                return ("<NumeroLote>%s</NumeroLote><Situacao>4</Situacao>" % escape(self.lotes[protocolo]["lote"]),
                        prefixo + "lote %s processado" % protocolo)
            if self.pendente(protocolo):
                return (self.m.mensagem("E4", "Lote ainda nao processado", "Consulte mais tarde"),
                        prefixo + "lote %s pendente" % protocolo)
            nfse = self.processar(protocolo)
            return ("<ListaNfse>%s</ListaNfse>" % "".join(self.marcar(n, t) for n, t in nfse),
                    prefixo + "lote %s processado" % protocolo)
        if operacao == "ConsultarNFSePorRPS":
            ident = _primeiro(raiz, "IdentificacaoRps")
            numero = _texto(_primeiro(ident, "Numero"))
            chave = (numero.lstrip("0") or "0", _texto(_primeiro(ident, "Serie")), _texto(_primeiro(ident, "Tipo")))
            if chave not in self.por_rps:
                return self.m.mensagem("E10", "RPS nao encontrado"), prefixo + "rps %s desconhecido" % (chave,)
            protocolo, indice = self.por_rps[chave]
            if self.pendente(protocolo):
                return (self.m.mensagem("E4", "RPS ainda nao processado", "Consulte mais tarde"),
                        prefixo + "rps %s pendente" % (chave,))
            n, texto = self.processar(protocolo)[indice]
            return self.marcar(n, texto), prefixo + "rps %s processado %s" % (chave, n)
        # ConsultarNfse, by number
        numero = _texto(_primeiro(raiz, "NumeroNfse"))
        achadas = [self.marcar(n, t) for lote in self.lotes.values() for n, t in (lote["nfse"] or []) if n == numero]
        if not achadas:
            return self.m.mensagem("E78", "NFS-e nao encontrada"), prefixo + "nfse %s desconhecida" % numero
        return "<ListaNfse>%s</ListaNfse>" % "".join(achadas), prefixo + "nfse %s consultada" % numero

    def marcar(self, numero, comp):
        """A cancelled NFS-e carries its cancellation."""
        quando = self.canceladas.get(numero)
        if quando is None:
            return comp
        return comp.replace("</tc:CompNfse>",
                            "<tc:NfseCancelamento><tc:Confirmacao><tc:InfConfirmacaoCancelamento><tc:Sucesso>true"
                            "</tc:Sucesso><tc:DataHora>%s</tc:DataHora></tc:InfConfirmacaoCancelamento>"
                            "</tc:Confirmacao></tc:NfseCancelamento></tc:CompNfse>" % quando)

    def cancelar(self, raiz, xml_texto, assinaturas, prefixo):
        if raiz.prefix != "p1" or assinaturas == 0:
            raise ValueError("Pedido de cancelamento deve ser p1:CancelarNfseEnvio assinado")
        pedido = _primeiro(raiz, "Pedido")
        if pedido is None or pedido.namespaceURI is not None or pedido.attributes.length:
            raise ValueError("Pedido deve vir sem namespace nem declaracoes")
        ident = _primeiro(pedido, "InfPedidoCancelamento", "IdentificacaoNfse")
        numero = _texto(_primeiro(ident, "Numero"))
        emitidas = {n for lote in self.lotes.values() for n, _ in (lote["nfse"] or [])}
        if numero not in emitidas or numero in self.canceladas:
            return self.m.mensagem("E78", "NFS-e nao encontrada"), prefixo + "nfse %s desconhecida" % numero
        self.canceladas[numero] = _agora()
        pedido_xml = pedido.toxml()
        return ("<Cancelamento><tc:Confirmacao>%s<tc:InfConfirmacaoCancelamento><tc:Sucesso>true</tc:Sucesso>"
                "<tc:DataHora>%s</tc:DataHora></tc:InfConfirmacaoCancelamento></tc:Confirmacao></Cancelamento>"
                % (pedido_xml.replace("<Pedido>", "<tc:Pedido>", 1).replace("</Pedido>", "</tc:Pedido>"),
                   self.canceladas[numero]), prefixo + "cancelada %s" % numero)


def atender(handler, modelo_assinatura):
    """One POST to /issnet, answered through the handler of the test municipality;
    modelo_assinatura(id) gives the template of the municipality's NFS-e signature."""
    municipio = handler.server.municipio
    with municipio.trava:
        if not hasattr(municipio, "issnet"):
            municipio.issnet = ISSNet(municipio, modelo_assinatura)
    tamanho = int(handler.headers.get("Content-Length") or 0)
    corpo = handler.rfile.read(tamanho).decode("utf-8", "replace")
    cn = handler._cn()
    if cn == "-":
        municipio.diario("%s - cert=- -> recusado: sem certificado" % CAMINHO)
        return handler._falha(403, "Certificado digital do cliente nao apresentado")
    try:
        body = _primeiro(xml.dom.minidom.parseString(corpo).documentElement, "Body")
        pedido = _filhos(body)[0]
        operacao = pedido.localName
        if pedido.namespaceURI != NS_SERVICO or operacao not in OPERACOES:
            raise ValueError("Elemento de requisicao desconhecido: %s" % operacao)
        if handler.headers.get("SOAPAction") != NS_SERVICO + "/" + operacao:
            raise ValueError("SOAPAction invalida: %s" % handler.headers.get("SOAPAction"))
        xml_texto = _texto(_primeiro(pedido, "xml"))
        if not xml_texto.startswith(DECLARACAO):
            raise ValueError("Mensagem sem a declaracao XML")
        raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        resposta, esquema_resposta = OPERACOES[operacao][2:]
        try:
            conteudo, nota = municipio.issnet.responder(operacao, raiz, xml_texto)
        except ValueError as e:
            conteudo, nota = municipio.mensagem("E160", str(e)), "erro: %s" % e
        municipio.diario("%s %s cert=%s %s" % (CAMINHO, raiz.localName, cn, nota))
        abrasf = municipio.assinar_nfse('<%s xmlns="%s" xmlns:tc="%s">%s</%s>'
                                        % (resposta, NS_VSD + esquema_resposta, NS_TC, conteudo, resposta))
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                             '<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse></soap:Body></soap:Envelope>'
                        % (NS_SOAP, operacao, NS_SERVICO, operacao,
                           escape('<?xml version="1.0" encoding="utf-8"?>' + abrasf), operacao, operacao))
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (CAMINHO, cn, e))
        handler._falha(500, "Requisicao invalida: %s" % e)
