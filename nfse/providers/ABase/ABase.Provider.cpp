/*
 * Describes the ABase service as one family record built from a small table, and reads its answer
 * to the query by RPS. Familia() hands out that record, and Configuracao() adjusts the general
 * settings on top of the base setup. The query answer is walked from CompNfse down to InfNfse: the
 * response is filled first, and only then is a note looked up and loaded, so an early exit keeps
 * what was already read.
 */
#include "ABase.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::LerResposta;

TFamiliaABRASF MontarFamiliaABase() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultaLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultaNfseRps", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CancelaNfse", "CancelarNfseResposta"},
  };
  TFamiliaABRASF f;
  // One row yields all the names of an operation. The RPS query row gives the element
  // nfs:ConsultaNfseRps, the action suffix /ConsultaNfseRps and the answer steps
  // ConsultaNfseRpsResult, then ConsultarNfseRpsResposta. The last name has its own column because
  // it cannot be derived from the operation's.
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("nfs:") + l.Operacao},
                           std::string("/") + l.Operacao,
                           {std::string(l.Operacao) + "Result", l.Resposta}});
  f.Corpo = {ftEscapado, "nfs:nfseCabecMsg", "nfs:nfseDadosMsg", crNenhuma};
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"nfs", servico}};
  f.NamespacesNoElemento = true;
  // The ABRASF answer comes escaped in the "...Result" element, where the walk decodes it.
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.NameSpace = TTextoFamilia::NameSpaceNoHostCatalogo("/nfse.xsd");
  c.ModoEnvio = meLoteAssincrono;
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  c.ServicosRetirados = ServicosForaDoLoteAssincrono();
  return f;
}

// Constructed during static initialisation, which ties proABase to the provider class without any
// call from elsewhere in this unit.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderABase201> RegABase(proABase);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderABase201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaABase();
  return f;
}

void TVexaNFSeProviderABase201::Configuracao() {
  // The base setup goes first so that the two settings below have the last word.
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.ConsultaNFSe = false;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
}

void TVexaNFSeProviderABase201::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    TVexaXmlNode* Comp = Filho(ListaNfse ? ListaNfse : Root, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    if (TVexaXmlNode* Canc = Filho(Comp, "NfseCancelamento")) {
      // A cancellation mark without its confirmation says nothing of the note.
      TVexaXmlNode* Confirmacao = FilhoOu(Canc, "Confirmacao", "ConfirmacaoCancelamento");
      if (Confirmacao == nullptr) return;
      Response.DataCanc = LerData(Confirmacao, "DataHora", FpFormatoDataHora);
      // Emptied before the date test, so a confirmation whose date reads as zero leaves no earlier
      // description behind.
      Response.DescSituacao.clear();
      if (Response.DataCanc > 0) Response.DescSituacao = "Nota Cancelada";
    }
    TVexaXmlNode* Nfse = NfseDoCompNfse(Comp);
    if (Nfse == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* InfNfse = Filho(Nfse, "InfNfse");
    // Ends without an error, unlike a missing Nfse; cancellation data read above stays in the
    // response.
    if (InfNfse == nullptr) return;
    Response.NumeroNota = LerStr(InfNfse, "Numero");
    Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
    // The derived response declares its own CodigoVerificacao, which hides the base's field of the
    // same name. The cast reaches the hidden one, so code holding either type sees the same code.
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);

    const std::string Prestador = abrasf::PrestadorDaNfse(InfNfse);
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    TNotaFiscal* nota = enviadas.PorNfse(Response.NumeroNota, Prestador);
    if (nota == nullptr) {
      // This layout names the RPS directly under InfNfse.
      TVexaXmlNode* Ident = Filho(InfNfse, "IdentificacaoRps");
      if (Ident == nullptr) return;
      TRpsDaResposta Rps = RpsDaResposta(Ident);
      // The issuer taken from the NFS-e replaces whatever the identification gave, so both lookups
      // compare against the same issuer.
      Rps.CnpjPrestador = Prestador;
      nota = enviadas.PorRps(Rps);
    }
    SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
  });
}

}  // namespace vexa
