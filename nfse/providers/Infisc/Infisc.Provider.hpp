// The Infisc family.
//
// Own layout, versions 1.0 (TVexaNFSeProviderInfisc, nothing signed) and 1.1
// (TVexaNFSeProviderInfisc101: lot, lot query, both NFS-e queries and cancellation
// signed as whole documents, identifier attribute "ID"). Five operations: the
// asynchronous lot "envioLote", the lot query "pedidoStatusLote", the NFS-e query by
// number or date range "pedidoLoteNFSe", the query by access key "pedidoNFSe" and the
// cancellation "pedCancelaNFSe". Each request is a small document without namespace
// carried as XML inside a request element of the SOAP body; the envelope declares the
// service namespace (the catalogue's NameSpace of the environment in use) as default
// namespace. Every value put into a request is escaped.
//
// Each answer classifies its own messages ("motivos"/"mot") by its own situation
// ("sit" of the element that holds them): "100" (authorised) makes them alerts,
// anything else errors. Nothing is carried from one call to the next.
//
// ABRASF 2.01 and 2.03 (TVexaNFSeProviderInfisc201 / 203): the ABRASF version 2 kit
// with header and message as XML inside the operation element, an empty SOAP action,
// the ABRASF service namespace on the envelope and the answer repairs the servers
// need; 2.01 sends its messages without namespace under a fixed header, 2.03 in the
// service namespace, signs the RPS of a single emission, requires the series to
// cancel and always sends the final number of a range.
#pragma once

#include <memory>
#include <string>

#include "Infisc.GravarXml.hpp"
#include "Infisc.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

namespace platform {
class IVexaClock;
}

class TVexaXmlNode;

class TVexaNFSeXWebserviceInfisc : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the service namespace, declared as the envelope's default namespace.
  TVexaNFSeXWebserviceInfisc(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& ANameSpace);

  // The header (ACabecalho) is not sent. Each returns its answer element, whole.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorChave(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content. A well-formed one as received: the document an answer element
  // carries as text is decoded once, by the parser, when the answer element is taken.
  // Any other is made readable (TextoParaLeitura; what still is not XML is decoded as
  // text), without its XML declaration and indentation.
  std::string TratarXmlRetornado(const std::string& aXML) override;

private:
  // "<" + Requisicao + ">" + AMSG + "</" + Requisicao + ">" with an empty SOAP action.
  std::string Enviar(const char* Requisicao, const char* Resposta, const std::string& AMSG);

  std::string FNameSpace;
};

class TVexaNFSeProviderInfisc : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The clock of the lot's transmission time ("dhTrans"); nullptr: the machine's.
  platform::IVexaClock* Relogio = nullptr;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing service namespace one that names the
  // catalogue key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // "<NFS-e>" + the content of the RPS's "NFS-e" element + "</NFS-e>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "<envioLote versao=...>" with the CNPJ digits, "dhTrans" and the lot's RPS.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // "confirmaLote": cLote, dhRecbto, sit and the messages.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X111 without lot number; else "pedidoStatusLote".
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // "resultadoLote": the lot's data and messages, then one summary per "NFS-e" (else
  // "NFSe") child, each with its key, situation and messages; X203 without any. No
  // invoice is loaded.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X118 without key, X109 without cancellation code; else "pedCancelaNFSe".
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // "resCancelaNFSe": messages, dhRecbto, nProt and sit ("100": "NFS-e Cancelada").
  // X209 when the answer holds neither situation nor message; an error when its
  // situation is not "100" and it gives no reason, so a refused cancellation is
  // never a success.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X118 without key; else "pedidoNFSe".
  void PrepararConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) override;
  // "pedidoLoteNFSe" by numbers or emission dates, as the layout version selects them.
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // One item per "mot" child of RootNode's AListTag child (or of RootNode itself): its
  // own "mot" child's text, else its whole text; an alert when RootNode's "sit" is
  // "100", else an error. Empty texts add nothing.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag, const std::string& AMessageTag) override;

  // "S" / "N".
  std::string SimNaoToStr(TnfseSimNao t) override;
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override;

private:
  // The service namespace of the environment in use, from the catalogue.
  std::string NameSpaceCatalogo() const;
  // The version attribute of every request root: ' versao="1.0"'.
  std::string AtributoVersao() const;
  // "<CNPJ>" + the issuer's CNPJ digits + "</CNPJ>".
  std::string CNPJEmitente() const;
  // The answer of both NFS-e queries: every NFS-e with its identification into the
  // invoice list (by NFS-e number, else a new invoice), each saved.
  void LerNotasDaConsulta(TNFSeConsultaNFSeResponse& Response);
};

class TVexaNFSeProviderInfisc101 : public TVexaNFSeProviderInfisc {
public:
  using TVexaNFSeProviderInfisc::TVexaNFSeProviderInfisc;

  void Configuracao() override;
  // The 1.1 writer; the reader serves both versions.
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
};

// ---------------------------------------------------------------------------------------
// ABRASF variants

class TVexaNFSeXWebserviceInfisc201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceInfisc203 : public TVexaNFSeXWebserviceInfisc201 {
public:
  using TVexaNFSeXWebserviceInfisc201::TVexaNFSeXWebserviceInfisc201;
};

class TVexaNFSeProviderInfisc201
    : public TVexaNFSeProviderFamilia<TNFSeW_Infisc201, TNFSeR_Infisc201, TVexaNFSeXWebserviceInfisc201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, then the fixed 2.01 header (no namespace).
  void Configuracao() override;
};

class TVexaNFSeProviderInfisc203
    : public TVexaNFSeProviderFamilia<TNFSeW_Infisc203, TNFSeR_Infisc203, TVexaNFSeXWebserviceInfisc203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
