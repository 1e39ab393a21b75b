#include <gtest/gtest.h>

#include <string>

#include "ABRASFv2TestSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// An issued NFS-e of the version 2 layout as web services return it; the taker uses
// a namespace prefix, as some services do. %SERVICO% and %INF% are replaced by tests.
const char* const kNfse =
    "<CompNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\" xmlns:ns2=\"http://www.abrasf.org.br/nfse.xsd\">"
    "<Nfse versao=\"2.02\"><InfNfse Id=\"nfse42\">"
    "<Numero>42</Numero><CodigoVerificacao>AB-12</CodigoVerificacao>"
    "<DataEmissao>2026-03-10T10:11:12</DataEmissao>"
    "<OutrasInformacoes>Linha 1;Linha 2</OutrasInformacoes>"
    "%INF%"
    "<ValoresNfse><BaseCalculo>1000.00</BaseCalculo><Aliquota>5.00</Aliquota><ValorIss>50.00</ValorIss>"
    "<ValorLiquidoNfse>1000.00</ValorLiquidoNfse></ValoresNfse>"
    "<PrestadorServico><IdentificacaoPrestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
    "<InscricaoMunicipal>123</InscricaoMunicipal></IdentificacaoPrestador>"
    "<RazaoSocial>Salao A &amp; B</RazaoSocial><NomeFantasia>AB</NomeFantasia>"
    "<Endereco><Endereco>Rua X</Endereco><Numero>1</Numero><Bairro>Centro</Bairro>"
    "<CodigoMunicipio>4205407</CodigoMunicipio><Uf>SC</Uf><Cep>88000000</Cep></Endereco>"
    "<Contato><Telefone>4833334444</Telefone><Email>a@b.com</Email></Contato></PrestadorServico>"
    "<OrgaoGerador><CodigoMunicipio>4205407</CodigoMunicipio><Uf>SC</Uf></OrgaoGerador>"
    "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico Id=\"Rps_7A\">"
    "<Rps><IdentificacaoRps><Numero>7</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
    "<DataEmissao>2026-03-09</DataEmissao><Status>1</Status></Rps>"
    "<Competencia>2026-03-01</Competencia>"
    "<Servico><Valores><ValorServicos>1000.00</ValorServicos><ValorIss>50.00</ValorIss>"
    "<Aliquota>0.05</Aliquota></Valores>%SERVICO%"
    "<Discriminacao>Servico prestado</Discriminacao><CodigoMunicipio>4205407</CodigoMunicipio>"
    "<ExigibilidadeISS>1</ExigibilidadeISS><MunicipioIncidencia>4205407</MunicipioIncidencia></Servico>"
    "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal></Prestador>"
    "<ns2:Tomador><ns2:IdentificacaoTomador><ns2:CpfCnpj><ns2:Cpf>12345678909</ns2:Cpf></ns2:CpfCnpj>"
    "</ns2:IdentificacaoTomador><ns2:RazaoSocial>Maria</ns2:RazaoSocial></ns2:Tomador>"
    "<OptanteSimplesNacional>1</OptanteSimplesNacional><IncentivoFiscal>2</IncentivoFiscal>"
    "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
    "</InfNfse></Nfse>"
    "<NfseCancelamento><Confirmacao Id=\"can1\"><Pedido><InfPedidoCancelamento>"
    "<IdentificacaoNfse><Numero>42</Numero><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
    "<InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>4205407</CodigoMunicipio></IdentificacaoNfse>"
    "<CodigoCancelamento>2</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
    "<DataHora>2026-03-11T08:00:00</DataHora></Confirmacao></NfseCancelamento>"
    "<NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>43</NfseSubstituidora></SubstituicaoNfse>"
    "</NfseSubstituicao>"
    "</CompNfse>";

std::string Nfse(const std::string& servico = "<IssRetido>2</IssRetido><ItemListaServico>6.01</ItemListaServico>",
                 const std::string& inf = "") {
  std::string x = kNfse;
  x = FastStringReplace(x, "%SERVICO%", servico, rfReplaceAll);
  return FastStringReplace(x, "%INF%", inf, rfReplaceAll);
}

class LerABRASFv2 : public ::testing::Test, public teste::ABRASFv2Base {};

TEST_F(LerABRASFv2, IssuedInvoiceWithCancellationAndSubstitution) {
  TNFSe n;
  auto r = Reader(n, Nfse());
  ASSERT_TRUE(r->LerXml());
  EXPECT_EQ(r->tpXML, txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.infNFSe.ID, "nfse42");
  EXPECT_EQ(n.ChaveAcesso, "nfse42");
  EXPECT_EQ(n.Numero, "42");
  EXPECT_EQ(n.CodigoVerificacao, "AB-12");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2026, 3, 10, 10, 11, 12));
  EXPECT_EQ(n.OutrasInformacoes, "Linha 1\r\nLinha 2");
  EXPECT_EQ(n.Competencia, EncodeDate(2026, 3, 1));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "7");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A");
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2026, 3, 9));

  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao A & B");
  EXPECT_EQ(n.Prestador.NomeFantasia, "AB");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "123");
  EXPECT_EQ(n.Prestador.Endereco.Endereco, "Rua X");
  EXPECT_EQ(n.Prestador.Endereco.UF, "SC");
  EXPECT_EQ(n.Prestador.Contato.Email, "a@b.com");
  EXPECT_EQ(n.OrgaoGerador.CodigoMunicipio, "4205407");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria");
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.NaturezaOperacao, noNenhum);

  const auto& s = n.Servico;
  EXPECT_EQ(s.ItemListaServico, "06.01");
  EXPECT_EQ(s.Discriminacao, "Servico prestado");
  EXPECT_EQ(s.CodigoMunicipio, "4205407");
  EXPECT_EQ(s.MunicipioIncidencia, 4205407);
  EXPECT_EQ(s.ExigibilidadeISS, exiExigivel);
  EXPECT_EQ(s.ResponsavelRetencao, rtNenhum);
  EXPECT_DOUBLE_EQ(s.Valores.ValorServicos, 1000);
  EXPECT_DOUBLE_EQ(s.Valores.Aliquota, 5);
  EXPECT_DOUBLE_EQ(s.Valores.BaseCalculo, 1000);
  EXPECT_DOUBLE_EQ(s.Valores.ValorLiquidoNfse, 1000);
  EXPECT_DOUBLE_EQ(s.Valores.ValorTotalNotaFiscal, 1000);
  EXPECT_EQ(n.TipoRecolhimento, "2 - Nao");

  EXPECT_EQ(n.NfseCancelamento.ID, "can1");
  EXPECT_EQ(n.NfseCancelamento.Pedido.IdentificacaoNfse.Numero, "42");
  EXPECT_EQ(n.NfseCancelamento.Pedido.IdentificacaoNfse.Cnpj, "11222333000181");
  EXPECT_EQ(n.NfseCancelamento.Pedido.CodigoCancelamento, "2");
  EXPECT_EQ(n.NfseCancelamento.DataHora, EncodeDateTime(2026, 3, 11, 8, 0, 0));
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_EQ(n.NfseSubstituidora, "43");
}

// The place of service and the municipality of incidence as text: "name/UF" as the
// catalogue names the code the NFS-e states; nothing, not "/", when no catalogue does.
TEST_F(LerABRASFv2, MunicipalityTextsAreOnlyWhatTheCatalogueNames) {
  const auto catalogo = CatalogoNFSe({}, "");
  for (const bool comCatalogo : {false, true}) {
    SCOPED_TRACE(comCatalogo);
    TNFSe n;
    auto r = Reader(n, Nfse());
    if (comCatalogo) r->IniParams = catalogo.get();
    ASSERT_TRUE(r->LerXml());
    const std::string esperado = comCatalogo ? "Florianopolis/SC" : "";
    EXPECT_EQ(n.Servico.CodigoMunicipio, "4205407");
    EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, esperado);
    EXPECT_EQ(n.Servico.MunicipioIncidencia, 4205407);
    EXPECT_EQ(n.Servico.xMunicipioIncidencia, esperado);
  }
}

TEST_F(LerABRASFv2, RetainedIss) {
  struct Caso {
    const char* issRetido;
    double retido;
    double iss;
    double liquido;
  };
  // The net amount is the one the NFS-e states (1000), withheld ISS or not.
  const Caso casos[] = {{"1", 50, 0, 1000}, {"2", 0, 50, 1000}};
  for (const auto& c : casos) {
    TNFSe n;
    // The NFS-e level flag decides; the service's own is read only when it is absent.
    auto r = Reader(n, Nfse("<ItemListaServico>6.01</ItemListaServico>",
                            std::string("<IssRetido>") + c.issRetido + "</IssRetido>"));
    r->LerXml();
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, c.retido) << c.issRetido;
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, c.iss) << c.issRetido;
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, c.liquido) << c.issRetido;
  }
  // Only the service group says it.
  TNFSe n;
  auto r = Reader(n, Nfse("<IssRetido>1</IssRetido><ItemListaServico>6.01</ItemListaServico>"));
  r->LerXml();
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 50);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 0);
  EXPECT_EQ(n.TipoRecolhimento, "1 - Sim");
}

TEST_F(LerABRASFv2, ServiceCodeNormalised) {
  struct Caso {
    std::string servico;
    const char* esperado;
  };
  const Caso casos[] = {
      {"<ItemListaServico>107</ItemListaServico>", "01.07"},
      {"<ItemListaServico>1401</ItemListaServico>", "14.01"},
      {"<ItemListaServico>14.01</ItemListaServico>", "14.01"},
      {"<ItemListaServico>1401001</ItemListaServico>", "1401001"},
      {"", "00.01"},
      {"<CodigoTributacaoMunicipio>7.02</CodigoTributacaoMunicipio>", "07.02"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    auto r = Reader(n, Nfse(c.servico));
    r->LerXml();
    EXPECT_EQ(n.Servico.ItemListaServico, c.esperado) << c.servico;
  }
}

TEST_F(LerABRASFv2, RatesAndAmounts) {
  for (auto [texto, esperado] : {std::pair{"0.05", 5.0}, {"5", 5.0}, {"1", 1.0}}) {
    TNFSe n;
    auto r = Reader(n, "<Rps><InfDeclaracaoPrestacaoServico><Servico><Valores><Aliquota>" + std::string(texto) +
                           "</Aliquota></Valores></Servico></InfDeclaracaoPrestacaoServico></Rps>");
    r->LerXml();
    EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, esperado) << texto;
  }
  struct Caso {
    const char* liquido;
    const char* servicos;
    double esperadoServicos;
    double esperadoLiquido;
  };
  // ValorServicos absent takes the stated net amount; a stated net amount stays whatever
  // the other values give, 0 included; only an NFS-e without one gets the computed one
  // (also from the service's Valores when ValoresNfse lacks it).
  const Caso casos[] = {{"<ValoresNfse><ValorLiquidoNfse>100.00</ValorLiquidoNfse></ValoresNfse>", "", 100, 100},
                        {"<ValoresNfse><ValorLiquidoNfse>90.00</ValorLiquidoNfse></ValoresNfse>",
                         "<ValorServicos>100.00</ValorServicos>", 100, 90},
                        {"<ValoresNfse><ValorLiquidoNfse>120.00</ValorLiquidoNfse></ValoresNfse>",
                         "<ValorServicos>100.00</ValorServicos>", 100, 120},
                        {"<ValoresNfse><ValorLiquidoNfse>0.00</ValorLiquidoNfse></ValoresNfse>",
                         "<ValorServicos>100.00</ValorServicos><ValorLiquidoNfse>80.00</ValorLiquidoNfse>", 100, 0},
                        {"<ValoresNfse><BaseCalculo>100.00</BaseCalculo></ValoresNfse>",
                         "<ValorServicos>100.00</ValorServicos><ValorLiquidoNfse>80.00</ValorLiquidoNfse>", 100, 80},
                        {"", "<ValorServicos>100.00</ValorServicos><DescontoCondicionado>5.00</DescontoCondicionado>",
                         100, 95}};
  for (const auto& c : casos) {
    TNFSe n;
    auto r = Reader(n, std::string("<CompNfse><Nfse><InfNfse><Numero>1</Numero>") + c.liquido +
                           "<Servico><Valores>" + c.servicos +
                           "</Valores><IssRetido>2</IssRetido></Servico></InfNfse></Nfse></CompNfse>");
    r->LerXml();
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, c.esperadoServicos) << c.liquido;
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, c.esperadoLiquido) << c.liquido;
  }
}

TEST_F(LerABRASFv2, RootVariants) {
  {
    // Inside tcCompNfse only the invoice is read: cancellation and substitution are
    // sought among the root's children.
    std::string x = Nfse();
    x = FastStringReplace(x, "<Nfse versao=\"2.02\">", "<tcCompNfse><Nfse versao=\"2.02\">", rfReplaceAll);
    x = FastStringReplace(x, "</CompNfse>", "</tcCompNfse></CompNfse>", rfReplaceAll);
    TNFSe n;
    Reader(n, x)->LerXml();
    EXPECT_EQ(n.Numero, "42");
    EXPECT_EQ(n.NfseCancelamento.DataHora, 0);
    EXPECT_EQ(n.NfseSubstituidora, "");
    EXPECT_EQ(n.SituacaoNfse, snNormal);
  }
  {
    TNFSe n;
    Reader(n, "<Nfse><InfNfse><Numero>9</Numero></InfNfse></Nfse>")->LerXml();
    EXPECT_EQ(n.Numero, "9");
  }
  {
    TNFSe n;
    auto r = Reader(n, "<InfNfse><Numero>9</Numero><UrlNfse>http://x</UrlNfse></InfNfse>");
    r->LerXml();
    EXPECT_EQ(r->tpXML, txmlNFSe);
    EXPECT_EQ(n.Numero, "");
  }
  {
    TNFSe n;
    Reader(n, "<CompNfse><Nfse><InfNfse><Numero>9</Numero><LinkNota>http://x/c?a=1&amp;b=2</LinkNota>"
              "</InfNfse></Nfse></CompNfse>")
        ->LerXml();
    EXPECT_EQ(n.Link, "http://x/c?a=1&b=2");
  }
}

TEST_F(LerABRASFv2, ForeignTakerAddress) {
  struct Caso {
    const char* pais;
    const char* uf;
  };
  const Caso casos[] = {{"1058", "SC"}, {"249", "EX"}, {"0", "SC"}};
  for (const auto& c : casos) {
    TNFSe n;
    Reader(n, std::string("<Rps><InfDeclaracaoPrestacaoServico><Tomador><Endereco><Uf>SC</Uf></Endereco>"
                          "<EnderecoExterior><CodigoPais>") +
                  c.pais +
                  "</CodigoPais><EnderecoCompletoExterior>Main St 1</EnderecoCompletoExterior></EnderecoExterior>"
                  "</Tomador></InfDeclaracaoPrestacaoServico></Rps>")
        ->LerXml();
    EXPECT_EQ(n.Tomador.Endereco.UF, c.uf) << c.pais;
    EXPECT_EQ(n.Tomador.Endereco.Endereco, "Main St 1");
  }
}

TEST_F(LerABRASFv2, RpsDocumentAndStatus) {
  TNFSe n;
  auto r = Reader(n,
                  "<Rps xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><InfDeclaracaoPrestacaoServico>"
                  "<Rps><IdentificacaoRps><Numero>5</Numero><Serie>B</Serie><Tipo>2</Tipo></IdentificacaoRps>"
                  "<DataEmissao>2026-02-03</DataEmissao><Status>2</Status></Rps>"
                  "<Servico><Valores><ValorServicos>10.00</ValorServicos></Valores><IssRetido>2</IssRetido>"
                  "<ItemListaServico>0601</ItemListaServico></Servico>"
                  "</InfDeclaracaoPrestacaoServico></Rps>");
  r->LerXml();
  EXPECT_EQ(r->tpXML, txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "5");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trNFConjugada);
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2026, 2, 3));
  EXPECT_EQ(n.DataEmissao, 0);
  EXPECT_EQ(n.StatusRps, srCancelado);
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
  EXPECT_EQ(n.OptanteSimplesNacional, snNao);
  EXPECT_EQ(n.NaturezaOperacao, noNenhum);
}

TEST_F(LerABRASFv2, CancelledRpsWithoutConfirmationDate) {
  std::string x = Nfse();
  x = FastStringReplace(x, "<DataHora>2026-03-11T08:00:00</DataHora>", "", rfReplaceAll);
  x = FastStringReplace(x, "<Status>1</Status>", "<Status>2</Status>", rfReplaceAll);
  TNFSe n;
  Reader(n, x)->LerXml();
  EXPECT_EQ(n.NfseCancelamento.DataHora, 0);
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
}

// A list of services (layouts of some families) gives one item per entry; the
// service-level fields are those of the last entry.
TEST_F(LerABRASFv2, ListOfServices) {
  TNFSe n;
  Reader(n,
         "<Rps><InfDeclaracaoPrestacaoServico><ListaServicos>"
         "<Servico><Valores><ValorServicos>30.00</ValorServicos><ValorIss>1.50</ValorIss><Aliquota>0.05</Aliquota>"
         "</Valores><ItemListaServico>601</ItemListaServico><Discriminacao>Corte;masculino</Discriminacao>"
         "<CodigoMunicipio>4205407</CodigoMunicipio><IssRetido>2</IssRetido></Servico>"
         "<Servico><Valores><ValorServicos>20.00</ValorServicos></Valores><ItemListaServico>602</ItemListaServico>"
         "<Discriminacao>Escova</Discriminacao><CodigoMunicipio>4209102</CodigoMunicipio>"
         "<NumeroProcesso>77</NumeroProcesso><IssRetido>1</IssRetido></Servico>"
         "</ListaServicos></InfDeclaracaoPrestacaoServico></Rps>")
      ->LerXml();
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& i1 = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(i1.ItemListaServico, "06.01");
  EXPECT_EQ(i1.Descricao, "Corte\r\nmasculino");
  EXPECT_DOUBLE_EQ(i1.Quantidade, 1);
  EXPECT_DOUBLE_EQ(i1.ValorUnitario, 30);
  EXPECT_DOUBLE_EQ(i1.ValorTotal, 30);
  EXPECT_DOUBLE_EQ(i1.ValorISS, 1.5);
  EXPECT_DOUBLE_EQ(i1.Aliquota, 5);
  EXPECT_EQ(n.Servico.ItemServico.Items(1)->ItemListaServico, "06.02");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "4209102");
  EXPECT_EQ(n.Servico.NumeroProcesso, "77");
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
}

TEST_F(LerABRASFv2, AccentedElementNameAndCredit) {
  TNFSe n;
  Reader(n, "<CompNfse><Nfse><InfNfse><Numero>1</Numero>"
            "<DescricaoCodigoTributacaoMunicípio>Cabeleireiros</DescricaoCodigoTributacaoMunicípio>"
            "<ValorCredito>3.25</ValorCredito><NumeroRps>88</NumeroRps></InfNfse></Nfse></CompNfse>")
      ->LerXml();
  EXPECT_EQ(n.DescricaoCodigoTributacaoMunicipio, "Cabeleireiros");
  EXPECT_DOUBLE_EQ(n.ValorCredito, 3.25);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "88");
}

TEST_F(LerABRASFv2, Failures) {
  TNFSe n;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Reader(n, "")->LerXml(); }), "Arquivo xml não carregado.");
  EXPECT_THROW(Reader(n, "<Rps><Aberto></Rps>")->LerXml(), Exception);
  // Without a provider nothing can be converted: an error, not a crash.
  auto semProvedor = TNFSeRClass::Criar<TNFSeR_ABRASFv2>(nullptr);
  semProvedor->NFSe = &n;
  semProvedor->Arquivo = "<Rps/>";
  EXPECT_THROW(semProvedor->LerXml(), Exception);
  auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv2>(nullptr);
  w->NFSe = &n;
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
}

// What the writer gives, the reader takes back.
TEST_F(LerABRASFv2, WriterReaderRoundTrip) {
  TNFSe orig;
  teste::PreencherCompleta(orig);
  orig.Servico.Discriminacao = "Corte\r\nEscova e hidratacao";
  orig.Servico.Valores.IssRetido = stRetencao;
  auto w = Writer(orig);
  ASSERT_TRUE(w->GerarXml());

  TNFSe lida;
  auto r = Reader(lida, w->Document().GetXml());
  ASSERT_TRUE(r->LerXml());
  EXPECT_EQ(r->tpXML, txmlRPS);

  EXPECT_EQ(lida.IdentificacaoRps.Numero, orig.IdentificacaoRps.Numero);
  EXPECT_EQ(lida.IdentificacaoRps.Serie, orig.IdentificacaoRps.Serie);
  EXPECT_EQ(lida.IdentificacaoRps.Tipo, orig.IdentificacaoRps.Tipo);
  EXPECT_EQ(lida.RpsSubstituido.Numero, orig.RpsSubstituido.Numero);
  EXPECT_EQ(lida.DataEmissaoRps, EncodeDate(2026, 3, 10));
  EXPECT_EQ(lida.StatusRps, orig.StatusRps);
  EXPECT_EQ(lida.Competencia, orig.Competencia);
  EXPECT_EQ(lida.RegimeEspecialTributacao, orig.RegimeEspecialTributacao);
  EXPECT_EQ(lida.OptanteSimplesNacional, orig.OptanteSimplesNacional);
  EXPECT_EQ(lida.IncentivadorCultural, orig.IncentivadorCultural);

  const auto &a = orig.Servico, &b = lida.Servico;
  EXPECT_EQ(b.ItemListaServico, "06.01");
  EXPECT_EQ(b.CodigoCnae, OnlyNumber(a.CodigoCnae));
  EXPECT_EQ(b.CodigoTributacaoMunicipio, a.CodigoTributacaoMunicipio);
  EXPECT_EQ(b.Discriminacao, a.Discriminacao);
  EXPECT_EQ(b.CodigoMunicipio, a.CodigoMunicipio);
  EXPECT_EQ(b.MunicipioIncidencia, a.MunicipioIncidencia);
  EXPECT_EQ(b.ExigibilidadeISS, a.ExigibilidadeISS);
  EXPECT_EQ(b.ResponsavelRetencao, a.ResponsavelRetencao);
  for (auto campo : {&TValores::ValorServicos, &TValores::ValorDeducoes, &TValores::ValorPis, &TValores::ValorCofins,
                     &TValores::ValorInss, &TValores::ValorIr, &TValores::ValorCsll, &TValores::OutrasRetencoes,
                     &TValores::DescontoIncondicionado, &TValores::DescontoCondicionado})
    EXPECT_DOUBLE_EQ(b.Valores.*campo, a.Valores.*campo);
  EXPECT_DOUBLE_EQ(b.Valores.Aliquota, 5);
  EXPECT_EQ(b.Valores.IssRetido, stRetencao);
  // The RPS keeps the ISS it declares, which is also the retained ISS; the net amount
  // is derived.
  EXPECT_DOUBLE_EQ(b.Valores.ValorIssRetido, a.Valores.ValorIss);
  EXPECT_DOUBLE_EQ(b.Valores.ValorIss, a.Valores.ValorIss);
  EXPECT_DOUBLE_EQ(b.Valores.ValorLiquidoNfse, 250.5 - 15.75 - 0.75 - 12.03 - 2 - 1);

  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.CpfCnpj, OnlyNumber(orig.Prestador.IdentificacaoPrestador.CpfCnpj));
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.InscricaoMunicipal,
            orig.Prestador.IdentificacaoPrestador.InscricaoMunicipal);
  const auto &ta = orig.Tomador, &tb = lida.Tomador;
  EXPECT_EQ(tb.IdentificacaoTomador.CpfCnpj, OnlyNumber(ta.IdentificacaoTomador.CpfCnpj));
  EXPECT_EQ(tb.IdentificacaoTomador.InscricaoMunicipal, ta.IdentificacaoTomador.InscricaoMunicipal);
  EXPECT_EQ(tb.RazaoSocial, ta.RazaoSocial);
  EXPECT_EQ(tb.Endereco.Endereco, ta.Endereco.Endereco);
  EXPECT_EQ(tb.Endereco.Numero, ta.Endereco.Numero);
  EXPECT_EQ(tb.Endereco.Complemento, ta.Endereco.Complemento);
  EXPECT_EQ(tb.Endereco.Bairro, ta.Endereco.Bairro);
  EXPECT_EQ(tb.Endereco.CodigoMunicipio, ta.Endereco.CodigoMunicipio);
  EXPECT_EQ(tb.Endereco.UF, ta.Endereco.UF);
  EXPECT_EQ(tb.Endereco.CEP, OnlyNumber(ta.Endereco.CEP));
  EXPECT_EQ(tb.Contato.Telefone, OnlyNumber(ta.Contato.Telefone));
  EXPECT_EQ(tb.Contato.Email, ta.Contato.Email);
  EXPECT_EQ(lida.Intermediario.Identificacao.CpfCnpj, OnlyNumber(orig.Intermediario.Identificacao.CpfCnpj));
  EXPECT_EQ(lida.Intermediario.Identificacao.InscricaoMunicipal, orig.Intermediario.Identificacao.InscricaoMunicipal);
  EXPECT_EQ(lida.Intermediario.RazaoSocial, orig.Intermediario.RazaoSocial);
  EXPECT_EQ(lida.ConstrucaoCivil.CodigoObra, orig.ConstrucaoCivil.CodigoObra);
  EXPECT_EQ(lida.ConstrucaoCivil.Art, orig.ConstrucaoCivil.Art);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
