// The interface through which the NFS-e component, the invoice list and the layout
// writers and readers reach the provider of the selected municipality.
//
// A provider is shared: the component keeps one std::shared_ptr to it, and writers
// and readers created by the provider may hold further references while they run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXConversao.hpp"

namespace vexa {

class TNFSe;
class TVexaXmlNode;
class TConfigGeral;
class TConfigWebServices;
class TConfigMsgDados;
struct TConfigAssinar;
struct TConfigSchemas;
class TNFSeEmiteResponse;
class TNFSeConsultaSituacaoResponse;

class IVexaNFSeXProvider {
public:
  virtual ~IVexaNFSeXProvider() = default;

  // ---- Invoice conversions
  // Invoice to RPS text through the family's writer; aAlerts gets the writer's
  // alerts, one per line.
  virtual bool GerarXml(TNFSe& aNFSe, std::string& aXml, std::string& aAlerts) = 0;
  // XML (or other document text) to invoice through the family's reader.
  virtual bool LerXML(const std::string& aXML, TNFSe& aNFSe, TtpXML& ATipo, std::string& aXmlTratado) = 0;
  // The same for ANo, an element of a parsed answer whose text as received
  // (DocumentoRecebido) is aXML, with the same result. An empty aXML: the text is not
  // made for the read (an NFS-e read from its part of the answer); what reads text makes
  // it from ANo, and aXmlTratado is then empty when nothing did. This default reads the
  // text (LerXML); a provider whose readers can read the element itself, without parsing
  // the text again, overrides it.
  virtual bool LerXMLDoNo(const std::string& aXML, const TVexaXmlNode& ANo, TNFSe& aNFSe, TtpXML& ATipo,
                          std::string& aXmlTratado);
  // The elements of the parsed document ARaiz that are each one invoice the family's
  // reader reads: ARaiz itself when it is one, else those below it (a lot, a request,
  // an answer's list); empty when the reader knows none of them. This default: ARaiz.
  virtual std::vector<const TVexaXmlNode*> NotasDoDocumento(const TVexaXmlNode& ARaiz);
  // The same for a document that is no XML (a positional or delimited RPS file, JSON):
  // the texts the family's reader reads as one invoice each, in document order; empty
  // when the reader knows none in it. This default: the whole text.
  virtual std::vector<std::string> NotasDoTexto(const std::string& ATexto);
  // Invoice to its INI text (the RPS INI form unless the family has its own).
  virtual std::string GerarIni(TNFSe& aNFSe) = 0;
  // INI text (never a file name) to invoice.
  virtual bool LerIni(const std::string& aINI, TNFSe& aNFSe) = 0;
  // The INI file aArquivo to invoice. This default loads the file and hands its text
  // to LerIni; vexa::Exception "Arquivo: <name> não encontrado." when it is no file.
  virtual bool LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe);
  // The alerts of the last read above (codes the document states that the reader's
  // tables do not hold, and the like), one line each. This default: none.
  virtual const std::vector<std::string>& AlertasLeitura() const;

  // ---- Operations: each reads its input from and writes its result into the
  // component's response object of the same operation.
  virtual void GeraLote() = 0;
  virtual void Emite() = 0;
  virtual void ConsultaSituacao() = 0;
  virtual void ConsultaLoteRps() = 0;
  virtual void ConsultaNFSeporRps() = 0;
  virtual void ConsultaNFSe() = 0;
  virtual void ConsultaLinkNFSe() = 0;
  virtual void CancelaNFSe() = 0;
  virtual void SubstituiNFSe() = 0;
  virtual void GerarToken() = 0;
  virtual void EnviarEvento() = 0;
  virtual void ConsultarEvento() = 0;
  virtual void ConsultarDFe() = 0;
  virtual void ConsultarParam() = 0;
  virtual void ConsultarSeqRps() = 0;
  virtual void ObterDANFSE() = 0;

  // ---- Parameter objects (owned by the provider)
  virtual TConfigGeral& GetConfigGeral() const = 0;
  virtual TConfigWebServices& GetConfigWebServices() const = 0;
  virtual TConfigMsgDados& GetConfigMsgDados() const = 0;
  virtual TConfigAssinar& GetConfigAssinar() const = 0;
  virtual TConfigSchemas& GetConfigSchemas() const = 0;
  TConfigGeral& ConfigGeral() const { return GetConfigGeral(); }
  TConfigWebServices& ConfigWebServices() const { return GetConfigWebServices(); }
  TConfigMsgDados& ConfigMsgDados() const { return GetConfigMsgDados(); }
  TConfigAssinar& ConfigAssinar() const { return GetConfigAssinar(); }
  TConfigSchemas& ConfigSchemas() const { return GetConfigSchemas(); }

  // Folder of the layout's schemas, ending in '/'.
  virtual std::string GetSchemaPath() = 0;
  // Readies, ahead of the first invoice, what its lot needs once per process (the schema
  // of the send operation compiled); the component calls it when it takes the provider.
  // Changes no result and never raises.
  virtual void PrepararEmissao() {}

  // ---- Code conversions whose codes depend on the layout. ToStr gives the code of
  // a value (empty when the value has none); StrTo gives the value of a code, letter
  // case ignored, with ok false and the table's first value when no row matches;
  // the description forms give display texts. None of them raises.
  virtual std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) = 0;
  virtual TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) = 0;
  virtual std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) = 0;
  virtual std::string SimNaoToStr(TnfseSimNao t) = 0;
  virtual TnfseSimNao StrToSimNao(bool& ok, std::string_view s) = 0;
  virtual std::string SimNaoDescricao(TnfseSimNao t) = 0;
  virtual std::string SimNaoOpcToStr(TnfseSimNaoOpc t) = 0;
  virtual TnfseSimNaoOpc StrToSimNaoOpc(bool& ok, std::string_view s) = 0;
  virtual std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) = 0;
  virtual TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) = 0;
  virtual std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) = 0;
  virtual std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) = 0;
  virtual TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) = 0;
  virtual std::string SituacaoTributariaDescricao(TnfseSituacaoTributaria t) = 0;
  virtual std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) = 0;
  virtual TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) = 0;
  virtual std::string ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) = 0;
  virtual std::string NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) = 0;
  virtual std::string TipoPessoaToStr(TTipoPessoa t) = 0;
  virtual TTipoPessoa StrToTipoPessoa(bool& ok, std::string_view s) = 0;
  virtual std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) = 0;
  virtual TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) = 0;
  virtual std::string ExigibilidadeISSDescricao(TnfseExigibilidadeISS t) = 0;
  virtual std::string TipoRPSToStr(TTipoRPS t) = 0;
  virtual TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) = 0;
  virtual std::string SituacaoTribToStr(TSituacaoTrib t) = 0;
  virtual TSituacaoTrib StrToSituacaoTrib(bool& ok, std::string_view s) = 0;
  virtual std::string TributacaoToStr(TTributacao t) = 0;
  virtual TTributacao StrToTributacao(bool& ok, std::string_view s) = 0;
  virtual std::string TributacaoDescricao(TTributacao t) = 0;
  virtual std::string TipoDeducaoToStr(TTipoDeducao t) = 0;
  virtual TTipoDeducao StrToTipoDeducao(bool& ok, std::string_view s) = 0;
  virtual std::string DeducaoPorToStr(TDeducaoPor t) = 0;
  virtual TDeducaoPor StrToDeducaoPor(bool& ok, std::string_view s) = 0;
  virtual std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) = 0;
  virtual TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) = 0;
  virtual std::string CondicaoPagToStr(TnfseCondicaoPagamento t) = 0;
  virtual TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s) = 0;
  virtual std::string StatusRPSToStr(TStatusRPS t) = 0;
  virtual TStatusRPS StrToStatusRPS(bool& ok, std::string_view s) = 0;

  // ---- Follow-up of an asynchronous lot (TVexaNFSeX::Emitir)
  // Whether the situation queried ends the polling: by default a situation number of 3
  // or more.
  virtual bool SituacaoLoteConcluida(const TNFSeConsultaSituacaoResponse& ASituacao) const;
  // The protocol with which the lot is then queried: by default the send's protocol.
  // ASituacao is the last situation answer, nullptr when none was queried.
  virtual std::string ProtocoloConsultaLote(const TNFSeEmiteResponse& AEnvio,
                                            const TNFSeConsultaSituacaoResponse* ASituacao) const;
};

using IVexaNFSeXProviderPtr = std::shared_ptr<IVexaNFSeXProvider>;

}  // namespace vexa
