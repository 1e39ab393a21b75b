// A document an answer carries as text, in a CDATA section or escaped, is read as a parse
// of that document reads it: one that is not well-formed leaves the answer unreadable
// ("X999", "Resposta ilegível da prefeitura") whatever carries it, never a page of NFS-e
// nor "Lista de NFSe não encontrada!"; a well-formed one reads the same in every form.
#include <gtest/gtest.h>

#include <functional>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {

// How a family's service sends the document of a query by range: its provider, the
// document's root element, and the SOAP body around the document.
struct TFormaPortada {
  const char* Nome;
  OpcoesCenario Opcoes;
  std::string Raiz;
  std::function<std::string(const std::string& Documento)> Corpo;
};

OpcoesCenario Provedor(const char* ANome, const char* AVersao) {
  OpcoesCenario o;
  o.Provedor = ANome;
  o.Versao = AVersao;
  return o;
}

// The two families' answers, each with the document in a CDATA section and escaped.
std::vector<TFormaPortada> Formas() {
  const auto Coplan = [](const std::string& AConteudo) {
    return "<trib:nfse_web_service.CONSULTARNFSEFAIXAResponse xmlns:trib=\"Tributario\">"
           "<trib:Consultarnfseporfaixaresponse><outputXML>" +
           AConteudo + "</outputXML></trib:Consultarnfseporfaixaresponse></trib:nfse_web_service.CONSULTARNFSEFAIXAResponse>";
  };
  const auto Saatri = [](const std::string& AConteudo) {
    return "<ConsultarNfsePorFaixaResponse xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" + AConteudo +
           "</outputXML></ConsultarNfsePorFaixaResponse>";
  };
  const auto CData = [](const std::string& d) { return "<![CDATA[" + d + "]]>"; };
  return {
      {"COPLAN, CDATA", Provedor("Coplan", "2.01"), "ConsultarNfseFaixaResposta",
       [=](const std::string& d) { return Coplan(CData(d)); }},
      {"COPLAN, escaped", Provedor("Coplan", "2.01"), "ConsultarNfseFaixaResposta",
       [=](const std::string& d) { return Coplan(EscaparTextoXml(d)); }},
      {"SAATRI, CDATA", Provedor("Saatri", "2.03"), "ConsultarNfsePorFaixaResposta",
       [=](const std::string& d) { return Saatri(CData(d)); }},
      {"SAATRI, escaped", Provedor("Saatri", "2.03"), "ConsultarNfsePorFaixaResposta",
       [=](const std::string& d) { return Saatri(EscaparTextoXml(d)); }},
  };
}

}  // namespace

TEST(DocumentoPortado, NotWellFormedIsUnreadableInACDATASectionAndEscaped) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  const std::string notas =
      testsupport::CompNfseTeste("501", "1", 2, "", false) + testsupport::CompNfseTeste("502", "2", 2, "", false);
  // What makes a case's document: the declaration in front of it, a text inside the
  // root's start tag, one at the end of the list of NFS-e, the list's name and whether it
  // is closed.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Caso {
    const char* Nome;
    std::string Prologo, NaRaiz, NaLista, Lista;
    bool FechaLista;
  };
  const Caso bemFormado{"well-formed", decl, "", "", "ListaNfse", true};
  const Caso casos[] = {
      {"a character XML forbids in the declaration", "<?xml version=\"1.0\" encoding\x1d\"UTF-8\"?>", "", "",
       "ListaNfse", true},
      {"a reference where the declaration takes none", "<?xml version=\"1.0\" encoding&#x1d;\"UTF-8\"?>", "", "",
       "ListaNfse", true},
      {"an encoding declaration without its quotes", "<?xml version=\"1.0\" encoding=UTF-8?>", "", "", "ListaNfse",
       true},
      {"an encoding name with a blank", "<?xml version=\"1.0\" encoding=\"UTF 8\"?>", "", "", "ListaNfse", true},
      {"standalone neither yes nor no", "<?xml version=\"1.0\" standalone=\"talvez\"?>", "", "", "ListaNfse", true},
      {"a character XML forbids in the content", decl, "", "\x01", "ListaNfse", true},
      {"a reference to a character XML forbids", decl, "", "&#x1d;", "ListaNfse", true},
      {"a character XML forbids in a name", decl, "", "", "Lista\x1dNfse", true},
      {"an element not closed", decl, "", "", "ListaNfse", false},
      {"an attribute given twice", decl, " versao=\"1\" versao=\"2\"", "", "ListaNfse", true},
      {"a declaration after the root's start", decl, "", "<?xml version=\"1.0\"?>", "ListaNfse", true},
  };
  auto Documento = [&](const Caso& k, const std::string& ARaiz) {
    return k.Prologo + "<" + ARaiz + k.NaRaiz + " xmlns=\"" + ns + "\"><" + k.Lista + ">" + notas + k.NaLista +
           (k.FechaLista ? "</" + k.Lista + ">" : std::string()) + "</" + ARaiz + ">";
  };
  for (const TFormaPortada& f : Formas()) {
    SCOPED_TRACE(f.Nome);
    {
      // The same document, well-formed: its two NFS-e, no error.
      Cenario s(f.Opcoes);
      s.Responder(f.Corpo(Documento(bemFormado, f.Raiz)));
      s.c.ConsultarNFSePorFaixa("501", "502");
      EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
      EXPECT_EQ(s.c.NotasFiscais().Count(), 2);
    }
    for (const Caso& k : casos) {
      SCOPED_TRACE(k.Nome);
      Cenario s(f.Opcoes);
      s.Responder(f.Corpo(Documento(k, f.Raiz)));
      s.c.ConsultarNFSePorFaixa("501", "502");
      const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
      EXPECT_FALSE(r.Sucesso);
      EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
      if (r.Erros().Count() > 0) {
        EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Resposta ilegível da prefeitura: ", 0), 0u)
            << r.Erros().Items(0).Descricao;
      }
    }
  }
}

}  // namespace vexa::teste
