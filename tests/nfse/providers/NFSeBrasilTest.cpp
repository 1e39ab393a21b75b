// The NFSeBrasil family: the reduced RPS writer (golden documents, the family's switches),
// the NFS-e reader over canned documents (Brazilian notation, the flat layout), the
// writer and reader as inverses in XML and INI; the provider over the recording
// transport (golden requests of every operation in both environments, the issuer block
// and its access key, the checks before sending, the canned answers) and the factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "NFSeBrasil.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The two URIs differ only in their path, so a request built for the wrong environment shows up in
// a plain string comparison. The tests pass them in the order production, homologation.
const std::string kNsPro = "http://nfse.cidade.teste/producao/rps.xsd";
const std::string kNsHom = "http://nfse.cidade.teste/homologacao/rps.xsd";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";
// Mixed case is deliberate: the request is expected to carry "abc123", so a key already in lower
// case could not show that the conversion took place.
constexpr const char* kChave = "AbC123";

// The working configuration from which the tests start. A test that needs a fault or another
// setting changes one field of the result before it builds the Cenario, because the scenario takes
// its options at construction.
OpcoesCenario NFSeBrasil(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "NFSeBrasil";
  o.Producao = Producao;
  o.WSChaveAcesso = kChave;
  o.XMLNameSpace = {kNsPro, kNsHom};
  return o;
}

// Reaches the members that exist only in the family's class. A scenario that resolved to another
// provider stops here with an exception instead of a null dereference further on. The reference is
// good only while the scenario's component keeps that provider.
TVexaNFSeProviderNFSeBrasil& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderNFSeBrasil*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor NFSeBrasil");
  return *p;
}

// The path is built from the source directory, so the result does not depend on the directory the
// tests are run from.
std::filesystem::path Golden(const std::string& Nome) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
}

// Trimming drops the final line break an editor may leave in the file. GerarRps trims its side
// too, so only the document itself is compared.
std::string LerGolden(const std::string& Nome) { return Trim(testsupport::ReadFile(Golden(Nome))); }

// The service's answer to an operation: "return" holding the document escaped.
std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  // Operacao is the bare action name, for example "importarLoteRPS", which gives the element
  // "ns1:tm_lote_rps_service.importarLoteRPSResponse".
  const std::string e = "ns1:tm_lote_rps_service." + Operacao + "Response";
  // Because the document is escaped, "return" holds text and not child elements. The code under
  // test must take the text out and parse it a second time. Cases that need unescaped markup or
  // CDATA write their SOAP body by hand instead.
  return "<" + e + " xmlns:ns1=\"urn:loterpswsdl\" xmlns:xsi=\"" + kXsi + "\"><return xsi:type=\"xsd:string\">" +
         EscaparTextoXml(Documento) + "</return></" + e + ">";
}

// A complete invoice: every group the writer knows, with values in every amount.
TNFSe& NotaCompleta(Cenario& s, const std::string& Numero = "10") {
  // The setters below overwrite or add to what NovaNota filled in. The number goes to the RPS, not
  // to the NFS-e.
  TNFSe& n = s.NovaNota(Numero);
  n.NaturezaOperacao = no1;
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.RpsSubstituido.Numero = "9";
  n.RpsSubstituido.Serie = "A";
  n.RpsSubstituido.Tipo = trRPS;
  auto& v = n.Servico.Valores;
  // The amounts of the taxes, retentions and discounts differ from one another, so two fields
  // swapped in the writer change the golden document. BaseCalculo, ValorLiquidoNfse and
  // ValorIssRetido are non-zero although the writer leaves them out: with zeros, their absence
  // would prove nothing.
  v.ValorServicos = 1500;
  v.ValorDeducoes = 10;
  v.ValorPis = 1.1;
  v.ValorCofins = 2.2;
  v.ValorInss = 3.3;
  v.ValorIr = 4.4;
  v.ValorCsll = 5.5;
  v.IssRetido = stRetencao;
  v.ValorIss = 75;
  v.OutrasRetencoes = 6.6;
  v.BaseCalculo = 1490;
  v.Aliquota = 5;
  v.ValorLiquidoNfse = 1400;
  v.ValorIssRetido = 75;
  v.DescontoIncondicionado = 7.7;
  v.DescontoCondicionado = 8.8;
  n.Servico.CodigoTributacaoMunicipio = "010101";
  n.Servico.CodigoCnae = "9602-5/01";
  // The ampersand and the angle brackets must come out escaped. Raw, they would break the RPS,
  // which is later placed as text inside the request.
  n.Servico.Discriminacao = "Corte & escova <feminino>";
  // Written as Observacoes inside Servico, not under its own name; WriterRules checks both halves
  // of that.
  n.OutrasInformacoes = "Pago em dinheiro";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "110042490114";
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Contato.Email = "cliente@exemplo.com.br";
  // The punctuation is there to be removed: the written Telefone is expected as "1133334444".
  n.Tomador.Contato.Telefone = "(11) 3333-4444";
  n.Intermediario.RazaoSocial = "INTERMEDIARIO LTDA";
  n.Intermediario.Identificacao.CpfCnpj = "44555666000199";
  n.ConstrucaoCivil.CodigoObra = "OB-1";
  n.ConstrucaoCivil.Art = "ART-2";
  return n;
}

// A taker abroad: the address carries country data and "EX" as its state, so the golden document
// fixes how the writer treats an address outside the country.
TNFSe& NotaExterior(Cenario& s) {
  TNFSe& n = s.NovaNota("11");
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
  n.Tomador.RazaoSocial = "FOREIGN CLIENT INC";
  // Clears the address NovaNota may have filled, so no domestic field is left among the foreign
  // ones set below.
  n.Tomador.Endereco = {};
  n.Tomador.Endereco.Endereco = "MAIN STREET";
  n.Tomador.Endereco.Numero = "100";
  n.Tomador.Endereco.CodigoMunicipio = "9999999";
  n.Tomador.Endereco.UF = "EX";
  n.Tomador.Endereco.CodigoPais = 2496;
  n.Tomador.Contato.Email = "client@example.com";
  return n;
}

// An empty taker, not a missing one: the member is still there with all its fields at their
// defaults, and the writer has to decide from the data that there is nothing to write.
TNFSe& NotaSemTomador(Cenario& s) {
  TNFSe& n = s.NovaNota("12");
  n.Tomador = {};
  return n;
}

// The declaration is removed so that the result starts at the RPS element, as the golden files are
// compared. Indice is the position in the invoice list, so the invoice must have been added with
// NovaNota first.
std::string GerarRps(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// An NFS-e of the service with the given InfNfse children (Numero 55 unless given).
std::string Nfse(const std::string& Filhos, const std::string& Antes = "", const std::string& Depois = "") {
  // The Id stays "nf55" whatever number Filhos carries. RpsQueryAnswers relies on this when it
  // expects idNota "nf55" for invoice 321, so number and identifier cannot be confused.
  return "<CompNfse>" + Antes + "<Nfse><InfNfse Id=\"nf55\">" + Filhos + "</InfNfse></Nfse>" + Depois + "</CompNfse>";
}

// Reads an NFS-e text through the family's provider.
std::unique_ptr<TNFSe> Ler(Cenario& s, const std::string& Xml) {
  // The invoice is created anew at each call, so nothing read earlier remains in it and one
  // scenario can serve several reads. The type starts as txmlRPS, which makes the reader's own
  // recognition of an NFS-e visible. Exceptions pass through to the caller, and the edge cases
  // depend on that.
  auto n = std::make_unique<TNFSe>();
  TtpXML tipo = txmlRPS;
  std::string tratado;
  Provedor(s).LerXML(Xml, *n, tipo, tratado);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Factory and configuration

TEST(NFSeBrasil, OneClassForEveryVersionWithTheFamilysSettings) {
  // The empty version stands for an unset one. All three must resolve to the same class with the
  // same settings; otherwise the cast in Provedor throws or an expectation below fails.
  for (const char* versao : {"", "1.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = NFSeBrasil();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderNFSeBrasil& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    // The service identifies the issuer by access key alone: no certificate for the connection,
    // none required, and nothing signed. The four expectations on certificates, key and signing
    // belong together and should change together.
    EXPECT_FALSE(g.UseCertificateHTTP);
    // ConsultaSitLote false with ConsultaLote true is what makes the component go straight from
    // the send to the lot query. LotIsQueriedAfterTheSendWithoutPollingItsSituation shows the
    // effect.
    EXPECT_FALSE(g.ConsultaSitLote);
    EXPECT_TRUE(g.ConsultaLote);
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
    // A service marked as unavailable is refused before anything is sent, as
    // SituationQueryIsRefused and the first two cases of ChecksBeforeSending show.
    EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarSituacao);
    EXPECT_TRUE(g.ServicosDisponibilizados().TestarEnvio);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
    EXPECT_FALSE(g.ServicosDisponibilizados().EnviarUnitario);
    EXPECT_EQ(p.ConfigMsgDados().Prefixo, "xs");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kNsPro);
    EXPECT_EQ(p.ConfigMsgDados().ConsultarNFSe().DocElemento, "ConsultarNfsePorRpsEnvio");
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "rps.xsd");
    EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "rps.xsd");
    // The schema names are set all the same, but with Validar off they do not take part in a send.
    EXPECT_FALSE(p.ConfigSchemas().Validar);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().LoteRps);
  }
}

TEST(NFSeBrasil, MessageNamespaceOfTheEnvironmentAndOlderCatalogueForm) {
  // The temporary scenario lives until the end of the full expression, so the reference Provedor
  // returns is still valid when the namespace is read.
  EXPECT_EQ(Provedor(*std::make_unique<Cenario>(NFSeBrasil(false))).NameSpaceMensagem(), kNsHom);
  OpcoesCenario o = NFSeBrasil();
  // The older form closes the quote of the first URI and opens a second declaration, leaving its
  // last quote to the template it was pasted into. NameSpaceMensagem must give only the part
  // before the first quote. The homologation value is empty, since the scenario runs in
  // production.
  o.XMLNameSpace = {kNsPro + "\" xmlns:xsi=\"" + kXsi, ""};
  Cenario s(o);
  EXPECT_EQ(Provedor(s).NameSpaceMensagem(), kNsPro);
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(NFSeBrasil, GoldenRps) {
  struct Caso {
    const char* golden;
    // A std::function lets plain functions and lambdas share the table. NotaCompleta needs a
    // lambda because a default argument is not part of a function's type, so it cannot be called
    // through a pointer with the scenario alone.
    std::function<TNFSe&(Cenario&)> nota;
  };
  const std::vector<Caso> casos = {
      {"nfsebrasil_rps_completa.xml", [](Cenario& s) -> TNFSe& { return NotaCompleta(s); }},
      {"nfsebrasil_rps_exterior.xml", NotaExterior},
      {"nfsebrasil_rps_sem_tomador.xml", NotaSemTomador},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    // A new scenario per case keeps the invoice at index 0, which is the one GerarRps writes by
    // default.
    Cenario s(NFSeBrasil());
    k.nota(s);
    EXPECT_EQ(GerarRps(s), LerGolden(k.golden));
  }
}

// What the golden documents show, stated: the amounts never written, the rate's form,
// the taker's contact directly under Tomador, the identifier.
TEST(NFSeBrasil, WriterRules) {
  Cenario s(NFSeBrasil());
  // The prefix in "A-12" separates two rules: the Id keeps the number as typed, while Numero
  // receives only its digits, 12.
  NotaCompleta(s, "A-12");
  const std::string xml = GerarRps(s);
  // Searching for the opening of a tag without its ">" also catches an element with attributes or
  // a self-closed one. "xmlns" is searched bare, so neither a default nor a prefixed declaration
  // can slip into the RPS.
  for (const char* ausente : {"<BaseCalculo", "<ValorLiquidoNfse", "<ValorIssRetido", "<ValorTotalRecebido",
                              "<OptanteSimplesNacional", "<IncentivadorCultural", "<OutrasInformacoes", "<Contato",
                              "<CodigoPais", "xmlns"})
    EXPECT_EQ(xml.find(ausente), std::string::npos) << ausente << "\n" << xml;
  EXPECT_NE(xml.find("<Aliquota>5.00</Aliquota>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<InfRps Id=\"A-12\"><IdentificacaoRps><Numero>12</Numero>"), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"InfRps", "Tomador", "Email"}), "cliente@exemplo.com.br");
  EXPECT_EQ(TextoEm(xml, {"InfRps", "Tomador", "Telefone"}), "1133334444");
  // The order matters as well as the presence. A missing Email gives npos, the greatest value, and
  // so fails the comparison; a missing Telefone was already caught by the line before.
  EXPECT_LT(xml.find("<Email>"), xml.find("<Telefone>"));
  EXPECT_EQ(TextoEm(xml, {"InfRps", "Servico", "Observacoes"}), "Pago em dinheiro");

  // Two decimals whatever the municipality's Params say; amounts written even when zero.
  OpcoesCenario o = NFSeBrasil();
  // Aliquota4Casas must have no effect here, while Dividir100 still has one.
  o.Params = "Aliquota4Casas:|Dividir100:";
  Cenario p(o);
  TNFSe& n = p.NovaNota();
  // With Dividir100 the rate 2.5 becomes 0.025, and two decimals give 0.03. Had the four-decimal
  // switch been obeyed, the text would be 0.0250.
  n.Servico.Valores.Aliquota = 2.5;
  const std::string outro = GerarRps(p);
  EXPECT_NE(outro.find("<Aliquota>0.03</Aliquota>"), std::string::npos) << outro;
  EXPECT_NE(outro.find("<ValorDeducoes>0.00</ValorDeducoes>"), std::string::npos) << outro;
  EXPECT_NE(outro.find("<DescontoCondicionado>0.00</DescontoCondicionado>"), std::string::npos) << outro;
}

TEST(NFSeBrasil, NoTakerElementWithoutTakerDataWhateverTheEmptyTakerSwitch) {
  Cenario s(NFSeBrasil());
  TNFSe& n = NotaSemTomador(s);
  // The provider hands back the writer through its base type. The cast reaches the family's switch
  // and at the same time proves that the provider created this family's writer.
  auto w = Provedor(s).CriarGeradorXml(n);
  auto* escritor = dynamic_cast<TNFSeW_NFSeBrasil*>(w.get());
  ASSERT_NE(escritor, nullptr);
  // The switch asks for an empty taker element, and this family has to ignore it. It must be set
  // before GerarXml, which builds the document.
  escritor->GerarTagTomadorMesmoVazia = true;
  escritor->GerarXml();
  // The name is searched without "<", so any element containing it would fail the test, not just
  // Tomador itself.
  EXPECT_EQ(escritor->Document().GetXml().find("Tomador"), std::string::npos) << escritor->Document().GetXml();
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(NFSeBrasil, ReadsTheServicesNFSe) {
  // One document with every group the service may send, in its own spelling: ValorPIS, ISSRetido,
  // AliquotaServicos, PrestadorServico. Several of these differ in case or name from what the
  // writer produces, so this test covers reading that the round-trip tests do not reach.
  Cenario s(NFSeBrasil());
  const std::string xml = Nfse(
      "<Numero>55</Numero><CodigoVerificacao>AB-12</CodigoVerificacao><DataEmissao>14/05/2023</DataEmissao>"
      "<NfseSubstituida>50</NfseSubstituida><NumeroRps>10</NumeroRps><DataEmissaoRps>13/05/2023</DataEmissaoRps>"
      "<NaturezaOperacao>1</NaturezaOperacao><RegimeEspecialTributacao>1</RegimeEspecialTributacao>"
      "<OptanteSimplesNacional>1</OptanteSimplesNacional><IncentivadorCultural>2</IncentivadorCultural>"
      "<Competencia>202305</Competencia><OutrasInformacoes>Outras</OutrasInformacoes>"
      "<Servico><Valores><ValorServicos>1.500,00</ValorServicos><ValorDeducoes>10,00</ValorDeducoes>"
      "<ValorPIS>1,10</ValorPIS><ValorCOFINS>2,20</ValorCOFINS><ValorINSS>3,30</ValorINSS><ValorIR>4,40</ValorIR>"
      "<ValorCSLL>5,50</ValorCSLL><ISSRetido>1</ISSRetido><ValorISS>75,00</ValorISS>"
      "<OutrasRetencoes>6,60</OutrasRetencoes><BaseCalculo>1.490,00</BaseCalculo>"
      "<AliquotaServicos>5,00</AliquotaServicos><ValorLiquidoNFSe>1.400,123456</ValorLiquidoNFSe>"
      "<ValorISSRetido>75,00</ValorISSRetido><ValorDescontoCondicionado>8,80</ValorDescontoCondicionado>"
      "<ValorDescontoIncondicionado>7,70</ValorDescontoIncondicionado></Valores>"
      "<ItemListaServico>0601</ItemListaServico><DescricaoItemListaServico>Cabeleireiros</DescricaoItemListaServico>"
      "<CodigoCnae>9602501</CodigoCnae><CodigoTributacaoMunicipio>010101</CodigoTributacaoMunicipio>"
      "<Discriminacao>Corte;escova</Discriminacao><Observacoes>Observado</Observacoes>"
      "<CodigoMunicipio>3101805</CodigoMunicipio></Servico><ValorCredito>1,50</ValorCredito>"
      "<PrestadorServico><IdentificacaoPrestador><CNPJ>11222333000181</CNPJ>"
      "<InscricaoMunicipal>12345</InscricaoMunicipal></IdentificacaoPrestador><RazaoSocial>SALAO</RazaoSocial>"
      "<NomeFantasia>BELEZA</NomeFantasia><Endereco><Endereco>RUA B</Endereco><Numero>2</Numero>"
      "<Bairro>CENTRO</Bairro><CodigoMunicipio>3101805</CodigoMunicipio><Uf>MG</Uf><Cep>35000000</Cep></Endereco>"
      "<Contato><Telefone>3133334444</Telefone><Email>salao@exemplo.com</Email></Contato></PrestadorServico>"
      "<TomadorServico><IdentificacaoTomador><CpfCnpj>12345678909</CpfCnpj>"
      "<InscricaoMunicipal>77</InscricaoMunicipal></IdentificacaoTomador><RazaoSocial>CLIENTE</RazaoSocial>"
      "<Endereco><Endereco>RUA C</Endereco><Numero>3</Numero><Uf>MG</Uf></Endereco>"
      "<Contato><Email>cliente@exemplo.com</Email></Contato></TomadorServico>"
      "<OrgaoGerador><CodigoMunicipio>3101805</CodigoMunicipio><Uf>MG</Uf></OrgaoGerador>");
  const auto pn = Ler(s, xml);
  const TNFSe& n = *pn;
  // Ler passed txmlRPS, so this value can only come from the document having been recognised as an
  // NFS-e.
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "55");
  EXPECT_EQ(n.CodigoVerificacao, "AB-12");
  // The date is written day first, 14/05/2023, and carries no time, so it equals the plain date.
  EXPECT_EQ(n.DataEmissao, EncodeDate(2023, 5, 14));
  EXPECT_EQ(n.NfseSubstituida, "50");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  // The document gives only NumeroRps. Series "1" and type RPS are the reader's own values for an
  // NFS-e that names an RPS without them.
  EXPECT_EQ(n.IdentificacaoRps.Serie, "1");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2023, 5, 13));
  EXPECT_EQ(n.NaturezaOperacao, no1);
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.IncentivadorCultural, snNao);
  // The competence 202305 holds no day; it is read as the first day of that month.
  EXPECT_EQ(n.Competencia, EncodeDate(2023, 5, 1));
  EXPECT_EQ(n.OutrasInformacoes, "Observado");  // Observacoes wins
  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1500);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 10);
  EXPECT_DOUBLE_EQ(v.ValorPis, 1.1);
  EXPECT_DOUBLE_EQ(v.ValorCofins, 2.2);
  EXPECT_DOUBLE_EQ(v.ValorInss, 3.3);
  EXPECT_DOUBLE_EQ(v.ValorIr, 4.4);
  EXPECT_DOUBLE_EQ(v.ValorCsll, 5.5);
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.ValorIss, 75);
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 6.6);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 1490);
  EXPECT_DOUBLE_EQ(v.Aliquota, 5);
  // The text has six decimals and the stored value four: 1400.123456 becomes 1400.1235. The same
  // rounding explains the net amount of 0,00001 in ReaderEdgeCases.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1400.1235);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 75);
  EXPECT_DOUBLE_EQ(v.DescontoCondicionado, 8.8);
  EXPECT_DOUBLE_EQ(v.DescontoIncondicionado, 7.7);
  // Derived by the reader, not sent by the service: 1.1 + 2.2 + 3.3 + 4.4 + 5.5 = 16.5. Sums of
  // such fractions are not exact in a double, hence the tolerance here and on the next line.
  EXPECT_NEAR(v.RetencoesFederais, 16.5, 1e-9);
  EXPECT_NEAR(v.ValorTotalNotaFiscal, 1483.5, 1e-9);
  // The service sends "0601" and the reader stores it with the dot, the form the rest of the
  // component compares.
  EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
  // Only the presence of a description is required, so the test does not depend on which text is
  // chosen for item 06.01.
  EXPECT_FALSE(n.Servico.xItemListaServico.empty());
  EXPECT_EQ(n.Servico.CodigoCnae, "9602501");
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "010101");
  // The semicolon is this service's line break, and the reader turns it into CR LF. A real
  // semicolon in a description is therefore read as a line break too.
  EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nescova");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3101805");
  EXPECT_DOUBLE_EQ(n.ValorCredito, 1.5);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(n.Prestador.RazaoSocial, "SALAO");
  EXPECT_EQ(n.Prestador.NomeFantasia, "BELEZA");
  EXPECT_EQ(n.Prestador.Endereco.Endereco, "RUA B");
  EXPECT_EQ(n.Prestador.Endereco.CEP, "35000000");
  EXPECT_EQ(n.Prestador.Contato.Email, "salao@exemplo.com");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.InscricaoMunicipal, "77");
  EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "RUA C");
  EXPECT_EQ(n.Tomador.Contato.Email, "cliente@exemplo.com");
  EXPECT_EQ(n.OrgaoGerador.CodigoMunicipio, "3101805");
}

// Amounts in either notation, with or without the currency sign.
TEST(NFSeBrasil, AmountsInBrazilianOrDotNotation) {
  // The expected meaning of each text: with a comma present, the points group thousands, so
  // "1.500,00" is 1500; without one, the point is the decimal mark, so "1500.00" is also 1500.
  // Empty text and letters give zero and do not throw, unlike a malformed competence.
  struct Caso {
    const char* texto;
    double valor;
  };
  const std::vector<Caso> casos = {{"1.500,00", 1500},  {"1500.00", 1500},   {"1500,5", 1500.5},
                                   {"R$ 1.500,00", 1500}, {"R$1500.00", 1500}, {"1.234.567,89", 1234567.89},
                                   {"0,05", 0.05},      {"", 0},             {"abc", 0}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    Cenario s(NFSeBrasil());
    // The smallest document that still reaches the amount. The number has no part in the
    // conversion.
    const auto pn = Ler(s, Nfse(std::string("<Numero>1</Numero><Servico><Valores><ValorServicos>") + k.texto +
                                "</ValorServicos></Valores></Servico>"));
    const TNFSe& n = *pn;
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, k.valor);
  }
}

TEST(NFSeBrasil, ReaderEdgeCases) {
  // One scenario serves all the blocks, since every call to Ler fills a new invoice and leaves the
  // component's list alone.
  Cenario s(NFSeBrasil());
  // Without Observacoes, OutrasInformacoes of InfNfse stays.
  EXPECT_EQ(Ler(s, Nfse("<Numero>1</Numero><OutrasInformacoes>Outras</OutrasInformacoes><Servico/>"))->OutrasInformacoes,
            "Outras");
  // An empty Observacoes is the text the service sent.
  EXPECT_EQ(Ler(s, Nfse("<Numero>1</Numero><OutrasInformacoes>Outras</OutrasInformacoes>"
                        "<Servico><Observacoes/></Servico>"))
                ->OutrasInformacoes,
            "");
  // The root itself as container; a net amount that rounds to zero is not stored.
  {
    // The reader looks for Nfse below the root. Here Nfse is the root, so the search finds nothing
    // and the invoice stays empty, without an exception.
    const auto pn = Ler(s, "<Nfse><InfNfse><Numero>7</Numero><Servico><Valores><ValorLiquidoNFSe>0,00001"
                           "</ValorLiquidoNFSe></Valores></Servico></InfNfse></Nfse>");
    const TNFSe& n = *pn;
    EXPECT_EQ(n.Numero, "");  // no Nfse under the root: the root is the container
  }
  {
    // The same content one level deeper, under an arbitrary root name: now Nfse is found and the
    // number is read. The contrast with the block above is what fixes the rule.
    const auto pn = Ler(s, "<xml><Nfse><InfNfse><Numero>7</Numero><Servico><Valores><ValorLiquidoNFSe>0,00001"
                           "</ValorLiquidoNFSe></Valores></Servico></InfNfse></Nfse></xml>");
    const TNFSe& n = *pn;
    EXPECT_EQ(n.Numero, "7");
    // 0,00001 is zero at four decimals, so the field keeps its default.
    EXPECT_EQ(n.Servico.Valores.ValorLiquidoNfse, 0);
    EXPECT_EQ(n.Competencia, 0);  // absent: no competence
  }
  // Without Nfse in the container, no invoice data, but the cancellation is read.
  {
    // InfNfse stands directly under CompNfse, where it is not looked for, but the cancellation is
    // a sibling of the missing Nfse and is read independently. A notice of cancellation without
    // the invoice therefore still changes the status.
    const auto pn = Ler(s, "<CompNfse><InfNfse/><NfseCancelamento><Confirmacao><InfConfirmacaoCancelamento>"
                           "<Sucesso>true</Sucesso><DataHora>2023-05-20T10:00:00</DataHora>"
                           "</InfConfirmacaoCancelamento></Confirmacao></NfseCancelamento></CompNfse>");
    const TNFSe& n = *pn;
    EXPECT_EQ(n.Numero, "");
    EXPECT_EQ(n.SituacaoNfse, snCancelado);
    EXPECT_GT(n.NfseCancelamento.DataHora, 0);
  }
  // A competence that is not yyyymm cannot be read.
  EXPECT_THROW(Ler(s, Nfse("<Numero>1</Numero><Competencia>2023-5</Competencia>")), std::exception);
  // Six digits as expected, but month 13 does not exist. The length alone is not enough for a
  // competence to be accepted.
  EXPECT_THROW(Ler(s, Nfse("<Numero>1</Numero><Competencia>202313</Competencia>")), std::exception);
  // Empty input is reported with the component's own exception and text, before any parsing of the
  // invoice.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Ler(s, ""); }), "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Writer and reader as inverses

namespace {

// Invoices that together cover the filled, foreign, missing and multi-line cases, shared by the
// XML and INI round trips. A builder added here is checked by both.
const std::vector<std::function<TNFSe&(Cenario&)>>& NotasVariadas() {
  // Being local to the function, the table is built at the first call and then reused, so callers
  // may keep the reference and index it in a loop.
  static const std::vector<std::function<TNFSe&(Cenario&)>> t = {
      [](Cenario& s) -> TNFSe& { return NotaCompleta(s); },
      NotaExterior,
      NotaSemTomador,
      [](Cenario& s) -> TNFSe& {
        TNFSe& n = s.NovaNota("13");
        // Line breaks and markup in the same text: the break goes out as the provider's mark and
        // must come back as CR LF, while the escaped characters return unchanged. The notes do the
        // same through Observacoes.
        n.Servico.Discriminacao = "Linha 1\r\nLinha 2 & <3>";
        n.OutrasInformacoes = "Obs\r\nsegunda";
        n.Servico.Valores.IssRetido = stRetencao;
        n.Tomador.Contato.Telefone = "31999998888";
        return n;
      },
  };
  return t;
}

}  // namespace

TEST(NFSeBrasil, XmlWrittenReadWrittenAgainIsIdentical) {
  for (size_t i = 0; i < NotasVariadas().size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(NFSeBrasil());
    // The writer's line break is the provider's: a line break written is read back.
    s.c.Configuracoes().WebServices().QuebradeLinha = Provedor(s).ConfigGeral().QuebradeLinha;
    NotasVariadas()[i](s);
    // Comparing texts instead of fields lets the test cover whatever the writer puts out, without
    // listing members. What the writer omits, such as BaseCalculo, is not covered by it.
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    TNFSe lida;
    // Starts with the opposite type, so the txmlRPS expected below must have been set by the
    // reader.
    TtpXML tipo = txmlNFSe;
    std::string tratado, segundo, alertas;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    // The second text is written from the invoice just read, not from the original one; a field
    // lost in reading shows up as a difference.
    Provedor(s).GerarXml(lida, segundo, alertas);
    EXPECT_EQ(segundo, primeiro);
  }
}

TEST(NFSeBrasil, IniWrittenReadWrittenAgainIsIdentical) {
  for (size_t i = 0; i < NotasVariadas().size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(NFSeBrasil());
    TNFSe& n = NotasVariadas()[i](s);
    // Goes through the provider and the invoice directly, without the invoice list, because the
    // INI form needs no generated XML.
    const std::string primeiro = Provedor(s).GerarIni(n);
    TNFSe lida;
    ASSERT_TRUE(Provedor(s).LerIni(primeiro, lida));
    EXPECT_EQ(Provedor(s).GerarIni(lida), primeiro);
    // Holds for NotaSemTomador as well: the INI keeps its taker section when the taker is empty,
    // while the XML leaves the element out.
    EXPECT_NE(primeiro.find("[Tomador]"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------
// Requests

namespace {

// What each operation sends and where the golden message lies.
struct LinhaNFSeBrasil {
  const char* Nome;
  // The name after "tm_lote_rps_service." in the SOAPAction. The request element inside the body
  // is not always the same: the test send uses "testarLoteRPSRequest" under the action
  // "testarLoteRPS".
  std::string Acao;
  std::string Golden;  // the SOAP body; "<env>" in a name for one per environment
  // Adds the invoices the operation needs and makes the call. The answer must already be queued by
  // then.
  std::function<void(Cenario&)> Executar;
};

// Only the test send has a golden file per environment, because its message declares the
// environment's namespace. The bodies of the other operations are the same in both, and the
// address is checked apart from the body.
const std::vector<LinhaNFSeBrasil>& Linhas() {
  static const std::vector<LinhaNFSeBrasil> t = {
      {"lote", "importarLoteRPS", "nfsebrasil_enviar_lote.xml",
       [](Cenario& s) {
         s.NovaNota("10");
         s.NovaNota("11");
         s.c.Emitir("15", meLoteAssincrono, false);
       }},
      {"teste", "testarLoteRPS", "nfsebrasil_testar_lote_<env>.xml",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("15", meTeste, false);
       }},
      {"consulta lote", "consultarLoteRPS", "nfsebrasil_consultar_lote.xml",
       [](Cenario& s) { s.c.ConsultarLoteRps("PROT-77"); }},
      {"consulta rps", "consultarRPS", "nfsebrasil_consultar_rps.xml",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }},
      {"consulta nfse", "consultarNFSE", "nfsebrasil_consultar_nfse.xml",
       [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); }},
      {"cancelamento", "cancelarNFSE", "nfsebrasil_cancelar.xml",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "321";
         inf.CodCancelamento = "1";
         s.c.CancelarNFSe(inf);
       }},
  };
  return t;
}

}  // namespace

// Each request against its golden SOAP body, as it travels: the address of the
// environment, the action, the envelope declaring urn, xsi and xsd.
TEST(NFSeBrasil, GoldenRequestsInBothEnvironments) {
  // Everything is built again for each pair of environment and operation, so one failure does not
  // spoil the following request.
  for (bool producao : {true, false}) {
    for (const LinhaNFSeBrasil& l : Linhas()) {
      SCOPED_TRACE(std::string(l.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(NFSeBrasil(producao));
      // The answer is the same for all operations, with only the element name adapted. The outcome
      // of reading it is not examined here, since this test concerns the request.
      s.Responder(Resposta(l.Acao, "<RespostaLoteRps><status>1</status></RespostaLoteRps>"));
      l.Executar(s);
      // Asserted before the last request is read, because without a request there would be nothing
      // to examine. It also shows that no operation makes a second call by itself.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      // The action repeats the service's urn before the "#", followed by the dotted method name.
      EXPECT_EQ(req.Header("SOAPAction"), "urn:loterpswsdl#tm_lote_rps_service." + l.Acao);
      // The declarations are compared as text, order included. The xsi and xsd prefixes have to be
      // here because the arguments in the body use xsi:type="xsd:string".
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:urn=\"urn:loterpswsdl\" xmlns:xsi=\"" + kXsi +
                    "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">");
      std::string golden = l.Golden;
      // The mark "<env>" is five characters long, which is the length replaced. Names without it
      // are used as they stand.
      if (const size_t p = golden.find("<env>"); p != std::string::npos)
        golden.replace(p, 5, producao ? "producao" : "homologacao");
      EXPECT_EQ(CorpoSoap(req.Body), LerGolden(golden));
    }
  }
}

// The lot of the municipality 3101805 (its catalogue section names only the provider;
// addresses and namespace come from the provider's section) and the test message, as
// the service's parser reads them out of the request.
TEST(NFSeBrasil, LotAndTestMessages) {
  OpcoesCenario o = NFSeBrasil();
  // Addresses and namespaces are removed from the direct options, so whatever reaches the request
  // can only have come from the catalogue lines below.
  o.ComEnderecos = false;
  o.XMLNameSpace = {};
  o.Catalogo = {"[3101805]", "Nome=Alem Paraiba", "UF=MG", "Provedor=NFSeBrasil", "[NFSeBrasil]",
                std::string("ProRecepcionar=") + kURLProducao, std::string("HomRecepcionar=") + kURLHomologacao,
                "ProXMLNameSpace=" + kNsPro + "\" xmlns:xsi=\"" + kXsi, "HomXMLNameSpace=" + kNsHom};
  Cenario s(o);
  // The municipality is selected after construction. Its section gives only the provider's name,
  // and the missing entries are then looked up in the section [NFSeBrasil].
  s.c.Configuracoes().Geral().SetCodigoMunicipio(3101805);
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(Resposta("importarLoteRPS", "<RespostaLoteRps/>"));
  s.c.Emitir("15", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // TextoEm returns the argument with one level of escaping undone, which is how the service sees
  // it. Equality with ArquivoEnvio shows that the lot is not altered on its way into the envelope.
  const std::string lote = TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.importarLoteRPS", "xml"});
  EXPECT_EQ(lote, s.c.WebService().Emite().ArquivoEnvio);
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.importarLoteRPS", "codMunicipio"}), "3101805");
  TVexaXmlDocument d;
  d.LoadFromXml(lote);
  const TVexaXmlNode* raiz = d.Root();
  EXPECT_EQ(raiz->Name(), "EnviarLoteRpsEnvio");
  // The lot that is really imported declares no namespace, in contrast to the test message checked
  // further down.
  EXPECT_EQ(raiz->Namespaces().Count(), 0);
  const TVexaXmlNode* l = raiz->Childrens().FindAnyNs("LoteRps");
  ASSERT_NE(l, nullptr);
  // Cuts the text just before the ">" that closes the LoteRps start tag, so the comparison covers
  // the order of the attributes, which the parsed tree would not give as plainly.
  EXPECT_EQ(lote.substr(0, lote.find("><NumeroLote>")),
            "<EnviarLoteRpsEnvio><LoteRps codMunicipio=\"3101805\" versao=\"1.00\" Id=\"15\"");
  std::vector<std::string> filhos;
  for (const TVexaXmlNode* f : l->Childrens()) filhos.push_back(f->Name());
  // The sequence is part of the contract, so names are compared in order and not just looked up.
  EXPECT_EQ(filhos, (std::vector<std::string>{"NumeroLote", "Cnpj", "InscricaoMunicipal", "QuantidadeRps", "ListaRps"}));
  EXPECT_EQ(TextoEm(lote, {"LoteRps", "QuantidadeRps"}), "2");
  EXPECT_EQ(l->Childrens().FindAnyNs("ListaRps")->Childrens().Count(), 2);

  // The test send: the older catalogue form gives the same declaration as the plain URI.
  s.Responder(Resposta("testarLoteRPS", "<RespostaLoteRps/>"));
  // The two invoices are still in the list and go out again. Ultima now refers to this second
  // request.
  s.c.Emitir("15", meTeste, false);
  const std::string teste = s.c.WebService().Emite().ArquivoEnvio;
  // The whole start tag is compared: the xsi declaration must occur once, although the catalogue
  // value also carries one. Keeping both would repeat an attribute and make the XML malformed.
  EXPECT_EQ(teste.substr(0, teste.find('>') + 1),
            "<xs:EnviarLoteRpsEnvio xmlns:xs=\"" + kNsPro + "\" xmlns:xsi=\"" + kXsi + "\">");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.testarLoteRPSRequest", "xml"}), teste);
}

TEST(NFSeBrasil, OlderCatalogueFormGivesTheSameRequests) {
  std::vector<std::string> corpos;
  // Three spellings of one namespace: plain, the older form with a second declaration, and padded
  // with blanks. The first serves as the reference for the other two.
  for (const std::string& ns : {kNsPro, kNsPro + "\" xmlns:xsi=\"" + kXsi, " " + kNsPro + " "}) {
    OpcoesCenario o = NFSeBrasil();
    o.XMLNameSpace = {ns, kNsHom};
    Cenario s(o);
    s.NovaNota("10");
    s.Responder(Resposta("testarLoteRPS", "<RespostaLoteRps/>"));
    s.c.Emitir("15", meTeste, false);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // The complete body is kept, so a difference anywhere in the message would be found, not just
    // one in the namespace.
    corpos.push_back(s.Ultima().Body);
  }
  EXPECT_EQ(corpos[1], corpos[0]);
  EXPECT_EQ(corpos[2], corpos[0]);
}

// A catalogue value cannot leave its attribute: characters of markup are escaped.
TEST(NFSeBrasil, NamespaceWithMarkupCharactersStaysInItsAttribute) {
  OpcoesCenario o = NFSeBrasil();
  const std::string ns = "http://nfse.teste/rps.xsd?a=1&b=<2>";
  // The same value for both environments, so the result does not depend on which one is chosen.
  o.XMLNameSpace = {ns, ns};
  Cenario s(o);
  s.NovaNota("10");
  s.Responder(Resposta("testarLoteRPS", "<RespostaLoteRps/>"));
  s.c.Emitir("15", meTeste, false);
  const std::string teste = s.c.WebService().Emite().ArquivoEnvio;
  // Searching for the first ">" finds the end of the tag only because the one in the URI was
  // written as "&gt;". Unescaped, the cut would come too early and the comparison would fail.
  EXPECT_EQ(teste.substr(0, teste.find('>') + 1),
            "<xs:EnviarLoteRpsEnvio xmlns:xs=\"http://nfse.teste/rps.xsd?a=1&amp;b=&lt;2&gt;\" xmlns:xsi=\"" + kXsi +
                "\">");
  TVexaXmlDocument d;
  d.LoadFromXml(teste);
  // Parsed again, the root has exactly the declarations xs and xsi and one child, so nothing from
  // the URI became markup.
  EXPECT_EQ(d.Root()->Namespaces().Count(), 2);
  EXPECT_EQ(d.Root()->Childrens().Count(), 1);
}

// The access key travels in lower case in hashValidador and is masked, in both forms, in
// every saved file.
TEST(NFSeBrasil, AccessKeyTravelsInLowerCaseAndIsMasked) {
  Cenario s(NFSeBrasil());
  // The two switches cover different files, the SOAP traffic and the messages; both are turned on
  // so that the search below sees everything the component saves.
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Geral().Salvar = true;
  s.NovaNota("10");
  s.Responder(Resposta("importarLoteRPS", "<RespostaLoteRps><protocolo>123</protocolo></RespostaLoteRps>"));
  s.c.Emitir("15", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // Checked on the request itself: the mask applies to the saved copies, and the service must
  // still receive the real value. The issuer's CNPJ travels beside it as digits only.
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.importarLoteRPS", "hashValidador"}), "abc123");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.importarLoteRPS", "cnpjPrestador"}),
            "11222333000181");
  // Both spellings are searched for, as configured and as sent. The minimum counts keep the check
  // from passing over an empty directory.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"abc123", "AbC123"}, "********");
  EXPECT_GE(salvos.Total, 2);
  EXPECT_GE(salvos.Mascarados, 1);
  int pedidos = 0;
  for (const std::filesystem::path& f : ArquivosTerminadosEm(s.dir.path(), "-soap.xml")) {
    const std::string texto = testsupport::ReadFile(f);
    // Files without the element, such as a saved answer, are passed over; only the request carries
    // the key.
    if (texto.find("<hashValidador") == std::string::npos) continue;
    ++pedidos;
    EXPECT_NE(texto.find("<hashValidador xsi:type=\"xsd:string\">********</hashValidador>"), std::string::npos)
        << texto;
  }
  // Without this count the loop would succeed when no request file had been saved or when the
  // element had changed its name.
  EXPECT_EQ(pedidos, 1);
}

// Values inserted as text cannot change the request: the parser gives them back.
TEST(NFSeBrasil, BareValuesAndDescriptionsArriveAsWritten) {
  {
    Cenario s(NFSeBrasil());
    s.Responder(Resposta("consultarLoteRPS", "<RespostaLoteRps/>"));
    // The protocol is a bare argument, not part of an inner document, so it passes through a
    // single level of escaping.
    s.c.ConsultarLoteRps("12<3>&4");
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.consultarLoteRPS", "protocolo"}), "12<3>&4");
  }
  {
    Cenario s(NFSeBrasil());
    // "]]>" would end a CDATA section early, so this text also tells against wrapping the lot in
    // CDATA without care.
    s.NovaNota("10").Servico.Discriminacao = "fim ]]> e <tag> & mais";
    s.Responder(Resposta("importarLoteRPS", "<RespostaLoteRps/>"));
    s.c.Emitir("15", meLoteAssincrono, false);
    // The description is escaped twice, once in the lot and once when the lot becomes text in the
    // envelope. Each call of TextoEm undoes one level, hence two calls before the original text
    // appears.
    const std::string lote = TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.importarLoteRPS", "xml"});
    EXPECT_EQ(lote, s.c.WebService().Emite().ArquivoEnvio);
    EXPECT_EQ(TextoEm(lote, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
              "fim ]]> e <tag> & mais");
  }
}

// ---------------------------------------------------------------------------------------
// Checks before sending

TEST(NFSeBrasil, ChecksBeforeSending) {
  // opcoes changes the configuration before the scenario exists, executar makes the call, and
  // resposta picks the response object that the operation fills. The errors are compared as a
  // complete list, so a check that reports a second problem fails the case.
  struct Caso {
    const char* nome;
    std::function<void(OpcoesCenario&)> opcoes;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<Item> erros;
  };
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto nada = [](OpcoesCenario&) {};
  // The key named in the error is the production one, because NFSeBrasil() selects production by
  // default.
  const Item semXmlNs = FaltaChave("NFSeBrasil", "ProXMLNameSpace");
  const std::vector<Caso> casos = {
      {"sincrono", nada, [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meLoteSincrono, false); }, emite,
       {{"X001", "Serviço não implementado pelo Provedor."}}},
      {"unitario", nada, [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meUnitario, false); }, emite,
       {{"X001", "Serviço não implementado pelo Provedor."}}},
      {"sem notas", nada, [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); }, emite,
       {{"X002", "Nenhum RPS adicionado ao componente."}}},
      {"notas demais", nada,
       [](Cenario& s) {
         // One more than the limit of 50, so the case sits exactly on the boundary; the count also
         // appears in the expected text.
         for (int i = 0; i < 51; ++i) s.NovaNota(std::to_string(i + 1));
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       emite, {{"X003", "Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51"}}},
      {"sem chave", [](OpcoesCenario& o) { o.WSChaveAcesso = ""; },
       [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meLoteAssincrono, false); }, emite,
       {{"X124", "Emitente.WSChaveAcesso não informada."}}},
      {"sem namespace", [](OpcoesCenario& o) { o.XMLNameSpace = {}; },
       [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meLoteAssincrono, false); }, emite, {semXmlNs}},
      {"sem namespace no teste", [](OpcoesCenario& o) { o.XMLNameSpace = {}; },
       [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meTeste, false); }, emite, {semXmlNs}},
      {"sem endereco", [](OpcoesCenario& o) { o.ComEnderecos = false; },
       [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meLoteAssincrono, false); }, emite,
       {FaltaEndereco("NFSeBrasil", true)}},
      {"sem protocolo", nada, [](Cenario& s) { s.c.ConsultarLoteRps(""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       {{"X101", "Número do Protocolo não informado."}}},
      {"sem numero do rps", nada, [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {{"X102", "Número do RPS não informado."}}},
      {"consulta sem numero", nada, [](Cenario& s) { s.c.ConsultarNFSePorNumero(""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       {{"X108", "Número da NFSe não informado."}}},
      {"cancelamento sem numero", nada,
       [](Cenario& s) {
         // The number stays empty while the reason code is given, so the error can only concern
         // the number.
         TInfCancelamento inf;
         inf.CodCancelamento = "1";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X108", "Número da NFSe não informado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = NFSeBrasil();
    k.opcoes(o);
    Cenario s(o);
    k.executar(s);
    // The refusal must be complete: the error is reported, the operation does not count as
    // successful, and no request leaves. Since no answer is queued, nothing else could produce the
    // result.
    EXPECT_EQ(Itens(k.resposta(s).Erros()), k.erros);
    EXPECT_FALSE(k.resposta(s).Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Without a namespace only the sends stop: the queries carry none.
TEST(NFSeBrasil, QueriesNeedNoMessageNamespace) {
  OpcoesCenario o = NFSeBrasil();
  o.XMLNameSpace = {};
  Cenario s(o);
  s.Responder(Resposta("consultarLoteRPS", "<RespostaLoteRps><status>2</status></RespostaLoteRps>"));
  // The request goes out even though the same configuration stops both kinds of send in
  // ChecksBeforeSending.
  s.c.ConsultarLoteRps("77");
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// An empty lot number is sent as it is: no lot-number check.
TEST(NFSeBrasil, EmptyLotNumberIsSentEmpty) {
  Cenario s(NFSeBrasil());
  s.NovaNota("10");
  s.Responder(Resposta("importarLoteRPS", "<RespostaLoteRps/>"));
  s.c.Emitir("", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  // The empty number appears both as Id="" and as an open and close pair for NumeroLote; the
  // self-closed form would not match.
  EXPECT_NE(lote.find("versao=\"1.00\" Id=\"\"><NumeroLote></NumeroLote>"), std::string::npos) << lote;
}

// Every kind of NFS-e query goes as the query by number, with the initial number.
TEST(NFSeBrasil, QueryByPeriodBecomesTheQueryByNumber) {
  Cenario s(NFSeBrasil());
  s.Responder(Resposta("consultarNFSE", "<ConsultarNfseResposta/>"));
  // A reference into the component's own query data: the fields set below are what ConsultarNFSe,
  // called without arguments, uses.
  TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
  // A period query with both a number range and dates is the furthest from a query by number, so
  // it shows best that the kind is overridden. Of all these fields, 40 is the value expected as
  // numeroNFSE.
  inf.tpConsulta = tcPorPeriodo;
  inf.NumeroIniNFSe = "40";
  inf.NumeroFinNFSe = "45";
  inf.DataInicial = EncodeDate(2024, 3, 1);
  inf.DataFinal = EncodeDate(2024, 3, 31);
  s.c.ConsultarNFSe();
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "urn:loterpswsdl#tm_lote_rps_service.consultarNFSE");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "tm_lote_rps_service.consultarNFSE", "numeroNFSE"}), "40");
  EXPECT_EQ(s.c.WebService().ConsultaNFSe().Metodo, tmConsultarNFSe);
}

// After the lot the component does not poll the lot situation: it waits once and queries
// the lot with the protocol the service gave.
TEST(NFSeBrasil, LotIsQueriedAfterTheSendWithoutPollingItsSituation) {
  Cenario s(NFSeBrasil());
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  std::vector<uint32_t> esperas;
  // Replaces the real wait, so the test takes no time and can count the pauses. The lambda holds
  // esperas by reference, so the vector must live as long as the component may wait.
  s.c.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
  s.NovaNota("10");
  // The answers are queued in the order in which the requests will take them: first the send, then
  // the lot query. The protocol given here has to reappear in the second request.
  s.Responder(Resposta("importarLoteRPS", "<RespostaLoteRps><status>1</status><protocolo>2024-77</protocolo>"
                                          "</RespostaLoteRps>"));
  s.Responder(Resposta("consultarLoteRPS", "<RespostaLoteRps><status>4</status><notas><nota><xml>" +
                                               Nfse("<Numero>321</Numero><NumeroRps>10</NumeroRps>") +
                                               "</xml></nota></notas></RespostaLoteRps>"));
  // The automatic mode leaves the choice to the provider, whose ModoEnvio is the asynchronous lot.
  s.c.Emitir("15", meAutomatico, false);
  // Two requests and no third: the send and the lot query. A situation query between them would
  // have taken the answer meant for the lot.
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  EXPECT_EQ(s.http->Requisicoes()[1].Header("SOAPAction"), "urn:loterpswsdl#tm_lote_rps_service.consultarLoteRPS");
  EXPECT_EQ(TextoEm(s.http->Requisicoes()[1].Body, {"Body", "tm_lote_rps_service.consultarLoteRPS", "protocolo"}),
            "2024-77");
  EXPECT_EQ(esperas.size(), 1u);
  EXPECT_TRUE(s.c.WebService().ConsultaLoteRps().Sucesso);
  // The NFS-e reaches the invoice of its RPS.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  // The invoice had only its RPS number, 10, when it was sent. NumeroRps in the answer links the
  // two, and the list keeps its single entry instead of gaining another.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

TEST(NFSeBrasil, SituationQueryIsRefused) {
  Cenario s(NFSeBrasil());
  // The situation service is marked as unavailable in the provider's settings, so the refusal
  // comes as an error in the response and not as an exception.
  s.c.ConsultarSituacao("77");
  const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("não implementado"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// ---------------------------------------------------------------------------------------
// Answers

TEST(NFSeBrasil, SendAnswers) {
  struct Caso {
    const char* nome;
    // Kept as the raw body because some cases do not follow the usual escaped form that Resposta
    // gives.
    std::string corpo;  // the SOAP body
    std::vector<Item> erros, alertas;
    std::string protocolo, situacao;
  };
  // What the cases establish: a protocol without any digit is taken as empty yet the send still
  // succeeds; an "erro" without text is skipped, so three groups give two errors; the situation is
  // the status as sent, or empty when absent; and the messages have no code.
  const std::vector<Caso> casos = {
      {"protocolo", Resposta("importarLoteRPS", "<RespostaLoteRps><status>1</status><protocolo>PR-2024-77</protocolo>"
                                                "</RespostaLoteRps>"),
       {}, {}, "PR-2024-77", "1"},
      {"protocolo sem digito", Resposta("importarLoteRPS", "<RespostaLoteRps><status>1</status>"
                                                           "<protocolo>sem protocolo</protocolo></RespostaLoteRps>"),
       {}, {}, "", "1"},
      {"erros e avisos",
       Resposta("importarLoteRPS", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RespostaLoteRps><erros><erro>CNPJ "
                                   "invalido</erro></erros><erros><erro>Lote &lt;vazio&gt;</erro></erros>"
                                   "<erros><erro></erro></erros><avisos><aviso>Aliquota alterada</aviso></avisos>"
                                   "<status>3</status></RespostaLoteRps>"),
       {{"", "CNPJ invalido"}, {"", "Lote <vazio>"}}, {{"", "Aliquota alterada"}}, "", "3"},
      // The inner document as markup, not escaped.
      {"documento como marcacao",
       "<ns1:tm_lote_rps_service.importarLoteRPSResponse xmlns:ns1=\"urn:loterpswsdl\"><return><RespostaLoteRps>"
       "<protocolo>99</protocolo></RespostaLoteRps></return></ns1:tm_lote_rps_service.importarLoteRPSResponse>",
       {}, {}, "99", ""},
      // The inner document in a CDATA section.
      {"documento em CDATA",
       "<ns1:tm_lote_rps_service.importarLoteRPSResponse xmlns:ns1=\"urn:loterpswsdl\"><return><![CDATA[<?xml "
       "version=\"1.0\"?><RespostaLoteRps><status>1</status><protocolo>98</protocolo></RespostaLoteRps>]]></return>"
       "</ns1:tm_lote_rps_service.importarLoteRPSResponse>",
       {}, {}, "98", "1"},
      // The service's plain text is an error, not a success.
      {"texto", Resposta("importarLoteRPS", "Hash validador invalido & expirado"),
       {{"", "Hash validador invalido & expirado"}}, {}, "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFSeBrasil());
    s.NovaNota("10");
    s.Responder(k.corpo);
    s.c.Emitir("15", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    // The warnings are filtered first, since the response may also carry warnings that the
    // component adds by itself.
    EXPECT_EQ(AlertasDoServico(r, s.c), k.alertas);
    // Success depends on the errors alone. Warnings do not prevent it, and neither does a missing
    // protocol.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.Protocolo, k.protocolo);
    EXPECT_EQ(r.Situacao, k.situacao);
  }
}

// An answer in Windows-1252 is read through the code page.
TEST(NFSeBrasil, AnswerInWindows1252) {
  Cenario s(NFSeBrasil());
  s.NovaNota("10");
  // The bytes are written as escapes so that the source file's own encoding plays no part. A
  // hexadecimal escape takes in every hexadecimal digit that follows, so the letter after it must
  // not be one of a to f; here "o" and "l" end it.
  const std::string corpo = Resposta("importarLoteRPS", "<RespostaLoteRps><erros><erro>Inscri\xE7\xE3o inv\xE1lida"
                                                        "</erro></erros></RespostaLoteRps>");
  // ResponderTexto is given the complete text, declaration included, because the encoding under
  // test is the one stated there. The envelope is joined by hand for the same reason.
  s.ResponderTexto("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + EnvelopeResposta(corpo));
  s.c.Emitir("15", meLoteAssincrono, false);
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"", "Inscrição inválida"}}));
}

namespace {

// A "nota" of the answers: the NFS-e in "xml".
std::string NotaResposta(const std::string& Numero, const std::string& Extra = "") {
  // The RPS number is the NFS-e number with a 1 in front: 321 gives RPS 1321, so the two cannot be
  // mistaken for each other. "R$" stands in both the amount and the description, and "]]" in the
  // description, so that any clean-up meant for amounts or CDATA would be noticed in the text.
  return "<nota><xml>" +
         Nfse("<Numero>" + Numero + "</Numero><CodigoVerificacao>CV" + Numero +
              "</CodigoVerificacao><DataEmissao>14/05/2023</DataEmissao><NumeroRps>1" + Numero +
              "</NumeroRps><Servico><Valores><ValorServicos>R$ 1.500,00</ValorServicos></Valores>"
              "<Discriminacao>Pacote R$ 1.500,00 ]] fim</Discriminacao></Servico>" + Extra) +
         "</xml></nota>";
}

}  // namespace

TEST(NFSeBrasil, LotQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string documento;  // inside "return"
    std::vector<Item> erros;
    std::string situacao;
    // Includes the invoices loaded before an error occurred, so a case can expect both errors and
    // numbers.
    std::vector<std::string> notas;  // NFS-e numbers of the invoice list afterwards
  };
  // The notes are read in order and reading stops at the first one without "xml": 321 stays, and
  // 323 is not loaded although it is complete. A missing "notas" gives X202 and an empty one X203.
  // Plain text gives two errors, the service's text and then the missing list.
  const std::vector<Caso> casos = {
      {"duas notas", "<RespostaLoteRps><status>4</status><notas>" + NotaResposta("321") + NotaResposta("322") +
                         "</notas></RespostaLoteRps>",
       {}, "4", {"321", "322"}},
      {"segunda sem xml", "<RespostaLoteRps><status>4</status><notas>" + NotaResposta("321") + "<nota/>" +
                              NotaResposta("323") + "</notas></RespostaLoteRps>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, "4", {"321"}},
      {"sem notas", "<RespostaLoteRps><status>2</status></RespostaLoteRps>",
       {{"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}, "2", {}},
      {"notas vazias", "<RespostaLoteRps><status>2</status><notas/></RespostaLoteRps>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, "2", {}},
      {"texto", "Protocolo inexistente",
       {{"", "Protocolo inexistente"}, {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}, "", {}},
      {"xml sem InfNfse", "<RespostaLoteRps><notas><nota><xml><CompNfse/></xml></nota></notas></RespostaLoteRps>",
       {{"X215", "Erro ao Ler o Retorno: Nota sem CompNfse/Nfse/InfNfse no xml."}}, "", {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFSeBrasil());
    s.c.Configuracoes().Arquivos().Salvar = true;
    // The files go into the scenario's own directory, so the existence check below cannot be met
    // by a file from another test.
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    s.Responder(Resposta("consultarLoteRPS", k.documento));
    s.c.ConsultarLoteRps("77");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
    std::vector<std::string> numeros;
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(i);
      numeros.push_back(nota.NFSe().Numero);
      // What the city sent stays as it was written; the amount reads through the sign.
      EXPECT_EQ(nota.NFSe().Servico.Discriminacao, "Pacote R$ 1.500,00 ]] fim");
      EXPECT_DOUBLE_EQ(nota.NFSe().Servico.Valores.ValorServicos, 1500);
      // NomeArq is set for each loaded invoice and must point to a file that was really written.
      EXPECT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    }
    EXPECT_EQ(numeros, k.notas);
  }
}

// The invoice already in the list (by NFS-e number) receives its NFS-e; the NFS-e may
// come in CDATA inside "xml".
TEST(NFSeBrasil, LotQueryLoadsTheNFSeIntoItsInvoice) {
  Cenario s(NFSeBrasil());
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  TNFSe& n = s.NovaNota("1321");
  // This is what links the invoice to the answer: the answer holds no NumeroRps, so only the NFS-e
  // number 321 can match. The RPS number differs on purpose.
  n.Numero = "321";
  s.Responder(Resposta("consultarLoteRPS",
                       "<RespostaLoteRps><status>4</status><notas><nota><xml><![CDATA[<?xml version=\"1.0\"?>" +
                           Nfse("<Numero>321</Numero><CodigoVerificacao>CV9</CodigoVerificacao>") +
                           "]]></xml></nota></notas></RespostaLoteRps>"));
  s.c.ConsultarLoteRps("77");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  // Still one: the NFS-e was loaded into the existing invoice and not added as a second entry.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "CV9");
  // The stored text is the inner document, freed from the CDATA section, as the service wrote it.
  EXPECT_NE(s.c.NotasFiscais().Items(0)->XmlNfseArmazenado().find("<CompNfse>"), std::string::npos);
}

TEST(NFSeBrasil, RpsQueryAnswers) {
  {
    Cenario s(NFSeBrasil());
    s.Responder(Resposta("consultarRPS", "<RespostaLoteRps><status>4</status><protocolo>P-5</protocolo><notas>" +
                                             NotaResposta("321") + "</notas></RespostaLoteRps>"));
    // The list is empty at this point, so the invoice found afterwards was created from the
    // answer.
    s.c.ConsultarNFSePorRps("1321", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Situacao, "4");
    EXPECT_EQ(r.Protocolo, "P-5");
    // Taken from the Id attribute of InfNfse, while NumeroNota comes from the Numero element; the
    // response keeps the two apart.
    EXPECT_EQ(r.idNota, "nf55");
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.CodigoVerificacao, "CV321");
    EXPECT_EQ(r.Data, EncodeDate(2023, 5, 14));
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "1321");
  }
  {
    Cenario s(NFSeBrasil());
    s.Responder(Resposta("consultarRPS", "RPS nao encontrado"));
    s.c.ConsultarNFSePorRps("1321", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    // The text becomes the first error, in a document without "notas", and the search for that
    // list then adds the second. The order is part of the expectation.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", "RPS nao encontrado"},
                                                   {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}));
    EXPECT_EQ(r.Situacao, "");
    EXPECT_FALSE(r.Sucesso);
  }
}

// The NFS-e query and the cancellation read their answers with the version 1 readers,
// whose messages reach this family's error reader.
TEST(NFSeBrasil, QueryAndCancellationAnswersThroughTheVersion1Readers) {
  Cenario s(NFSeBrasil());
  // The text lies directly in MensagemRetorno, without child elements for code and message, and
  // the warning uses this family's own "avisos". One answer thus exercises both forms.
  s.Responder(Resposta("cancelarNFSE", "<ConsultarNfseResposta><ListaMensagemRetorno><MensagemRetorno>Nota ja "
                                       "cancelada</MensagemRetorno></ListaMensagemRetorno><avisos><aviso>Confira"
                                       "</aviso></avisos></ConsultarNfseResposta>"));
  TInfCancelamento inf;
  inf.NumeroNFSe = "321";
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  // Only the first error is fixed, because the reader may add others when it does not find the
  // cancellation data it looks for. The warnings are compared in full.
  ASSERT_GE(r.Erros().Count(), 1);
  EXPECT_EQ(Itens(r.Erros())[0], (Item{"", "Nota ja cancelada"}));
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", "Confira"}}));
  EXPECT_FALSE(r.Sucesso);
}

TEST(NFSeBrasil, MontarMensagemErros) {
  // Content that already holds elements is passed on unchanged, wrapper included.
  EXPECT_EQ(TVexaNFSeProviderNFSeBrasil::MontarMensagemErros("<return><RespostaLoteRps/></return>"),
            "<return><RespostaLoteRps/></return>");
  // The wrapper is recognised despite its prefix and capital letter. Its text is already escaped
  // and is moved as it is; escaping it again would show "&amp;lt;" to the user.
  EXPECT_EQ(TVexaNFSeProviderNFSeBrasil::MontarMensagemErros("<ns1:Return xmlns:ns1=\"u\">a &lt; b &amp; c</ns1:Return>"),
            "<a><RespostaLoteRps><erros><erro>a &lt; b &amp; c</erro></erros></RespostaLoteRps></a>");
  // Without a "return" the whole answer is taken as raw text and escaped here, so even a page of
  // markup becomes one readable error.
  EXPECT_EQ(TVexaNFSeProviderNFSeBrasil::MontarMensagemErros("Erro 500 <b>interno</b> & fim"),
            "<a><RespostaLoteRps><erros><erro>Erro 500 &lt;b&gt;interno&lt;/b&gt; &amp; fim</erro></erros>"
            "</RespostaLoteRps></a>");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
