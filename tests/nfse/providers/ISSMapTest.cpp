// The ISSMap family: the enciphered RPS (deciphered back with the openssl command line,
// never with the code under test), the key set-up, the readers of the service's NOTA and
// RPS documents, and the provider over the recording transport (golden requests of the
// four operations in both environments, paths with percent-encoded values, the checks
// before sending, the result codes, the secrets kept out of saved files).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSMap.GravarXml.hpp"
#include "ISSMap.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The scene's authorisation key "chave-autoriz" (13 bytes) as AES-128 takes it.
constexpr const char* kHexChaveCena = "63686176652d6175746f72697a000000";
// The issuer's CNPJ as the expected URLs and the cancellation letter must show it. The scenario's
// own configuration has to carry the same number, because the queries and the cancellation send it
// without any invoice being loaded.
constexpr const char* kCNPJEmitente = "11222333000181";

// Options for a scenario with this provider. The city code travels inside Params as
// "CodigoCidade:17" and comes out as the 17 in the request paths, so passing an empty Params gives
// the case of a missing city code.
OpcoesCenario Mapa(bool Producao = true, const std::string& Params = "CodigoCidade:17") {
  OpcoesCenario o;
  o.Provedor = "ISSMap";
  o.Producao = Producao;
  o.Params = Params;
  return o;
}

// Gives access to members that the general provider interface does not have. The cast fails when
// another class is registered under the name, and throwing then ends the test with a clear message
// instead of dereferencing null. The reference belongs to the scenario and must not outlive it.
TVexaNFSeProviderISSMap& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderISSMap*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor ISSMap");
  return *p;
}

// An invoice with every field the RPS carries filled.
TNFSe& NotaCompleta(Cenario& s, const std::string& Numero = "55") {
  TNFSe& n = s.NovaNota(Numero);
  // The time has nonzero hours, minutes and seconds so that the 19 characters 2024-03-15T10:30:45
  // can be checked whole after deciphering.
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 15, 10, 30, 45);
  n.NumeroLote = "7";
  // The accented letter takes one byte in Windows-1252 and two in UTF-8, so enciphering the wrong
  // encoding would show up as a different text after deciphering.
  n.Prestador.RazaoSocial = "SALÃO BELEZA LTDA";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = kCNPJEmitente;
  n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "ISENTO";
  n.Prestador.Endereco.Endereco = "RUA DAS FLORES";
  n.Prestador.Endereco.xMunicipio = "CIDADE TESTE";
  n.Prestador.Endereco.UF = "SP";
  n.Prestador.Endereco.CEP = "01001000";
  n.Prestador.Contato.Email = "salao@teste.com";
  n.Tomador.Endereco.xMunicipio = "CIDADE TESTE";
  n.Tomador.Contato.Email = "cliente@teste.com";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998";
  n.Servico.xItemListaServico = "Cabeleireiros";
  n.Servico.MunicipioPrestacaoServico = "CIDADE TESTE";
  // A nonzero amount is needed here for valorIss to hold text, since an ISS of 0 is written as an
  // empty element.
  n.Servico.Valores.ValorIss = 5;
  n.Servico.Valores.ValorLiquidoNfse = 100;
  return n;
}

// Writes one invoice and strips the outer blanks and the XML declaration, so that results can be
// compared and parsed from the root element on. The invoice must already have been added to the
// scenario. The call also fills that invoice's Alertas, which LengthLimitsApplyToThePlainValues
// reads afterwards.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// Names of the root's direct children in document order. Nodes that are not elements are passed
// over, so blanks or text between the tags do not disturb the comparison, and deeper levels are
// not visited.
std::vector<std::string> NomesFilhos(const std::string& Xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : d.Root()->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->Name());
  return r;
}

// Runs a harmless command and takes exit status 0 as proof that the tool can be started. Its
// output is thrown away so that it does not mix with the test report.
bool OpensslDisponivel() { return testsupport::RunCommand("openssl version > /dev/null 2>&1") == 0; }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so from inside a
// helper it would leave the helper and let the test run on. The do/while makes it a single
// statement that takes a semicolon. It belongs at the start of a test, before the first
// deciphering.
#define QV_EXIGIR_OPENSSL()                                                                 \
  do {                                                                                      \
    if (!OpensslDisponivel()) GTEST_SKIP() << "openssl command line not installed";         \
  } while (0)

// A Base64 field deciphered by the openssl command line (ACifra "-aes-128-ecb", ...,
// AHexChave the whole key in hexadecimal), without padding removal; the zero bytes that
// complete the last block are taken off and the Windows-1252 bytes given as UTF-8.
std::string Decifrar(const std::string& ABase64, const std::string& ACifra, const std::string& AHexChave) {
  testsupport::TempDir dir;
  const std::string bytes = DecodeBase64(ABase64);
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns a string. The length matters since openssl refuses an incomplete block
  // when -nopad is given.
  EXPECT_EQ(bytes.size() % 16, 0u) << ABase64;
  testsupport::WriteFile(dir / "in.bin", bytes);
  std::string saida;
  // With -nopad openssl hands back the last block as it is. Without it, openssl would look for
  // PKCS#7 padding, not find it in a block completed with zeros, and fail. ECB uses no
  // initialisation vector, so the key is the only parameter. The paths are quoted for the shell.
  const int rc = testsupport::RunCommand("openssl enc -d " + ACifra + " -nopad -K " + AHexChave + " -in '" +
                                             (dir / "in.bin").string() + "' -out '" + (dir / "out.bin").string() +
                                             "'",
                                         &saida);
  EXPECT_EQ(rc, 0) << saida;
  std::string claro = testsupport::ReadFile(dir / "out.bin");
  // Finds the last byte that is not zero. For "senha" in a 16-byte block that is position 4, so
  // everything from position 5 on is erased. When the text is empty or all zeros the search gives
  // npos, and erasing from 0 leaves an empty string.
  const size_t fim = claro.find_last_not_of('\0');
  claro.erase(fim == std::string::npos ? 0 : fim + 1);
  return AnsiToNativeString(claro);
}

// An element of a document written under the scene's key, deciphered.
std::string Claro(const std::string& Xml, const std::string& ATag) {
  // AES-128 is right here because the scene's 13-byte key fits in 16 bytes. A scenario with a
  // longer authorisation key would need Decifrar called directly with the matching cipher and key.
  return Decifrar(TextoEm(Xml, {ATag}), "-aes-128-ecb", kHexChaveCena);
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(ISSMap, RpsElementsInOrderWithKeyInPlain) {
  Cenario s(Mapa());
  NotaCompleta(s);
  const std::string xml = Gerar(s);
  // The comparison is exact in order and in letter case: numeroNfse and numeroNFSE are two
  // separate elements. The list also shows which optional elements are missing for this invoice,
  // such as motivoCancelamento and ieRgTomador, whose values are empty.
  EXPECT_EQ(NomesFilhos(xml),
            (std::vector<std::string>{
                "aliquota", "status", "cepPrestador", "cepTomador", "cidadePrestador", "cidadeTomador",
                "codigoServicoPrestado", "cpfCnpjPrestador", "cpfCnpjTomador", "numeroNfse", "dataHoraEmissao",
                "descServico", "emailPrestador", "emailTomador", "enderecoPrestador", "enderecoTomador",
                "estadoPrestador", "estadoTomador", "ieRgPrestador", "imPrestador", "imTomador", "Key",
                "localExecucao", "nomeRazaoPrestador", "nomeRazaoTomador", "numeroRPS", "retidoNaFonte",
                "servicoPrestado", "valorBaseCalculo", "valorDeducoes", "valorIss", "valorNota", "naturezaOperacao",
                "valorCredito", "numeroNFSE", "dataHoraEmissaoRPS", "resposta"}))
      << xml;
  // Two different keys are in play. This access key is sent readable in the document, while the
  // authorisation key enciphers the other fields and does not appear in it.
  EXPECT_EQ(TextoEm(xml, {"Key"}), "chave-acesso");
  // Every other element with text holds Base64 of whole blocks.
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  for (const TVexaXmlNode* f : d.Root()->Childrens()) {
    // An empty value is written as an empty element and not as an enciphered block, so it has no
    // Base64 to check.
    if (f->NodeType() != ntElement || f->Name() == "Key" || f->Content().empty()) continue;
    EXPECT_TRUE(StrIsBase64(f->Content())) << f->Name() << ": " << f->Content();
    // AES works on blocks of 16 bytes, so any other length means the text was cut or was not
    // enciphered as a whole.
    EXPECT_EQ(DecodeBase64(f->Content()).size() % 16, 0u) << f->Name();
  }
}

TEST(ISSMap, EmptyValuesLeaveOptionalElementsOutAndRequiredOnesEmpty) {
  // Each case changes one field of the full invoice and states how one element must come out. The
  // field vazio counts only when presente is true, because a missing element has no content to
  // look at.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string elemento;
    bool presente, vazio;
  };
  // The table separates three treatments. An empty optional value, such as the taker's e-mail,
  // removes its element. An empty CEP, an ISS of 0 or a rate of 0 keeps the element but leaves it
  // empty. Deductions and credit of 0 are still written as an enciphered amount, which
  // FieldsDecipherWithOpensslToTheirValues shows to be ",00" for the deductions.
  const std::vector<Caso> casos = {
      {"taker e-mail empty", [](TNFSe& n) { n.Tomador.Contato.Email.clear(); }, "emailTomador", false, true},
      {"taker e-mail filled", [](TNFSe&) {}, "emailTomador", true, false},
      {"taker CEP empty", [](TNFSe& n) { n.Tomador.Endereco.CEP.clear(); }, "cepTomador", true, true},
      {"ISS 0", [](TNFSe& n) { n.Servico.Valores.ValorIss = 0; }, "valorIss", true, true},
      {"deductions 0 (required amount)", [](TNFSe& n) { n.Servico.Valores.ValorDeducoes = 0; }, "valorDeducoes",
       true, false},
      {"credit 0 (required amount)", [](TNFSe& n) { n.ValorCredito = 0; }, "valorCredito", true, false},
      {"rate 0", [](TNFSe& n) { n.Servico.Valores.Aliquota = 0; }, "aliquota", true, true},
      {"no cancellation reason", [](TNFSe&) {}, "motivoCancelamento", false, true},
      {"taker state registration empty", [](TNFSe&) {}, "ieRgTomador", false, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa());
    // The scenario is built anew for every case, so a field cleared in one row cannot affect the
    // next.
    k.mudar(NotaCompleta(s));
    const std::string texto = TextoEm(Gerar(s), {k.elemento});
    // TextoEm answers "<ausente>" for a missing element and an empty string for an empty one. That
    // difference is what this test depends on.
    if (!k.presente) {
      EXPECT_EQ(texto, "<ausente>");
    } else {
      EXPECT_NE(texto, "<ausente>");
      EXPECT_EQ(texto.empty(), k.vazio) << texto;
    }
  }
}

TEST(ISSMap, LengthLimitsApplyToThePlainValues) {
  Cenario s(Mapa());
  TNFSe& n = NotaCompleta(s);
  n.Tomador.Endereco.CEP = "123456789";
  // The document itself is not needed. The call is made because writing is what collects the
  // alerts read on the next line, so the order of the two cannot change.
  Gerar(s);
  const std::string alertas = s.c.NotasFiscais().Items(0)->Alertas;
  // The 9-character CEP is too long; the Base64 texts (24 characters for "SP") are not
  // measured.
  EXPECT_NE(alertas.find("cepTomador"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("Tamanho maior que o máximo permitido"), std::string::npos) << alertas;
  // "SP" fills one 16-byte block, which Base64 turns into 24 characters. If the limit were applied
  // after enciphering, this two-letter field would be reported.
  EXPECT_EQ(alertas.find("estadoTomador"), std::string::npos) << alertas;
  // The issuer's CEP has 8 characters and must pass, which shows that the alert above comes from
  // the ninth character and not from the field being enciphered.
  EXPECT_EQ(alertas.find("cepPrestador"), std::string::npos) << alertas;
}

TEST(ISSMap, FieldsDecipherWithOpensslToTheirValues) {
  QV_EXIGIR_OPENSSL();
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string elemento, claro;
  };
  // The amounts show the number format: no grouping, two decimals, a comma, and no leading zero,
  // so 0.5 gives ",50" and 1234567.891 gives "1234567,89". The 16-byte name fills its block
  // exactly. A PKCS#7 scheme would add a block of sixteen 0x10 bytes there, which Decifrar would
  // not strip and the comparison would catch.
  const std::vector<Caso> casos = {
      {"deductions 0 in the pt-BR profile", [](TNFSe& n) { n.Servico.Valores.ValorDeducoes = 0; },
       "valorDeducoes", ",00"},
      {"amount with grouping left out", [](TNFSe& n) { n.Servico.Valores.BaseCalculo = 1234.5; },
       "valorBaseCalculo", "1234,50"},
      {"amount under 1", [](TNFSe& n) { n.Servico.Valores.Aliquota = 0.5; }, "aliquota", ",50"},
      {"large amount", [](TNFSe& n) { n.Servico.Valores.ValorLiquidoNfse = 1234567.891; }, "valorNota",
       "1234567,89"},
      {"date keeps its 19 characters", [](TNFSe&) {}, "dataHoraEmissao", "2024-03-15T10:30:45"},
      {"RPS date", [](TNFSe&) {}, "dataHoraEmissaoRPS", "2024-03-15T10:30:45"},
      {"ISS retained", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, "retidoNaFonte", "S"},
      {"ISS not retained", [](TNFSe& n) { n.Servico.Valores.IssRetido = stNormal; }, "retidoNaFonte", "N"},
      {"status constant", [](TNFSe&) {}, "status", "normal"},
      {"accented name in Windows-1252", [](TNFSe&) {}, "nomeRazaoPrestador", "SALÃO BELEZA LTDA"},
      {"exactly 16 bytes", [](TNFSe& n) { n.Tomador.RazaoSocial = "ABCDEFGHIJKLMNOP"; }, "nomeRazaoTomador",
       "ABCDEFGHIJKLMNOP"},
      {"nature of the operation", [](TNFSe& n) { n.NaturezaOperacao = no2; }, "naturezaOperacao", "2"},
      {"lot number", [](TNFSe&) {}, "resposta", "7"},
      {"RPS number", [](TNFSe&) {}, "numeroRPS", "55"},
      {"taker e-mail", [](TNFSe&) {}, "emailTomador", "cliente@teste.com"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa());
    k.mudar(NotaCompleta(s));
    EXPECT_EQ(Claro(Gerar(s), k.elemento), k.claro);
  }
}

TEST(ISSMap, LongDescriptionIsEncipheredWhole) {
  QV_EXIGIR_OPENSSL();
  std::string discriminacao;
  // The running number makes the pieces differ, so lost or repeated blocks cannot go unnoticed.
  // The first ten pieces take 22 bytes and the later ones 23, so the loop stops after fourteen
  // pieces at 312 bytes.
  for (int i = 0; discriminacao.size() < 300; ++i) discriminacao += "Corte e escova nº " + std::to_string(i) + "; ";
  // Thirteen whole pieces take 289 bytes, so the cut at 300 falls after "Corte e esc". It must not
  // fall inside the two-byte "º", which would leave invalid UTF-8 that could not come back
  // unchanged.
  discriminacao.resize(300);
  Cenario s(Mapa());
  NotaCompleta(s).Servico.Discriminacao = discriminacao;
  const std::string xml = Gerar(s);
  // Each of the thirteen "º" shrinks to one byte in Windows-1252, so 287 bytes are enciphered.
  // They fill 18 blocks, or 288 bytes, which are 384 characters in Base64. A text cut at the first
  // block would have only 24.
  EXPECT_GT(TextoEm(xml, {"descServico"}).size(), 300u);
  EXPECT_EQ(Claro(xml, "descServico"), discriminacao);
}

TEST(ISSMap, LineBreaksOfTheDescriptionBecomeTheProvidersText) {
  QV_EXIGIR_OPENSSL();
  struct Caso {
    const char* nome, *quebraConfigurada, *discriminacao, *claro;
  };
  // A break becomes ";" both when it is the configured mark and when it is a real line break.
  // "\r\n" counts as one break: treated as two it would give "Corte;;Escova".
  const std::vector<Caso> casos = {
      {"configured text", "|", "Corte|Escova", "Corte;Escova"},
      {"real line breaks", "|", "Corte\r\nEscova\nTintura", "Corte;Escova;Tintura"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa());
    // The mark is read from the configuration while the invoice is written, so it has to be set
    // before Gerar.
    s.c.Configuracoes().WebServices().QuebradeLinha = k.quebraConfigurada;
    NotaCompleta(s).Servico.Discriminacao = k.discriminacao;
    EXPECT_EQ(Claro(Gerar(s), "descServico"), k.claro);
  }
}

// Checks how a key of any length becomes an AES key: the shortest of 16, 24 or 32 bytes that holds
// it, completed with zeros, and anything past 32 bytes dropped. Because openssl gets the expanded
// key written out by hand, a mistake in the expansion cannot cancel itself out.
TEST(ISSMap, KeySetUpMatchesOpenssl) {
  QV_EXIGIR_OPENSSL();
  struct Caso {
    const char* nome;
    std::string chave, cifra, hex;
  };
  const std::string k40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  // The accented key has 9 bytes in Windows-1252, where "ç" and "ã" are e7 and e3, and is followed
  // by seven zeros. In UTF-8 it would have 11 bytes and give a different key, so a wrong
  // conversion fails here.
  const std::vector<Caso> casos = {
      {"10 bytes: AES-128, six zero bytes", "0123456789", "-aes-128-ecb", "30313233343536373839000000000000"},
      {"16 bytes: AES-128", "0123456789abcdef", "-aes-128-ecb", "30313233343536373839616263646566"},
      {"20 bytes: AES-192, four zero bytes", "0123456789abcdefghij", "-aes-192-ecb",
       "303132333435363738396162636465666768696a00000000"},
      {"28 bytes: AES-256, four zero bytes", "0123456789abcdefghijklmnopqr", "-aes-256-ecb",
       "303132333435363738396162636465666768696a6b6c6d6e6f70717200000000"},
      {"40 bytes: its first 32", k40, "-aes-256-ecb",
       "303132333435363738396162636465666768696a6b6c6d6e6f70717273747576"},
      {"accented key in Windows-1252", "chave-ção", "-aes-128-ecb", "63686176652de7e36f00000000000000"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const TCifraISSMap cifra(k.chave);
    // The text has 24 bytes, so it covers one full block and one completed with eight zeros.
    EXPECT_EQ(Decifrar(cifra.Texto("Corte de cabelo feminino"), k.cifra, k.hex), "Corte de cabelo feminino");
  }
}

// Compares results of the cipher class with each other, so the expansion rules are still checked
// on a machine without openssl.
TEST(ISSMap, KeysThatExpandAlikeEncipherAlike) {
  const std::string valor = "Corte de cabelo";
  // The explicit length of 16 keeps the zero bytes in the second key. Built from the literal
  // alone, the string would end at the first zero and both keys would be the same ten characters.
  EXPECT_EQ(TCifraISSMap("0123456789").Texto(valor),
            TCifraISSMap(std::string("0123456789\0\0\0\0\0\0", 16)).Texto(valor));
  const std::string k40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  EXPECT_EQ(TCifraISSMap(k40).Texto(valor), TCifraISSMap(k40.substr(0, 32)).Texto(valor));
  // Both keys select AES-256 and differ only in the last byte, which is zero for the 31-byte key
  // and "v" for the other. This shows that the cut comes after byte 32 and not before it.
  EXPECT_NE(TCifraISSMap(k40.substr(0, 31)).Texto(valor), TCifraISSMap(k40.substr(0, 32)).Texto(valor));
}

TEST(ISSMap, ValuesSharingTheirFirstBlockNoLongerEncipherAlike) {
  const TCifraISSMap cifra("chave-autoriz");
  // "ABCDEFGHIJKLMNOP" has exactly 16 bytes, so the two texts part at the block boundary. Were the
  // first block alone enciphered, both would give the same result.
  const std::string a = cifra.Texto("ABCDEFGHIJKLMNOP-primeiro"), b = cifra.Texto("ABCDEFGHIJKLMNOP-segundo");
  EXPECT_NE(a, b);
  // ECB: the first block is the same, the rest differs.
  EXPECT_EQ(DecodeBase64(a).substr(0, 16), DecodeBase64(b).substr(0, 16));
  // An empty value gives an empty text and not a block of zeros. The writer's empty required
  // elements rest on this.
  EXPECT_EQ(cifra.Texto(""), "");
}

TEST(ISSMap, NoKeyNoEncipherment) {
  // The key is checked in the constructor, so a cipher object without a key cannot exist and Texto
  // needs no check of its own.
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([] { TCifraISSMap c(""); }),
            "Emitente.WSChaveAutoriz não informada.");
  OpcoesCenario o = Mapa();
  o.WSChaveAutoriz = "";
  Cenario s(o);
  NotaCompleta(s);
  // The writer lets the exception through to its caller. The provider's operations behave
  // differently: they report the same text as error X125, as ChecksStopTheRequest shows.
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { Gerar(s); }), "Emitente.WSChaveAutoriz não informada.");
}

// ---------------------------------------------------------------------------------------
// Reader

struct Lido {
  // The document type as the reader determined it, which is separate from the tpXML kept in the
  // invoice.
  TtpXML tipo;
  // Held by pointer so that the result can be returned by moving it, without copying the invoice.
  std::unique_ptr<TNFSe> nota;
};

// Reads a document into a fresh invoice. Antes runs before the reading, which lets a test put
// values in place and see whether the reader replaces, keeps or adds to them. The type starts as
// txmlRPS, so a result of txmlNFSe proves that the reader recognised the document by itself.
Lido Ler(Cenario& s, const std::string& Xml, std::function<void(TNFSe&)> Antes = nullptr) {
  Lido l{txmlRPS, std::make_unique<TNFSe>()};
  if (Antes) Antes(*l.nota);
  std::string tratado;
  s.c.Provider()->LerXML(Xml, *l.nota, l.tipo, tratado);
  return l;
}

// A document with the amounts chosen so that the sums can be told apart. In LINK the ampersand is
// escaped twice: the XML parser turns "&amp;amp;" into "&amp;", and the reader must undo the
// second level to get a usable address.
const char* kNota =
    "<RETORNO><NOTA>"
    "<LINK>https://nfse.cidade.teste/ver?n=321&amp;amp;c=AB12</LINK><LOTE>7</LOTE><COD>321</COD>"
    "<SITCOD>1</SITCOD><SEQUENCIA>55</SEQUENCIA><RPS>AB12</RPS><MESCOMP>3</MESCOMP><ANOCOMP>2025</ANOCOMP>"
    "<DATA>15/03/2025</DATA><HORA>10:30:15</HORA><PRESTSUPERSIMP>S</PRESTSUPERSIMP>"
    "<OBSSERVICO>linha 1;linha 2</OBSSERVICO><ATIVCOD>0601</ATIVCOD><ATIVDESC>Cabeleireiros</ATIVDESC>"
    "<TOMMUNICIPIOCOD>3550308</TOMMUNICIPIOCOD><RETIDO>S</RETIDO>"
    "<BASECALC>100,00</BASECALC><VALORTOTALSERVICOS>120,00</VALORTOTALSERVICOS><IMPOSTO>5,00</IMPOSTO>"
    "<DEDUCAO>20,00</DEDUCAO><RETENCAO>5,00</RETENCAO><PIS>1,00</PIS><COFINS>2,00</COFINS><INSS>3,00</INSS>"
    "<IR>4,00</IR><CSLL>0,50</CSLL><ICMS>1,00</ICMS><IOF>0,25</IOF><ALIQUOTA>5,0000</ALIQUOTA>"
    "<PRESTNOMERAZAO>SALÃO &amp; CIA</PRESTNOMERAZAO><PRESTCPFCNPJ>11222333000181</PRESTCPFCNPJ>"
    "<PRESTCODMOBILIARIO>12345</PRESTCODMOBILIARIO><PRESTPREFIXODESC>RUA</PRESTPREFIXODESC>"
    "<PRESTLOGDESC>DAS FLORES</PRESTLOGDESC><PRESTNUMERO>10</PRESTNUMERO>"
    "<PRESTBAIRRODESC>CENTRO</PRESTBAIRRODESC><PRESTMUNICIPIOCOD>3550308</PRESTMUNICIPIOCOD>"
    "<PRESTMUNICIPIODESC>SAO PAULO</PRESTMUNICIPIODESC><PRESTMUNICIPIOUF>SP</PRESTMUNICIPIOUF>"
    "<PRESTCEP>01001000</PRESTCEP><TOMNOMERAZAO>CLIENTE</TOMNOMERAZAO><TOMCPFCNPJ>12345678909</TOMCPFCNPJ>"
    "<TOMINSCRICAOMUN>998</TOMINSCRICAOMUN><TOMPREFIXODESC>AV</TOMPREFIXODESC><TOMLOGDESC>BRASIL</TOMLOGDESC>"
    "<TOMNUMERO>5</TOMNUMERO><TOMBAIRRODESC>JARDIM</TOMBAIRRODESC><TOMMUNICIPIODESC>SAO PAULO</TOMMUNICIPIODESC>"
    "<TOMMUNICIPIOUF>SP</TOMMUNICIPIOUF><TOMCEP>02002000</TOMCEP>"
    "<SERVICOS><SERVICO><CODIGO>1</CODIGO><DESCRICAO>Corte;feminino</DESCRICAO><QUANTIDADE>2,00</QUANTIDADE>"
    "<VALOR>30,00</VALOR><DESCONTO>1,00</DESCONTO></SERVICO>"
    "<SERVICO><CODIGO>2</CODIGO><DESCRICAO>Escova</DESCRICAO><QUANTIDADE>1</QUANTIDADE><VALOR>60,00</VALOR>"
    "</SERVICO></SERVICOS>"
    "</NOTA></RETORNO>";

// Follows each tag of kNota to its place in the invoice, including the values that no tag holds
// directly and that the reader has to derive.
TEST(ISSMap, ReadsTheNotaDocument) {
  Cenario s(Mapa());
  const Lido l = Ler(s, kNota);
  const TNFSe& n = *l.nota;
  EXPECT_EQ(l.tipo, txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/ver?n=321&c=AB12");
  EXPECT_EQ(n.NumeroLote, "7");
  EXPECT_EQ(n.Numero, "321");
  // COD fills both the invoice number and the identifier, so the two must stay equal.
  EXPECT_EQ(n.InfID.ID, "321");
  EXPECT_EQ(n.Situacao, 1);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "55");
  // The verification code comes from the tag named RPS. The number of the RPS comes from
  // SEQUENCIA, checked just above, and swapping the two would be easy.
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  // The document gives only month and year, so the competence is set to the first day of the
  // month.
  EXPECT_EQ(n.Competencia, EncodeDate(2025, 3, 1));
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2025, 3, 15, 10, 30, 15));
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  // The service sends line breaks as ";", the same sign the writer puts in their place, and
  // reading turns it back into "\r\n".
  EXPECT_EQ(n.OutrasInformacoes, "linha 1\r\nlinha 2");
  EXPECT_EQ(n.Servico.ItemListaServico, "0601");
  EXPECT_EQ(n.Servico.xItemListaServico, "Cabeleireiros");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3550308");
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 3550308);
  const TValores& v = n.Servico.Valores;
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 100);
  EXPECT_DOUBLE_EQ(v.ValorServicos, 120);
  EXPECT_DOUBLE_EQ(v.ValorIss, 5);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 20);
  EXPECT_DOUBLE_EQ(v.valorOutrasRetencoes, 5);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 5);
  // The five federal retentions added up: PIS 1.00, COFINS 2.00, INSS 3.00, IR 4.00 and CSLL 0.50.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 10.5);
  // ICMS 1.00 plus IOF 0.25. These two are kept apart from the federal sum.
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 1.25);
  EXPECT_DOUBLE_EQ(v.Aliquota, 5);
  // The net value is 5 below the calculation base of 100. The 10.50 of federal retentions is not
  // taken off here, which would have given 84.50.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 95);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 120);
  const TDadosPrestador& p = n.Prestador;
  EXPECT_EQ(p.RazaoSocial, "SALÃO & CIA");
  // The document carries a single name for the issuer, so the trade name receives it too.
  EXPECT_EQ(p.NomeFantasia, "SALÃO & CIA");
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  // Prefix and street name arrive in two tags and are joined with a blank between them.
  EXPECT_EQ(p.Endereco.Endereco, "RUA DAS FLORES");
  EXPECT_EQ(p.Endereco.Numero, "10");
  EXPECT_EQ(p.Endereco.Bairro, "CENTRO");
  EXPECT_EQ(p.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(p.Endereco.xMunicipio, "SAO PAULO");
  EXPECT_EQ(p.Endereco.UF, "SP");
  EXPECT_EQ(p.Endereco.CEP, "01001000");
  const TDadosTomador& t = n.Tomador;
  EXPECT_EQ(t.RazaoSocial, "CLIENTE");
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "998");
  EXPECT_EQ(t.Endereco.Endereco, "AV BRASIL");
  EXPECT_EQ(t.Endereco.Numero, "5");
  EXPECT_EQ(t.Endereco.Bairro, "JARDIM");
  EXPECT_EQ(t.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(t.Endereco.xMunicipio, "SAO PAULO");
  EXPECT_EQ(t.Endereco.UF, "SP");
  EXPECT_EQ(t.Endereco.CEP, "02002000");
  // ASSERT stops the test here when items are missing, since the lines below access them by
  // position.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const TItemServicoCollectionItem& i0 = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(i0.CodServ, "1");
  EXPECT_EQ(i0.Descricao, "Corte\r\nfeminino");
  EXPECT_DOUBLE_EQ(i0.Quantidade, 2);
  EXPECT_DOUBLE_EQ(i0.ValorUnitario, 30);
  EXPECT_DOUBLE_EQ(i0.DescontoIncondicionado, 1);
  // Quantity times unit price, 2 x 30. The discount of 1.00 stays in its own field and does not
  // lower the total.
  EXPECT_DOUBLE_EQ(i0.ValorTotal, 60);
  // The document has no tag for this, so the value is one the reader sets itself.
  EXPECT_EQ(i0.Tributavel, snSim);
  EXPECT_EQ(n.Servico.ItemServico.Items(1)->Descricao, "Escova");
  // None of the cancellation tags is present, and that alone makes the invoice a normal one.
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_FALSE(n.NfseCancelamento.Sucesso);
}

// An NFS-e document of the cases below: the fields in a "NOTA" child of the root, or in
// the root itself (ASemNota).
std::string Nota(const std::string& AConteudo, bool ASemNota = false) {
  // Without the NOTA child the root gets another name too, so the reader must find the fields by
  // looking in the root itself.
  if (ASemNota) return "<NOTA_FISCAL>" + AConteudo + "</NOTA_FISCAL>";
  return "<RETORNO><NOTA>" + AConteudo + "</NOTA></RETORNO>";
}

// The answer's other retentions replace what the invoice held (the RPS sent, or a first
// reading of the same NFS-e): they are not added to it.
TEST(ISSMap, OtherRetentionsOfTheNotaReplaceTheInvoicesOwn) {
  Cenario s(Mapa());
  // Adding instead of replacing would give 9.99 + 1.25 = 11.24.
  const Lido l = Ler(s, kNota, [](TNFSe& n) { n.Servico.Valores.OutrasRetencoes = 9.99; });
  EXPECT_DOUBLE_EQ(l.nota->Servico.Valores.OutrasRetencoes, 1.25);
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // The same invoice is read a second time. A sum that did not start from zero would now stand at
  // 2.50.
  s.c.Provider()->LerXML(kNota, *l.nota, tipo, tratado);
  EXPECT_DOUBLE_EQ(l.nota->Servico.Valores.OutrasRetencoes, 1.25);
}

TEST(ISSMap, NotaCasesOfCompetenceRetentionCancellationAndPlacement) {
  // A date that none of the documents contains, so finding it after the reading means that the
  // field was left untouched.
  const TDateTime competenciaAntes = EncodeDate(2020, 1, 1);
  struct Caso {
    const char* nome;
    std::string xml;
    std::function<void(const TNFSe&)> conferir;
  };
  // Each row gives a fragment and what must hold after it. Unusable values, such as RETIDO X, year
  // 0 or month 13, keep what the invoice had. For a cancellation, a readable date, a reason or a
  // justification is enough on its own. A time without a usable date does not count, so "--" with
  // 08:15:00 leaves the invoice normal and its cancellation date at 0.
  const std::vector<Caso> casos = {
      {"fields in the root when there is no NOTA child", Nota("<COD>9</COD><RETIDO>N</RETIDO>", true),
       [](const TNFSe& n) {
         EXPECT_EQ(n.Numero, "9");
         EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
       }},
      {"RETIDO X leaves the retention as it was", Nota("<COD>9</COD><RETIDO>X</RETIDO>"),
       [](const TNFSe& n) { EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao); }},
      {"ANOCOMP 0 leaves the competence", Nota("<MESCOMP>3</MESCOMP><ANOCOMP>0</ANOCOMP>"),
       [&](const TNFSe& n) { EXPECT_EQ(n.Competencia, competenciaAntes); }},
      {"month 13 leaves the competence", Nota("<MESCOMP>13</MESCOMP><ANOCOMP>2025</ANOCOMP>"),
       [&](const TNFSe& n) { EXPECT_EQ(n.Competencia, competenciaAntes); }},
      {"cancelled at a date and time",
       Nota("<DATACANCEL>20/03/2025</DATACANCEL><HORACANCEL>08:15:00</HORACANCEL>"),
       [](const TNFSe& n) {
         EXPECT_EQ(n.NfseCancelamento.DataHora, EncodeDateTime(2025, 3, 20, 8, 15, 0));
         EXPECT_TRUE(n.NfseCancelamento.Sucesso);
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
       }},
      {"cancelled with a reason only", Nota("<MOTIVOCANCEL> Erro de digitação </MOTIVOCANCEL>"),
       [](const TNFSe& n) {
         // The blanks around the reason in the document are removed.
         EXPECT_EQ(n.MotivoCancelamento, "Erro de digitação");
         EXPECT_TRUE(n.NfseCancelamento.Sucesso);
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
       }},
      {"cancelled with a justification only", Nota("<JUSTCANCEL>Pedido do cliente</JUSTCANCEL>"),
       [](const TNFSe& n) {
         EXPECT_EQ(n.JustificativaCancelamento, "Pedido do cliente");
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
       }},
      {"a cancellation date without digits is no cancellation",
       Nota("<DATACANCEL>--</DATACANCEL><HORACANCEL>08:15:00</HORACANCEL>"),
       [](const TNFSe& n) {
         EXPECT_EQ(n.NfseCancelamento.DataHora, 0);
         EXPECT_FALSE(n.NfseCancelamento.Sucesso);
         EXPECT_EQ(n.SituacaoNfse, snNormal);
       }},
      {"SERVICOS replaces the items", Nota("<SERVICOS><SERVICO><CODIGO>3</CODIGO></SERVICO></SERVICOS>"),
       [](const TNFSe& n) {
         // The invoice held items "a" and "b" before the reading. One item left means they were
         // discarded, where appending would have given three.
         ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
         EXPECT_EQ(n.Servico.ItemServico.Items(0)->CodServ, "3");
       }},
      {"without SERVICOS the items stay", Nota("<COD>9</COD>"),
       [](const TNFSe& n) { EXPECT_EQ(n.Servico.ItemServico.Count(), 2); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa());
    // Every case starts from this state: an old competence, the ISS retained and two items. The
    // retention begins as stRetencao so that RETIDO N has something to change and RETIDO X
    // something to keep.
    const Lido l = Ler(s, k.xml, [&](TNFSe& n) {
      n.Competencia = competenciaAntes;
      n.Servico.Valores.IssRetido = stRetencao;
      n.Servico.ItemServico.New()->CodServ = "a";
      n.Servico.ItemServico.New()->CodServ = "b";
    });
    EXPECT_EQ(l.tipo, txmlNFSe);
    k.conferir(*l.nota);
  }
}

// This RPS form, with a TOMADOR group and readable values, is not the enciphered one that the
// writer produces. The reader accepts both, and ReadsBackTheRpsItWrote covers the other.
TEST(ISSMap, ReadsTheRpsDocument) {
  Cenario s(Mapa());
  const Lido l = Ler(s,
                     "<rps><LOTE>7</LOTE><SEQUENCIA>55</SEQUENCIA><DATAEMISSAO>15/03/2025</DATAEMISSAO>"
                     "<HORAEMISSAO>10:30:15</HORAEMISSAO><SITUACAO>2</SITUACAO><ATIVIDADE>0601</ATIVIDADE>"
                     "<OBSERVACAO>a;b</OBSERVACAO><RETIDO>S</RETIDO><ALIQUOTAAPLICADA>5,00</ALIQUOTAAPLICADA>"
                     "<DEDUCAO>2,00</DEDUCAO><IMPOSTO>3,00</IMPOSTO><RETENCAO>4,00</RETENCAO><PIS>1,00</PIS>"
                     "<COFINS>1,50</COFINS><INSS>2,50</INSS><IR>3,50</IR><CSLL>0,50</CSLL>"
                     "<TOMADOR><CPFCNPJ>12345678909</CPFCNPJ><RGIE>123</RGIE><NOMERAZAO>CLIENTE</NOMERAZAO>"
                     "<NOMEFANTASIA>CLI</NOMEFANTASIA><MUNICIPIO>3550308</MUNICIPIO><BAIRRO>CENTRO</BAIRRO>"
                     "<CEP>01001000</CEP><PREFIXO>RUA</PREFIXO><LOGRADOURO>A</LOGRADOURO>"
                     "<COMPLEMENTO>AP 1</COMPLEMENTO><NUMERO>1</NUMERO><EMAIL>c@teste.com</EMAIL></TOMADOR>"
                     "<DATAVENCIMENTO>30/04/2025</DATAVENCIMENTO>"
                     "<SERVICOS><SERVICO><DESCRICAO>Corte;curto</DESCRICAO><VALORUNIT>30,00</VALORUNIT>"
                     "<QUANTIDADE>1,5000</QUANTIDADE><DESCONTO>2,00</DESCONTO></SERVICO></SERVICOS></rps>");
  const TNFSe& n = *l.nota;
  EXPECT_EQ(l.tipo, txmlRPS);
  EXPECT_EQ(n.NumeroLote, "7");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "55");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2025, 3, 15, 10, 30, 15));
  EXPECT_EQ(n.Situacao, 2);
  EXPECT_EQ(n.Servico.ItemListaServico, "0601");
  // OBSERVACAO fills the description of the service here, whereas OBSSERVICO of the NOTA document
  // goes to OutrasInformacoes.
  EXPECT_EQ(n.Servico.Discriminacao, "a\r\nb");
  const TValores& v = n.Servico.Valores;
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.Aliquota, 5);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 2);
  // IMPOSTO with 3.00 goes to the other retentions and RETENCAO with 4.00 to the retained ISS. The
  // amounts differ on purpose, so that an exchange of the two tags would be seen.
  EXPECT_DOUBLE_EQ(v.valorOutrasRetencoes, 3);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 4);
  // 1.00 + 1.50 + 2.50 + 3.50 + 0.50. No two groups of tags share this check, but it tests the sum
  // and not which field took which amount.
  EXPECT_DOUBLE_EQ(v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll, 9);
  const TDadosTomador& t = n.Tomador;
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoEstadual, "123");
  EXPECT_EQ(t.RazaoSocial, "CLIENTE");
  EXPECT_EQ(t.NomeFantasia, "CLI");
  EXPECT_EQ(t.Endereco.CodigoMunicipio, "3550308");
  // The prefix is kept as the type of street. In the NOTA document it is joined to the street name
  // instead.
  EXPECT_EQ(t.Endereco.TipoLogradouro, "RUA");
  EXPECT_EQ(t.Endereco.Endereco, "A");
  EXPECT_EQ(t.Endereco.Complemento, "AP 1");
  EXPECT_EQ(t.Endereco.Numero, "1");
  EXPECT_EQ(t.Endereco.CEP, "01001000");
  EXPECT_EQ(t.Endereco.Bairro, "CENTRO");
  EXPECT_EQ(t.Contato.Email, "c@teste.com");
  EXPECT_EQ(n.Vencimento, EncodeDate(2025, 4, 30));
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const TItemServicoCollectionItem& i = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(i.Descricao, "Corte\r\ncurto");
  EXPECT_DOUBLE_EQ(i.ValorUnitario, 30);
  EXPECT_DOUBLE_EQ(i.Quantidade, 1.5);
  // 1.5 x 30, again with the discount of 2.00 left out of the total.
  EXPECT_DOUBLE_EQ(i.ValorTotal, 45);
  EXPECT_DOUBLE_EQ(i.DescontoIncondicionado, 2);
}

// The RPS this family writes is read back deciphered, every field into the one it came
// from, so that writing it again gives the same document.
TEST(ISSMap, ReadsBackTheRpsItWrote) {
  Cenario s(Mapa());
  TNFSe& n = NotaCompleta(s);
  // The single "\n" is written as ";" and read back as "\r\n", so the text read is not byte for
  // byte the one given here. A second writing still matches, because both kinds of break become
  // ";".
  n.Servico.Discriminacao = "Corte de cabelo feminino\ncom escova, lavagem e finalização";
  n.Servico.Valores.Aliquota = 2.5;
  n.Servico.Valores.ValorDeducoes = 0.5;
  n.Servico.Valores.IssRetido = stRetencao;
  n.NaturezaOperacao = no2;
  const std::string primeiro = Gerar(s);
  // Reads with the authorisation key from the same scenario's configuration. A scenario with
  // another key could not decipher the document.
  const Lido l = Ler(s, primeiro);
  const TNFSe& lida = *l.nota;
  EXPECT_EQ(l.tipo, txmlRPS);
  // The enciphered values keep their accents.
  EXPECT_EQ(lida.Servico.Discriminacao, "Corte de cabelo feminino\r\ncom escova, lavagem e finalização");
  EXPECT_EQ(lida.Prestador.RazaoSocial, "SALÃO BELEZA LTDA");
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "55");
  EXPECT_EQ(lida.Numero, n.Numero);
  EXPECT_EQ(lida.NumeroLote, "7");
  EXPECT_EQ(lida.DataEmissaoRps, EncodeDateTime(2024, 3, 15, 10, 30, 45));
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.Aliquota, 2.5);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorDeducoes, 0.5);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorLiquidoNfse, 100);
  EXPECT_EQ(lida.Servico.Valores.IssRetido, stRetencao);
  EXPECT_EQ(lida.NaturezaOperacao, no2);
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.InscricaoMunicipal, "998");

  std::string segundo, alertas;
  // The invoice that was read is not in the component's list, so the provider is called directly.
  // The declaration and outer blanks are then removed in the same way as in Gerar.
  Provedor(s).GerarXml(*l.nota, segundo, alertas);
  // Equality down to the last character is possible because ECB uses no random part: the same
  // value under the same key gives the same text.
  EXPECT_EQ(RemoverDeclaracaoXML(Trim(segundo)), primeiro);
}

TEST(ISSMap, RpsWithoutTheKeyOrWithAFieldThatDoesNotDecipherIsReadWithAlerts) {
  Cenario s(Mapa());
  NotaCompleta(s);
  std::string xml = Gerar(s);
  // Takes the enciphered name from the document itself, so that the replacement below hits that
  // field wherever the text occurs.
  const std::string nome = TextoEm(xml, {"nomeRazaoPrestador"});
  xml = StringReplace(xml, nome, "bm8=", rfReplaceAll);  // Base64, but no whole block
  const Lido l = Ler(s, xml);
  // One field that does not decipher is left empty and the reading goes on, so the RPS number is
  // still there.
  EXPECT_EQ(l.nota->Prestador.RazaoSocial, "");
  EXPECT_EQ(l.nota->IdentificacaoRps.Numero, "55");
  // The alert names the element, so the user can tell which field was lost.
  EXPECT_EQ(Provedor(s).AlertasLeitura(),
            (std::vector<std::string>{"Campo nomeRazaoPrestador não decifrado com a chave de autorização"}));

  // The key is taken from the configuration at the time of reading, so clearing it here affects
  // the next call on the same provider.
  s.c.Configuracoes().Geral().Emitente().WSChaveAutoriz.clear();
  const Lido semChave = Ler(s, xml);
  EXPECT_EQ(semChave.nota->IdentificacaoRps.Numero, "");
  // The list holds only the alert of the second reading. The one about nomeRazaoPrestador is gone,
  // so the alerts are started anew for each document, and callers must fetch them before reading
  // another.
  EXPECT_EQ(Provedor(s).AlertasLeitura(), (std::vector<std::string>{"Emitente.WSChaveAutoriz não informada."}));
}

TEST(ISSMap, RpsDateThatDoesNotReadIsZero) {
  Cenario s(Mapa());
  // The document writes day, month and year with slashes elsewhere, so this date and time are not
  // readable. The date set beforehand shows that the field becomes 0 and does not keep its old
  // value, unlike the competence in the NOTA cases.
  const Lido l = Ler(s, "<rps><DATAEMISSAO>2025-03-15</DATAEMISSAO><HORAEMISSAO>x</HORAEMISSAO></rps>",
                     [](TNFSe& n) { n.DataEmissao = EncodeDate(2020, 1, 1); });
  EXPECT_EQ(l.nota->DataEmissao, 0);
}

TEST(ISSMap, ReaderRefusesAnEmptyText) {
  Cenario s(Mapa());
  // An empty text is an error that reaches the caller as an exception, while fields that cannot be
  // read inside a document only produce alerts or zero values.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Ler(s, ""); }), "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Provider: requests

TEST(ISSMap, ProviderIsRegisteredWithItsServices) {
  Cenario s(Mapa());
  TVexaNFSeProviderISSMap& p = Provedor(s);
  EXPECT_EQ(p.FpCodigoCidade, "17");
  // The offered services are compared as a whole list, so a service added to the provider or
  // removed from it has to be entered here as well.
  EXPECT_EQ(ServicosOferecidos(p),
            (std::vector<std::string>{"EnviarUnitario", "ConsultarRps", "CancelarNfse", "ConsultarLinkNfse"}));
  // The requests carry no client certificate; MethodAndAddressOfEachOperation checks the same on
  // the recorded request.
  EXPECT_FALSE(p.GetConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.GetConfigGeral().ModoEnvio, meUnitario);
}

// The automatic mode leaves the choice to the provider, whose ModoEnvio is meUnitario, so the one
// invoice goes out in a single POST.
void Enviar(Cenario& s) {
  NotaCompleta(s);
  s.c.Emitir("1", meAutomatico, false);
}

// The series "A" and the type "1" do not appear in the resulting path, which holds the city code,
// the issuer, the taker and the RPS number.
void ConsultarRps(Cenario& s) { s.c.ConsultarNFSePorRps("55", "A", "1", "", "98765432000199"); }

// Only the RPS number is given. The issuer's CNPJ in the path comes from the configuration, and no
// invoice has to be loaded.
void ConsultarLink(Cenario& s) {
  TInfConsultaLinkNFSe inf;
  inf.NumeroRps = 55;
  s.c.ConsultarLinkNFSe(inf);
}

// The defaults form a valid cancellation. The checks before sending replace one argument at a
// time, so each of them fails for a single reason.
TInfCancelamento Cancelamento(int ANumeroRps = 55, const std::string& ATomador = "98765432000199",
                              const std::string& AMotivo = "Servico nao prestado") {
  TInfCancelamento inf;
  inf.NumeroRps = ANumeroRps;
  inf.CNPJCPFTomador = ATomador;
  inf.MotCancelamento = AMotivo;
  return inf;
}

void Cancelar(Cenario& s) {
  TInfCancelamento inf = Cancelamento();
  s.c.CancelarNFSe(inf);
}

// Pairs an operation with the place where its result is kept. The response must be fetched from
// the same scenario after executar has run, as it belongs to that component.
struct Operacao {
  const char* nome;
  std::function<void(Cenario&)> executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
};

const std::vector<Operacao>& Operacoes() {
  // The position in this list is used as an index by MethodAndAddressOfEachOperation, so new
  // operations go at the end. The lambdas state their return type because the four responses are
  // different classes, each handed out as a reference to the common base. Without it the type
  // would be deduced as a value.
  static const std::vector<Operacao> ops = {
      {"send", Enviar, [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"query by RPS", ConsultarRps,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"link query", ConsultarLink,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); }},
      {"cancellation", Cancelar,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

// Code 100 is the service's sign of success. The same answer serves the four operations.
const char* kSucesso = "<retorno><codigo>100</codigo><mensagem>Processo concluído com sucesso</mensagem></retorno>";

TEST(ISSMap, MethodAndAddressOfEachOperation) {
  struct Caso {
    const char* nome;
    bool producao;
    size_t operacao;
    std::string metodo, url;
    bool comCorpo;
  };
  const std::string base = kURLProducao, hom = kURLHomologacao;
  // Sending changes its path between environments, from /novo/enviar to /teste/enviar. The query
  // by RPS keeps its path and changes only the base address. The number in each row is the
  // position in Operacoes().
  const std::vector<Caso> casos = {
      {"send in production", true, 0, "POST", base + "/novo/enviar/17", true},
      {"send in homologation", false, 0, "POST", hom + "/teste/enviar/17", true},
      {"query by RPS", true, 1, "GET", base + "/consulta/17/11222333000181/98765432000199/55", false},
      {"query by RPS in homologation", false, 1, "GET", hom + "/consulta/17/11222333000181/98765432000199/55", false},
      {"link query", true, 2, "GET", base + "/QRCode/17/11222333000181/55", false},
      {"cancellation", true, 3, "POST", base + "/cancela/17", true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa(k.producao));
    // The answer has to be queued before the operation runs, because the recording transport gives
    // it out during the call.
    s.ResponderTexto(kSucesso);
    const Operacao& op = Operacoes()[k.operacao];
    op.executar(s);
    const TNFSeWebserviceResponse& r = op.resposta(s);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    // ASSERT is needed because the lines below look at the last recorded request, which does not
    // exist if none was made.
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Ultima().Method, k.metodo);
    EXPECT_EQ(s.Ultima().URL, k.url);
    EXPECT_EQ(s.Ultima().MimeType, "application/xml");
    // The GET operations carry their values in the path alone, so their body must be empty. The
    // MIME type is set for them all the same.
    EXPECT_EQ(s.Ultima().Body.empty(), !k.comCorpo) << s.Ultima().Body;
    EXPECT_FALSE(s.Ultima().CertificadoCliente);
  }
}

TEST(ISSMap, GoldenRequests) {
  // One reference file per environment holds the four operations in order. Whole enciphered bodies
  // can be compared with a file because the invoice's date is fixed and equal values always
  // encipher alike.
  for (const bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "production" : "homologation");
    std::string tabela;
    for (const Operacao& op : Operacoes()) {
      // With a scenario per operation, nothing left over from sending can find its way into a
      // later request.
      Cenario s(Mapa(producao));
      s.ResponderTexto(kSucesso);
      op.executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << op.nome;
      tabela += DescreverRequisicao(op.nome, s.Ultima());
    }
    ConferirGolden(producao ? "issmap_requisicoes_producao.txt" : "issmap_requisicoes_homologacao.txt", tabela);
  }
}

TEST(ISSMap, CancellationLetterCarriesTheKeyInPlainAndTheRestEnciphered) {
  Cenario s(Mapa());
  s.ResponderTexto(kSucesso);
  Cancelar(s);
  const std::string carta = s.Ultima().Body;
  // The letter uses its own element names and order, different from those of the RPS.
  EXPECT_EQ(NomesFilhos(carta), (std::vector<std::string>{"cpf_cnpj_pre", "cpf_cnpj_tom", "Key",
                                                            "motivoCancelamento", "num_RPS", "pass"}));
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // letter begins with its root element, without a declaration before it.
  EXPECT_EQ(carta.rfind("<cartaCancelamento>", 0), 0u) << carta;
  EXPECT_EQ(TextoEm(carta, {"Key"}), "chave-acesso");
  for (const char* campo : {"cpf_cnpj_pre", "cpf_cnpj_tom", "motivoCancelamento", "num_RPS", "pass"}) {
    SCOPED_TRACE(campo);
    const std::string texto = TextoEm(carta, {campo});
    EXPECT_TRUE(StrIsBase64(texto)) << texto;
    // This is checked apart from the Base64 form because each of these fields has a value in this
    // request, and an empty one would mean it was lost.
    EXPECT_FALSE(texto.empty());
    EXPECT_EQ(DecodeBase64(texto).size() % 16, 0u) << texto;
  }
  // The skip stands in the middle on purpose: the checks above need no openssl and run on every
  // machine. Only the comparison with the readable values depends on the tool.
  if (!OpensslDisponivel()) GTEST_SKIP() << "openssl command line not installed";
  EXPECT_EQ(Claro(carta, "cpf_cnpj_pre"), kCNPJEmitente);
  EXPECT_EQ(Claro(carta, "cpf_cnpj_tom"), "98765432000199");
  EXPECT_EQ(Claro(carta, "motivoCancelamento"), "Servico nao prestado");
  EXPECT_EQ(Claro(carta, "num_RPS"), "55");
  EXPECT_EQ(Claro(carta, "pass"), "senha");
}

TEST(ISSMap, ValuesInAPathStayInTheirSegment) {
  struct Caso {
    const char* nome;
    std::string params;
    std::function<void(Cenario&)> executar;
    std::string caminho;
  };
  // A value may not open a new segment or start a query, so "/" becomes %2F, "?" becomes %3F and a
  // blank %20. Dots are kept inside a longer value, as in 12%2F..%2F34. A value made only of dots
  // is written %2E%2E, because a segment ".." means the parent level in a URL and would change the
  // path.
  const std::vector<Caso> casos = {
      {"taker document with slashes", "CodigoCidade:17",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("55", "", "", "", "12/../34"); },
       "/consulta/17/11222333000181/12%2F..%2F34/55"},
      {"RPS number of dots", "CodigoCidade:17", [](Cenario& s) { s.c.ConsultarNFSePorRps("..", "", "", "", "9"); },
       "/consulta/17/11222333000181/9/%2E%2E"},
      {"city code with blank and slash", "CodigoCidade:1 7/x", Cancelar, "/cancela/1%207%2Fx"},
      {"city code with a query", "CodigoCidade:17?a=1", ConsultarLink, "/QRCode/17%3Fa%3D1/11222333000181/55"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Mapa(true, k.params));
    s.ResponderTexto(kSucesso);
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Ultima().URL, kURLProducao + k.caminho);
  }
}

// ---------------------------------------------------------------------------------------
// Provider: checks before sending

TEST(ISSMap, ChecksStopTheRequest) {
  struct Caso {
    const char* nome;
    OpcoesCenario opcoes;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    // The whole list is compared, so a missing value must give its one error and no further ones.
    std::vector<Item> erros;
  };
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto porRps = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto link = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); };
  auto canc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  // Two sets of options, each lacking one setting. The other rows use the complete ones and leave
  // out an argument of the call instead.
  OpcoesCenario semChave = Mapa();
  semChave.WSChaveAutoriz = "";
  const OpcoesCenario semCidade = Mapa(true, "");
  const Item X102{"X102", "Número do RPS não informado."}, X127{"X127", "CNPJ do Tomador não informado."},
      X110{"X110", "Motivo do Cancelamento não informado."},
      X125{"X125", "Emitente.WSChaveAutoriz não informada."};
  // A missing catalogue key as every family gives it: X999 naming it, the line to add.
  const Item cidade = FaltaParametro("ISSMap", "CodigoCidade");
  // The rows cover the limits of each operation: sending takes exactly one invoice, the queries
  // need an RPS number, and a cancellation also needs the taker and a reason. An RPS number of 0
  // counts as not given. The authorisation key is required where something is enciphered, in
  // sending and cancelling.
  const std::vector<Caso> casos = {
      {"no invoice", Mapa(), [](Cenario& s) { s.c.Emitir("1", meAutomatico, false); }, emite,
       {{"X002", "Nenhum RPS adicionado ao componente."}}},
      {"two invoices", Mapa(),
       [](Cenario& s) {
         NotaCompleta(s, "1");
         NotaCompleta(s, "2");
         s.c.Emitir("1", meAutomatico, false);
       },
       emite, {{"X003", "Conjunto de DPS transmitidos (máximo de 1 DPS) excedido. Quantidade atual: 2"}}},
      {"send without authorisation key", semChave, Enviar, emite, {X125}},
      {"send without city code", semCidade, Enviar, emite, {cidade}},
      {"query without RPS number", Mapa(), [](Cenario& s) { s.c.ConsultarNFSePorRps("", "", "", "", "9"); },
       porRps, {X102}},
      {"query without taker", Mapa(), [](Cenario& s) { s.c.ConsultarNFSePorRps("55", "", "", "", ""); }, porRps,
       {X127}},
      {"query without city code", semCidade, ConsultarRps, porRps, {cidade}},
      {"link without RPS number", Mapa(), [](Cenario& s) { s.c.ConsultarLinkNFSe(TInfConsultaLinkNFSe{}); }, link,
       {X102}},
      {"link without city code", semCidade, ConsultarLink, link, {cidade}},
      {"cancellation of RPS 0", Mapa(),
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento(0);
         s.c.CancelarNFSe(inf);
       },
       canc, {X102}},
      {"cancellation without taker", Mapa(),
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento(55, "");
         s.c.CancelarNFSe(inf);
       },
       canc, {X127}},
      {"cancellation without reason", Mapa(),
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento(55, "98765432000199", "");
         s.c.CancelarNFSe(inf);
       },
       canc, {X110}},
      {"cancellation without authorisation key", semChave, Cancelar, canc, {X125}},
      {"cancellation without city code", semCidade, Cancelar, canc, {cidade}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(k.opcoes);
    // A good answer is waiting, so a check that failed to stop the call would end in success and a
    // recorded request, and both are ruled out below.
    s.ResponderTexto(kSucesso);
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(ISSMap, OperationWithoutAddressSendsNothing) {
  for (const bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "production" : "homologation");
    OpcoesCenario o = Mapa(producao);
    // The service addresses are left out of the configuration, while the other settings stay
    // complete, so the missing URL is the only possible cause.
    o.ComEnderecos = false;
    Cenario s(o);
    Cancelar(s);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    // Stops here if the error is not in the list, since its text is read by position below.
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    // The message must name the environment that is in use, which tells the user which of the two
    // addresses to fill in.
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "Não informado a URL de Produção"
                                                          : "Não informado a URL de Homologação"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// ---------------------------------------------------------------------------------------
// Provider: answers

TEST(ISSMap, ResultCodesOfEveryOperation) {
  struct Caso {
    const char* nome;
    std::string resposta;
    bool sucesso;
    std::vector<Item> erros;
  };
  // The description comes from the provider's own table and not from the answer: for 206 the
  // service says only "RPS Inválida" and the expected text is longer. The byte e1 is "á" in
  // ISO-8859-1, so the declared encoding has to be respected for the document to be read. An
  // answer without a code keeps an empty code and gets the general text.
  const std::vector<Caso> casos = {
      {"100", kSucesso, true, {}},
      {"205", "<retorno><codigo>205</codigo></retorno>", false, {{"205", "Senha Incorreta ou Inválida"}}},
      {"206 with a declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retorno><codigo>206</codigo>"
                                 "<mensagem>RPS Inv\xe1lida</mensagem></retorno>",
       false, {{"206", "RPS Inválida (Não encontrou a RPS)"}}},
      {"code outside the table", "<retorno><codigo>999</codigo></retorno>", false,
       {{"999", "Código de erro não catalogado"}}},
      {"no code", "<retorno><mensagem>?</mensagem></retorno>", false, {{"", "Código de erro não catalogado"}}},
  };
  // Every answer is tried on every operation, since the four share the same interpretation of
  // codes.
  for (const Operacao& op : Operacoes()) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(op.nome) + ": " + k.nome);
      Cenario s(Mapa());
      s.ResponderTexto(k.resposta);
      op.executar(s);
      const TNFSeWebserviceResponse& r = op.resposta(s);
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(r.Sucesso, k.sucesso);
    }
  }
}

TEST(ISSMap, AnswerThatIsNotXmlIsAReadingError) {
  Cenario s(Mapa());
  // The html element is never closed, so parsing fails. A well-formed page would take another
  // route, that of an answer without a code.
  s.ResponderTexto("<html><body>Service Unavailable</body>");
  Enviar(s);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X215"});
  // Only the beginning is compared, because the rest is the parser's own message.
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u) << r.Erros().Items(0).Descricao;
  EXPECT_FALSE(r.Sucesso);
}

TEST(ISSMap, ErrorTextsOfTheServiceTable) {
  struct Caso {
    int codigo;
    std::string texto;
  };
  // The first rows take entries from the start to the end of the table. 211, 250 and 293 lie
  // inside its range but have no entry, so the lookup must go by exact code and not by position or
  // range. 0 gets the same general text.
  const std::vector<Caso> casos = {
      {100, "Processo concluído com sucesso"},
      {201, "Código da chave de criptografia (campo Key) Inválida"},
      {213, "Contribuinte está bloqueado no sistema IssMap"},
      {261, "Erro na validação da Pass"},
      {276, "Erro de validação na porcentagem do campo porcentagemOutros"},
      {299, "Sua cidade não possui emissão de RPS"},
      {211, "Código de erro não catalogado"},
      {250, "Código de erro não catalogado"},
      {293, "Código de erro não catalogado"},
      {0, "Código de erro não catalogado"},
  };
  for (const Caso& k : casos) EXPECT_EQ(TVexaNFSeProviderISSMap::DescricaoErro(k.codigo), k.texto) << k.codigo;
}

TEST(ISSMap, RpsForALotKeepsOnlyTheContentOfTheFirstRpsElement) {
  Cenario s(Mapa());
  // The prefix, the namespace declaration and the upper case of the original element disappear,
  // and its content is placed unchanged in a plain rps element.
  EXPECT_EQ(Provedor(s).PrepararRpsParaLote("<ns:RPS xmlns:ns=\"urn:x\"><a>1</a><b/></ns:RPS>"),
            "<rps><a>1</a><b/></rps>");
  // The name is matched without regard to case, so "Rps" is found first and the later "rps" is
  // ignored.
  EXPECT_EQ(Provedor(s).PrepararRpsParaLote("<lista><Rps><c>2</c></Rps><rps><d/></rps></lista>"),
            "<rps><c>2</c></rps>");
}

// ---------------------------------------------------------------------------------------
// Secrets

TEST(ISSMap, SavedFilesHoldNeitherTheAccessKeyNorThePassword) {
  Cenario s(Mapa());
  // Saving is controlled by three separate settings. Turning them all on makes the component write
  // as many kinds of file as it can, so that each place where a secret could be stored is covered.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.ResponderTexto(kSucesso);
  Enviar(s);
  Cancelar(s);
  const auto& reqs = s.http->Requisicoes();
  // The order matters for the indices below: the sending comes first, and the cancellation, which
  // carries the password, second.
  ASSERT_EQ(reqs.size(), 2u);
  // On the wire: the access key in plain and the password enciphered.
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Key"}), "chave-acesso");
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Key"}), "chave-acesso");
  // The enciphered password is treated as a secret too. It is the form the service accepts and
  // stays the same for a given key, so it must not be saved either.
  const std::string passCifrado = TextoEm(reqs[1].Body, {"pass"});
  ASSERT_FALSE(passCifrado.empty());
  // The lot file of the note that was sent.
  s.c.GerarLote("3");
  // The lot is only written to disk, which adds a file that did not come from a request.
  const TNFSeEmiteResponse& lote = s.c.WebService().Gerar();
  EXPECT_EQ(CodigosErro(lote), std::vector<std::string>{});
  ASSERT_TRUE(std::filesystem::exists(lote.NomeArq)) << lote.NomeArq;
  // The file keeps the Key element and masks its value, so its structure remains readable.
  EXPECT_EQ(TextoEm(testsupport::ReadFile(lote.NomeArq), {"Key"}), "********");
  // Goes through the scenario's directory looking for the two secrets and counting the files that
  // hold the mask.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"chave-acesso", passCifrado}, "********");
  // The two counts guard against a search that passes because hardly anything was saved or masked.
  EXPECT_GT(salvos.Total, 2);
  EXPECT_GT(salvos.Mascarados, 2);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
