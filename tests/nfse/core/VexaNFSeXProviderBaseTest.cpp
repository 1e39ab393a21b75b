/*
 * Exercises what the provider base gives a family that overrides little: default settings, small
 * XML fragments, namespaces, schema and document paths, and service addresses. A provider is
 * created on a component and reads its environment, paths and catalogue from it. CarregarURL fills
 * both environments from a municipality's section and its provider's section, and GetWebServiceURL
 * later picks one address by operation and by the component's current environment. Values set for
 * all messages come first in these tests and single overrides after them.
 */
#include <gtest/gtest.h>

#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The component is declared before the provider because the provider is created on its address;
// members are destroyed in reverse order, so the component also outlives it.
class ProviderBase : public ::testing::Test {
protected:
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
};

// These values differ from those of bare settings objects: NumMaxRpsEnviar is 50 instead of 0 and
// Validar is on instead of off. Creating the provider is what applies them, and a family changes
// only what it needs.
TEST_F(ProviderBase, DefaultsOfAFamilyThatSetsNothing) {
  const TConfigGeral& g = p->ConfigGeral();
  EXPECT_EQ(g.Identificador, "Id");
  EXPECT_EQ(g.QuebradeLinha, ";");
  EXPECT_EQ(g.NumMinRpsEnviar, 1);
  EXPECT_EQ(g.NumMaxRpsEnviar, 50);
  EXPECT_EQ(g.NumMaxRpsGerar, 1);
  EXPECT_EQ(g.ModoEnvio, meAutomatico);
  EXPECT_TRUE(g.ConsultaLote);
  EXPECT_TRUE(g.ConsultaNFSe);
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_TRUE(g.UseCertificateHTTP);
  EXPECT_TRUE(g.ImprimirOptanteSN);
  EXPECT_TRUE(g.Autenticacao().RequerCertificado);
  EXPECT_FALSE(g.Autenticacao().RequerLogin);
  EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_FALSE(g.ServicosDisponibilizados().ObterDANFSE);
  EXPECT_EQ(g.FormatoArqNota, tfaXml);

  const TConfigMsgDados& m = p->ConfigMsgDados();
  EXPECT_EQ(m.XmlRps().InfElemento, "InfRps");
  EXPECT_EQ(m.XmlRps().DocElemento, "Rps");
  EXPECT_EQ(m.LoteRpsSincrono().DocElemento, "EnviarLoteRpsSincronoEnvio");
  EXPECT_EQ(m.CancelarNFSe().InfElemento, "InfPedidoCancelamento");
  EXPECT_EQ(m.CancelarNFSe().DocElemento, "Pedido");
  EXPECT_EQ(m.ConsultarNFSePorFaixa().DocElemento, "ConsultarNfseFaixaEnvio");
  EXPECT_EQ(m.SubstituirNFSe().InfElemento, "SubstituicaoNfse");
  // The DANFSE request has no default document element, although it does get a schema name below.
  EXPECT_EQ(m.ObterDANFSE().DocElemento, "");

  EXPECT_TRUE(p->ConfigAssinar().IncluirURI);
  EXPECT_FALSE(p->ConfigAssinar().LoteRps);

  const TConfigSchemas& s = p->ConfigSchemas();
  EXPECT_TRUE(s.Validar);
  EXPECT_EQ(s.Recepcionar, "nfse.xsd");
  EXPECT_EQ(s.Teste, "nfse.xsd");
  EXPECT_EQ(s.ObterDANFSE, "nfse.xsd");
}

// A new provider is created after each change, so this shows what creation takes from the
// component, not what an existing provider does when the environment changes.
TEST_F(ProviderBase, EnvironmentFollowsTheComponent) {
  dfe.Configuracoes().WebServices().Ambiente = taProducao;
  auto prod = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  EXPECT_EQ(prod->ConfigGeral().Ambiente, taProducao);
  dfe.Configuracoes().WebServices().Ambiente = taHomologacao;
  auto hom = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  EXPECT_EQ(hom->ConfigGeral().Ambiente, taHomologacao);
}

// The result is a whole attribute with a leading blank, ready to follow an element name. The
// cancellation id joins its three arguments without separators: "11222333000181", "123" and "45"
// give "Canc_1122233300018112345". Without an Identificador no attribute is written.
TEST_F(ProviderBase, IdentifiersOfLotAndCancellation) {
  EXPECT_EQ(p->DefinirIDLote("12"), " Id=\"Lote_12\"");
  EXPECT_EQ(p->DefinirIDCancelamento("11222333000181", "123", "45"), " Id=\"Canc_1122233300018112345\"");
  p->ConfigGeral().Identificador.clear();
  EXPECT_EQ(p->DefinirIDLote("12"), "");
  EXPECT_EQ(p->DefinirIDCancelamento("1", "2", "3"), "");
}

// An empty argument means the namespace of XmlRps; a given one takes precedence. Versions and
// namespaces that are not set leave empty attributes and text, but the header is still written.
TEST_F(ProviderBase, Header) {
  EXPECT_EQ(p->GetCabecalho(""), "<cabecalho versao=\"\" xmlns=\"\"><versaoDados></versaoDados></cabecalho>");
  p->ConfigWebServices().VersaoAtrib = "2.02";
  p->ConfigWebServices().VersaoDados = "2.02";
  p->ConfigMsgDados().XmlRps().xmlns = "http://www.abrasf.org.br/nfse.xsd";
  EXPECT_EQ(p->GetCabecalho(""),
            "<cabecalho versao=\"2.02\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><versaoDados>2.02</versaoDados>"
            "</cabecalho>");
  EXPECT_EQ(p->GetCabecalho("urn:x"),
            "<cabecalho versao=\"2.02\" xmlns=\"urn:x\"><versaoDados>2.02</versaoDados></cabecalho>");
}

// Only the digits count: "123.456.789-09" leaves 11 and becomes a Cpf, "11.222.333/0001-81" leaves
// 14 and becomes a Cnpj. A short number such as "123" is still written as a Cpf, and a text
// without digits gives nothing. The municipal registration keeps its punctuation, so "12.3" is
// written unchanged.
TEST_F(ProviderBase, CpfCnpjAndMunicipalRegistration) {
  EXPECT_EQ(TVexaNFSeXProvider::GetCpfCnpj("123.456.789-09", ""), "<Cpf>12345678909</Cpf>");
  EXPECT_EQ(TVexaNFSeXProvider::GetCpfCnpj("11.222.333/0001-81", "ns2:"), "<ns2:Cnpj>11222333000181</ns2:Cnpj>");
  EXPECT_EQ(TVexaNFSeXProvider::GetCpfCnpj("abc", ""), "");
  EXPECT_EQ(TVexaNFSeXProvider::GetCpfCnpj("123", ""), "<Cpf>123</Cpf>");
  EXPECT_EQ(TVexaNFSeXProvider::GetInscMunic("12.3", "ns:"), "<ns:InscricaoMunicipal>12.3</ns:InscricaoMunicipal>");
  EXPECT_EQ(TVexaNFSeXProvider::GetInscMunic("", "ns:"), "");
}

TEST_F(ProviderBase, NamespacesAndSchemaNames) {
  // The common namespace goes to the messages first; the two overrides below must follow it, or
  // this call would replace them.
  p->SetXmlNameSpace("http://ns");
  EXPECT_EQ(p->ConfigMsgDados().LoteRps().xmlns, "http://ns");
  EXPECT_EQ(p->ConfigMsgDados().ObterDANFSE().xmlns, "http://ns");
  p->ConfigMsgDados().ConsultarLote().xmlns = "http://lote";
  p->ConfigMsgDados().LoteRpsSincrono().xmlns = "http://sinc";
  EXPECT_EQ(p->NameSpaceURI(tmConsultarLote), "http://lote");
  EXPECT_EQ(p->NameSpaceURI(tmRecepcionarSincrono), "http://sinc");
  // Neither of these two operations was given a namespace of its own, so the common one is
  // returned.
  EXPECT_EQ(p->NameSpaceURI(tmGerarLote), "http://ns");
  EXPECT_EQ(p->NameSpaceURI(tmTeste), "http://ns");
  // Switched off first to show that naming a schema turns validation on again.
  p->ConfigSchemas().Validar = false;
  p->SetNomeXSD("servico.xsd");
  EXPECT_EQ(p->ConfigSchemas().CancelarNFSe, "servico.xsd");
  EXPECT_EQ(p->ConfigSchemas().ConsultarSeqRps, "servico.xsd");
  EXPECT_TRUE(p->ConfigSchemas().Validar);
}

// The security facade belongs to the component and holds one namespace at a time, so each call
// replaces the previous one. tmTodos stands for no single message and gives the common namespace.
TEST_F(ProviderBase, NamespaceHandedToTheSecurityFacade) {
  p->SetXmlNameSpace("http://padrao");
  p->ConfigMsgDados().CancelarNFSe().xmlns = "http://cancelar";
  p->SetNameSpaceURI(tmCancelarNFSe);
  EXPECT_EQ(dfe.SSL().NameSpaceURI, "http://cancelar");
  p->SetNameSpaceURI(tmTodos);
  EXPECT_EQ(dfe.SSL().NameSpaceURI, "http://padrao");
}

// The id joins the configured prefix and the id of the named element: "AssLote_" and "rps1" give
// "AssLote_rps1". While the prefix is empty no attribute is produced.
TEST_F(ProviderBase, SignatureValueId) {
  const std::string xml = "<Lote><InfRps Id=\"rps1\">x</InfRps></Lote>";
  EXPECT_EQ(p->SetIdSignatureValue(xml, "InfRps", "Id"), "");
  p->ConfigAssinar().IdSignatureValue = "AssLote_";
  EXPECT_EQ(p->SetIdSignatureValue(xml, "InfRps", "Id"), " Id=\"AssLote_rps1\"");
}

// The separator after the base folder is added only if absent, and the path ends with one. The
// version folder is written with a dot, so ve202 gives "2.02".
TEST(ProviderSchemaPath, ProviderAndVersionFolders) {
  EXPECT_EQ(TVexaNFSeXProvider::MontarSchemaPath("/opt/q/Schemas/", "Betha", ve202), "/opt/q/Schemas/Betha/2.02/");
  EXPECT_EQ(TVexaNFSeXProvider::MontarSchemaPath("Schemas", "ISSNet", ve100), "Schemas/ISSNet/1.00/");
}

// The sections differ in what they leave out: 9999901 has no homologation keys and no namespace,
// 9999902 has no Params, and 9999903 has addresses that compete with its provider's. The addresses
// and parameter names tell which section a loaded value came from.
constexpr const char* kCatalogo =
    "[9999901]\n"
    "Nome=Municipio Um\nUF=SP\nProvedor=Betha\nVersao=2.02\n"
    "ProRecepcionar=https://pro.um/ws\n"
    "ProConsultarLote=https://pro.um/lote\n"
    "Params=Municipio:1\n"
    "[9999902]\n"
    "Nome=Municipio Dois\nProvedor=Betha\n"
    "ProRecepcionar=https://pro.dois/ws\n"
    "[9999903]\n"
    "Nome=Nacional\nProvedor=PadraoNacional\n"
    "ProRecepcionar=https://proprio/ws\nHomRecepcionar=https://proprio-hom/ws\n"
    "ProNameSpace=urn:proprio\n"
    "[Betha]\n"
    "ProRecepcionar=https://pro.betha/ws\n"
    "HomRecepcionar=https://hom.betha/ws\n"
    "HomConsultarLote=https://hom.betha/lote\n"
    "ProNameSpace=urn:betha\n"
    "HomLinkURL=https://hom.betha/link\n"
    "Params=Provedor:1\n"
    "[PadraoNacional]\n"
    "ProRecepcionar=https://nacional/ws\nHomRecepcionar=https://nacional-hom/ws\n"
    "ProLinkURL=https://nacional/link\nProNameSpace=urn:nacional\n";

// The municipality's section is used first, and the provider's section fills what it leaves empty.
// The fallback works on each environment separately: production comes from the municipality here
// while homologation comes from [Betha].
TEST_F(ProviderBase, AddressesFromTheMunicipalityWithProviderFallBack) {
  TCatalogoNFSe cat(kCatalogo);
  p->CarregarURL(cat, "9999901", "Betha", proBetha);
  const TWebserviceInfo& pro = p->ConfigWebServices().Producao();
  const TWebserviceInfo& hom = p->ConfigWebServices().Homologacao();
  EXPECT_EQ(pro.Recepcionar, "https://pro.um/ws");
  EXPECT_EQ(pro.ConsultarLote, "https://pro.um/lote");
  EXPECT_EQ(pro.GerarNFSe, "https://pro.um/ws");  // operations without a key take Recepcionar
  EXPECT_EQ(pro.ObterDANFSE, "https://pro.um/ws");
  EXPECT_EQ(pro.NameSpace, "urn:betha");          // empty in the municipality
  EXPECT_EQ(hom.Recepcionar, "https://hom.betha/ws");
  EXPECT_EQ(hom.ConsultarLote, "https://hom.betha/lote");
  // [Betha] has no HomCancelarNFSe, so the operation takes that section's own reception address.
  EXPECT_EQ(hom.CancelarNFSe, "https://hom.betha/ws");
  EXPECT_EQ(hom.LinkURL, "https://hom.betha/link");
  EXPECT_TRUE(p->ConfigGeral().Params().TemParametro("Municipio"));
  // Params are not merged: the provider's are read only if the municipality has none.
  EXPECT_FALSE(p->ConfigGeral().Params().TemParametro("Provedor"));

  // A fresh provider is needed because parameter lists accumulate; reusing the first would keep
  // "Municipio" from the earlier load.
  auto q = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  q->CarregarURL(cat, "9999902", "Betha", proBetha);
  EXPECT_TRUE(q->ConfigGeral().Params().TemParametro("Provedor"));
}

// The order is reversed for this provider: its section's addresses replace those of the
// municipality even when the latter are filled. The namespace still follows the usual order.
TEST_F(ProviderBase, NationalStandardTakesTheProviderAddresses) {
  TCatalogoNFSe cat(kCatalogo);
  p->CarregarURL(cat, "9999903", "PadraoNacional", proPadraoNacional);
  EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, "https://nacional/ws");
  EXPECT_EQ(p->ConfigWebServices().Homologacao().ConsultarNFSe, "https://nacional-hom/ws");
  EXPECT_EQ(p->ConfigWebServices().Producao().LinkURL, "https://nacional/link");
  EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "urn:proprio");  // its own stays
}

// A family's client factory reaches the operation's address through the base.
class TProvedorComCliente : public teste::TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  // The address is resolved when the client is created, so later changes of environment do not
  // reach a client that already exists.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override {
    return std::make_unique<TVexaNFSeXWebserviceSoap11>(FAOwner, AMetodo, GetWebServiceURL(AMetodo));
  }
};

TEST_F(ProviderBase, ClientOfAFamilyGetsTheOperationsAddress) {
  IVexaNFSeXProviderPtr i = TVexaNFSeXProvider::Criar<TProvedorComCliente>(&dfe);
  // Criar's result is held by its interface; the cast gives access to the base's methods, while
  // CriarServiceClient still reaches the override because it is virtual.
  auto& base = static_cast<TVexaNFSeXProvider&>(*i);
  // The catalogue is a temporary that is gone after this statement, so the provider has to keep
  // its own copies of the addresses.
  base.CarregarURL(TCatalogoNFSe(kCatalogo), "9999901", "Betha", proBetha);
  dfe.Configuracoes().WebServices().Ambiente = taProducao;
  auto cliente = base.CriarServiceClient(tmConsultarLote);
  ASSERT_NE(cliente, nullptr);
  EXPECT_EQ(cliente->URL(), "https://pro.um/lote");
}

// Both environments are loaded once and the component's setting is consulted on each call, so
// changing Ambiente changes the answer without loading again.
TEST_F(ProviderBase, AddressOfTheOperationInTheComponentsEnvironment) {
  TCatalogoNFSe cat(kCatalogo);
  p->CarregarURL(cat, "9999901", "Betha", proBetha);
  dfe.Configuracoes().WebServices().Ambiente = taHomologacao;
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarLote), "https://hom.betha/lote");
  // An operation that has no address field gives an empty text; the reception default does not
  // apply to it.
  EXPECT_EQ(p->GetWebServiceURL(tmGerarLote), "");
  EXPECT_EQ(p->GetWebServiceURL(tmTodos), "");
  dfe.Configuracoes().WebServices().Ambiente = taProducao;
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarLote), "https://pro.um/lote");
  EXPECT_EQ(p->GetWebServiceURL(tmGerarLote), "");
  // No key exists for the test operation, so it has the reception address from loading.
  EXPECT_EQ(p->GetWebServiceURL(tmTeste), "https://pro.um/ws");
}

// Without arguments, CarregarURL takes the catalogue from the component, the section from CodIBGE
// and the provider's section from Provedor, so both must be set first. [BETHA] is found although
// its case differs, and accented text passes through unchanged.
TEST_F(ProviderBase, AddressesFromTheComponentsCatalogue) {
  // The component keeps the catalogue as UTF-8 lines.
  dfe.Configuracoes().WebServices().Params = {"[9999904]", "Nome=São João", "Provedor=betha",
                                              "ProRecepcionar=https://sj/ws", "[BETHA]",
                                              "HomRecepcionar=https://hom.betha/ws", "Params=Cidade:São João"};
  p->ConfigGeral().CodIBGE = "9999904";
  p->ConfigGeral().Provedor = proBetha;
  p->CarregarURL();
  EXPECT_EQ(p->ConfigWebServices().Producao().ConsultarNFSe, "https://sj/ws");
  EXPECT_EQ(p->ConfigWebServices().Homologacao().ConsultarNFSe, "https://hom.betha/ws");
  EXPECT_EQ(p->ConfigGeral().Params().ValorParametro("Cidade"), "São João");
}

// Combines the component's schema folder with the provider's name and version, through the same
// folder layout as MontarSchemaPath.
TEST_F(ProviderBase, SchemaFolderOfProviderAndVersion) {
  dfe.Configuracoes().Arquivos().SetPathSchemas("/opt/q/Schemas");
  p->ConfigGeral().Provedor = proBetha;
  p->ConfigGeral().Versao = ve202;
  EXPECT_EQ(p->GetSchemaPath(), "/opt/q/Schemas/Betha/2.02/");
}

// The format decides the extension: with tfaJson the suffix "-nfse.xml" becomes "-nfse.json".
TEST(ProviderFiles, NamesFromPeerValuesStayInTheFolder) {
  EXPECT_EQ(TVexaNFSeXProvider::NomeArquivoDocumento("/docs/NFSe", "123", "-nfse.xml", tfaXml),
            "/docs/NFSe/123-nfse.xml");
  EXPECT_EQ(TVexaNFSeXProvider::NomeArquivoDocumento("/docs/NFSe/", "123", "-nfse.xml", tfaJson),
            "/docs/NFSe/123-nfse.json");
  // Only the extension at the end is replaced; the ".xml" inside the folder name must survive.
  EXPECT_EQ(TVexaNFSeXProvider::NomeArquivoDocumento("/docs/a.xml.d", "1", ".xml", tfaTxt), "/docs/a.xml.d/1.txt");
  // The number may come from a received document, so it must not steer the path. Whatever
  // separators or parent steps it holds, the result has to begin with the folder and go on with a
  // single name.
  for (const char* hostil : {"../../x", "../../../etc/passwd", "/etc/passwd", "a/../../b", "..", "..\\..\\x"}) {
    const std::string nome = TVexaNFSeXProvider::NomeArquivoDocumento("/docs/NFSe", hostil, "-nfse.xml", tfaXml);
    EXPECT_EQ(nome.rfind("/docs/NFSe/", 0), 0u) << hostil;
    const std::string arquivo = nome.substr(std::string("/docs/NFSe/").size());
    EXPECT_EQ(arquivo.find('/'), std::string::npos) << hostil;
    EXPECT_EQ(arquivo.find(".."), std::string::npos) << hostil;
  }
}

// JSON and text files may carry content that was given an XML declaration on the way; it is
// removed for them and kept for XML.
TEST(ProviderFiles, ContentOfNonXmlFormatsLosesTheDeclaration) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>1</a>";
  EXPECT_EQ(TVexaNFSeXProvider::ConteudoFormato(xml, tfaXml), xml);
  EXPECT_EQ(TVexaNFSeXProvider::ConteudoFormato(xml, tfaJson), "<a>1</a>");
  EXPECT_EQ(TVexaNFSeXProvider::ConteudoFormato(xml, tfaTxt), "<a>1</a>");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
