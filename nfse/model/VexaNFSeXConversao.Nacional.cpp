// Codes of the national-standard layout: DPS, issued NFS-e, events, the municipal
// parameter query and the IBS/CBS group.
#include "VexaNFSeXConversao.hpp"

#include "VexaNFSeXConversao.Tabela.hpp"

namespace vexa {

using nfsex::StrToTabela;
using nfsex::TabelaToStr;

namespace {

// In the tables below the index of a row is the ordinal of the enum value and the text is its
// code, so reordering an enum without its table changes what is written. An empty text marks the
// value that has no code.
constexpr std::array<std::string_view, 3> kTpEmit{"1", "2", "3"};
constexpr std::array<std::string_view, 7> kCMotivo{"01", "02", "03", "04", "05", "99", ""};
// cmNenhum has ordinal 6 and the table 7 rows. An enumerator added before it stops the build until
// the table grows. The check sees only the length, so two swapped rows, or a row left blank, still
// compile.
static_assert(kCMotivo.size() == cmNenhum + 1);
constexpr std::array<std::string_view, 4> kOptanteSN{"1", "2", "3", ""};
static_assert(kOptanteSN.size() == osnNenhum + 1);
// Follows the row order of kOptanteSN: code "1" reads "Não", "2" reads "MEI" and "3" reads
// "ME/EPP".
constexpr std::array<std::string_view, 4> kOptanteSNDesc{"Não", "MEI", "ME/EPP", ""};
constexpr std::array<std::string_view, 4> kRegimeApuracaoSN{"1", "2", "3", ""};
static_assert(kRegimeApuracaoSN.size() == raNenhum + 1);
constexpr std::array<std::string_view, 3> kNaoNIF{"0", "1", "2"};
// Code and ordinal are the same digit here, without regard to the version; kMdPrestacao100 and
// kMdPrestacao101 hold the codes by layout.
constexpr std::array<std::string_view, 6> kMdPrestacao{"0", "1", "2", "3", "4", "5"};
static_assert(kMdPrestacao.size() == mpPresencaComercialExterior + 1);
// The codes jump from "6" to "9", so vpDesconhecido has ordinal 7 but code "9". A plain cast
// between the number and the enum would go wrong there.
constexpr std::array<std::string_view, 8> kVincPrest{"0", "1", "2", "3", "4", "5", "6", "9"};
static_assert(kVincPrest.size() == vpDesconhecido + 1);
constexpr std::array<std::string_view, 9> kMecAFComexP{"00", "01", "02", "03", "04", "05", "06", "07", "08"};
// The leading zero is part of the code: ordinal 5 is "05", not "5".
constexpr std::array<std::string_view, 27> kMecAFComexT{
    "00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
    "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26",
};
static_assert(kMecAFComexT.size() == matsZPE + 1);
constexpr std::array<std::string_view, 4> kMovTempBens{"0", "1", "2", "3"};
// Codes start at "1" and ordinals at 0, so a code is its ordinal plus one; the blank row is
// cNenhum, ordinal 5.
constexpr std::array<std::string_view, 6> kCateg{"1", "2", "3", "4", "5", ""};
static_assert(kCateg.size() == cNenhum + 1);
constexpr std::array<std::string_view, 7> kObjeto{"1", "2", "3", "4", "5", "6", ""};
static_assert(kObjeto.size() == oNenhum + 1);
constexpr std::array<std::string_view, 11> kCategVeic{"00", "01", "02", "03", "04", "05",
                                                      "06", "07", "08", "09", "10"};
static_assert(kCategVeic.size() == cvVeiculoIsento + 1);
constexpr std::array<std::string_view, 3> kRodagem{"1", "2", ""};
static_assert(kRodagem.size() == trNenhum + 1);
// The order is not numeric: "99" is ordinal 8 and "9" is ordinal 9, ahead of the blank drNenhum at
// 10. Sorting the texts would exchange the meaning of those two codes.
constexpr std::array<std::string_view, 11> kTpDedRed{"1", "2", "3", "4", "5", "6", "7", "8", "99", "9", ""};
static_assert(kTpDedRed.size() == drNenhum + 1);
// Serves the calls without a version as well as those for a version other than ve100, so an edit
// here reaches both paths.
constexpr std::array<std::string_view, 5> kTribISSQN{"1", "2", "3", "4", ""};
static_assert(kTribISSQN.size() == tiNenhum + 1);
// The blank comes first, so codes trail ordinals by one: ordinal 1 is "0" and ordinal 6,
// timFonogramas, is "5". A zero-initialised value therefore means no code, which is different from
// code "0".
constexpr std::array<std::string_view, 7> kTpImunidade{"", "0", "1", "2", "3", "4", "5"};
static_assert(kTpImunidade.size() == timFonogramas + 1);
constexpr std::array<std::string_view, 4> kTpRetISSQN{"1", "2", "3", ""};
static_assert(kTpRetISSQN.size() == trNaoInformado + 1);
constexpr std::array<std::string_view, 5> kTpBM{"1", "2", "3", "4", ""};
static_assert(kTpBM.size() == tbNenhum + 1);
// With the blank in row 0, digit and ordinal agree: "1" is ordinal 1 and "2" is ordinal 2.
constexpr std::array<std::string_view, 3> kTpSusp{"", "1", "2"};
// The codes have gaps, so the position is not the number: "09" is ordinal 9, "49" is ordinal 10
// and "99" is ordinal 33.
constexpr std::array<std::string_view, 34> kCST{"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                                "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64", "65",
                                                "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
static_assert(kCST.size() == cst99 + 1);
// The blank sits in the middle, at ordinal 2, and "0" follows at ordinal 3, so "3" is ordinal 4.
// kRetencoesPisCofins uses the same order; a row moved here must move there too.
constexpr std::array<std::string_view, 11> kTpRetPisCofins{"1", "2", "", "0", "3", "4", "5", "6", "7", "8", "9"};
static_assert(kTpRetPisCofins.size() == trpcPisCsllRetidos + 1);
// Row i: PIS, COFINS and CSLL withheld under the code of ordinal i.
constexpr std::array<TRetencoesPisCofins, 11> kRetencoesPisCofins{{
    {true, true, true},     // "1"
    {false, false, true},   // "2"
    {true, true, true},     // ""
    {false, false, false},  // "0"
    {true, true, true},     // "3"
    {true, true, false},    // "4"
    {true, false, false},   // "5"
    {false, true, false},   // "6"
    {false, true, true},    // "7"
    {false, false, true},   // "8"
    {true, false, true},    // "9"
}};
constexpr std::array<std::string_view, 2> kIndTotTrib{"0", "1"};

// The codes of the DPS of each layout version for the elements whose codes moved
// between the official schemas of 1.00 and 1.01. Row i holds the code of ordinal i in
// that version, "" where the version has none.
// tribISSQN, 1.00: 1 tributável, 2 exportação, 3 não incidência, 4 imunidade; 1.01:
// 1 tributável, 2 imunidade, 3 exportação, 4 não incidência.
constexpr std::array<std::string_view, 5> kTribISSQN100{"1", "4", "2", "3", ""};
static_assert(kTribISSQN100.size() == tiNenhum + 1);
// BM/tpBM, 1.00 only: 1 alíquota diferenciada, 2 redução da BC, 3 isenção.
constexpr std::array<std::string_view, 5> kTpBM100{"3", "2", "2", "1", ""};
// Ordinals 1 and 2 share the code "2", which 1.00 cannot tell apart: ordinal 2 is written as "2"
// and read back as ordinal 1, the first match.
static_assert(kTpBM100.size() == tbNenhum + 1);
// mdPrestacao, 1.00: 0 desconhecido, 1 transfronteiriço, 2 consumo no Brasil, 3 presença
// comercial no exterior, 4 movimento temporário de pessoas físicas; 1.01: 0, 1, 2 the
// same, 3 movimento temporário de pessoas físicas, 4 consumo no exterior.
constexpr std::array<std::string_view, 6> kMdPrestacao100{"0", "1", "2", "4", "", "3"};
// Each version lacks one value: 1.00 has no code for ordinal 4 and 1.01 has none for ordinal 5.
// CodigoDaVersao returns an empty string for both.
constexpr std::array<std::string_view, 6> kMdPrestacao101{"0", "1", "2", "3", "4", ""};
// Checking one table is enough, because the conditional expressions that choose between the two
// need both to have the same array type, and so the same length.
static_assert(kMdPrestacao100.size() == mpPresencaComercialExterior + 1);

// The code of t in a version's table ("" for none).
template <class E, size_t N>
std::string CodigoDaVersao(E t, const std::array<std::string_view, N>& ATabela) {
  // A negative value becomes a huge size_t, so the single comparison with N guards both ends of
  // the table.
  const auto i = static_cast<size_t>(t);
  return i < N ? std::string(ATabela[i]) : std::string();
}

// The first value whose code in a version's table is s; ok false and ordinal 0 for a
// code the table does not hold (the empty code never matches).
template <class E, size_t N>
E ValorDaVersao(bool& ok, std::string_view s, const std::array<std::string_view, N>& ATabela) {
  // The lowest ordinal wins when a code occurs twice, so row order decides the result for the
  // shared "2" of kTpBM100.
  for (size_t i = 0; i < N; ++i)
    if (!ATabela[i].empty() && ATabela[i] == s) {
      // ok is written on both paths, so the caller need not set it beforehand.
      ok = true;
      return static_cast<E>(i);
    }
  // Ordinal 0 is also a real value, such as the one coded "1" in kTribISSQN100, so only ok tells a
  // failed reading from a good one. An empty s ends here as well.
  ok = false;
  return static_cast<E>(0);
}
constexpr std::array<std::string_view, 2> kAmbGer{"1", "2"};
constexpr std::array<std::string_view, 2> kTpEmis{"1", "2"};
constexpr std::array<std::string_view, 3> kProcEmi{"1", "2", "3"};

// One row per event kind but teNenhum.
constexpr std::array<std::string_view, 16> kTpEvento{
    "e101101", "e105102", "e101103", "e105104", "e105105", "e202201", "e203202", "e204203",
    "e205204", "e202205", "e203206", "e204207", "e205208", "e305101", "e305102", "e305103",
};
// There is no + 1 here because teNenhum, at ordinal 16, lies one past the last row.
static_assert(kTpEvento.size() == teNenhum);

// Must keep the order of kTpEvento, which is not sorted by code: ordinal 1 is "e105102", the
// cancellation by substitution, and ordinal 2 is "e101103", the request for fiscal analysis. A new
// kind needs a row at the same index in both tables.
constexpr std::array<std::string_view, 16> kTpEventoDesc{
    "Cancelamento de NFS-e",
    "Cancelamento de NFS-e por Substituicao",
    "Solicitacao de Analise Fiscal para Cancelamento de NFS-e",
    "Cancelamento de NFS-e Deferido por Análise Fiscal",
    "Cancelamento de NFS-e Indeferido por Análise Fiscal",
    "Confirmação do Prestador",
    "Confirmação do Tomador",
    "Confirmação do Intermediário",
    "Confirmação Tácita",
    "Rejeição do Prestador",
    "Rejeição do Tomador",
    "Rejeição do Intermediário",
    "Anulação da Rejeição",
    "Cancelamento de NFS-e por Ofício",
    "Bloqueio de NFS-e por Ofício",
    "Desbloqueio de NFS-e por Ofício",
};

constexpr std::array<std::string_view, 6> kParamMunic{
    "Aliquota", "HistoricoAliquota", "Convenio", "RegimesEspeciais", "Retencoes", "Beneficios",
};
static_assert(kParamMunic.size() == pmBeneficios + 1);

}  // namespace

// These tables stand outside the unnamed namespace. A const at namespace scope has internal
// linkage in C++ unless it was declared extern before, so that declaration is what lets other
// units use them. Here the blank is row 0, and "1" is ordinal 1.
const std::array<std::string_view, 5> TcMotivoEmisTIArrayStrings{"", "1", "2", "3", "4"};
const std::array<std::string_view, 1> TfinNFSeArrayStrings{"0"};
// The digits run against the ordinals: "1" is ordinal 0 and "0" is ordinal 1. Casting the digit to
// TindFinal would invert the answer.
const std::array<std::string_view, 3> TindFinalArrayStrings{"1", "0", ""};
const std::array<std::string_view, 2> TindDestArrayStrings{"0", "1"};
// "9" is ordinal 3, straight after "3" at ordinal 2; the blank tcNaoInformado closes the table.
const std::array<std::string_view, 5> TtipoChaveDFeArrayStrings{"1", "2", "3", "9", ""};
static_assert(TtipoChaveDFeArrayStrings.size() == tcNaoInformado + 1);
const std::array<std::string_view, 6> TtpReeRepResArrayStrings{"01", "02", "03", "04", "99", ""};
static_assert(TtpReeRepResArrayStrings.size() == trrrNenhum + 1);

// --- table style -----------------------------------------------------------

std::string tpEmitToStr(TtpEmit t) { return TabelaToStr(t, kTpEmit); }
// The enum is named explicitly in these readers because the arguments, a flag and texts, do not
// carry the type.
TtpEmit StrTotpEmit(bool& ok, std::string_view s) { return StrToTabela<TtpEmit>(ok, s, kTpEmit); }

std::string cMotivoToStr(TcMotivo t) { return TabelaToStr(t, kCMotivo); }
TcMotivo StrTocMotivo(bool& ok, std::string_view s) { return StrToTabela<TcMotivo>(ok, s, kCMotivo); }

std::string OptanteSNToStr(TOptanteSN t) { return TabelaToStr(t, kOptanteSN); }
TOptanteSN StrToOptanteSN(bool& ok, std::string_view s) { return StrToTabela<TOptanteSN>(ok, s, kOptanteSN); }
std::string OptanteSNToDesc(TOptanteSN t) { return TabelaToStr(t, kOptanteSNDesc); }

std::string RegimeApuracaoSNToStr(TRegimeApuracaoSN t) { return TabelaToStr(t, kRegimeApuracaoSN); }
TRegimeApuracaoSN StrToRegimeApuracaoSN(bool& ok, std::string_view s) {
  return StrToTabela<TRegimeApuracaoSN>(ok, s, kRegimeApuracaoSN);
}

std::string NaoNIFToStr(TNaoNIF t) { return TabelaToStr(t, kNaoNIF); }
TNaoNIF StrToNaoNIF(bool& ok, std::string_view s) { return StrToTabela<TNaoNIF>(ok, s, kNaoNIF); }

// Without a version the codes come from kMdPrestacao. They agree with 1.01 for ordinals 0 to 4 and
// with 1.00 only for ordinals 0 to 2.
std::string mdPrestacaoToStr(TmdPrestacao t) { return TabelaToStr(t, kMdPrestacao); }
TmdPrestacao StrTomdPrestacao(bool& ok, std::string_view s) { return StrToTabela<TmdPrestacao>(ok, s, kMdPrestacao); }
// Only ve100 selects the older table; all other versions share the 1.01 codes. Ordinal 3 gives "4"
// under ve100 and "3" otherwise.
std::string mdPrestacaoToStr(TmdPrestacao t, TVersaoNFSe Versao) {
  return CodigoDaVersao(t, Versao == ve100 ? kMdPrestacao100 : kMdPrestacao101);
}
// The same text changes meaning with the version: "4" is ordinal 3 under ve100 and ordinal 4
// otherwise. "5" is in neither table, so it sets ok to false.
TmdPrestacao StrTomdPrestacao(bool& ok, std::string_view s, TVersaoNFSe Versao) {
  return ValorDaVersao<TmdPrestacao>(ok, s, Versao == ve100 ? kMdPrestacao100 : kMdPrestacao101);
}

std::string vincPrestToStr(TvincPrest t) { return TabelaToStr(t, kVincPrest); }
TvincPrest StrTovincPrest(bool& ok, std::string_view s) { return StrToTabela<TvincPrest>(ok, s, kVincPrest); }

std::string mecAFComexPToStr(TmecAFComexP t) { return TabelaToStr(t, kMecAFComexP); }
TmecAFComexP StrTomecAFComexP(bool& ok, std::string_view s) { return StrToTabela<TmecAFComexP>(ok, s, kMecAFComexP); }

std::string mecAFComexTToStr(TmecAFComexT t) { return TabelaToStr(t, kMecAFComexT); }
TmecAFComexT StrTomecAFComexT(bool& ok, std::string_view s) { return StrToTabela<TmecAFComexT>(ok, s, kMecAFComexT); }

std::string MovTempBensToStr(TMovTempBens t) { return TabelaToStr(t, kMovTempBens); }
TMovTempBens StrToMovTempBens(bool& ok, std::string_view s) { return StrToTabela<TMovTempBens>(ok, s, kMovTempBens); }

std::string categToStr(Tcateg t) { return TabelaToStr(t, kCateg); }
Tcateg StrTocateg(bool& ok, std::string_view s) { return StrToTabela<Tcateg>(ok, s, kCateg); }

std::string objetoToStr(Tobjeto t) { return TabelaToStr(t, kObjeto); }
Tobjeto StrToobjeto(bool& ok, std::string_view s) { return StrToTabela<Tobjeto>(ok, s, kObjeto); }

std::string categVeicToStr(TcategVeic t) { return TabelaToStr(t, kCategVeic); }
TcategVeic StrTocategVeic(bool& ok, std::string_view s) { return StrToTabela<TcategVeic>(ok, s, kCategVeic); }

std::string rodagemToStr(Trodagem t) { return TabelaToStr(t, kRodagem); }
Trodagem StrTorodagem(bool& ok, std::string_view s) { return StrToTabela<Trodagem>(ok, s, kRodagem); }

std::string tpDedRedToStr(TtpDedRed t) { return TabelaToStr(t, kTpDedRed); }
TtpDedRed StrTotpDedRed(bool& ok, std::string_view s) { return StrToTabela<TtpDedRed>(ok, s, kTpDedRed); }

std::string tribISSQNToStr(TtribISSQN t) { return TabelaToStr(t, kTribISSQN); }
TtribISSQN StrTotribISSQN(bool& ok, std::string_view s) { return StrToTabela<TtribISSQN>(ok, s, kTribISSQN); }
// Immunity, ordinal 1, becomes "4" under ve100 and "2" otherwise, so the version passed must be
// that of the document being written.
std::string tribISSQNToStr(TtribISSQN t, TVersaoNFSe Versao) {
  return CodigoDaVersao(t, Versao == ve100 ? kTribISSQN100 : kTribISSQN);
}
// Reading needs the version the document was written in: "2" is export, ordinal 2, under ve100 but
// immunity, ordinal 1, otherwise. A wrong version still leaves ok true, since both tables hold "1"
// to "4".
TtribISSQN StrTotribISSQN(bool& ok, std::string_view s, TVersaoNFSe Versao) {
  return ValorDaVersao<TtribISSQN>(ok, s, Versao == ve100 ? kTribISSQN100 : kTribISSQN);
}

std::string tpImunidadeToStr(TtpImunidade t) { return TabelaToStr(t, kTpImunidade); }
TtpImunidade StrTotpImunidade(bool& ok, std::string_view s) { return StrToTabela<TtpImunidade>(ok, s, kTpImunidade); }

std::string tpRetISSQNToStr(TtpRetISSQN t) { return TabelaToStr(t, kTpRetISSQN); }
TtpRetISSQN StrTotpRetISSQN(bool& ok, std::string_view s) { return StrToTabela<TtpRetISSQN>(ok, s, kTpRetISSQN); }

std::string tpBMToStr(TtpBM t) { return TabelaToStr(t, kTpBM); }
TtpBM StrTotpBM(bool& ok, std::string_view s) { return StrToTabela<TtpBM>(ok, s, kTpBM); }
// Ordinal 0 gives "3" under ve100 and "1" otherwise, and ordinal 3 gives "1" under ve100 and "4"
// otherwise.
std::string tpBMToStr(TtpBM t, TVersaoNFSe Versao) { return CodigoDaVersao(t, Versao == ve100 ? kTpBM100 : kTpBM); }
// Under ve100 "1" is ordinal 3 and "4" is refused through ok; otherwise they are ordinals 0 and 3.
TtpBM StrTotpBM(bool& ok, std::string_view s, TVersaoNFSe Versao) {
  return ValorDaVersao<TtpBM>(ok, s, Versao == ve100 ? kTpBM100 : kTpBM);
}

std::string tpSuspToStr(TtpSusp t) { return TabelaToStr(t, kTpSusp); }
TtpSusp StrTotpSusp(bool& ok, std::string_view s) { return StrToTabela<TtpSusp>(ok, s, kTpSusp); }

std::string CSTToStr(TCST t) { return TabelaToStr(t, kCST); }
TCST StrToCST(bool& ok, std::string_view s) { return StrToTabela<TCST>(ok, s, kCST); }

std::string tpRetPisCofinsToStr(TtpRetPisCofins t) { return TabelaToStr(t, kTpRetPisCofins); }
TtpRetPisCofins StrTotpRetPisCofins(bool& ok, std::string_view s) {
  return StrToTabela<TtpRetPisCofins>(ok, s, kTpRetPisCofins);
}

// Expands one code into three separate flags: the value coded "4" is ordinal 5, whose row has PIS
// and COFINS withheld and CSLL not. The way back is not unique, as "2" and "8" have equal rows.
TRetencoesPisCofins RetencoesPisCofins(TtpRetPisCofins t) {
  const auto i = static_cast<size_t>(t);
  // An ordinal beyond the table takes the row of trpcNenhum instead of reading past the end.
  return i < kRetencoesPisCofins.size() ? kRetencoesPisCofins[i] : kRetencoesPisCofins[trpcNenhum];
}

std::string indTotTribToStr(TindTotTrib t) { return TabelaToStr(t, kIndTotTrib); }
TindTotTrib StrToindTotTrib(bool& ok, std::string_view s) { return StrToTabela<TindTotTrib>(ok, s, kIndTotTrib); }

std::string ambGerToStr(TambGer t) { return TabelaToStr(t, kAmbGer); }
TambGer StrToambGer(bool& ok, std::string_view s) { return StrToTabela<TambGer>(ok, s, kAmbGer); }

std::string tpEmisToStr(TtpEmis t) { return TabelaToStr(t, kTpEmis); }
TtpEmis StrTotpEmis(bool& ok, std::string_view s) { return StrToTabela<TtpEmis>(ok, s, kTpEmis); }

std::string procEmisToStr(TprocEmi t) { return TabelaToStr(t, kProcEmi); }
TprocEmi StrToprocEmis(bool& ok, std::string_view s) { return StrToTabela<TprocEmi>(ok, s, kProcEmi); }

std::string tpEventoToStr(TtpEvento t) { return TabelaToStr(t, kTpEvento); }
TtpEvento StrTotpEvento(bool& ok, std::string_view s) { return StrToTabela<TtpEvento>(ok, s, kTpEvento); }
// Uses the same ordinal as tpEventoToStr, so code and description of one event match only while
// both tables stay aligned.
std::string tpEventoToDesc(TtpEvento t) { return TabelaToStr(t, kTpEventoDesc); }

// The texts are words, not numeric codes, and this conversion goes only from enum to text.
std::string ParamMunicToStr(TParamMunic t) { return TabelaToStr(t, kParamMunic); }

// --- array style -----------------------------------------------------------

std::string cMotivoEmisTIToStr(TcMotivoEmisTI t) { return EnumeradoArrayToStr(t, TcMotivoEmisTIArrayStrings); }
// The readers of this group have no ok parameter, so a caller gets no flag back; the outcome for
// an unlisted text rests with StrToEnumeradoArray. The type name goes in as a plain literal that
// the compiler does not compare with the enum, so renaming the enum means changing it by hand.
TcMotivoEmisTI StrTocMotivoEmisTI(std::string_view s) {
  return StrToEnumeradoArray<TcMotivoEmisTI>(s, TcMotivoEmisTIArrayStrings, "TcMotivoEmisTI");
}

std::string finNFSeToStr(TfinNFSe t) { return EnumeradoArrayToStr(t, TfinNFSeArrayStrings); }
TfinNFSe StrTofinNFSe(std::string_view s) {
  return StrToEnumeradoArray<TfinNFSe>(s, TfinNFSeArrayStrings, "TfinNFSe");
}

std::string indFinalToStr(TindFinal t) { return EnumeradoArrayToStr(t, TindFinalArrayStrings); }
TindFinal StrToindFinal(std::string_view s) {
  return StrToEnumeradoArray<TindFinal>(s, TindFinalArrayStrings, "TindFinal");
}

std::string indDestToStr(TindDest t) { return EnumeradoArrayToStr(t, TindDestArrayStrings); }
TindDest StrToindDest(std::string_view s) { return StrToEnumeradoArray<TindDest>(s, TindDestArrayStrings, "TindDest"); }

std::string tipoChaveDFeToStr(TtipoChaveDFe t) { return EnumeradoArrayToStr(t, TtipoChaveDFeArrayStrings); }
TtipoChaveDFe StrTotipoChaveDFe(std::string_view s) {
  return StrToEnumeradoArray<TtipoChaveDFe>(s, TtipoChaveDFeArrayStrings, "TtipoChaveDFe");
}

std::string tpReeRepResToStr(TtpReeRepRes t) { return EnumeradoArrayToStr(t, TtpReeRepResArrayStrings); }
TtpReeRepRes StrTotpReeRepRes(std::string_view s) {
  return StrToEnumeradoArray<TtpReeRepRes>(s, TtpReeRepResArrayStrings, "TtpReeRepRes");
}

}  // namespace vexa
