/*
 * Describes the Isaneto service as data for the shared ABRASF kit: operations, body form,
 * namespaces, answer clean-up and signing go into one table, which Familia() hands out. The only
 * behaviour of its own is the body of the lot request, whose element needs extra declarations; the
 * other operations use the kit's MontarCorpo unchanged.
 */
#include "Isaneto.Provider.hpp"

#include "VexaDFeUtil.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaIsaneto() {
  TFamiliaABRASF f;
  // No action; two response tags that name no element, so the answer is read from the
  // root of the body's element.
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", std::nullopt, neRequisicao, "");
  for (TOperacaoFamilia& o : f.Operacoes) {
    o.Respostas = {"", ""};
    // The lot lists its own namespaces: the schema is bound to "nfse1" here instead of to the
    // default prefix, which MontarCorpo declares on the lot's element.
    if (o.Metodo == tmRecepcionar)
      o.Namespaces = std::vector<TDeclaracaoNS>{{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)},
                                                {"nfse1", TTextoFamilia::Fixo(NameSpaceABRASFv2)},
                                                {"xd", TTextoFamilia::Fixo(CXmlDSigNamespace)}};
  }
  f.Corpo = {ftConteudoDaRaiz, "", "", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)},
                  {"", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  // An answer that is not XML as it stands is mended; accented letters stay.
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseTextAnsi}, {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsSubstituirNFSe,
               &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderIsaneto203> RegIsaneto(proIsaneto);

}  // namespace

std::string TVexaNFSeXWebserviceIsaneto203::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                        const std::string& ACabecalho, const std::string& AMSG) {
  if (AOperacao.Metodo != tmRecepcionar) return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, AMSG);
  const std::string declaracoes =
      std::string("xmlns=\"") + NameSpaceABRASFv2 + "\" xmlns:ns2=\"" + CXmlDSigNamespace + "\"";
  return MontarCorpoFamilia(Familia(), AOperacao, declaracoes, ACabecalho, AMSG, "");
}

const TFamiliaABRASF& TVexaNFSeProviderIsaneto203::Familia() const {
  // Built on the first call, once even if several threads arrive together, and then shared by all
  // instances, so the returned reference stays valid.
  static const TFamiliaABRASF f = MontarFamiliaIsaneto();
  return f;
}

}  // namespace vexa
