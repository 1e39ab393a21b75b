/*
 * Describes the ISSIntel service as a table of family data (operations, body, namespace, action
 * and the steps that clean an answer) and registers the provider class. The version 1 family base
 * gets that table through Familia(), which builds it on the first call and returns the same object
 * from then on. Beyond the table, the class names the lot's version attribute and adds a second
 * pass over the messages of an answer.
 */
#include "ISSIntel.Provider.hpp"

#include <algorithm>

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSIntel> RegISSIntel(proISSIntel);

TFamiliaABRASFv1 MontarFamiliaISSIntel() {
  TFamiliaABRASFv1 f;
  // "urn:<Operation>", action <SoapAction><Operation>, the ABRASF answer element; the
  // service has no unitary GerarNfse.
  f.Operacoes = OperacoesPadraoABRASFv1("urn:", "", neOperacao, "");
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) { return o.Metodo == tmGerar; });
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.Namespaces = {{"urn", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction);
  // A bare '&' is mended by lpParseText, with the other references XML does not know.
  f.Limpeza = {TPassoLimpeza(lpPaginaHtml, "h1"),
               TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceABRASFv2);
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSIntel::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSIntel();
  return f;
}

void TVexaNFSeProviderISSIntel::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigWebServices().AtribVerLote = "versao";
}

void TVexaNFSeProviderISSIntel::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                       const std::string& AListTag, const std::string& AMessageTag) {
  // Marks where this call's messages begin. The comparison below starts there, so an equal message
  // recorded before this call does not hide a new one. With 2 errors on entry and 1 added by the
  // base, the scan begins at index 2.
  const int antes = Response.Erros().Count();
  TVexaNFSeProviderFamiliaV1::ProcessarMensagemErros(RootNode, Response, AListTag, AMessageTag);
  if (RootNode == nullptr) return;
  TVexaXmlNode* Lista = Filho(RootNode, AListTag);
  if (Lista == nullptr) Lista = RootNode;
  for (TVexaXmlNode* msg : Filhos(Lista, AMessageTag)) {
    const std::string Mensagem = LerStr(msg, "mensagem");
    // A message whose children are upper-case has no "mensagem" and was left to the base pass;
    // without this test it would add a blank entry here.
    if (Mensagem.empty()) continue;
    const std::string Codigo = LerStr(msg, "codigo");
    const std::string Correcao = LerStr(msg, "correcao");
    bool registrada = false;
    // Count() is read again on each turn, so messages added by this loop are compared too: two
    // equal lower-case messages leave one entry.
    for (int i = antes; i < Response.Erros().Count() && !registrada; ++i) {
      const TNFSeEventoCollectionItem& e = Response.Erros().Items(i);
      registrada = e.Codigo == Codigo && e.Descricao == Mensagem && e.Correcao == Correcao;
    }
    if (registrada) continue;
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = Codigo;
    item.Descricao = Mensagem;
    item.Correcao = Correcao;
  }
}

}  // namespace vexa
