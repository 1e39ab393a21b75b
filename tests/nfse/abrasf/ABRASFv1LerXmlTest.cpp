/*
 * Checks how the ABRASF v1 reader turns an issued NFS-e or an RPS into an invoice object, from
 * text or from an already parsed node. A test hands XML to a reader bound to an invoice, checks
 * which kind of document was recognised and then compares the invoice's fields. Several tests read
 * repeatedly into the fixture's one invoice, which works because a read clears what was there
 * before. The writer appears as well, to produce an RPS for the round trip and to reduce two
 * invoices to comparable text. Both classes need a provider when they run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

class LerXmlABRASFv1 : public ::testing::Test {
protected:
  // Must stay above the provider, which is built with its address and is released first when the
  // fixture is destroyed.
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  TNFSe nfse;

  // Creates a new reader for each call, so only the invoice carries over between calls. The return
  // value tells whether the text was taken as an NFS-e or as an RPS. EXPECT is used since gtest's
  // ASSERT macros cannot stand in a function that returns a value.
  TtpXML Ler(const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(p);
    r->NFSe = &nfse;
    r->Arquivo = xml;
    EXPECT_TRUE(r->LerXml());
    return r->tpXML;
  }
};

// An NFS-e with every group, the cancellation written the older way (no
// "InfConfirmacaoCancelamento", "DataHoraCancelamento" in the confirmation).
const char* const kCompNfse =
    "<CompNfse xmlns=\"http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd\">"
    "<Nfse><InfNfse Id=\"nfse77\">"
    "<Numero>77</Numero><CodigoVerificacao>AB12</CodigoVerificacao>"
    "<DataEmissao>2024-03-16T08:00:00</DataEmissao>"
    "<IdentificacaoRps><Numero>15</Numero><Serie>A1</Serie><Tipo>1</Tipo></IdentificacaoRps>"
    "<DataEmissaoRps>2024-03-15</DataEmissaoRps>"
    "<NaturezaOperacao>2</NaturezaOperacao><OptanteSimplesNacional>1</OptanteSimplesNacional>"
    "<IncentivadorCultural>2</IncentivadorCultural><Competencia>2024-03-01T00:00:00</Competencia>"
    "<OutrasInformacoes>linha1;linha2</OutrasInformacoes>"
    "<Servico><Valores><ValorServicos>1000.00</ValorServicos><ValorPis>6.50</ValorPis>"
    "<ValorCofins>30.00</ValorCofins><IssRetido>1</IssRetido><ValorIss>30.00</ValorIss>"
    "<BaseCalculo>1000.00</BaseCalculo><Aliquota>0.03</Aliquota><ValorLiquidoNfse>999.99</ValorLiquidoNfse>"
    "<DescontoCondicionado>3.50</DescontoCondicionado></Valores>"
    "<ItemListaServico>1401</ItemListaServico><CodigoCnae>4520001</CodigoCnae>"
    "<Discriminacao>Troca;Filtro</Discriminacao><CodigoMunicipio>3550308</CodigoMunicipio>"
    "<ItensServico><Descricao>Oleo</Descricao><Quantidade>2</Quantidade><ValorUnitario>12.3456</ValorUnitario></ItensServico>"
    "<ItensServico><Descricao>Filtro</Descricao><Quantidade>1</Quantidade><ValorUnitario>40</ValorUnitario></ItensServico>"
    "</Servico>"
    "<PrestadorServico><IdentificacaoPrestador><Cnpj>12345678000195</Cnpj>"
    "<InscricaoMunicipal>1234567</InscricaoMunicipal></IdentificacaoPrestador>"
    "<RazaoSocial>Oficina &amp;amp; Cia</RazaoSocial><NomeFantasia>Oficina</NomeFantasia>"
    "<Endereco><EnderecoDescricao>Rua B</EnderecoDescricao><Numero>5</Numero><Cidade>3550308</Cidade>"
    "<Estado>SP</Estado><CodigoPais>1058</CodigoPais><Cep>01001000</Cep></Endereco>"
    "<Contato><Telefone>1133334444</Telefone><Email>o@x.com</Email></Contato></PrestadorServico>"
    "<TomadorServico><IdentificacaoTomador><CpfCnpj><Cnpj>1234567000100</Cnpj></CpfCnpj>"
    "<InscricaoMunicipal>55</InscricaoMunicipal></IdentificacaoTomador>"
    "<RazaoSocial>Cliente SA</RazaoSocial><Endereco><Endereco>Rua C</Endereco><Uf>RJ</Uf></Endereco>"
    "<Contato><Email>c@x.com</Email></Contato></TomadorServico>"
    "<IntermediarioServico><RazaoSocial>Inter</RazaoSocial><CpfCnpj><Cpf>11144477735</Cpf></CpfCnpj>"
    "</IntermediarioServico>"
    "<OrgaoGerador><CodigoMunicipio>3550308</CodigoMunicipio><Uf>SP</Uf></OrgaoGerador>"
    "<ConstrucaoCivil><CodigoObra>OB1</CodigoObra><Art>A2</Art></ConstrucaoCivil>"
    "</InfNfse></Nfse>"
    "<NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento>"
    "<IdentificacaoNfse><Numero>77</Numero><Cnpj>12345678000195</Cnpj>"
    "<InscricaoMunicipal>1234567</InscricaoMunicipal><CodigoMunicipio>3550308</CodigoMunicipio></IdentificacaoNfse>"
    "<CodigoCancelamento>2</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
    "<DataHoraCancelamento>2024-03-20T09:30:00</DataHoraCancelamento></Confirmacao></NfseCancelamento>"
    "<NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>78</NfseSubstituidora></SubstituicaoNfse>"
    "</NfseSubstituicao>"
    "</CompNfse>";

TEST_F(LerXmlABRASFv1, WholeNfse) {
  // The kind is reported by the reader and also stored in the invoice, so both are checked.
  EXPECT_EQ(Ler(kCompNfse), txmlNFSe);
  EXPECT_EQ(nfse.tpXML, txmlNFSe);
  EXPECT_EQ(nfse.infNFSe.ID, "nfse77");
  EXPECT_EQ(nfse.Numero, "77");
  EXPECT_EQ(nfse.CodigoVerificacao, "AB12");
  EXPECT_DOUBLE_EQ(nfse.DataEmissao, EncodeDateTime(2024, 3, 16, 8, 0, 0));
  // The RPS date comes without a time and is read as midnight. Competencia comes with a time of
  // 00:00:00 and gives the same kind of value.
  EXPECT_DOUBLE_EQ(nfse.DataEmissaoRps, EncodeDate(2024, 3, 15));
  EXPECT_DOUBLE_EQ(nfse.Competencia, EncodeDate(2024, 3, 1));
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(nfse.IdentificacaoRps.Serie, "A1");
  EXPECT_EQ(nfse.NaturezaOperacao, no2);
  EXPECT_EQ(nfse.OptanteSimplesNacional, snSim);
  EXPECT_EQ(nfse.IncentivadorCultural, snNao);
  // The input has no such element, and absence gives retNenhum.
  EXPECT_EQ(nfse.RegimeEspecialTributacao, retNenhum);
  // The semicolon in the received text becomes a CR LF line break, here and in the service
  // description.
  EXPECT_EQ(nfse.OutrasInformacoes, "linha1\r\nlinha2");

  const auto& s = nfse.Servico;
  // Received as 1401 and normalised to the dotted form.
  EXPECT_EQ(s.ItemListaServico, "14.01");
  EXPECT_EQ(s.Discriminacao, "Troca\r\nFiltro");
  EXPECT_EQ(s.CodigoMunicipio, "3550308");
  // The input has no element of its own for this; the value equals the service's CodigoMunicipio,
  // held as a number instead of text.
  EXPECT_EQ(s.MunicipioIncidencia, 3550308);
  // ASSERT stops the test here if the count is wrong, because the lines below dereference the
  // items by index.
  ASSERT_EQ(s.ItemServico.Count(), 2);
  EXPECT_EQ(s.ItemServico.Items(0)->Descricao, "Oleo");
  EXPECT_DOUBLE_EQ(s.ItemServico.Items(0)->Quantidade, 2);
  EXPECT_DOUBLE_EQ(s.ItemServico.Items(0)->ValorUnitario, 12.3456);
  EXPECT_DOUBLE_EQ(s.ItemServico.Items(0)->ValorTotal, 0);  // not computed here
  EXPECT_EQ(s.ItemServico.Items(1)->Descricao, "Filtro");

  const auto& v = s.Valores;
  // Code 1 in the XML means withheld. This also drives the withheld amount checked below.
  EXPECT_EQ(v.IssRetido, stRetencao);
  // The fraction 0.03 is turned into a percentage, the reverse of what the writer does.
  EXPECT_DOUBLE_EQ(v.Aliquota, 3);
  // Withheld ISS absent and ISS withheld: it takes the ISS amount, which stays.
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 30);
  EXPECT_DOUBLE_EQ(v.ValorIss, 30);
  // Sum of the federal amounts present: PIS 6.50 + COFINS 30.00 = 36.50.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 36.5);
  // The net amount is the one the municipality issued, not a computed one.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 999.99);
  // 1000.00 less the conditional discount of 3.50. Compared with a tolerance because it is a
  // computed value.
  EXPECT_NEAR(v.ValorTotalNotaFiscal, 996.5, 1e-9);
  // No element in the input carries this text; the reader fills it in itself.
  EXPECT_EQ(nfse.TipoRecolhimento, "1 - Sim");

  const auto& pr = nfse.Prestador;
  EXPECT_EQ(pr.IdentificacaoPrestador.CpfCnpj, "12345678000195");
  EXPECT_EQ(pr.IdentificacaoPrestador.InscricaoMunicipal, "1234567");
  // Escaped twice in the input: the XML parser undoes one level and leaves "&amp;", which the
  // reader then decodes to "&".
  EXPECT_EQ(pr.RazaoSocial, "Oficina & Cia");
  EXPECT_EQ(pr.NomeFantasia, "Oficina");
  // The provider's address uses the alternative names EnderecoDescricao, Cidade and Estado, while
  // the taker's uses Endereco and Uf. Both sets must end in the same fields.
  EXPECT_EQ(pr.Endereco.Endereco, "Rua B");
  EXPECT_EQ(pr.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(pr.Endereco.UF, "SP");
  EXPECT_EQ(pr.Endereco.CodigoPais, 1058);
  EXPECT_EQ(pr.Contato.Email, "o@x.com");

  const auto& t = nfse.Tomador;
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "01234567000100");  // 13 digits padded to 14
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "55");
  EXPECT_EQ(t.RazaoSocial, "Cliente SA");
  EXPECT_EQ(t.Endereco.Endereco, "Rua C");
  EXPECT_EQ(t.Endereco.UF, "RJ");
  EXPECT_EQ(t.Contato.Email, "c@x.com");

  EXPECT_EQ(nfse.Intermediario.RazaoSocial, "Inter");
  // The intermediary's CpfCnpj stands directly under its group in the XML but is stored in the
  // Identificacao member.
  EXPECT_EQ(nfse.Intermediario.Identificacao.CpfCnpj, "11144477735");  // a CPF stays as it came
  EXPECT_EQ(nfse.OrgaoGerador.CodigoMunicipio, "3550308");
  EXPECT_EQ(nfse.OrgaoGerador.Uf, "SP");
  EXPECT_EQ(nfse.ConstrucaoCivil.CodigoObra, "OB1");
  EXPECT_EQ(nfse.ConstrucaoCivil.Art, "A2");

  const auto& c = nfse.NfseCancelamento;
  EXPECT_EQ(c.Pedido.IdentificacaoNfse.Numero, "77");
  EXPECT_EQ(c.Pedido.IdentificacaoNfse.Cnpj, "12345678000195");
  EXPECT_EQ(c.Pedido.IdentificacaoNfse.CodigoMunicipio, "3550308");
  EXPECT_EQ(c.Pedido.CodigoCancelamento, "2");
  // Taken from DataHoraCancelamento directly in the confirmation, as there is no information group
  // here.
  EXPECT_DOUBLE_EQ(c.DataHora, EncodeDateTime(2024, 3, 20, 9, 30, 0));
  EXPECT_EQ(nfse.SituacaoNfse, snCancelado);
  EXPECT_EQ(nfse.NfseSubstituidora, "78");
}

// The place of service as text: "name/UF" as the catalogue names the code; nothing, not
// "/", when no catalogue does.
TEST_F(LerXmlABRASFv1, MunicipalityTextsAreOnlyWhatTheCatalogueNames) {
  // Kept outside the loop because the reader receives only a raw pointer to it, so it has to
  // outlive the readers.
  const auto catalogo = CatalogoNFSe({}, "");
  for (const bool comCatalogo : {false, true}) {
    SCOPED_TRACE(comCatalogo);
    // A new invoice for each pass, so a text found with the catalogue cannot come from an earlier
    // read.
    TNFSe n;
    auto r = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(p);
    r->NFSe = &n;
    r->Arquivo = kCompNfse;
    if (comCatalogo) r->IniParams = catalogo.get();
    ASSERT_TRUE(r->LerXml());
    const std::string esperado = comCatalogo ? "Sao Paulo/SP" : "";
    EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, esperado);
    // Both texts come out equal because both places have the code 3550308 in this document.
    EXPECT_EQ(n.Servico.xMunicipioIncidencia, esperado);
  }
}

TEST_F(LerXmlABRASFv1, ContainerTcCompNfseIsReadTheSameWay) {
  // Cuts off everything up to the first ">", which is the opening CompNfse tag together with its
  // namespace declaration.
  const std::string inner = std::string(kCompNfse).substr(std::string(kCompNfse).find('>') + 1);
  // The closing tag is cut off too and the content is wrapped in tcCompNfse below an answer
  // element. The reader therefore has to find the container under another name, below the root and
  // without a namespace.
  const std::string xml = "<ConsultarNfseRpsResposta><tcCompNfse>" +
                          inner.substr(0, inner.rfind("</CompNfse>")) + "</tcCompNfse></ConsultarNfseRpsResposta>";
  EXPECT_EQ(Ler(xml), txmlNFSe);
  EXPECT_EQ(nfse.Numero, "77");
  EXPECT_EQ(nfse.Servico.ItemListaServico, "14.01");
  EXPECT_EQ(nfse.SituacaoNfse, snCancelado);
  EXPECT_EQ(nfse.NfseSubstituidora, "78");
}

// The element of a parsed answer reads as its text as received does: same kind, same
// text kept, same invoice.
TEST_F(LerXmlABRASFv1, ElementOfAParsedAnswerReadsAsItsText) {
  // Owns the nodes used below. The reference to the CompNfse node points into it, so the document
  // must live until the second reader is done.
  TVexaXmlDocument resposta;
  // The root declares an extra namespace that CompNfse itself does not, so the node has an
  // ancestor declaration in scope when it is turned into text.
  resposta.LoadFromXml(std::string("<ConsultarNfseResposta xmlns:x=\"urn:x\"><ListaNfse>") + kCompNfse +
                       "</ListaNfse></ConsultarNfseResposta>");
  const TVexaXmlNode& comp = *resposta.Root()->Childrens().FindAnyNs("ListaNfse")->Childrens().FindAnyNs("CompNfse");
  const std::string texto = DocumentoRecebido(comp);
  // Reduces an invoice to one string so that two can be compared at once: the writer's INI text
  // followed by some fields joined with "|". A field that is in neither part would differ
  // unnoticed.
  auto Ini = [&](TNFSe& n) {
    auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv1>(p);
    w->NFSe = &n;
    return w->GerarIni() + "|" + n.Numero + "|" + n.CodigoVerificacao + "|" + std::to_string(n.DataEmissao) + "|" +
           std::to_string(n.NfseCancelamento.DataHora) + "|" + n.NfseSubstituidora + "|" + n.Link;
  };
  TNFSe doTexto, doNo;
  auto a = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(p);
  a->NFSe = &doTexto;
  a->Arquivo = texto;
  ASSERT_TRUE(a->LerXml());
  auto b = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(p);
  b->NFSe = &doNo;
  // The node reader is given the text as well, so that the check below can show that both readers
  // keep the same Arquivo.
  b->Arquivo = texto;
  ASSERT_TRUE(b->LerXmlDoNo(comp));
  EXPECT_EQ(b->tpXML, txmlNFSe);
  EXPECT_EQ(a->tpXML, b->tpXML);
  EXPECT_EQ(a->Arquivo, b->Arquivo);
  // Guards the comparison that follows: two invoices left equally empty would otherwise pass it.
  EXPECT_EQ(doNo.Numero, "77");
  // Compares the two strings built by Ini, so a failure prints both invoices in full.
  EXPECT_EQ(Ini(doNo), Ini(doTexto));
}

TEST_F(LerXmlABRASFv1, CancellationDateVariants) {
  // One row per form of the confirmation: the XML placed inside it, then the expected date, status
  // and success flag.
  struct Caso {
    const char* confirmacao;
    TDateTime data;
    TStatusNFSe situacao;
    bool sucesso;
  };
  const TDateTime d = EncodeDateTime(2024, 5, 2, 11, 0, 0);
  // The status follows the date, not the success flag: the first two rows have no Sucesso at all
  // and still count as cancelled. The value is recognised in upper case as well.
  const Caso casos[] = {
      // The confirmation's own date under each of its names.
      {"<DataHoraCancelamento>2024-05-02T11:00:00</DataHoraCancelamento>", d, snCancelado, false},
      {"<Datahora>2024-05-02T11:00:00</Datahora>", d, snCancelado, false},
      // The information group without date falls back to the confirmation's.
      {"<InfConfirmacaoCancelamento><Sucesso>true</Sucesso></InfConfirmacaoCancelamento>"
       "<DataHoraCancelamento>2024-05-02T11:00:00</DataHoraCancelamento>",
       d, snCancelado, true},
      {"<InfConfirmacaoCancelamento><Sucesso>TRUE</Sucesso><DataHora>2024-05-02T11:00:00</DataHora>"
       "</InfConfirmacaoCancelamento>",
       d, snCancelado, true},
      // No date anywhere: not cancelled.
      {"<InfConfirmacaoCancelamento><Sucesso>false</Sucesso></InfConfirmacaoCancelamento>", 0, snNormal, false},
  };
  for (const auto& c : casos) {
    // Uses CancelamentoNfse and ConfirmacaoCancelamento, the other names for the groups called
    // NfseCancelamento and Confirmacao in the whole NFS-e above.
    const std::string xml = std::string("<CompNfse><Nfse><InfNfse><Numero>1</Numero></InfNfse></Nfse>"
                                        "<CancelamentoNfse><ConfirmacaoCancelamento>") +
                            c.confirmacao + "</ConfirmacaoCancelamento></CancelamentoNfse></CompNfse>";
    // All rows go into the same invoice. The last one has no date and must end at 0 and snNormal,
    // which holds only if the cancellation read before it is cleared.
    Ler(xml);
    EXPECT_DOUBLE_EQ(nfse.NfseCancelamento.DataHora, c.data) << c.confirmacao;
    EXPECT_EQ(nfse.SituacaoNfse, c.situacao) << c.confirmacao;
    EXPECT_EQ(nfse.NfseCancelamento.Sucesso, c.sucesso) << c.confirmacao;
  }
}

TEST_F(LerXmlABRASFv1, LinkFromLinkPdfAndDefaults) {
  Ler("<CompNfse><Nfse><InfNfse><Numero>9</Numero>"
      "<LinkPdf>https://x.gov.br/nota?a=1&amp;amp;b=2</LinkPdf>"
      "<Servico><Valores><ValorServicos>10</ValorServicos></Valores></Servico>"
      "</InfNfse></Nfse></CompNfse>");
  // LinkPdf fills the Link field. The ampersand is escaped twice in the input and decoded twice,
  // giving a=1&b=2.
  EXPECT_EQ(nfse.Link, "https://x.gov.br/nota?a=1&b=2");
  EXPECT_EQ(nfse.NaturezaOperacao, no0);  // absent
  // An absent IssRetido has its own value, different from stNormal, which is an explicit "not
  // withheld".
  EXPECT_EQ(nfse.Servico.Valores.IssRetido, stNenhum);
  EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorIssRetido, 0);
  // No net amount is stated, so it is computed: 10 with nothing to deduct.
  EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorLiquidoNfse, 10);
}

// The net amount of an issued NFS-e is read as the municipality stated it, also when it
// differs from what the other values give (920 here) and when it is 0; only an NFS-e
// without one gets the computed amount.
TEST_F(LerXmlABRASFv1, StatedNetAmountOfAnNfseStands) {
  struct Caso {
    const char* liquido;  // the element, or "" for none
    double esperado;
  };
  // A stated 0.00 must stay 0, but an empty element counts as absent. The reader thus has to test
  // for content and cannot use the value 0 as a sign that the amount is missing.
  for (const Caso& c : {Caso{"<ValorLiquidoNfse>990.00</ValorLiquidoNfse>", 990},
                        Caso{"<ValorLiquidoNfse>0.00</ValorLiquidoNfse>", 0},
                        Caso{"<ValorLiquidoNfse/>", 920}, Caso{"", 920}}) {
    SCOPED_TRACE(c.liquido);
    // Computed net: 1000 less five federal amounts of 10, other withholdings of 10 and two
    // discounts of 10 gives 920. IssRetido is 2, so the ISS of 10 is not deducted.
    Ler(std::string("<CompNfse><Nfse><InfNfse><Numero>9</Numero><Servico><Valores>"
                    "<ValorServicos>1000.00</ValorServicos><ValorPis>10.00</ValorPis><ValorCofins>10.00</ValorCofins>"
                    "<ValorInss>10.00</ValorInss><ValorIr>10.00</ValorIr><ValorCsll>10.00</ValorCsll>"
                    "<IssRetido>2</IssRetido><ValorIss>10.00</ValorIss><OutrasRetencoes>10.00</OutrasRetencoes>") +
        c.liquido +
        "<DescontoIncondicionado>10.00</DescontoIncondicionado><DescontoCondicionado>10.00</DescontoCondicionado>"
        "</Valores></Servico></InfNfse></Nfse></CompNfse>");
    EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorLiquidoNfse, c.esperado);
    // Only the two discounts reduce the invoice total, 1000 - 10 - 10 = 980, and it does not
    // depend on the stated net amount.
    EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorTotalNotaFiscal, 980);
  }
}

TEST_F(LerXmlABRASFv1, RpsWrittenByTheWriterReadsBack) {
  // A separate invoice, so that nothing expected from the fixture's invoice can be there without
  // having been read.
  TNFSe origem;
  origem.IdentificacaoRps.Numero = "321";
  origem.IdentificacaoRps.Serie = "B";
  origem.IdentificacaoRps.Tipo = trCupom;
  origem.DataEmissao = EncodeDateTime(2024, 1, 2, 3, 4, 5);
  origem.NaturezaOperacao = no3;
  origem.RegimeEspecialTributacao = retEstimativa;
  origem.OptanteSimplesNacional = snSim;
  // The RPS status is set to cancelled on purpose, to show below that it does not touch the status
  // of the NFS-e.
  origem.StatusRps = srCancelado;
  origem.RpsSubstituido.Numero = "320";
  origem.RpsSubstituido.Serie = "B";
  origem.Servico.Valores.ValorServicos = 200;
  origem.Servico.Valores.ValorIss = 10;
  origem.Servico.Valores.IssRetido = stNormal;
  origem.Servico.ItemListaServico = "7.02";
  origem.Servico.Discriminacao = "Servico";
  origem.Servico.CodigoMunicipio = "3304557";
  origem.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678000195";
  origem.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "77";
  origem.Tomador.IdentificacaoTomador.CpfCnpj = "11144477735";
  origem.Tomador.RazaoSocial = "Ana";
  origem.Intermediario.RazaoSocial = "Int";
  origem.Intermediario.Identificacao.CpfCnpj = "98765432000198";
  origem.ConstrucaoCivil.CodigoObra = "O";
  origem.ConstrucaoCivil.Art = "A";
  auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv1>(p);
  w->NFSe = &origem;
  // The result is not checked here; if nothing usable were written, the comparisons after reading
  // would fail.
  w->GerarXml();

  // Passes on the root element's own text, and the Rps root makes the reader report txmlRPS.
  EXPECT_EQ(Ler(w->Document().Root()->OuterXml()), txmlRPS);
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "321");
  EXPECT_EQ(nfse.IdentificacaoRps.Tipo, trCupom);
  EXPECT_DOUBLE_EQ(nfse.DataEmissao, origem.DataEmissao);
  // For an RPS the issue date goes only to DataEmissao; the separate RPS date, which an NFS-e
  // fills, stays 0.
  EXPECT_DOUBLE_EQ(nfse.DataEmissaoRps, 0);
  EXPECT_EQ(nfse.NaturezaOperacao, no3);
  EXPECT_EQ(nfse.RegimeEspecialTributacao, retEstimativa);
  EXPECT_EQ(nfse.OptanteSimplesNacional, snSim);
  EXPECT_EQ(nfse.StatusRps, srCancelado);
  EXPECT_EQ(nfse.SituacaoNfse, snNormal);
  EXPECT_EQ(nfse.RpsSubstituido.Numero, "320");
  EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorServicos, 200);
  // Padded on the way: the source had 7.02.
  EXPECT_EQ(nfse.Servico.ItemListaServico, "07.02");
  EXPECT_EQ(nfse.Prestador.IdentificacaoPrestador.CpfCnpj, "12345678000195");
  EXPECT_EQ(nfse.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "77");
  EXPECT_EQ(nfse.Tomador.IdentificacaoTomador.CpfCnpj, "11144477735");
  EXPECT_EQ(nfse.Tomador.RazaoSocial, "Ana");
  EXPECT_EQ(nfse.Intermediario.Identificacao.CpfCnpj, "98765432000198");
  EXPECT_EQ(nfse.ConstrucaoCivil.CodigoObra, "O");
}

TEST_F(LerXmlABRASFv1, RpsWithoutInfRpsFillsNothing) {
  // A leftover value, to show that a read empties the invoice first even when the document has
  // nothing to put in it.
  nfse.Numero = "old";
  // A missing InfRps is not an error: the read succeeds and the kind is still recognised from the
  // root.
  EXPECT_EQ(Ler("<Rps><Outro/></Rps>"), txmlRPS);
  EXPECT_EQ(nfse.Numero, "");  // cleared
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "");
  EXPECT_DOUBLE_EQ(nfse.DataEmissao, 0);
}

TEST_F(LerXmlABRASFv1, EmptyOrRootlessText) {
  // One reader serves the three reads below, since its state after a failure is part of what is
  // tested.
  auto r = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(p);
  r->NFSe = &nfse;
  // No text has been assigned yet, so this is the message for an empty Arquivo.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { r->LerXml(); }), "Arquivo xml não carregado.");
  r->Arquivo = "<a><b></a>";
  // The tags do not match, so parsing fails and the failure reaches the caller as an exception,
  // not as a false result.
  EXPECT_THROW(r->LerXml(), Exception);
  // The reader stays usable after a failed read.
  r->Arquivo = "<Rps><InfRps><IdentificacaoRps><Numero>5</Numero></IdentificacaoRps></InfRps></Rps>";
  EXPECT_TRUE(r->LerXml());
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "5");
}

TEST_F(LerXmlABRASFv1, WriterAndReaderRefuseToRunWithoutProvider) {
  // Creating the object without a provider works; the refusal comes only when it is run. The same
  // goes for the writer below.
  auto r = TNFSeRClass::Criar<TNFSeR_ABRASFv1>(nullptr);
  r->NFSe = &nfse;
  r->Arquivo = "<Rps><InfRps/></Rps>";
  // Accepts any type derived from Exception, whereas the writer's checks ask for
  // EVexaNFSeException.
  EXPECT_THROW(r->LerXml(), Exception);
  auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv1>(nullptr);
  w->NFSe = &nfse;
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
  w->NFSe = nullptr;
  // With the invoice missing as well, the same exception type is still expected.
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
