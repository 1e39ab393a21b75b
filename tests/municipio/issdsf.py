"""The DSF service of the test municipality (ISSDSF family), at /issdsf.

Each request is the DSF message in "mensagemXml" (a CDATA section or escaped text) of
the operation element "enviar", "enviarSincrono", "testeEnviar", "consultarLote",
"consultarNFSeRps", "consultarNota", "cancelar" or "consultarSequencialRps"; the answer
document goes back escaped in "<operation>Return" of "<operation>Response", as the DSF
servers answer. A client certificate issued by the CA of --ca is required.

A lot ("ReqEnvioLoteRPS") must be signed: every signature is verified with
`xmlsec1 --verify` against that CA. The "Assinatura" of each RPS (the lower-case SHA-1
of the fixed-width text the layout defines) is recomputed and a wrong one refuses the
lot (error 1206). Answers follow the mode of the municipality: in "emitir" a lot is
processed at once (the asynchronous send answers with its lot number only; the lot
query, the query by RPS and the NFS-e query find the NFS-e); in "pendente" it is kept
unprocessed until a query made in mode "emitir".

Journal lines: /issdsf <operation> cert=<common name> assinaturas=<verified> -> <result>
"""
import datetime
import hashlib
import os
import tempfile
import threading
import xml.dom.minidom
from xml.sax.saxutils import escape

from dom import filhos as _filhos, primeiro as _primeiro, texto as _texto
import ferramentas

CAMINHO = "/issdsf"
NS_SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
NS_LOTE = "http://localhost:8080/WsNFe2/lote"
NS_TIPOS = "http://localhost:8080/WsNFe2/tp"
NS_SERVICO = "http://proces.wsnfe2.dsfnet.com.br"
TOM = "1219"  # Teresina


def _valor(texto):
    try:
        return float(texto or 0)
    except ValueError:
        return 0.0


def _digitos_valor(valor):
    return ("%.2f" % abs(valor)).replace(".", "").zfill(15)[-15:]


def texto_assinatura(rps):
    """The fixed-width text of one "RPS" element, as the layout defines it."""
    t = lambda nome: _texto(_primeiro(rps, nome))
    servicos = sum(_valor(t_) for t_ in (_texto(_primeiro(i, "ValorTotal")) for i in
                                         _filhos(_primeiro(rps, "Itens") or rps, "Item")))
    deducoes = sum(_valor(_texto(_primeiro(d, "ValorDeduzir"))) for d in
                   _filhos(_primeiro(rps, "Deducoes") or rps, "Deducao"))
    iss = {"A": "N", "R": "S"}.get(t("TipoRecolhimento"), "")
    atividade = "".join(c for c in t("CodigoAtividade") if c.isdigit())
    tomador = "".join(c for c in t("CPFCNPJTomador") if c.isdigit())
    return (t("InscricaoMunicipalPrestador").zfill(11) + t("SerieRPS").ljust(5) + t("NumeroRPS").zfill(12) +
            t("DataEmissaoRPS")[:10].replace("-", "") + t("Tributacao") + " " + t("SituacaoRPS") + iss +
            _digitos_valor(servicos - deducoes) + _digitos_valor(deducoes) + atividade.zfill(10) + tomador.zfill(14))


class DSF:
    """Lots and NFS-e of the DSF service."""

    def __init__(self, municipio):
        self.m = municipio
        self.trava = threading.Lock()
        self.sequencia = int(datetime.datetime.now().timestamp()) % 10**7 * 10
        self.lotes = {}    # lot number -> {"rps": [RPS elements], "notas": [NFS-e dicts] or None}
        self.por_rps = {}  # RPS number -> lot number
        self.notas = {}    # NFS-e number -> NFS-e dict

    def proximo(self):
        with self.trava:
            self.sequencia += 1
            return str(self.sequencia)

    def verificar_assinaturas(self, xml_texto):
        total = xml_texto.count("SignatureValue>") // 2
        if total == 0:
            raise ValueError("Lote nao assinado")
        if self.m.args.sem_verificar_assinaturas:
            return total
        with tempfile.TemporaryDirectory() as d:
            arquivo = os.path.join(d, "lote.xml")
            with open(arquivo, "w", encoding="utf-8") as f:
                f.write(xml_texto)
            for i in range(1, total + 1):
                rc, _ = ferramentas.executar(["xmlsec1", "--verify", "--trusted-pem", self.m.args.ca,
                                              "--id-attr:Id", "Lote", "--id-attr:Id", "RPS", "--node-xpath",
                                              "(//*[local-name()='Signature'])[%d]" % i, arquivo])
                if rc != 0:
                    raise ValueError("Assinatura digital invalida (%d de %d)" % (i, total))
        return total

    # ---- the NFS-e

    def processar(self, numero_lote):
        lote = self.lotes[numero_lote]
        if lote["notas"] is not None:
            return
        lote["notas"] = []
        for rps in lote["rps"]:
            numero = self.proximo()
            codigo = hashlib.sha1(("dsf" + numero).encode()).hexdigest()[:8]
            corpo = "".join(c.toxml() for c in _filhos(rps))
            nota = {"numero": numero, "codigo": codigo, "rps": _texto(_primeiro(rps, "NumeroRPS")),
                    "serie": _texto(_primeiro(rps, "SerieRPS")), "lote": numero_lote, "situacao": "N",
                    "data": datetime.date.today().isoformat(), "corpo": corpo}
            lote["notas"].append(nota)
            self.notas[numero] = nota
            self.m.registrar_emissao(nota["rps"], numero)

    @staticmethod
    def nota_xml(nota):
        corpo = nota["corpo"]
        if nota["situacao"] == "C":
            corpo = corpo.replace("<SituacaoRPS>N</SituacaoRPS>", "<SituacaoRPS>C</SituacaoRPS>")
        return ("<Nota><NumeroNota>%s</NumeroNota><DataProcessamento>%sT00:00:00</DataProcessamento>"
                "<NumeroLote>%s</NumeroLote><CodigoVerificacao>%s</CodigoVerificacao>%s</Nota>"
                % (nota["numero"], nota["data"], nota["lote"], nota["codigo"], corpo))

    def lote_consultado(self, numero_lote):
        """The lot, processed first when the municipality issues again."""
        if numero_lote not in self.lotes:
            return None
        if self.m.modo() == "emitir":
            self.processar(numero_lote)
        return self.lotes[numero_lote]

    # ---- answers (the answer document and the journal note)

    @staticmethod
    def documento(nome, conteudo):
        return ('<?xml version="1.0" encoding="UTF-8"?><ns1:%s xmlns:ns1="%s" xmlns:tipos="%s">%s</ns1:%s>'
                % (nome, NS_LOTE, NS_TIPOS, conteudo, nome))

    @staticmethod
    def erro(codigo, descricao, rps=""):
        chave = "<ChaveRPS><NumeroRPS>%s</NumeroRPS></ChaveRPS>" % escape(rps) if rps else ""
        return "<Erros><Erro><Codigo>%s</Codigo><Descricao>%s</Descricao>%s</Erro></Erros>" % (
            codigo, escape(descricao), chave)

    def enviar(self, operacao, raiz, xml_texto):
        assinaturas = self.verificar_assinaturas(xml_texto)
        cab = _primeiro(raiz, "Cabecalho")
        todos = _filhos(_primeiro(raiz, "Lote") or raiz, "RPS")
        cabecalho = lambda numero, sucesso: (
            "<Cabecalho><CodCidade>%s</CodCidade><Sucesso>%s</Sucesso><NumeroLote>%s</NumeroLote>"
            "<CPFCNPJRemetente>%s</CPFCNPJRemetente><DataEnvioLote>%s</DataEnvioLote><QtdNotasProcessadas>0"
            "</QtdNotasProcessadas><TempoProcessamento>0</TempoProcessamento><ValorTotalServicos>%s"
            "</ValorTotalServicos><ValorTotalDeducoes>%s</ValorTotalDeducoes><Versao>1</Versao><Assincrono>%s"
            "</Assincrono></Cabecalho>" % (TOM, sucesso, numero, escape(_texto(_primeiro(cab, "CPFCNPJRemetente"))),
                                            datetime.datetime.now().replace(microsecond=0).isoformat(),
                                            escape(_texto(_primeiro(cab, "ValorTotalServicos"))),
                                            escape(_texto(_primeiro(cab, "ValorTotalDeducoes"))),
                                            "S" if operacao == "enviar" else "N"))
        for rps in todos:
            esperado = hashlib.sha1(texto_assinatura(rps).encode("cp1252")).hexdigest()
            if _texto(_primeiro(rps, "Assinatura")) != esperado:
                numero = _texto(_primeiro(rps, "NumeroRPS"))
                return (self.documento("RetornoEnvioLoteRPS", cabecalho("", "false") +
                                       self.erro("1206", "Assinatura do RPS invalida", numero)),
                        assinaturas, "recusado: assinatura do RPS %s" % numero)
        if not _texto(_primeiro(cab, "CodCidade")) == TOM:
            raise ValueError("Codigo da cidade invalido: %s" % _texto(_primeiro(cab, "CodCidade")))
        numero_lote = self.proximo()
        self.lotes[numero_lote] = {"rps": todos, "notas": None}
        for rps in todos:
            self.por_rps[_texto(_primeiro(rps, "NumeroRPS"))] = numero_lote
        chaves = ""
        if self.m.modo() == "emitir":
            self.processar(numero_lote)
            if operacao != "enviar":
                chaves = "".join(
                    "<ChaveNFSeRPS><ChaveNFe><NumeroNFe>%s</NumeroNFe><CodigoVerificacao>%s</CodigoVerificacao>"
                    "</ChaveNFe><ChaveRPS><SerieRPS>%s</SerieRPS><NumeroRPS>%s</NumeroRPS></ChaveRPS></ChaveNFSeRPS>"
                    % (n["numero"], n["codigo"], escape(n["serie"]), escape(n["rps"]))
                    for n in self.lotes[numero_lote]["notas"])
        return (self.documento("RetornoEnvioLoteRPS", cabecalho(numero_lote, "true") +
                               "<Alertas/><Erros/><ChavesNFSeRPS>%s</ChavesNFSeRPS>" % chaves),
                assinaturas, "protocolo %s" % numero_lote)

    def consultar_lote(self, raiz):
        numero_lote = _texto(_primeiro(raiz, "Cabecalho", "NumeroLote"))
        lote = self.lote_consultado(numero_lote)
        cab = "<Cabecalho><CodCidade>%s</CodCidade><Sucesso>%s</Sucesso><NumeroLote>%s</NumeroLote></Cabecalho>"
        if lote is None:
            return (self.documento("RetornoConsultaLote", cab % (TOM, "false", escape(numero_lote)) +
                                   self.erro("1101", "Lote nao encontrado")), "lote %s inexistente" % numero_lote)
        if lote["notas"] is None:
            return (self.documento("RetornoConsultaLote", cab % (TOM, "true", numero_lote) +
                                   "<Alertas><Alerta><Codigo>203</Codigo><Descricao>Lote em processamento"
                                   "</Descricao></Alerta></Alertas><Erros/>"), "lote %s pendente" % numero_lote)
        lista = "".join("<ConsultaNFSe><NumeroNFe>%s</NumeroNFe><CodigoVerificacao>%s</CodigoVerificacao>"
                        "<SerieRPS>%s</SerieRPS><NumeroRPS>%s</NumeroRPS></ConsultaNFSe>"
                        % (n["numero"], n["codigo"], escape(n["serie"]), escape(n["rps"])) for n in lote["notas"])
        return (self.documento("RetornoConsultaLote", cab % (TOM, "true", numero_lote) +
                               "<Alertas/><Erros/><ListaNFSe>%s</ListaNFSe>" % lista),
                "lote %s processado" % numero_lote)

    def consultar_rps(self, raiz):
        numero = _texto(_primeiro(raiz, "Lote", "RPSConsulta", "RPS", "NumeroRPS"))
        numero_lote = self.por_rps.get(numero)
        lote = self.lote_consultado(numero_lote) if numero_lote else None
        notas = [n for n in (lote or {}).get("notas") or [] if n["rps"] == numero]
        if not notas:
            return (self.documento("RetornoConsultaNFSeRPS", "<Cabecalho/>" + self.erro("1301", "RPS nao encontrado",
                                                                                      numero)),
                    "rps %s sem NFS-e" % numero)
        return (self.documento("RetornoConsultaNFSeRPS", "<Cabecalho/><Alertas/><Erros/><NotasConsultadas>%s"
                                                         "</NotasConsultadas>" % self.nota_xml(notas[0])),
                "emitida %s %s" % (notas[0]["numero"], notas[0]["codigo"]))

    def consultar_notas(self):
        notas = "".join(self.nota_xml(n) for n in self.notas.values())
        return (self.documento("RetornoConsultaNotas", "<Cabecalho/><Alertas/><Erros/><Notas>%s</Notas>" % notas),
                "%d nota(s)" % len(self.notas))

    def cancelar(self, raiz):
        numero = _texto(_primeiro(raiz, "Lote", "Nota", "NumeroNota"))
        nota = self.notas.get(numero)
        if nota is None:
            return (self.documento("RetornoCancelamentoNFSe", "<Cabecalho/><NotasCanceladas/>" +
                                   self.erro("1501", "Nota nao encontrada")), "nota %s inexistente" % numero)
        nota["situacao"] = "C"
        return (self.documento("RetornoCancelamentoNFSe", "<Cabecalho><Sucesso>true</Sucesso></Cabecalho>"
                                                          "<NotasCanceladas>%s</NotasCanceladas><Alertas/><Erros/>"
                                                          % self.nota_xml(nota)), "cancelada %s" % numero)

    def consultar_sequencia(self, raiz):
        cab = _primeiro(raiz, "Cabecalho")
        ultimo = max([int(r) for r in self.por_rps if r.isdigit()] or [0])
        return (self.documento("RetornoConsultaSeqRps",
                               "<Cabecalho><CodCid>%s</CodCid><CPFCNPJRemetente>%s</CPFCNPJRemetente><IMPrestador>%s"
                               "</IMPrestador><NroUltimoRps>%d</NroUltimoRps><Versao>1</Versao></Cabecalho>"
                               % (TOM, escape(_texto(_primeiro(cab, "CPFCNPJRemetente"))),
                                  escape(_texto(_primeiro(cab, "IMPrestador"))), ultimo)), "ultimo rps %d" % ultimo)

    def responder(self, operacao, xml_texto):
        raiz = xml.dom.minidom.parseString(xml_texto.encode("utf-8")).documentElement
        if operacao in ("enviar", "enviarSincrono", "testeEnviar"):
            return self.enviar(operacao, raiz, xml_texto)
        assinaturas = 0
        if operacao in ("consultarNFSeRps", "consultarNota", "cancelar"):
            assinaturas = self.verificar_assinaturas(xml_texto)
        if operacao == "consultarLote":
            documento, nota = self.consultar_lote(raiz)
        elif operacao == "consultarNFSeRps":
            documento, nota = self.consultar_rps(raiz)
        elif operacao == "consultarNota":
            documento, nota = self.consultar_notas()
        elif operacao == "cancelar":
            documento, nota = self.cancelar(raiz)
        elif operacao == "consultarSequencialRps":
            documento, nota = self.consultar_sequencia(raiz)
        else:
            raise ValueError("Operacao desconhecida: %s" % operacao)
        return documento, assinaturas, nota


def atender(handler, corpo, cn):
    """One POST to /issdsf."""
    municipio = handler.server.municipio
    with municipio.trava:
        if getattr(municipio, "dsf", None) is None:
            municipio.dsf = DSF(municipio)
    dsf = municipio.dsf
    if cn == "-":
        municipio.diario("%s - cert=- -> recusado: sem certificado" % CAMINHO)
        return handler._falha(403, "Certificado digital do cliente nao apresentado")
    try:
        body = _primeiro(xml.dom.minidom.parseString(corpo.encode("utf-8")).documentElement, "Body")
        pedido = _filhos(body)[0]
        operacao = pedido.localName
        if pedido.namespaceURI != NS_SERVICO:
            raise ValueError("Namespace do servico invalido: %s" % pedido.namespaceURI)
        if (handler.headers.get("SOAPAction") or "").strip('"'):
            raise ValueError("SOAPAction deve ser vazia")
        xml_texto = _texto(_primeiro(pedido, "mensagemXml"))
        try:
            documento, assinaturas, nota = dsf.responder(operacao, xml_texto)
        except ValueError as e:
            documento, assinaturas, nota = DSF.documento("Retorno", DSF.erro("1000", str(e))), 0, "erro: %s" % e
        municipio.diario("%s %s cert=%s assinaturas=%d -> %s" % (CAMINHO, operacao, cn, assinaturas, nota))
        handler._enviar(200, '<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="%s"><soapenv:Body>'
                             '<ns1:%sResponse xmlns:ns1="%s"><%sReturn>%s</%sReturn></ns1:%sResponse>'
                             "</soapenv:Body></soapenv:Envelope>"
                        % (NS_SOAP, operacao, NS_SERVICO, operacao, escape(documento), operacao, operacao))
    except Exception as e:  # a malformed request is the client's fault
        municipio.diario("%s - cert=%s -> falha: %s" % (CAMINHO, cn, e))
        handler._falha(500, "Requisicao invalida: %s" % e)
