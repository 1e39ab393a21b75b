#include "Saatri.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASFv2 MontarFamiliaSaatri(const char* Versao) {
  TFamiliaABRASFv2 f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/Infse/");
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas = {"outputXML", "ConsultarNfsePorFaixaResposta"};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crWSSecurity};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseText}};

  TConfigFamiliaABRASFv2& c = f.Config;
  c.VersaoDados = Versao;
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  // The substitution as a whole is not signed; its replacing RPS is.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSaatri201> RegSaatri201(proSaatri, {ve201});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSaatri203> RegSaatri203(proSaatri, {ve203});

}  // namespace

const TFamiliaABRASFv2& TVexaNFSeProviderSaatri201::Familia() const {
  static const TFamiliaABRASFv2 f = MontarFamiliaSaatri("2.01");
  return f;
}

const TFamiliaABRASFv2& TVexaNFSeProviderSaatri203::Familia() const {
  static const TFamiliaABRASFv2 f = MontarFamiliaSaatri("2.03");
  return f;
}

}  // namespace vexa
