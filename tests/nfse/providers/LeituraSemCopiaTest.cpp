// Each NFS-e of a page is read from its part of the answer: while the page is read, no
// text of the size of one NFS-e is made (no copy of its part, of its text as received nor
// for its reader), in every way a page comes (plain XML, in a CDATA section, escaped),
// and each invoice keeps its NFS-e as received. The texts are counted by
// a hook on the program's allocations that counts only while a page is read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace {

// While g_contando: the allocations of a size in [g_minimo, g_maximo).
std::atomic<bool> g_contando{false};
std::atomic<size_t> g_minimo{0}, g_maximo{0};
std::atomic<int> g_contadas{0};

}  // namespace

// The program's allocations go through malloc and free as before; only the count is added.
// (Both sides are malloc and free, which the compiler cannot see through the replaced
// operators.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t ATamanho) {
  if (g_contando.load(std::memory_order_relaxed) && ATamanho >= g_minimo && ATamanho < g_maximo) ++g_contadas;
  if (void* p = std::malloc(ATamanho ? ATamanho : 1)) return p;
  throw std::bad_alloc();
}
// The form that returns null in place of throwing (the standard library's temporary buffers
// take it) goes the same way, so that every delete below frees what malloc gave.
void* operator new(size_t ATamanho, const std::nothrow_t&) noexcept {
  if (g_contando.load(std::memory_order_relaxed) && ATamanho >= g_minimo && ATamanho < g_maximo) ++g_contadas;
  return std::malloc(ATamanho ? ATamanho : 1);
}
void operator delete(void* APonteiro) noexcept { std::free(APonteiro); }
void operator delete(void* APonteiro, size_t) noexcept { std::free(APonteiro); }
void operator delete(void* APonteiro, const std::nothrow_t&) noexcept { std::free(APonteiro); }

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

TEST(LeituraSemCopia, EachNFSeOfAPageIsReadFromItsPartOfTheAnswer) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // NFS-e of about 100 kB each (a long description): a text of one NFS-e's size is told
  // from the values read (smaller) and from the answer and its carried document (larger).
  const std::string discriminacao(100000, 'x');
  std::vector<std::string> comps;
  std::string lista;
  for (int i = 0; i < 3; ++i) {
    comps.push_back(testsupport::CompNfseTeste(std::to_string(500 + i), std::to_string(i + 1), 2, "", false,
                                               discriminacao + std::to_string(i)));
    lista += comps.back();
  }
  for (const TPaginaPorFaixa& f : PaginasPorFaixa()) {
    SCOPED_TRACE(f.Nome);
    Cenario s(f.Opcoes);
    s.c.Configuracoes().Arquivos().Salvar = false;  // the read alone (saving makes the text to write it)
    s.Responder(f.Corpo("<" + f.Raiz + " xmlns=\"" + ns + "\"><ListaNfse>" + lista + "</ListaNfse></" + f.Raiz + ">"));
    g_minimo = comps.front().size();
    g_maximo = comps.front().size() + 4096;
    g_contadas = 0;
    g_contando = true;
    s.c.ConsultarNFSePorFaixa("500", "502");
    g_contando = false;
    EXPECT_EQ(g_contadas.load(), 0);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
    for (int i = 0; i < 3; ++i) {
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(i);
      EXPECT_EQ(nota.NFSe().Numero, std::to_string(500 + i));
      EXPECT_EQ(nota.NFSe().Servico.Discriminacao, discriminacao + std::to_string(i));
      // Kept as received, with the namespaces it takes from the answer on its start tag.
      const std::string& xml = nota.XmlNfseArmazenado();
      EXPECT_EQ(xml.rfind("<CompNfse xmlns=\"" + ns + "\"", 0), 0u);
      EXPECT_TRUE(xml.ends_with(comps[static_cast<size_t>(i)].substr(9)));
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
