/*
 * Adapts the common "def" table to Sudoeste and handles two habits of the service: the mark in its
 * answers and its two sets of error names. An answer first passes TratarXmlRetornado, which
 * removes the mark and hands the text to the family's clean-up; ProcessarMensagemErros works
 * later, on the parsed nodes, and adds what it finds to the response's errors.
 */
#include "Sudoeste.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

constexpr const char* kMarcaRetorno = "@@RETORNO";

TFamiliaABRASF MontarFamiliaSudoeste() {
  TFamiliaABRASF f = FamiliaDefABRASFv2();
  // Replaces the clean-up list that came with the common table; nothing is appended to it.
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverPrefixosDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSudoeste202> RegSudoeste(proSudoeste);

}  // namespace

std::string TVexaNFSeXWebserviceSudoeste202::TratarXmlRetornado(const std::string& aXML) {
  // An answer without the mark goes to the base untouched, not even trimmed.
  if (aXML.find(kMarcaRetorno) == std::string::npos) return TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML);
  // Taking the mark out can leave blanks at the start, and an XML declaration is only legal as the
  // very first characters, hence the Trim.
  return TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(
      Trim(FastStringReplace(aXML, kMarcaRetorno, "", rfReplaceAll)));
}

const TFamiliaABRASF& TVexaNFSeProviderSudoeste202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSudoeste();
  return f;
}

void TVexaNFSeProviderSudoeste202::Configuracao() {
  // The base goes first, so that it cannot overwrite the flag set below.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().CancPreencherMotivo = true;
}

void TVexaNFSeProviderSudoeste202::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                          const std::string& AListTag,
                                                          const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  TVexaXmlNode* Lista = Filho(RootNode, AListTag);
  if (Lista == nullptr) Lista = RootNode;
  TVexaXmlNodeArray Erros = Filhos(Lista, "Erro");
  if (Erros.empty()) Erros = Filhos(Lista, AMessageTag);
  // Last resort: the texts may stand directly in the list element. A list holding just ErroID "12"
  // and ErroMensagem "x" gives one error with Codigo "12" and Descricao "x".
  if (Erros.empty()) Erros.push_back(Lista);
  // The ABRASF name, else the service's own.
  auto Texto = [](TVexaXmlNode* AErro, const char* ANome, const char* AAlternativo) {
    std::string t = LerStr(AErro, ANome);
    return t.empty() ? LerStr(AErro, AAlternativo) : t;
  };
  for (TVexaXmlNode* Erro : Erros) {
    const std::string Codigo = Texto(Erro, "Codigo", "ErroID");
    const std::string Mensagem = Texto(Erro, "Mensagem", "ErroMensagem");
    const std::string Correcao = Texto(Erro, "Correcao", "ErroSolucao");
    // Also what keeps a successful answer free of errors: with no list and no error element,
    // RootNode itself is examined, and its three texts come out empty.
    if (Codigo.empty() && Mensagem.empty() && Correcao.empty()) continue;
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = Codigo;
    item.Descricao = Mensagem;
    item.Correcao = Correcao;
  }
}

}  // namespace vexa
