#include "Saatri.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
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

// Two declarations of one provider in a lot would share the Id "Declaracao_" + CNPJ,
// and no signature of the lot could be verified: with more than one invoice each takes
// its RPS's identification too.
void IdDeclaracaoPorRps(TVexaDFe* AOwner, TNFSeWClass& AEscritor) {
  if (auto* w = dynamic_cast<TNFSeW_Saatri201*>(&AEscritor))
    w->IdDeclaracaoPorRps = abrasf::Componente(AOwner).NotasFiscais().Count() > 1;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSaatri201> RegSaatri201(proSaatri, {ve201});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSaatri203> RegSaatri203(proSaatri, {ve203});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSaatri201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSaatri("2.01");
  return f;
}

void TVexaNFSeProviderSaatri201::ConfigurarEscritor(TNFSeWClass& AEscritor) const {
  TVexaNFSeProviderFamilia::ConfigurarEscritor(AEscritor);
  IdDeclaracaoPorRps(FAOwner, AEscritor);
}

void TVexaNFSeProviderSaatri203::ConfigurarEscritor(TNFSeWClass& AEscritor) const {
  TVexaNFSeProviderFamilia::ConfigurarEscritor(AEscritor);
  IdDeclaracaoPorRps(FAOwner, AEscritor);
}

const TFamiliaABRASF& TVexaNFSeProviderSaatri203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSaatri("2.03");
  return f;
}

}  // namespace vexa
