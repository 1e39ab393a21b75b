// The WebFisco family, and the base of the families that speak its layout and protocol
// on their own hosts (Facundo, FGMaiss, ...).
//
// Four operations, each an rpc-style SOAP 1.1 call whose body is one flat element of
// xsi:type="xsd:string" parameters; the login travels inside the body:
// - unitary emission: "EnvNfe" (WebFisco.GravarXml.hpp), one RPS per call; in
//   production it carries "usuario" and "pass" (a blank Emitente.WSUser or WSSenha
//   records X119 / X120 before anything is built);
// - query by RPS and by NFS-e number: "ConsultaNfe" (usuario, pass, prf, usr, ctr,
//   tipo "2" by RPS, "1" by number);
// - cancellation: "CancelaNfe" (the same login, ctr and tipo of the RPS when its
//   number is given, else of the NFS-e, and "obs", the reason).
// The queries and the cancellation check, in this order, the number, Emitente.CNPJ,
// WSUser, WSSenha and Geral.CNPJPrefeitura (the first missing one is the error, nothing
// is sent) and always carry the login, trimmed, with "prf" as configured; every value
// is escaped.
//
// Addresses: the catalogue's GerarNFSe (each environment), ConsultarNFSeRps,
// ConsultarNFSe and CancelarNFSe of the environment in use. SOAP action: a base ending
// in "/issqn/wservice/" (GetSoapActionURL: the catalogue's NameSpace of the environment
// in use, cut after that path; none stops the call with the error naming the key)
// followed by "wsnfeenvia.php/EnvNfe" (production) or "wsnfe_teste_homologacao.php/
// EnvNfe" (homologation), "wsnfeconsultaxml.php/ConsultaNfe" or
// "wsnfecancela.php/CancelaNfe". The envelope declares xsi and xsd; no client
// certificate, no signature, no schema.
//
// Answers: the body's element, then "return", then "item" (the deepest found) is the
// record; its "okk" says "OK" for success, else one error per "okk" (empty code, its
// text). A record without "okk" is an unreadable answer (X999). Emission: only the
// situation. Queries: number, RPS number, date, verification code, link, "NFSe
// Cancelada" for "nfestatus" "SIM"; a record with "okk" "OK" is read into the invoice
// whose RPS number is the record's RPS number, else its NFS-e number, else into a new
// one, and saved. Cancellation: "okk" holds the link of the cancelled NFS-e
// (RetCancelamento.Sucesso "SIM"), or the service's refusal ("NÃO", one error).
//
// The password travels in the request only: the RPS the note keeps, the RPS and lot
// files and the saved request files show "pass" masked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "WebFisco.GravarXml.hpp"
#include "WebFisco.LerXml.hpp"

namespace vexa {

// What a client of these families takes from its provider for one call.
struct TContextoWebFisco {
  bool Producao = true;     // the component's environment code is 1
  std::string NameSpace;    // the catalogue's NameSpace of the environment in use
  std::string SoapAction;   // the catalogue's SoapAction of the environment in use
  // What the installation adds for a catalogue key (AChave: "NameSpace", "SoapAction")
  // that the environment in use lacks.
  std::function<TFaltaCatalogo(std::string_view AChave)> ChaveAusente;
  // The catalogue's production SoapAction, whatever the environment in use, and what
  // the installation adds for the production key (AChave: "SoapAction") it lacks.
  std::string SoapActionProducao;
  std::function<TFaltaCatalogo(std::string_view AChave)> ChaveProducaoAusente;
  // Raises the missing key AChave as the catalogue value to add (EVexaNFSeFaltaCatalogo
  // of AFalta; a plain error naming the key without it).
  [[noreturn]] static void LevantarAusente(const std::function<TFaltaCatalogo(std::string_view)>& AFalta,
                                           std::string_view AChave);
};

class TVexaNFSeXWebserviceWebFisco : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebserviceWebFisco(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                               TContextoWebFisco AContexto);

  // Each sends AMSG unchanged as the SOAP body (ACabecalho is not sent) with its action
  // and returns the record ("return", then "item").
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;

  // The base masking, and the text of every "pass" element.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The base every action starts with, an address ending in "/issqn/wservice/": here
  // BaseDoNameSpace. A family that takes it from elsewhere overrides it.
  virtual std::string GetSoapActionURL();
  // The emission's action after the base: "wsnfeenvia.php/EnvNfe" in production,
  // "wsnfe_teste_homologacao.php/EnvNfe" otherwise.
  std::string GetSoapAction() const;

protected:
  const TContextoWebFisco& Contexto() const { return FContexto; }
  // The catalogue's NameSpace of the environment in use up to and including
  // "/issqn/wservice/"; EVexaDFeException naming the key when it is blank or lacks that
  // path.
  std::string BaseDoNameSpace() const;

private:
  std::string Chamar(const std::string& ACaminho, const std::string& AMSG);

  TContextoWebFisco FContexto;
};

class TVexaNFSeProviderWebFisco : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The RPS as it is: the message is the one RPS.
  std::string PrepararRpsParaLote(const std::string& aXml) override;

  // In production X119 / X120 for a blank WSUser / WSSenha (stop); then the base's lot
  // builder (X111, X002, X003).
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The message is the RPS; the notes keep theirs with the password masked.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // One error per AMessageTag child of the AListTag child of RootNode (RootNode itself
  // without one): code its "Codigo", text its "Descricao", else its own text.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag, const std::string& AMessageTag) override;

  // The RPS and lot files with "pass" masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  std::string TextoArquivoLote(const std::string& ALote) override;

protected:
  // What the family's clients take (see TContextoWebFisco).
  TContextoWebFisco ContextoCliente() const;
  // A writer, reader or client of class T for the families built on this one.
  template <class T>
  std::unique_ptr<TNFSeWClass> NovoEscritor(TNFSe& ANFSe) {
    auto w = TNFSeWClass::Criar<T>(shared_from_this());
    w->NFSe = &ANFSe;
    return w;
  }
  template <class T>
  std::unique_ptr<TNFSeRClass> NovoLeitor(TNFSe& ANFSe) {
    auto r = TNFSeRClass::Criar<T>(shared_from_this());
    r->NFSe = &ANFSe;
    return r;
  }
  template <class T>
  std::unique_ptr<TVexaNFSeXWebservice> NovoCliente(TMetodo AMetodo) {
    return std::make_unique<T>(Owner(), AMetodo, ExigirURL(AMetodo), ContextoCliente());
  }

private:
  // X130, X119, X120, X133 in that order (the first missing one); false when one was recorded.
  bool ConferirLogin(TNFSeWebserviceResponse& Response);
  // "ConsultaNfe" / "CancelaNfe": the login, "ctr", "tipo" and, when AObs is given, "obs".
  std::string MensagemLogin(const char* ARaiz, const std::string& ANumero, const char* ATipo,
                            const std::string* AObs = nullptr) const;
  // The common answer of both queries; the one to the query by RPS (ADoRpsEnviado) goes
  // into the invoice sent from that RPS, the other into a new invoice.
  void TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);
};

// A family that speaks this layout on its own host, with its own writer W, reader R and
// client C (which gives its action base); everything else is WebFisco's.
template <class W, class R, class C>
class TVexaNFSeProviderWebFiscoDe : public TVexaNFSeProviderWebFisco {
public:
  using TVexaNFSeProviderWebFisco::TVexaNFSeProviderWebFisco;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override { return NovoEscritor<W>(ANFSe); }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override { return NovoLeitor<R>(ANFSe); }
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override {
    return NovoCliente<C>(AMetodo);
  }
};

}  // namespace vexa
