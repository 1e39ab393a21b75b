/*
 * Checks document numbers and their printed forms by feeding literal inputs to the vexa validators
 * and comparing exact Portuguese messages, in which an empty message means the document is valid.
 * The first tests go through the one-call functions and the bare digit calculator. The next ones
 * drive a TVexaValidador object: its options are set, SetDocumento stores a text, Validar or
 * Formatar runs, and message, digit and cleaned document are read back. State registrations get
 * their own helper, since each state has its own layout, and the last tests cover the formatting
 * functions. Accents, blanks and punctuation in the expected texts count, because the comparisons
 * are literal.
 */
#include "VexaValidador.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "TestSupport.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// One row for ValidarDocumento. The pointers refer to string literals, so rows can be copied
// freely without owning any text.
struct CasoDoc {
  TVexaValTipoDocto tipo;
  const char* documento;
  // Second input that some kinds need. In the rows of this table type it is the UF a CEP has to
  // belong to, and "" means that no UF is tested.
  const char* complemento;
  const char* mensagem;  // "" = valid
};

// Runs the rows with EXPECT rather than ASSERT, so one failing row does not hide those after it.
// The kind is streamed as an int, and both inputs are quoted so that leading and trailing blanks
// show up in the failure text.
void ConferirCasos(const std::vector<CasoDoc>& casos) {
  for (const auto& c : casos)
    EXPECT_EQ(ValidarDocumento(c.tipo, c.documento, c.complemento), c.mensagem)
        << "kind " << int(c.tipo) << " '" << c.documento << "' / '" << c.complemento << "'";
}

}  // namespace

// Pins which message wins for each sort of bad input. For CPF, outer blanks and the characters of
// "./-" are dropped first, which is why "..." counts as empty, while inner blanks stay and lead to
// the length message. Repeated digits give "CPF inválido !", and a wrong check digit gives "CPF
// inválido." with a full stop. Two rows break the pair 25 one digit at a time: 24 has the second
// digit wrong, 15 the first.
TEST(Validador, CpfAndCnpjMessages) {
  struct Caso {
    const char* doc;
    const char* msg;
  };
  // The vector is a temporary, but the range-for binds it for the whole loop, so the reference c
  // stays valid in the body.
  for (const Caso& c : std::vector<Caso>{
           {"52998224725", ""},
           {"529.982.247-25", ""},
           {"  529.982.247-25 ", ""},
           {"", "CPF não pode ser vazio."},
           {"...", "CPF não pode ser vazio."},
           {"11111111111", "CPF inválido !"},
           {"00000000000", "CPF inválido !"},
           {"52998224724", "CPF inválido."},
           {"52998224715", "CPF inválido."},
           {"529 982 247 25", "CPF deve ter 11 dígitos. (Apenas números)"},
           {"5299822472", "CPF deve ter 11 dígitos. (Apenas números)"},
           {"529982247255", "CPF deve ter 11 dígitos. (Apenas números)"},
           {"5299822472A", "CPF deve ter 11 dígitos. (Apenas números)"},
       })
    EXPECT_EQ(ValidarCPF(c.doc), c.msg) << c.doc;

  // CNPJ accepts letters in either case in its first twelve places. For 12ABC34501DE the weighted
  // sum is 5+8+51+36+171+24+28+30+0+4+60+42 = 459, remainder 8 modulo 11, so the first digit is 11
  // - 8 = 3. Adding that 3 and weighting again gives 424, remainder 6, and the second digit 5.
  // Unlike CPF, a number of equal digits gets the same text as a wrong check digit.
  for (const Caso& c : std::vector<Caso>{
           {"11222333000181", ""},
           {"11.222.333/0001-81", ""},
           {"12ABC34501DE35", ""},  // alphanumeric: 'A' weighs 17 ... 'Z' 42
           {"12.abc.345/01de-35", ""},
           {"", "CNPJ não pode ser vazio."},
           {"   ", "CNPJ não pode ser vazio."},
           {"00000000000000", "CNPJ inválido."},
           {"11222333000182", "CNPJ inválido."},
           {"12ABC34501DE36", "CNPJ inválido."},
           {"12ABC34501DE3A", "CNPJ inválido."},  // a letter among the check digits never passes
           {"1122233300018", "CNPJ deve ter 14 dígitos. (Apenas números)"},
           {"11222333 00018", "CNPJ deve ter 14 dígitos. (Apenas números)"},
           {"1122233300018Ç", "CNPJ deve ter 14 dígitos. (Apenas números)"},
       })
    EXPECT_EQ(ValidarCNPJ(c.doc), c.msg) << c.doc;
}

// Exercises TVexaCalcDigito on its own. One object is reused throughout, so weights and formula
// set in one step carry over to the next, and the steps cannot be reordered freely. The results
// are read after Calcular has run on the current Documento.
TEST(Validador, CalculatorWeightsAndFormulas) {
  TVexaCalcDigito m;
  EXPECT_EQ(m.MultiplicadorInicial, 2);
  EXPECT_EQ(m.MultiplicadorFinal, 9);
  m.Documento = "112223330001";
  m.Calcular();
  // Weights run from the rightmost character leftwards, 2 up to 9, then start again at 2. The
  // terms add up to 102, 102 % 11 is 3, and the digit is 11 - 3 = 8.
  EXPECT_EQ(m.SomaDigitos(), 1 * 5 + 1 * 4 + 2 * 3 + 2 * 2 + 2 * 9 + 3 * 8 + 3 * 7 + 3 * 6 + 0 + 0 + 0 + 1 * 2);
  EXPECT_EQ(m.ModuloFinal(), m.SomaDigitos() % 11);
  EXPECT_EQ(m.DigitoFinal(), 8);

  // Letters are worth their code minus 48.
  m.Documento = "A";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 17 * 2);

  // A falling series always starts at the first weight.
  m.MultiplicadorInicial = 9;
  m.MultiplicadorFinal = 2;
  // 5 lies inside the range 9 to 2, yet it must have no effect on a falling series: the sum stays
  // 9 + 8 + 7 = 24.
  m.MultiplicadorAtual = 5;
  m.Documento = "111";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 9 + 8 + 7);

  // MultiplicadorAtual inside the range is the weight of the rightmost character.
  m.MultiplicadorInicial = 2;
  m.MultiplicadorFinal = 9;
  // From 8 the series goes 8, 9 and then wraps to 2 and 3, so four ones add up to 22. Starting at
  // the first weight would give 2+3+4+5 = 14.
  m.MultiplicadorAtual = 8;
  m.Documento = "1111";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 8 + 9 + 2 + 3);

  // frModulo10 folds products above 9 into the sum of their digits.
  m.CalculoPadrao();
  // The 8 set above has to be gone here, since the sums that follow rely on the rightmost
  // character having weight 2.
  EXPECT_EQ(m.MultiplicadorAtual, 0);
  m.FormulaDigito = frModulo10;
  m.Documento = "9";
  m.Calcular();
  // Without the folding the sum would stay 18 and the digit would be 10 - 8 = 2 instead of 10 - 9
  // = 1.
  EXPECT_EQ(m.SomaDigitos(), 9);  // 18 -> 1 + 8
  EXPECT_EQ(m.DigitoFinal(), 1);
  m.Documento = "";
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 0);  // 10 - 0 -> 0

  // Takes the remainder modulo 11 despite its name. The two inputs pick the edges: remainder 10
  // must give 1, and remainder 0 gives 11, which has no single digit and becomes 0.
  m.FormulaDigito = frModulo10PIS;
  m.Documento = "5";  // 10 % 11 = 10 -> 11 - 10 = 1
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 1);
  m.Documento = "";  // 11 - 0 = 11 -> 0
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 0);
}

// Covers the kinds that go through the generic entry point, with valid, wrong-digit, wrong-length
// and wrong-character rows. Small differences between kinds are deliberate parts of the
// expectation: UF accepts "sp" as the document, but a CEP complement has to be upper case, with
// outer blanks allowed. E-mail is the kind where outer blanks make the document invalid instead of
// being trimmed.
TEST(Validador, OtherKinds) {
  // Some rows by hand. Card 79927398714: weights 2, 1, 2, 1... from the left over the first ten
  // digits, products folded, give 5+9+9+2+5+3+9+8+5+1 = 56, so the digit is 4. CAEPF 123456789012:
  // the CNPJ-style digits are 30, and 30 + 12 = 42 needs no wrap. CNS 100000000060018: 1*15 + 6*5
  // = 45 leaves remainder 1, so 2 is added, 47 leaves 3, and the last digit is 11 - 3 = 8.
  ConferirCasos({
      // UF
      {docUF, "sp", "", ""},
      {docUF, "EX", "", ""},
      {docUF, "XX", "", "UF inválido: XX"},
      {docUF, "AC,AL", "", "UF inválido: AC,AL"},
      // cheque
      {docNumCheque, "1234560", "", ""},
      {docNumCheque, "0", "", ""},
      {docNumCheque, "1234561", "", "Número de Cheque inválido."},
      {docNumCheque, "12345A", "", "Digite apenas os números do Cheque"},
      // PIS
      {docPIS, "120.56412.54-5", "", ""},
      {docPIS, "12056412546", "", "PIS inválido."},
      {docPIS, "1205641254", "", "PIS deve ter 11 dígitos. (Apenas números)"},
      // CEP
      {docCEP, "01310-100", "", ""},
      {docCEP, "01310100", "SP", ""},
      {docCEP, "01310100", " SP ", ""},
      {docCEP, "70040010", "DF", ""},
      {docCEP, "73000000", "DF", ""},
      {docCEP, "72800000", "GO", ""},
      {docCEP, "76800000", "RO", ""},
      {docCEP, "70040010", "GO", "CEP inválido para GO !"},
      {docCEP, "78950000", "", "CEP inválido !"},
      {docCEP, "78950000", "MT", "CEP inválido para MT !"},
      {docCEP, "00999999", "", "CEP inválido !"},
      {docCEP, "01310100", "sp", "UF inválido: sp"},
      {docCEP, "0131010", "", "CEP deve ter 8 dígitos. (Apenas números)"},
      // payment card: weight 2 on the first character whatever the length
      {docCartaoCredito, "4111111111111111", "", ""},
      {docCartaoCredito, "79927398714", "", ""},
      {docCartaoCredito, "79927398713", "", "Numero do Cartão Inválido."},
      {docCartaoCredito, "4111 1111", "", "Cartão deve ter apenas Números"},
      // SUFRAMA
      {docSuframa, "100109101", "", ""},
      {docSuframa, "1001091019999", "", ""},  // characters after the ninth are not looked at
      {docSuframa, "100109102", "", "Número SUFRAMA inválido."},
      {docSuframa, "10010910", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
      // GTIN
      {docGTIN, "7891000315507", "", ""},
      {docGTIN, "96385074", "", ""},
      {docGTIN, "036000291452", "", ""},
      {docGTIN, "17891000315504", "", ""},
      {docGTIN, "7891000315508", "", "Código GTIN inválido."},
      {docGTIN, "78910003155", "", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
      {docGTIN, "78910003155O7", "", "Código GTIN inválido, o código GTIN deve conter somente números."},
      // RENAVAM
      {docRenavam, "63954572104", "", ""},
      {docRenavam, "63954572105", "", "RENAVAM inválido."},
      {docRenavam, "6395457210", "", "RENAVAM deve ter 11 dígitos. (Apenas números)"},
      // e-mail
      {docEmail, "fulano@exemplo.com.br", "", ""},
      {docEmail, " fulano@exemplo.com.br", "", "e-mail inválido!"},
      {docEmail, "fulano@exemplo.com.br ", "", "e-mail inválido!"},
      {docEmail, "a@b.com", "", "e-mail não pode conter menos do que 8 caracteres!"},
      {docEmail, "fulano@@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fu@lano@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fulano@exemplo..com", "", "e-mail inválido!"},
      {docEmail, "fulano.@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fulano@.exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fu.lano@exemplocom", "", "e-mail inválido!"},
      {docEmail, ".fulano@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fulano@exemplo.com.", "", "e-mail inválido!"},
      {docEmail, "fulanoexemplo.com", "", "e-mail inválido!"},
      {docEmail, "joão@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fulano(x)@exemplo.com", "", "e-mail inválido!"},
      {docEmail, "fulano@exem\u02DCplo.com", "", "e-mail inválido!"},
      // CNH
      {docCNH, "02628472085", "", ""},
      {docCNH, "12345678900", "", ""},
      {docCNH, "02628472086", "", "C.N.H. Inválida !!"},
      {docCNH, "22222222222", "", "C.N.H. não deve conter números repetidos !"},
      {docCNH, "2628472085", "", "C.N.H. deve ter 11 dígitos. (Apenas números)"},
      // GTIN prefix
      {docPrefixoGTIN, "7891000315507", "", ""},
      {docPrefixoGTIN, "96385074", "", ""},  // GTIN-8: prefix 963
      {docPrefixoGTIN, "036000291452", "", ""},
      {docPrefixoGTIN, "7891000315508", "", "Código GTIN inválido."},
      // CAEPF: the two CNPJ-style digits plus 12, modulo 100
      {docCAEPF, "123.456.789/012-42", "", ""},
      {docCAEPF, "10000000005207", "", ""},  // 95 + 12 - 100 = 07
      {docCAEPF, "10000000005295", "", "CAEPF inválido."},
      {docCAEPF, "00000000000000", "", "CAEPF inválido."},
      {docCAEPF, "1234567890124", "", "CAEPF deve ter 14 dígitos. (Apenas números)"},
      // plate
      {docPlacaMercosul, "ABC1D23", "", ""},
      {docPlacaMercosul, "abc-1234", "", ""},
      {docPlacaMercosul, "ABC 1234", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
      {docPlacaMercosul, "ABC12345", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
      // CNS
      {docCNS, "123456789010000", "", ""},
      {docCNS, "200000000000003", "", ""},
      {docCNS, "100000000060018", "", ""},  // remainder 1: "001" and an adjusted digit
      {docCNS, "700000000000005", "", ""},
      {docCNS, "898001160683400", "", ""},
      {docCNS, "123456789010001", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {docCNS, "700000000000004", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {docCNS, "323456789010000", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {docCNS, "023456789010000", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {docCNS, "12345678901000", "", "O número do Cartão Nacional do SUS deve ter 15 dígitos"},
  });
}

// Separates the prefix test from the check digit test. 3900000000000 has a correct check digit, as
// 3*1 + 9*3 = 30 needs 0 to reach a multiple of ten, so the prefix alone makes it fail.
TEST(Validador, GtinPrefixOutsideTable) {
  // 0200000000004: GTIN-13 with prefix 020 (restricted circulation, listed) is valid;
  // 3900000000000 has prefix 390, which no GS1 range holds.
  EXPECT_EQ(ValidarDocumento(docPrefixoGTIN, "0200000000004"), "");
  TVexaValidador v;
  v.TipoDocto = docPrefixoGTIN;
  // The dots are ignored when the prefix 390 is taken, but the message quotes the document as it
  // was set, dots included.
  v.SetDocumento("390.0000.000.000");
  ASSERT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "Prefixo \"390\" do GTIN \"390.0000.000.000\" informado inválido");
  EXPECT_EQ(v.DigitoCalculado(), "0");
}

// An empty document is reported before the kind is looked at closely: the value 200 is outside the
// enumeration and still gets a message with the fallback name "Documento". With text in the
// document, such a kind throws instead, as the test of options shows for 99.
TEST(Validador, NamesOfEmptyDocuments) {
  const std::pair<TVexaValTipoDocto, const char*> nomes[] = {
      {docCPF, "CPF"},
      {docCNPJ, "CNPJ"},
      {docUF, "UF"},
      {docInscEst, "Inscrição Estadual"},
      {docNumCheque, "Número de Cheque"},
      {docPIS, "PIS"},
      {docCEP, "CEP"},
      {docCartaoCredito, "Número de Cartão"},
      {docSuframa, "SUFRAMA"},
      {docGTIN, "GTIN"},
      {docRenavam, "Renavam"},
      {docEmail, "E-Mail"},
      {docCNH, "Carteira Nacional de Habilitação"},
      {docPrefixoGTIN, "Prefixo do Código GTIN"},
      {docCAEPF, "CAEPF"},
      {docPlacaMercosul, "Placa"},
      {docCNS, "Número Cartão Nacional do SUS"},
      {static_cast<TVexaValTipoDocto>(200), "Documento"},
  };
  for (const auto& [tipo, nome] : nomes) EXPECT_EQ(ValidarDocumento(tipo, " "), std::string(nome) + " não pode ser vazio.");
}

// Walks a single validator through its options, so each block inherits the flags, kind and
// document left by the one before. Moving a block means setting again what it relied on, for
// example ExibeDigitoCorreto, which stays true until the length-adjusting block turns it off.
TEST(Validador, OptionsEventsAndState) {
  TVexaValidador v;
  EXPECT_EQ(v.IgnorarChar, "./-");
  EXPECT_EQ(v.TipoDocto, docCPF);
  EXPECT_EQ(v.MsgErro(), "");

  // Setting a new document means "not validated yet"; the same value keeps the result.
  v.SetDocumento("52998224724");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  v.ExibeDigitoCorreto = true;
  EXPECT_FALSE(v.Validar());
  // The whole pair 25 is reported although only the last digit of ...24 is wrong.
  EXPECT_EQ(v.MsgErro(), "CPF inválido... Dígito calculado: 25");
  EXPECT_EQ(v.DigitoCalculado(), "25");
  // Same text as before, so message and digit survive. Only the different text set next clears the
  // digit and requires a new Validar.
  v.SetDocumento("52998224724");
  EXPECT_EQ(v.MsgErro(), "CPF inválido... Dígito calculado: 25");
  v.SetDocumento("52998224725");
  EXPECT_EQ(v.DigitoCalculado(), "");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "");

  // Suffixes of the other kinds.
  const std::pair<TVexaValTipoDocto, std::pair<const char*, const char*>> sufixos[] = {
      {docCNPJ, {"11222333000182", "CNPJ inválido... Digito calculado: 81"}},
      {docCNPJ, {"00000000000000", "CNPJ inválido."}},
      {docNumCheque, {"1234561", "Número de Cheque inválido... Dígito correto: 0"}},
      {docSuframa, {"100109102", "Número SUFRAMA inválido. Dígito calculado: 1"}},
      {docGTIN, {"7891000315508", "Código GTIN inválido. Dígito calculado: 7"}},
      {docCAEPF, {"10000000005295", "CAEPF inválido... Digito calculado: 07"}},
      {docCartaoCredito, {"79927398713", "Numero do Cartão Inválido... Dígito calculado: 4"}},
  };
  // ExibeDigitoCorreto is still on here. The suffix is worded differently per kind, including
  // "Digito" without an accent, and must match to the letter. The all-zero CNPJ gets no suffix,
  // because it is refused as a repeated number and not for its digits.
  for (const auto& [tipo, caso] : sufixos) {
    v.TipoDocto = tipo;
    v.SetDocumento(caso.first);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), caso.second);
  }

  // AjustarTamanho pads short documents and cuts long ones.
  v.TipoDocto = docCPF;
  v.ExibeDigitoCorreto = false;
  v.AjustarTamanho = true;
  v.SetDocumento("1234567890");  // 01234567890
  // The result is not asserted, because the point here is the padded text read back through
  // DoctoValidado.
  v.Validar();
  EXPECT_EQ(v.DoctoValidado(), "01234567890");
  // Twelve digits are cut on the right to 52998224725, which then passes. Cutting on the left
  // would leave 29982247259.
  v.SetDocumento("529982247259");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DoctoValidado(), "52998224725");
  v.AjustarTamanho = false;

  // PermiteVazio: blanks only are valid and raise no event.
  int eventos = 0;
  std::string ultimo;
  // The handler captures both locals by reference and stays attached until the end of the test, so
  // the count keeps growing across the blocks below.
  v.OnMsgErro = [&](const std::string& m) {
    ++eventos;
    ultimo = m;
  };
  v.PermiteVazio = true;
  v.SetDocumento("   ");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(eventos, 0);
  v.PermiteVazio = false;
  // The document is the same three blanks as before. Validar must read PermiteVazio again on this
  // call and not reuse its earlier success.
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(eventos, 1);
  EXPECT_EQ(ultimo, "CPF não pode ser vazio.");

  // RaiseExcept: event first, then the general exception with the message.
  v.RaiseExcept = true;
  // Validation now throws instead of returning false. A run that returns normally is caught by the
  // ADD_FAILURE inside the try block, which would otherwise pass unnoticed.
  v.SetDocumento("11111111111");
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const EVexaException&) {
    ADD_FAILURE() << "must be the general exception, not EVexaException";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "CPF inválido !");
  }
  // One event from the empty document plus one from this failure, which shows that the handler was
  // called even though Validar ended by throwing.
  EXPECT_EQ(eventos, 2);

  // The CEP rule stores its complement back trimmed.
  v.RaiseExcept = false;
  v.TipoDocto = docCEP;
  v.Complemento = " SP ";
  v.SetDocumento("01310100");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.Complemento, "SP");

  // A kind outside the enumeration throws whatever RaiseExcept says.
  v.RaiseExcept = false;
  // The document is still 01310100, and it has to be non-empty: an empty one would give the "não
  // pode ser vazio" message before the kind is examined.
  v.TipoDocto = static_cast<TVexaValTipoDocto>(99);
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Tipo de documento informado inválido!");
  }
}

// First checks what LimpaDocto removes and changes, then who owns the digit calculator and which
// of its fields the rules overwrite.
TEST(Validador, CleaningAndCalculatorHandOver) {
  TVexaValidador v;
  v.TipoDocto = docCNPJ;
  EXPECT_EQ(v.LimpaDocto(" 12.abc.345/01de-35 "), "12ABC34501DE35");
  EXPECT_EQ(v.LimpaDocto("aé ,b"), "Aé ,B");  // only ASCII letters change; blanks inside stay
  // Replaces the default "./-", so the dot now stays and the inner blank goes. The setting lasts
  // for the rest of the test, so the documents below are written without separators.
  v.IgnorarChar = " ";
  EXPECT_EQ(v.LimpaDocto("1.2 3"), "1.23");
  v.TipoDocto = docEmail;
  // The capital A survives because e-mail is not changed to upper case, unlike the CNPJ text
  // above.
  EXPECT_EQ(v.LimpaDocto(" A.b@c.d "), "A.b@c.d");

  // A calculator handed over is used by the rules; the replaced one comes back.
  v.TipoDocto = docCNS;
  auto nova = std::make_unique<TVexaCalcDigito>();
  // The raw pointer has to be taken before the move, after which nova is null. The validator then
  // owns the object, and antiga frees the replaced one at the end of the test.
  TVexaCalcDigito* p = nova.get();
  auto antiga = v.SetModulo(std::move(nova));
  ASSERT_NE(antiga, nullptr);
  EXPECT_EQ(&v.Modulo(), p);
  v.SetDocumento("700000000000005");
  EXPECT_TRUE(v.Validar());
  // Shows that the rule worked on the new object. For a CNS starting with 7 the whole number is
  // summed: 7*15 + 5*1 = 110, a multiple of 11, so it is valid.
  EXPECT_EQ(p->Documento, "700000000000005");
  // The CNS and CPF rules set their own weights but keep MultiplicadorAtual.
  p->MultiplicadorAtual = 7;
  // The outcome is ignored, as only the field checked next matters. The text must differ from the
  // previous one to start from a clean result.
  v.SetDocumento("700000000000004");
  v.Validar();
  EXPECT_EQ(p->MultiplicadorAtual, 7);
}

// Formatar picks the form from TipoDocto, and from Complemento for a state registration. It must
// work without Validar having run and must not run it, hence the message check in the loop.
// SUFRAMA, CNS and GTIN come back without separators, and e-mail is trimmed but keeps its case and
// dots.
TEST(Validador, FormatarByKind) {
  TVexaValidador v;
  const struct {
    TVexaValTipoDocto tipo;
    const char* doc;
    const char* comp;
    const char* esperado;
  } casos[] = {
      {docCPF, "52998224725", "", "529.982.247-25"},
      {docCNPJ, "12abc34501de35", "", "12.ABC.345/01DE-35"},
      {docInscEst, "0102190200165", "AC", "01.021.902/001-65"},
      {docNumCheque, "1234560", "", "123456-0"},
      {docPIS, "12056412545", "", "12.05641.254.5"},
      {docCEP, "01310-100", "", "01310-100"},
      {docSuframa, "100109101", "", "100109101"},
      {docCAEPF, "12345678901242", "", "123.456.789/012-42"},
      {docPlacaMercosul, "abc1d23", "", "ABC-1D23"},
      {docCNS, "123.456.789.010.000", "", "123456789010000"},
      {docGTIN, "7891000315507", "", "7891000315507"},
      {docEmail, " Fulano@Exemplo.com ", "", "Fulano@Exemplo.com"},
  };
  for (const auto& c : casos) {
    v.TipoDocto = c.tipo;
    v.Complemento = c.comp;
    v.SetDocumento(c.doc);
    EXPECT_EQ(v.Formatar(), c.esperado) << c.doc;
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  }
}

// ---------------------------------------------------------------------------
// State registration numbers

namespace {

// Validates one state registration with a fresh validator, so no state passes from call to call.
// The UF travels in Complemento. The result of Validar is dropped, since an empty message already
// means success. The optional outputs are filled after failures as well, which lets tests inspect
// the cut or padded text and the computed digit.
std::string ValidarIE(std::string_view ie, std::string_view uf, bool ajustar = false, bool exibe = false,
                      std::string* docto = nullptr, std::string* digito = nullptr) {
  TVexaValidador v;
  v.TipoDocto = docInscEst;
  v.Complemento = std::string(uf);
  v.AjustarTamanho = ajustar;
  v.ExibeDigitoCorreto = exibe;
  v.SetDocumento(ie);
  v.Validar();
  if (docto) *docto = v.DoctoValidado();
  if (digito) *digito = v.DigitoCalculado();
  return v.MsgErro();
}

}  // namespace

// Gives each layout one passing and one failing number. Not all failures concern the check digit:
// a character not allowed in its place is reported with the place and the permitted set, followed
// by a trailing blank that belongs to the message. Such a row would change its message if the
// digits were tested before the mask.
TEST(InscricaoEstadual, OneValidAndOneInvalidPerState) {
  const char* const dv = "Dígito verificador inválido.";
  const struct {
    const char* uf;
    const char* valida;
    const char* invalida;
    std::string mensagem;  // after "Insc.Estadual inválida para <UF> "
  } casos[] = {
      {"AC", "01.021.902/001-65", "0102190200161", dv},
      {"AC", "010000003", "010000004", dv},  // nine-digit layout
      {"AL", "241065550", "241065551", dv},
      {"AP", "030380340", "030380341", dv},
      {"AP", "030170011", "030170012", dv},  // middle range: 9 added, 11 gives 1
      {"AM", "04.293.368-4", "042933681", dv},
      {"BA", "41902653", "41902652", dv},  // eight digits: a leading zero is added
      {"BA", "612345685", "612345686", dv},  // modulus 11
      {"CE", "063873770", "063873771", dv},
      {"DF", "0732709900174", "0932709900174", "Dígito 2 deveria ser 7,8 "},
      {"ES", "082376123", "082376121", dv},
      {"GO", "103450599", "103450591", dv},
      {"GO", "101031051", "151031053", "Prefixo IE Inválido 10 ou 11 / 20 a 29"},
      {"MA", "121498298", "131498298", "Dígito 2 deveria ser 2 "},
      {"MT", "00133337413", "0013333741", "Tamanho inválido: Esperado 11 caracteres, mas foram digitados somente 10 caracteres."},
      {"MT", "133337413", "133337411", dv},  // nine digits: two leading zeros are added
      {"MS", "283370645", "283370641", dv},
      {"MG", "2615950220092", "2615950220091", dv},
      {"PA", "151925941", "141925941", "Dígito 2 deveria ser 5,6,7,8,9 "},
      {"PB", "161435947", "161435941", dv},
      {"PR", "4100161414", "4100161404", dv},
      {"PE", "027693368", "027693361", dv},
      {"PE", "18171203059328", "18071203059328", "Dígito 3 deveria ser 1-9 "},
      {"PI", "194549992", "194549991", dv},
      {"RJ", "78890169", "78890161", dv},
      {"RN", "200887890", "200887891", dv},
      {"RN", "2000400400", "2000400401", dv},  // ten-digit layout
      {"RS", "0240130111", "0240130110", dv},
      {"RO", "00000001656554", "00000001656551", dv},
      {"RO", "101625213", "001625213", "Dígito 1 deveria ser 1-9 "},
      {"RR", "240151303", "240151301", dv},
      {"SC", "255830696", "255830691", dv},
      {"SE", "271126973", "271126971", dv},
      {"SP", "692015742119", "692015742111", dv},
      {"SP", "P-04527418.2/118", "P045274183118", dv},
      {"TO", "290021014", "290021015", dv},
      {"TO", "29010227836", "29410227836", "Dígito 3 deveria ser 0,9 "},
  };
  for (const auto& c : casos) {
    // Names the row in the output of both checks, whose own text would not tell which state
    // failed.
    SCOPED_TRACE(std::string(c.uf) + " " + c.valida + " / " + c.invalida);
    EXPECT_EQ(ValidarIE(c.valida, c.uf), "");
    EXPECT_EQ(ValidarIE(c.invalida, c.uf), "Insc.Estadual inválida para " + std::string(c.uf) + " " + c.mensagem);
  }
}

// Fixes the order of the tests: ISENTO, then UF missing or unknown, then characters, then length,
// then the mask place by place, and the check digits last. The UF is case-sensitive here, so "sp"
// is refused.
TEST(InscricaoEstadual, EarlyExitsAndMessages) {
  // ISENTO passes before any UF test.
  for (const char* uf : {"SP", "", "xx"}) EXPECT_EQ(ValidarIE(" isento ", uf), "") << uf;
  EXPECT_EQ(ValidarIE("123", ""), "Informe a UF no campo Complemento");
  EXPECT_EQ(ValidarIE("123", "sp"), "UF inválido: sp");
  // A single character is refused with the character message, not with the length one.
  EXPECT_EQ(ValidarIE("1", "SP"), "Caracteres inválidos na Inscrição Estadual");
  EXPECT_EQ(ValidarIE("12A45", "SP"), "Caracteres inválidos na Inscrição Estadual");
  EXPECT_EQ(ValidarIE("A2345", "SP"), "Caracteres inválidos na Inscrição Estadual");

  // EX is a UF without a layout.
  std::string docto;
  EXPECT_EQ(ValidarIE("123456789", "EX", false, false, &docto),
            "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados somente 9 "
            "caracteres.");
  // With adjusting on, the text is cut to the layout length 0. The lengths then agree, and the
  // number is still refused with a message reading 0 and 0.
  EXPECT_EQ(ValidarIE("123456789", "EX", true, false, &docto),
            "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados somente 0 "
            "caracteres.");
  EXPECT_EQ(docto, "");

  // 'P' outside SP passes the character test and fails the mask in place 1.
  EXPECT_EQ(ValidarIE("P42933684", "AM"), "Insc.Estadual inválida para AM Dígito 1 deveria ser 0-9 ");
  // The permitted set in the message is that of the state's own mask in place 1: 0-9, 0 and 1-9 in
  // these three calls.
  EXPECT_EQ(ValidarIE("P10000000", "AC"), "Insc.Estadual inválida para AC Dígito 1 deveria ser 0 ");
  EXPECT_EQ(ValidarIE("P01625213", "RO"), "Insc.Estadual inválida para RO Dígito 1 deveria ser 1-9 ");

  // The computed digit, and three full stops in a row.
  std::string digito;
  EXPECT_EQ(ValidarIE("692015742111", "SP", false, true, nullptr, &digito),
            "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 9");
  EXPECT_EQ(digito, "9");
  // A wrong first digit stops before the second one.
  EXPECT_EQ(ValidarIE("692015752119", "SP", false, true, nullptr, &digito),
            "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 1");
  EXPECT_EQ(digito, "1");
  // After a valid number with two digits it holds the second.
  EXPECT_EQ(ValidarIE("692015742119", "SP", false, false, nullptr, &digito), "");
  EXPECT_EQ(digito, "9");

  // Length: "somente" also for a longer text, cut to 14 characters.
  EXPECT_EQ(ValidarIE("1234567890123456", "SC", false, false, &docto),
            "Insc.Estadual inválida para SC Tamanho inválido: Esperado 9 caracteres, mas foram digitados somente 16 "
            "caracteres.");
  EXPECT_EQ(docto, "12345678901234");
}

TEST(InscricaoEstadual, AdjustingTheLength) {
  std::string docto;
  // AjustarTamanho pads to the layout length.
  EXPECT_EQ(ValidarIE("42933684", "AM", true, false, &docto), "");
  EXPECT_EQ(docto, "042933684");
  // ... and cuts a longer one on the right.
  EXPECT_EQ(ValidarIE("2558306961", "SC", true, false, &docto), "");
  EXPECT_EQ(docto, "255830696");
  // AC: the layout is chosen by length before the padding: 8 digits take the 13-digit
  // layout and fail in place 2.
  EXPECT_EQ(ValidarIE("10000000", "AC", true), "Insc.Estadual inválida para AC Dígito 2 deveria ser 1 ");
  // MT: ten digits fail without AjustarTamanho.
  EXPECT_EQ(ValidarIE("0133337413", "MT"),
            "Insc.Estadual inválida para MT Tamanho inválido: Esperado 11 caracteres, mas foram digitados somente 10 "
            "caracteres.");
  EXPECT_EQ(ValidarIE("0133337413", "MT", true, false, &docto), "");
  EXPECT_EQ(docto, "00133337413");
  // BA pads whatever AjustarTamanho says, and its modulus follows its own second digit.
  EXPECT_EQ(ValidarIE("41902653", "BA", false, false, &docto), "");
  EXPECT_EQ(docto, "041902653");
}

// The public samples of every state: they pass and fail as their source says, except
// the one Piauí sample whose prefix (16) the Piauí layout (19) does not accept.
TEST(InscricaoEstadual, PublicSamples) {
  // Needed before opening the file: a stream that fails to open yields no lines, the loop is
  // skipped, and only the minimum count at the end would fail, with no hint of the cause.
  QV_REQUIRE_SHARED("data/ie-amostras.csv");
  std::ifstream f(testsupport::SharedDir() / "data/ie-amostras.csv");
  std::string linha;
  // Discards the first line, so the data has to start on the second.
  std::getline(f, linha);
  int amostras = 0;
  while (std::getline(f, linha)) {
    std::stringstream ss(linha);
    std::string uf, ie, formatada, valida;
    std::getline(ss, uf, ',');
    std::getline(ss, ie, ',');
    // Read only to step over the third column and reach the fourth. Splitting on commas means that
    // no field may contain one.
    std::getline(ss, formatada, ',');
    std::getline(ss, valida, ',');
    // The last column must be exactly "true". Any other text, even "true" followed by a blank,
    // makes the row expected to fail.
    const bool esperada = valida == "true" && !(uf == "PI" && ie == "169609154");
    const std::string msg = ValidarIE(ie, uf);
    EXPECT_EQ(msg.empty(), esperada) << uf << " " << ie << ": " << msg;
    if (!esperada) {
      // rfind with start 0 can match only at the beginning, so this is a prefix test. It makes
      // sure the sample was refused by the state's layout and not by an earlier exit such as an
      // invalid UF.
      EXPECT_EQ(msg.rfind("Insc.Estadual inválida para " + uf + " ", 0), 0u) << msg;
    }
    ++amostras;
  }
  // A lower bound on the total, equal to two samples for each of 27 UFs. It does not check how
  // they are spread, but it catches an empty or truncated file.
  EXPECT_GE(amostras, 27 * 2);
}

// ---------------------------------------------------------------------------
// Printed forms

TEST(Formatacao, FixedForms) {
  // The pointer type admits the formatters that take a single text; those with a second argument
  // have tests of their own. Short numbers are padded with zeros on the left and long ones lose
  // their right end, as with 123456789012 becoming 123.456.789-01. CEP differs: up to five digits
  // are taken as the first part, so 123 gives 00123-000, while seven are padded to eight. Thirteen
  // digits fit neither CPF nor CNPJ and come back untouched.
  const struct {
    std::string (*fn)(std::string_view);
    const char* entrada;
    const char* saida;
  } casos[] = {
      {FormatarCPF, "529.982.247-25", "529.982.247-25"},
      {FormatarCPF, "123456789", "001.234.567-89"},
      {FormatarCPF, "123456789012", "123.456.789-01"},
      {FormatarCNPJ, "11222333000181", "11.222.333/0001-81"},
      {FormatarCNPJ, "12abc 34501-DE35", "12.abc.345/01DE-35"},
      {FormatarCNPJ, "1", "00.000.000/0000-01"},
      {FormatarCAEPF, "12345678901242", "123.456.789/012-42"},
      {FormatarCNPJouCPF, "5299822472A", "052.998.224-72"},
      {FormatarCNPJouCPF, "11222333000181", "11.222.333/0001-81"},
      {FormatarCNPJouCPF, " 12.345.678/9012-3", " 12.345.678/9012-3"},
      {FormatarPlaca, " abc1d23 ", "ABC-1D23"},
      {FormatarCheque, "123", "000012-3"},
      {FormatarCheque, "123456789", "123456-7"},
      {FormatarPIS, "12056412545", "12.05641.254.5"},
      {FormatarCEP, "12345", "12345-000"},
      {FormatarCEP, "123", "00123-000"},
      {FormatarCEP, "1234567", "01234-567"},
      {FormatarCEP, "01310-100", "01310-100"},
      {FormatarCEP, "", "00000-000"},
      {FormatarSUFRAMA, " 10.0109101 ", " 10.0109101 "},
  };
  for (const auto& c : casos) EXPECT_EQ(c.fn(c.entrada), c.saida) << c.entrada;

  // The mask is filled from the right, one digit per asterisk, with zeros for missing digits. Too
  // many digits lose the left end, so 123456 keeps 3456, the opposite of the fixed forms above.
  EXPECT_EQ(FormatarMascaraNumerica("123", "**-**"), "01-23");
  EXPECT_EQ(FormatarMascaraNumerica("123456", "**-**"), "34-56");
  EXPECT_EQ(FormatarMascaraNumerica(" 12 ", "(**)"), "(12)");
  EXPECT_EQ(FormatarMascaraNumerica("12", ""), "");
}

// FormatarIE never validates; it only picks a mask by UF, and for some states by length too, as
// the PE, RN and TO pairs show. Here the UF may be lower case, unlike in validation. In SP a
// capital P selects the separate form, while a small p is dropped and the digits get the common
// mask. An unknown UF gives bare digits, padded to the length of the text received: 12.3-4 has six
// characters and becomes 001234.
TEST(Formatacao, StateRegistrationMasks) {
  const struct {
    const char* ie;
    const char* uf;
    const char* saida;
  } casos[] = {
      {"0102190200165", "AC", "01.021.902/001-65"},
      {"241065550", "al", "241065550"},
      {"042933684", "AM", "04.293.368-4"},
      {"041902653", "BA", "0419026-53"},
      {"063873770", "CE", "06387377-0"},
      {"0732709900174", "DF", "07327099001-74"},
      {"00133337413", "MT", "0013333741-3"},
      {"2615950220092", "MG", "261.595.022/0092"},
      {"151925941", "PA", "15-192594-1"},
      {"4100161414", "PR", "410.01614-14"},
      {"18171203059328", "PE", "18.1.712.0305932-8"},
      {"027693368", "PE", "0276933-68"},
      {"78890169", "RJ", "78.890.16-9"},
      {"2000400400", "RN", "20.0.040.040-0"},
      {"200887890", "RN", "20.088.789-0"},
      {"0240130111", "RS", "024/0130111"},
      {"00000001656554", "RO", "0000000165655-4"},
      {"255830696", "SC", "255.830.696"},
      {"P045274182118", "SP", "P-04527418.2/118"},
      {"p045274182118", "SP", "045.274.182.118"},
      {"692015742119", "SP", "692.015.742.119"},
      {"29010227836", "TO", "29.01.022783-6"},
      {"290021014", "TO", "29.002.101-4"},
      {"12.3-4", "XX", "001234"},
      {" isento ", "SP", " isento "},
  };
  for (const auto& c : casos) EXPECT_EQ(FormatarIE(c.ie, c.uf), c.saida) << c.uf << " " << c.ie;
}

// Groups are split off from the right: four digits, then the rest of the subscriber number, the
// two-digit area code and the country code. The ddd argument is used when the number has no area
// code. Leading zeros are dropped, also the one after 55, except in 0800 numbers, which keep
// theirs. When nothing but zeros remains, the result is empty and the area code is not printed
// alone.
TEST(Formatacao, Phones) {
  const struct {
    const char* numero;
    const char* ddd;
    const char* saida;
  } casos[] = {
      {"12345678", "11", "(11)1234-5678"},
      {"12345678", "", "1234-5678"},
      {"912345678", "", "91234-5678"},
      {"(11) 91234-5678", "", "(11)91234-5678"},
      {"1132345678", "", "(11)3234-5678"},
      {"0800 123 4567", "", "0800-123-4567"},
      {"011 3234 5678", "", "(11)3234-5678"},
      {"551132345678", "", "+55(11)3234-5678"},
      {"5511987654321", "", "+55(11)98765-4321"},
      {"55011987654321", "", "+55(11)98765-4321"},
      {"", "11", ""},
      {"000", "11", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(FormatarFone(c.numero, c.ddd), c.saida) << c.numero;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
