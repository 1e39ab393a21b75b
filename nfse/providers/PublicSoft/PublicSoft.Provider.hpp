// The PublicSoft family: ABRASF version 2 messages posted bare ("application/xml", no
// envelope, no header message) to the catalogue's address followed by one path per
// operation ("/api/enviar-lote-rps-sincrono-envio", ...). Every call carries the headers
// "codigoCidade" (WSSenha), "token" (the access key for the token call, else the token
// of the last token call) and, in production only, "producao: true". The lot has a form
// of its own (no Id, no repeated namespace), the unitary request no namespace; the RPS,
// lot, cancellation and substitution are signed; nothing is validated. A plain-text
// answer becomes one message. Served for every layout version.
#pragma once

#include <utility>

#include "PublicSoft.GravarXml.hpp"
#include "PublicSoft.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebservicePublicSoft203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  TVexaNFSeXWebservicePublicSoft203(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                    const TFamiliaABRASF& AFamilia, TContextoFamilia AContexto)
      : TVexaNFSeXWebserviceFamiliaABRASF(AOwner, AMetodo, AURL, AFamilia, std::move(AContexto)), FMetodo(AMetodo) {}

  void SetHeaders(THttpHeader& aHeaderReq) override;
  // The asynchronous lot goes with the XML declaration in front.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  // An answer that is not XML (no '<' or no '>') becomes the one message
  // ListaMensagemRetornoTexto of its text; XML goes through the family's clean-up.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The configured credentials and the session token; the token call's answer is the
  // token itself, so its messages are masked too.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The path of an operation ("" for one the family does not offer).
  static const char* Caminho(TMetodo AMetodo);

private:
  TMetodo FMetodo;
};

class TVexaNFSeProviderPublicSoft203
    : public TVexaNFSeProviderFamilia<TNFSeW_PublicSoft203, TNFSeR_PublicSoft203, TVexaNFSeXWebservicePublicSoft203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  void Configuracao() override;
  // The kit's preparation; in a unitary send the RPS are written without namespace
  // declaration, so that each is signed in the form the request (which declares none)
  // carries it.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The lot without Id and repeated namespace; the unitary request without namespace.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The range query is not offered: X999 "Serviço Consultar NFSe Por Faixa não
  // implementado para este provedor." before any client is made.
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // An empty request; the token of the last call cleared.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  // The text of the answer's first "Mensagem" is the token unless it speaks of an error
  // (in any letter case): then its messages become errors. No token records X213.
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  // X120 without WSSenha (the "codigoCidade" header); on the token call X124 without
  // WSChaveAcesso. Nothing is validated against a schema.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
  // No namespace declaration on the RPS while a unitary send is prepared.
  void ConfigurarEscritor(TNFSeWClass& AEscritor) const override;

private:
  bool FRpsSemNameSpace = false;
};

}  // namespace vexa
