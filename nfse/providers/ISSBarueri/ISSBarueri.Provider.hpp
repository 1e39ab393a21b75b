// The ISSBarueri family: the RPS travel as the positional "PMB002" file
// (ISSBarueri.GravarXml.hpp), Base64 of its Windows-1252 bytes inside the family's XML
// messages, in asynchronous lots; the lot situation, the download of the return file,
// the NFS-e taken in a period and the cancellation (the cancelled RPS sent as a file).
//
// Messages, in the family namespace (kNameSpace, the target namespace of the service's
// schemas, the same in both environments): "NFeLoteEnviarArquivo" (lot and
// cancellation), "NFeLoteStatusArquivo", "NFeLoteBaixarArquivo" and "NFeRecebidaPeriodo";
// values put into them are escaped. TVexaNFSeXWebserviceISSBarueri posts each one over
// SOAP 1.2 as "nfe:MensagemXML" (a CDATA section split at "]]>") after
// "nfe:VersaoSchema" 1, in "nfe:<Operation>" with the action kNameSpace + "/<Operation>".
//
// Answers: "ListaMensagemRetorno" (Codigo, Mensagem, Correcao; "OK200" is no error); the
// protocol of the remittance; the situation ("-2" to "2") with the name of the return
// file, which the download takes as its protocol; the return file, whose rejected lines
// carry the municipality's error codes after position 1970 (TCodigoErro, cause and
// solution), or the issued NFS-e, read into the note of the remittance. With a catalogue
// link address (ProLinkURL / HomLinkURL) the NFS-e view page is fetched and read instead
// of the file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

// The municipality's error codes of the return file, in the order of its table.
enum TCodigoErro : std::uint8_t {
  ce100, ce101, ce102,
  ce200, ce201, ce202, ce203, ce204, ce205, ce206, ce207, ce208, ce209, ce210, ce211, ce212, ce213, ce214,
  ce215, ce216, ce217, ce218, ce219, ce220, ce221, ce222, ce223, ce224, ce225, ce226, ce227, ce228, ce229,
  ce230, ce231, ce232, ce233, ce234, ce235, ce236, ce237, ce238, ce239, ce240, ce241, ce242, ce243, ce244,
  ce245, ce246, ce247, ce248, ce249, ce250, ce251, ce252, ce253, ce254, ce255, ce256, ce257, ce258, ce259,
  ce260, ce261,
  ce300, ce301, ce302, ce303, ce304, ce305,
  ce400, ce401, ce402, ce403,
  ce000, ce500, ce600, ce700, ce900, ce901, ce999
};

class TVexaNFSeXWebserviceISSBarueri : public TVexaNFSeXWebserviceSoap12 {
public:
  TVexaNFSeXWebserviceISSBarueri(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSeServicoTomado(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body with a document carried as text in "...Result" decoded one level.
  std::string TratarXmlRetornado(const std::string& aXML) override;

private:
  std::string Enviar(const std::string& AOperacao, const std::string& AMSG);
};

class TVexaNFSeProviderISSBarueri : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  static constexpr const char* kNameSpace = "http://www.barueri.sp.gov.br/nfe";

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's catalogue address; none raises the missing-URL EVexaDFeException of
  // the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The base lot builder; a field the file cannot hold becomes an error item naming it.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // "-2" waiting, "-1" processing, "0" validated, "1" imported, "2" with errors.
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;
  // "1" to "4": in the municipality, outside, exempt, suspended.
  std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) override;
  TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) override;

  // The follow-up of a lot ends with the situation "1" (imported) or "2" (errors) and
  // downloads the return file the situation named.
  bool SituacaoLoteConcluida(const TNFSeConsultaSituacaoResponse& Response) const override;
  std::string ProtocoloConsultaLote(const TNFSeEmiteResponse& AEnvio,
                                    const TNFSeConsultaSituacaoResponse* ASituacao) const override;

  // One error from the AListTag child of RootNode (Codigo, Mensagem, Correcao) unless its
  // code is "OK200".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  static TCodigoErro StrToCodigoErro(bool& ok, std::string_view ACodigo);
  static std::string CodigoErroToStr(TCodigoErro ACodigo);
  static std::string GetCausa(TCodigoErro ACodigo);
  static std::string GetSolucao(TCodigoErro ACodigo);
  // A line of the return file that carries error codes after position 1971.
  static bool ExisteErroRegistro(std::string_view ALinha);

private:
  // The family's message ATag with its children (already escaped).
  static std::string Mensagem(const std::string& ATag, const std::string& AConteudo);
  // InscricaoMunicipal and CPFCNPJContrib of the issuer.
  std::string Contribuinte() const;
  // The remittance message for a file.
  std::string Remessa(const std::string& ANomeArquivo, const std::string& AArquivo) const;
};

}  // namespace vexa
