// Default code tables of the provider's layout-dependent conversions. A family that
// codes a field differently overrides the operations of that field only.
//
// Table conversions visit every row: value to code gives the code of the last row
// holding the value (empty when none does); code to value compares letter case
// insensitively, lets the last matching row win, and on a miss gives ok false and
// the value of the table's first row.

#include "VexaNFSeXProviderBase.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace vexa {

namespace {

// A table row holds the code or display text first and the enumeration value second. The views
// point at string literals, so rows own no storage. The size written in a table's type must match
// its rows: too many fail to compile, while too few leave trailing rows with an empty text and
// enumeration value 0, which the searches below would also visit.
template <class E>
using Linha = std::pair<std::string_view, E>;

// E is deduced from both arguments, so a table of another enumeration does not compile. A result
// of "" can mean that the value has no row or that its row holds the empty text, as retNenhum does
// in kRegime; a caller cannot tell the two apart.
template <class E, size_t N>
std::string CodigoDe(E t, const std::array<Linha<E>, N>& tabela) {
  std::string_view r;
  // The loop goes on after a match, so a value on two rows gets the later code. That is why
  // writing uses kSimNao and not kSimNaoLeitura: with the latter, snNao would first set r to "2"
  // and then to "", and "no" would go out as empty text.
  for (const auto& l : tabela)
    if (l.second == t) r = l.first;
  // With no match r is still the default view of length 0, which gives "".
  return std::string(r);
}

// Splits the rows into the two parallel sequences StrToEnumerado takes, tied by the same index.
// The caller must test ok before using the result, since a miss still returns a legitimate
// enumeration value: "9" against kStatusRPS gives ok false and srNormal.
template <class E, size_t N>
E ValorDe(bool& ok, std::string_view s, const std::array<Linha<E>, N>& tabela) {
  // Local arrays are enough, because the spans serve this one call and the result is returned by
  // value. They must keep the table's order, on which both the miss value and the winning
  // duplicate depend.
  std::array<std::string_view, N> codigos{};
  std::array<E, N> valores{};
  for (size_t i = 0; i < N; ++i) {
    codigos[i] = tabela[i].first;
    valores[i] = tabela[i].second;
  }
  return StrToEnumerado<E>(ok, s, std::span<const std::string_view>(codigos), std::span<const E>(valores));
}

// Display texts: a plain selection by value; a value without a text gives "".
template <class E, size_t N>
std::string DescricaoDe(E t, const std::array<Linha<E>, N>& textos) {
  // Stops at the first match, the opposite of CodigoDe. The text tables hold a value once, so the
  // difference does not show; a repeated value would bring it out.
  for (const auto& l : textos)
    if (l.second == t) return std::string(l.first);
  return {};
}

// The first row doubles as the answer to an unknown code: reading "7" gives ok false and
// sLoteNaoRecibo. Moving another row to the top changes that answer even though no code changes.
constexpr std::array<Linha<TSituacaoLoteRps>, 4> kSituacaoLoteRps{{
    {"1", sLoteNaoRecibo}, {"2", sLoteNaoProcessado}, {"3", sLoteProcessadoErro}, {"4", sLoteProcessadoSucesso}}};
constexpr std::array<Linha<TSituacaoLoteRps>, 4> kSituacaoLoteRpsDescr{{
    {"Lote Não Recebido", sLoteNaoRecibo},
    {"Lote Não Processado", sLoteNaoProcessado},
    {"Lote Processado com Erro", sLoteProcessadoErro},
    {"Lote Processado com Sucesso", sLoteProcessadoSucesso}}};

constexpr std::array<Linha<TnfseSimNao>, 2> kSimNao{{{"1", snSim}, {"2", snNao}}};
// Reading also takes the empty text as "no".
constexpr std::array<Linha<TnfseSimNao>, 3> kSimNaoLeitura{{{"1", snSim}, {"2", snNao}, {"", snNao}}};

// The empty text is a full code here: snoNenhum is written as "" and "" reads back as snoNenhum
// with ok true. An unknown text gives ok false and snoSim, the first row, not snoNenhum.
constexpr std::array<Linha<TnfseSimNaoOpc>, 3> kSimNaoOpc{{{"1", snoSim}, {"2", snoNao}, {"", snoNenhum}}};

// With the empty row on top, both "" and an unknown code such as "15" give retNenhum; only ok,
// true for the first and false for the second, separates an absent regime from an unreadable one.
constexpr std::array<Linha<TnfseRegimeEspecialTributacao>, 15> kRegime{{
    {"", retNenhum}, {"1", retMicroempresaMunicipal}, {"2", retEstimativa}, {"3", retSociedadeProfissionais},
    {"4", retCooperativa}, {"5", retMicroempresarioIndividual}, {"6", retMicroempresarioEmpresaPP},
    {"7", retLucroReal}, {"8", retLucroPresumido}, {"9", retSimplesNacional}, {"10", retImune},
    {"11", retEmpresaIndividualRELI}, {"12", retEmpresaPP}, {"13", retMicroEmpresario}, {"14", retOutros}}};
// One row fewer than kRegime: retNenhum has no text, so its description is "". The number opening
// a text repeats the code in kRegime and has to change together with it.
constexpr std::array<Linha<TnfseRegimeEspecialTributacao>, 14> kRegimeDescr{{
    {"1 - Microempresa municipal", retMicroempresaMunicipal},
    {"2 - Estimativa", retEstimativa},
    {"3 - Sociedade de profissionais", retSociedadeProfissionais},
    {"4 - Cooperativa", retCooperativa},
    {"5 - Microempresário Individual (MEI)", retMicroempresarioIndividual},
    {"6 - Microempresário e Empresa de Pequeno Porte (ME EPP)", retMicroempresarioEmpresaPP},
    {"7 - Lucro Real", retLucroReal},
    {"8 - Lucro Presumido", retLucroPresumido},
    {"9 - Simples Nacional", retSimplesNacional},
    {"10 - Imune", retImune},
    {"11 - Empresa Individual de Resp. Limitada (EIRELI)", retEmpresaIndividualRELI},
    {"12 - Empresa de Pequeno Porte (EPP)", retEmpresaPP},
    {"13 - Microempresário", retMicroEmpresario},
    {"14 - Outros/Sem Vinculo", retOutros}}};

// The empty row stands last, unlike in kRegime, so a miss gives stRetencao while "" gives stNenhum
// with ok true. A caller that ignores ok would take an unknown code for stRetencao.
constexpr std::array<Linha<TnfseSituacaoTributaria>, 4> kSituacaoTributaria{{
    {"1", stRetencao}, {"2", stNormal}, {"3", stSubstituicao}, {"", stNenhum}}};
constexpr std::array<Linha<TnfseSituacaoTributaria>, 3> kSituacaoTributariaDescr{{
    {"1 - Sim", stRetencao}, {"2 - Nao", stNormal}, {"3 - Substituicao", stSubstituicao}}};

// The provider itself is written as the empty text; reading the empty text gives
// rtNenhum (the last matching row).
constexpr std::array<Linha<TnfseResponsavelRetencao>, 4> kResponsavel{{
    {"1", rtTomador}, {"", rtPrestador}, {"2", rtIntermediario}, {"", rtNenhum}}};
// The leading numbers are for display: rtPrestador shows "3" although kResponsavel writes it as
// the empty text, and reading "3" there is a miss. rtNenhum has no text and gives "".
constexpr std::array<Linha<TnfseResponsavelRetencao>, 3> kResponsavelDescr{{
    {"1 - Tomador", rtTomador}, {"3 - Prestador", rtPrestador}, {"2 - Intermediário", rtIntermediario}}};

// Serves display alone, through NaturezaOperacaoDescricao. The number in a text does not always
// follow the enumerator: no52 shows "9", no59 "7", no69 "8" and no114 "104", so neither can be
// derived from the other. A new row means raising the 62 as well.
constexpr std::array<Linha<TnfseNaturezaOperacao>, 62> kNaturezaDescr{{
    {"1 - Tributação no município", no1},
    {"2 - Tributação fora do município", no2},
    {"3 - Isenção", no3},
    {"4 - Imune", no4},
    {"5 - Exigibilidade susp. por decisão judicial", no5},
    {"6 - Exigibilidade susp. por proced. adm.", no6},
    {"5.1 - Tributacao No Municipio com retenção de ISS", no51},
    {"9 - Tributacao No Municipio Sem Retenção de ISS", no52},
    {"5.8 - Não tributável", no58},
    {"7 - Simples Nacional (Dentro Estado)", no59},
    {"6.1 - Tributacao No Municipio Com Retenção de ISS", no61},
    {"6.2 - Tributacao No Municipio Sem Retenção de ISS", no62},
    {"6.3 - Tributação fora do municipio com retenção de ISS", no63},
    {"6.4 - Tributacao fora do municipio sem retenção de ISS", no64},
    {"6.8 - Não tributável", no68},
    {"8 - Simples Nacional (Fora Estado)", no69},
    {"7.8 - Não tributável", no78},
    {"7.9 - Imposto recolhido pelo regime único de arrecadação", no79},
    {"101 - ISS devido no município", no101},
    {"103 - ISENTO", no103},
    {"106 - ISS FIXO", no106},
    {"107 - ISS devido para o Municipio (Simples Nacional)", no107},
    {"108 - ISS devido para outro Muinicipio (Simples Nacional)", no108},
    {"110 - ISS retido pelo tomador devido para outros municipios (Simples Nacional)", no110},
    {"111 - ISS RECOLHIDO NO PROJETO", no111},
    {"112 - ISS NÃO TRIBUTÁVEL", no112},
    {"113 - Nota Eletronica Avulsa", no113},
    {"104 - ISS devido para origem prestado outro Município", no114},
    {"115 - ISS devido para municipio, prestado em outro municipio", no115},
    {"121 - ISS Fixo (Sociedade de Profissionais)", no121},
    {"201 - ISS retido pelo tomador ou intermediário do serviço", no201},
    {"301 - Operação imune, isenta ou não tributada", no301},
    {"501 - ISS devido no município (Simples Nacional)", no501},
    {"511 - Prestação de serviço no município - iss mensal sem retenção na fonte", no511},
    {"512 - Prestação de serviço no município - iss mensal com retenção na fonte", no512},
    {"515 - Prestação de serviço iss distribuido por rateio com retenção na fonte", no515},
    {"521 - Construção civil - no município - iss mensal sem retenção na fonte", no521},
    {"522 - Construção civil - no município - iss mensal com retenção na fonte", no522},
    {"539 - Prestacao de serviço - recolhimento antecipado", no539},
    {"541 - MEI (Simples Nacional)", no541},
    {"549 - Prestacao de serviço - isento ou imune - nao tributavel", no549},
    {"601 - ISS retido pelo tomador ou intermediário do serviço (Simples Nacional)", no601},
    {"611 - Prestação de serviço em outro município - iss mensal sem retenção na fonte", no611},
    {"612 - Prestação de serviço em outro município - iss mensal com retenção na fonte", no612},
    {"613 - Prestação de serviço em outro município - iss mensal devido no local da prestaçâo", no613},
    {"615 - Prestação de serviço em outro município - devido em outro município - semretenção na fonte", no615},
    {"621 - Construção civil - outro município - iss mensal sem retenção na fonte", no621},
    {"622 - Construção civil - em outro município - iss mensal com retenção na fonte", no622},
    {"701 - Operação imune, isenta ou não tributada (Simples Nacional)", no701},
    {"711 - Prestação de serviço para o exterior - iss mensal sem retenção na fonte", no711},
    {"712 - Prestação de serviço para o exterior - iss mensal com retenção na fonte", no712},
    {"901 - ISS retido ou sujeito à substituição tributária devido no município", no901},
    {"902 - ISS retido ou sujeito à substituição tributária devido para outro município", no902},
    {"911 - Prestação de serviço não enquadrada nas situações anteriores - sem retenção", no911},
    {"912 - Prestação de serviço não enquadrada nas situações anteriores - com retenção", no912},
    {"921 - ISS a ser recolhido pelo prestador do serviço", no921},
    {"931 - Serviço imune, isento ou não tributado", no931},
    {"951 - ISS retido ou sujeito à substituição tributária no município (prestador optante pelo Simples "
     "Nacional)",
     no951},
    {"952 - ISS retido ou sujeito à substituição tributária, devido para outro município (prestador optante "
     "pelo Simples",
     no952},
    {"971 - ISS a ser recolhido pelo prestador do serviço (prestador optante pelo Simples Nacional)", no971},
    {"981 - Serviço imune, isento ou não tributado (prestador optante pelo Simples Nacional)", no981},
    {"991 - Nota Fiscal de Serviços Avulsa (ISS pago antecipadamente pelo prestador)", no991}}};

constexpr std::array<Linha<TTipoPessoa>, 5> kTipoPessoa{{
    {"1", tpPFNaoIdentificada}, {"2", tpPF}, {"3", tpPJdoMunicipio}, {"4", tpPJforaMunicipio}, {"5", tpPJforaPais}}};

// These codes appear again at the start of the texts in kExigibilidadeDescr; a change to one table
// needs the same change in the other.
constexpr std::array<Linha<TnfseExigibilidadeISS>, 8> kExigibilidade{{
    {"1", exiExigivel}, {"2", exiNaoIncidencia}, {"3", exiIsencao}, {"4", exiExportacao}, {"5", exiImunidade},
    {"6", exiSuspensaDecisaoJudicial}, {"7", exiSuspensaProcessoAdministrativo}, {"8", exiISSFixo}}};
constexpr std::array<Linha<TnfseExigibilidadeISS>, 8> kExigibilidadeDescr{{
    {"1 - Exigível", exiExigivel},
    {"2 - Não Incidência", exiNaoIncidencia},
    {"3 - Isenção", exiIsencao},
    {"4 - Exportação", exiExportacao},
    {"5 - Imunidade", exiImunidade},
    {"6 - Suspensa Decisao Judicial", exiSuspensaDecisaoJudicial},
    {"7 - Suspensa Processo Administrativo", exiSuspensaProcessoAdministrativo},
    {"8 - ISS Fixo", exiISSFixo}}};

// trNone has a code of its own, "0", and is not the answer to a miss: an empty or unknown text
// gives ok false and trRPS, the first row.
constexpr std::array<Linha<TTipoRPS>, 4> kTipoRPS{{{"1", trRPS}, {"2", trNFConjugada}, {"3", trCupom}, {"0", trNone}}};

constexpr std::array<Linha<TSituacaoTrib>, 5> kSituacaoTrib{{
    {"tp", tsTributadaNoPrestador}, {"tt", tsTibutadaNoTomador}, {"is", tsIsenta}, {"im", tsImune},
    {"nt", tsNaoTributada}}};

// The letters belong to this field only: "T", "F", "N" and "M" stand for other values in
// kTipoTributacaoRPS. A miss, the empty text included, returns ttIsentaISS.
constexpr std::array<Linha<TTributacao>, 9> kTributacao{{
    {"C", ttIsentaISS}, {"E", ttNaoIncidencianoMunic}, {"F", ttImune}, {"K", ttExigibilidadeSusp},
    {"N", ttNaoTributavel}, {"T", ttTributavel}, {"G", ttTributavelFixo}, {"H", ttTributavelSN}, {"M", ttMEI}}};
// The letter opening a text is the code of the same value in kTributacao, so both tables change
// together.
constexpr std::array<Linha<TTributacao>, 9> kTributacaoDescr{{
    {"C - Isenta de ISS", ttIsentaISS},
    {"E - Não Incidência no Município", ttNaoIncidencianoMunic},
    {"F - Imune", ttImune},
    {"K - Exigibilidade Susp.Dec.J/Proc.A", ttExigibilidadeSusp},
    {"N - Não Tributável", ttNaoTributavel},
    {"T - Tributável", ttTributavel},
    {"G - Tributável Fixo", ttTributavelFixo},
    {"H - Tributável S.N.", ttTributavelSN},
    {"M - Micro Empreendedor Individual(MEI)", ttMEI}}};

// The codes follow this row order, not the order of the enumeration.
constexpr std::array<Linha<TTipoDeducao>, 7> kTipoDeducao{{
    {"1", tdNenhum}, {"2", tdMateriais}, {"3", tdPercentual}, {"4", tdValor}, {"5", tdPercMateriais},
    {"6", tdVeiculacao}, {"7", tdIntermediacao}}};

// dpNenhum is written as "" and stands first, so an unknown text also gives dpNenhum, told from a
// real "" by ok false.
constexpr std::array<Linha<TDeducaoPor>, 3> kDeducaoPor{{{"", dpNenhum}, {"Percentual", dpPercentual}, {"Valor", dpValor}}};

// Letters shared with kTributacao differ in meaning: "M" is ttTribnoMunImune here and ttMEI there.
// A text must therefore go through the conversion of its own field.
constexpr std::array<Linha<TTipoTributacaoRPS>, 9> kTipoTributacaoRPS{{
    {"T", ttTribnoMun}, {"F", ttTribforaMun}, {"A", ttTribnoMunIsento}, {"B", ttTribforaMunIsento},
    {"M", ttTribnoMunImune}, {"N", ttTribforaMunImune}, {"X", ttTribnoMunSuspensa}, {"V", ttTribforaMunSuspensa},
    {"P", ttExpServicos}}};

// Debit card is "4" and credit card "5", the reverse of the enumeration's order.
constexpr std::array<Linha<TnfseCondicaoPagamento>, 5> kCondicaoPag{{
    {"1", cpAVista}, {"2", cpNaApresentacao}, {"3", cpAPrazo}, {"4", cpCartaoDebito}, {"5", cpCartaoCredito}}};

constexpr std::array<Linha<TStatusRPS>, 2> kStatusRPS{{{"1", srNormal}, {"2", srCancelado}}};

}  // namespace

// A family overriding this operation with other codes has to override StrToSituacaoLoteRps as
// well; otherwise it would write one set of codes and read another. The same goes for the other
// pairs below.
std::string TVexaNFSeXProvider::SituacaoLoteRpsToStr(TSituacaoLoteRps t) { return CodigoDe(t, kSituacaoLoteRps); }
TSituacaoLoteRps TVexaNFSeXProvider::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kSituacaoLoteRps);
}
std::string TVexaNFSeXProvider::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  return DescricaoDe(t, kSituacaoLoteRpsDescr);
}

std::string TVexaNFSeXProvider::SimNaoToStr(TnfseSimNao t) { return CodigoDe(t, kSimNao); }
// Reads through the wider table: "" gives snNao with ok true, but an unknown text gives ok false
// together with snSim, the first row. Code that skips the test of ok would take an unreadable text
// for a yes.
TnfseSimNao TVexaNFSeXProvider::StrToSimNao(bool& ok, std::string_view s) { return ValorDe(ok, s, kSimNaoLeitura); }
// Not a table lookup: whatever is not snSim is described as "Não", so unlike the other
// descriptions this one never returns "".
std::string TVexaNFSeXProvider::SimNaoDescricao(TnfseSimNao t) { return t == snSim ? "Sim" : "Não"; }

std::string TVexaNFSeXProvider::SimNaoOpcToStr(TnfseSimNaoOpc t) { return CodigoDe(t, kSimNaoOpc); }
TnfseSimNaoOpc TVexaNFSeXProvider::StrToSimNaoOpc(bool& ok, std::string_view s) { return ValorDe(ok, s, kSimNaoOpc); }

std::string TVexaNFSeXProvider::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return CodigoDe(t, kRegime);
}
TnfseRegimeEspecialTributacao TVexaNFSeXProvider::StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kRegime);
}
std::string TVexaNFSeXProvider::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return DescricaoDe(t, kRegimeDescr);
}

std::string TVexaNFSeXProvider::SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  return CodigoDe(t, kSituacaoTributaria);
}
TnfseSituacaoTributaria TVexaNFSeXProvider::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kSituacaoTributaria);
}
std::string TVexaNFSeXProvider::SituacaoTributariaDescricao(TnfseSituacaoTributaria t) {
  return DescricaoDe(t, kSituacaoTributariaDescr);
}

std::string TVexaNFSeXProvider::ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  return CodigoDe(t, kResponsavel);
}
// Writing and reading are not inverse here: rtPrestador is written as "", and "" reads back as
// rtNenhum, so a round trip loses the distinction between the two.
TnfseResponsavelRetencao TVexaNFSeXProvider::StrToResponsavelRetencao(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kResponsavel);
}
std::string TVexaNFSeXProvider::ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) {
  return DescricaoDe(t, kResponsavelDescr);
}

std::string TVexaNFSeXProvider::NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) {
  return DescricaoDe(t, kNaturezaDescr);
}

std::string TVexaNFSeXProvider::TipoPessoaToStr(TTipoPessoa t) { return CodigoDe(t, kTipoPessoa); }
TTipoPessoa TVexaNFSeXProvider::StrToTipoPessoa(bool& ok, std::string_view s) { return ValorDe(ok, s, kTipoPessoa); }

std::string TVexaNFSeXProvider::ExigibilidadeISSToStr(TnfseExigibilidadeISS t) {
  return CodigoDe(t, kExigibilidade);
}
// Expects the bare code: "1" matches, while the display text "1 - Exigível" does not, so
// descriptions cannot be fed back in.
TnfseExigibilidadeISS TVexaNFSeXProvider::StrToExigibilidadeISS(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kExigibilidade);
}
std::string TVexaNFSeXProvider::ExigibilidadeISSDescricao(TnfseExigibilidadeISS t) {
  return DescricaoDe(t, kExigibilidadeDescr);
}

std::string TVexaNFSeXProvider::TipoRPSToStr(TTipoRPS t) { return CodigoDe(t, kTipoRPS); }
// RpsDaResposta calls this for the type found in an answer and stores the result only when ok is
// true; otherwise the trRPS of a miss would pass for a stated type.
TTipoRPS TVexaNFSeXProvider::StrToTipoRPS(bool& ok, std::string_view s) { return ValorDe(ok, s, kTipoRPS); }

std::string TVexaNFSeXProvider::SituacaoTribToStr(TSituacaoTrib t) { return CodigoDe(t, kSituacaoTrib); }
TSituacaoTrib TVexaNFSeXProvider::StrToSituacaoTrib(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kSituacaoTrib);
}

std::string TVexaNFSeXProvider::TributacaoToStr(TTributacao t) { return CodigoDe(t, kTributacao); }
TTributacao TVexaNFSeXProvider::StrToTributacao(bool& ok, std::string_view s) { return ValorDe(ok, s, kTributacao); }
std::string TVexaNFSeXProvider::TributacaoDescricao(TTributacao t) { return DescricaoDe(t, kTributacaoDescr); }

std::string TVexaNFSeXProvider::TipoDeducaoToStr(TTipoDeducao t) { return CodigoDe(t, kTipoDeducao); }
// The number must not be cast to the enumeration; the rows are the only link between code and
// value.
TTipoDeducao TVexaNFSeXProvider::StrToTipoDeducao(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kTipoDeducao);
}

std::string TVexaNFSeXProvider::DeducaoPorToStr(TDeducaoPor t) { return CodigoDe(t, kDeducaoPor); }
TDeducaoPor TVexaNFSeXProvider::StrToDeducaoPor(bool& ok, std::string_view s) { return ValorDe(ok, s, kDeducaoPor); }

std::string TVexaNFSeXProvider::TipoTributacaoRPSToStr(TTipoTributacaoRPS t) {
  return CodigoDe(t, kTipoTributacaoRPS);
}
TTipoTributacaoRPS TVexaNFSeXProvider::StrToTipoTributacaoRPS(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kTipoTributacaoRPS);
}

std::string TVexaNFSeXProvider::CondicaoPagToStr(TnfseCondicaoPagamento t) { return CodigoDe(t, kCondicaoPag); }
TnfseCondicaoPagamento TVexaNFSeXProvider::StrToCondicaoPag(bool& ok, std::string_view s) {
  return ValorDe(ok, s, kCondicaoPag);
}

std::string TVexaNFSeXProvider::StatusRPSToStr(TStatusRPS t) { return CodigoDe(t, kStatusRPS); }
// There is no row for "", so an absent status is a miss: ok false and srNormal. Hence srNormal
// alone does not prove that the text said "1".
TStatusRPS TVexaNFSeXProvider::StrToStatusRPS(bool& ok, std::string_view s) { return ValorDe(ok, s, kStatusRPS); }

}  // namespace vexa
