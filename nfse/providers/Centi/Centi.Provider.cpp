/*
 * Ties the Centi portal to the ABRASF family kit: an operation table and configuration, a JSON
 * client, code converters, one hand-built request and three answer readers. The family description
 * is built once, Configuracao narrows the offered services, and the kit then calls the overrides
 * for each operation. Every answer reader works inside LerResposta, records the service's messages
 * first and then walks ListaNfse, CompNfse and InfNfse, adding a coded error where a level it
 * requires is absent. Sending and querying match the NFS-e to an invoice of the component before
 * loading and saving it; cancelling only checks a status.
 */
#include "Centi.Provider.hpp"

#include <string>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::LerResposta;
using abrasf::Valor;

// Fills the description by value. Each operation row gives the method, an empty list, the action
// path and the answer's root name; a method without a row has no operation in this family.
TFamiliaABRASF MontarFamiliaCenti() {
  TFamiliaABRASF f;
  // The message itself is the body; the client puts it into the JSON document.
  f.Operacoes = {
      {tmGerar, {}, "IServiceNfse/GerarNfse", {"GerarNfseResposta"}},
      {tmConsultarNFSePorRps, {}, "IServiceNfse/ConsultarNfseRps", {"ConsultarNfseRpsResposta"}},
      {tmCancelarNFSe, {}, "IServiceNfse/CancelarNfse", {"CancelarNfseResposta"}},
  };
  f.Corpo = {ftXml, "", "", crNenhuma};
  // The action paths in the table above are relative; this is the base they belong to.
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Cliente = {TClienteFamilia::tcRestJson, ""};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.ModoEnvio = meUnitario;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  // Pointers to members of TConfigAssinar, so the list names which signing switches apply without
  // holding an instance of it.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

// Constructing this constant during static initialisation is what registers the provider under
// proCenti; no code here refers to it by name.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCenti202> RegCenti(proCenti);

// The NFS-e of a CompNfse, or nullptr.
TVexaXmlNode* InfNfseDe(TVexaXmlNode* AComp) { return Filho(Filho(AComp, "Nfse"), "InfNfse"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceCenti202::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  // The suffix follows directly, without a separator: outside production the action for the
  // unitary send ends in "IServiceNfse/GerarNfseHomologacao".
  return TVexaNFSeXWebserviceFamiliaABRASF::GetSoapAction(AOperacao) + (Contexto().Producao ? "" : "Homologacao");
}

// The base masks what it knows first, then the portal user is masked in that result, so both sets
// of secrets are covered in the text returned.
std::string TVexaNFSeXWebserviceCenti202::MascararCredenciais(const std::string& ATexto) {
  return MascararSegredos(TVexaNFSeXWebserviceFamiliaABRASF::MascararCredenciais(ATexto), {Dados().WSUser});
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASF& TVexaNFSeProviderCenti202::Familia() const {
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned reference stays valid and all instances share one description.
  static const TFamiliaABRASF f = MontarFamiliaCenti();
  return f;
}

// The base configuration must run first, because the assignments below replace some of what it
// sets; called last, it could undo them.
void TVexaNFSeProviderCenti202::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.ConsultaNFSe = false;
  g.CancPreencherCodVerificacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // Assigning a fresh value through the reference resets the whole set inside the configuration,
  // so a service enabled by the base does not remain offered beside the three below.
  s = TVexaNFSeXServicosDispobilizados{};
  s.EnviarUnitario = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
}

std::string TVexaNFSeProviderCenti202::SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  return EnumeradoToStr(t, {"1", "2"}, {stRetencao, stNormal});
}

// Texts and values pair by position, and the first value also serves as the fallback: "2" gives
// stSubstituicao, while "9" gives stNormal with ok false. Reordering the lists would change that
// fallback.
TnfseSituacaoTributaria TVexaNFSeProviderCenti202::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "2", ""}, {stNormal, stRetencao, stSubstituicao, stNenhum});
}

// snSim stands first and is therefore the result for unknown text; the empty text has its own
// entry so that a missing element reads as no instead.
TnfseSimNao TVexaNFSeProviderCenti202::StrToSimNao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"S", "N", ""}, {snSim, snNao, snNao});
}

// The leading digits are the codes StrToSituacaoTributaria reads, not those
// SituacaoTributariaToStr writes.
std::string TVexaNFSeProviderCenti202::SituacaoTributariaDescricao(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao: return "1 - Sim";
    case stNormal: return "0 - Não";
    case stSubstituicao: return "2 - Substituição";
    default: return {};
  }
}

// Builds the request from the inside out as text: identification, then order, then envelope.
// Params must already hold the verification code and namespace, since both are inserted as they
// come.
void TVexaNFSeProviderCenti202::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  const std::string motivo = Trim(inf.MotCancelamento);
  // A reason of blanks only is trimmed to nothing and leaves the element out altogether, instead
  // of sending it empty.
  const std::string descricao = motivo.empty() ? std::string() : Elemento("", "DescricaoCancelamento", Valor(motivo));
  const std::string municipio = std::to_string(Componente(FAOwner).Configuracoes().Geral().CodigoMunicipio());
  // The concatenation order is the element order of the message. CodigoVerificacao is added
  // without Elemento, so it has to arrive as finished markup.
  const std::string identificacao = Elemento("", "Numero", Valor(inf.NumeroNFSe)) + IdentificacaoEmitente("") +
                                    Elemento("", "CodigoMunicipio", municipio) + Params.CodigoVerificacao +
                                    descricao + Elemento("", "Id", Valor(inf.ChaveNFSe));
  const std::string pedido = Elemento("", "IdentificacaoNfse", identificacao) +
                             Elemento("", "CodigoCancelamento", Valor(inf.CodCancelamento));
  // NameSpace is glued to the tag name and must bring its own leading space.
  Response.ArquivoEnvio = "<CancelarNfseEnvio" + Params.NameSpace + ">" +
                          Elemento("", "Pedido", Elemento("", "InfPedidoCancelamento", pedido)) +
                          "</CancelarNfseEnvio>";
}

void TVexaNFSeProviderCenti202::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Data = LerData(Root, "DataRecebimento", FpFormatoDataRecebimento);
    Response.Protocolo = LerStr(Root, "Protocolo");
    // The other modes end here with date and protocol; only these two are expected to carry the
    // NFS-e in the same answer.
    if (Response.ModoEnvio != meLoteSincrono && Response.ModoEnvio != meUnitario) return;

    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    ProcessarMensagemErros(ListaNfse, Response);
    const TVexaXmlNodeArray Comps = ListaNfse->Childrens().FindAllAnyNs("CompNfse");
    if (Comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Built once, outside the loop, because the index remembers which invoices were already
    // matched; one per pass would lose that.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      // A CompNfse without its NFS-e (or without the NFS-e's data) ends the list.
      TVexaXmlNode* InfNfse = InfNfseDe(Comp);
      if (InfNfse == nullptr) break;
      // These response fields hold a single NFS-e, so with several in the list the last one read
      // remains.
      Response.NumeroNota = LerStr(InfNfse, "Numero");
      Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      // The response type's own CodigoVerificacao hides the base's member of that name; the cast
      // reaches the base's, so both carry the code.
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      // The RPS number is the text of IdentificacaoRps itself in this layout; each
      // invoice sent takes one NFS-e.
      TNotaFiscal* nota = enviadas.PorRps(LerStr(InfNfse, "IdentificacaoRps"));
      SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
    }
  });
}

void TVexaNFSeProviderCenti202::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    TVexaXmlNode* Comp = Filho(ListaNfse, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Read before the check for Nfse, so a cancellation is still reported when the answer holds no
    // NFS-e data.
    if (TVexaXmlNode* Canc = Filho(Comp, "NfseCancelamento")) {
      if (TVexaXmlNode* Conf = FilhoOu(Canc, "Confirmacao", "ConfirmacaoCancelamento")) {
        Response.DataCanc = LerData(Conf, "DataHora", FpFormatoDataHora);
        // Cleared first so that a confirmation without a usable date leaves no earlier description
        // behind; the text is set only for a date above zero.
        Response.DescSituacao.clear();
        if (Response.DataCanc > 0) Response.DescSituacao = "Nota Cancelada";
      }
    }
    if (Filho(Comp, "Nfse") == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // An NFS-e without its data is neither matched nor loaded.
    TVexaXmlNode* InfNfse = InfNfseDe(Comp);
    if (InfNfse == nullptr) return;
    Response.NumeroNota = LerStr(InfNfse, "Numero");
    Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    // The NFS-e number is tried first, which finds invoices that already have it; an invoice known
    // only by its RPS is found by the second search.
    TNotaFiscal* nota = enviadas.PorNfse(Response.NumeroNota);
    if (nota == nullptr) nota = enviadas.PorRps(LerStr(InfNfse, "IdentificacaoRps"));
    SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
  });
}

// Success is judged by the NFS-e returned, not by a confirmation element. No invoice of the
// component is looked up or changed here.
void TVexaNFSeProviderCenti202::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    TVexaXmlNode* Comp = Filho(ListaNfse, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* InfNfse = InfNfseDe(Comp);
    // The status is compared as text, so an InfNfse with an empty or missing Status also counts as
    // not cancelled.
    if (InfNfse != nullptr && LerStr(InfNfse, "Status") != "3") AdicionarErro(Response, Cod204, Desc204);
  });
}

}  // namespace vexa
