// Kit helpers of the families that carry credentials inside the message: masking the
// text of named elements in saved files and splitting a message at its root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

TEST(MensagemCredenciais, MascararElementos) {
  struct Caso {
    std::string Xml;
    std::vector<std::string> Nomes;
    std::string Esperado;
  } casos[] = {
      {"<a><Token>k&amp;1</Token><b>x</b><p:Token>k2</p:Token></a>",
       {"Token"},
       "<a><Token>********</Token><b>x</b><p:Token>********</p:Token></a>"},
      {"<a><Senha>s</Senha><FraseSecreta>f</FraseSecreta><SenhaX>v</SenhaX></a>",
       {"Senha", "FraseSecreta"},
       "<a><Senha>********</Senha><FraseSecreta>********</FraseSecreta><SenhaX>v</SenhaX></a>"},
      // Empty and self-closed elements stay as they are; an element with an attribute is masked.
      {"<a><Token></Token><Token/><Token Id=\"1\">k</Token></a>",
       {"Token"},
       "<a><Token></Token><Token/><Token Id=\"1\">********</Token></a>"},
      {"<a><Token>k</Token></a>", {}, "<a><Token>k</Token></a>"},
  };
  for (const Caso& k : casos) EXPECT_EQ(MascararElementos(k.Xml, k.Nomes), k.Esperado) << k.Xml;
}

TEST(MensagemCredenciais, SepararRaiz) {
  struct Caso {
    std::string Xml, Abertura, Conteudo;
  } casos[] = {
      {"<R xmlns=\"u\"><a>1</a></R>", "<R xmlns=\"u\">", "<a>1</a>"},
      {"<?xml version=\"1.0\"?><p:R xmlns:p=\"u\" a='x>y'><a/></p:R>", "<p:R xmlns:p=\"u\" a='x>y'>", "<a/>"},
      {"<R/>", "<R/>", ""},
      {"texto sem raiz", "", ""},
  };
  for (const Caso& k : casos) {
    const TRaizMensagem r = SepararRaiz(k.Xml);
    EXPECT_EQ(r.Abertura, k.Abertura) << k.Xml;
    EXPECT_EQ(r.Conteudo, k.Conteudo) << k.Xml;
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
