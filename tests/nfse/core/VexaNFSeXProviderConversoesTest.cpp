/*
 * Pins down the conversions a provider inherits when its family overrides none: value to code,
 * code to value with a success flag, and value to description. The expected results are literals
 * and the code tables are swept by ordinal, so a value inserted or moved in an enumeration shifts
 * a table and fails a test. Each test gets a fresh provider from the fixture and mostly calls it
 * through IVexaNFSeXProvider. The last test replaces one conversion in a derived class to show
 * that such calls are dispatched virtually.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VexaDFe.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A plain TVexaDFe is enough as owner, since these conversions need no NFS-e configuration. It is
// declared first because the provider's initializer takes its address, and so it is also destroyed
// last.
class ProviderConversoes : public ::testing::Test {
protected:
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
};

// Codes of every value of an enumeration, in ordinal order.
template <class E>
std::vector<std::string> Codigos(int n, const std::function<std::string(E)>& f) {
  // E cannot be deduced from a lambda passed as std::function, so callers name it, and that fixes
  // the type of the lambda's auto parameter.
  std::vector<std::string> r;
  // The count comes from the caller and is not checked against the enumeration: a value added at
  // its end stays untested until the count is raised.
  for (int i = 0; i < n; ++i) r.push_back(f(static_cast<E>(i)));
  return r;
}

using V = std::vector<std::string>;

// A value without a code gives the empty text, not an error, so the empty entries below are as
// much part of the contract as the codes.
TEST_F(ProviderConversoes, ValueToCodeForEveryValue) {
  IVexaNFSeXProvider& i = *p;
  EXPECT_EQ(Codigos<TSituacaoLoteRps>(8, [&](auto t) { return i.SituacaoLoteRpsToStr(t); }),
            (V{"1", "2", "3", "4", "", "", "", ""}));
  EXPECT_EQ(Codigos<TnfseSimNao>(2, [&](auto t) { return i.SimNaoToStr(t); }), (V{"1", "2"}));
  EXPECT_EQ(Codigos<TnfseSimNaoOpc>(3, [&](auto t) { return i.SimNaoOpcToStr(t); }), (V{"1", "2", ""}));
  EXPECT_EQ(Codigos<TnfseRegimeEspecialTributacao>(24, [&](auto t) { return i.RegimeEspecialTributacaoToStr(t); }),
            (V{"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "", "", "", "", "", "",
               "", "", ""}));
  EXPECT_EQ(Codigos<TnfseSituacaoTributaria>(6, [&](auto t) { return i.SituacaoTributariaToStr(t); }),
            (V{"1", "2", "3", "", "", ""}));
  // The second value has no code while the third has "2", so a code cannot be computed as ordinal
  // plus one.
  EXPECT_EQ(Codigos<TnfseResponsavelRetencao>(4, [&](auto t) { return i.ResponsavelRetencaoToStr(t); }),
            (V{"1", "", "2", ""}));
  EXPECT_EQ(Codigos<TTipoPessoa>(5, [&](auto t) { return i.TipoPessoaToStr(t); }), (V{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Codigos<TnfseExigibilidadeISS>(8, [&](auto t) { return i.ExigibilidadeISSToStr(t); }),
            (V{"1", "2", "3", "4", "5", "6", "7", "8"}));
  // The last value, ordinal 3, is the one written as "0".
  EXPECT_EQ(Codigos<TTipoRPS>(4, [&](auto t) { return i.TipoRPSToStr(t); }), (V{"1", "2", "3", "0"}));
  EXPECT_EQ(Codigos<TSituacaoTrib>(7, [&](auto t) { return i.SituacaoTribToStr(t); }),
            (V{"tp", "tt", "is", "im", "nt", "", ""}));
  EXPECT_EQ(Codigos<TTributacao>(9, [&](auto t) { return i.TributacaoToStr(t); }),
            (V{"C", "E", "F", "K", "N", "T", "G", "H", "M"}));
  // Codes follow the table's row order, not the enumeration's.
  EXPECT_EQ(Codigos<TTipoDeducao>(9, [&](auto t) { return i.TipoDeducaoToStr(t); }),
            (V{"1", "2", "", "4", "6", "3", "5", "7", ""}));
  EXPECT_EQ(Codigos<TDeducaoPor>(3, [&](auto t) { return i.DeducaoPorToStr(t); }), (V{"", "Percentual", "Valor"}));
  EXPECT_EQ(Codigos<TTipoTributacaoRPS>(11, [&](auto t) { return i.TipoTributacaoRPSToStr(t); }),
            (V{"T", "F", "A", "B", "M", "N", "X", "V", "P", "", ""}));
  // Two codes are crossed against the ordinals: ordinal 3 is written "5" and ordinal 4 is written
  // "4".
  EXPECT_EQ(Codigos<TnfseCondicaoPagamento>(8, [&](auto t) { return i.CondicaoPagToStr(t); }),
            (V{"1", "2", "3", "5", "4", "", "", ""}));
  EXPECT_EQ(Codigos<TStatusRPS>(2, [&](auto t) { return i.StatusRPSToStr(t); }), (V{"1", "2"}));
}

// Every value with a code reads back as itself; reading is case-insensitive.
TEST_F(ProviderConversoes, CodesReadBack) {
  IVexaNFSeXProvider& i = *p;
  bool ok = false;
  // Starts at 1 and stops at 14 because ordinal 0 and those from 15 on are written as the empty
  // text, which cannot identify them when read back.
  for (int v = 1; v <= 14; ++v) {
    auto t = static_cast<TnfseRegimeEspecialTributacao>(v);
    EXPECT_EQ(i.StrToRegimeEspecialTributacao(ok, i.RegimeEspecialTributacaoToStr(t)), t);
    EXPECT_TRUE(ok);
  }
  for (int v = 0; v < 9; ++v) {
    auto t = static_cast<TTributacao>(v);
    // Codes are written in capitals, so lowering them first, "C" to "c", tests the comparison
    // without case along with the round trip.
    EXPECT_EQ(i.StrToTributacao(ok, LowerCase(i.TributacaoToStr(t))), t);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(i.StrToTributacao(ok, "t"), ttTributavel);
  EXPECT_EQ(i.StrToSituacaoTrib(ok, "IM"), tsImune);
  EXPECT_TRUE(ok);
  EXPECT_EQ(i.StrToDeducaoPor(ok, "valor"), dpValor);
  EXPECT_TRUE(ok);
  // The crossed pair in the reading direction: "4" is debit and "5" is credit, although credit
  // comes first in the enumeration.
  EXPECT_EQ(i.StrToCondicaoPag(ok, "4"), cpCartaoDebito);
  EXPECT_EQ(i.StrToCondicaoPag(ok, "5"), cpCartaoCredito);
  // Code "3" belongs to ordinal 5, so casting the number to the enumeration would give another
  // value.
  EXPECT_EQ(i.StrToTipoDeducao(ok, "3"), tdPercentual);
  EXPECT_EQ(i.StrToTipoRPS(ok, "0"), trNone);
  EXPECT_EQ(i.StrToStatusRPS(ok, "2"), srCancelado);
  EXPECT_EQ(i.StrToTipoPessoa(ok, "5"), tpPJforaPais);
  EXPECT_EQ(i.StrToExigibilidadeISS(ok, "8"), exiISSFixo);
  EXPECT_EQ(i.StrToTipoTributacaoRPS(ok, "p"), ttExpServicos);
  EXPECT_TRUE(ok);
}

// The empty text and unknown texts: the last matching row wins; a miss gives ok
// false and the first row's value.
TEST_F(ProviderConversoes, EmptyAndUnknownTexts) {
  IVexaNFSeXProvider& i = *p;
  // Each conversion returns its own enumeration type; turning the results into int lets one table
  // hold them all.
  struct Caso {
    const char* nome;
    std::function<int(bool&)> ler;
    int esperado;
    bool ok;
  };
  // The value alone does not tell a match from a miss. An empty and an unknown DeducaoPor both
  // give dpNenhum, with ok true and false. An unknown SimNao gives snSim, its first row, so a
  // caller that ignores ok takes "3" for a yes. TipoDeducao has no row for the empty text, so
  // there even "" is a miss.
  const std::vector<Caso> casos = {
      {"SimNao vazio", [&](bool& ok) { return int(i.StrToSimNao(ok, "")); }, snNao, true},
      {"SimNao 3", [&](bool& ok) { return int(i.StrToSimNao(ok, "3")); }, snSim, false},
      {"SimNaoOpc vazio", [&](bool& ok) { return int(i.StrToSimNaoOpc(ok, "")); }, snoNenhum, true},
      {"SimNaoOpc x", [&](bool& ok) { return int(i.StrToSimNaoOpc(ok, "x")); }, snoSim, false},
      {"Regime vazio", [&](bool& ok) { return int(i.StrToRegimeEspecialTributacao(ok, "")); }, retNenhum, true},
      {"Regime 15", [&](bool& ok) { return int(i.StrToRegimeEspecialTributacao(ok, "15")); }, retNenhum, false},
      {"SitTrib vazio", [&](bool& ok) { return int(i.StrToSituacaoTributaria(ok, "")); }, stNenhum, true},
      {"SitTrib 4", [&](bool& ok) { return int(i.StrToSituacaoTributaria(ok, "4")); }, stRetencao, false},
      {"Resp vazio", [&](bool& ok) { return int(i.StrToResponsavelRetencao(ok, "")); }, rtNenhum, true},
      {"Resp 3", [&](bool& ok) { return int(i.StrToResponsavelRetencao(ok, "3")); }, rtTomador, false},
      {"Lote 9", [&](bool& ok) { return int(i.StrToSituacaoLoteRps(ok, "9")); }, sLoteNaoRecibo, false},
      {"DeducaoPor vazio", [&](bool& ok) { return int(i.StrToDeducaoPor(ok, "")); }, dpNenhum, true},
      {"DeducaoPor x", [&](bool& ok) { return int(i.StrToDeducaoPor(ok, "x")); }, dpNenhum, false},
      {"TipoDeducao vazio", [&](bool& ok) { return int(i.StrToTipoDeducao(ok, "")); }, tdNenhum, false},
      {"CondPag 6", [&](bool& ok) { return int(i.StrToCondicaoPag(ok, "6")); }, cpAVista, false},
      {"Tributacao Z", [&](bool& ok) { return int(i.StrToTributacao(ok, "Z")); }, ttIsentaISS, false},
      {"TipoRPS 4", [&](bool& ok) { return int(i.StrToTipoRPS(ok, "4")); }, trRPS, false},
      {"SituacaoTrib xx", [&](bool& ok) { return int(i.StrToSituacaoTrib(ok, "xx")); }, tsTributadaNoPrestador,
       false},
      {"TipoTribRPS Z", [&](bool& ok) { return int(i.StrToTipoTributacaoRPS(ok, "Z")); }, ttTribnoMun, false},
      {"Status 3", [&](bool& ok) { return int(i.StrToStatusRPS(ok, "3")); }, srNormal, false},
      {"Pessoa 0", [&](bool& ok) { return int(i.StrToTipoPessoa(ok, "0")); }, tpPFNaoIdentificada, false},
      {"Exig 9", [&](bool& ok) { return int(i.StrToExigibilidadeISS(ok, "9")); }, exiExigivel, false},
      // A leading blank is not trimmed.
      {"SimNao ' 1'", [&](bool& ok) { return int(i.StrToSimNao(ok, " 1")); }, snSim, false},
  };
  for (const auto& c : casos) {
    // The flag starts as the opposite of what is expected, so a conversion that never sets it
    // fails.
    bool ok = !c.ok;
    EXPECT_EQ(c.ler(ok), c.esperado) << c.nome;
    EXPECT_EQ(ok, c.ok) << c.nome;
  }
}

// Values without a code do not survive a write and a read.
TEST_F(ProviderConversoes, ValuesWithoutCodeReadBackAsTheEmptyRow) {
  bool ok = false;
  // retFixo is written as "", and "" matches the row of retNenhum. The value changes on the way
  // without any error, and the two cases below lose theirs in the same manner.
  EXPECT_EQ(p->StrToRegimeEspecialTributacao(ok, p->RegimeEspecialTributacaoToStr(retFixo)), retNenhum);
  EXPECT_EQ(p->StrToSituacaoTributaria(ok, p->SituacaoTributariaToStr(stRetidoForaMunicipio)), stNenhum);
  EXPECT_EQ(p->StrToResponsavelRetencao(ok, p->ResponsavelRetencaoToStr(rtPrestador)), rtNenhum);
}

// Descriptions are compared byte for byte, including where the table leaves out an accent, as in
// "2 - Nao". A value without a description gives the empty text.
TEST_F(ProviderConversoes, Descriptions) {
  IVexaNFSeXProvider& i = *p;
  EXPECT_EQ(i.SituacaoLoteRpsToDescr(sLoteNaoRecibo), "Lote Não Recebido");
  EXPECT_EQ(i.SituacaoLoteRpsToDescr(sLoteProcessadoSucesso), "Lote Processado com Sucesso");
  EXPECT_EQ(i.SituacaoLoteRpsToDescr(sLoteEmProcessamento), "");
  EXPECT_EQ(i.SimNaoDescricao(snSim), "Sim");
  EXPECT_EQ(i.SimNaoDescricao(snNao), "Não");
  // 7 is no named value, yet the answer is the negative text and not an empty one.
  EXPECT_EQ(i.SimNaoDescricao(static_cast<TnfseSimNao>(7)), "Não");
  EXPECT_EQ(i.RegimeEspecialTributacaoDescricao(retNenhum), "");
  EXPECT_EQ(i.RegimeEspecialTributacaoDescricao(retMicroempresarioEmpresaPP),
            "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)");
  EXPECT_EQ(i.RegimeEspecialTributacaoDescricao(retOutros), "14 - Outros/Sem Vinculo");
  EXPECT_EQ(i.RegimeEspecialTributacaoDescricao(retFixo), "");
  EXPECT_EQ(i.SituacaoTributariaDescricao(stNormal), "2 - Nao");
  EXPECT_EQ(i.SituacaoTributariaDescricao(stNenhum), "");
  // rtPrestador has a description numbered 3 although it has no code and "3" is not accepted on
  // reading: descriptions and codes are separate tables, and the number in a text is no proof of a
  // code.
  EXPECT_EQ(i.ResponsavelRetencaoDescricao(rtPrestador), "3 - Prestador");
  EXPECT_EQ(i.ResponsavelRetencaoDescricao(rtIntermediario), "2 - Intermediário");
  EXPECT_EQ(i.ResponsavelRetencaoDescricao(rtNenhum), "");
  EXPECT_EQ(i.ExigibilidadeISSDescricao(exiExigivel), "1 - Exigível");
  EXPECT_EQ(i.ExigibilidadeISSDescricao(exiSuspensaDecisaoJudicial), "6 - Suspensa Decisao Judicial");
  EXPECT_EQ(i.TributacaoDescricao(ttExigibilidadeSusp), "K - Exigibilidade Susp.Dec.J/Proc.A");
  EXPECT_EQ(i.TributacaoDescricao(ttMEI), "M - Micro Empreendedor Individual(MEI)");
}

TEST_F(ProviderConversoes, NatureOfOperationDescriptions) {
  IVexaNFSeXProvider& i = *p;
  // The text numbered 104 belongs to no114, while no104 has none. The number shown therefore
  // cannot be used to find the value.
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no114), "104 - ISS devido para origem prestado outro Município");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no104), "");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no0), "");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(noNenhum), "");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no52), "9 - Tributacao No Municipio Sem Retenção de ISS");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no59), "7 - Simples Nacional (Dentro Estado)");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no69), "8 - Simples Nacional (Fora Estado)");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no952),
            "952 - ISS retido ou sujeito à substituição tributária, devido para outro município (prestador "
            "optante pelo Simples");
  EXPECT_EQ(i.NaturezaOperacaoDescricao(no991),
            "991 - Nota Fiscal de Serviços Avulsa (ISS pago antecipadamente pelo prestador)");
  int comTexto = 0;
  // The sweep includes noNenhum and takes it as the last value; anything placed after it would be
  // neither counted nor checked.
  for (int v = 0; v <= noNenhum; ++v) {
    const std::string d = i.NaturezaOperacaoDescricao(static_cast<TnfseNaturezaOperacao>(v));
    if (d.empty()) continue;
    // Counted before the four exceptions are skipped, so the total includes them.
    ++comTexto;
    // Apart from the four whose text carries another number, the text starts with
    // the value's own code.
    const auto t = static_cast<TnfseNaturezaOperacao>(v);
    if (t == no52 || t == no59 || t == no69 || t == no114) continue;
    const std::string codigo = NaturezaOperacaoToStr(t);
    // Takes what stands before the first " - ", for example "952". A text without that separator
    // would be compared whole and fail.
    const std::string inicio = d.substr(0, d.find(" - "));
    // Dots are removed from the printed number because the codes have none: a prefix "1.01" would
    // compare as "101".
    EXPECT_EQ(StringReplace(inicio, ".", "", rfReplaceAll), codigo) << d;
  }
  // Of the 62 texts, 58 have their number compared and 4 are the exceptions. A text added or lost
  // in the table has to change this count.
  EXPECT_EQ(comTexto, 62);
}

// A family that codes one field differently overrides just that operation; the
// interface reaches the override and every other conversion keeps the default.
class TProvedorCondicaoPropria : public teste::TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  // The qualified call reaches the default directly; an unqualified one would dispatch back to
  // this override and recurse without end.
  std::string CondicaoPagToStr(TnfseCondicaoPagamento t) override {
    return t == cpPIX ? "9" : TVexaNFSeXProvider::CondicaoPagToStr(t);
  }
};

TEST_F(ProviderConversoes, FamilyOverrideIsReachedThroughTheInterface) {
  // Held by the interface pointer, so the calls below can reach the override just through virtual
  // dispatch.
  IVexaNFSeXProviderPtr i = TVexaNFSeXProvider::Criar<TProvedorCondicaoPropria>(&dfe);
  EXPECT_EQ(i->CondicaoPagToStr(cpPIX), "9");
  // Passes through the override into the default table, while the next line uses a conversion the
  // class does not touch.
  EXPECT_EQ(i->CondicaoPagToStr(cpCartaoCredito), "5");
  EXPECT_EQ(i->TipoRPSToStr(trNone), "0");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
