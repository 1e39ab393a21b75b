// The CTA family: the "Rps" writer (golden documents, the five service blocks, the
// layout's rules and alerts), the taxation-type table, the reader (kind and link only),
// and the provider over the recording transport: golden lot and cancellation requests
// with a fixed clock (multipart part, file name, boundary form), the security key
// recomputed with the command-line tools, the production flag, the lot's attributes,
// escaped values, the canned answers of both operations, the checks before sending and
// the access key kept out of every saved file.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CTA.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The same string is configured as the access key, fed to the command-line digest and searched for
// in bodies, saved files and log lines. Being pure ASCII, it has the same bytes in UTF-8 and
// Windows-1252, so it can also stand directly inside the printf source of the key test.
constexpr const char* kChaveAcesso = "chave-acesso-CTA";
// The key test puts these digits first in the text it hashes, so they must equal the issuer CNPJ
// that the scene configures. If one side changes alone, both recomputed digests differ from the
// ones sent.
constexpr const char* kCNPJ = "11222333000181";
// The send time of every request: the clock of the scene.
constexpr const char* kDataEmissao = "2024-03-15T10:30:05";

// Each test starts from these options and changes only the field it is about, as with Versao in
// the configuration test and WSChaveAcesso in the key test. Production is the default, so a test
// about homologation has to pass false.
OpcoesCenario CTA(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "CTA";
  o.Versao = "2.00";
  o.Producao = Producao;
  o.WSChaveAcesso = kChaveAcesso;
  return o;
}

// The cast doubles as a check that the configured provider name and version led to this class. A
// different or absent provider throws at once, which gives a clear failure instead of a null
// dereference further on.
TVexaNFSeProviderCTA200& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderCTA200*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor CTA");
  return *p;
}

// Besides returning a constant moment, it counts how often it is read. The count lets the key test
// prove that the time hashed into the security key and the time written in the message come from a
// single reading.
struct TRelogioFixo : platform::IVexaClock {
  // Must stay the same instant as kDataEmissao. The messages carry this moment as text, and the
  // digest recomputation uses that constant, so changing one of them alone breaks the key test and
  // the check of DataEmissao.
  TDateTime Momento = EncodeDateTime(2024, 3, 15, 10, 30, 5);
  int Lidos = 0;
  TDateTime Now() override {
    ++Lidos;
    return Momento;
  }
};

// The scene with the fixed clock and the digests of the OpenSSL library.
struct CenarioCTA {
  // The provider receives the address of the member relogio, so a CenarioCTA has to stay where it
  // was built: in a copy, the provider would not be tied to the copy's own clock. The assignment
  // sits in the body because by then both members are constructed.
  explicit CenarioCTA(const OpcoesCenario& o = CTA()) : s(o) {
    s.c.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
    Provedor(s).Relogio = &relogio;
  }
  Cenario s;
  TRelogioFixo relogio;
};

// An invoice with the fields of the layout filled and one service item.
TNFSe& Nota(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  // One day before the clock's moment, so the date of the RPS and the send time can be told apart
  // in a golden document.
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 14, 9, 5, 7);
  n.Competencia = EncodeDate(2024, 3, 1);
  n.TipoTributacaoRPS = ttTribnoMun;
  n.OutrasInformacoes = "Atendimento no salao";
  n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "ISENTO";
  n.ConstrucaoCivil.CodigoObra = "OB0001";
  auto& sv = n.Servico;
  sv.MunicipioIncidencia = kMunicipioTeste;
  // The punctuation is deliberate input: the writer is expected to send digits only, so 9602-5/01
  // has to come out as 9602501. The postal code and the phone number further down serve the same
  // purpose, giving 01001000 and 11987654321.
  sv.CodigoCnae = "9602-5/01";
  sv.CodigoTributacaoMunicipio = "060101";
  sv.ResponsavelRetencao = rtTomador;
  auto& v = sv.Valores;
  v.ValorDeducoes = 5;
  v.DescontoIncondicionado = 1.5;
  v.ValorIss = 4.75;
  // Together with ValorTotalTributos this gives the tax load: 30 of 200 is 15.00 percent. With a
  // net value of zero there is nothing to divide by, and WriterRules expects 0.00 for that case.
  v.ValorLiquidoNfse = 200;
  v.ValorTotalTributos = 30;
  v.AliquotaPis = 0.65;
  v.ValorPis = 0.62;
  v.ValorInss = 3;
  auto* it = sv.ItemServico.New();
  it->Descricao = "Corte feminino";
  // 2 x 47.50 gives the 95.00 that WriterRules expects for both the block total and the services
  // total. The item's own ValorTotal of 1 disagrees on purpose, so a writer that copied it would
  // be noticed.
  it->Quantidade = 2;
  it->ValorUnitario = 47.5;
  it->ValorTotal = 1;  // not used by the layout
  auto& t = n.Tomador;
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.Endereco.TipoLogradouro = "RUA";
  t.Endereco.Complemento = "CASA 2";
  t.Endereco.CodigoPais = 1058;
  t.Endereco.CEP = "01001-000";
  t.Contato.Telefone = "(11) 98765-4321";
  t.Contato.Email = "cliente@example.com";
  return n;
}

// Replaces the items of the invoice with items numbered from 1, where item i has quantity i at
// 10.00 each. Block and total can then be recognised by value: the first five add up to 10 x
// (1+2+3+4+5) = 150.00, while all of seven would give 280.00.
void ItensNaNota(TNFSe& n, int Quantos) {
  n.Servico.ItemServico.Clear();
  for (int i = 0; i < Quantos; ++i) {
    auto* it = n.Servico.ItemServico.New();
    it->Descricao = "Item " + std::to_string(i + 1);
    it->Quantidade = i + 1;
    it->ValorUnitario = 10;
  }
}

// Writes only the first invoice of the scene. The XML declaration is removed so that comparisons
// and path lookups start at the root element.
std::string Gerar(Cenario& s) { return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(0)->GerarXML())); }

std::vector<std::string> Alertas(Cenario& s) {
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  // Has to run before Alertas is read, since the writer's alerts are gathered while the document
  // is generated. The returned XML is not needed here.
  nota.GerarXML();
  std::vector<std::string> linhas;
  for (const std::string& l : Split('\n', nota.Alertas))
    if (!Trim(l).empty()) linhas.push_back(Trim(l));
  return linhas;
}

// Used only as the failure message of the alert counts, so that a wrong count shows the actual
// lines.
std::string Juntar(const std::vector<std::string>& ALinhas) {
  std::string r;
  for (const std::string& l : ALinhas) r += l + "\n";
  return r;
}

// The lines of ALinhas that hold ATrecho.
int Contar(const std::vector<std::string>& ALinhas, const std::string& ATrecho) {
  int n = 0;
  // The comparison adds 0 or 1, so a line counts once even if it holds the text several times.
  for (const std::string& l : ALinhas) n += l.find(ATrecho) != std::string::npos;
  return n;
}

// The single file part of a multipart request: its header lines and its content.
struct Parte {
  // How far the parsing got can be read from the fields: an empty Fronteira means the content type
  // did not match, while a filled Fronteira with empty Cabecalho and Conteudo means the body was
  // not framed by the expected opening and closing lines.
  std::string Fronteira, Cabecalho, Conteudo;
};
Parte ParteDoFormulario(const TDFeHttpTeste::Requisicao& r) {
  std::smatch m;
  // regex_match demands that the whole content type fits, so an extra parameter, a missing quote
  // or lower-case hexadecimal digits in the boundary give an empty Parte. Callers compare against
  // the captured boundary, because its last eight digits are not fixed by the test.
  const std::regex tipo("multipart/form-data; boundary=\"(----=_Part_3_[0-9A-F]{8})\"");
  if (!std::regex_match(r.MimeType, m, tipo)) return {};
  Parte p{m[1].str(), {}, {}};
  // The closing line starts with the CR LF that separates it from the content and carries two more
  // hyphens after the boundary. Counting that CR LF as part of the framing keeps it out of
  // Conteudo.
  const std::string inicio = "--" + p.Fronteira + "\r\n", fim = "\r\n--" + p.Fronteira + "--\r\n";
  // rfind with position 0 looks only at the start, so it works as a prefix test. A body that lacks
  // either end of the framing returns early, with the boundary alone.
  if (r.Body.rfind(inicio, 0) != 0 || !r.Body.ends_with(fim)) return p;
  // The first blank line ends the part's headers. A later one inside the content does no harm,
  // because find stops at the first.
  const size_t corpo = r.Body.find("\r\n\r\n");
  p.Cabecalho = r.Body.substr(inicio.size(), corpo - inicio.size());
  // The content starts after the four bytes of the blank line and stops where the closing line
  // begins. With the blank line at 200, a body of 1000 bytes and a closing line of 30, it starts
  // at 204 and has 1000 - 30 - 200 - 4 = 766 bytes, ending at 970.
  p.Conteudo = r.Body.substr(corpo + 4, r.Body.size() - fim.size() - corpo - 4);
  return p;
}

// The default number is the one in the canned NFS-e answers, 321, and it also shows up in the file
// name of the cancellation request.
TInfCancelamento Cancelamento(const std::string& Numero = "321", const std::string& Motivo = "Erro de digitacao") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.MotCancelamento = Motivo;
  return inf;
}

// Several tests lean on details of this answer. RPS number 10 is the default number of Nota, so
// the NFS-e finds its invoice; the word NOTA in Situacao makes the reader take the document for an
// NFS-e; the escaped ampersand in the link shows whether the value is unescaped when read.
const std::string kNfseResposta =
    "<Nfse><NumeroNFSe>321</NumeroNFSe><DataEmissaoNFSe>2024-03-15</DataEmissaoNFSe>"
    "<CodigoVerificacao>AB12</CodigoVerificacao>"
    "<LinkNFSe>https://nfse.cidade.teste/ver?n=321&amp;c=AB12</LinkNFSe>"
    "<IdentificacaoRps><Numero>10</Numero></IdentificacaoRps><Situacao>NOTA EMITIDA</Situacao></Nfse>";

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(CTA, GoldenRpsDocuments) {
  struct Caso {
    const char* golden;
    // Receives the invoice already filled by Nota and changes only what the case is about, so each
    // golden document differs from the first one by that change.
    std::function<void(TNFSe&)> mudar;
  };
  const std::vector<Caso> casos = {
      {"cta_rps_um_item.xml", [](TNFSe&) {}},
      {"cta_rps_sete_itens.xml", [](TNFSe& n) { ItensNaNota(n, 7); }},
      {"cta_rps_quantidade_fracionaria.xml", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 2.5; }},
      {"cta_rps_simples_tomador_empresa.xml",
       [](TNFSe& n) {
         // This case gathers the branches the others leave out in one document: Simples Nacional,
         // ISS withheld, an intermediary as responsible, a company as taker, and a taker with
         // neither name nor e-mail.
         n.TipoTributacaoRPS = ttSimplesNacional;
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.ResponsavelRetencao = rtIntermediario;
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
         n.Tomador.IdentificacaoTomador.CpfCnpj = "98765432000198";
         n.Tomador.RazaoSocial.clear();
         n.Tomador.Contato.Email.clear();
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    // A new scene for each case, so that neither the invoice nor its changes carry over to the
    // next one.
    CenarioCTA c;
    k.mudar(Nota(c.s));
    ConferirGolden(k.golden, Gerar(c.s));
  }
}

// The layout's rules, each where it shows.
TEST(CTA, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    // Element names from the outside in, leading to the value to compare. The text "<ausente>" as
    // expected value stands for an element that is not there, which differs from an empty string,
    // the result for an element that is there without content.
    std::vector<std::string> caminho;
    std::string esperado;
  };
  // The fractional cases show two separate rules. The written quantity is rounded to a whole
  // number, 2.5 to 3 and 2.4 to 2, but the block total uses the quantity as entered: 2.5 x 47.50 =
  // 118.75, not 3 x 47.50 = 142.50. Unused blocks are still written, with zeros and an empty
  // description, and a sixth block is not written at all.
  const std::vector<Caso> casos = {
      {"item in block 1", [](TNFSe&) {}, {"Servico1", "DescritivoDoItem"}, "Corte feminino"},
      {"block total is quantity x unit value", [](TNFSe&) {}, {"Servico1", "ValorTotalDoItem"}, "95.00"},
      {"services total of one item", [](TNFSe&) {}, {"Valores", "ValorTotalDosServicos"}, "95.00"},
      {"empty block 5: quantity", [](TNFSe&) {}, {"Servico5", "QuantidadeDoItem"}, "0"},
      {"empty block 5: description", [](TNFSe&) {}, {"Servico5", "DescritivoDoItem"}, ""},
      {"empty block 5: unit value", [](TNFSe&) {}, {"Servico5", "ValorUnitarioDoItem"}, "0.00"},
      {"empty block 5: total", [](TNFSe&) {}, {"Servico5", "ValorTotalDoItem"}, "0.00"},
      {"no sixth block", [](TNFSe& n) { ItensNaNota(n, 7); }, {"Servico6"}, "<ausente>"},
      {"seven items: block 5 is item 5", [](TNFSe& n) { ItensNaNota(n, 7); }, {"Servico5", "DescritivoDoItem"}, "Item 5"},
      {"seven items: total of the five written", [](TNFSe& n) { ItensNaNota(n, 7); },
       {"Valores", "ValorTotalDosServicos"}, "150.00"},
      {"quantity 2.5 is rounded, not 0", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 2.5; },
       {"Servico1", "QuantidadeDoItem"}, "3"},
      {"quantity 2.5 counts whole in the total", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 2.5; },
       {"Servico1", "ValorTotalDoItem"}, "118.75"},
      {"quantity 2.4", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 2.4; },
       {"Servico1", "QuantidadeDoItem"}, "2"},
      {"competence month and year", [](TNFSe& n) { n.Competencia = EncodeDate(2025, 3, 1); },
       {"IdentificacaoRps", "Competencia"}, "03-2025"},
      {"no competence: empty", [](TNFSe& n) { n.Competencia = 0; }, {"IdentificacaoRps", "Competencia"}, ""},
      {"RPS number digits", [](TNFSe& n) { n.IdentificacaoRps.Numero = "A-10"; }, {"IdentificacaoRps", "Numero"},
       "10"},
      {"place of service unchanged", [](TNFSe&) {}, {"IdentificacaoRps", "LocalDaPrestacao"},
       std::to_string(kMunicipioTeste)},
      {"place of incidence 0", [](TNFSe& n) { n.Servico.MunicipioIncidencia = 0; },
       {"IdentificacaoRps", "LocalDoRecolhimento"}, "0000000"},
      {"country 1058", [](TNFSe&) {}, {"Endereco", "CodigoPais"}, "1058"},
      {"no tax load without net value", [](TNFSe& n) { n.Servico.Valores.ValorLiquidoNfse = 0; },
       {"Valores", "CargaTributariaTotal"}, "0.00"},
      {"tax load 30 of 200", [](TNFSe&) {}, {"Valores", "CargaTributariaTotal"}, "15.00"},
      {"INSS base is the ISS base", [](TNFSe&) {}, {"ValoresRetencoes", "BaseCalculoINSS"}, "100.00"},
      {"ISS not withheld", [](TNFSe&) {}, {"Informacoes", "IssRetido"}, "2"},
      {"responsible: the taker", [](TNFSe&) {}, {"Informacoes", "ResponsavelRecolhimento"}, "1"},
      {"responsible: the provider", [](TNFSe& n) { n.Servico.ResponsavelRetencao = rtPrestador; },
       {"Informacoes", "ResponsavelRecolhimento"}, ""},
      {"CNAE digits", [](TNFSe&) {}, {"Informacoes", "ClassificacaoCNAE"}, "9602501"},
      {"service item formatted", [](TNFSe&) {}, {"Informacoes", "ItemListaServico"}, "01.01"},
      {"taker person", [](TNFSe&) {}, {"Tomador", "Tipo"}, "2"},
      {"taker company abroad", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais; },
       {"Tomador", "Tipo"}, "1"},
      {"taker not identified", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPFNaoIdentificada; },
       {"Tomador", "Tipo"}, ""},
      {"taker's name", [](TNFSe&) {}, {"Tomador", "RazaoSocial"}, "CLIENTE TESTE"},
      {"no taker's name: no element", [](TNFSe& n) { n.Tomador.RazaoSocial.clear(); }, {"Tomador", "RazaoSocial"},
       "<ausente>"},
      {"no e-mail: empty element", [](TNFSe& n) { n.Tomador.Contato.Email.clear(); }, {"Endereco", "EmailTomador"},
       ""},
      {"postal code digits", [](TNFSe&) {}, {"Endereco", "Cep"}, "01001000"},
      {"phone digits", [](TNFSe&) {}, {"Endereco", "TelefoneContatoTomador"}, "11987654321"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    // The change is applied to the filled invoice before the document is generated, since the
    // writer reads the invoice's fields at that moment.
    k.mudar(Nota(c.s));
    EXPECT_EQ(TextoEm(Gerar(c.s), k.caminho), k.esperado);
  }
}

// The alerts the layout's limits give: one for items beyond five, one per fractional
// quantity, the empty e-mail; none for a complete invoice of whole quantities.
TEST(CTA, WriterAlerts) {
  // Both texts are looked up as parts of an alert line, so the path or field name around them does
  // not matter. The accents count: the writer's message has to hold the same bytes.
  const std::string maximo = "Número de ocorrências maior que o máximo permitido - Máximo 5";
  const std::string fracao = "Quantidade fracionária arredondada";
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    // Expected number of alert lines of each kind. Counting them, instead of testing for presence,
    // also catches an alert that is repeated or one that should not be there.
    int maximos, fracoes, emails;
  };
  const std::vector<Caso> casos = {
      {"five items", [](TNFSe& n) { ItensNaNota(n, 5); }, 0, 0, 0},
      {"seven items", [](TNFSe& n) { ItensNaNota(n, 7); }, 1, 0, 0},
      {"fraction in block 1 and beyond block 5",
       [](TNFSe& n) {
         // Six items raise the limit alert once. The first has 1.5 and the sixth 0.5, yet only one
         // fraction alert is expected: the sixth item falls outside the five blocks, so its
         // quantity is not written and not reported.
         ItensNaNota(n, 6);
         n.Servico.ItemServico[0]->Quantidade = 1.5;
         n.Servico.ItemServico[5]->Quantidade = 0.5;
       },
       1, 1, 0},
      {"no e-mail", [](TNFSe& n) { n.Tomador.Contato.Email.clear(); }, 0, 0, 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    k.mudar(Nota(c.s));
    const std::vector<std::string> alertas = Alertas(c.s);
    EXPECT_EQ(Contar(alertas, maximo), k.maximos) << Juntar(alertas);
    EXPECT_EQ(Contar(alertas, fracao), k.fracoes) << Juntar(alertas);
    EXPECT_EQ(Contar(alertas, "EmailTomador"), k.emails) << Juntar(alertas);
  }
}

// ---------------------------------------------------------------------------------------
// Taxation types

TEST(CTA, TaxationTypeTable) {
  CenarioCTA c;
  TVexaNFSeProviderCTA200& p = Provedor(c.s);
  // Several types share a code: the two exempt and the two immune ones all give "2", and both
  // suspended ones give "3". Export of services has no code and gives an empty text.
  const std::vector<std::pair<TTipoTributacaoRPS, const char*>> escrita = {
      {ttTribnoMun, "0"},         {ttTribforaMun, "1"},       {ttTribnoMunIsento, "2"},    {ttTribforaMunIsento, "2"},
      {ttTribnoMunImune, "2"},    {ttTribforaMunImune, "2"},  {ttTribnoMunSuspensa, "3"},  {ttTribforaMunSuspensa, "3"},
      {ttExpServicos, ""},        {ttSimplesNacional, "4"},   {ttRetidonoMun, "5"}};
  for (const auto& [valor, texto] : escrita) EXPECT_EQ(p.TipoTributacaoRPSToStr(valor), texto) << int(valor);
  // Since codes are shared, reading cannot restore the original type: "2" comes back as
  // ttTribforaMunImune even if it was written for an exempt service. An unknown or empty code
  // falls back to ttTribnoMun, so only the flag tells it from a real "0".
  const std::vector<std::tuple<const char*, TTipoTributacaoRPS, bool>> leitura = {
      {"0", ttTribnoMun, true},           {"1", ttTribforaMun, true},
      {"2", ttTribforaMunImune, true},    {"3", ttTribforaMunSuspensa, true},
      {"4", ttSimplesNacional, true},     {"5", ttRetidonoMun, true},
      {"9", ttTribnoMun, false},          {"", ttTribnoMun, false}};
  for (const auto& [texto, valor, valido] : leitura) {
    SCOPED_TRACE(texto);
    // Starts at the opposite of the expected result, so the check fails if the function leaves the
    // flag untouched.
    bool ok = !valido;
    EXPECT_EQ(p.StrToTipoTributacaoRPS(ok, texto), valor);
    EXPECT_EQ(ok, valido);
  }
  // The writer takes the family's code.
  Nota(c.s).TipoTributacaoRPS = ttTribforaMunSuspensa;
  EXPECT_EQ(TextoEm(Gerar(c.s), {"IdentificacaoRps", "TipoDeTributacao"}), "3");
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(CTA, ReaderKindAndLink) {
  CenarioCTA c;
  Nota(c.s);
  struct Caso {
    const char* nome;
    std::string xml;
    TtpXML tipo;
    std::string link;
  };
  // The kind depends on the word NOTA occurring in the document, not on the root: the last case
  // has an Nfse root and is still taken for an RPS. The expected link of the second case is the
  // address in the invoice's additional information, not the one in the LinkNFSe element of the
  // document.
  const std::vector<Caso> casos = {
      {"the writer's document", Gerar(c.s), txmlRPS, ""},
      {"NOTA in a value", kNfseResposta, txmlNFSe, "https://nfe.cidade.teste/n?x=1"},
      {"Nfse root without NOTA", "<Nfse><NumeroNFSe>1</NumeroNFSe></Nfse>", txmlRPS, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    // Set before reading, because the link is taken from this text. For the RPS cases the address
    // is there too, and Link still has to stay empty.
    n.OutrasInformacoes = "Veja https://nfe.cidade.teste/n?x=1";
    // Preset to the other kind, so that the comparison passes only if LerXML really writes the
    // parameter.
    TtpXML tipo = k.tipo == txmlRPS ? txmlNFSe : txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(c.s).LerXML(k.xml, n, tipo, tratado));
    EXPECT_EQ(tipo, k.tipo);
    EXPECT_EQ(n.tpXML, k.tipo);
    EXPECT_EQ(n.Link, k.link);
    // The second and third documents do hold an NFS-e number, and the first one holds a service
    // item. Both fields staying empty confirms that the reader leaves the invoice's data alone.
    EXPECT_EQ(n.Numero, "");
    EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
  }
  TNFSe vazia;
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // An empty document is refused with an exception, unlike the documents above, which return true
  // whatever kind they are found to be.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(c.s).LerXML("", vazia, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(CTA, FactoryAndConfiguration) {
  // Every configured version, even an empty or a different one, has to lead to the same provider
  // class and to data version 2.00. The class is checked by the cast inside Provedor. No clock is
  // needed because nothing is sent.
  for (const char* versao : {"", "1.00", "2.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = CTA();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderCTA200& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_TRUE(g.DetalharServico);
    EXPECT_FALSE(g.ConsultaLote);
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_FALSE(g.ConsultaSitLote);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
    EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
    EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
    EXPECT_EQ(g.Identificador, "Id");
    EXPECT_EQ(g.NumMaxRpsEnviar, 50);
    // The list is compared as a whole, so a newly offered service fails here until the test is
    // changed too. It agrees with the query options above, all of which are off.
    EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "CancelarNfse"}));
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.00");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.00");
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, "");
    EXPECT_FALSE(p.ConfigSchemas().Validar);
  }
}

// Both operations in both environments, as sent: method, address, content type and the
// form with its one file part (the boundary shown as BOUNDARY, line ends as LF). The
// bytes of the form are checked as well: CR LF line ends, the part's three header lines.
TEST(CTA, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    CenarioCTA c(CTA(producao));
    Cenario& s = c.s;
    Nota(s);
    // The transport answers in order (the last answer stays).
    s.ResponderTexto("<Informacoes>" + kNfseResposta + "</Informacoes>");
    s.ResponderTexto("<GerarNfseResposta><numero_nfse>321</numero_nfse></GerarNfseResposta>");
    // The lot number 15 returns in the file name of the part, 15-env-lot.xml, and in the Id
    // attribute of the lot's start tag.
    s.c.Emitir("15", meLoteAssincrono, false);
    // Comparing the codes with an empty list, rather than testing a flag, makes a failure show
    // which errors came back. The assertion stops the test, as the remaining checks mean little
    // without a completed sending.
    ASSERT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{});
    // Kept as a copy, because Ultima gives the latest request and the cancellation that follows
    // becomes the latest one.
    const TDFeHttpTeste::Requisicao lote = s.Ultima();
    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
    ASSERT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{});
    const TDFeHttpTeste::Requisicao cancelamento = s.Ultima();

    std::string tabela;
    // Each entry pairs a request with its expected file name and the message the response object
    // kept, so both operations go through the same checks and end up in one golden table per
    // environment.
    for (const auto& [titulo, r, arquivo, envio] :
         {std::tuple{"RpsNfse", &lote, "15-env-lot.xml", s.c.WebService().Emite().ArquivoEnvio},
          std::tuple{"CancelaNfse", &cancelamento, "321-ped-can.xml", s.c.WebService().CancelaNFSe().ArquivoEnvio}}) {
      SCOPED_TRACE(titulo);
      EXPECT_EQ(r->Method, "POST");
      EXPECT_EQ(r->URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_FALSE(r->CertificadoCliente);
      const Parte p = ParteDoFormulario(*r);
      ASSERT_FALSE(p.Fronteira.empty()) << r->MimeType;
      // Compared byte for byte, CR LF included. The file name has no quotes in the Content-Type
      // line but has them in Content-Disposition, and the last header ends without a line break
      // because the blank line belongs to the separator.
      EXPECT_EQ(p.Cabecalho, std::string("Content-Type: text/xml; charset=UTF-8; name=") + arquivo +
                                 "\r\nContent-Transfer-Encoding: binary\r\nContent-Disposition: form-data; name=\"" +
                                 arquivo + "\"; filename=\"" + arquivo + "\"");
      // What went over the wire must be exactly the message kept in ArquivoEnvio, with nothing
      // added or re-encoded by the form.
      EXPECT_EQ(p.Conteudo, envio);
      // The readable copy is made only after the byte checks: turning CR LF into LF earlier would
      // hide wrong line ends. The boundary is replaced in the content type and in the body, since
      // its digits would otherwise keep the golden file from matching.
      TDFeHttpTeste::Requisicao legivel = *r;
      legivel.MimeType = StringReplace(legivel.MimeType, p.Fronteira, "BOUNDARY", rfReplaceAll);
      legivel.Body = StringReplace(StringReplace(legivel.Body, p.Fronteira, "BOUNDARY", rfReplaceAll), "\r\n", "\n",
                                   rfReplaceAll);
      tabela += DescreverRequisicao(titulo, legivel);
    }
    ConferirGolden(producao ? "cta_requisicoes_producao.txt" : "cta_requisicoes_homologacao.txt", tabela);
  }
}

// The security key recomputed with the command-line tools from CNPJ, access key and send
// time as Windows-1252 bytes: SHA-256 as lower-case hexadecimal then Base64 for the lot,
// the raw SHA-1 in Base64 for the cancellation.
TEST(CTA, SecurityKeyRecomputedWithTheCommandLineTools) {
  // The comparison needs implementations independent of the library under test. Where one of the
  // tools is missing, the test is skipped instead of failing.
  if (testsupport::RunCommand("command -v openssl && command -v sha256sum && command -v base64") != 0)
    GTEST_SKIP() << "openssl, sha256sum or base64 not installed";
  struct Caso {
    const char* nome;
    std::string chave;  // the access key as configured (UTF-8)
    std::string bytes;  // the same as printf escapes of its Windows-1252 bytes
  };
  // The accented key shows that the digest is taken over Windows-1252 and not UTF-8. The first
  // accented letter is the two bytes C3 A7 in UTF-8 but the single byte E7 in Windows-1252, octal
  // 347; the second is C3 A3 and becomes E3, octal 343.
  const std::vector<Caso> casos = {{"ASCII key", kChaveAcesso, kChaveAcesso},
                                   {"accented key", "chave-a\xC3\xA7\xC3\xA3o", "chave-a\\347\\343o"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = CTA();
    o.WSChaveAcesso = k.chave;
    CenarioCTA c(o);
    Nota(c.s);
    c.s.ResponderTexto("<Informacoes>" + kNfseResposta + "</Informacoes>");
    c.s.ResponderTexto("<GerarNfseResposta><numero_nfse>321</numero_nfse></GerarNfseResposta>");
    c.s.c.Emitir("15", meLoteAssincrono, false);
    TInfCancelamento inf = Cancelamento();
    c.s.c.CancelarNFSe(inf);
    ASSERT_EQ(CodigosErro(c.s.c.WebService().Emite()), std::vector<std::string>{});
    ASSERT_EQ(CodigosErro(c.s.c.WebService().CancelaNFSe()), std::vector<std::string>{});
    const std::string lote = TextoEm(c.s.c.WebService().Emite().ArquivoEnvio, {"ChaveSeguranca"});
    const std::string canc = TextoEm(c.s.c.WebService().CancelaNFSe().ArquivoEnvio, {"ChaveSeguranca"});

    // The doubled backslash in the table leaves one in the command, and the single quotes carry it
    // past the shell, so printf itself turns the octal escape into a byte. printf adds no line
    // end, which would otherwise enter the digest.
    const std::string fonte = std::string("printf '") + kCNPJ + k.bytes + kDataEmissao + "'";
    std::string sha256, sha1;
    // sha256sum prints a file name after the digest, so cut keeps the first 64 characters. tr
    // removes the line end before base64, which must encode exactly those 64 hexadecimal
    // characters.
    ASSERT_EQ(testsupport::RunCommand(fonte + " | sha256sum | cut -c1-64 | tr -d '\\n' | base64 -w0", &sha256), 0);
    ASSERT_EQ(testsupport::RunCommand(fonte + " | openssl dgst -sha1 -binary | base64 -w0", &sha1), 0);
    EXPECT_EQ(lote, Trim(sha256));
    EXPECT_EQ(canc, Trim(sha1));
    // The lengths tell the two forms apart: 64 hexadecimal characters take 22 groups of four in
    // Base64, hence 88, while the 20 raw bytes of a SHA-1 take 7 groups, hence 28.
    EXPECT_EQ(lote.size(), 88u);
    EXPECT_EQ(canc.size(), 28u);
    // One reading of the clock per message: the key's time is the one sent.
    EXPECT_EQ(TextoEm(c.s.c.WebService().Emite().ArquivoEnvio, {"Prestador", "DataEmissao"}), kDataEmissao);
    EXPECT_EQ(c.relogio.Lidos, 2);
  }
}

// The lot's start tag, the production flag of both messages, and the values of the
// outside world escaped: what the service reads is what was configured.
TEST(CTA, MessagesAttributesFlagAndEscapedValues) {
  struct Caso {
    const char* nome;
    bool producao;
    // Name of the attribute that carries the lot number. When it is empty the attribute is left
    // out of the lot's start tag; the cancellation is expected to keep its Id in that case too.
    std::string identificador;
    std::string inicio, flag;
  };
  const std::vector<Caso> casos = {
      {"homologation", false, "Id", "<RpsNfse versao=\"2.00\" Id=\"15\">", "1"},
      {"production", true, "Id", "<RpsNfse versao=\"2.00\" Id=\"15\">", "2"},
      {"no Identificador", true, "", "<RpsNfse versao=\"2.00\">", "2"},
  };
  // Not a valid CNPJ, and meant so: it brings an ampersand and angle brackets into the message.
  // The value read back must equal it in full, so the provider may neither reduce it to digits nor
  // leave the markup characters unescaped.
  const std::string cnpj = "11.222.333/0001-81 & <filial>";
  const std::string motivo = "Valor <errado> & \"duplicado\"";
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c(CTA(k.producao));
    // Set on the provider after the scene is built and before anything is sent, so it replaces the
    // value from the provider's own configuration, which is Id.
    Provedor(c.s).GetConfigGeral().Identificador = k.identificador;
    c.s.c.Configuracoes().Geral().Emitente().CNPJ = cnpj;
    c.s.c.Configuracoes().Geral().Emitente().InscMun = "12<3>";
    TNFSe& n = Nota(c.s);
    n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "IE&1";
    // The two opposite answers make the codes visible: yes is sent as 1 and no as 2.
    n.OptanteSimplesNacional = snSim;
    n.IncentivadorCultural = snNao;
    c.s.ResponderTexto("<Informacoes>" + kNfseResposta + "</Informacoes>");
    c.s.ResponderTexto("<GerarNfseResposta><numero_nfse>32&amp;1</numero_nfse></GerarNfseResposta>");
    c.s.c.Emitir("15", meLoteAssincrono, false);
    // Taken from the transported form and not from ArquivoEnvio, so the checks see what the
    // service would receive.
    const std::string lote = ParteDoFormulario(c.s.Ultima()).Conteudo;
    // A prefix test: the lot starts with an XML declaration, its start tag follows at once and
    // ChaveSeguranca is the first child. The cancellation checked below starts directly with its
    // own start tag, without a declaration.
    EXPECT_EQ(lote.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + k.inicio + "<ChaveSeguranca>", 0), 0u) << lote;
    EXPECT_EQ(TextoEm(lote, {"Producao"}), k.flag);
    EXPECT_EQ(TextoEm(lote, {"Prestador", "Cnpj"}), cnpj);
    EXPECT_EQ(TextoEm(lote, {"Prestador", "InscricaoMunicipal"}), "12<3>");
    EXPECT_EQ(TextoEm(lote, {"Prestador", "InscricaoEstadual"}), "IE&1");
    EXPECT_EQ(TextoEm(lote, {"Prestador", "OptanteSimplesNacional"}), "1");
    EXPECT_EQ(TextoEm(lote, {"Prestador", "IncentivoFiscalImunidade"}), "2");
    EXPECT_EQ(TextoEm(lote, {"ListaRps", "Rps", "IdentificacaoRps", "Numero"}), "10");

    TInfCancelamento inf = Cancelamento("32&1", motivo);
    c.s.c.CancelarNFSe(inf);
    EXPECT_EQ(CodigosErro(c.s.c.WebService().CancelaNFSe()), std::vector<std::string>{});
    const std::string canc = ParteDoFormulario(c.s.Ultima()).Conteudo;
    // The Id is the NFS-e number, with its ampersand escaped as an attribute value requires. The
    // same number is read back unescaped from the Numero element.
    EXPECT_EQ(canc.rfind("<CancelaNfse versao=\"2.00\" Id=\"32&amp;1\"><ChaveSeguranca>", 0), 0u) << canc;
    EXPECT_EQ(TextoEm(canc, {"Producao"}), k.flag);
    EXPECT_EQ(TextoEm(canc, {"Prestador", "Cnpj"}), cnpj);
    EXPECT_EQ(TextoEm(canc, {"Prestador", "DataEmissao"}), kDataEmissao);
    EXPECT_EQ(TextoEm(canc, {"Nfse", "IdentificacaoNfse", "Numero"}), "32&1");
    EXPECT_EQ(TextoEm(canc, {"Nfse", "IdentificacaoNfse", "Justificativa"}), motivo);
    // The file part is named after a safe form of the number.
    EXPECT_NE(ParteDoFormulario(c.s.Ultima()).Cabecalho.find("name=32_1-ped-can.xml\r\n"), std::string::npos);
  }
}

// Several RPS go into one lot, each as its "Rps" content; the header data come from the
// first invoice.
TEST(CTA, LotOfSeveralRps) {
  CenarioCTA c;
  // The two invoices differ in number and in state registration. The numbers show that both were
  // written in order, and the registrations show which invoice supplied the lot's header.
  Nota(c.s, "10").Prestador.IdentificacaoPrestador.InscricaoEstadual = "IE-PRIMEIRA";
  Nota(c.s, "11").Prestador.IdentificacaoPrestador.InscricaoEstadual = "IE-SEGUNDA";
  c.s.ResponderTexto("<Informacoes>" + kNfseResposta + "</Informacoes>");
  c.s.c.Emitir("15", meLoteAssincrono, false);
  const std::string lote = c.s.c.WebService().Emite().ArquivoEnvio;
  TVexaXmlDocument d;
  d.LoadFromXml(lote);
  const auto rps = Filhos(Filho(d.Root(), "ListaRps"), "Rps");
  // Asserted before the elements are indexed, since a shorter list would make the following lines
  // read past its end.
  ASSERT_EQ(rps.size(), 2u);
  EXPECT_EQ(LerStr(Filho(rps[0], "IdentificacaoRps"), "Numero"), "10");
  EXPECT_EQ(LerStr(Filho(rps[1], "IdentificacaoRps"), "Numero"), "11");
  EXPECT_EQ(TextoEm(lote, {"Prestador", "InscricaoEstadual"}), "IE-PRIMEIRA");
}

// The lot's answers: NFS-e loaded into their invoices, errors of every form.
TEST(CTA, LotAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    // Pairs of code and description. Errors worded by the service are expected with an empty code,
    // while those raised by the provider itself carry one, such as X203.
    std::vector<Item> erros;
    std::string numero, link, codigo, numeroRps, situacao;
    int resumos;
  };
  // The RPS number and the situation are expected in the response only for the refused RPS. For an
  // issued NFS-e both stay empty there, although the answer holds them. A text that is not XML
  // becomes the description of one error, even with markup characters in it, and leaves no
  // summary.
  const std::vector<Caso> casos = {
      {"NFS-e issued", "<Informacoes>" + kNfseResposta + "</Informacoes>", {}, "321",
       "https://nfse.cidade.teste/ver?n=321&c=AB12", "AB12", "", "", 1},
      {"NFS-e under another root", "<retorno>" + kNfseResposta + "</retorno>", {}, "321", "https://nfse.cidade.teste/ver?n=321&c=AB12", "AB12", "", "",
       1},
      {"RPS refused with two lists of errors",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Informacoes><Rps><NumeroRPS>7</NumeroRPS>"
       "<EstadoDoRPS>Rejeitado</EstadoDoRPS><ListadeErros>CNPJ invalido</ListadeErros>"
       "<ListadeErros>Chave &amp; data invalidas</ListadeErros></Rps></Informacoes>",
       {{"", "CNPJ invalido"}, {"", "Chave & data invalidas"}}, "", "", "", "7", "Rejeitado", 1},
      {"plain text", "Erro interno", {{"", "Erro interno"}}, "", "", "", "", "", 0},
      {"plain text with markup characters", "Falha: valor < 0 & > 10", {{"", "Falha: valor < 0 & > 10"}}, "", "",
       "", "", "", 0},
      {"messages of the service", "<a><mensagem><Mensagem>Lote invalido</Mensagem></mensagem></a>",
       {{"", "Lote invalido"}}, "", "", "", "", "", 0},
      {"neither NFS-e nor error", "<Informacoes><Protocolo>1</Protocolo></Informacoes>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, "", "", "", "", "", 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    Nota(c.s);
    c.s.ResponderTexto(k.resposta);
    c.s.c.Emitir("15", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = c.s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_EQ(r.Link, k.link);
    EXPECT_EQ(r.CodigoVerificacao, k.codigo);
    // A zero date means that none was received and is compared as an empty text, so it is not
    // formatted as a real day. Only the answers with an NFS-e number carry a date.
    EXPECT_EQ(r.Data == 0 ? "" : FormatDateTime("yyyy-mm-dd", r.Data), k.numero.empty() ? "" : "2024-03-15");
    EXPECT_EQ(r.NumeroRps, k.numeroRps);
    EXPECT_EQ(r.DescSituacao, k.situacao);
    // Must hold before Items(0) is read. A refused RPS also leaves a summary, so a summary alone
    // does not mean that an NFS-e was issued.
    ASSERT_EQ(r.Resumos().Count(), k.resumos);
    if (k.resumos == 1) {
      EXPECT_EQ(r.Resumos().Items(0).NumeroNota, k.numero);
      EXPECT_EQ(r.Resumos().Items(0).Link, k.link);
      EXPECT_EQ(r.Resumos().Items(0).NumeroRps, k.numeroRps);
    }
    // An NFS-e goes into the invoice of its RPS, no invoice is added.
    ASSERT_EQ(c.s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *c.s.c.NotasFiscais().Items(0);
    // The stored XML and Confirmada have to go together: both are set when the answer brought an
    // NFS-e for RPS 10, and neither is set for a refusal or an error.
    EXPECT_EQ(nota.XmlNfseArmazenado().find("<NumeroNFSe>321</NumeroNFSe>") != std::string::npos, !k.numero.empty());
    EXPECT_EQ(nota.Confirmada, !k.numero.empty());
  }
}

// An answer that is not XML even after mending is X999, for both operations.
TEST(CTA, UnreadableAnswerIsX999) {
  for (bool cancelamento : {false, true}) {
    SCOPED_TRACE(cancelamento ? "cancellation" : "lot");
    CenarioCTA c;
    Nota(c.s);
    // The Nfse element is never closed, so the end tag of the root does not match. The text does
    // look like XML, which separates this case from the plain-text answers that are reported as
    // they stand.
    c.s.ResponderTexto("<Informacoes><Nfse><NumeroNFSe>1</Informacoes>");
    TInfCancelamento inf = Cancelamento();
    if (cancelamento)
      c.s.c.CancelarNFSe(inf);
    else
      c.s.c.Emitir("15", meLoteAssincrono, false);
    // The two responses have different types, so each is cast to the common base to give the
    // conditional expression one reference type. No copy is made.
    const TNFSeWebserviceResponse& r = cancelamento
                                           ? static_cast<const TNFSeWebserviceResponse&>(c.s.c.WebService().CancelaNFSe())
                                           : static_cast<const TNFSeWebserviceResponse&>(c.s.c.WebService().Emite());
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Resumos().Count(), 0);
  }
}

// An NFS-e whose RPS is none of the list is found by its number, else appended.
TEST(CTA, LotAnswerFindsTheInvoiceByNumberOrAppendsIt) {
  CenarioCTA c;
  // The first NFS-e of the answer names no RPS and is matched through this number, 322. The second
  // names RPS 99 and has number 400, neither of which is in the list, so it is appended and the
  // count goes from one to two.
  Nota(c.s, "10").Numero = "322";
  c.s.ResponderTexto("<Informacoes><Nfse><NumeroNFSe>322</NumeroNFSe><Situacao>NOTA</Situacao></Nfse>"
                     "<Nfse><NumeroNFSe>400</NumeroNFSe><IdentificacaoRps><Numero>99</Numero></IdentificacaoRps>"
                     "</Nfse></Informacoes>");
  c.s.c.Emitir("15", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = c.s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // Each NFS-e of the answer overwrites the single-value fields of the response, and only the
  // summaries keep both.
  EXPECT_EQ(r.NumeroNota, "400");  // the last one
  EXPECT_EQ(r.Resumos().Count(), 2);
  ASSERT_EQ(c.s.c.NotasFiscais().Count(), 2);
  EXPECT_NE(c.s.c.NotasFiscais().Items(0)->XmlNfseArmazenado().find("322"), std::string::npos);
  EXPECT_NE(c.s.c.NotasFiscais().Items(1)->XmlNfseArmazenado().find("400"), std::string::npos);
}

// The cancellation's answers: a complete note, fields at the root, errors, nothing.
TEST(CTA, CancellationAnswers) {
  // The invoice is matched through the provisional receipt number 10. Date and time come in
  // separate elements, day first, and have to be joined into the single Data of the response.
  const std::string nota =
      "<nfse><rps><nro_recibo_provisorio>10</nro_recibo_provisorio></rps><nf><numero_nfse>321</numero_nfse>"
      "<serie_nfse>A</serie_nfse><data_nfse>14/03/2024</data_nfse><hora_nfse>09:05:07</hora_nfse>"
      "<situacao_codigo_nfse>2</situacao_codigo_nfse><situacao_descricao_nfse>Cancelada</situacao_descricao_nfse>"
      "<link_nfse>https://nfse.cidade.teste/ver?n=321&amp;c=AB12</link_nfse>"
      "<cod_verificador_autenticidade>AB12</cod_verificador_autenticidade></nf></nfse>";
  // The same fields as in the complete note but without the elements around them. The response can
  // be filled from them, yet there is no note to store in an invoice.
  const std::string campos =
      "<numero_nfse>321</numero_nfse><serie_nfse>A</serie_nfse><data_nfse>14/03/2024</data_nfse>"
      "<hora_nfse>09:05:07</hora_nfse><situacao_codigo_nfse>2</situacao_codigo_nfse>"
      "<situacao_descricao_nfse>Cancelada</situacao_descricao_nfse>"
      "<link_nfse>https://nfse.cidade.teste/ver?n=321&amp;c=AB12</link_nfse>"
      "<cod_verificador_autenticidade>AB12</cod_verificador_autenticidade>";
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
    // campos says whether the response fields are filled, carregada whether the note is also
    // stored in the invoice. They differ for the fields at the root, which fill the response only.
    bool campos, carregada;
  };
  // The last two cases separate two failures. Without a note and without an NFS-e number the
  // answer gives X209, even if it holds a situation code. An nfse element with nothing inside
  // counts as a complete note that cannot be found, and gives X203.
  const std::vector<Caso> casos = {
      {"complete note", "<retorno>" + nota + "</retorno>", {}, true, true},
      {"fields at the root", "<GerarNfseResposta>" + campos + "</GerarNfseResposta>", {}, true, false},
      {"plain text", "Nota ja cancelada", {{"", "Nota ja cancelada"}}, false, false},
      {"error list", "<retorno><ListadeErros>Justificativa curta</ListadeErros></retorno>",
       {{"", "Justificativa curta"}}, false, false},
      {"neither note nor message", "<GerarNfseResposta><situacao_codigo_nfse>1</situacao_codigo_nfse>"
                                   "</GerarNfseResposta>",
       {{"X209", "Retorno do Cancelamento não encontrado."}}, false, false},
      {"complete note mark without note", "<retorno><lista><nfse></nfse></lista></retorno>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, false, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    Nota(c.s, "10");
    c.s.ResponderTexto(k.resposta);
    TInfCancelamento inf = Cancelamento();
    c.s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = c.s.c.WebService().CancelaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.NumeroNota, k.campos ? "321" : "");
    EXPECT_EQ(r.SerieNota, k.campos ? "A" : "");
    EXPECT_EQ(r.Data == 0 ? "" : FormatDateTime("dd/mm/yyyy hh:nn:ss", r.Data), k.campos ? "14/03/2024 09:05:07" : "");
    EXPECT_EQ(r.Link, k.campos ? "https://nfse.cidade.teste/ver?n=321&c=AB12" : "");
    EXPECT_EQ(r.Protocolo, k.campos ? "AB12" : "");
    EXPECT_EQ(r.DescSituacao, k.campos ? "Cancelada" : "");
    // The count is tested first, so Items(0) is not read from an empty list. The whole expression
    // is then compared with whether fields were expected.
    EXPECT_EQ(r.Resumos().Count() > 0 && r.Resumos().Items(0).NumeroNota == "321", k.campos);
    ASSERT_EQ(c.s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(c.s.c.NotasFiscais().Items(0)->XmlNfseArmazenado().find("<numero_nfse>321") != std::string::npos, k.carregada);
  }
}

// The checks before sending, the first failing only; nothing is sent.
TEST(CTA, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    // The operations store their result in different response objects, so each case says where to
    // look after it has run.
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<std::string> codigos;
  };
  // The inner function captures both strings by value because it is kept in the table and runs
  // after this call has returned. Captured references would be dangling by then.
  auto cancelar = [](std::string numero, std::string motivo) {
    return [=](Cenario& s) {
      TInfCancelamento inf = Cancelamento(numero, motivo);
      s.c.CancelarNFSe(inf);
    };
  };
  // The return type is spelled out so that a reference comes back. With a deduced type the lambda
  // would return a copy, and the reference handed on by std::function would refer to a destroyed
  // temporary.
  auto canc = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto emite = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  // The number is checked before the reason, so a cancellation with neither reports only X108. The
  // lot without a number does have an invoice, which leaves X111 as the only complaint, while a
  // lot without RPS is the case that gives two codes.
  const std::vector<Caso> casos = {
      {"cancellation without anything", cancelar("", ""), canc, {"X108"}},
      {"cancellation without number", cancelar("", "Motivo"), canc, {"X108"}},
      {"cancellation without reason", cancelar("321", ""), canc, {"X110"}},
      {"lot without number", [](Cenario& s) { Nota(s); s.c.Emitir("", meLoteAssincrono, false); }, emite, {"X111"}},
      {"lot without RPS", [](Cenario& s) { s.c.Emitir("15", meLoteAssincrono, false); }, emite, {"X002", "X005"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    k.executar(c.s);
    EXPECT_EQ(CodigosErro(k.resposta(c.s)), k.codigos);
    EXPECT_FALSE(k.resposta(c.s).Sucesso);
    // The error codes alone would not show when the check happened. An empty request list shows
    // that it stopped the operation before the transport was used.
    EXPECT_TRUE(c.s.http->Requisicoes().empty());
  }
}

// The access key goes into the digest only: no request, saved file or log line holds it.
TEST(CTA, AccessKeyNeverSavedNorLogged) {
  CenarioCTA c;
  Cenario& s = c.s;
  std::vector<std::string> log;
  s.c.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  // All three switches are turned on so that files are really written. With saving off, the search
  // for the key would pass without having looked at anything.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  Nota(s);
  s.ResponderTexto("<Informacoes>" + kNfseResposta + "</Informacoes>");
  s.ResponderTexto("<GerarNfseResposta><numero_nfse>321</numero_nfse></GerarNfseResposta>");
  s.c.Emitir("15", meLoteAssincrono, false);
  TInfCancelamento inf = Cancelamento();
  s.c.CancelarNFSe(inf);
  // Makes the following searches meaningful: both operations must have reached the transport, or
  // the absence of the key in the bodies would prove nothing.
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
  EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
  for (const auto& r : s.http->Requisicoes()) EXPECT_EQ(r.Body.find(kChaveAcesso), std::string::npos);
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {kChaveAcesso}, "ChaveSeguranca");
  // Lower bounds against an empty success: if saving or masking stopped working, the folder could
  // hold no key simply because it held no files. They are minimums, so further saved files do not
  // break the test.
  EXPECT_GE(salvos.Total, 4);
  EXPECT_GE(salvos.Mascarados, 2);  // the requests, with their derived key
  for (const std::string& l : log) EXPECT_EQ(l.find(kChaveAcesso), std::string::npos) << l;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
