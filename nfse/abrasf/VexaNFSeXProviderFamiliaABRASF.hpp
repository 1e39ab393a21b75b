// The provider side of the ABRASF family kit (VexaNFSeXFamiliaABRASF.hpp), for both
// layout versions.
//
// A family provider names its description, its writer, its reader and its client and
// overrides only the steps that really differ:
//
//   class TVexaNFSeProviderCoplan201
//       : public TVexaNFSeProviderFamilia<TNFSeW_Coplan201, TNFSeR_Coplan201, TVexaNFSeXWebserviceCoplan201> {
//     const TFamiliaABRASF& Familia() const override;           // a static description
//   };
//   class TVexaNFSeProviderISSRio
//       : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSRio, TNFSeR_ISSRio, TVexaNFSeXWebserviceISSRio> {
//     const TFamiliaABRASFv1& Familia() const override;
//   };
//
// What the kit's provider does for every family: the family's configuration delta after
// the ABRASF base configuration of its version (the header rebuilt when a version or the
// namespace changed); the family's client for the operation's address in the environment
// in use ("Não informado a URL de Produção, ..." / "... de Homologação, ..." without one,
// and an error naming the catalogue key when a text the family requires is missing);
// the check that the credentials the family sends are configured (X119 / X120, X124 /
// X125 before anything is sent); the family's writer, reader and
// client; and the kit rule on line-break texts made of character references.
//
// A version 1 family adds, in its TFamiliaABRASFv1, the writer settings that differ
// (applied to its writer after the writer's Configuracao, whatever the municipality's
// Params say) and, when its service offers it, the unitary GerarNfse with the form of
// its answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ABRASFv1.GravarXml.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderABRASFv1.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"

namespace vexa {

// What the kit's provider does for a family on TBase, the ABRASF provider base of the
// family's version (TVexaNFSeProviderABRASFv1 or TVexaNFSeProviderABRASFv2; the members
// are defined for those two only).
template <class TBase>
class TVexaNFSeProviderFamiliaABRASF : public TBase {
public:
  using TBase::TBase;

  // The family's description (a static object of the family's unit).
  virtual const TFamiliaABRASF& Familia() const = 0;

  // The base configuration of the version, then the family's delta.
  void Configuracao() override;
  // A namespace of the family that depends on the environment (by environment or from
  // the catalogue's address set) is taken again for the environment in use, so that the
  // messages are written in it from the start even when the environment changed after
  // the provider was built.
  void IniciarOperacao() override;
  // The family's client for the operation's address in the environment in use. An
  // empty address raises EVexaDFeException "Não informado a URL de Produção, ..." (or
  // "... de Homologação, ..."); a required text (the action base, the message
  // namespace, a declared namespace, one of Exigidos; a prefixed declaration always)
  // that resolves blank raises "Não informado o <NameSpace|XMLNameSpace|SoapAction|
  // Params key> do provedor <P> no catálogo de municípios (chave <ProNameSpace|...|
  // Params>), favor entrar em contato com a Prefeitura ou Provedor.".
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // A namespace or action the family takes from the catalogue and does not find there
  // records its X999 items (ConferirCatalogo: the missing address too, then every
  // missing value) before anything is validated (the operation template has already
  // stopped there, before building). Then the base validation, then, when the family sends the issuer's user and password,
  // X119 "Emitente.WSUser não informado." / X120 "Emitente.WSSenha não informada." for
  // each one that is empty; X124 "Emitente.WSChaveAcesso não informada." when
  // Autenticacao.RequerChaveAcesso and X125 "Emitente.WSChaveAutoriz não informada."
  // when Autenticacao.RequerChaveAutorizacao or UseAuthorizationHeader ask for a key
  // that is empty; the same codes, and X130 "Emitente.CNPJ não informado.", for the
  // issuer's data of the family's EmitenteExigido; so that no request goes out with
  // empty credentials.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // The RPS through the family's writer, in the family's namespace of the environment in
  // use. When the provider's line-break text is made of character references
  // ("&#xD;&#xA;"), the RPS carries those references where the writer put the text
  // (their parsed text is the line break), never the escaped "&amp;#xD;".
  // A writer that fails for want of the message namespace the family requires from the
  // catalogue raises EVexaDFeException with FaltaNoCatalogo's message, naming the key.
  bool GerarXml(TNFSe& aNFSe, std::string& aXml, std::string& aAlerts) override;

  // What the family's texts resolve against now: the environment of the component,
  // its address set and the municipality's Params.
  TContextoFamilia ContextoFamilia() const;
  // The base's (ConfigWebServices.Exigidos), then every namespace, action or Params
  // value the family takes from the catalogue (its description's required texts) and
  // the catalogue lacks for the environment in use, each named once.
  std::vector<TFaltaCatalogo> FaltasNoCatalogo() const override;
  // The message of the first of them; empty when every one is there.
  std::string FaltaNoCatalogo() const;

protected:
  // The family's client for one call; by default the kit's SOAP 1.1 client.
  virtual std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL);
  // The family's writer settings, applied after the writer's own Configuracao; none
  // here.
  virtual void ConfigurarEscritor(TNFSeWClass& AEscritor) const;
  // The delta of Configuracao, for families that apply a second one.
  void AplicarConfigFamilia(const TConfigFamiliaABRASF& AConfig);
  // Prefixes, message namespaces under the base, header and schema files of AEsquema
  // (every other operation's schema "***").
  void AplicarEsquemaMensagens(const TEsquemaMensagens& AEsquema);
  // The family's namespace taken again for the environment in use, when it depends on it.
  void AtualizarNameSpace();
  // A rewrite of the request in Response.ArquivoEnvio that the family makes after the
  // validation (a namespace the schema does not know, ...). A request gets its final
  // form before it is signed: a request that carries a signature is never rewritten
  // (EVexaNFSeException; a family that signs makes its change before the signing step).
  void ReescreverEnvio(TNFSeWebserviceResponse& Response,
                       const std::function<std::string(const std::string&)>& AReescrita) const;
  // The kit's ValidarSchema run over a copy of the request whose root declares
  // ANameSpace as its default namespace (ComNameSpaceNaRaiz), for a family whose
  // messages are built, signed and sent without one; the request stays as signed.
  void ValidarCopiaComNameSpace(TNFSeWebserviceResponse& Response, TMetodo aMetodo, const std::string& ANameSpace);

private:
  // The family namespace as last resolved for an environment: a family may still change
  // what was applied (a version that sends its messages without it) until the
  // environment's value changes.
  std::string FNameSpaceResolvido;
};

// AEnvio with " xmlns=\"ANameSpace\"" in its root's start tag, right after the name
// (past an XML declaration or comments in front of the root); AEnvio unchanged when it
// has no root.
std::string ComNameSpaceNaRaiz(const std::string& AEnvio, const std::string& ANameSpace);

extern template class TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv1>;
extern template class TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv2>;

// ---------------------------------------------------------------------------------------
// Version 2

class TVexaNFSeProviderFamiliaABRASFv2 : public TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv2> {
public:
  using TVexaNFSeProviderFamiliaABRASF::TVexaNFSeProviderFamiliaABRASF;

  // Each message step: the family's CredenciaisMensagem checked first (a blank one
  // records its error and nothing is built), then the base's message, then
  // CompletarMensagem, so that the request has its final form before it is signed.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                              TNFSeParamsResponse& Params) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;

  // The RPS and lot files with the family's ElementosSecretos masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  std::string TextoArquivoLote(const std::string& ALote) override;
  // The cancellation proof with the values of the family's CredenciaisMensagem masked
  // (the request it keeps carries them).
  std::string TextoArquivoCancelamento(std::string_view ACancelamento) override;

protected:
  // The family's change to the message of AMetodo just built in Response.ArquivoEnvio
  // (before signing); nothing here.
  virtual void CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo);
  // Whether Response is the cancellation request a substitution carries (not the
  // component's own cancellation): CompletarMensagem is not applied to it.
  bool PedidoDeSubstituicao(const TNFSeCancelaNFSeResponse& Response) const;
  // True while that cancellation request is built (for TextoNaMensagem).
  bool MontandoPedidoDeSubstituicao() const { return FPedidoSubstituicao; }
  // The family's CredenciaisMensagem checked into Response; false when one is blank.
  bool CredenciaisDaMensagem(TNFSeWebserviceResponse& Response);
  // APasso (the base's message step) run between the credential check and
  // CompletarMensagem.
  void MensagemCompleta(TNFSeWebserviceResponse& Response, TMetodo AMetodo, const std::function<void()>& APasso);

private:
  bool FPedidoSubstituicao = false;
};

// The content of AXml's root element (between the end of its start tag and the start of
// its end tag) and the root's start tag; both empty when AXml has no root element.
struct TRaizMensagem {
  std::string Abertura;
  std::string Conteudo;
};
TRaizMensagem SepararRaiz(const std::string& AXml);

// ---------------------------------------------------------------------------------------
// Version 1

// Writer settings a version 1 family changes after the ABRASF version 1 writer's
// Configuracao. Unset members keep the writer's values; a member that is set holds
// whatever the municipality's Params say ("Dividir100", "NaoFormatarItemServico", ...),
// unless the family's writer reads a key itself.
struct TConfigEscritorABRASFv1 {
  std::optional<bool> DivAliq100;                            // the rate as a fraction (0.05)
  std::optional<TFormatoItemListaServico> FormItemLServico;  // the form of ItemListaServico
  std::optional<TVexaTipoCampo> FormatoAliq;                 // number format of Aliquota
  std::optional<std::string> PrefixoPadrao;                  // prefix of every element written
  std::optional<bool> GerarTagTomadorMesmoVazia;             // an empty Tomador without taker data
  // Occurrence switches (-1 never, 0 with a value, 1 always), in this order.
  std::vector<std::pair<int TNFSeW_ABRASFv1::*, int>> Ocorrencias;
};

// The answer a version 1 family's service gives to the unitary GerarNfse.
enum TRespostaGerarNfse : std::uint8_t {
  rgNaoOferecido,  // no unitary send: meUnitario records X001 as in the version 1 base
  rgCompNfse,      // the root holds the CompNfse (X203 "Não foi retornado nenhuma NFSe." without it)
  rgListaNfse,     // the root holds ListaNfse with the CompNfse (X202 without it, X203 when it is empty)
};

// The description of a version 1 family: the kit's, its writer settings and its
// unitary GerarNfse.
struct TFamiliaABRASFv1 : TFamiliaABRASF {
  TConfigEscritorABRASFv1 Escritor;
  TRespostaGerarNfse GerarNfse = rgNaoOferecido;
  // rgListaNfse: the answer holds either ListaNfse or the service's messages, so an
  // answer whose messages were recorded lacks no list (no X202).
  bool ListaNfseOuMensagens = false;
  // The RegimeEspecialTributacao codes the family's schema accepts (the provider's
  // codes, RegimeEspecialTributacaoToStr); empty: every code. A send with an invoice of
  // another special regime records X800 naming the RPS and its code, and nothing is
  // written or sent.
  std::vector<std::string> RegimesEspeciais;
};

// The kit's provider on the ABRASF version 1 base.
//
// The unitary GerarNfse (when the description offers it; EnviarUnitario is then on):
// - preparation: X002 without notes and X003 above NumMaxRpsGerar (both checked; no
//   lot number and no minimum), then each RPS written, converted to UTF-8, freed of its
//   line breaks, signed when ConfigAssinar.RpsGerarNFSe is on, saved and re-tagged, and
//   the request "<GerarNfseEnvio" + the default-namespace declaration of
//   GerarNFSe.xmlns + ">" + the list + "</GerarNfseEnvio>";
// - answer: the vendor's messages (ListaMensagemRetorno, and ListaMensagemRetornoLote
//   when it is a list of its own), Data from DataRecebimento and Protocolo; then each
//   CompNfse (the root's, or those of ListaNfse) that holds an NFS-e is loaded into the
//   note with its RPS number (Nfse/InfNfse/IdentificacaoRps/Numero; a new note when
//   none has it) and its file saved, as received. An NFS-e without that number goes to
//   the note sent when the request held exactly one; with several it records X208
//   naming the missing element and the NFS-e becomes a note of its own (never
//   dropped). An answer ends successful only when an NFS-e reached a note: no NFS-e at
//   all records X203. An empty answer records X999 "Erro de Conexão: " + the text of
//   X201, an unreadable one what abrasf::LerResposta records.
class TVexaNFSeProviderFamiliaABRASFv1 : public TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv1> {
public:
  using TVexaNFSeProviderFamiliaABRASF::TVexaNFSeProviderFamiliaABRASF;

  const TFamiliaABRASFv1& Familia() const override = 0;

  // The kit's configuration, and EnviarUnitario on when the family offers GerarNfse.
  void Configuracao() override;
  // X800 for an invoice whose special regime the family does not accept
  // (RegimesEspeciais); then the unitary GerarNfse in meUnitario when offered, the
  // version 1 base otherwise.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The unitary request's root is "GerarNfseEnvio" whatever element GerarNFSe signs
  // (a family may sign the Rps inside it); the version 1 base otherwise.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

protected:
  // False, with X800 for each invoice of the list whose special regime the family does
  // not accept (RegimesEspeciais).
  bool RegimesEspeciaisAceitos(TNFSeEmiteResponse& Response);
  void PrepararGerarNfse(TNFSeEmiteResponse& Response);
  void TratarRetornoGerarNfse(TNFSeEmiteResponse& Response);
  // That answer reading in the form AForma (rgCompNfse or rgListaNfse), for a family
  // whose other send modes are answered the same way.
  void TratarRetornoComNfse(TNFSeEmiteResponse& Response, TRespostaGerarNfse AForma);
  // The description's writer settings (TConfigEscritorABRASFv1).
  void ConfigurarEscritor(TNFSeWClass& AEscritor) const override;
};

// ---------------------------------------------------------------------------------------
// A family's classes

// A kit provider on TBase that creates the family's writer TW, reader TR and client TC
// (a TVexaNFSeXWebserviceFamiliaABRASF).
template <class TBase, class TW, class TR, class TC>
class TVexaNFSeProviderFamiliaDe : public TBase {
public:
  using TBase::TBase;

  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override {
    auto w = TNFSeWClass::Criar<TW>(this->shared_from_this());
    this->ConfigurarEscritor(*w);
    w->NFSe = &ANFSe;
    return w;
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override {
    auto r = TNFSeRClass::Criar<TR>(this->shared_from_this());
    r->NFSe = &ANFSe;
    return r;
  }

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override {
    return std::make_unique<TC>(this->Owner(), AMetodo, AURL, this->Familia(), this->ContextoFamilia());
  }
};

// A version 2 family: its class adds its Familia() and the steps that differ.
template <class TW, class TR, class TC>
class TVexaNFSeProviderFamilia : public TVexaNFSeProviderFamiliaDe<TVexaNFSeProviderFamiliaABRASFv2, TW, TR, TC> {
public:
  using TVexaNFSeProviderFamiliaDe<TVexaNFSeProviderFamiliaABRASFv2, TW, TR, TC>::TVexaNFSeProviderFamiliaDe;
};

// A version 1 family (its Familia() gives a TFamiliaABRASFv1).
template <class TW, class TR, class TC>
class TVexaNFSeProviderFamiliaV1 : public TVexaNFSeProviderFamiliaDe<TVexaNFSeProviderFamiliaABRASFv1, TW, TR, TC> {
public:
  using TVexaNFSeProviderFamiliaDe<TVexaNFSeProviderFamiliaABRASFv1, TW, TR, TC>::TVexaNFSeProviderFamiliaDe;
};

}  // namespace vexa
