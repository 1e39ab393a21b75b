/*
 * Starts from the ready-made "def" family and changes its cleaning steps, data version, schema and
 * signatures. When an answer is read, ProcessarMensagemErros first collects the service's own Erro
 * elements and then runs the family's reading on the same node, so both kinds of error add to one
 * Response.
 */
#include "ModernizacaoPublica.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaModernizacaoPublica() {
  TFamiliaABRASF f = FamiliaDefABRASFv2();
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.UseCertificateHTTP = false;
  c.Schema = "nfse_v202.xsd";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderModernizacaoPublica202> RegModernizacaoPublica(
    proModernizacaoPublica);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderModernizacaoPublica202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaModernizacaoPublica();
  return f;
}

void TVexaNFSeProviderModernizacaoPublica202::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().CancPreencherMotivo = true;
}

void TVexaNFSeProviderModernizacaoPublica202::ProcessarMensagemErros(TVexaXmlNode* RootNode,
                                                                     TNFSeWebserviceResponse& Response,
                                                                     const std::string& AListTag,
                                                                     const std::string& AMessageTag) {
  // Without a root there is nothing to read, and Response stays as it is.
  if (RootNode == nullptr) return;
  TVexaXmlNode* Lista = Filho(RootNode, AListTag);
  // When the list element is missing the root takes its place, so Erro elements directly under it
  // are found too; with no Erro at all the loop adds nothing.
  for (TVexaXmlNode* Erro : Filhos(Lista ? Lista : RootNode, "Erro")) {
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = LerStr(Erro, "ErroID");
    item.Descricao = LerStr(Erro, "ErroMensagem");
    item.Correcao = LerStr(Erro, "ErroSolucao");
  }
  // This call is made even after Erro elements were found, with the caller's tag names passed on
  // unchanged.
  TVexaNFSeProviderFamilia::ProcessarMensagemErros(RootNode, Response, AListTag, AMessageTag);
}

}  // namespace vexa
