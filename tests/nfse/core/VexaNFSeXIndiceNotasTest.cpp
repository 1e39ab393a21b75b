// The invoices an answer's NFS-e are matched to: the whole RPS identification (number,
// and series, type and provider where both sides state them), the NFS-e number, each
// invoice taken once per answer, and never an invoice loaded after the answer began.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

class IndiceNotas : public ::testing::Test {
protected:
  TVexaNFSeX c;
  TNotasFiscais& l = c.NotasFiscais();
  TNotaFiscal* Nota(const std::string& Rps, const std::string& Serie, const std::string& Cnpj = "",
                    const std::string& Nfse = "", TTipoRPS Tipo = trRPS) {
    TNotaFiscal* n = l.New();
    TNFSe& f = n->NFSe();
    f.IdentificacaoRps.Numero = Rps;
    f.IdentificacaoRps.Serie = Serie;
    f.IdentificacaoRps.Tipo = Tipo;
    f.Prestador.IdentificacaoPrestador.CpfCnpj = Cnpj;
    f.Numero = Nfse;
    return n;
  }
  // The position of an invoice in the list; -1 for none.
  int Posicao(const TNotaFiscal* n) const {
    for (int i = 0; i < l.Count(); ++i)
      if (l.Items(i) == n) return i;
    return -1;
  }
};

TRpsDaResposta Rps(const std::string& Numero, const std::string& Serie = "", const std::string& Cnpj = "") {
  return TRpsDaResposta(Numero, Serie, Cnpj);
}

TRpsDaResposta ComTipo(TRpsDaResposta r, TTipoRPS t) {
  r.Tipo = t;
  return r;
}

TRpsDaResposta ComNfse(TRpsDaResposta r, const std::string& n) {
  r.NumeroNfse = n;
  return r;
}

TEST_F(IndiceNotas, TheWholeRpsIdentificationFindsTheInvoiceOnce) {
  Nota("15", "A", "11.222.333/0001-81");  // 0
  Nota("015", "B");                       // 1
  Nota("15", "C", "", "", trNFConjugada);  // 2
  Nota("16", "00001", "44555666000172");  // 3
  Nota("X7", "A");                        // 4
  struct Busca {
    const char* nome;
    TRpsDaResposta rps;
    int esperada;
  };
  // One index, the searches in order: an invoice found is not found again.
  const std::vector<Busca> buscas = {
      {"series B, number with zeros", Rps("0015", "B"), 1},
      {"series B again: taken", Rps("15", "B"), -1},
      {"series D: none sent", Rps("15", "D"), -1},
      {"type of C differs", ComTipo(Rps("15", "C"), trRPS), -1},
      {"type of C", ComTipo(Rps("15", "C"), trNFConjugada), 2},
      {"provider of A differs", Rps("15", "A", "44555666000172"), -1},
      {"provider of A, as digits", Rps("15", "A", "11222333000181"), 0},
      {"no series stated, all of 15 taken", Rps("15"), -1},
      {"series as a number", Rps("16", "1"), 3},
      {"a number that is a text", Rps("x7"), -1},
      {"the text itself", Rps(" X7 ", "A"), 4},
      {"blank number", Rps("", "A"), -1},
  };
  TIndiceNotas indice(l);
  for (const Busca& b : buscas) {
    SCOPED_TRACE(b.nome);
    EXPECT_EQ(Posicao(indice.PorRps(b.rps)), b.esperada);
  }
}

// As the services compare them: the series without its blanks and the case of its
// letters, and a type that one side leaves unstated ("none") agreeing with any. Each case
// is one invoice sent and one answer; what still differs keeps them apart.
TEST_F(IndiceNotas, SeriesCaseAndBlanksAsideAndAnUnstatedTypeOnEitherSideMatch) {
  struct Caso {
    const char* nome;
    std::string serieEnviada;
    TTipoRPS tipoEnviado;
    TRpsDaResposta resposta;
    bool casa;
  };
  const std::vector<Caso> casos = {
      {"sent a, answered A", "a", trRPS, ComTipo(Rps("15", "A"), trRPS), true},
      {"sent A, answered a", "A", trRPS, Rps("15", "a"), true},
      {"blanks and case", " nf ", trRPS, Rps("15", "NF "), true},
      {"accented letters", "única", trRPS, Rps("15", "ÚNICA"), true},
      {"digits with zeros", "001", trRPS, Rps("15", " 1 "), true},
      {"another series", "a", trRPS, Rps("15", "B"), false},
      {"type unstated on the invoice", "A", trNone, ComTipo(Rps("15", "A"), trNFConjugada), true},
      {"type unstated in the answer", "A", trCupom, ComTipo(Rps("15", "A"), trNone), true},
      {"type not given by the answer", "A", trCupom, Rps("15", "A"), true},
      {"both types stated and different", "A", trRPS, ComTipo(Rps("15", "A"), trCupom), false},
      {"type unstated, series differs", "A", trNone, ComTipo(Rps("15", "B"), trRPS), false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    l.Clear();
    TNotaFiscal* enviada = Nota("15", k.serieEnviada, "", "", k.tipoEnviado);
    TIndiceNotas indice(l);
    EXPECT_EQ(indice.PorRps(k.resposta), k.casa ? enviada : nullptr);
  }
}

// The looser comparison still gives each invoice one NFS-e, and keeps apart what differs
// in the provider: two NFS-e of RPS 15 "a" from two providers go to their own invoices.
TEST_F(IndiceNotas, LooserSeriesAndTypeStillMatchEachInvoiceOnce) {
  Nota("15", "a", "11222333000181", "", trNone);  // 0
  Nota("15", "A", "44555666000172");              // 1
  TIndiceNotas indice(l);
  EXPECT_EQ(Posicao(indice.PorRps(ComTipo(Rps("15", "A", "44555666000172"), trRPS))), 1);
  EXPECT_EQ(Posicao(indice.PorRps(ComTipo(Rps("15", "A", "11222333000181"), trRPS))), 0);
  EXPECT_EQ(indice.PorRps(Rps("15", " A ")), nullptr);
}

TEST_F(IndiceNotas, SeriesAndProviderMatchAnyWhereOneSideStatesNone) {
  Nota("15", "", "");
  Nota("15", "A", "11222333000181");
  TIndiceNotas indice(l);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("15", "Z", "99888777000166"))), 0);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("15"))), 1);
  EXPECT_EQ(indice.PorRps(Rps("15")), nullptr);
}

// The request carries the provider's number zero-filled, as the writer fills it; the
// invoice may hold it without its leading zeros (given as a number): the same provider.
TEST_F(IndiceNotas, TheProviderStatedZeroFilledIsTheInvoicesOwn) {
  Nota("15", "A", "1222333000181");          // 0
  Nota("16", "A", "1.222.333/0001-81", "7");  // 1
  Nota("15", "A", "9876543210");             // 2: a CPF
  TIndiceNotas indice(l);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("15", "A", "01222333000181"))), 0);
  EXPECT_EQ(Posicao(indice.PorNfse("7", "01.222.333/0001-81")), 1);
  EXPECT_EQ(indice.PorRps(Rps("15", "A", "01222333000181")), nullptr);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("15", "A", "09876543210"))), 2);
}

TEST_F(IndiceNotas, AnInvoiceHoldingAnotherNFSeDoesNotTakeIt) {
  Nota("15", "A", "", "901");
  Nota("15", "A", "", "");
  Nota("15", "A", "", "903");
  TIndiceNotas indice(l);
  EXPECT_EQ(Posicao(indice.PorRps(ComNfse(Rps("15", "A"), "902"))), 1);
  EXPECT_EQ(Posicao(indice.PorRps(ComNfse(Rps("15", "A"), "903"))), 2);
  EXPECT_EQ(indice.PorRps(ComNfse(Rps("15", "A"), "904")), nullptr);
}

TEST_F(IndiceNotas, NFSeNumberAndProviderShareWhatWasTaken) {
  Nota("15", "A", "11222333000181", "7");  // 0
  Nota("16", "A", "44555666000172", "7");  // 1
  Nota("17", "A", "", "007");              // 2
  TIndiceNotas indice(l);
  EXPECT_EQ(Posicao(indice.PorNfse("7", "44555666000172")), 1);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("15"))), 0);
  // Invoice 0 was taken by its RPS: NFS-e 7 goes to the next one that has it.
  EXPECT_EQ(Posicao(indice.PorNfse("7")), 2);
  EXPECT_EQ(indice.PorNfse("7"), nullptr);
  EXPECT_EQ(indice.PorNfse(""), nullptr);
}

TEST_F(IndiceNotas, InvoicesLoadedAfterTheAnswerBeganOrTakenOtherwiseAreNotMatched) {
  TNotaFiscal* a = Nota("15", "A");
  TIndiceNotas indice(l);
  Nota("15", "A");
  indice.Tomar(a);
  EXPECT_EQ(indice.PorRps(Rps("15", "A")), nullptr);
}

TEST_F(IndiceNotas, NumbersAsTextsWhereTheLayoutSaysSo) {
  Nota("0123", "");
  Nota("123", "");
  TIndiceNotas indice(l, true);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("123"))), 1);
  EXPECT_EQ(Posicao(indice.PorRps(Rps("0123"))), 0);
  EXPECT_EQ(indice.PorRps(Rps("00123")), nullptr);
}

// An NFS-e registered again, once a later listing added to what it states, is the NFS-e
// of all it states now: a listing with its number and code but another provider is
// another NFS-e, and one that states only its provider is found.
TEST_F(IndiceNotas, AnNFSeRegisteredAgainIsTheOneOfAllItStatesNow) {
  auto Listagem = [](TNFSe& n, const std::string& Codigo, const std::string& Cnpj) -> TNFSe& {
    n.Numero = "5";
    n.CodigoVerificacao = Codigo;
    n.Prestador.IdentificacaoPrestador.CpfCnpj = Cnpj;
    return n;
  };
  TNotaFiscal* a = Nota("", "", "", "5");
  a->NFSe().CodigoVerificacao = "ABC";
  TNfseDaResposta resposta;
  resposta.Registrar(*a);
  a->NFSe().Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  resposta.Registrar(*a);
  TNFSe outroPrestador, soPrestador, soCodigo;
  EXPECT_EQ(resposta.Achar(Listagem(outroPrestador, "ABC", "44555666000172")), nullptr);
  EXPECT_EQ(resposta.Achar(Listagem(soPrestador, "", "11222333000181")), a);
  EXPECT_EQ(resposta.Achar(Listagem(soCodigo, "ABC", "")), a);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
