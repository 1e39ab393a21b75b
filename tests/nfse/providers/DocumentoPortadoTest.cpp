// A document an answer carries as text, in a CDATA section or escaped, is read as a parse
// of that document reads it: one that is not well-formed leaves the answer unreadable
// ("X999", "Resposta ilegível da prefeitura") whatever carries it, never a page of NFS-e
// nor "Lista de NFSe não encontrada!"; a well-formed one reads the same in every form.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa::teste {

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
  for (const TPaginaPorFaixa& f : PaginasPorFaixa()) {
    if (!f.Portado) continue;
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
