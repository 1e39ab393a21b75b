/*
 * Checks that the NFS-e enumerations convert to their codes or display texts and back.
 * Compile-time assertions fix sizes and ordinals, then the tests hand lists of codes in ordinal
 * order to one of three checkers. One is for conversions that ignore letter case and report a miss
 * through an ok flag, one for exact conversions that raise, and one for codes that depend on the
 * layout version. The checkers cast list positions to enumeration values, so the order of a list
 * is as binding as its contents.
 */
#include "VexaNFSeXConversao.hpp"

#include "VexaBase.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// Codes by ordinal; std::nullopt marks a member without a row.
using Codigos = std::vector<std::optional<std::string>>;

// Splits at whitespace, so it can never yield an empty code; lists that need one add "" afterwards
// with insert or push_back.
Codigos Palavras(const std::string& texto) {
  Codigos r;
  std::istringstream in(texto);
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

// Enumerations are one byte; compare them as numbers so failures print readably.
template <class E>
int Ord(E v) {
  return static_cast<int>(v);
}
template <class E>
int Ord(std::optional<E> v) {
  // No value becomes -1, which cannot be confused with the first member, whose ordinal is 0.
  return v ? static_cast<int>(*v) : -1;
}

// Swaps ASCII letters only, so "e101101" becomes "E101101" while digits and the bytes of accented
// letters stay as they are. For a code made of digits alone the swapped text equals the original.
std::string TrocaCaixa(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Table style: every member converts to its code and back (letter case ignored),
// a byte past the last member has no text, and every miss gives the first member
// with ok false (and no value through TryStrTo).
template <class E>
void VerificaTabela(const char* nome, std::string (*toStr)(E), E (*strTo)(bool&, std::string_view),
                    const Codigos& codigos, const std::vector<std::string>& faltas) {
  SCOPED_TRACE(nome);
  for (size_t i = 0; i < codigos.size(); ++i) {
    // The list position is the ordinal, so a code put in the wrong place fails even if the set of
    // codes is right.
    const E valor = static_cast<E>(i);
    SCOPED_TRACE("ordinal " + std::to_string(i));
    // Either direction may be null for an enumeration that converts one way only. With a null
    // strTo the list of misses must be empty, because the loop over misses calls strTo without a
    // check.
    if (toStr) {
      // A member without a row and a member whose code is "" both write empty text. They differ in
      // reading: "" must read back to its member with ok true, while std::nullopt is not read back
      // at all.
      EXPECT_EQ(toStr(valor), codigos[i].value_or(""));
    }
    if (strTo && codigos[i]) {
      bool ok = false;
      EXPECT_EQ(Ord(strTo(ok, *codigos[i])), Ord(valor));
      EXPECT_TRUE(ok);
      // Reset so that the second call has to set the flag itself and cannot pass on the first
      // call's result.
      ok = false;
      EXPECT_EQ(Ord(strTo(ok, TrocaCaixa(*codigos[i]))), Ord(valor));
      EXPECT_TRUE(ok);
      EXPECT_EQ(Ord(TryStrTo(strTo, *codigos[i])), Ord(valor));
    }
  }
  if (toStr) {
    // Asks for the ordinal just after the list, for example 3 for the three codes of TStatusNFSe.
    // A new member with a code therefore fails here until the list is extended.
    EXPECT_EQ(toStr(static_cast<E>(codigos.size())), "");
  }
  for (const std::string& falta : faltas) {
    SCOPED_TRACE("miss [" + falta + "]");
    // Starts true so that the miss has to clear it. The returned value alone proves nothing, since
    // ordinal 0 is also what a valid first code gives.
    bool ok = true;
    EXPECT_EQ(Ord(strTo(ok, falta)), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Ord(TryStrTo(strTo, falta)), -1);
  }
}

// Array style: exact match both ways; a miss raises with the type's message.
template <class E>
void VerificaArray(const char* nome, std::string (*toStr)(E), E (*strTo)(std::string_view), const Codigos& codigos,
                   const std::vector<std::string>& faltas) {
  // Unlike in the table checker, the name is part of the expected exception message, so it must be
  // spelled exactly as the conversion reports it.
  SCOPED_TRACE(nome);
  for (size_t i = 0; i < codigos.size(); ++i) {
    const E valor = static_cast<E>(i);
    if (toStr) {
      // Dereferenced without a check, so these lists must not contain std::nullopt; a member with
      // an empty code is given as "".
      EXPECT_EQ(toStr(valor), *codigos[i]);
    }
    EXPECT_EQ(Ord(strTo(*codigos[i])), Ord(valor));
  }
  if (toStr) {
    EXPECT_EQ(toStr(static_cast<E>(codigos.size())), "");
  }
  for (const std::string& falta : faltas) {
    try {
      (void)strTo(falta);
      // Reached only when the conversion returned normally, which would otherwise let the missing
      // exception go unnoticed.
      ADD_FAILURE() << "no exception for [" << falta << "]";
    } catch (const EVexaException& e) {
      // For TindDest and the text "2" the expected message is "Valor string inválido para
      // TindDest: 2".
      EXPECT_EQ(std::string(e.what()), std::string("Valor string inválido para ") + nome + ": " + falta);
    }
  }
}

}  // namespace

// Every enumeration is one byte, and the stored orders stay put.
static_assert(sizeof(TMetodo) == 1 && sizeof(TnfseNaturezaOperacao) == 1 && sizeof(TtpEvento) == 1);
static_assert(sizeof(TnfseRegimeEspecialTributacao) == 1 && sizeof(TmecAFComexT) == 1);
// Inserting or moving a member shifts the ordinals after it and stops the build here, before the
// position-based lists below report confusing mismatches. For example, tmObterDANFSE at 25 matches
// the last of the 26 texts listed for TMetodo.
static_assert(tmObterDANFSE == 25 && meTeste == 4 && stNFSEObterDANFSE == 18);
static_assert(lnfsPadraoNacionalv1 == 1 && taNaoAssinar == 2 && fdJson == 3);
static_assert(filsNaoSeAplica == 4 && tfaTxt == 2 && tpFiorilli == 2 && txmlEspelho == 2);
static_assert(trNone == 3 && srCancelado == 1 && sLoteImportado == 7 && loProprio == 1);
static_assert(noNenhum == 102 && exiISSFixo == 7 && retExigibSuspensaAdm == 23 && snNao == 1);
static_assert(snoNenhum == 2 && cpPIX == 7 && dpValor == 2 && tdEquipamento == 8);
static_assert(stRetencao == 0 && stDevidoForaMunicipioNaoRetido == 5 && rtNenhum == 3);
static_assert(ttRetidonoMun == 10 && ttMEI == 8 && tsTibutadaNoTomador == 1 && tsOutroMunicipio == 6);
static_assert(tpPJforaPais == 4 && llpPrestador == 1 && teContigenciaNFSe == 1);
static_assert(teNenhum == 16 && matsZPE == 26 && pmBeneficios == 5 && trrr99 == 4 && tcOutro == 3);
// Codes of the official tables added after the earlier members.
static_assert(cst210 == 19 && togFornecimentoRecebimentoConcomitantes == 5 && ifNenhum == 2 && trpcNenhum == 2);
// These ordinals are not the codes: cst99 is member 33 because the code list has gaps, and
// trpcPisCsllRetidos is member 10 but has the code "9".
static_assert(trpcPisCsllRetidos == 10 && cst99 == 33 && vpDesconhecido == 7 && drProfissionalParceiro == 9);

// The methods and sending modes have display texts only, so their reading function is null and
// their miss lists are empty.
TEST(NFSeXConversao, OperacoesStatusEConsultas) {
  VerificaTabela<TMetodo>(
      "TMetodo", MetodoToStr, nullptr,
      {"Recepcionar Lote Assíncrono", "Consultar a Situacao", "Consultar o Lote de Rps", "Consultar NFSe Por Rps",
       "Consultar NFSe", "Consultar NFSe Por Faixa", "Consultar NFSe Serviço Prestado",
       "Consultar NFSe Serviço Tomado", "Cancelar NFSe", "Gerar NFSe", "Gerar Lote de RPS",
       "Recepcionar Lote Síncrono", "Substituir NFSe", "Abrir Sessão", "Fechar Sessão", "Teste", "Todos",
       "Gerar Token", "Enviar Evento", "Consultar Evento", "Consultar DFe", "Consultar Parâmetros",
       "Consultar Sequencia de Rps", "Consultar Link da NFSe", "Consultar NFSe Por Chave", "Obter DANFSE"},
      {});
  VerificaTabela<TmodoEnvio>(
      "TmodoEnvio", ModoEnvioToStr, nullptr,
      {"Automatico", "Enviar Lote Assíncrono", "Enviar Lote Síncrono", "Gerar NFSe", "Teste de Envio de Lote"}, {});
  // The text is matched whole, neither trimmed nor read as a number, so " 1" and "01" miss
  // although "1" is valid.
  VerificaTabela<TStatusNFSe>("TStatusNFSe", StatusNFSeToStr, StrToStatusNFSe, Palavras("1 2 3"),
                              {"4", "0", "", " 1", "01"});
  VerificaTabela<TtpConsulta>("TtpConsulta", tpConsultaToStr, StrTotpConsulta, Palavras("1 2 3 4 5 6 7"),
                              {"0", "8", ""});
  VerificaTabela<TtpPeriodo>("TtpPeriodo", nullptr, StrTotpPeriodo, Palavras("1 2"), {"", "02", "3"});
  VerificaTabela<TtpRetorno>("TtpRetorno", nullptr, StrTotpRetorno, Palavras("XML PDF"), {" PDF", "PDF ", "HTML"});

  // One flag is reused on purpose: a miss clears it and the next hit must set it again.
  bool ok = true;
  EXPECT_EQ(StrToStatusNFSe(ok, "4"), snNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToStatusNFSe(ok, "2"), snCancelado);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrTotpRetorno(ok, "Pdf"), trPDF);
  EXPECT_TRUE(ok);
  EXPECT_EQ(MetodoToStr(tmConsultarSituacao), "Consultar a Situacao");
  EXPECT_EQ(ModoEnvioToStr(meUnitario), "Gerar NFSe");
  // Two enumerations share the text "Gerar NFSe", so changing it in one table means changing it in
  // the other.
  EXPECT_EQ(ModoEnvioToStr(meUnitario), MetodoToStr(tmGerar));
}

TEST(NFSeXConversao, RpsETributacaoMunicipal) {
  // The nature-of-operation code is the number in the member's name; noNenhum has none.
  Codigos natureza = Palavras(
      "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 17 18 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 "
      "71 72 78 79 81 91 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119 121 200 201 "
      "300 301 400 501 511 512 515 521 522 539 541 549 551 601 611 612 613 615 616 621 622 701 711 712 901 902 911 "
      "912 921 931 951 952 971 981 991");
  // Guards the list itself before the next step: the entry added below must land on ordinal 102,
  // which is noNenhum. The space at the end of each literal matters, because without it "70" and
  // "71" would join into "7071".
  ASSERT_EQ(natureza.size(), 102u);
  // Not "" but no row at all: noNenhum writes empty text, yet reading "" is a miss, as the list of
  // misses demands.
  natureza.push_back(std::nullopt);
  VerificaTabela<TnfseNaturezaOperacao>("TnfseNaturezaOperacao", NaturezaOperacaoToStr, StrToNaturezaOperacao,
                                        natureza, {"16", "01", "", " 501", "501 ", "992"});
  VerificaTabela<TTipoEmissao>("TTipoEmissao", TipoEmissaoToStr, StrToTipoEmissao, Palavras("N C"), {"", "X"});
  VerificaTabela<TEmpreitadaGlobal>("TEmpreitadaGlobal", EmpreitadaGlobalToStr, StrToEmpreitadaGlobal,
                                    Palavras("1 2"), {"3", "0", ""});
  VerificaTabela<TnfseFrete>("TnfseFrete", TipoFreteToStr, StrToTipoFrete, Palavras("0 1"), {"2", ""});
  VerificaTabela<TnfseCanhoto>("TnfseCanhoto", CanhotoToStr, StrToCanhoto, Palavras("0 1 2"), {"3", ""});
  Codigos regRec = Palavras("00 02 03 04 07 08 09 11 12");
  // The empty code belongs to the first member and moves the others up by one, so "00" is ordinal
  // 1 and "02" is ordinal 2. Reading "" is then a hit, while a single space remains a miss.
  regRec.insert(regRec.begin(), "");
  VerificaTabela<TRegRec>("TRegRec", RegRecToStr, StrToRegRec, regRec, {"1", "01", "05", "06", "10", " "});
  Codigos frmRec = Palavras("00 01 03 04 05 06 07");
  frmRec.insert(frmRec.begin(), "");
  VerificaTabela<TFrmRec>("TFrmRec", FrmRecToStr, StrToFrmRec, frmRec, {"02", "1", "08"});
  VerificaTabela<TOperacao>("TOperacao", OperacaoToStr, StrToOperacao, Palavras("A B C D J"), {"E", "", "AB"});
  VerificaTabela<TUnidade>("TUnidade", UnidadeToStr, StrToUnidade, Palavras("1 2 3 4 5 6 7"), {"0", "8", ""});
  VerificaTabela<TTipoLancamento>("TTipoLancamento", TipoLancamentoToStr, StrToTipoLancamento,
                                  Palavras("N T P R C"), {"", "S"});
  VerificaTabela<TLocalPrestacao>("TLocalPrestacao", LocalPrestacaoToStr, StrToLocalPrestacao, Palavras("1 2"),
                                  {"0", ""});
  VerificaArray<TLogradouroLocalPrestacaoServico>("TLogradouroLocalPrestacaoServico", nullptr,
                                                  StrToLogradouroLocalPrestacaoServico, Palavras("1 2"),
                                                  {"", "3", "1 ", "01"});

  // The lists above work by position alone; these checks tie some codes to member names, so a swap
  // of two names would show.
  bool ok = false;
  EXPECT_EQ(NaturezaOperacaoToStr(noNenhum), "");
  EXPECT_EQ(StrToRegRec(ok, ""), regNenhum);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToFrmRec(ok, "07"), frmFixoMensal);
  EXPECT_EQ(StrToUnidade(ok, "5"), tuUnidadeMigrada5);
  EXPECT_EQ(StrToTipoEmissao(ok, "c"), teContigenciaNFSe);
  EXPECT_TRUE(ok);
}

// The codes of one layout version: ordinal i has Codigos[i] ("" for none in that
// version, which no code reads back to); each code reads back to the first ordinal
// that has it; Faltas are codes the version does not have.
template <class E>
void VerificaVersao(const char* nome, TVersaoNFSe Versao, std::string (*toStr)(E, TVersaoNFSe),
                    E (*strTo)(bool&, std::string_view, TVersaoNFSe), const std::vector<std::string>& codigos,
                    const std::vector<std::string>& faltas) {
  SCOPED_TRACE(std::string(nome) + " " + VersaoNFSeToStr(Versao));
  for (size_t i = 0; i < codigos.size(); ++i) {
    SCOPED_TRACE("ordinal " + std::to_string(i));
    EXPECT_EQ(toStr(static_cast<E>(i), Versao), codigos[i]);
    // Empty means the version has no code for this member, so there is nothing to read back.
    if (codigos[i].empty()) continue;
    bool ok = false;
    // Two members may share a code in one version, and reading then gives the earlier one. In
    // version 1.00 of tpBM, "2" stands at ordinals 1 and 2 and reads back as 1, so ordinal 2 does
    // not survive a round trip.
    const size_t primeiro = static_cast<size_t>(std::find(codigos.begin(), codigos.end(), codigos[i]) - codigos.begin());
    EXPECT_EQ(Ord(strTo(ok, codigos[i], Versao)), static_cast<int>(primeiro));
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(toStr(static_cast<E>(codigos.size()), Versao), "");
  for (const std::string& falta : faltas) {
    SCOPED_TRACE("miss [" + falta + "]");
    bool ok = true;
    EXPECT_EQ(Ord(strTo(ok, falta, Versao)), 0);
    EXPECT_FALSE(ok);
  }
}

// The DPS codes whose meaning moved between the official schemas of 1.00 and 1.01: each
// version has its own table; the model's value is the meaning.
TEST(NFSeXConversao, CodigosDeCadaVersaoDoLeiauteNacional) {
  // tributável, imunidade, exportação, não incidência
  // tributável, imunidade, exportação, não incidência, not stated
  VerificaVersao<TtribISSQN>("tribISSQN", ve100, tribISSQNToStr, StrTotribISSQN, {"1", "4", "2", "3", ""},
                             {"5", "", "01"});
  // The code "2" reads as ordinal 2 (exportação) in 1.00 but as ordinal 1 (imunidade) in 1.01.
  // Passing the wrong version thus gives a valid but different meaning with ok still true.
  VerificaVersao<TtribISSQN>("tribISSQN", ve101, tribISSQNToStr, StrTotribISSQN, {"1", "2", "3", "4", ""}, {"5", ""});
  // isenção, redução da BC em %, em R$, alíquota diferenciada, not stated
  VerificaVersao<TtpBM>("tpBM", ve100, tpBMToStr, StrTotpBM, {"3", "2", "2", "1", ""}, {"4", ""});
  // Differentiated rate, ordinal 3, is written "1" in 1.00 and "4" in 1.01, where "1" means
  // exemption instead.
  VerificaVersao<TtpBM>("tpBM", ve101, tpBMToStr, StrTotpBM, {"1", "2", "3", "4", ""}, {"5", ""});
  // desconhecido, transfronteiriço, consumo no Brasil, movimento temporário, consumo no
  // exterior, presença comercial no exterior
  VerificaVersao<TmdPrestacao>("mdPrestacao", ve100, mdPrestacaoToStr, StrTomdPrestacao, {"0", "1", "2", "4", "", "3"},
                               {"5", ""});
  // Each version lacks one member: ordinal 4 has no code in 1.00 and ordinal 5 none in 1.01, and
  // writing it gives empty text. The code "3" reads as ordinal 5 in 1.00 and as ordinal 3 in 1.01.
  VerificaVersao<TmdPrestacao>("mdPrestacao", ve101, mdPrestacaoToStr, StrTomdPrestacao, {"0", "1", "2", "3", "4", ""},
                               {"5", ""});
}

TEST(NFSeXConversao, PadraoNacionalEIBSCBS) {
  VerificaTabela<TtpEmit>("TtpEmit", tpEmitToStr, StrTotpEmit, Palavras("1 2 3"), {"0", "4", ""});
  // The last value of several tables, not stated, has the empty code.
  Codigos motivos = Palavras("01 02 03 04 05 99");
  // Appended after "99", which has ordinal 5, so the empty code takes ordinal 6 and reading ""
  // succeeds.
  motivos.push_back("");
  VerificaTabela<TcMotivo>("TcMotivo", cMotivoToStr, StrTocMotivo, motivos, {"1", "06", "9"});
  VerificaTabela<TOptanteSN>("TOptanteSN", OptanteSNToStr, StrToOptanteSN, {"1", "2", "3", ""}, {"0", "4"});
  // The same members as above with their display texts, so the member with code "2" shows as
  // "MEI".
  VerificaTabela<TOptanteSN>("TOptanteSN display", OptanteSNToDesc, nullptr, {"Não", "MEI", "ME/EPP", ""}, {});
  // The last value, not stated, has the empty code.
  VerificaTabela<TRegimeApuracaoSN>("TRegimeApuracaoSN", RegimeApuracaoSNToStr, StrToRegimeApuracaoSN,
                                    {"1", "2", "3", ""}, {"0", "4"});
  VerificaTabela<TNaoNIF>("TNaoNIF", NaoNIFToStr, StrToNaoNIF, Palavras("0 1 2"), {"3", ""});
  // 5: the meaning only version 1.00 has (its code 3), outside every version's codes.
  VerificaTabela<TmdPrestacao>("TmdPrestacao", mdPrestacaoToStr, StrTomdPrestacao, Palavras("0 1 2 3 4 5"),
                               {"6", "00", ""});
  // The code "9" sits at ordinal 7 and "7" is a miss, so casting the number to the enumeration
  // would be wrong.
  VerificaTabela<TvincPrest>("TvincPrest", vincPrestToStr, StrTovincPrest, Palavras("0 1 2 3 4 5 6 9"), {"7", ""});
  VerificaTabela<TmecAFComexP>("TmecAFComexP", mecAFComexPToStr, StrTomecAFComexP,
                               Palavras("00 01 02 03 04 05 06 07 08"), {"09", "1", ""});
  VerificaTabela<TmecAFComexT>(
      "TmecAFComexT", mecAFComexTToStr, StrTomecAFComexT,
      Palavras("00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26"),
      {"27", "0", ""});
  VerificaTabela<TMovTempBens>("TMovTempBens", MovTempBensToStr, StrToMovTempBens, Palavras("0 1 2 3"),
                               {"4", ""});
  Codigos categorias = Palavras("1 2 3 4 5");
  categorias.push_back("");
  VerificaTabela<Tcateg>("Tcateg", categToStr, StrTocateg, categorias, {"0", "6"});
  Codigos objetos = Palavras("1 2 3 4 5 6");
  objetos.push_back("");
  VerificaTabela<Tobjeto>("Tobjeto", objetoToStr, StrToobjeto, objetos, {"0", "7"});
  VerificaTabela<TcategVeic>("TcategVeic", categVeicToStr, StrTocategVeic,
                             Palavras("00 01 02 03 04 05 06 07 08 09 10"), {"11", "1", ""});
  VerificaTabela<Trodagem>("Trodagem", rodagemToStr, StrTorodagem, {"1", "2", ""}, {"0"});
  // The order is that of the members, not of the numbers: "99" is ordinal 8 and "9" is ordinal 9.
  Codigos deducoes = Palavras("1 2 3 4 5 6 7 8 99 9");
  deducoes.push_back("");
  VerificaTabela<TtpDedRed>("TtpDedRed", tpDedRedToStr, StrTotpDedRed, deducoes, {"10", "0"});
  // Without a version the codes are those of 1.01. Here "" reads as the last member with ok true,
  // whereas the versioned reading above treats "" as a miss.
  VerificaTabela<TtribISSQN>("TtribISSQN", tribISSQNToStr, StrTotribISSQN, {"1", "2", "3", "4", ""}, {"5", "0"});
  // The empty code comes first, so "0" is ordinal 1 and is a real value, distinct from nothing
  // stated.
  Codigos imunidade = Palavras("0 1 2 3 4 5");
  imunidade.insert(imunidade.begin(), "");
  VerificaTabela<TtpImunidade>("TtpImunidade", tpImunidadeToStr, StrTotpImunidade, imunidade, {"6", " "});
  VerificaTabela<TtpRetISSQN>("TtpRetISSQN", tpRetISSQNToStr, StrTotpRetISSQN, {"1", "2", "3", ""}, {"0", "4"});
  // Only writing is checked without a version; reading is covered per version in the test above.
  VerificaTabela<TtpBM>("TtpBM", tpBMToStr, nullptr, {"1", "2", "3", "4", ""}, {});
  VerificaTabela<TtpSusp>("TtpSusp", tpSuspToStr, StrTotpSusp, {"", "1", "2"}, {"0", "3"});
  VerificaTabela<TCST>("TCST", CSTToStr, StrToCST,
                       Palavras("00 01 02 03 04 05 06 07 08 09 49 50 51 52 53 54 55 56 60 61 62 63 64 65 66 67 70 "
                                "71 72 73 74 75 98 99"),
                       {"0", "10", "48", "57", "68", "76", "97", ""});
  // The empty code stands in the middle, at ordinal 2, and "0" follows it at ordinal 3.
  VerificaTabela<TtpRetPisCofins>("TtpRetPisCofins", tpRetPisCofinsToStr, StrTotpRetPisCofins,
                                  {"1", "2", "", "0", "3", "4", "5", "6", "7", "8", "9"}, {"10", "A"});
  VerificaTabela<TindTotTrib>("TindTotTrib", indTotTribToStr, StrToindTotTrib, Palavras("0 1"), {"2", ""});
  VerificaTabela<TambGer>("TambGer", ambGerToStr, StrToambGer, Palavras("1 2"), {"0", ""});
  VerificaTabela<TtpEmis>("TtpEmis", tpEmisToStr, StrTotpEmis, Palavras("1 2"), {"0", ""});
  VerificaTabela<TprocEmi>("TprocEmi", procEmisToStr, StrToprocEmis, Palavras("1 2 3"), {"0", ""});
  // The leading letter is part of the code: "305103" is a miss, while "E305103" is accepted
  // because letter case is ignored.
  Codigos eventos = Palavras(
      "e101101 e105102 e101103 e105104 e105105 e202201 e203202 e204203 e205204 e202205 e203206 e204207 e205208 "
      "e305101 e305102 e305103");
  // The 16 codes fill ordinals 0 to 15, which puts this entry without a row on teNenhum at 16.
  eventos.push_back(std::nullopt);
  VerificaTabela<TtpEvento>("TtpEvento", tpEventoToStr, StrTotpEvento, eventos, {"305103", "", "e101102"});
  VerificaTabela<TtpEvento>(
      "TtpEvento display", tpEventoToDesc, nullptr,
      {"Cancelamento de NFS-e", "Cancelamento de NFS-e por Substituicao",
       "Solicitacao de Analise Fiscal para Cancelamento de NFS-e",
       "Cancelamento de NFS-e Deferido por Análise Fiscal", "Cancelamento de NFS-e Indeferido por Análise Fiscal",
       "Confirmação do Prestador", "Confirmação do Tomador", "Confirmação do Intermediário", "Confirmação Tácita",
       "Rejeição do Prestador", "Rejeição do Tomador", "Rejeição do Intermediário", "Anulação da Rejeição",
       "Cancelamento de NFS-e por Ofício", "Bloqueio de NFS-e por Ofício", "Desbloqueio de NFS-e por Ofício",
       std::nullopt},
      {});
  VerificaTabela<TParamMunic>("TParamMunic", ParamMunicToStr, nullptr,
                              Palavras("Aliquota HistoricoAliquota Convenio RegimesEspeciais Retencoes Beneficios"),
                              {});

  Codigos motivoEmisTI = Palavras("1 2 3 4");
  // These exact conversions raise on a miss, so the empty code has to be listed here for "" to be
  // read as ordinal 0 without an exception.
  motivoEmisTI.insert(motivoEmisTI.begin(), "");
  VerificaArray<TcMotivoEmisTI>("TcMotivoEmisTI", cMotivoEmisTIToStr, StrTocMotivoEmisTI, motivoEmisTI,
                                {"0", "5", " 1"});
  VerificaArray<TfinNFSe>("TfinNFSe", finNFSeToStr, StrTofinNFSe, Palavras("0"), {"", "1", "00"});
  // Ordinal and code run opposite ways: the first member has "1" and the second "0". A cast from
  // the number would swap the two meanings.
  VerificaArray<TindFinal>("TindFinal", indFinalToStr, StrToindFinal, {"1", "0", ""}, {"2", " "});
  VerificaArray<TindDest>("TindDest", indDestToStr, StrToindDest, Palavras("0 1"), {"", "2"});
  // The last value, not stated, has the empty code.
  VerificaArray<TtipoChaveDFe>("TtipoChaveDFe", tipoChaveDFeToStr, StrTotipoChaveDFe, {"1", "2", "3", "9", ""},
                               {"4", "1 "});
  VerificaArray<TtpReeRepRes>("TtpReeRepRes", tpReeRepResToStr, StrTotpReeRepRes, {"01", "02", "03", "04", "99", ""},
                              {"1", "05", "9"});

  bool ok = false;
  EXPECT_EQ(StrTotpEvento(ok, "E305103"), teDesbloqueioPorOficio);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrTotpImunidade(ok, "0"), timImunidade);
  // An empty text is a hit that gives the member at ordinal 2, not the first member that a miss
  // would give.
  EXPECT_EQ(StrTotpRetPisCofins(ok, ""), trpcNenhum);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToindFinal("0"), ifNao);
  EXPECT_EQ(tpEventoToDesc(teConfirmacaoTacita), "Confirmação Tácita");
}

TEST(NFSeXConversao, NivelDFeReexportado) {
  // The fiscal-document level codes are reachable through this unit as well.
  EXPECT_EQ(StrToCSTIBSCBS(""), cstNenhum);
  EXPECT_EQ(CSTIBSCBSToStr(cst010), "010");
  // The two lookups treat unusual input differently: an empty CST is a valid value, while an
  // unknown presumed-credit code raises instead of giving a default.
  EXPECT_THROW((void)StrTocCredPres("1"), EVexaException);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
