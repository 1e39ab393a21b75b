// The CIGA family: ABRASF version 1 over the standard ABRASF web-service wrapper: each
// operation's body is "nfse:" + operation + "Request" (the query by RPS
// "nfse:ConsultarNfseRpsRequest") holding nfseCabecMsg and nfseDadosMsg, header and
// message each in a CDATA section; "nfse" is declared on the envelope as the ABRASF
// web-service namespace, whose value + "/" + operation is the SOAP action. Answers come
// in "outputXML". Every message is in the ABRASF namespace ".../nfse.xsd"; the lot
// carries versao="1.00". Served for every layout version.
//
// The service answers some failures with an HTML page, and with HTTP error statuses
// around ordinary answers: the status alone raises nothing; a page becomes an ABRASF
// error list holding the message of its error division (else the page's text), and an
// answer with an error status that carries no message of the service records X999
// with the status. The cancellation answer is read without the "Confirmacao" level.
#pragma once

#include <string>
#include <vector>

#include "CIGA.GravarXml.hpp"
#include "CIGA.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceCIGA : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // An HTML page (it holds "<!DOCTYPE html", in any case) becomes
  //   <a><ListaMensagemRetorno><MensagemRetorno><Codigo/><Mensagem>text</Mensagem>
  //   <Correcao/></MensagemRetorno></ListaMensagemRetorno></a>
  // whose text is what a reader sees of the page's first <div class="error"> (up to the
  // first "</div>"), else of the whole page (at most 500 characters), escaped; the
  // kit's clean-up otherwise.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // Its error pages are read as above, whatever their status.
  bool SoRespondeDocumentos() const override { return false; }
  // An HTTP error status raises nothing of its own here.
  void LevantarExcecaoHttp() override;
  // The answer element; with an HTTP status outside 200 to 202, an answer that carries
  // no message of the service ("MensagemRetorno" with a "Mensagem") raises
  // EVexaNFSeRespostaPrefeitura "Resposta inválida da prefeitura: HTTP 500, text/xml,
  // 1.2 KB" (X999 with that text alone for the operation).
  std::string ExtrairRetorno(const std::string& ARetorno, const std::vector<std::string>& responseTag) override;
  // The base's exchange, its HTTP status kept.
  void EnvioInterno(int& HTTPResultCode, int& InternalErrorCode) override;

private:
  int FStatusHttp = 0;  // of the last exchange through the HTTP worker; 0 when unknown
};

class TVexaNFSeProviderCIGA
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_CIGA, TNFSeR_CIGA, TVexaNFSeXWebserviceCIGA> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration and the lot's version attribute "versao".
  void Configuracao() override;
  // X201 for an empty answer; the service's messages; the node "Cancelamento" (else
  // "RetCancelamento"; X209 without either), or its "NfseCancelamento": DataHora from
  // "DataHoraCancelamento", else "DataHora"; the request echoed in
  // Pedido/InfPedidoCancelamento (its Id, CodigoCancelamento, IdentificacaoNfse; X209
  // naming what is missing); Sucesso and DataHora of "InfConfirmacaoCancelamento" when
  // there is one. A node without any date and without that confirmation records X204.
  // No proof file is written.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

}  // namespace vexa
