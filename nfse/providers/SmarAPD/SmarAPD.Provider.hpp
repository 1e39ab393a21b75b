// The SmarAPD family with its own layout (version 1.00): an asynchronous lot "tbnfd"
// of "nfd" RPS, signed as a whole document (nfd carries no identifier), sent in
// "sil:nfdEntrada"; the lot query by receipt ("sil:nfdSaida"); the link query
// ("sil:urlNfd"); and the signed cancellation "nfd" ("sil:nfdEntradaCancelar").
// Every request but the link query carries the user block: the issuer's CPF
// (WSUser) and "hashSenha", the Base64 SHA-1 digest of the upper-cased password
// (WSSenha) in Windows-1252. The digest is a password equivalent: it is masked like
// the password in saved files and log lines, and a blank user or password records
// X119 / X120 before anything is sent.
//
// The vendor namespace (prefix "sil", also the namespace of the RPS) is the
// catalogue's NameSpace of the environment in use; without it nothing is sent and the
// error names the missing key.
//
// Requests embedded as text ("nfd", "recibo") are escaped whole ('&' first), so the
// service reads back exactly the signed bytes; values put into a request are escaped.
//
// The family also serves the ABRASF layouts 2.03 and 2.04 (classes at the end), as
// families of the ABRASF version 2 kit, in one of two body forms:
//   A: "nfse:recepcionarLoteRps" ... (the operation in lower camel case) holding
//      "<xml>" with the message in a CDATA section; no header, empty SOAP action;
//      answers in "return". Every 2.03 operation, and the 2.04 ones of sub-version 1.
//   B: the standard wrapper "nfse:RecepcionarLoteRpsRequest" ... with the header and
//      the message escaped in "nfseCabecMsg" / "nfseDadosMsg"; SOAP action
//      "http://nfse.abrasf.org.br/" + the operation; answers in "outputXML". The 2.04
//      operations of any other sub-version.
// The 2.04 sub-version is the municipality's Params key "SubVersao" (0 when missing
// or not a number), read by each provider from its own municipality: two providers
// of different municipalities keep their own forms. Sub-version 0 also signs each
// RPS, and signs by reference to the identifier; the others sign only the messages.
#pragma once

#include <memory>
#include <string>

#include "SmarAPD.GravarXml.hpp"
#include "SmarAPD.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceSmarAPD : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the vendor namespace declared for the prefix "sil".
  TVexaNFSeXWebserviceSmarAPD(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                              const std::string& ANameSpace);

  // The header (ACabecalho) is not sent. Each returns the cleaned SOAP body content.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content as received, the markup each "return" carries as escaped text
  // (documents, several "tbnfd", a coded message) decoded once by the XML parser
  // (DecodificarElementoCarregado). Carried markup that is not well-formed once decoded
  // goes through the text steps (line breaks and tabs out, a quoted tag name "tag <name>"
  // put as "tag [name]"); an answer that is not XML as it stands goes through them first.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the password digest as well.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The Base64 text of the SHA-1 digest of the upper-cased password in Windows-1252
  // (28 characters); empty for a blank password. A plain digest: it needs neither a
  // certificate nor the component's crypto library setting, so masking never fails.
  static std::string HashSenha(const std::string& ASenha);
  // "tag [name]" in place of every "tag &lt;name&gt;" of the text; only the "&gt;"
  // that closes such a quote changes.
  static std::string RepararCitacaoDeTag(const std::string& ATexto);
  // The same for a decoded text: "tag [name]" in place of every "tag <name>".
  static std::string RepararCitacaoDeTagDecodificada(const std::string& ATexto);

private:
  // "<cpfUsuario>" user "</cpfUsuario><hashSenha>" digest "</hashSenha>", values
  // escaped. A blank user or password stops the call (GerarException).
  std::string GetDadosUsuario();
  // "<sil:" + Operacao + " xmlns:sil=...>" + Conteudo + "</sil:" + Operacao + ">", sent
  // with an empty SOAP action.
  std::string Enviar(const std::string& Operacao, const std::string& Conteudo, const std::string& AMSG);

  std::string FNameSpace;
};

class TVexaNFSeProviderSmarAPD : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing vendor namespace one that names the
  // catalogue key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The base validation, then X119 / X120 for a blank user or password on the
  // operations that send the user block.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // "<nfd>" + the content of the RPS's first nfd element + "</nfd>" (without its
  // namespace declaration).
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // One error item per "return" child of the root (or of the AListTag child) whose
  // text holds "Erro:", or that has both "Codigo" and "Descricao".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

private:
  // The vendor namespace of the environment in use, from the catalogue.
  std::string NameSpaceCatalogo() const;
};

// ---- ABRASF 2.03 and 2.04

class TVexaNFSeXWebserviceSmarAPD203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceSmarAPD204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

// Version 2.03 in form A. Signed, each as a whole document: the lot, the queries by
// lot and by RPS, the cancellation and the RPS of a single issue or of a substitution
// (not the RPS of a lot). The range query always states its final number.
class TVexaNFSeProviderSmarAPD203
    : public TVexaNFSeProviderFamilia<TNFSeW_SmarAPD203, TNFSeR_SmarAPD203, TVexaNFSeXWebserviceSmarAPD203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

// Version 2.04: the body form and the RPS signature by the municipality's sub-version;
// the lot names its issuer in "Prestador".
class TVexaNFSeProviderSmarAPD204
    : public TVexaNFSeProviderFamilia<TNFSeW_SmarAPD204, TNFSeR_SmarAPD204, TVexaNFSeXWebserviceSmarAPD204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  // The description of this provider's sub-version; the clients it creates get it.
  const TFamiliaABRASF& Familia() const override;
  // The integer of the municipality's Params key "SubVersao"; 0 when the key is
  // missing or its value is not a whole number.
  int SubVersao() const;
};

}  // namespace vexa
