// The ISSBarueri family: the PMB002 file written (records 1, 2, 3 and 9 by position, the
// widths, CR LF, Windows-1252 bytes, the fields the file cannot hold) and the return
// file read back (issued note, items, record 4, rejected lines); the provider over the
// recording transport (every message in both environments, the official schemas, the
// checks before sending, the canned answers, the view page, the lot follow-up).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSBarueri.GravarXml.hpp"
#include "ISSBarueri.LerXml.hpp"
#include "ISSBarueri.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace of the family's messages. Resposta puts it on the answers, and the request tests
// expect it in the envelope, in the SOAP action and on the message's root element.
const std::string kNs = "http://www.barueri.sp.gov.br/nfe";
const std::string kLink = "https://view.cidade.teste/nfe/xmlNFe.ashx";

// With ComLink the catalogue gets a view page address for each environment, the homologation one
// told apart by its "?h=1". Without it the provider has no page to fetch, so a download is
// answered from the return file alone.
OpcoesCenario Barueri(bool Producao = true, bool ComLink = false) {
  OpcoesCenario o;
  o.Provedor = "ISSBarueri";
  o.Producao = Producao;
  if (ComLink) o.Catalogo = {"ProLinkURL=" + kLink, "HomLinkURL=" + kLink + "?h=1"};
  return o;
}

// The lines of a text that must end every line with CR LF.
std::vector<std::string> Linhas(const std::string& ATexto) {
  // Cuts at each CR LF and drops the separators, so "a\r\nb\r\n" gives two entries, with no empty
  // one at the end, and an empty text gives none. A last line without CR LF fails the test but is
  // still returned, so the caller's count and position checks can go on.
  std::vector<std::string> r;
  size_t i = 0;
  while (i < ATexto.size()) {
    const size_t f = ATexto.find("\r\n", i);
    if (f == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: " << ATexto.substr(i);
      r.push_back(ATexto.substr(i));
      break;
    }
    r.push_back(ATexto.substr(i, f - i));
    i = f + 2;
  }
  return r;
}

// Characters AInicio..AFim (1-based, inclusive) of a line.
std::string Pos(const std::string& ALinha, int AInicio, int AFim) {
  // Positions are counted in characters, so the line is turned into code points first: in UTF-8 an
  // accented letter takes two bytes and would shift the fields after it. Pos(l, 16, 25) becomes
  // substr(15, 10). A start beyond the line gives the marker text, which differs from a field of
  // blanks, while an end beyond it just gives a shorter text.
  const std::u32string l = Utf8ToCodePoints(ALinha);
  if (static_cast<size_t>(AInicio - 1) >= l.size()) return "<além do fim>";
  return CodePointsToUtf8(l.substr(AInicio - 1, AFim - AInicio + 1));
}
// Width in characters, not bytes: "JOSÉ" counts 4 although its UTF-8 text has 5 bytes.
int Largura(const std::string& ALinha) { return static_cast<int>(Utf8ToCodePoints(ALinha).size()); }

// The RPS text of the note (record 2 and its record 3 lines).
std::string Gerar(Cenario& s, int Indice = 0) {
  // The XML declaration is taken off so that character 1 of the text is the record type and
  // positions can be counted as in the layout.
  return RemoverDeclaracaoXML(s.c.NotasFiscais().Items(Indice)->GerarXML());
}

// The base note of these tests. Its service value (1234.56) and its item (4 units of 10, so 40)
// disagree on purpose: a record with 1234.56 and quantity 1 can only come from the service value.
// Tests change the returned reference, which belongs to the scenario, before they generate
// anything.
TNFSe& Nota(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  // The hour is not midnight, which lets the tests see that record 2 states the date and leaves
  // the time as zeros.
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 15, 14, 35, 0);
  n.Servico.CodigoTributacaoMunicipio = "0101";
  n.Servico.Valores.ValorServicos = 1234.56;
  // No tax is retained by default, so the note gives one record 2 and no record 3. A test that
  // wants a record 3 must set both the tax value and its Retido flag.
  for (TnfseSimNao* r : {&n.Servico.Valores.RetidoIr, &n.Servico.Valores.RetidoPis, &n.Servico.Valores.RetidoCofins,
                         &n.Servico.Valores.RetidoCsll})
    *r = snNao;
  auto& it = *n.Servico.ItemServico.New();
  it.Quantidade = 4;
  it.ValorUnitario = 10;
  return n;
}

// Gives the concrete provider, for the calls made directly on GerarXml and LerXML. A scenario set
// up with another provider throws here instead of handing out a null pointer. The reference does
// not keep the provider alive, so it must not outlive the scenario.
TVexaNFSeProviderISSBarueri& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderISSBarueri*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor ISSBarueri");
  return *p;
}

// The text of AElemento in a message.
std::string Elemento(const std::string& Xml, const std::string& AElemento) {
  // The opening tag is searched for without attributes, so this suits plain elements such as
  // NomeArquivoRPS and not one that carries an xmlns.
  return RetornarConteudoEntre(Xml, "<" + AElemento + ">", "</" + AElemento + ">");
}

// The file a message carries, decoded from Base64 as Windows-1252.
std::string Arquivo(const std::string& AMensagem) {
  // Undoes the message's packing in reverse order: the element's text, then Base64 to bytes, then
  // Windows-1252 to UTF-8. ArquivoRetorno packs the other way for the canned answers.
  return AnsiToNativeString(platform::Base64Decode(Elemento(AMensagem, "ArquivoRPSBase64")));
}

// The service's answer: the answer document escaped in "<Operation>Result".
std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  // The answer document travels as escaped text with its own XML declaration, not as child
  // elements. The provider therefore has to unescape the Result before it can find anything in it,
  // and these tests cover that step too.
  return "<" + Operacao + "Response xmlns=\"" + kNs + "\"><" + Operacao + "Result>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Documento) + "</" + Operacao + "Result></" +
         Operacao + "Response>";
}

// One message of the service's list. The tests use code OK200 for success and expect no error from
// it, while another code such as E1 must come out as an error with its text and correction.
std::string Mensagens(const std::string& Codigo, const std::string& Mensagem = "", const std::string& Correcao = "") {
  return "<ListaMensagemRetorno><Codigo>" + Codigo + "</Codigo><Mensagem>" + Mensagem + "</Mensagem><Correcao>" +
         Correcao + "</Correcao></ListaMensagemRetorno>";
}

// A return record 2 (1970 characters) for NFS-e ANumero of RPS ARps.
std::string Retorno2(const std::string& ANumero, const std::string& ARps, const std::string& AHora = "093015",
                     const std::string& ANome = "CLIENTE TESTE") {
  // The fields follow one another by width alone, so a changed width moves the rest. The number is
  // at 7 to 12, the date at 13 to 20, the time at 21 to 26, the verification code at 27 to 50, the
  // RPS series at 51 to 54, its number at 55 to 64, the taker's document at 94 to 107, the name
  // from 108 and the description at 629 to 1628.
  std::string l = "2" + TNFSeW_ISSBarueri::Texto("E", 5) + TNFSeW_ISSBarueri::Numero("n", ANumero, 6) + "20240316" +
                  TNFSeW_ISSBarueri::Texto(AHora, 6) + TNFSeW_ISSBarueri::Texto("AB12CD34", 24) +
                  TNFSeW_ISSBarueri::Texto("A", 4) + TNFSeW_ISSBarueri::Numero("r", ARps, 10) + "2" + "S" + "E" +
                  TNFSeW_ISSBarueri::Texto("", 8) + TNFSeW_ISSBarueri::Texto("", 18) +
                  TNFSeW_ISSBarueri::Texto("12345678909", 14) + TNFSeW_ISSBarueri::Texto(ANome, 100) +
                  TNFSeW_ISSBarueri::Texto("RUA A", 100) + TNFSeW_ISSBarueri::Texto("1", 9) +
                  TNFSeW_ISSBarueri::Texto("SALA 2", 20) + TNFSeW_ISSBarueri::Texto("CENTRO", 40) +
                  TNFSeW_ISSBarueri::Texto("Barueri", 40) + "SP" + "06400000" +
                  TNFSeW_ISSBarueri::Texto("Brasil", 50) + TNFSeW_ISSBarueri::Texto("c@x.com", 152) +
                  TNFSeW_ISSBarueri::Texto("Linha 1|Linha 2", 1000);
  // The fields above add up to 1628 characters, so 342 blanks complete the record. The full width
  // matters because rejection codes are appended straight after character 1970. Largura counts
  // characters, so an accented name still gives the right padding.
  return l + TNFSeW_ISSBarueri::Texto("", 1970 - Largura(l));
}

// Type 1, the registration 12345 filled to seven characters, the layout name PMB002 and an
// eleven-digit number: 25 characters in all. The reader gives the registration to the notes below
// the header.
std::string Retorno1() { return "112345  PMB00200000000010"; }

// Each entry gets its own CR LF, the last one too. The text is turned into Windows-1252 before
// Base64, since the service's file has one byte per character.
std::string ArquivoRetorno(const std::vector<std::string>& ALinhas) {
  std::string r;
  for (const std::string& l : ALinhas) r += l + "\r\n";
  return platform::Base64Encode(NativeStringToAnsi(r));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

// A note with the fields of record 2 beyond the usual ones filled, and PIS retained.
TNFSe& NotaPreenchida(Cenario& s) {
  // The retained PIS adds a record 3 line to the text, so a test that uses this note expects two
  // lines and not one.
  TNFSe& n = Nota(s);
  n.IdentificacaoRps.Serie = "A1";
  n.Servico.LocalPrestacao = lpForaMunicipio;
  n.Servico.PrestadoEmViasPublicas = true;
  n.Servico.Endereco.Endereco = "AV SERVICO";
  n.Servico.Endereco.UF = "SP";
  n.Servico.Endereco.CEP = "06400000";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81";
  // A code of two digits, which the record must fill to three: "058".
  n.Tomador.Endereco.CodigoPais = 58;
  n.Tomador.Contato.Email = "cliente@example.com";
  n.Servico.Valores.ValorPis = 10;
  n.Servico.Valores.RetidoPis = snSim;
  return n;
}

// The RPS cancelled: code 02, NFS-e 789 of series E issued on 2024-03-16.
void Cancelar(TNFSe& n) {
  // These values fill positions 40 onwards: "C" for the situation, "02", the number in seven
  // characters, the series in five, the date in eight and then the reason. Numero is here the
  // number of the issued NFS-e; the RPS keeps its own number.
  n.StatusRps = srCancelado;
  n.CodigoCancelamento = "02";
  n.Numero = "789";
  n.SeriePrestacao = "E";
  n.DataEmissao = EncodeDate(2024, 3, 16);
  n.MotivoCancelamento = "Dados incorretos";
}

// Checks the layout field by field at absolute positions, so a width wrong in one field shows as
// failures in those after it. A short table width compares only the start of a field, as with the
// ten characters of the service address at 254.
TEST(ISSBarueri, Record2FieldsByPosition) {
  Cenario s(Barueri());
  NotaPreenchida(s).Servico.Discriminacao = "Corte;Escova";
  const std::vector<std::string> l = Linhas(Gerar(s));
  // The record 2 and one record 3, for the retained PIS.
  ASSERT_EQ(l.size(), 2u);
  const std::string& r2 = l[0];
  EXPECT_EQ(Largura(r2), 1970);
  struct Caso {
    const char* campo;
    int inicio, largura;
    std::string esperado;
  };
  // Amounts are whole cents in fifteen digits: 1234.56 is "000000000123456" and the PIS of 10.00
  // at 484 is "000000000001000". The 202 blanks at 41 are the whole cancellation block, which a
  // normal RPS leaves empty. The taker's document is given with punctuation and expected as bare
  // digits.
  const std::vector<Caso> casos = {
      {"tipo", 1, 1, "2"},
      {"tipo de RPS", 2, 5, "RPS  "},
      {"série", 7, 4, "A1  "},
      {"série NF-e", 11, 5, "     "},
      {"número", 16, 10, "0000000010"},
      {"data", 26, 8, "20240315"},
      {"hora", 34, 6, "000000"},
      {"situação", 40, 1, "E"},
      {"cancelamento (não cancelado)", 41, 202, std::string(202, ' ')},
      {"código do serviço", 243, 9, "0101     "},
      {"local", 252, 1, "2"},
      {"vias públicas", 253, 1, "1"},
      {"endereço do serviço", 254, 10, "AV SERVICO"},
      {"UF do serviço", 448, 2, "SP"},
      {"CEP do serviço", 450, 8, "06400000"},
      {"quantidade", 458, 6, "000001"},
      {"valor", 464, 15, "000000000123456"},
      {"reservado", 479, 5, "     "},
      {"retenções", 484, 15, "000000000001000"},
      {"estrangeiro", 499, 1, "2"},
      {"país", 500, 3, "058"},
      {"exportação", 503, 1, "2"},
      {"indicador CPF/CNPJ", 504, 1, "2"},
      {"documento", 505, 14, "11222333000181"},
      {"nome", 519, 13, "CLIENTE TESTE"},
      {"e-mail", 783, 19, "cliente@example.com"},
      {"brancos", 935, 36, std::string(36, ' ')},
      {"discriminação", 971, 12, "Corte;Escova"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Pos(r2, c.inicio, c.inicio + c.largura - 1), c.esperado) << c.campo << " at " << c.inicio;
  // Type 3, tax code 02 for PIS, then 10.00 as fifteen digits of cents: 18 characters.
  EXPECT_EQ(l[1], "302000000000001000");
}

// Each case changes one thing on a fresh note and looks only at the field it touches. No case
// retains a tax, so the text must stay a single record of full width whatever the change.
TEST(ISSBarueri, Record2CasesOfQuantityTimeAndTaker) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    int inicio, fim;
    std::string esperado;
  };
  // Some ranges span neighbouring fields. 458 to 478 is the quantity (6) followed by the value
  // (15). 499 to 518 is the foreign mark, the country (3), the export mark, the document kind and
  // the document (14): a CPF is right-aligned there after three blanks, and a taker without a
  // document turns the foreign mark to "1". The value 0.125 is 12.5 cents and must round up to 13.
  const std::vector<Caso> casos = {
      {"one item: quantity 1, not the item's", [](TNFSe&) {}, 458, 463, "000001"},
      {"services 1234.56", [](TNFSe&) {}, 464, 478, "000000000123456"},
      {"no retentions: fifteen zeros", [](TNFSe&) {}, 484, 498, std::string(15, '0')},
      {"issued at 14:35: time zero", [](TNFSe&) {}, 34, 39, "000000"},
      {"no items: quantity 1", [](TNFSe& n) { n.Servico.ItemServico.Clear(); }, 458, 463, "000001"},
      // The service takes quantity times value as the total: the value is the whole.
      {"two items: quantity 1 still",
       [](TNFSe& n) {
         // Neither 3.7 nor 9 may reach the record: the quantity stays 000001 and the value stays
         // the service's 1234.56, so their product is still the invoice's total.
         n.Servico.ItemServico.Items(0)->Quantidade = 3.7;
         n.Servico.ItemServico.New()->Quantidade = 9;
       },
       458, 478, "000001000000000123456"},
      {"CPF of 11 digits", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909"; }, 499, 518,
       "2   21   12345678909"},
      {"no taker document", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = ""; }, 499, 518,
       "1   21" + std::string(14, ' ')},
      {"amount of three decimals: whole cents", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 0.125; }, 464, 478,
       "000000000000013"},
      {"a line break in the taker's name stays in its field",
       [](TNFSe& n) { n.Tomador.RazaoSocial = "CLIENTE\r\nTESTE"; }, 519, 533, "CLIENTE TESTE  "},
      {"the description's breaks become the bar",
       [](TNFSe& n) { n.Servico.Discriminacao = "Corte\r\nEscova\nFim"; }, 971, 986, "Corte|Escova|Fim"},
      {"cancelled: the situation and the NFS-e fields", Cancelar, 40, 78, "C02789    E    20240316Dados incorretos"},
      {"a longer text is cut to its width", [](TNFSe& n) { n.IdentificacaoRps.Serie = "ABCDEF"; }, 7, 11, "ABCD "},
  };
  // A new scenario for each case keeps one change from leaking into the next.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Cenario s(Barueri());
    c.mudar(Nota(s));
    const std::vector<std::string> l = Linhas(Gerar(s));
    ASSERT_EQ(l.size(), 1u) << "no record 3 without retentions";
    EXPECT_EQ(Largura(l[0]), 1970);
    EXPECT_EQ(Pos(l[0], c.inicio, c.fim), c.esperado);
  }
}

// Separates the two conditions for a record 3: a value above zero and the Retido flag. It also
// separates the order of the lines from the order in which the fields are set.
TEST(ISSBarueri, Record3LinesInTaxOrderOnlyForRetainedValues) {
  Cenario s(Barueri());
  TNFSe& n = Nota(s);
  auto& v = n.Servico.Valores;
  // CSLL is set first but must come out last, since the lines go by tax code: 02 PIS, 03 COFINS,
  // 04 CSLL.
  v.ValorCsll = 1.5;
  v.RetidoCsll = snSim;
  v.ValorPis = 10;
  v.RetidoPis = snSim;
  v.ValorCofins = 20;
  v.RetidoCofins = snSim;
  // A value that is stated but not retained: it must give no line with code 01 and must stay out
  // of the total.
  v.ValorIr = 5;
  v.RetidoIr = snNao;
  const std::vector<std::string> l = Linhas(Gerar(s));
  ASSERT_EQ(l.size(), 4u);
  // The retentions field of record 2 sums the record 3 lines: 10.00 + 20.00 + 1.50 = 31.50, so
  // 3150 cents.
  EXPECT_EQ(Pos(l[0], 484, 498), "000000000003150");
  EXPECT_EQ(std::vector<std::string>(l.begin() + 1, l.end()),
            (std::vector<std::string>{"302000000000001000", "303000000000002000", "304000000000000150"}));
}

// Whether the response has errors, every one coded X800, and one of them names ACampo.
::testing::AssertionResult NomeiaCampo(const TNFSeWebserviceResponse& r, const std::string& ACampo) {
  // The texts are gathered as the loop goes, so a failure shows what the response held up to that
  // point. An empty error list also fails, because no error named the field.
  std::string todas;
  bool nomeado = false;
  for (int i = 0; i < r.Erros().Count(); ++i) {
    const TNFSeEventoCollectionItem& e = r.Erros().Items(i);
    todas += e.Codigo + " " + e.Descricao + "\n";
    if (e.Codigo != "X800") return ::testing::AssertionFailure() << "an error without its code:\n" << todas;
    nomeado = nomeado || e.Descricao.find(ACampo) != std::string::npos;
  }
  if (!nomeado) return ::testing::AssertionFailure() << ACampo << " not named:\n" << todas;
  return ::testing::AssertionSuccess();
}

// A value the file cannot hold stops the lot with a coded error naming the field, and
// the cancellation record too; the writer itself, called directly, gives it among its
// lines and raises nothing.
TEST(ISSBarueri, FieldsTheFileCannotHoldAreErrorsNamingThem) {
  // Each bad value goes through three ways out: sending the lot, cancelling, and calling the
  // writer directly. The first two must stop with X800 before any request. The third must not
  // throw and has to name the field in its alerts.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string campo;
  };
  // The limits come from the field widths. 1e14 is 1e16 in cents, 17 digits for a field of 15.
  // Country 2496 has four digits for a field of three. The RPS number is tighter than its ten
  // characters in record 2: eight digits are already refused. A retained amount is named by its
  // record 3 code, hence "Outros Valores 02".
  const std::vector<Caso> casos = {
      {"RPS number of 8 digits", [](TNFSe& n) { n.IdentificacaoRps.Numero = "12345678"; }, "Número do RPS"},
      {"RPS number not a number", [](TNFSe& n) { n.IdentificacaoRps.Numero = "12A"; }, "Número do RPS"},
      {"amount above fifteen digits", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 1e14; }, "Valor do Serviço"},
      {"negative amount", [](TNFSe& n) { n.Servico.Valores.ValorServicos = -1; }, "Valor do Serviço"},
      {"retained amount above fifteen digits",
       [](TNFSe& n) {
         n.Servico.Valores.ValorPis = 1e14;
         n.Servico.Valores.RetidoPis = snSim;
       },
       "Outros Valores 02"},
      {"country of four digits (the United States)", [](TNFSe& n) { n.Tomador.Endereco.CodigoPais = 2496; },
       "País do Tomador"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      // Sending: the error must appear in the Emite response, with Sucesso false and nothing
      // handed to the transport.
      Cenario s(Barueri());
      c.mudar(Nota(s));
      s.c.Emitir("1", meLoteAssincrono, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_TRUE(NomeiaCampo(r, c.campo));
      EXPECT_FALSE(r.Sucesso);
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    {
      // Cancelling: the note needs the number asked for, 789, and the request its code and reason.
      // Otherwise the checks on those would answer first and the field would not be reached.
      Cenario s(Barueri());
      TNFSe& n = Nota(s);
      c.mudar(n);
      n.Numero = "789";
      TInfCancelamento inf;
      inf.NumeroNFSe = "789";
      inf.CodCancelamento = "02";
      inf.MotCancelamento = "Dados incorretos";
      s.c.CancelarNFSe(inf);
      const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
      EXPECT_TRUE(NomeiaCampo(r, c.campo));
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    {
      // The writer alone: the same field name has to appear in alertas, which is where a caller
      // that skips the provider's checks can see it.
      Cenario s(Barueri());
      TNFSe& n = Nota(s);
      c.mudar(n);
      std::string xml, alertas;
      EXPECT_NO_THROW(Provedor(s).GerarXml(n, xml, alertas));
      EXPECT_NE(alertas.find(c.campo), std::string::npos) << alertas;
    }
  }
}

// Brazil is no foreign nationality: its code leaves the taker's country blank, as no
// country does.
TEST(ISSBarueri, BrazilIsNoForeignTakersCountry) {
  // 1058 has four digits, like the 2496 that is refused above, so it has to be recognised as
  // Brazil before the width of the field counts. The value 0, no country given, must give the same
  // three blanks.
  for (int pais : {1058, 0}) {
    SCOPED_TRACE(pais);
    Cenario s(Barueri());
    Nota(s).Tomador.Endereco.CodigoPais = pais;
    const std::vector<std::string> l = Linhas(Gerar(s));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(Pos(l[0], 500, 502), "   ");
  }
}

// A text longer than its field is cut to it, with an alert naming the field, the width
// and the size given; a text that fits gives none.
TEST(ISSBarueri, TextsCutToTheirFieldAreAlerted) {
  // Three texts are one character over their width and the district, with 40, just fits. This
  // checks both sides of the limit: the first three are cut and alerted, the district gives no
  // alert.
  Cenario s(Barueri());
  TNFSe& n = Nota(s);
  n.Servico.Discriminacao = std::string(1001, 'D');
  n.Tomador.RazaoSocial = std::string(61, 'N');
  n.Tomador.Endereco.Endereco = std::string(76, 'R');
  n.Tomador.Endereco.Bairro = std::string(40, 'B');
  std::string xml, alertas;
  Provedor(s).GerarXml(n, xml, alertas);
  const std::vector<std::string> l = Linhas(RemoverDeclaracaoXML(xml));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(Largura(l[0]), 1970);
  EXPECT_EQ(Pos(l[0], 971, 1970), std::string(1000, 'D'));
  // The ID in each alert is the field's first position in record 2: the name at 519 with 60
  // characters, the address at 579 with 75, the description at 971 with 1000. The alerts come in
  // record order, although the test sets the description first.
  const std::vector<std::string> esperados = {
      "TAG: ID:#519/Nome ou Razão Social do Tomador() - Tamanho maior que o máximo permitido: cortado em 60 "
      "caracteres (informados 61).",
      "TAG: ID:#579/Endereço do Tomador() - Tamanho maior que o máximo permitido: cortado em 75 caracteres "
      "(informados 76).",
      "TAG: ID:#971/Discriminação do Serviço() - Tamanho maior que o máximo permitido: cortado em 1000 caracteres "
      "(informados 1001).",
  };
  // The whole list is compared, so an extra alert, for instance for the district that fits, fails
  // too.
  EXPECT_EQ(SplitLines(alertas), esperados) << alertas;
}

// ---------------------------------------------------------------------------------------
// The lot: records 1 and 9, the file's bytes, the message

// A lot's first two RPS: 10 of remittance 55 with an accented taker, and 11 of 100.00
// with PIS and COFINS retained. Gives the second.
TNFSe& DuasNotasDoLote(Cenario& s) {
  // The sums the lot tests rely on: 1234.56 + 100.00 = 1334.56 in services and 10.00 + 20.00 =
  // 30.00 retained. Only the first note has a remittance identification, and the header and the
  // file name of the lot are taken from it.
  TNFSe& a = Nota(s, "10");
  a.IdentificacaoRemessa = "55";
  a.Tomador.RazaoSocial = "JOSÉ & FILHOS";
  TNFSe& b = Nota(s, "11");
  b.Servico.Valores.ValorServicos = 100;
  b.Servico.Valores.ValorPis = 10;
  b.Servico.Valores.RetidoPis = snSim;
  b.Servico.Valores.ValorCofins = 20;
  b.Servico.Valores.RetidoCofins = snSim;
  return b;
}

// Follows a lot from the notes to the bytes sent: the response, the file name, the encoding, the
// order of the records and the totals of the trailer.
TEST(ISSBarueri, LotFileFramesTheRpsWithRecords1And9) {
  Cenario s(Barueri());
  DuasNotasDoLote(s);
  // The answer has to be queued before Emitir, which sends the request and reads its answer in the
  // same call.
  s.Responder(Resposta("NFeLoteEnviarArquivo", "<NFeLoteEnviarArquivoResposta xmlns=\"" + kNs + "\">" +
                                                   Mensagens("OK200") +
                                                   "<ProtocoloRemessa>PR-1</ProtocoloRemessa></NFeLoteEnviarArquivoResposta>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "PR-1");
  // The file name takes the remittance with at least three digits, so 55 becomes 055.
  EXPECT_EQ(Elemento(r.ArquivoEnvio, "NomeArquivoRPS"), "Rps-055.txt");

  // The decoded bytes are looked at before they are turned back to UTF-8, because only here can
  // the size show the encoding: an "É" left in UTF-8 would add one byte to the sum below.
  const std::string bytes = platform::Base64Decode(Elemento(r.ArquivoEnvio, "ArquivoRPSBase64"));
  // One byte per character: "É" is the single byte 0xC9 of Windows-1252.
  EXPECT_EQ(bytes.size(), 25u + 2 + 1970 + 2 + 1970 + 2 + 18 + 2 + 18 + 2 + 38 + 2);
  EXPECT_NE(bytes.find("JOS\xC9 & FILHOS"), std::string::npos);
  const std::vector<std::string> l = Linhas(AnsiToNativeString(bytes));
  ASSERT_EQ(l.size(), 6u);
  // The remittance 55 fills the last eleven digits of the header.
  EXPECT_EQ(l[0], "112345  PMB00200000000055");
  std::vector<int> larguras;
  for (const std::string& x : l) larguras.push_back(Largura(x));
  EXPECT_EQ(larguras, (std::vector<int>{25, 1970, 1970, 18, 18, 38}));
  EXPECT_EQ(Pos(l[1], 16, 25), "0000000010");
  EXPECT_EQ(Pos(l[2], 16, 25), "0000000011");
  // Record 9: the count of lines in seven characters, left-aligned, then the services total
  // 1334.56 and the retentions 30.00, both in cents. The count of 6 includes records 1 and 9
  // themselves.
  EXPECT_EQ(l[5], "96      " + std::string("000000000133456") + "000000000003000");
}

// The lines counted are one header, one record 2, two record 3 and the trailer. The IR of 5 is
// stated without its Retido flag, so it adds no line.
TEST(ISSBarueri, LotOfOneRpsCountsFiveLinesWithItsRetentions) {
  Cenario s(Barueri());
  TNFSe& n = Nota(s);
  n.Servico.Valores.ValorPis = 10;
  n.Servico.Valores.RetidoPis = snSim;
  n.Servico.Valores.ValorCofins = 20;
  n.Servico.Valores.RetidoCofins = snSim;
  n.Servico.Valores.ValorIr = 5;
  // An answer with a protocol and no message list.
  s.Responder(Resposta("NFeLoteEnviarArquivo", "<R><ProtocoloRemessa>P</ProtocoloRemessa></R>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::vector<std::string> l = Linhas(Arquivo(s.c.WebService().Emite().ArquivoEnvio));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(Pos(l[4], 1, 8), "95      ");
  EXPECT_EQ(Pos(l[0], 15, 25), "00000000010") << "the RPS number without a remittance identification";
  // Without a remittance identification the RPS number 10 stands in for it, in the header and in
  // the file name alike.
  EXPECT_EQ(Elemento(s.c.WebService().Emite().ArquivoEnvio, "NomeArquivoRPS"), "Rps-010.txt");
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(ISSBarueri, ReturnFileIssuedNoteItemsAndTrailer) {
  // Reads one issued note from a whole return file and checks what each record type adds to the
  // invoice: record 1 the provider's registration, record 2 the note, record 3 an item, record 4 a
  // withheld tax. The last two lines, a bare trailer and an unknown type, must do no harm.
  Cenario s(Barueri());
  // Record 3 of a return is a service item, unlike record 3 of the RPS file, which is a retention.
  // It has the quantity (6), description (60), service code (9), unit value in cents (15) and rate
  // in hundredths (4): 2 units of 10.50 at 5.00%.
  const std::string r3 = "3000002" + TNFSeW_ISSBarueri::Texto("Corte|fino", 60) + TNFSeW_ISSBarueri::Texto("0101", 9) +
                         "000000000001050" + "0500";
  const std::string texto = Retorno1() + "\r\n" + Retorno2("321", "10", "093015", "SILVA & FILHOS LTDA") + "\r\n" +
                            r3 + "\r\n" + "401000000000000150\r\n" + "9xxxxxxx\r\n" + "Zlixo\r\n";
  TNFSe& n = s.c.NotasFiscais().New()->NFSe();
  std::string tratado;
  TtpXML tipo = txmlRPS;
  ASSERT_TRUE(Provedor(s).LerXML(texto, n, tipo, tratado));
  // The numbers of a return file keep their leading zeros here, six digits for the NFS-e and ten
  // for the RPS. Code that compares them with an invoice's own "10" has to strip the zeros first.
  EXPECT_EQ(n.Numero, "000321");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 16, 9, 30, 15));
  EXPECT_EQ(n.CodigoVerificacao, "AB12CD34");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "0000000010");
  EXPECT_EQ(n.TipoTributacaoRPS, ttTribforaMun);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_FALSE(n.NfseCancelamento.Sucesso);
  // The "&" does not shift the fields after it.
  EXPECT_EQ(n.Tomador.RazaoSocial, "SILVA & FILHOS LTDA");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "RUA A");
  EXPECT_EQ(n.Tomador.Endereco.Complemento, "SALA 2");
  EXPECT_EQ(n.Tomador.Endereco.UF, "SP");
  EXPECT_EQ(n.Tomador.Endereco.CEP, "06400000");
  EXPECT_EQ(n.Tomador.Endereco.xPais, "Brasil");
  EXPECT_EQ(n.Tomador.Contato.Email, "c@x.com");
  // The bar is the file's line break, so reading turns it back into CR LF. The item's description
  // below gets the same treatment, while Servico.Descricao keeps the bar as it stood in the file.
  EXPECT_EQ(n.Servico.Discriminacao, "Linha 1\r\nLinha 2");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const auto& it = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(it.Quantidade, 2);
  EXPECT_EQ(it.Descricao, "Corte\r\nfino");
  EXPECT_EQ(n.Servico.Descricao, "Corte|fino");
  EXPECT_EQ(it.CodServ, "0101");
  EXPECT_DOUBLE_EQ(it.ValorUnitario, 10.5);
  EXPECT_DOUBLE_EQ(it.Aliquota, 5);
  // Worked out from the item itself: 2 units of 10.50 give 21.
  EXPECT_DOUBLE_EQ(it.ValorTotal, 21);
  // One record 4 with code 01 fills two places: the invoice's IR and the IR of its item, both
  // 1.50.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIr, 1.5);
  EXPECT_DOUBLE_EQ(it.ValorIRRF, 1.5);
}

// The two characters after the 4 decide what the record changes. VN replaces the item's total and
// leaves the taxes alone; a tax code sets the invoice's value and, when there is an item, the
// item's too.
TEST(ISSBarueri, ReturnRecord4Cases) {
  struct Caso {
    const char* nome;
    bool comItem;
    std::string registro;
    std::function<void(const TNFSe&)> conferir;
  };
  // One unit of 10.00, so the VN case shows a total of 7.77 that cannot come from quantity times
  // value.
  const std::string item = "3000001" + TNFSeW_ISSBarueri::Texto("X", 60) + TNFSeW_ISSBarueri::Texto("1", 9) +
                           "000000000001000" + "0200";
  const std::vector<Caso> casos = {
      {"VN changes only the first item's total", true, "4VN000000000000777",
       [](const TNFSe& n) {
         EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorTotal, 7.77);
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIr + n.Servico.Valores.ValorPis + n.Servico.Valores.ValorCofins +
                              n.Servico.Valores.ValorCsll,
                          0);
       }},
      {"PIS with an item", true, "402000000000000250",
       [](const TNFSe& n) {
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 2.5);
         EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorPIS, 2.5);
       }},
      {"CSLL before any item sets the invoice's value only", false, "404000000000000300",
       [](const TNFSe& n) {
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorCsll, 3);
         EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
       }},
      {"COFINS not a number reads 0", true, "403ABC",
       [](const TNFSe& n) { EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorCofins, 0); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Cenario s(Barueri());
    TNFSe n;
    std::string tratado;
    TtpXML tipo = txmlRPS;
    // The time is six blanks, which must leave the issue date at midnight and not be taken as a
    // bad date. In the case without an item, record 4 follows record 2 directly and there is no
    // item to write to.
    const std::string texto = Retorno1() + "\r\n" + Retorno2("5", "10", "      ") + "\r\n" +
                              (c.comItem ? item + "\r\n" : std::string()) + c.registro + "\r\n";
    ASSERT_TRUE(Provedor(s).LerXML(texto, n, tipo, tratado));
    EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 16)) << "blank time keeps midnight";
    c.conferir(n);
  }
}

// The RPS file the writer makes is read back as an RPS, every field it took from the
// invoice in place, and written again the same: a normal RPS with retentions and a
// cancelled one.
TEST(ISSBarueri, RpsFileReadBackAndWrittenAgainTheSame) {
  // Compares in two steps: the fields read one by one, then the whole text written again from
  // them. The second step also catches a field that the list of expectations does not name.
  for (const bool cancelado : {false, true}) {
    SCOPED_TRACE(cancelado ? "cancelled" : "normal");
    Cenario s(Barueri());
    TNFSe& n = NotaPreenchida(s);
    n.Servico.Endereco.Numero = "55";
    n.Servico.Endereco.Bairro = "ALPHAVILLE";
    n.Servico.Discriminacao = "Corte\r\nEscova";
    // A second retained tax beside the PIS of the base note, so the file has two record 3 lines to
    // be read back.
    n.Servico.Valores.ValorCsll = 2.5;
    n.Servico.Valores.RetidoCsll = snSim;
    if (cancelado) Cancelar(n);
    const std::string primeiro = Gerar(s);

    TNFSe lida;
    std::string tratado;
    // Starts as the other kind, so the test can see that the reader recognised an RPS and set the
    // type itself.
    TtpXML tipo = txmlNFSe;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    // From an RPS file the number comes without the zeros that fill its ten positions, unlike from
    // a return file.
    EXPECT_EQ(lida.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(lida.IdentificacaoRps.Serie, "A1");
    // The file states no time, so the 14:35 of the note is lost and the date comes back at
    // midnight.
    EXPECT_EQ(lida.DataEmissaoRps, EncodeDate(2024, 3, 15));
    EXPECT_EQ(lida.Servico.Discriminacao, "Corte\r\nEscova");
    EXPECT_EQ(lida.Servico.Endereco.Bairro, "ALPHAVILLE");
    EXPECT_EQ(lida.Tomador.RazaoSocial, n.Tomador.RazaoSocial);
    EXPECT_EQ(lida.Tomador.Endereco.CEP, n.Tomador.Endereco.CEP);
    EXPECT_EQ(lida.Tomador.Endereco.CodigoPais, 58);
    // The note had the document with punctuation; the file holds only the digits, and that is what
    // is read.
    EXPECT_EQ(lida.Tomador.IdentificacaoTomador.CpfCnpj, "11222333000181");
    EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 1234.56);
    EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorCsll, 2.5);
    EXPECT_EQ(lida.Servico.Valores.RetidoCsll, snSim);
    // A quantity of 1 gives no item either: the service value alone carries the amount.
    EXPECT_EQ(lida.Servico.ItemServico.Count(), 0) << "the retentions are no service items";
    EXPECT_EQ(lida.StatusRps, n.StatusRps);
    if (cancelado) {
      EXPECT_EQ(lida.Numero, "789");
      EXPECT_EQ(lida.DataEmissao, EncodeDate(2024, 3, 16));
      EXPECT_EQ(lida.MotivoCancelamento, "Dados incorretos");
    }

    std::string segundo, alertas;
    Provedor(s).GerarXml(lida, segundo, alertas);
    EXPECT_EQ(RemoverDeclaracaoXML(segundo), primeiro);
  }
}

// A file that states several units (quantity times the value) is read with its total as
// the service's value and the units as one item; written again it states the same
// total, as the whole value once.
TEST(ISSBarueri, RpsFileOfSeveralUnitsReadsItsTotal) {
  // The writer states one unit, so the file is made by hand here: a generated record whose
  // quantity is replaced.
  Cenario s(Barueri());
  Nota(s).Servico.Valores.ValorServicos = 100.5;
  std::string arquivo = Gerar(s);
  ASSERT_EQ(Pos(arquivo, 458, 478), "000001000000000010050");
  // Puts 000003 in positions 458 to 463 and keeps the length: Pos gives characters 1 to 457, and
  // substr(463) goes on from position 464. The substr counts bytes, which agrees with the
  // positions only while the text before it is plain ASCII.
  arquivo = Pos(arquivo, 1, 457) + "000003" + arquivo.substr(463);
  TNFSe lida;
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  ASSERT_TRUE(Provedor(s).LerXML(arquivo, lida, tipo, tratado));
  // 3 units of 100.50 make 301.50. The item keeps the unit value, so both ways of stating the
  // amount survive the reading.
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 301.5);
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 1);
  const TItemServicoCollectionItem& item = *lida.Servico.ItemServico.Items(0);
  EXPECT_DOUBLE_EQ(item.Quantidade, 3);
  EXPECT_DOUBLE_EQ(item.ValorUnitario, 100.5);
  EXPECT_DOUBLE_EQ(item.ValorTotal, 301.5);
  std::string segundo, alertas;
  Provedor(s).GerarXml(lida, segundo, alertas);
  // Written again, the total of 301.50 is the value and the quantity is back to 1, so quantity
  // times value is unchanged.
  EXPECT_EQ(Pos(RemoverDeclaracaoXML(segundo), 458, 478), "000001000000000030150");
}

// LerXML called directly raises for an empty text and for a record 2 whose date, at 13 to 20, has
// month 13. Loading the same empty text through the invoice list returns false instead, as a later
// test shows.
TEST(ISSBarueri, ReturnFileFaultsRaise) {
  Cenario s(Barueri());
  for (const std::string& texto : {std::string(""), Retorno1() + "\r\n" + "2" + std::string(11, ' ') + "20241340"}) {
    TNFSe n;
    std::string tratado;
    TtpXML tipo = txmlRPS;
    EXPECT_ANY_THROW(Provedor(s).LerXML(texto, n, tipo, tratado)) << texto;
  }
}

// The lot file sent (records 1 and 9 around three RPS, the second with PIS and COFINS
// retained) loads as three invoices, each with its own values and retentions, in file
// order; sent again from them, it is the same file.
TEST(ISSBarueri, LotFileLoadsOneInvoicePerRpsAndIsWrittenAgainTheSame) {
  // The same answer serves both sends, the one that makes the file and the one made from the
  // invoices read back.
  const std::string protocolo = Resposta(
      "NFeLoteEnviarArquivo", "<R>" + Mensagens("OK200") + "<ProtocoloRemessa>PR-1</ProtocoloRemessa></R>");
  Cenario s(Barueri());
  TNFSe& b = DuasNotasDoLote(s);
  b.Tomador.RazaoSocial = "MARIA LTDA";
  b.Servico.Discriminacao = "Corte\r\nEscova";
  TNFSe& c = Nota(s, "12");
  c.IdentificacaoRps.Serie = "B";
  c.Servico.Valores.ValorServicos = 7.5;
  c.Tomador.Endereco.CEP = "06455000";
  s.Responder(protocolo);
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string lote = Arquivo(s.c.WebService().Emite().ArquivoEnvio);
  // The header, the first record 2, the second with its two retention lines, the third and the
  // trailer: seven lines.
  ASSERT_EQ(Linhas(lote).size(), 7u) << lote;

  // A second scenario, so the invoices compared can only come from the text of the lot.
  Cenario lido(Barueri());
  TNotasFiscais& notas = lido.c.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromString(lote)) << notas.ErroCarga;
  ASSERT_EQ(notas.Count(), 3);
  struct Esperado {
    const char* rps;
    const char* serie;
    double servicos, pis, cofins;
    const char* tomador;
    const char* discriminacao;
    const char* cep;
  };
  // The retentions belong only to the middle RPS. They would show in its neighbours if the reader
  // kept a record 3 for the wrong note or carried values from one note to the next.
  const Esperado esperados[] = {
      {"10", "A", 1234.56, 0, 0, "JOSÉ & FILHOS", "Corte de cabelo", "01001000"},
      {"11", "A", 100, 10, 20, "MARIA LTDA", "Corte\r\nEscova", "01001000"},
      {"12", "B", 7.5, 0, 0, "CLIENTE TESTE", "Corte de cabelo", "06455000"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Esperado& e = esperados[i];
    const TNFSe& n = notas.Items(i)->NFSe();
    EXPECT_EQ(n.tpXML, txmlRPS);
    EXPECT_EQ(n.IdentificacaoRps.Numero, e.rps);
    EXPECT_EQ(n.IdentificacaoRps.Serie, e.serie);
    // Only the first note had this identification when the file was made. The reader copies it
    // from the header to the three invoices.
    EXPECT_EQ(n.IdentificacaoRemessa, "55") << "the remittance of the header";
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, e.servicos);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, e.pis);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorCofins, e.cofins);
    // The total also depends on the Retido flags, so it shows that those were read and not just
    // the values.
    EXPECT_DOUBLE_EQ(TNFSeW_ISSBarueri::TotalRetencoes(n), e.pis + e.cofins);
    EXPECT_EQ(n.Tomador.RazaoSocial, e.tomador);
    EXPECT_EQ(n.Servico.Discriminacao, e.discriminacao);
    EXPECT_EQ(n.Tomador.Endereco.CEP, e.cep);
  }

  lido.Responder(protocolo);
  lido.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = lido.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The files are compared as text after decoding. This needs the order of the notes, the header
  // and the trailer's totals to come out the same again.
  EXPECT_EQ(Arquivo(r.ArquivoEnvio), lote);
  EXPECT_EQ(Elemento(r.ArquivoEnvio, "NomeArquivoRPS"), "Rps-055.txt");
}

// The service's return file with two issued notes: two invoices, each with its own
// record 3 item and record 4 value, and the header's registration in both.
TEST(ISSBarueri, ReturnFileLoadsOneInvoicePerIssuedNote) {
  // The second record 2 closes the first note: records 3 and 4 belong to the record 2 above them.
  // The second note has neither, so anything it shows there was carried over from the first.
  Cenario s(Barueri());
  const std::string item = "3000002" + TNFSeW_ISSBarueri::Texto("Corte", 60) + TNFSeW_ISSBarueri::Texto("0101", 9) +
                           "000000000001050" + "0500";
  const std::string texto = Retorno1() + "\r\n" + Retorno2("321", "10") + "\r\n" + item + "\r\n" +
                            "401000000000000150\r\n" + Retorno2("322", "11", "101500", "OUTRO CLIENTE") + "\r\n" +
                            "9xxxxxxx\r\n";
  TNotasFiscais& notas = s.c.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromString(texto)) << notas.ErroCarga;
  ASSERT_EQ(notas.Count(), 2);
  const TNFSe& a = notas.Items(0)->NFSe();
  const TNFSe& b = notas.Items(1)->NFSe();
  EXPECT_EQ(a.Numero, "000321");
  EXPECT_EQ(b.Numero, "000322");
  EXPECT_EQ(b.Tomador.RazaoSocial, "OUTRO CLIENTE");
  EXPECT_EQ(b.DataEmissao, EncodeDateTime(2024, 3, 16, 10, 15, 0));
  EXPECT_EQ(a.Servico.ItemServico.Count(), 1);
  EXPECT_DOUBLE_EQ(a.Servico.Valores.ValorIr, 1.5);
  EXPECT_EQ(b.Servico.ItemServico.Count(), 0) << "the first note's item stays with it";
  EXPECT_DOUBLE_EQ(b.Servico.Valores.ValorIr, 0);
  // Record 1 comes once at the top, yet its registration has to reach the second note as well.
  EXPECT_EQ(b.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
}

// A text without any record 2 is no document of the family: false, a message, and the
// list keeps what it had.
TEST(ISSBarueri, TextWithoutRecord2LoadsNothing) {
  // An empty text, a text of another kind, and a well-formed header and trailer with no RPS
  // between them. The last shows that record types 1 and 9 alone are not enough to make a
  // document.
  for (const std::string& texto : {std::string(), std::string("texto qualquer\r\n"),
                                   Retorno1() + "\r\n" + TNFSeW_ISSBarueri::Registro9(2, 0, 0) + "\r\n"}) {
    SCOPED_TRACE(texto);
    Cenario s(Barueri());
    TNotasFiscais& notas = s.c.NotasFiscais();
    // A note already in the list, which shows that a failed load neither clears nor adds.
    Nota(s, "1");
    EXPECT_FALSE(notas.LoadFromString(texto));
    EXPECT_EQ(notas.Count(), 1);
    EXPECT_NE(notas.ErroCarga.find("não reconhecido"), std::string::npos) << notas.ErroCarga;
  }
}

TEST(ISSBarueri, ReadsTheViewPageAndTheTakenServiceNfse) {
  // The note's content is the same in both forms and only the wrapping differs, so it is written
  // once. It mixes cases the checks below look at: an RPS number with blanks around it, a bar in
  // the description, an invoice with a payment form, and a cancellation.
  const std::string inf =
      "<NumeroNfe>321</NumeroNfe><SerieNfe>E</SerieNfe><CodigoVerificacao>AB12</CodigoVerificacao>"
      "<DataEmissao>2024-03-16T09:30:15</DataEmissao><PrestadorServico><RazaoSocial>EMPRESA</RazaoSocial>"
      "<IdentificacaoPrestador><InscricaoMunicipal>12345</InscricaoMunicipal><CpfCnpj><Cnpj>11222333000181</Cnpj>"
      "</CpfCnpj></IdentificacaoPrestador><Endereco><Endereco>RUA P</Endereco><Cidade>Barueri</Cidade></Endereco>"
      "</PrestadorServico><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>"
      "<Competencia>2024-03-01</Competencia><Rps><IdentificacaoRps><Numero> 10 </Numero><Serie>A</Serie>"
      "</IdentificacaoRps><DataEmissao>2024-03-15</DataEmissao></Rps><Servico><CodigoServico>0101</CodigoServico>"
      "<Discriminacao>Corte|Escova</Discriminacao><IssRetido>1</IssRetido><ValoresServicoPrestado>"
      "<ValorServicos>100.00</ValorServicos><ValorPis>1.00</ValorPis><ValorIr>2.00</ValorIr>"
      "</ValoresServicoPrestado><Fatura><FormaPagamentoFatura>3</FormaPagamentoFatura><NumeroFatura>F1</NumeroFatura>"
      "<ValorFatura>100.00</ValorFatura></Fatura></Servico><TomadorServico><RazaoSocial>CLIENTE</RazaoSocial>"
      "<IdentificacaoTomador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj></IdentificacaoTomador>"
      "<Endereco><ComplementoEndereco>SALA</ComplementoEndereco></Endereco></TomadorServico>"
      "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico><ValoresNfe><BaseCalculo>100.00</BaseCalculo>"
      "<ValorLiquidoNfe>97.00</ValorLiquidoNfe></ValoresNfe><CancelamentoNFe><DataCancelamento>2024-03-20T10:00:00"
      "</DataCancelamento><MotivoCancelamento>Erro</MotivoCancelamento></CancelamentoNFe>";
  // The two wrappings of that content: the prestador's view page and one entry of the taken
  // services list. The reader has to find the note under either set of element names.
  const std::vector<std::pair<const char*, std::string>> formas = {
      {"view page", "<ConsultarNfeServPrestadoResposta><ListaNfeServPrestado><CompNfeServPrestado><NfeServPrestado>"
                    "<InfNfeServPrestado>" + inf + "</InfNfeServPrestado></NfeServPrestado></CompNfeServPrestado>"
                    "</ListaNfeServPrestado></ConsultarNfeServPrestadoResposta>"},
      {"taken service", "<CompNfe><Nfe><InfNFe>" + inf + "</InfNFe></Nfe></CompNfe>"},
  };
  for (const auto& [nome, xml] : formas) {
    SCOPED_TRACE(nome);
    Cenario s(Barueri());
    TNFSe n;
    std::string tratado;
    TtpXML tipo = txmlRPS;
    ASSERT_TRUE(Provedor(s).LerXML(xml, n, tipo, tratado));
    EXPECT_EQ(n.Numero, "321");
    EXPECT_EQ(n.SeriePrestacao, "E");
    EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 16, 9, 30, 15));
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
    EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Barueri");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nEscova");
    EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
    // Worked out from the taxes in the document: PIS 1.00 and IR 2.00.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.RetencoesFederais, 3);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorTotalNotaFiscal, 100);
    EXPECT_EQ(n.FormaPagamento, 3);
    // The Fatura group becomes a payment instalment, with the number of the invoice as its name.
    ASSERT_EQ(n.CondicaoPagamento.Parcelas.Count(), 1);
    EXPECT_EQ(n.CondicaoPagamento.Parcelas.Items(0)->Parcela, "F1");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
    EXPECT_EQ(n.Tomador.Endereco.Complemento, "SALA");
    // The cancellation group alone marks the note as cancelled; the document has no separate
    // status field.
    EXPECT_EQ(n.SituacaoNfse, snCancelado);
    EXPECT_TRUE(n.NfseCancelamento.Sucesso);
    EXPECT_EQ(n.MotivoCancelamento, "Erro");
  }
}

// ---------------------------------------------------------------------------------------
// Provider: messages

TEST(ISSBarueri, FactoryAndConfiguration) {
  // The list of services is compared whole, so offering one more or one less fails. The "|" is the
  // same line break that the writer puts into the description and the reader takes out.
  Cenario s(Barueri());
  TVexaNFSeProviderISSBarueri& p = Provedor(s);
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarSituacao",
                                                             "ConsultarLote", "ConsultarServicoTomado",
                                                             "CancelarNfse"}));
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "|");
  EXPECT_EQ(p.ConfigGeral().NumMaxRpsEnviar, 1000);
  EXPECT_TRUE(p.ConfigGeral().UseCertificateHTTP);
}

// Every operation in both environments: address, SOAP 1.2 action, the client
// certificate, and the body: "nfe:<Operation>" holding the version and the message in
// CDATA, the message in the family namespace with its values escaped.
TEST(ISSBarueri, RequestsOfEveryOperationInBothEnvironments) {
  // The operation's name goes into the SOAP action and the body, while the message inside can have
  // a root of its own: ConsultaNFeRecebidaPeriodo carries NFeRecebidaPeriodo. The response is
  // fetched through a function because each query keeps its answer in a different object.
  struct Caso {
    const char* operacao;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string mensagem;
  };
  const std::string contrib = "<InscricaoMunicipal>12345</InscricaoMunicipal><CPFCNPJContrib>11222333000181</CPFCNPJContrib>";
  // The protocol "P<&1" shows that values are escaped once, in the message. The CDATA around the
  // message then carries it as it is, without a second escaping. The lot download takes the name
  // of the return file in place of a protocol.
  const std::vector<Caso> casos = {
      {"NFeLoteStatusArquivo", [](Cenario& s) { s.c.ConsultarSituacao("P<&1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); },
       "<NFeLoteStatusArquivo xmlns=\"" + kNs + "\">" + contrib +
           "<ProtocoloRemessa>P&lt;&amp;1</ProtocoloRemessa></NFeLoteStatusArquivo>"},
      {"NFeLoteBaixarArquivo", [](Cenario& s) { s.c.ConsultarLoteRps("RET_1.TXT"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "<NFeLoteBaixarArquivo xmlns=\"" + kNs + "\">" + contrib +
           "<NomeArqRetorno>RET_1.TXT</NomeArqRetorno></NFeLoteBaixarArquivo>"},
      {"ConsultaNFeRecebidaPeriodo",
       [](Cenario& s) {
         s.c.ConsultarNFSeServicoTomadoPorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), 2);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       "<NFeRecebidaPeriodo xmlns=\"" + kNs +
           "\"><CPFCNPJTomador>11222333000181</CPFCNPJTomador><DataInicial>2024-03-01</DataInicial><DataFinal>2024-03-31</DataFinal><Pagina>2</Pagina>"
           "</NFeRecebidaPeriodo>"},
  };
  for (bool producao : {true, false}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.operacao) + (producao ? " production" : " homologation"));
      Cenario s(Barueri(producao));
      // No answer is queued: the test looks only at the request, which the transport records all
      // the same.
      c.executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << CodigosErro(c.resposta(s)).size();
      const auto& q = s.Ultima();
      EXPECT_EQ(c.resposta(s).ArquivoEnvio, c.mensagem);
      EXPECT_EQ(q.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(q.Method, "POST");
      // SOAP 1.2 has no separate action header, so the action is a parameter of the content type.
      EXPECT_EQ(q.MimeType, "application/soap+xml;action=\"" + kNs + "/" + c.operacao + "\"");
      EXPECT_TRUE(q.CertificadoCliente);
      EXPECT_NE(InicioEnvelope(q.Body).find("xmlns:nfe=\"" + kNs + "\""), std::string::npos) << q.Body;
      EXPECT_EQ(CorpoSoap(q.Body), "<nfe:" + std::string(c.operacao) +
                                       "><nfe:VersaoSchema>1</nfe:VersaoSchema><nfe:MensagemXML><![CDATA[" +
                                       c.mensagem + "]]></nfe:MensagemXML></nfe:" + c.operacao + ">");
    }
  }
}

// Validates the message each operation sends against the schema of that operation. The
// cancellation uses the sending schema, since it goes out as an RPS file with a cancelled record.
TEST(ISSBarueri, MessagesPassTheOfficialSchemas) {
  QV_REQUIRE_SHARED("schemas/providers_other/barueri/NFeLoteEnviarArquivo.v1.xsd");
  const auto pasta = testsupport::SharedDir() / "schemas/providers_other/barueri";
  struct Caso {
    const char* schema;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
  };
  const std::vector<Caso> casos = {
      {"NFeLoteEnviarArquivo.v1.xsd",
       [](Cenario& s) {
         Nota(s);
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"NFeLoteStatusArquivo.v1.xsd", [](Cenario& s) { s.c.ConsultarSituacao("P1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"NFeLoteBaixarArquivo.v1.xsd", [](Cenario& s) { s.c.ConsultarLoteRps("RET.TXT"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"ConsultaNFeRecebidaPeriodo.v1.xsd",
       [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"NFeLoteEnviarArquivo.v1.xsd",
       [](Cenario& s) {
         // The invoice must have the number asked for, or the cancellation stops before there is a
         // message to validate.
         Nota(s).Numero = "789";
         TInfCancelamento inf;
         inf.NumeroNFSe = "789";
         inf.CodCancelamento = "02";
         inf.MotCancelamento = "Dados incorretos";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.schema);
    Cenario s(Barueri());
    c.executar(s);
    const std::string envio = c.resposta(s).ArquivoEnvio;
    // Stops here when no message was made, before the schema is asked about an empty text.
    // ValidarComSchema gives an empty text when it has nothing to report.
    ASSERT_FALSE(envio.empty()) << CodigosErro(c.resposta(s)).size();
    EXPECT_EQ(ValidarComSchema(s.dir.path(), pasta / c.schema, envio), "");
  }
}

// What the provider must notice by itself: each case expects the exact codes, in order, and no
// request.
TEST(ISSBarueri, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<std::string> codigos;
  };
  auto cancelar = [](const char* nfse, const char* cod, const char* motivo, bool comNota) {
    // Copies the arguments into the function that is returned, since it runs later, after this
    // call has ended. The pointers are to string literals, which stay valid.
    return [=](Cenario& s) {
      if (comNota) Nota(s).Numero = "789";
      TInfCancelamento inf;
      inf.NumeroNFSe = nfse;
      inf.CodCancelamento = cod;
      inf.MotCancelamento = motivo;
      s.c.CancelarNFSe(inf);
    };
  };
  // The return type is written out because a lambda would otherwise return a copy, and the
  // reference kept by std::function would then point to a temporary.
  auto canc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  // Errors are gathered and not stopped at the first, so a cancellation with nothing given reports
  // four codes. X137 is for an invoice list that holds 789 when 790 is asked for, and X002 for an
  // empty list, both here and when sending.
  const std::vector<Caso> casos = {
      {"situation without protocol", [](Cenario& s) { s.c.ConsultarSituacao(""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }, {"X101"}},
      {"download without protocol", [](Cenario& s) { s.c.ConsultarLoteRps(""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, {"X101"}},
      {"cancellation without anything", cancelar("", "", "", false), canc, {"X108", "X109", "X110", "X002"}},
      {"cancellation without reason", cancelar("789", "02", "", true), canc, {"X110"}},
      {"cancellation of an NFS-e not among the invoices", cancelar("790", "02", "Erro", true), canc, {"X137"}},
      {"cancellation with a field the file cannot hold",
       [](Cenario& s) {
         // Nine digits in the RPS number, so the request itself is complete and only the writing
         // of the record fails.
         Nota(s, "123456789").Numero = "789";
         TInfCancelamento inf;
         inf.NumeroNFSe = "789";
         inf.CodCancelamento = "02";
         inf.MotCancelamento = "Erro";
         s.c.CancelarNFSe(inf);
       },
       canc, {"X800"}},
      {"services taken without dates",
       [](Cenario& s) {
         // The query is filled by hand because the method for a period takes both dates as
         // arguments; here they are left unset.
         TInfConsultaNFSe inf;
         inf.tpConsulta = tcServicoTomado;
         s.c.ConsultarNFSeGenerico(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, {"X115", "X116"}},
      {"lot without RPS", [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, {"X002", "X005"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Cenario s(Barueri());
    c.executar(s);
    EXPECT_EQ(CodigosErro(c.resposta(s)), c.codigos);
    EXPECT_FALSE(c.resposta(s).Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// A missing address must end as an error in the response and not as an attempt to send. The
// description names the address that lacks, the production one in this scenario.
TEST(ISSBarueri, NoAddressInTheCatalogueEndsWithTheMissingAddressError) {
  OpcoesCenario o = Barueri();
  o.ComEnderecos = false;
  Cenario s(o);
  s.c.ConsultarSituacao("P1");
  const auto& r = s.c.WebService().ConsultaSituacao();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("URL de Produção"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(ISSBarueri, CancellationSendsTheCancelledRecordAlone) {
  struct Caso {
    int numeroRps;
    std::string arquivo;
  };
  // With an RPS number in the request the file is named after it, and with 0 after the NFS-e
  // number.
  for (const Caso& c : {Caso{0, "Rps-Canc-789.txt"}, Caso{11, "Rps-Canc-11.txt"}}) {
    SCOPED_TRACE(c.arquivo);
    Cenario s(Barueri());
    // A second invoice comes first in the list, so taking the first one instead of looking for 789
    // would fail the checks below.
    Nota(s, "10").Numero = "700";
    TNFSe& alvo = Nota(s, "11");
    alvo.Numero = "789";
    alvo.SeriePrestacao = "E";
    alvo.DataEmissao = EncodeDate(2024, 3, 16);
    s.Responder(Resposta("NFeLoteEnviarArquivo", "<R>" + Mensagens("OK200") + "<ProtocoloRemessa>PC</ProtocoloRemessa></R>"));
    TInfCancelamento inf;
    // The request brings the code and the reason, and the invoice found brings the series and the
    // issue date. The record at 40 to 62 needs both.
    inf.NumeroNFSe = "789";
    inf.NumeroRps = c.numeroRps;
    inf.CodCancelamento = "02";
    inf.MotCancelamento = "Dados incorretos";
    s.c.CancelarNFSe(inf);
    const auto& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "PC");
    EXPECT_EQ(Elemento(r.ArquivoEnvio, "NomeArquivoRPS"), c.arquivo);
    const std::vector<std::string> l = Linhas(Arquivo(r.ArquivoEnvio));
    ASSERT_EQ(l.size(), 1u) << "no record 1 nor 9";
    EXPECT_EQ(Pos(l[0], 16, 25), "0000000011");
    EXPECT_EQ(Pos(l[0], 40, 62), "C02789    E    20240316");
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().StatusRps, srNormal) << "the other invoice is untouched";
  }
}

// ---------------------------------------------------------------------------------------
// Provider: answers

TEST(ISSBarueri, SendAnswerWithTheServiceError) {
  // The three parts of the service's message must arrive unchanged, and the missing protocol must
  // not hide them behind another error.
  Cenario s(Barueri());
  Nota(s);
  s.Responder(Resposta("NFeLoteEnviarArquivo",
                       "<R>" + Mensagens("E1", "Arquivo inválido", "Reenvie") + "</R>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const auto& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E1", "Arquivo inválido", "Reenvie"}}));
  EXPECT_FALSE(r.Sucesso);
}

TEST(ISSBarueri, SituationAnswers) {
  struct Caso {
    std::string situacao, descricao;
  };
  // The code 7 has no description of its own and gives the same kind of text as a lot still
  // waiting. The -1 shows that the code is read with its sign.
  for (const Caso& c : {Caso{"1", "Arquivo Importado"}, Caso{"2", "Arquivo com Erros"}, Caso{"-1", "Em Processamento"},
                        Caso{"7", "Aguardando Processamento"}}) {
    SCOPED_TRACE(c.situacao);
    Cenario s(Barueri());
    s.Responder(Resposta("NFeLoteStatusArquivo",
                         "<R>" + Mensagens("OK200") +
                             "<ListaNfeArquivosRPS><DataEnvioArq>2024-03-15T10:00:00</DataEnvioArq><CodigoRemessa>55"
                             "</CodigoRemessa><NomeArqRetorno>RET_55.TXT</NomeArqRetorno><SituacaoArq>" +
                             c.situacao + "</SituacaoArq></ListaNfeArquivosRPS></R>"));
    s.c.ConsultarSituacao("PR-1");
    const auto& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Situacao, c.situacao);
    EXPECT_EQ(r.DescSituacao, c.descricao);
    // After this query Protocolo holds the name of the return file, no longer the PR-1 asked
    // about, because that name is what the lot download needs next.
    EXPECT_EQ(r.Protocolo, "RET_55.TXT");
    EXPECT_EQ(r.NumeroRps, "55");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 0, 0));
  }
  // A success message without the file's entry is no answer to the question, so it must give X201.
  Cenario s(Barueri());
  s.Responder(Resposta("NFeLoteStatusArquivo", "<R>" + Mensagens("OK200") + "</R>"));
  s.c.ConsultarSituacao("PR-1");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaSituacao()), std::vector<std::string>{"X201"});
}

// A return file may carry rejected lines: codes after character 1970, separated by semicolons.
// They become errors with the cause and solution of the provider's table, and nothing of the file
// is read as an issued note.
TEST(ISSBarueri, DownloadWithRejectedLines) {
  const std::string limpa = Retorno2("0", "10") + " ";  // 1971 characters: no error
  // The codes " 000 ; ;900" cover blanks around a code and an empty entry between two semicolons,
  // which must be skipped. 123 is not in the table and still gives an error, with "Desconhecido"
  // as both texts.
  const std::vector<std::pair<std::string, std::vector<Item>>> casos = {
      {"205;206",
       {{"205", "Número de RPS já enviado", "Informar um Número de RPS Válido"},
        {"206", "Numero do RPS enviado em Duplicidade no Arquivo",
         "Informar o RPS apenas uma vez no arquivo, caso envie vários arquivos simultâneos enviar o RPS uma vez em "
         "apenas 1 dos arquivos."}}},
      {"123", {{"123", "Desconhecido", "Desconhecido"}}},
      {" 000 ; ;900", {{"000", "Lay-Out do arquivo fora dos padrões",
                        "O arquivo enviado não é um arquivo de Remessa da NFe de Barueri. Enviar um arquivo com os "
                        "Registros: 1, 2, 9 e opcionalmente o registro tipo 3"},
                       {"900", "Tamanho do Registro diferente da especificação do layout",
                        "Reveja as posições/tamanho para cada registro, certifique-se que o tamanho dos registros "
                        "conferem com o layout e contém o caracter de fim de linha conforme especificado no layout"}}},
  };
  for (const auto& [codigos, esperados] : casos) {
    SCOPED_TRACE(codigos);
    // The view page is configured here, so the single request counted below shows that rejected
    // lines stop the step that would fetch it.
    Cenario s(Barueri(true, true));
    Nota(s);
    s.Responder(Resposta("NFeLoteBaixarArquivo",
                         "<R>" + Mensagens("OK200") + "<ArquivoRPSBase64>" +
                             ArquivoRetorno({Retorno1(), limpa, Retorno2("0", "11") + codigos}) +
                             "</ArquivoRPSBase64></R>"));
    // The reference is taken before the query and read after it, as the query fills the same
    // response object.
    TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    s.c.ConsultarLoteRps("RET.TXT");
    EXPECT_EQ(Itens(r.Erros()), esperados);
    EXPECT_FALSE(r.Sucesso);
    // Taken from the header, where it stands as eleven digits with its zeros.
    EXPECT_EQ(r.NumeroRps, "00000000010");
    EXPECT_EQ(r.Situacao, "");
    EXPECT_EQ(r.Protocolo, "RET.TXT") << "the protocol asked stays";
    EXPECT_EQ(r.Link, "");
    EXPECT_EQ(s.http->Requisicoes().size(), 1u) << "no page fetched";
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "") << "no invoice read";
  }
}

// An empty file element and an absent one must end alike, with X201 and the note left as it was.
TEST(ISSBarueri, DownloadWithoutFileGivesX201) {
  for (const std::string& doc : {std::string("<R><ArquivoRPSBase64></ArquivoRPSBase64></R>"), std::string("<R/>")}) {
    Cenario s(Barueri());
    Nota(s);
    s.Responder(Resposta("NFeLoteBaixarArquivo", doc));
    s.c.ConsultarLoteRps("RET.TXT");
    const auto& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X201"});
    EXPECT_EQ(r.NumeroRps, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
}

// The return file gives the number, series and verification code in both runs. When the view page
// is configured the provider goes on to fetch it, and the note is filled from the page instead of
// the file.
TEST(ISSBarueri, DownloadOfTheIssuedNoteReadsTheFileOrTheViewPage) {
  for (bool comLink : {false, true}) {
    SCOPED_TRACE(comLink ? "with the view page" : "file only");
    Cenario s(Barueri(true, comLink));
    Nota(s, "10");
    s.Responder(Resposta("NFeLoteBaixarArquivo", "<R>" + Mensagens("OK200") + "<ArquivoRPSBase64>" +
                                                     ArquivoRetorno({Retorno1(), Retorno2("321", "10"), "9"}) +
                                                     "</ArquivoRPSBase64></R>"));
    // Queued second because the answers are used in order: the download first, then the page.
    if (comLink)
      s.ResponderTexto("<?xml version=\"1.0\"?><ConsultarNfeServPrestadoResposta><ListaNfeServPrestado>"
                       "<CompNfeServPrestado><NfeServPrestado><InfNfeServPrestado><NumeroNfe>321</NumeroNfe>"
                       "<CodigoVerificacao>AB12CD34</CodigoVerificacao><DataEmissao>2024-03-16T09:30:15</DataEmissao>"
                       "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10"
                       "</Numero></IdentificacaoRps></Rps><Servico><Discriminacao>Da página</Discriminacao></Servico>"
                       "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfeServPrestado>"
                       "</NfeServPrestado></CompNfeServPrestado></ListaNfeServPrestado>"
                       "</ConsultarNfeServPrestadoResposta>");
    s.c.ConsultarLoteRps("RET.TXT");
    const auto& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Situacao, "1");
    EXPECT_EQ(r.DescSituacao, "Arquivo Importado");
    // For an issued note Protocolo ends up as the verification code, replacing the file name that
    // was asked for.
    EXPECT_EQ(r.Protocolo, "AB12CD34");
    EXPECT_EQ(r.NumeroNota, "000321");
    EXPECT_EQ(r.SerieRps, "A");
    EXPECT_EQ(r.SerieNota, "E");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 16, 9, 30, 15));
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1) << "the note of the remittance, not a new one";
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    // The file gives "000321" and the page "321", so the zeros are removed before comparing.
    EXPECT_EQ(Trim(RemoveZerosEsquerda(n.Numero)), "321");
    EXPECT_TRUE(s.c.NotasFiscais().Items(0)->Confirmada);
    if (comLink) {
      // The page's address is the configured link plus the verification code and the taker's
      // document, both from record 2.
      EXPECT_EQ(r.Link, kLink + "?codigoautenticidade=AB12CD34&numdoc=12345678909");
      ASSERT_EQ(s.http->Requisicoes().size(), 2u);
      EXPECT_EQ(s.Ultima().URL, r.Link);
      EXPECT_EQ(s.Ultima().Method, "GET");
      EXPECT_EQ(n.Servico.Discriminacao, "Da página");
    } else {
      EXPECT_EQ(r.Link, "");
      EXPECT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(n.Servico.Discriminacao, "Linha 1\r\nLinha 2");
    }
  }
}

// The invoices are matched to the records by RPS number, 10 and 11, and filled in place. A failed
// match would append a third note or leave one without its number.
TEST(ISSBarueri, DownloadOfSeveralNotesFillsEachItsOwn) {
  Cenario s(Barueri());
  Nota(s, "10").IdentificacaoRemessa = "55";
  Nota(s, "11");
  const std::string item = "3000001" + TNFSeW_ISSBarueri::Texto("X", 60) + TNFSeW_ISSBarueri::Texto("1", 9) +
                           "000000000001000" + "0200";
  s.Responder(Resposta("NFeLoteBaixarArquivo",
                       "<R><ArquivoRPSBase64>" +
                           ArquivoRetorno({"112345  PMB00200000000055", Retorno2("321", "10"), item,
                                           Retorno2("322", "11"), "9"}) +
                           "</ArquivoRPSBase64></R>"));
  s.c.ConsultarLoteRps("RET.TXT");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2) << "no note appended";
  const TNFSe& a = s.c.NotasFiscais().Items(0)->NFSe();
  const TNFSe& b = s.c.NotasFiscais().Items(1)->NFSe();
  EXPECT_EQ(a.Numero, "000321");
  EXPECT_EQ(a.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(b.Numero, "000322");
  EXPECT_EQ(b.Servico.ItemServico.Count(), 0) << "the first note's item stays with it";
}

// The notes of this query are services taken from others, so they replace the invoices in the list
// and do not join them.
TEST(ISSBarueri, ServicesTakenAnswers) {
  const std::string comp = "<CompNfe><Nfe><InfNFe><NumeroNfe>321</NumeroNfe><DataEmissao>2024-03-16T09:30:15"
                           "</DataEmissao></InfNFe></Nfe></CompNfe>";
  {
    Cenario s(Barueri());
    Nota(s, "99");
    s.Responder(Resposta("ConsultaNFeRecebidaPeriodo", "<R>" + Mensagens("OK200") + "<ListaNfe>" + comp +
                                                           comp.substr(0, 0) + "</ListaNfe></R>"));
    s.c.ConsultarNFSeServicoTomadoPorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    const auto& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1) << "the list is cleared first";
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  }
  {
    Cenario s(Barueri());
    s.Responder(Resposta("ConsultaNFeRecebidaPeriodo", "<R>" + Mensagens("E9", "Sem notas", "") + "</R>"));
    s.c.ConsultarNFSeServicoTomadoPorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    // The service's own error comes first, followed by X203 for the list that is missing.
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), (std::vector<std::string>{"E9", "X203"}));
  }
}

// Emitir alone runs the whole chain: it sends, asks for the situation until the lot is processed,
// then downloads the file. Each step needs what the one before it returned.
TEST(ISSBarueri, LotFollowUpDownloadsTheFileTheSituationNamed) {
  Cenario s(Barueri());
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  s.c.Configuracoes().WebServices().AguardarConsultaRet = 0;
  // Up to five tries, more than the two needed here, so the polling must end because of the
  // situation and not because the tries ran out.
  s.c.Configuracoes().WebServices().SetTentativas(5);
  std::vector<uint32_t> esperas;
  // Replaces the real waiting, so the test does not sleep between the queries.
  s.c.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
  Nota(s, "10");
  auto situacao = [&](const std::string& sit) {
    s.Responder(Resposta("NFeLoteStatusArquivo", "<R>" + Mensagens("OK200") +
                                                     "<ListaNfeArquivosRPS><NomeArqRetorno>RET_55.TXT</NomeArqRetorno>"
                                                     "<SituacaoArq>" + sit + "</SituacaoArq></ListaNfeArquivosRPS></R>"));
  };
  // The answers are used in the order queued: the protocol, a lot in process (-1), a lot imported
  // (1) and the file. The -1 has to cause one more query and the 1 has to end them.
  s.Responder(Resposta("NFeLoteEnviarArquivo", "<R><ProtocoloRemessa>PR-1</ProtocoloRemessa></R>"));
  situacao("-1");
  situacao("1");
  s.Responder(Resposta("NFeLoteBaixarArquivo", "<R><ArquivoRPSBase64>" +
                                                   ArquivoRetorno({Retorno1(), Retorno2("321", "10")}) +
                                                   "</ArquivoRPSBase64></R>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const auto& q = s.http->Requisicoes();
  ASSERT_EQ(q.size(), 4u) << "send, two situations, one download";
  // The protocol from sending goes into the situation query, and the file name from the situation
  // goes into the download.
  EXPECT_NE(q[1].Body.find("PR-1"), std::string::npos);
  EXPECT_NE(q[3].Body.find("<NomeArqRetorno>RET_55.TXT</NomeArqRetorno>"), std::string::npos) << q[3].Body;
  EXPECT_EQ(s.c.WebService().ConsultaLoteRps().Situacao, "1");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "AB12CD34");
}

TEST(ISSBarueri, ErrorTableHas82CodesInOrder) {
  using P = TVexaNFSeProviderISSBarueri;
  struct Caso {
    TCodigoErro codigo;
    const char* texto;
  };
  // Codes from the start, middle and end of the table, turned both ways. "000" keeps its three
  // digits and does not come first in the order.
  for (const Caso& c : {Caso{ce100, "100"}, Caso{ce200, "200"}, Caso{ce261, "261"}, Caso{ce300, "300"},
                        Caso{ce403, "403"}, Caso{ce000, "000"}, Caso{ce901, "901"}, Caso{ce999, "999"}}) {
    bool ok = false;
    EXPECT_EQ(P::StrToCodigoErro(ok, c.texto), c.codigo) << c.texto;
    EXPECT_TRUE(ok);
    EXPECT_EQ(P::CodigoErroToStr(c.codigo), c.texto);
  }
  // Enumerators count from zero, so the last one plus one is the number of codes. A code added
  // after ce999 would escape this check.
  EXPECT_EQ(static_cast<int>(ce999) + 1, 82);
  // Set to true first, so the false below can only come from the call.
  bool ok = true;
  // An unknown text gives ce999, the same value as the real code "999". Only the flag tells the
  // two apart, so a caller has to look at it.
  EXPECT_EQ(P::StrToCodigoErro(ok, "262"), ce999);
  EXPECT_FALSE(ok);
  EXPECT_EQ(P::GetCausa(ce255), "Nota Fiscal com valores zerados");
  EXPECT_EQ(P::GetSolucao(ce258),
            "Para prosseguir é necessário retificar o movimento através do menu \"Retificar Serviços Prestados\"");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
