// The SmarAPD family's ABRASF layouts 2.03 and 2.04 as descriptions on the ABRASF
// version 2 kit.
#include "SmarAPD.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSmarAPD203> RegSmarAPD203(proSmarAPD, {ve203});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSmarAPD204> RegSmarAPD204(proSmarAPD, {ve204});

enum TFormaCorpo { fcA, fcB };

// One layout version in one body form. AssinarRps: each RPS signed on its own, by
// reference to its identifier (the other signatures then reference theirs too).
TFamiliaABRASF MontarFamiliaSmarAPD(const char* Versao, TFormaCorpo Forma, bool AssinarRps) {
  TFamiliaABRASF f;
  if (Forma == fcA) {
    f.Operacoes = OperacoesPadraoABRASFv2("nfse:", std::nullopt, neOperacaoMinuscula, "return");
    f.Corpo = {ftCDATA, "", "xml", crNenhuma};
  } else {
    f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/");
    f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
    f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  }
  // The 2.03 service answers both service queries in the query's general answer.
  if (std::string_view(Versao) == "2.03")
    for (TOperacaoFamilia& o : f.Operacoes)
      if (o.Metodo == tmConsultarNFSeServicoPrestado || o.Metodo == tmConsultarNFSeServicoTomado)
        o.Respostas.back() = "ConsultarNfseResposta";
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  // The answer may come in Windows-1252 or UTF-8; either is decoded to UTF-8.
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverCaracteresDesnecessarios},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = Versao;
  c.Assinar = {&TConfigAssinar::LoteRps,      &TConfigAssinar::ConsultarLote,     &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,      &TConfigAssinar::RpsSubstituirNFSe};
  if (AssinarRps) c.Assinar.push_back(&TConfigAssinar::Rps);
  c.IncluirURI = AssinarRps;
  return f;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSmarAPD203::Familia() const {
  static const TFamiliaABRASF f = [] {
    TFamiliaABRASF r = MontarFamiliaSmarAPD("2.03", fcA, false);
    r.Config.ConsultaPorFaixaPreencherNumNfseFinal = true;
    return r;
  }();
  return f;
}

int TVexaNFSeProviderSmarAPD204::SubVersao() const {
  return StrToIntDef(Trim(ConfigGeral().Params().ValorParametro("SubVersao")), 0);
}

const TFamiliaABRASF& TVexaNFSeProviderSmarAPD204::Familia() const {
  static const TFamiliaABRASF SubVersao0 = MontarFamiliaSmarAPD("2.04", fcB, true);
  static const TFamiliaABRASF SubVersao1 = MontarFamiliaSmarAPD("2.04", fcA, false);
  static const TFamiliaABRASF Outras = MontarFamiliaSmarAPD("2.04", fcB, false);
  switch (SubVersao()) {
    case 0: return SubVersao0;
    case 1: return SubVersao1;
    default: return Outras;
  }
}

}  // namespace vexa
