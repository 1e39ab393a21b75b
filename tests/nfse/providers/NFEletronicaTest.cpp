// The NFEletronica family: the RPS writer (golden documents, the vendor's values, taker
// and payment-condition groups), the flat NFS-e reader over canned documents, writer and
// reader as inverses in XML and INI; the provider over the recording transport (golden
// requests of the five methods in both environments, the login block and its keys, the
// checks before sending, the plain-text answers and the error document) and the factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "NFEletronica.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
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

// The service namespace of each environment, not the address the requests go to. It is the prefix
// of the SOAPAction header and the "ws" namespace of the envelope, so "UploadArquivo" in
// production travels with the action kServicoPro + "/UploadArquivo". The two hosts differ, so a
// mix-up of environments shows in a comparison.
const std::string kServicoPro = "https://nfe.vendor.teste/ws_nf/WS_NF_Serv.asmx";
const std::string kServicoHom = "https://homologa.vendor.teste/ws_nf/WS_NF_Serv.asmx";
// The namespace of the lot document itself, kept distinct from the service's so that a test tells
// them apart when one is written in the place of the other.
const std::string kNfsePro = "https://nfe.vendor.teste/nfse";
const std::string kNfseHom = "https://homologa.vendor.teste/nfse";
// Goes into Params as "HostLink:<host>"; an answer of the link query that holds this host is taken
// as a link and not as an error message.
const std::string kHostLink = "nfe.vendor.teste";
// Holds "&", "<" and ">" on purpose of the escaping tests: a key pasted raw into the envelope
// would break it. KeysAreMaskedInSavedFilesAndLog spells out the escaped form by hand, so change
// both together.
constexpr const char* kChaveAcesso = "nick&<1>";
// Has no character that XML escapes, so its raw and escaped forms are the same and one entry in
// the list of secrets covers both.
constexpr const char* kChaveAutoriz = "Pa55-autoriz";

// The complete, valid options of the family. Tests change fields of the returned copy before they
// build a Cenario from it; the namespace pairs are given as production first, homologation second.
OpcoesCenario NFEletronica(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "NFEletronica";
  o.Producao = Producao;
  o.WSChaveAcesso = kChaveAcesso;
  o.WSChaveAutoriz = kChaveAutoriz;
  o.NameSpace = {kServicoPro, kServicoHom};
  o.XMLNameSpace = {kNfsePro, kNfseHom};
  o.Params = "HostLink:" + kHostLink;
  return o;
}

// The cast doubles as a check that the factory chose this family's class. It throws instead of
// using an EXPECT because a reference must be returned; googletest reports the exception as a
// failure. The reference points into the scene, so use it only while the scene lives.
TVexaNFSeProviderNFEletronica& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderNFEletronica*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor NFEletronica");
  return *p;
}

// Trims the file's text, so a line break at the end of a golden does not count as a difference.
// What it is compared with must have no outer blanks either.
std::string LerGolden(const std::string& Nome) {
  return Trim(testsupport::ReadFile(testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome));
}

// The .NET service's answer: "<Metodo>Response" holding "<Metodo>Result" with Texto as
// its content (escape it for a text).
std::string Resposta(const std::string& Metodo, const std::string& Conteudo) {
  // The namespace is the production one in either environment, so the homologation runs of the
  // golden requests also get an answer in kServicoPro. Conteudo is pasted in as it is: "a &lt; b"
  // arrives as text, "<XML/>" as an element.
  return "<" + Metodo + "Response xmlns=\"" + kServicoPro + "\"><" + Metodo + "Result>" + Conteudo + "</" + Metodo +
         "Result></" + Metodo + "Response>";
}

// A note with all the groups the tests look at, added to the scene's list. The reference is to the
// note in the list, so later changes to it are seen by the component. Several tests repeat these
// values as literals (the telephone, code 7, the 1500 of the services, the due date), so a change
// here reaches them and the golden file.
TNFSe& NotaCompleta(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  n.NaturezaOperacao = no1;
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.OutrasInformacoes = "Pago & conferido";
  auto& v = n.Servico.Valores;
  v.ValorServicos = 1500;
  v.ValorIssRetido = 75;
  v.ValorIr = 4.4;
  v.ValorPis = 1.1;
  v.ValorCofins = 2.2;
  v.ValorCsll = 5.5;
  v.ValorInss = 3.3;
  v.ValorIss = 75;
  v.BaseCalculo = 1500;
  v.Aliquota = 5;
  // The figures agree with each other: 1500 less the withheld ISS of 75 (5% of 1500) and less 1.1
  // + 2.2 + 3.3 + 4.4 + 5.5 = 16.5 of the other taxes gives 1408.5.
  v.ValorLiquidoNfse = 1408.5;
  n.Servico.CodigoCnae = "9602-5/01";
  // Markup characters in free text, as in OutrasInformacoes and the payment instruction: the
  // golden and the round trips hold only if the writer escapes them and the reader gives them
  // back.
  n.Servico.Discriminacao = "Corte & escova <feminino>";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "110042490114";
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Contato.Email = "cliente@exemplo.com.br";
  n.Tomador.Contato.Telefone = "(11) 3333-4444";
  // An instalment count above zero and a due date are both needed for the INI section of the
  // payment condition; with either at zero GerarIni leaves the section out.
  n.CondicaoPagamento.QtdParcela = 1;
  n.CondicaoPagamento.DataVencimento = EncodeDate(2024, 4, 15);
  n.CondicaoPagamento.DataCriacao = EncodeDateTime(2024, 3, 15, 9, 0, 0);
  n.CondicaoPagamento.InstrucaoPagamento = "Boleto <banco> & agencia";
  n.CondicaoPagamento.CodigoVencimento = 7;
  return n;
}

// The scene's note: a CPF taker with an address, no payment condition.
TNFSe& NotaCpf(Cenario& s) { return s.NovaNota("11"); }

// Emptying Tomador drops the taker that NovaNota fills in, so the e-mail is the only taker data
// left. That is still enough for the writer to open the Tomador group and to have a place for the
// payment condition.
TNFSe& NotaSoEmail(Cenario& s) {
  TNFSe& n = s.NovaNota("12");
  n.Tomador = {};
  n.Tomador.Contato.Email = "so@email.com";
  n.CondicaoPagamento.DataVencimento = EncodeDate(2024, 5, 2);
  return n;
}

// Returns the RPS without declaration and outer blanks, the form the goldens are kept in. Indice
// is the position in the scene's list, that is, the order in which the notes were added.
std::string GerarRps(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// The child names of the element at the path.
std::vector<std::string> Filhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  // The path starts below the root, whose name is not part of it: {"InfRps", "Tomador"} is Tomador
  // inside InfRps inside the root. Names are matched and returned without prefix, so
  // "ws:token_nick" comes back as "token_nick".
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* no = d.Root();
  // Once a step is not found the pointer stays null through the rest of the path and the result is
  // empty. An element without child elements gives the same empty result, so an empty list alone
  // does not tell the two apart.
  for (const std::string& nome : Caminho) no = no ? no->Childrens().FindAnyNs(nome) : nullptr;
  std::vector<std::string> r;
  if (no)
    for (const TVexaXmlNode* f : no->Childrens())
      if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

// Reads into the note as it stands, without clearing it first. The kind found and the treated text
// are dropped here; callers look at n.tpXML instead, and the round trip test calls LerXML itself
// because it checks both the return value and the kind.
void Ler(Cenario& s, const std::string& Xml, TNFSe& n) {
  TtpXML tipo = txmlRPS;
  std::string tratado;
  Provedor(s).LerXML(Xml, n, tipo, tratado);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Factory and configuration

TEST(NFEletronica, OneClassForEveryVersionWithTheFamilysSettings) {
  // Provedor throws for any other class, so getting past that call already shows that an empty
  // version, "1.00" and "2.04" all lead to the same provider.
  for (const char* versao : {"", "1.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = NFEletronica();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderNFEletronica& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_FALSE(g.ConsultaSitLote);
    EXPECT_FALSE(g.ConsultaLote);
    EXPECT_FALSE(g.ConsultaNFSe);
    // The asynchronous lot is the provider's own sending mode; NoFollowUpQueryAfterTheSend leans
    // on it when it sends with meAutomatico.
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    // Both keys are declared as required, and ChecksBeforeSending shows the effect: a missing one
    // gives X124 or X125 and nothing is sent.
    EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAutorizacao);
    EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarSituacao);
    EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarLote);
    EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarLinkNfse);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
    // The scene runs in production, so the first entry of the XMLNameSpace pair is the one
    // expected.
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kNfsePro);
    EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, kNfsePro);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse.xsd");
    EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "nfse.xsd");
    EXPECT_EQ(p.ConfigSchemas().ConsultarLinkNFSe, "nfse.xsd");
    // The situation query is not offered, and in place of a schema file its entry holds "***".
    EXPECT_EQ(p.ConfigSchemas().ConsultarSituacao, "***");
    EXPECT_FALSE(p.ConfigSchemas().Validar);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().LoteRps);
  }
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(NFEletronica, GoldenRps) {
  struct Caso {
    const char* golden;
    // NotaCompleta has a second parameter with a default, and defaults are not part of a
    // function's type, so it needs a lambda to fit here; NotaCpf and NotaSoEmail take the scene
    // alone and go in directly.
    std::function<TNFSe&(Cenario&)> nota;
  };
  const std::vector<Caso> casos = {
      {"nfeletronica_rps_completa.xml", [](Cenario& s) -> TNFSe& { return NotaCompleta(s); }},
      {"nfeletronica_rps_cpf.xml", NotaCpf},
      {"nfeletronica_rps_so_email.xml", NotaSoEmail},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    // A new scene for each case keeps the note at position 0, which is the one GerarRps takes by
    // default.
    Cenario s(NFEletronica());
    k.nota(s);
    EXPECT_EQ(GerarRps(s), LerGolden(k.golden));
  }
}

TEST(NFEletronica, RateIsAFractionUnlessTheParamsSayOtherwise) {
  // One row per way of writing the rate: the Params, the rate put in the note and the text
  // expected in Aliquota.
  struct Caso {
    std::string params;
    double aliquota;
    const char* escrita;
  };
  // The note may hold the rate as 5 or as 0.05 and the text comes out the same: "0.0500" by
  // default, "5.0000" with NaoDividir100. Aliquota2Casas keeps the fraction but cuts the decimals,
  // so 5 becomes "0.05".
  const std::vector<Caso> casos = {{"", 5, "0.0500"},       {"", 0.05, "0.0500"},
                                   {"NaoDividir100:", 5, "5.0000"}, {"NaoDividir100:", 0.05, "5.0000"},
                                   {"Aliquota2Casas:", 5, "0.05"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.params + " " + std::to_string(k.aliquota));
    OpcoesCenario o = NFEletronica();
    // Replaces the whole Params text, the HostLink entry included; the writer's result does not
    // depend on the link host.
    o.Params = k.params;
    Cenario s(o);
    s.NovaNota().Servico.Valores.Aliquota = k.aliquota;
    EXPECT_EQ(TextoEm(GerarRps(s), {"InfRps", "Servico", "Valores", "Aliquota"}), k.escrita);
  }
}

TEST(NFEletronica, WriterGroups) {
  // The notes are read back by position, so the order of the three additions matters: 0 is the CPF
  // taker, 1 the one with only an e-mail, 2 the one without a payment condition.
  Cenario s(NFEletronica());
  NotaCpf(s);
  NotaSoEmail(s);
  TNFSe& semCondicao = s.NovaNota("13");
  semCondicao.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
  const std::string cpf = GerarRps(s, 0), email = GerarRps(s, 1), sem = GerarRps(s, 2);

  // A CPF goes into Cnpj.
  EXPECT_EQ(Filhos(cpf, {"InfRps", "Tomador", "IdentificacaoTomador", "CpfCnpj"}), std::vector<std::string>{"Cnpj"});
  // This CPF is the scene's default taker and has 11 digits, the CNPJ below has 14; both end up in
  // the same element, so a reader of the RPS can tell them apart by length only.
  EXPECT_EQ(TextoEm(cpf, {"InfRps", "Tomador", "IdentificacaoTomador", "CpfCnpj", "Cnpj"}), "12345678909");
  EXPECT_EQ(TextoEm(sem, {"InfRps", "Tomador", "IdentificacaoTomador", "CpfCnpj", "Cnpj"}), "11222333000181");
  EXPECT_EQ(Filhos(cpf, {"InfRps", "Tomador", "Endereco"}),
            (std::vector<std::string>{"Logradouro", "Numero", "Bairro", "CodigoMunicipio", "Uf", "Cep"}));
  // Only an e-mail: no identification and no address.
  EXPECT_EQ(Filhos(email, {"InfRps", "Tomador"}),
            (std::vector<std::string>{"RazaoSocial", "Contato", "CondicaoPagamento"}));
  EXPECT_EQ(TextoEm(email, {"InfRps", "Tomador", "CondicaoPagamento", "DataVencimento"}), "2024-05-02");
  // Without a payment condition: an empty date and instruction, a zero code, last in Tomador.
  EXPECT_EQ(Filhos(sem, {"InfRps", "Tomador"}).back(), "CondicaoPagamento");
  // The three elements are written even with nothing to say. Leaving the empty ones out would
  // change the structure, which is why the names are checked as well as the texts.
  EXPECT_EQ(Filhos(sem, {"InfRps", "Tomador", "CondicaoPagamento"}),
            (std::vector<std::string>{"DataVencimento", "InstrucaoPagamento", "CodigoVencimento"}));
  EXPECT_EQ(TextoEm(sem, {"InfRps", "Tomador", "CondicaoPagamento", "DataVencimento"}), "");
  EXPECT_EQ(TextoEm(sem, {"InfRps", "Tomador", "CondicaoPagamento", "InstrucaoPagamento"}), "");
  // The code is padded to three digits, so zero is "000" and not an empty text.
  EXPECT_EQ(TextoEm(sem, {"InfRps", "Tomador", "CondicaoPagamento", "CodigoVencimento"}), "000");
  // The date only, OutrasInformacoes always, the identifier without prefix.
  EXPECT_EQ(TextoEm(sem, {"InfRps", "DataEmissao"}), "2024-03-15");
  EXPECT_EQ(TextoEm(sem, {"InfRps", "OutrasInformacoes"}), "");
  EXPECT_NE(sem.find("<InfRps Id=\"13A\">"), std::string::npos) << sem;
  EXPECT_EQ(Filhos(sem, {"InfRps", "Servico"}),
            (std::vector<std::string>{"Valores", "ItemListaServico", "CodigoCnae", "Discriminacao", "CodigoMunicipio"}));
  EXPECT_EQ(TextoEm(sem, {"InfRps", "Servico", "ItemListaServico"}), "1.01");
}

// The payment condition has no element without taker data: the RPS goes without it and
// the writer says so.
TEST(NFEletronica, PaymentConditionWithoutTakerIsAnAlert) {
  // The alert depends on both conditions: no taker data and something in the payment condition.
  // The second half of the test takes away only the instruction and the alert has to go.
  Cenario s(NFEletronica());
  TNFSe& n = s.NovaNota();
  n.Tomador = {};
  n.CondicaoPagamento.InstrucaoPagamento = "Boleto";
  std::string xml, alertas;
  // GerarXml is called on the provider because the alerts come back as an argument there, next to
  // the text.
  Provedor(s).GerarXml(n, xml, alertas);
  EXPECT_EQ(xml.find("Tomador"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("CondicaoPagamento"), std::string::npos) << xml;
  EXPECT_NE(alertas.find("CondicaoPagamento"), std::string::npos) << alertas;
  n.CondicaoPagamento.InstrucaoPagamento.clear();
  // The same strings are passed again, still holding the first result. The check below therefore
  // also needs GerarXml to replace the alerts and not add to them.
  Provedor(s).GerarXml(n, xml, alertas);
  EXPECT_EQ(alertas.find("CondicaoPagamento"), std::string::npos) << alertas;
}

// ---------------------------------------------------------------------------------------
// Reader

namespace {

// The flat layout with a value in each place the reader looks at. The element names differ between
// groups and have to stay so: Prestador has "InscricaoMunicipal", "Numero" and "Email", Tomador
// has "Inscr_Municipal", "numero" and "email_tomador". The values differ as well (RUA B and RUA C,
// 2 and 3), so a field filled from the wrong group shows. The taker's CNPJ element carries an
// 11-digit CPF.
const std::string kNfseCompleta =
    "<NFSE><NF><Numero>321</Numero><Data_Emissao>2024-03-16</Data_Emissao><Referencia>10</Referencia>"
    "<codigo_servico>601</codigo_servico></NF>"
    "<Totais><Valor_Total>1500.00</Valor_Total><Deducao_Base>10.5</Deducao_Base><ISS_incluso>74.475</ISS_incluso>"
    "</Totais><aliq_iss>5.0000</aliq_iss>"
    "<Retencao><ISS>2.5</ISS><IRRF>1.5</IRRF><PIS>0.65</PIS><COFINS>3</COFINS><CSLL>1</CSLL><INSS>11</INSS></Retencao>"
    "<InstrucaoPagamento>Pagar no banco</InstrucaoPagamento><dt_cria>2024-03-15</dt_cria>"
    "<dt_vecto>2024-04-15</dt_vecto><num_parc>2</num_parc>"
    "<Prestador><Nome>SALAO &amp; CIA</Nome><CNPJ>11222333000181</CNPJ><InscricaoMunicipal>12345</InscricaoMunicipal>"
    "<InscricaoEstadual>ISENTO</InscricaoEstadual><xLgr>RUA B</xLgr><Numero>2</Numero><Complemento>LOJA</Complemento>"
    "<Bairro>CENTRO</Bairro><Municipio>CIDADE</Municipio><UF>MG</UF><Email>salao@exemplo.com</Email></Prestador>"
    "<Tomador><Nome>CLIENTE</Nome><CNPJ>12345678909</CNPJ><Inscr_Municipal>77</Inscr_Municipal>"
    "<Inscr_Estadual>88</Inscr_Estadual><xLgr>RUA C</xLgr><numero>3</numero><complemento>AP 1</complemento>"
    "<bairro>JARDIM</bairro><municipio>OUTRA</municipio><UF>SP</UF><email_tomador>c@exemplo.com</email_tomador>"
    "</Tomador><servico><item><qtde>2.5</qtde><unid>H</unid><descricao>Corte;escova</descricao>"
    "<valor_unit>10.123456</valor_unit><valor>25.3086400001</valor></item><item><qtde>1</qtde><unid>UN</unid>"
    "<descricao>Tintura</descricao><valor_unit>50</valor_unit><valor>50</valor></item></servico>"
    "<Assinatura>ABC123</Assinatura></NFSE>";

}  // namespace

TEST(NFEletronica, ReadsTheFlatNFSe) {
  Cenario s(NFEletronica());
  // The mark that stands for a line break in the document's texts. With ";" the item's
  // "Corte;escova" is read as two lines; the mark must be set before the reading.
  s.c.Configuracoes().WebServices().QuebradeLinha = ";";
  TNFSe n;
  // The document has no element for these two values. They are set beforehand, survive the reading
  // and then enter the totals checked below, which shows that the totals are worked out from the
  // note and not only from the document.
  n.Servico.Valores.DescontoCondicionado = 5;
  n.Servico.Valores.ValorIssRetido = 20;
  Ler(s, kNfseCompleta, n);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 16));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  // The document's 601 is brought to four digits and split in the middle: 0601, then "06.01".
  EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
  // The document gives the code only; the description is filled in by the reader from the code.
  EXPECT_FALSE(n.Servico.xItemListaServico.empty());
  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1500);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 10.5);
  // Taken from ISS_incluso as it stands. It is also what 5% of 1500 - 10.5 = 1489.5 gives, so the
  // canned figures agree.
  EXPECT_DOUBLE_EQ(v.ValorIss, 74.475);
  EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);  // Retencao's ISS after aliq_iss
  EXPECT_DOUBLE_EQ(v.AliquotaIr, 1.5);
  EXPECT_DOUBLE_EQ(v.AliquotaPis, 0.65);
  EXPECT_DOUBLE_EQ(v.AliquotaCofins, 3);
  EXPECT_DOUBLE_EQ(v.AliquotaCsll, 1);
  EXPECT_DOUBLE_EQ(v.AliquotaInss, 11);
  // Derived from what the note holds after reading.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1500 - (10.5 + 5 + 0 + 20));
  // Only the conditional discount comes off here: 1500 - 5 = 1495. The net value above also loses
  // the deduction of 10.5 and the withheld ISS of 20 and comes to 1464.5.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1495);
  const auto& c = n.CondicaoPagamento;
  EXPECT_EQ(c.InstrucaoPagamento, "Pagar no banco");
  EXPECT_EQ(c.DataCriacao, EncodeDate(2024, 3, 15));
  EXPECT_EQ(c.DataVencimento, EncodeDate(2024, 4, 15));
  EXPECT_EQ(c.QtdParcela, 2);
  const auto& p = n.Prestador;
  EXPECT_EQ(p.RazaoSocial, "SALAO & CIA");
  // The provider's and the taker's document number both come from an element called CNPJ, each
  // inside its own group.
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoEstadual, "ISENTO");
  EXPECT_EQ(p.Endereco.Endereco, "RUA B");
  EXPECT_EQ(p.Endereco.Numero, "2");
  EXPECT_EQ(p.Endereco.Complemento, "LOJA");
  EXPECT_EQ(p.Endereco.Bairro, "CENTRO");
  EXPECT_EQ(p.Endereco.xMunicipio, "CIDADE");
  EXPECT_EQ(p.Endereco.UF, "MG");
  EXPECT_EQ(p.Contato.Email, "salao@exemplo.com");
  const auto& t = n.Tomador;
  EXPECT_EQ(t.RazaoSocial, "CLIENTE");
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "77");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoEstadual, "88");
  EXPECT_EQ(t.Endereco.Endereco, "RUA C");
  EXPECT_EQ(t.Endereco.Numero, "3");
  EXPECT_EQ(t.Endereco.Complemento, "AP 1");
  EXPECT_EQ(t.Endereco.Bairro, "JARDIM");
  EXPECT_EQ(t.Endereco.xMunicipio, "OUTRA");
  EXPECT_EQ(t.Endereco.UF, "SP");
  EXPECT_EQ(t.Contato.Email, "c@exemplo.com");
  // A hard stop, because the next lines take items 0 and 1 and would go past the end of a shorter
  // list.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& i = *n.Servico.ItemServico.Items(0);
  EXPECT_DOUBLE_EQ(i.Quantidade, 2.5);
  EXPECT_EQ(i.Unidade, "H");
  EXPECT_EQ(i.Descricao, "Corte\r\nescova");
  // The unit price keeps six decimals; cut to two it would be 10.12, and 2.5 times that no longer
  // gives the item's total.
  EXPECT_DOUBLE_EQ(i.ValorUnitario, 10.123456);
  // The document says 25.3086400001, while 2.5 x 10.123456 is exactly 25.30864. The tolerance of
  // 1e-9 accepts the value with or without the last digits.
  EXPECT_NEAR(i.ValorTotal, 25.30864, 1e-9);
  EXPECT_EQ(n.Servico.ItemServico.Items(1)->Descricao, "Tintura");
  EXPECT_EQ(n.Assinatura, "ABC123");
  // This is a setting of the provider and not of the note: after reading an NFS-e with items it is
  // found switched on.
  EXPECT_TRUE(Provedor(s).ConfigGeral().DetalharServico);
}

// The invoice is not cleared: what the document does not carry stays.
TEST(NFEletronica, ReaderKeepsWhatTheDocumentDoesNotCarry) {
  // The number of items is what changes from row to row: it tells whether the item the note had
  // before was kept, removed or replaced.
  struct Caso {
    const char* nome;
    std::string xml;
    int itens;
  };
  // The presence of the servico group decides. Without it the note's own item stays (1); an empty
  // group clears the list (0); a group with two items replaces the old one (2, not 3), and an item
  // without any content still counts.
  const std::vector<Caso> casos = {
      {"sem servico", "<NFSE><NF><Numero>5</Numero></NF></NFSE>", 1},
      {"servico vazio", "<NFSE><NF><Numero>5</Numero></NF><servico/></NFSE>", 0},
      {"servico com item", "<NFSE><NF><Numero>5</Numero></NF><servico><item><qtde>1</qtde></item><item/></servico>"
                           "</NFSE>",
       2},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFEletronica());
    TNFSe& n = NotaCompleta(s);
    // The item that must survive or vanish according to the case; NotaCompleta adds none by
    // itself.
    n.Servico.ItemServico.New()->Descricao = "do RPS";
    Ler(s, k.xml, n);
    EXPECT_EQ(n.tpXML, txmlNFSe);
    EXPECT_EQ(n.Numero, "5");
    EXPECT_EQ(n.Servico.ItemServico.Count(), k.itens);
    // The RPS's data stay: the taker's telephone, its name, the payment condition.
    EXPECT_EQ(n.Tomador.Contato.Telefone, "(11) 3333-4444");
    EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE TESTE");
    EXPECT_EQ(n.CondicaoPagamento.CodigoVencimento, 7);
    // Stays at 10 because none of these documents has a Referencia, the element this number is
    // read from.
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  }
}

TEST(NFEletronica, KindByTheClosingNFSeTag) {
  Cenario s(NFEletronica());
  TNFSe n;
  // Without "</NFSE>" the text is an RPS: nothing of the flat layout is read.
  Ler(s, "<NFSE><NF><Numero>9</Numero></NF><servico/><Fim/></NFSE >", n);
  // The space in "</NFSE >" is valid XML, so the document is well-formed and has the right root.
  // The kind is nevertheless decided by the exact text "</NFSE>", and Numero stays empty although
  // NF holds a 9.
  EXPECT_EQ(n.tpXML, txmlRPS);
  EXPECT_EQ(n.Numero, "");
  // An empty text is not taken for an RPS: the reading ends in an exception with this message.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Ler(s, "", n); }), "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Writer and reader as inverses

namespace {

// Builders and not finished notes, because a note belongs to the scene that creates it and each
// test iteration makes its own scene. A row added here runs through both the XML and the INI round
// trip.
const std::vector<std::function<TNFSe&(Cenario&)>>& NotasVariadas() {
  static const std::vector<std::function<TNFSe&(Cenario&)>> t = {
      [](Cenario& s) -> TNFSe& { return NotaCompleta(s); },
      NotaCpf,
      [](Cenario& s) -> TNFSe& {
        TNFSe& n = s.NovaNota("14");
        // Line breaks together with markup: in XML the break travels as the configured mark and
        // has to come back as CRLF, in INI it must not split the key's line.
        n.Servico.Discriminacao = "Linha 1\r\nLinha 2 & <3>";
        n.OutrasInformacoes = "Obs\r\nsegunda";
        n.Servico.Valores.Aliquota = 2.5;
        n.Servico.Valores.ValorIssRetido = 2.5;
        n.Tomador.Contato.Telefone = "31999998888";
        n.CondicaoPagamento.QtdParcela = 3;
        n.CondicaoPagamento.DataVencimento = EncodeDate(2025, 1, 31);
        // Already three digits, so here the code is written without padding, unlike the 7 of
        // NotaCompleta.
        n.CondicaoPagamento.CodigoVencimento = 123;
        return n;
      },
  };
  return t;
}

}  // namespace

TEST(NFEletronica, XmlWrittenReadWrittenAgainIsIdentical) {
  for (size_t i = 0; i < NotasVariadas().size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(NFEletronica());
    // Writer and reader have to agree on the line break mark, so the component gets the provider's
    // own. Without this the texts of the third note could come back with the mark in place of the
    // break.
    s.c.Configuracoes().WebServices().QuebradeLinha = Provedor(s).ConfigGeral().QuebradeLinha;
    NotasVariadas()[i](s);
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    // Starts empty, so whatever the second text contains can only have come from reading the
    // first.
    TNFSe lida;
    // Starts with the wrong kind on purpose of the check below, which then proves that LerXML sets
    // it.
    TtpXML tipo = txmlNFSe;
    std::string tratado, segundo, alertas;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    Provedor(s).GerarXml(lida, segundo, alertas);
    // The texts are compared whole, declaration included, so a change in order, blanks or number
    // format fails as much as a lost value.
    EXPECT_EQ(segundo, primeiro);
  }
}

TEST(NFEletronica, IniWrittenReadWrittenAgainIsIdentical) {
  for (size_t i = 0; i < NotasVariadas().size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(NFEletronica());
    TNFSe& n = NotasVariadas()[i](s);
    const std::string primeiro = Provedor(s).GerarIni(n);
    // A new note again: a value that GerarIni writes and LerIni does not read is missing from the
    // second text. The comparison is between texts, so a field that GerarIni does not write is not
    // judged here.
    TNFSe lida;
    ASSERT_TRUE(Provedor(s).LerIni(primeiro, lida));
    EXPECT_EQ(Provedor(s).GerarIni(lida), primeiro);
  }
}

// The payment condition's section: written with one instalment and a due date, its
// values read back.
TEST(NFEletronica, PaymentConditionIniSection) {
  Cenario s(NFEletronica());
  TNFSe& n = NotaCompleta(s);
  const std::string ini = Provedor(s).GerarIni(n);
  TMemIniFile f;
  // The file is parsed again and read key by key, so the order of the keys is free. The default
  // "?" tells a missing key from one with an empty value.
  f.SetText(ini);
  // The due date is written as a date alone, while the creation moment below keeps its time of
  // day.
  EXPECT_EQ(f.ReadString("CondicaoPagamento", "DataVencimento", "?"), "15/04/2024");
  EXPECT_EQ(f.ReadString("CondicaoPagamento", "InstrucaoPagamento", "?"), "Boleto <banco> & agencia");
  EXPECT_EQ(f.ReadString("CondicaoPagamento", "CodigoVencimento", "?"), "7");
  EXPECT_EQ(f.ReadString("CondicaoPagamento", "DataCriacao", "?"), "15/03/2024 09:00:00");
  EXPECT_EQ(f.ReadString("CondicaoPagamento", "QtdParcela", "?"), "1");
  TNFSe lida;
  ASSERT_TRUE(Provedor(s).LerIni(ini, lida));
  EXPECT_EQ(lida.CondicaoPagamento.DataVencimento, EncodeDate(2024, 4, 15));
  EXPECT_EQ(lida.CondicaoPagamento.InstrucaoPagamento, "Boleto <banco> & agencia");
  EXPECT_EQ(lida.CondicaoPagamento.CodigoVencimento, 7);
  EXPECT_EQ(lida.CondicaoPagamento.QtdParcela, 1);

  // No section without instalments or without a due date.
  n.CondicaoPagamento.QtdParcela = 0;
  EXPECT_EQ(Provedor(s).GerarIni(n).find("[CondicaoPagamento]"), std::string::npos);
  // The instalment is put back before the date is cleared, so the second check depends on the date
  // alone. A date of 0 counts as not given.
  n.CondicaoPagamento.QtdParcela = 1;
  n.CondicaoPagamento.DataVencimento = 0;
  EXPECT_EQ(Provedor(s).GerarIni(n).find("[CondicaoPagamento]"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Requests

namespace {

// One provider method with all that is needed to provoke it and to judge what was sent. The golden
// requests and the login block test run over the same rows.
struct LinhaNFEletronica {
  const char* Nome;
  // Has to be the exact service method name: it is the end of the SOAPAction, the element inside
  // Body and the stem of the "Response" and "Result" elements of the canned answer.
  std::string Metodo;
  std::string Golden;  // the SOAP body; "<env>" in a name for one per environment
  // Must cause exactly one request, since the tests assert a count of 1 after it.
  std::function<void(Cenario&)> Executar;
};

// An empty text or a zero leaves that number out, which is how ChecksBeforeSending provokes X108
// and X102.
TInfConsultaLinkNFSe InfLink(const std::string& NumeroNFSe, int NumeroRps) {
  TInfConsultaLinkNFSe inf;
  inf.NumeroNFSe = NumeroNFSe;
  inf.NumeroRps = NumeroRps;
  return inf;
}

// Built once and shared. The lambdas keep no state, they receive the scene to act on, so a row can
// run any number of times.
const std::vector<LinhaNFEletronica>& Linhas() {
  static const std::vector<LinhaNFEletronica> t = {
      {"envio", "UploadArquivo", "nfeletronica_upload_<env>.xml",
       [](Cenario& s) {
         // Two notes in one lot, so the golden also fixes their order and that both travel in a
         // single request.
         s.NovaNota("10");
         s.NovaNota("11");
         s.c.Emitir("15", meLoteAssincrono, false);
       }},
      {"consulta rps", "Consulta_Ref_Detalhe", "nfeletronica_consulta_ref_detalhe.xml",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }},
      {"consulta nfse", "ConsultaXmlNota", "nfeletronica_consulta_xml_nota.xml",
       [](Cenario& s) { s.c.ConsultarNFSePorNumero("NF-321"); }},
      {"link", "Consulta_Link", "nfeletronica_consulta_link.xml",
       [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink("321", 10)); }},
      {"cancelamento", "Cancela_NFe", "nfeletronica_cancela_nfe.xml",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "321";
         inf.CodCancelamento = "1";
         inf.MotCancelamento = "Valor <errado> & repetido";
         s.c.CancelarNFSe(inf);
       }},
  };
  return t;
}

}  // namespace

// Each request against its golden SOAP body, as it travels: the address and the service
// namespace of the environment, the action, the envelope declaring "ws".
TEST(NFEletronica, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const LinhaNFEletronica& l : Linhas()) {
      SCOPED_TRACE(std::string(l.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(NFEletronica(producao));
      // The transport needs an answer to give back. Its content plays no part here, even where a
      // method reads "1" as an error message, since only the request is examined.
      s.Responder(Resposta(l.Metodo, "1"));
      l.Executar(s);
      // Stops the case when nothing was sent, because the lines below read the last request.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const std::string& servico = producao ? kServicoPro : kServicoHom;
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), servico + "/" + l.Metodo);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:ws=\"" + servico + "\">");
      std::string golden = l.Golden;
      // Only the name of the upload golden holds the mark, and its 5 characters are replaced. The
      // lot carries the NFS-e namespace, which changes with the environment; the other four bodies
      // are the same in both and share one file.
      if (const size_t p = golden.find("<env>"); p != std::string::npos)
        golden.replace(p, 5, producao ? "producao" : "homologacao");
      // Only the body is compared with the golden. The envelope, with the service's namespace in
      // it, was checked above, which is what lets one file serve both environments.
      EXPECT_EQ(CorpoSoap(req.Body), LerGolden(golden));
    }
  }
}

// The login block follows the message, but in the NFS-e query, where it comes first; the
// keys travel escaped and the parser gives them back as configured.
TEST(NFEletronica, LoginBlockPositionAndValues) {
  for (const LinhaNFEletronica& l : Linhas()) {
    SCOPED_TRACE(l.Nome);
    Cenario s(NFEletronica());
    s.Responder(Resposta(l.Metodo, "1"));
    l.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::vector<std::string> filhos = Filhos(s.Ultima().Body, {"Body", l.Metodo});
    // Two keys and at least one element of the message. It also protects the step back of two
    // positions from the end further down.
    ASSERT_GE(filhos.size(), 3u);
    // In this method the whole list is compared, since the keys come before the number; in the
    // others the message varies and only the last two elements are fixed.
    if (l.Metodo == "ConsultaXmlNota") {
      EXPECT_EQ(filhos, (std::vector<std::string>{"token_nick", "token_pass", "numNota"}));
    } else {
      EXPECT_EQ(std::vector<std::string>(filhos.end() - 2, filhos.end()),
                (std::vector<std::string>{"token_nick", "token_pass"}));
    }
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", l.Metodo, "token_nick"}), kChaveAcesso);
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", l.Metodo, "token_pass"}), kChaveAutoriz);
  }
}

// The lot as the service reads it out of ws:doc: the NFS-e namespace, the lot number as
// its Id; the cancellation reason and the NFS-e number arrive as written.
TEST(NFEletronica, LotAndValuesArriveAsWritten) {
  Cenario s(NFEletronica());
  // "]]>" may not stand bare in XML text and would end a CDATA section early, so the description
  // arrives whole only if it is properly escaped.
  s.NovaNota("10").Servico.Discriminacao = "fim ]]> e <tag> & mais";
  s.Responder(Resposta("UploadArquivo", "1234"));
  // Both answers are queued beforehand and used in order: the send takes the first and the
  // cancellation the second.
  s.Responder(Resposta("Cancela_NFe", ""));
  s.c.Emitir("15", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  TVexaXmlDocument d;
  d.LoadFromXml(s.Ultima().Body);
  const TVexaXmlNode* doc =
      d.Root()->Childrens().FindAnyNs("Body")->Childrens().FindAnyNs("UploadArquivo")->Childrens().FindAnyNs("doc");
  ASSERT_NE(doc, nullptr);
  // The lot is found as an element inside doc, so it travels as XML and not as escaped text.
  const TVexaXmlNode* lote = doc->Childrens().FindAnyNs("EnviarLoteRpsEnvio");
  ASSERT_NE(lote, nullptr);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  // Compares the opening tag up to its first ">", so the namespace must be there and no other
  // attribute may be.
  EXPECT_EQ(enviado.substr(0, enviado.find('>') + 1), "<EnviarLoteRpsEnvio xmlns=\"" + kNfsePro + "\">");
  EXPECT_NE(enviado.find("<LoteRps Id=\"15\">"), std::string::npos) << enviado;
  EXPECT_EQ(TextoEm(enviado, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
            "fim ]]> e <tag> & mais");

  TInfCancelamento inf;
  // Not a plausible number, but it shows that this field is escaped too and not only the free text
  // of the reason.
  inf.NumeroNFSe = "3<2>1";
  inf.CodCancelamento = "1";
  inf.MotCancelamento = "Valor & <erro>";
  s.c.CancelarNFSe(inf);
  // The queued answer was an empty result, which for this service means that the cancellation went
  // through.
  EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "Cancela_NFe", "nNF"}), "3<2>1");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "Cancela_NFe", "motivo"}), "Valor & <erro>");
}

// The keys never reach a saved file or the log in clear.
TEST(NFEletronica, KeysAreMaskedInSavedFilesAndLog) {
  Cenario s(NFEletronica());
  // Both switches have to be on for the files to be written; with nothing saved there would be
  // nothing to look into.
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Geral().Salvar = true;
  std::vector<std::string> log;
  // Collects each log line. The vector is captured by reference and is declared after the scene,
  // so the component must log only while this test body runs.
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  s.NovaNota("10");
  s.Responder(Resposta("UploadArquivo", "1234"));
  // The NFS-e goes escaped, as text inside the result, which is one of the two forms the query
  // accepts.
  s.Responder(Resposta("ConsultaXmlNota", EscaparTextoXml("<XML><NFSE><NF><Numero>321</Numero></NF></NFSE></XML>")));
  s.c.Emitir("15", meLoteAssincrono, false);
  s.c.ConsultarNFSePorNumero("321");
  EXPECT_TRUE(s.c.WebService().ConsultaNFSe().Sucesso);
  // The access key appears twice, raw and escaped, since a file with the envelope would hold the
  // second form. The authorization key reads the same in both.
  const std::vector<std::string> segredos = {kChaveAcesso, "nick&amp;&lt;1&gt;", kChaveAutoriz};
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), segredos, "********");
  // Guards the search itself: over an empty folder it would find no key and pass.
  EXPECT_GE(salvos.Total, 4);
  int pedidos = 0;
  for (const std::filesystem::path& f : ArquivosTerminadosEm(s.dir.path(), "-soap.xml")) {
    const std::string texto = testsupport::ReadFile(f);
    // Not each file with this ending is a request, so those without a login block are passed over
    // and not counted.
    if (texto.find("<ws:token_nick>") == std::string::npos) continue;
    ++pedidos;
    EXPECT_NE(texto.find("<ws:token_nick>********</ws:token_nick><ws:token_pass>********</ws:token_pass>"),
              std::string::npos)
        << texto;
  }
  // One for the send and one for the NFS-e query; fewer would mean that a request was saved
  // without its login block or not at all.
  EXPECT_EQ(pedidos, 2);
  for (const std::string& l : log)
    for (const std::string& segredo : segredos) EXPECT_EQ(l.find(segredo), std::string::npos) << l;
}

// ---------------------------------------------------------------------------------------
// Checks before sending

TEST(NFEletronica, ChecksBeforeSending) {
  // A row changes the options, makes a call and names the response object in which the errors are
  // expected, as each service keeps its own.
  struct Caso {
    const char* nome;
    std::function<void(OpcoesCenario&)> opcoes;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<Item> erros;
  };
  // The return type is written out because a lambda would otherwise return by value, which here
  // would mean a copy of the base part only.
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto link = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); };
  auto enviar = [](Cenario& s) {
    s.NovaNota();
    s.c.Emitir("1", meLoteAssincrono, false);
  };
  // For the rows whose options are valid and whose fault lies in the call.
  auto nada = [](OpcoesCenario&) {};
  // The keys are checked independently, so both missing gives two errors, in this order, and a key
  // of one blank counts as missing. The link query is different: with both numbers missing only
  // X108 appears, because the NFS-e number is looked at first and ends the check.
  const std::vector<Caso> casos = {
      {"sem chave de acesso", [](OpcoesCenario& o) { o.WSChaveAcesso = ""; }, enviar, emite,
       {{"X124", "Emitente.WSChaveAcesso não informada."}}},
      {"sem chave de autorizacao", [](OpcoesCenario& o) { o.WSChaveAutoriz = " "; },
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {{"X125", "Emitente.WSChaveAutoriz não informada."}}},
      {"sem chaves", [](OpcoesCenario& o) { o.WSChaveAcesso = o.WSChaveAutoriz = ""; },
       [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink("321", 10)); }, link,
       {{"X124", "Emitente.WSChaveAcesso não informada."}, {"X125", "Emitente.WSChaveAutoriz não informada."}}},
      {"envio sem namespace da NFS-e", [](OpcoesCenario& o) { o.XMLNameSpace = {}; }, enviar, emite,
       {FaltaChave("NFEletronica", "ProXMLNameSpace")}},
      {"sem namespace do servico", [](OpcoesCenario& o) { o.NameSpace = {}; },
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {FaltaChave("NFEletronica", "ProNameSpace")}},
      {"sincrono", nada, [](Cenario& s) { s.NovaNota(); s.c.Emitir("1", meLoteSincrono, false); }, emite,
       {{"X001", "Serviço não implementado pelo Provedor."}}},
      {"sem numero do rps", nada, [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {{"X102", "Número do RPS não informado."}}},
      {"link sem rps", nada, [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink("321", 0)); }, link,
       {{"X102", "Número do RPS não informado."}}},
      {"link sem nfse", nada, [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink("", 10)); }, link,
       {{"X108", "Número da NFSe não informado."}}},
      {"link sem nada", nada, [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink("", 0)); }, link,
       {{"X108", "Número da NFSe não informado."}}},
      {"cancelamento sem codigo", nada,
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "321";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X109", "Código de Cancelamento não informado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = NFEletronica();
    k.opcoes(o);
    Cenario s(o);
    k.executar(s);
    EXPECT_EQ(Itens(k.resposta(s).Erros()), k.erros);
    EXPECT_FALSE(k.resposta(s).Sucesso);
    // No answer was queued and no request may have been made: the refusal has to come before the
    // transport is touched.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// An installation's catalogue names the municipality and the provider only: addresses,
// namespaces and the link host come from the provider's section.
TEST(NFEletronica, EverythingFromTheProvidersSection) {
  OpcoesCenario o = NFEletronica();
  // The scene's own addresses are left out and the namespaces and Params emptied, so that whatever
  // the requests below contain can only come from the catalogue.
  o.ComEnderecos = false;
  o.NameSpace = o.XMLNameSpace = {};
  o.Params.clear();
  // The municipality's section has just its name, state and provider. The provider's section then
  // supplies the two addresses, both namespace pairs and the Params.
  o.Catalogo = {"[3100104]", "Nome=Cidade do Fornecedor", "UF=MG", "Provedor=NFEletronica", "[NFEletronica]",
                std::string("ProRecepcionar=") + kURLProducao, std::string("HomRecepcionar=") + kURLHomologacao,
                "ProNameSpace=" + kServicoPro, "HomNameSpace=" + kServicoHom, "ProXMLNameSpace=" + kNfsePro,
                "HomXMLNameSpace=" + kNfseHom, "Params=HostLink:" + kHostLink};
  Cenario s(o);
  // Choosing the municipality is what makes the component go through the catalogue, so it comes
  // before the calls.
  s.c.Configuracoes().Geral().SetCodigoMunicipio(3100104);
  s.NovaNota("10");
  // The transport replays its answers in order.
  s.Responder(Resposta("UploadArquivo", "99"));
  s.Responder(Resposta("Consulta_Link", "https://" + kHostLink + "/v?id=ABC"));
  s.c.Emitir("15", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().URL, kURLProducao);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServicoPro + "/UploadArquivo");
  EXPECT_NE(s.Ultima().Body.find("<EnviarLoteRpsEnvio xmlns=\"" + kNfsePro + "\">"), std::string::npos);
  EXPECT_EQ(s.c.WebService().Emite().NumeroNota, "99");
  s.c.ConsultarLinkNFSe(InfLink("99", 10));
  // An empty error list also proves that HostLink was read from the section: without a configured
  // host this same kind of answer is taken as an error message.
  EXPECT_EQ(Itens(s.c.WebService().ConsultaLinkNFSe().Erros()), std::vector<Item>{});
  EXPECT_EQ(s.c.WebService().ConsultaLinkNFSe().Link, "https://" + kHostLink + "/v?id=ABC");
}

// Only the send carries the NFS-e namespace; the queries go without it.
TEST(NFEletronica, QueriesNeedNoNFSeNamespace) {
  OpcoesCenario o = NFEletronica();
  o.XMLNameSpace = {};
  Cenario s(o);
  // The sentence with the number and "EMITIDA" is what this query takes as success, so the last
  // check can tell a good answer from a request that was merely sent.
  s.Responder(Resposta("Consulta_Ref_Detalhe", "NOTA 57 EMITIDA"));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_TRUE(s.c.WebService().ConsultaNFSeporRps().Sucesso);
}

TEST(NFEletronica, SituationAndLotQueriesAreRefused) {
  Cenario s(NFEletronica());
  s.c.ConsultarSituacao("77");
  s.c.ConsultarLoteRps("77");
  // The two responses have different types, and the casts to their common base let them stand in
  // one list.
  for (const TNFSeWebserviceResponse* r :
       {static_cast<const TNFSeWebserviceResponse*>(&s.c.WebService().ConsultaSituacao()),
        static_cast<const TNFSeWebserviceResponse*>(&s.c.WebService().ConsultaLoteRps())}) {
    // Another code than the X001 of the synchronous send. The assertion stops the test when the
    // list is empty, since the next line reads its first item.
    ASSERT_EQ(CodigosErro(*r), std::vector<std::string>{"X999"});
    EXPECT_NE(r->Erros().Items(0).Descricao.find("não implementado"), std::string::npos) << r->Erros().Items(0).Descricao;
  }
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// After the send nothing else is asked: no situation polling, no lot query.
TEST(NFEletronica, NoFollowUpQueryAfterTheSend) {
  Cenario s(NFEletronica());
  // Asks for the follow-up that the provider must not make; with the option off the test would
  // prove nothing.
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  // Replaces the waiting between steps, so no pause can slow the test down.
  s.c.Aguardar = [](uint32_t) {};
  s.NovaNota("10");
  s.Responder(Resposta("UploadArquivo", "1234"));
  // Automatic mode leaves the choice to the provider. It has to end in the asynchronous lot, as
  // the synchronous one is refused before sending.
  s.c.Emitir("15", meAutomatico, false);
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
}

// ---------------------------------------------------------------------------------------
// Answers

TEST(NFEletronica, UploadAnswers) {
  // The same text decides between success and error, so each row gives the content with the errors
  // and the note number that must follow from it.
  struct Caso {
    const char* nome;
    std::string conteudo;  // of UploadArquivoResult, as it travels
    std::vector<Item> erros;
    std::string numero;
  };
  // A number other than zero, blanks around it allowed, is the note's number. Any other plain
  // text, "0" included, becomes the message of an error with an empty code. A list of messages
  // inside the result keeps its own codes, as "E1" does, and an empty result is X201.
  const std::vector<Caso> casos = {
      {"numero", "1234", {}, "1234"},
      {"numero com brancos", " 1234 ", {}, "1234"},
      {"mensagem", "Chave de acesso invalida", {{"", "Chave de acesso invalida"}}, "0"},
      {"zero", "0", {{"", "0"}}, "0"},
      {"texto com marcacao", "Nota &lt;inválida&gt; &amp; rejeitada", {{"", "Nota <inválida> & rejeitada"}}, "0"},
      {"vazio", "", {{"X201", "WebService retornou um XML vazio."}}, "0"},
      {"lista de mensagens",
       EscaparTextoXml("<ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>Lote invalido</Mensagem>"
                       "</MensagemRetorno></ListaMensagemRetorno>"),
       {{"E1", "Lote invalido"}}, "0"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFEletronica());
    s.NovaNota("10");
    s.Responder(Resposta("UploadArquivo", k.conteudo));
    s.c.Emitir("15", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // After an error the number stays at "0", where the RPS query leaves it empty.
    EXPECT_EQ(r.NumeroNota, k.numero);
  }
}

TEST(NFEletronica, RpsQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
    std::string numero, situacao;
  };
  // In "NOTA 57 EMITIDA" the number is picked out of the sentence and the whole sentence becomes
  // the situation. A sentence that does not say so is an error as it stands, and neither field is
  // filled, even though "RPS 10 AGUARDANDO" also holds a number.
  const std::vector<Caso> casos = {
      {"emitida", "NOTA 57 EMITIDA", {}, "57", "NOTA 57 EMITIDA"},
      {"nao emitida", "RPS 10 AGUARDANDO", {{"", "RPS 10 AGUARDANDO"}}, "", ""},
      {"vazio", "", {{"X201", "WebService retornou um XML vazio."}}, "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFEletronica());
    s.Responder(Resposta("Consulta_Ref_Detalhe", k.conteudo));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_EQ(r.Situacao, k.situacao);
  }
}

TEST(NFEletronica, LinkAnswers) {
  struct Caso {
    const char* nome;
    std::string params;
    std::string conteudo;  // as it travels
    std::vector<Item> erros;
    std::string link;
  };
  // Written as it travels, with "&amp;"; the expected link has the plain "&" that is left after
  // parsing.
  const std::string hostDigitos = "https://" + kHostLink + "/nota?a=ABC&amp;b=XYZ";
  // Two things make an answer a link: the configured host in it, or nothing but digits. The first
  // two rows differ only in HostLink and show the host deciding. In "digitos demais" the long run
  // of digits does not help, because the text has letters too and no host is configured.
  const std::vector<Caso> casos = {
      {"link do fornecedor", "HostLink:" + kHostLink, hostDigitos, {}, "https://" + kHostLink + "/nota?a=ABC&b=XYZ"},
      {"link sem host configurado", "", hostDigitos, {{"", "https://" + kHostLink + "/nota?a=ABC&b=XYZ"}}, ""},
      {"letras", "HostLink:" + kHostLink, "NFSe nao encontrada", {{"", "NFSe nao encontrada"}}, ""},
      {"digitos", "HostLink:" + kHostLink, "20240321", {}, "20240321"},
      {"digitos demais", "", "https://outro.teste/n/2024032112345678", {{"", "https://outro.teste/n/2024032112345678"}},
       ""},
      {"vazio", "HostLink:" + kHostLink, "", {{"X201", "WebService retornou um XML vazio."}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = NFEletronica();
    o.Params = k.params;
    Cenario s(o);
    s.Responder(Resposta("Consulta_Link", k.conteudo));
    s.c.ConsultarLinkNFSe(InfLink("321", 10));
    const TNFSeConsultaLinkNFSeResponse& r = s.c.WebService().ConsultaLinkNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.Link, k.link);
  }
}

// A link with a bare "&b=" leaves the answer not well-formed: it is mended, not lost.
TEST(NFEletronica, LinkWithABareAmpersand) {
  // Here the "&" is raw, which no XML parser has to accept, whereas the rows of LinkAnswers travel
  // escaped. The result must be the same link with both parameters in it.
  Cenario s(NFEletronica());
  s.Responder(Resposta("Consulta_Link", "https://" + kHostLink + "/nota?a=1&b=2"));
  s.c.ConsultarLinkNFSe(InfLink("321", 10));
  const TNFSeConsultaLinkNFSeResponse& r = s.c.WebService().ConsultaLinkNFSe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Link, "https://" + kHostLink + "/nota?a=1&b=2");
}

TEST(NFEletronica, CancellationAnswers) {
  struct Caso {
    const char* nome;
    std::string corpo;
    std::vector<Item> erros;
  };
  // Silence is success: an empty result in either spelling gives no error, and any text is
  // reported as one, "NOTA CANCELADA" included. An answer without the Cancela_NFeResult element is
  // neither and gives X209.
  const std::vector<Caso> casos = {
      {"resultado vazio", Resposta("Cancela_NFe", ""), {}},
      {"resultado sem conteudo", "<Cancela_NFeResponse xmlns=\"" + kServicoPro + "\"><Cancela_NFeResult/>"
                                 "</Cancela_NFeResponse>", {}},
      {"frase", Resposta("Cancela_NFe", "NOTA CANCELADA"), {{"", "NOTA CANCELADA"}}},
      {"mensagem", Resposta("Cancela_NFe", "Nota &lt;321&gt; ja cancelada"), {{"", "Nota <321> ja cancelada"}}},
      {"sem resultado", Resposta("UploadArquivo", "1234"), {{"X209", "Retorno do Cancelamento não encontrado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFEletronica());
    // Asks for the query after the cancellation, so the count of one request at the end means that
    // the provider held it back.
    s.c.Configuracoes().Geral().ConsultaAposCancelar = true;
    s.Responder(k.corpo);
    TInfCancelamento inf;
    inf.NumeroNFSe = "321";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The service's answer has no date, so the field keeps its zero also when the cancellation
    // succeeds.
    EXPECT_EQ(r.RetCancelamento().DataHora, 0);
    // No query after the cancellation.
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
}

namespace {

// The reference is "1" followed by the number, so 55 gives 155, the RPS number of the note that
// NFSeQueryAnswers puts in the list. The total of 100.00 is the mark by which that test recognises
// the notes that were loaded.
std::string NfseConsulta(const std::string& Numero, const std::string& Extra = "") {
  return "<NFSE><NF><Numero>" + Numero + "</Numero><Referencia>1" + Numero +
         "</Referencia></NF><Totais><Valor_Total>100.00</Valor_Total></Totais>" + Extra + "</NFSE>";
}

}  // namespace

TEST(NFEletronica, NFSeQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;  // of ConsultaXmlNotaResult, as it travels
    std::vector<Item> erros;
    std::vector<std::string> notas;  // NFS-e numbers of the list afterwards
    int carregadas = 0;              // invoices that received an NFS-e of the answer
  };
  const std::string duas = "<XML>" + NfseConsulta("321") + NfseConsulta("322") + "</XML>";
  // The answer may hold the XML element escaped or as real elements, with the same result. Nothing
  // usable gives X203, also for an empty result, which in the other queries is X201; an NFSE
  // without its NF group is X215, and no note is added in any of these cases.
  const std::vector<Caso> casos = {
      {"duas escapadas", EscaparTextoXml(duas), {}, {"55", "321", "322"}, 2},
      {"duas como elementos", duas, {}, {"55", "321", "322"}, 2},
      // A query's NFS-e is an invoice of its own, also where the list holds its number.
      {"a nota da lista", EscaparTextoXml("<XML>" + NfseConsulta("55") + "</XML>"), {}, {"55", "55"}, 1},
      {"mensagem", "Nota nao encontrada", {{"", "Nota nao encontrada"}}, {"55"}},
      {"vazio", "", {{"X203", "Não foi retornado nenhuma NFSe."}}, {"55"}},
      {"sem XML", EscaparTextoXml("<Outro/>"), {{"X203", "Não foi retornado nenhuma NFSe."}}, {"55"}},
      {"XML sem NFSE", EscaparTextoXml("<XML/>"), {{"X203", "Não foi retornado nenhuma NFSe."}}, {"55"}},
      {"NFSE sem NF", EscaparTextoXml("<XML><NFSE/></XML>"), {{"X215", "Erro ao Ler o Retorno: NFSE sem o grupo NF."}},
       {"55"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(NFEletronica());
    s.c.Configuracoes().Arquivos().Salvar = true;
    // Inside the scene's own directory, where the files checked below are written.
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    // RPS 155 and NFS-e 55, so the row "a nota da lista" matches this note by both numbers and
    // must still add a second one. The reference is read again after the query, so the list has to
    // leave its notes in place when it grows.
    TNFSe& existente = NotaCompleta(s, "155");
    existente.Numero = "55";
    s.Responder(Resposta("ConsultaXmlNota", k.conteudo));
    s.c.ConsultarNFSePorNumero("321");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    std::vector<std::string> numeros;
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) numeros.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
    EXPECT_EQ(numeros, k.notas);
    // Each invoice that received an NFS-e of the answer has its file; the one already in
    // the list kept its RPS data.
    int carregadas = 0;
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(i);
      // The note that was there before has 1500, so 100 singles out those filled from the answer.
      if (nota.NFSe().Servico.Valores.ValorServicos != 100) continue;
      ++carregadas;
      EXPECT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    }
    EXPECT_EQ(carregadas, k.carregadas);
    // Its services would be 100 if the answer for number 55 had been read into it.
    EXPECT_DOUBLE_EQ(existente.Servico.Valores.ValorServicos, 1500);
    EXPECT_EQ(existente.Tomador.Contato.Telefone, "(11) 3333-4444");
  }
}

// The error document keeps the service's text whatever it holds.
TEST(NFEletronica, ErrorDocument) {
  // The text goes into Mensagem escaped and Codigo stays empty, the same shape as the errors with
  // an empty code in the answer tests above. The first argument only names the root. Empty
  // elements are written with a separate closing tag, and the comparison is exact.
  EXPECT_EQ(TVexaNFSeProviderNFEletronica::DocumentoErro("R", "a < b & c"),
            "<R><ListaMensagemRetorno><MensagemRetorno><Codigo></Codigo><Mensagem>a &lt; b &amp; c</Mensagem>"
            "<Correcao></Correcao></MensagemRetorno></ListaMensagemRetorno></R>");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
