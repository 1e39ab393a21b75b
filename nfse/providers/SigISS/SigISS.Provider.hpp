// The SigISS family: an rpc-style SOAP 1.1 service, one address per municipality, the
// login inside the message body, no certificate and no signature. Three operations:
// emission of one RPS ("GerarNota", the RPS document itself is the body), the query of
// an NFS-e by number ("ConsultarNotaPrestador"; in 1.03 "ConsultarNfseServicoPrestado")
// and cancellation ("CancelarNota"). SOAP action: the catalogue's SoapAction of the
// environment in use (the production one when homologation gives none: it is the
// service's namespace, not an address) followed by "#" and the operation; the envelope
// declares xsi, xsd and urn (bound to that base). In 1.03 the base is the municipality's
// own service namespace and is also the default namespace of the query and cancellation
// messages. Without any SoapAction in the catalogue nothing is sent and the error names
// the key.
//
// Layout versions: 1.00 (also a catalogue without version), 1.01 (the cancellation
// carries the login in "DadosPrestador") and 1.03 (the RPS of its own table, the user's
// CPF in every message); any other version gets no provider.
//
// Every value put into a query or cancellation message is escaped. The password the RPS
// carries is masked in the saved RPS and request files and in the notes' RPS text.
//
// Answers are parsed whole (envelope included); the messages of "DescricaoErros" (else
// "Mensagens", else the root) become errors or alerts, see ProcessarMensagemErros.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;

class TVexaNFSeXWebserviceSigISS : public TVexaNFSeXWebserviceSoap11 {
public:
  // ASoapAction: the SOAP action base (the service's namespace).
  TVexaNFSeXWebserviceSigISS(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& ASoapAction);

  // The header (ACabecalho) is not sent; the message is the body.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The element of the SOAP body as received; "" for a body without element.
  std::string TratarXmlRetornado(const std::string& aXML) override;

  const std::string& GetSoapAction() const { return FSoapAction; }
  // The three declarations of the envelope: xsi, xsd and urn (the base).
  std::vector<std::string> Declaracoes() const;

protected:
  std::string Enviar(const std::string& AOperacao, const std::string& AMSG);

private:
  std::string FSoapAction;
};

class TVexaNFSeXWebserviceSigISS103 : public TVexaNFSeXWebserviceSigISS {
public:
  using TVexaNFSeXWebserviceSigISS::TVexaNFSeXWebserviceSigISS;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
};

class TVexaNFSeProviderSigISS : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The version's client for the operation's address and the SOAP action base; an empty
  // address raises the missing-URL EVexaDFeException, a catalogue without SoapAction one
  // that names the key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The RPS unchanged; the message is the RPS document itself.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X108 without the number, X110 without the reason (1.03: X109 without the code).
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X108 without the number (1.03 also X119 / X120 without the user / password).
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // A "DadosNota" is loaded into the note of its RPS number (else a new note) and saved;
  // without it X203 and no note.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // Each AMessageTag child of the root's AListTag child (else "Mensagens", else the root):
  // a warning when "DescricaoErro" or "DescricaoProcesso" is empty, equals "Sem erros"
  // or contains "sucesso", or "id" begins with "A"; a warning with a non-empty
  // "DescricaoProcesso" is an alert, one without is dropped; anything else is an error
  // (Codigo "id", Descricao "DescricaoProcesso", Correcao "DescricaoErro").
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The SOAP action base of the environment in use (production's when homologation has
  // none); "" when the catalogue gives none.
  std::string SoapActionBase() const;

protected:
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  // The login of the query and cancellation messages: ccm, cnpj[, cpf], senha.
  std::string Login(bool ComCpf) const;
  // The query and cancellation of 1.00 and 1.01, given the cancellation's content.
  std::string MensagemCancelamento(const std::string& AConteudo, const std::string& ANameSpace) const;
  // The checks shared by every version's cancellation; false when one failed.
  bool ConferirCancelamento(TNFSeCancelaNFSeResponse& Response, bool ComCodigo);
};

class TVexaNFSeProviderSigISS101 : public TVexaNFSeProviderSigISS {
public:
  using TVexaNFSeProviderSigISS::TVexaNFSeProviderSigISS;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

class TVexaNFSeProviderSigISS103 : public TVexaNFSeProviderSigISS {
public:
  using TVexaNFSeProviderSigISS::TVexaNFSeProviderSigISS;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // "RetornoNota"/"EspelhoNfse"/"Nfse": the identification into the response; with
  // "DadosNfse" the mirror is loaded into the note of its RPS number (else a new note)
  // and saved.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
};

}  // namespace vexa
