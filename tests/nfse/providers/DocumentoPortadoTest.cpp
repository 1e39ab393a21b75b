// A document an answer carries as text, in a CDATA section or escaped, is read as a parse
// of that document reads it: one that is not well-formed (invalid UTF-8 anywhere in it
// among the reasons) leaves the answer unreadable ("X999", "Resposta ilegível da
// prefeitura") whatever carries it, never a page of NFS-e nor "Lista de NFSe não
// encontrada!"; a well-formed one reads the same in every form, every escaped character
// of its texts kept.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

TEST(DocumentoPortado, NotWellFormedIsUnreadableInACDATASectionAndEscaped) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // What makes a case's document: the declaration in front of it, a text inside the
  // root's start tag, one at the end of the list of NFS-e, the list's name and whether it
  // is closed, the bytes after the document, the description of the NFS-e (escaped as the
  // municipality writes it) and the bytes cut from the document's start.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string& descricao = testsupport::kDiscriminacaoEscapada;
  struct Caso {
    const char* Nome;
    std::string Prologo, NaRaiz, NaLista, Lista;
    bool FechaLista;
    std::string Depois = {};
    std::string Discriminacao = testsupport::kDiscriminacaoEscapada;
    size_t Cortados = 0;
  };
  // A line feed inside the two bytes (C3 A3) of an "ã".
  std::string quebrada = descricao;
  quebrada.replace(quebrada.find("\xC3\xA3"), 2, "\xC3\n\xA3");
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
      // Invalid UTF-8, which taking out a line feed would make valid.
      {"invalid UTF-8 after the document", decl, "", "", "ListaNfse", true, "\xCE\n\x81"},
      {"invalid UTF-8 after the document, no declaration", "", "", "", "ListaNfse", true, "\xCE\n\x81"},
      {"a line feed inside a UTF-8 sequence of a description", decl, "", "", "ListaNfse", true, "", quebrada},
      {"a lone continuation byte in the content", decl, "", "\x81", "ListaNfse", true},
      {"a sequence cut by the end of the document", decl, "", "", "ListaNfse", true, "\xC3"},
      {"cut inside its declaration", decl, "", "", "ListaNfse", true, "", descricao, 10},
      {"cut inside the root's start tag", "", "", "", "ListaNfse", true, "", descricao, 10},
  };
  auto Documento = [&](const Caso& k, const std::string& ARaiz) {
    const std::string notas = testsupport::CompNfseTeste("501", "1", 2, "", false, k.Discriminacao) +
                              testsupport::CompNfseTeste("502", "2", 2, "", false, k.Discriminacao);
    const std::string d = k.Prologo + "<" + ARaiz + k.NaRaiz + " xmlns=\"" + ns + "\"><" + k.Lista + ">" + notas +
                          k.NaLista + (k.FechaLista ? "</" + k.Lista + ">" : std::string()) + "</" + ARaiz + ">" +
                          k.Depois;
    return d.substr(k.Cortados);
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
      ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(s.c.NotasFiscais().Items(i)->NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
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

// A carried document the family's clean-up mends (a "<br>" in a description, which the
// clean-up makes ";") reads the same in both forms, every escaped character of its texts
// kept (the "&#13;" of the description among them): the mend takes out no reference.
TEST(DocumentoPortado, MendedByTheFamilysCleanUpKeepsEveryEscapedCharacter) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // The ";" the clean-up puts for "<br>" is the family's line break, read as one.
  const std::string descricao = testsupport::kDiscriminacaoEscapada + "<br>fim";
  const std::string lida = testsupport::kDiscriminacaoLida + "\r\nfim";
  for (const TPaginaPorFaixa& f : PaginasPorFaixa()) {
    if (!f.Portado) continue;
    SCOPED_TRACE(f.Nome);
    Cenario s(f.Opcoes);
    s.Responder(f.Corpo("<" + f.Raiz + " xmlns=\"" + ns + "\"><ListaNfse>" +
                        testsupport::CompNfseTeste("501", "1", 2, "", false, descricao) +
                        testsupport::CompNfseTeste("502", "2", 2, "", false, descricao) + "</ListaNfse></" + f.Raiz +
                        ">"));
    s.c.ConsultarNFSePorFaixa("501", "502");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.c.NotasFiscais().Items(i)->NFSe().Servico.Discriminacao, lida);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
