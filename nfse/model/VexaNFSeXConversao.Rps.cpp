// RPS identification and municipal-tax codes.
#include "VexaNFSeXConversao.hpp"

#include "VexaNFSeXConversao.Tabela.hpp"

namespace vexa {

using nfsex::StrToTabela;
using nfsex::TabelaToStr;

namespace {

// One row per member but noNenhum: the code is the number in the member's name.
constexpr std::array<std::string_view, 102> kNaturezaOperacao{
    "0",   "1",   "2",   "3",   "4",   "5",   "6",   "7",   "8",   "9",   "10",  "11",  "12",  "13",  "14",
    "15",  "17",  "18",  "50",  "51",  "52",  "53",  "54",  "55",  "56",  "57",  "58",  "59",  "60",  "61",
    "62",  "63",  "64",  "65",  "66",  "67",  "68",  "69",  "70",  "71",  "72",  "78",  "79",  "81",  "91",
    "101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "111", "112", "113", "114", "115",
    "116", "117", "118", "119", "121", "200", "201", "300", "301", "400", "501", "511", "512", "515", "521",
    "522", "539", "541", "549", "551", "601", "611", "612", "613", "615", "616", "621", "622", "701", "711",
    "712", "901", "902", "911", "912", "921", "931", "951", "952", "971", "981", "991",
};
// noNenhum is the last member, so its ordinal, 102, equals the row count only while each earlier
// member has a row. The check sees the declared length alone: swapped codes would still compile,
// and a list shorter than the declared length would end in empty rows.
static_assert(kNaturezaOperacao.size() == noNenhum);
// These two fixed points catch what the count can't: a member and its code inserted together keep
// the lengths equal but shift the later ordinals. Row 70 must stay "501" and row 101 "991".
static_assert(no501 == 70 && no991 == 101);

constexpr std::array<std::string_view, 2> kTipoEmissao{"N", "C"};
// Each code is the ordinal plus one, so EgConstrucaoCivil (0) is "1"; the freight and canhoto
// codes below equal the ordinal itself.
constexpr std::array<std::string_view, 2> kEmpreitadaGlobal{"1", "2"};
constexpr std::array<std::string_view, 2> kTipoFrete{"0", "1"};
constexpr std::array<std::string_view, 3> kCanhoto{"0", "1", "2"};
// The codes have gaps, so they can't be computed from the ordinal: regNaoIncidencia is ordinal 5
// but "07", and regMEI is ordinal 9 but "12". Codes are matched as text, so "7" without its zero
// finds no row.
constexpr std::array<std::string_view, 10> kRegRec{"", "00", "02", "03", "04", "07", "08", "09", "11", "12"};
static_assert(kRegRec.size() == regMEI + 1);
// "02" is not used, which makes the offset change midway: frmRetidoNaFonte (2) is "01", while
// frmSimplesNacional (3) is "03".
constexpr std::array<std::string_view, 8> kFrmRec{"", "00", "01", "03", "04", "05", "06", "07"};
static_assert(kFrmRec.size() == frmFixoMensal + 1);
// The letters jump from D to J, so toIntermediacao (4) is "J", not "E".
constexpr std::array<std::string_view, 5> kOperacao{"A", "B", "C", "D", "J"};
constexpr std::array<std::string_view, 7> kUnidade{"1", "2", "3", "4", "5", "6", "7"};
static_assert(kUnidade.size() == tuQuilo + 1);
// Only the position ties a letter to its member: tlSimplesNacional is row 2, hence "P", and
// tlIsentoImune is row 3, hence "R".
constexpr std::array<std::string_view, 5> kTipoLancamento{"N", "T", "P", "R", "C"};
constexpr std::array<std::string_view, 2> kLocalPrestacao{"1", "2"};

}  // namespace

// Kept outside the unnamed namespace because the header declares it extern. The tomador comes
// first here ("1"), the reverse of TnfseFrete, where the prestador has ordinal 0.
const std::array<std::string_view, 2> TLogradouroLocalPrestacaoServicoArrayStrings{"1", "2"};

std::string NaturezaOperacaoToStr(TnfseNaturezaOperacao t) { return TabelaToStr(t, kNaturezaOperacao); }
// "16" has no row and comes back as no0 with ok false, the same value that a real "0" gives with
// ok true; only ok tells them apart.
TnfseNaturezaOperacao StrToNaturezaOperacao(bool& ok, std::string_view s) {
  return StrToTabela<TnfseNaturezaOperacao>(ok, s, kNaturezaOperacao);
}

std::string TipoEmissaoToStr(TTipoEmissao t) { return TabelaToStr(t, kTipoEmissao); }
TTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s) { return StrToTabela<TTipoEmissao>(ok, s, kTipoEmissao); }

std::string EmpreitadaGlobalToStr(TEmpreitadaGlobal t) { return TabelaToStr(t, kEmpreitadaGlobal); }
TEmpreitadaGlobal StrToEmpreitadaGlobal(bool& ok, std::string_view s) {
  return StrToTabela<TEmpreitadaGlobal>(ok, s, kEmpreitadaGlobal);
}

std::string TipoFreteToStr(TnfseFrete t) { return TabelaToStr(t, kTipoFrete); }
TnfseFrete StrToTipoFrete(bool& ok, std::string_view s) { return StrToTabela<TnfseFrete>(ok, s, kTipoFrete); }

std::string CanhotoToStr(TnfseCanhoto t) { return TabelaToStr(t, kCanhoto); }
TnfseCanhoto StrToCanhoto(bool& ok, std::string_view s) { return StrToTabela<TnfseCanhoto>(ok, s, kCanhoto); }

std::string RegRecToStr(TRegRec t) { return TabelaToStr(t, kRegRec); }
TRegRec StrToRegRec(bool& ok, std::string_view s) { return StrToTabela<TRegRec>(ok, s, kRegRec); }

std::string FrmRecToStr(TFrmRec t) { return TabelaToStr(t, kFrmRec); }
TFrmRec StrToFrmRec(bool& ok, std::string_view s) { return StrToTabela<TFrmRec>(ok, s, kFrmRec); }

std::string OperacaoToStr(TOperacao t) { return TabelaToStr(t, kOperacao); }
TOperacao StrToOperacao(bool& ok, std::string_view s) { return StrToTabela<TOperacao>(ok, s, kOperacao); }

std::string UnidadeToStr(TUnidade t) { return TabelaToStr(t, kUnidade); }
TUnidade StrToUnidade(bool& ok, std::string_view s) { return StrToTabela<TUnidade>(ok, s, kUnidade); }

std::string TipoLancamentoToStr(TTipoLancamento t) { return TabelaToStr(t, kTipoLancamento); }
TTipoLancamento StrToTipoLancamento(bool& ok, std::string_view s) {
  return StrToTabela<TTipoLancamento>(ok, s, kTipoLancamento);
}

std::string LocalPrestacaoToStr(TLocalPrestacao t) { return TabelaToStr(t, kLocalPrestacao); }
TLocalPrestacao StrToLocalPrestacao(bool& ok, std::string_view s) {
  return StrToTabela<TLocalPrestacao>(ok, s, kLocalPrestacao);
}

// Without an ok flag, a miss can't be ignored: "3" raises EVexaException, and the type name passed
// below goes into its message.
TLogradouroLocalPrestacaoServico StrToLogradouroLocalPrestacaoServico(std::string_view s) {
  return StrToEnumeradoArray<TLogradouroLocalPrestacaoServico>(s, TLogradouroLocalPrestacaoServicoArrayStrings,
                                                               "TLogradouroLocalPrestacaoServico");
}

}  // namespace vexa
