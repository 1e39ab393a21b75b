/*
 * Adapts the standard ABRASF version 2 family to version 2.04 and gives its identifiers their own
 * form. The family description is built once and shared, while Configuracao sets the signature
 * prefix that SetIdSignatureValue later reads back, so Configuracao has to run before anything is
 * signed.
 */
#include "PRODAUB.Provider.hpp"

#include "VexaDFeUtil.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaPRODAUB() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseTextAnsi), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPRODAUB204> RegPRODAUB(proPRODAUB);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderPRODAUB204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaPRODAUB();
  return f;
}

void TVexaNFSeProviderPRODAUB204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
  ConfigAssinar().IdSignatureValue = "ID_ASSINATURA_";
}

std::string TVexaNFSeProviderPRODAUB204::SetIdSignatureValue(const std::string& ConteudoXml,
                                                             const std::string& docElement,
                                                             const std::string& IdAttr) {
  const std::string& prefixo = ConfigAssinar().IdSignatureValue;
  // Without a prefix no Id attribute is written.
  if (prefixo.empty()) return {};
  std::string id = EncontrarURI(ConteudoXml, docElement, IdAttr);
  // Only the first "_" counts: "ID_PEDIDO_CANCELAMENTO_77" keeps "PEDIDO_CANCELAMENTO_77", and an
  // Id without "_" is kept whole.
  if (const auto p = id.find('_'); p != std::string::npos) id.erase(0, p + 1);
  return " Id=\"" + prefixo + id + "\"";
}

// The CNPJ and the municipal registration are ignored; the result begins with a blank so that it
// can follow a tag name.
std::string TVexaNFSeProviderPRODAUB204::DefinirIDCancelamento(std::string_view, std::string_view,
                                                               std::string_view NumNfse) {
  const std::string& attr = ConfigGeral().Identificador;
  if (attr.empty()) return {};
  // The number as given (not reduced to digits); the base hands it over escaped.
  return " " + attr + "=\"ID_PEDIDO_CANCELAMENTO_" + std::string(NumNfse) + "\"";
}

}  // namespace vexa
