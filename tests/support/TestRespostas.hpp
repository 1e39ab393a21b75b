// Answers of municipalities for the tests of answer reading: an issued NFS-e in the
// ABRASF layouts, with the municipality's signature template (AssinarComXmlsec1 signs
// it), element names with or without a prefix.
#pragma once

#include <string>

#include "TestXmlsec.hpp"

namespace testsupport {

// Text meant to come back intact: escaped characters, an encoded carriage return and
// accented letters, as a municipality writes them in an element.
inline const std::string kDiscriminacaoEscapada =
    "Desconto para pedidos &lt; 10 unidades &gt; 5 &amp; &quot;promo&quot;&#13;a\xC3\xA7\xC3\xA3o &#233;";
// The same text as read.
inline const std::string kDiscriminacaoLida =
    "Desconto para pedidos < 10 unidades > 5 & \"promo\"\ra\xC3\xA7\xC3\xA3o \xC3\xA9";

// One "CompNfse" numbered ANumero for RPS ANumeroRps (series A, type 1). AVersao 2: the
// service inside "DeclaracaoPrestacaoServico"; 1: "IdentificacaoRps" and "Servico" in
// "InfNfse". P is the prefix of every element ("" or e.g. "ns2:"). With AAssinada the
// municipality's signature template over "InfNfse" follows it inside "Nfse".
inline std::string CompNfseTeste(const std::string& ANumero, const std::string& ANumeroRps, int AVersao = 2,
                                 const std::string& P = "", bool AAssinada = true,
                                 const std::string& ADiscriminacao = kDiscriminacaoEscapada) {
  auto E = [&P](const std::string& nome, const std::string& conteudo) {
    return "<" + P + nome + ">" + conteudo + "</" + P + nome + ">";
  };
  const std::string ident = E("IdentificacaoRps", E("Numero", ANumeroRps) + E("Serie", "A") + E("Tipo", "1"));
  const std::string servico =
      E("Servico", E("Valores", E("ValorServicos", "80.00") + E("Aliquota", "2.00")) + E("ItemListaServico", "06.01") +
                       E("Discriminacao", ADiscriminacao) + E("CodigoMunicipio", "4205407"));
  const std::string dados =
      AVersao == 2 ? E("DeclaracaoPrestacaoServico",
                       E("InfDeclaracaoPrestacaoServico",
                         E("Rps", ident + E("DataEmissao", "2026-03-10") + E("Status", "1")) +
                             E("Competencia", "2026-03-01") + servico))
                   : ident + servico;
  const std::string inf = "<" + P + "InfNfse Id=\"nfse" + ANumero + "\">" + E("Numero", ANumero) +
                          E("CodigoVerificacao", "AB12CD34") + E("DataEmissao", "2026-03-10T09:31:00") + dados +
                          "</" + P + "InfNfse>";
  return E("CompNfse", "<" + P + "Nfse versao=\"2.00\">" + inf +
                           (AAssinada ? ModeloAssinatura("nfse" + ANumero) : std::string()) + "</" + P + "Nfse>");
}

}  // namespace testsupport
