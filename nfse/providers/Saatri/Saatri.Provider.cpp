#include "Saatri.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSaatri(const char* Versao) {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/Infse/");
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas = {"outputXML", "ConsultarNfsePorFaixaResposta"};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crWSSecurity};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseText}};

  TConfigFamiliaABRASF& c = f.Config;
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

const TFamiliaABRASF& TVexaNFSeProviderSaatri201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSaatri("2.01");
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderSaatri203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSaatri("2.03");
  return f;
}

}  // namespace vexa
