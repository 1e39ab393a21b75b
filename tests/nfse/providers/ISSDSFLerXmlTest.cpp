// The DSF reader: RPS written, read and written again (the same document) over a table
// of invoices, every field the reader maps, an NFS-e of the service ("NumeroNFe",
// "CodigoVerificao"), the different RPS and NFS-e rules of the situation and the
// withholding, the amounts and natures derived from an NFS-e, the deduction kinds, the
// TOM codes with the catalogue's names, the kind told by the elements, and every NFS-e
// of the real DSF answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ISSDSFTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;
using testsupport::ReadFile;
using testsupport::SharedDir;

// An NFS-e as the service returns it inside "Notas": the number as "NumeroNFe", the
// verification code spelled "CodigoVerificao"; the parts marked %...% are filled per test.
const char* kNfse = R"(<Nota>
  <NumeroNFe>1002</NumeroNFe>
  <DataProcessamento>2024-03-06T10:11:12</DataProcessamento>
  <NumeroLote>77</NumeroLote>
  <CodigoVerificao>a4ce97c1</CodigoVerificao>
  <Assinatura>4261a36d3c6e8c5a0f23c385303d4e8919cc6d58</Assinatura>
  <InscricaoMunicipalPrestador>0370835</InscricaoMunicipalPrestador>
  <RazaoSocialPrestador>Salao Exemplo Ltda</RazaoSocialPrestador>
  <TipoRPS>RPS</TipoRPS>
  <SerieRPS>NF</SerieRPS>
  <NumeroRPS>46</NumeroRPS>
  <DataEmissaoRPS>2024-03-05T14:07:09</DataEmissaoRPS>
  %SIT%
  <SeriePrestacao>99</SeriePrestacao>
  <InscricaoMunicipalTomador />
  <CPFCNPJTomador>11222333000181</CPFCNPJTomador>
  <RazaoSocialTomador>Cliente &amp; Filhos Ltda</RazaoSocialTomador>
  <DocTomadorEstrangeiro>P123</DocTomadorEstrangeiro>
  <TipoLogradouroTomador>R</TipoLogradouroTomador>
  <LogradouroTomador>das Flores</LogradouroTomador>
  <NumeroEnderecoTomador>100</NumeroEnderecoTomador>
  <ComplementoEnderecoTomador />
  <TipoBairroTomador>BAIRRO</TipoBairroTomador>
  <BairroTomador />
  <CidadeTomador>7107</CidadeTomador>
  <CidadeTomadorDescricao>SAO PAULO</CidadeTomadorDescricao>
  <CEPTomador>01310100</CEPTomador>
  <EmailTomador>contato@cliente.com.br</EmailTomador>
  <CodigoAtividade>620150100</CodigoAtividade>
  <AliquotaAtividade>2.5</AliquotaAtividade>
  %REC%
  <MunicipioPrestacao>1219</MunicipioPrestacao>
  <MunicipioPrestacaoDescricao>TERESINA</MunicipioPrestacaoDescricao>
  <Operacao>%OPE%</Operacao>
  <Tributacao>%TRIB%</Tributacao>
  <ValorPIS>1.5</ValorPIS>
  <ValorCOFINS>3</ValorCOFINS>
  <ValorINSS>0</ValorINSS>
  <ValorIR>0</ValorIR>
  <ValorCSLL>0</ValorCSLL>
  <AliquotaPIS>0.65</AliquotaPIS>
  <AliquotaCOFINS>3</AliquotaCOFINS>
  <AliquotaINSS>0</AliquotaINSS>
  <AliquotaIR>0</AliquotaIR>
  <AliquotaCSLL>0</AliquotaCSLL>
  <DescricaoRPS>Pedido 10&lt;br &gt;Obrigado</DescricaoRPS>
  <DDDPrestador>86</DDDPrestador>
  <TelefonePrestador>32214455</TelefonePrestador>
  <DDDTomador>11</DDDTomador>
  <TelefoneTomador>30304040</TelefoneTomador>
  <MotCancelamento />
  <URLNotaFiscal>https://nfse.cidade.teste/nota?n=1002&amp;amp;c=a4ce97c1</URLNotaFiscal>
  %GRUPOS%
</Nota>)";

// The variable parts of the NFS-e template. The defaults give a normal note with collection "A",
// operation "A" and taxation "T"; Grupos stays empty, so the note then carries neither items nor
// deductions. Situacao and Recolhimento hold whole elements, so a test can leave the element out,
// while Operacao and Tributacao hold just the text inside theirs.
struct PartesNfse {
  std::string Situacao = "<SituacaoRPS>N</SituacaoRPS>";
  std::string Recolhimento = "<TipoRecolhimento>A</TipoRecolhimento>";
  std::string Operacao = "A";
  std::string Tributacao = "T";
  std::string Grupos;
};

// Fills the markers one after another over the whole text, so a part must not itself contain a
// marker that is replaced later. An empty part removes its marker and leaves the rest of the note
// well formed.
std::string Nfse(const PartesNfse& p = {}) {
  std::string r = FastStringReplace(kNfse, "%SIT%", p.Situacao, rfReplaceAll);
  r = FastStringReplace(r, "%REC%", p.Recolhimento, rfReplaceAll);
  r = FastStringReplace(r, "%OPE%", p.Operacao, rfReplaceAll);
  r = FastStringReplace(r, "%TRIB%", p.Tributacao, rfReplaceAll);
  return FastStringReplace(r, "%GRUPOS%", p.Grupos, rfReplaceAll);
}

// One deduction of 5.56 and two items of 500 and 14.35, so services add up to 514.35. The second
// item is not taxable, which shows that the total counts it all the same.
const char* kGrupos =
    "<Deducoes><Deducao><DeducaoPor>Valor</DeducaoPor><TipoDeducao>Despesas com Sub-empreitada</TipoDeducao>"
    "<CPFCNPJReferencia /><NumeroNFReferencia>0</NumeroNFReferencia><ValorTotalReferencia>0</ValorTotalReferencia>"
    "<PercentualDeduzir>0</PercentualDeduzir><ValorDeduzir>5.56</ValorDeduzir></Deducao></Deducoes>"
    "<Itens><Item><DiscriminacaoServico>Corte&lt;br &gt;lavagem</DiscriminacaoServico><Quantidade>1</Quantidade>"
    "<ValorUnitario>500</ValorUnitario><ValorTotal>500</ValorTotal><Tributavel>S</Tributavel></Item>"
    "<Item><DiscriminacaoServico>Escova</DiscriminacaoServico><Quantidade>1</Quantidade>"
    "<ValorUnitario>14.35</ValorUnitario><ValorTotal>14.35</ValorTotal><Tributavel>N</Tributavel></Item></Itens>";

class LerISSDSF : public ::testing::Test, public teste::ISSDSFBase {};

// ---------------------------------------------------------------------------------------
// RPS

TEST_F(LerISSDSF, RpsWrittenReadAndWrittenAgainIsTheSame) {
  // Mudar edits the sample invoice in place before it is written. Versao defaults to ve100, so a
  // case names a version just when it needs another layout.
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    TVersaoNFSe Versao = ve100;
  };
  const std::vector<Caso> casos = {
      {"typical", [](TNFSe&) {}},
      {"cancelled with its reason, ISS withheld, series A",
       [](TNFSe& n) {
         n.StatusRps = srCancelado;
         n.MotivoCancelamento = "Emitido em duplicidade";
         n.Servico.Valores.IssRetido = stRetencao;
         n.IdentificacaoRps.Serie = "A";
       }},
      {"replaced RPS with the NFS-e it replaces",
       [](TNFSe& n) {
         n.RpsSubstituido.Numero = "45";
         n.RpsSubstituido.Serie = "NF";
         n.NfseSubstituida = "1002";
       }},
      {"construction site, intermediary, series of rendering",
       [](TNFSe& n) {
         n.ConstrucaoCivil.Endereco.CodigoMunicipio = "7788";
         n.ConstrucaoCivil.CodigoObra = "12";
         n.Intermediario.Identificacao.CpfCnpj = "52998224725";
         n.SeriePrestacao = "12";
       }},
      {"CPF taker abroad with a foreign document",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.CpfCnpj = "77777777777";
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "CI 45684568598";
         // 9999999 is the code CodigoIBGE gives for city 9999, so a taker abroad can come back
         // with the code it had. The name and "EX" are set by hand because the catalogue has no
         // entry for it.
         n.Tomador.Endereco.CodigoMunicipio = "9999999";
         n.Tomador.Endereco.xMunicipio = "ESTADOS UNIDOS";
         n.Tomador.Endereco.UF = "EX";
       }},
      {"every kind of deduction, one item, texts with accents and line breaks",
       [](TNFSe& n) {
         // Both sample deductions change kind here, which relies on PreencherRpsDSF supplying at
         // least two of them.
         n.Servico.Deducao[0]->TipoDeducao = tdValor;
         n.Servico.Deducao[1]->TipoDeducao = tdVeiculacao;
         n.Servico.ItemServico.Delete(1);
         // Follows from deleting the second item: the sample totals 230.50 and that item is worth
         // 80.50, which leaves 150. The header value has to agree with the items, since the value
         // read back is their sum.
         n.Servico.Valores.ValorServicos = 150;
         n.Tomador.RazaoSocial = "Ação & Beleza";
         n.OutrasInformacoes = "Linha 1\r\nLinha 2;Linha 3";
       }},
      {"taxed elsewhere, exempt, no deductions",
       [](TNFSe& n) {
         n.Servico.Tributacao = ttIsentaISS;
         n.Servico.Operacao = toImuneIsenta;
         n.Servico.Deducao.Clear();
         // Cleared along with the list, so that the invoice does not state a deduction total that
         // no deduction accounts for.
         n.Servico.Valores.ValorDeducoes = 0;
       }},
      {"layout 1.01 with the service code", [](TNFSe& n) { n.Servico.ItemListaServico = "01.07"; }, ve101},
      {"an ABRASF-style invoice: its service, with a line break, as the one item",
       [](TNFSe& n) {
         n.Servico.ItemServico.Clear();
         // With the item list empty, the first writing has to build the item from this text. The
         // reader then returns a real item, and the second writing must give the same XML from
         // that different starting point.
         n.Servico.Discriminacao = "Corte\r\nescova";
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe original;
    // Filled anew for each case, because Mudar alters the invoice and a change must not carry over
    // into the next case.
    teste::PreencherRpsDSF(original);
    c.Mudar(original);
    const std::string primeiro = Escrever(original, c.Versao).Xml;
    TNFSe lida;
    EXPECT_EQ(Ler(lida, primeiro), txmlRPS);
    // Compares the two XML texts, not the two invoices: a field may come back in another form as
    // long as it is written the same way. The version must be the one of the first writing, or the
    // layouts themselves would differ.
    EXPECT_EQ(Escrever(lida, c.Versao).Xml, primeiro);
  }
}

TEST_F(LerISSDSF, EveryFieldOfAnRpsComesBack) {
  TNFSe original;
  teste::PreencherRpsDSF(original);
  // Blanked so that the "SP" expected further down has to come from the municipality lookup and
  // not from the state the sample was filled with.
  original.Tomador.Endereco.UF = "";
  original.ConstrucaoCivil.CodigoObra = "12";
  original.Intermediario.Identificacao.CpfCnpj = "52998224725";
  TNFSe n;
  Ler(n, Gerar(original));

  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao Exemplo Ltda");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "0370835");
  // The area code and the number are separate elements in the XML and are joined on reading: "86"
  // and "32214455" give "8632214455".
  EXPECT_EQ(n.Prestador.Contato.Telefone, "8632214455");
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Teresina");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "NF");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "46");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  // An RPS keeps the time of day of its issue. The NFS-e test below expects the bare date for the
  // same field.
  EXPECT_DOUBLE_EQ(n.DataEmissaoRps, EncodeDateTime(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(n.StatusRps, srNormal);
  EXPECT_EQ(n.SeriePrestacao, "99");

  const auto& t = n.Tomador;
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "123456");
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "11222333000181");
  EXPECT_EQ(t.RazaoSocial, "Cliente & Filhos Ltda");
  EXPECT_EQ(t.Endereco.TipoLogradouro, "Rua");
  EXPECT_EQ(t.Endereco.Endereco, "das Flores");
  EXPECT_EQ(t.Endereco.Numero, "100");
  EXPECT_EQ(t.Endereco.Complemento, "Sala 2");
  EXPECT_EQ(t.Endereco.TipoBairro, "Bairro");
  EXPECT_EQ(t.Endereco.Bairro, "Centro");
  // The TOM code back to IBGE, with the catalogue's name and state.
  EXPECT_EQ(t.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(t.Endereco.xMunicipio, "Sao Paulo");
  EXPECT_EQ(t.Endereco.UF, "SP");
  EXPECT_EQ(t.Endereco.CEP, "01310100");
  EXPECT_EQ(t.Contato.Email, "contato@cliente.com.br");
  EXPECT_EQ(t.Contato.Telefone, "11987654321");

  const auto& s = n.Servico;
  const auto& v = s.Valores;
  EXPECT_EQ(n.TipoRecolhimento, "A");
  EXPECT_EQ(v.IssRetido, stNormal);
  EXPECT_EQ(n.ConstrucaoCivil.CodigoObra, "12");
  EXPECT_EQ(s.CodigoCnae, "620150100");
  EXPECT_EQ(s.CodigoMunicipio, "2211001");
  EXPECT_EQ(s.Operacao, toComDeducaoMateriais);
  EXPECT_EQ(s.Tributacao, ttTributavel);
  EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorPis, 1.5);
  EXPECT_DOUBLE_EQ(v.ValorCofins, 3);
  EXPECT_DOUBLE_EQ(v.AliquotaPis, 0.65);
  EXPECT_DOUBLE_EQ(v.AliquotaCofins, 3);
  // The document carries the line break as an escaped "<br >", which the reader turns back into CR
  // LF.
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 10\r\nObrigado");
  EXPECT_EQ(n.Intermediario.Identificacao.CpfCnpj, "52998224725");

  // An assertion that stops the test, since the lines below index the list and would reach past
  // its end if a deduction were lost.
  ASSERT_EQ(s.Deducao.Count(), 2);
  EXPECT_EQ(s.Deducao[0]->DeducaoPor, dpValor);
  EXPECT_EQ(s.Deducao[0]->TipoDeducao, tdMateriais);
  EXPECT_EQ(s.Deducao[0]->CpfCnpjReferencia, "52998224725");
  EXPECT_EQ(s.Deducao[0]->NumeroNFReferencia, "123");
  EXPECT_DOUBLE_EQ(s.Deducao[0]->ValorTotalReferencia, 200);
  EXPECT_DOUBLE_EQ(s.Deducao[0]->ValorDeduzir, 10.5);
  // The writer's "Despesas com Subempreitada" reads back as the same kind.
  EXPECT_EQ(s.Deducao[1]->DeducaoPor, dpPercentual);
  EXPECT_EQ(s.Deducao[1]->TipoDeducao, tdSubEmpreitada);
  EXPECT_DOUBLE_EQ(s.Deducao[1]->PercentualDeduzir, 5);
  // The first deduction takes 10.50, which leaves 11.53 for the second. That matches 5 percent of
  // the 230.50 of services, 11.525, rounded to cents.
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 22.03);

  ASSERT_EQ(s.ItemServico.Count(), 2);
  EXPECT_EQ(s.ItemServico[1]->Descricao, "Escova\r\nhidratacao");
  EXPECT_DOUBLE_EQ(s.ItemServico[1]->Quantidade, 2);
  EXPECT_DOUBLE_EQ(s.ItemServico[1]->ValorUnitario, 40.25);
  EXPECT_DOUBLE_EQ(s.ItemServico[1]->ValorTotal, 80.5);
  EXPECT_EQ(s.ItemServico[0]->Tributavel, snSim);
  EXPECT_EQ(s.ItemServico[1]->Tributavel, snNao);
  // The sum of the items: 150 for the first and 2 x 40.25 = 80.50 for the second.
  EXPECT_DOUBLE_EQ(v.ValorServicos, 230.5);
}

TEST_F(LerISSDSF, TakerMunicipalityFromTomCodes) {
  // Cidade is the whole element, or empty to leave it out. UFAntes is the state the invoice holds
  // before the reading, and the last three fields are what it must hold afterwards.
  struct Caso {
    const char* Cidade;
    const char* UFAntes;
    const char* Codigo;
    const char* Nome;
    const char* UF;
  };
  // Leading zeros do not matter: "0001219" finds the same city as "1219". In the "MA" case the
  // state does not match Teresina's own, PI, and is still left as it was.
  const std::vector<Caso> casos = {
      {"<CidadeTomador>7107</CidadeTomador>", "", "3550308", "Sao Paulo", "SP"},
      {"<CidadeTomador>0001219</CidadeTomador>", "", "2211001", "Teresina", "PI"},
      // A state already in the invoice stays.
      {"<CidadeTomador>1219</CidadeTomador>", "MA", "2211001", "Teresina", "MA"},
      // Abroad: the catalogue has no name, the document's stays.
      {"<CidadeTomador>0009999</CidadeTomador>", "", "9999999", "ESTADOS UNIDOS", ""},
      // Without the element the code stays; its name is looked up again.
      {"", "", "2211001", "Teresina", "PI"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Cidade);
    TNFSe n;
    // Each case starts with Teresina's code, so the cases with another city show that the element
    // overwrites it and the last one shows that a missing element does not clear it.
    n.Tomador.Endereco.CodigoMunicipio = "2211001";
    n.Tomador.Endereco.UF = c.UFAntes;
    // The description is the same foreign name in every case. Where the catalogue knows the city,
    // its name must therefore win over the one in the document.
    Ler(n, std::string("<RPS><SituacaoRPS>N</SituacaoRPS>") + c.Cidade +
               "<CidadeTomadorDescricao>ESTADOS UNIDOS</CidadeTomadorDescricao></RPS>");
    EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, c.Codigo);
    EXPECT_EQ(n.Tomador.Endereco.xMunicipio, c.Nome);
    EXPECT_EQ(n.Tomador.Endereco.UF, c.UF);
  }
}

// ---------------------------------------------------------------------------------------
// NFS-e

TEST_F(LerISSDSF, NfseOfTheServiceWithNumeroNFeAndCodigoVerificao) {
  TNFSe n;
  PartesNfse partes;
  partes.Grupos = kGrupos;
  EXPECT_EQ(Ler(n, Nfse(partes)), txmlNFSe);
  EXPECT_EQ(n.Numero, "1002");
  EXPECT_EQ(n.NumeroLote, "77");
  EXPECT_EQ(n.CodigoVerificacao, "a4ce97c1");
  // The issue date of the NFS-e is taken from "DataProcessamento", 6 March, and not from the issue
  // date of the RPS, 5 March.
  EXPECT_DOUBLE_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 6, 10, 11, 12));
  // The time 14:07:09 in the document is dropped here. The period on the next line follows this
  // date of the RPS, not the processing date.
  EXPECT_DOUBLE_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(n.Competencia, EncodeDate(2024, 3, 5));
  EXPECT_EQ(n.StatusRps, srNormal);
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao Exemplo Ltda");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "0370835");
  EXPECT_EQ(n.Prestador.Contato.Telefone, "8632214455");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "46");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "NF");
  // The identifier is the number of the RPS, 46, and not the number of the NFS-e, 1002.
  EXPECT_EQ(n.InfID.ID, "46");
  EXPECT_EQ(n.SeriePrestacao, "99");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente & Filhos Ltda");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.DocEstrangeiro, "P123");
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "Sao Paulo");
  EXPECT_EQ(n.Tomador.Endereco.UF, "SP");
  EXPECT_EQ(n.Tomador.Contato.Telefone, "1130304040");
  EXPECT_EQ(n.TipoRecolhimento, "A");
  EXPECT_EQ(n.Servico.CodigoCnae, "620150100");
  // "CodigoAtividade" is a single element in the document but fills both the CNAE code and the
  // municipal taxation code.
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "620150100");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "2211001");
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 10\r\nObrigado");
  // The doubly escaped ampersand of the address comes back once.
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/nota?n=1002&c=a4ce97c1");

  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);
  // The federal withholdings are added together: PIS 1.50 and COFINS 3.00, with INSS, IR and CSLL
  // at zero, give 4.50.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 4.5);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(n.Servico.ItemServico[0]->Descricao, "Corte\r\nlavagem");
  EXPECT_DOUBLE_EQ(v.ValorServicos, 514.35);
  // The older spelling of the kind.
  ASSERT_EQ(n.Servico.Deducao.Count(), 1);
  EXPECT_EQ(n.Servico.Deducao[0]->TipoDeducao, tdSubEmpreitada);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 5.56);
  // The ISS is 2.5 percent of the full 514.35, without taking off the deduction and without
  // rounding to cents. On the calculation base of 508.79 it would be 12.71975.
  EXPECT_NEAR(v.ValorIss, 12.85875, 1e-9);
  EXPECT_NEAR(v.BaseCalculo, 508.79, 1e-9);
  // The net value is 514.35 less 4.50 of federal withholdings and 5.56 of deductions, which is
  // 504.29. The ISS stays out of it because collection "A" means it is not withheld. The total on
  // the next line has nothing taken off.
  EXPECT_NEAR(v.ValorLiquidoNfse, 514.35 - 4.5 - 5.56, 1e-9);
  EXPECT_NEAR(v.ValorTotalNotaFiscal, 514.35, 1e-9);
}

TEST_F(LerISSDSF, RpsAndNfseReadSituationAndWithholdingByDifferentRules) {
  // Nfse chooses the document the two elements are placed in: the full note template, or a minimal
  // RPS. The same letters may then lead to different results.
  struct Caso {
    const char* Nome;
    bool Nfse;
    const char* Situacao;  // whole element, "" for none
    const char* Recolhimento;
    TStatusRPS Status;
    TnfseSituacaoTributaria Retido;
  };
  // In an RPS, anything but an exact "N" is cancelled and anything but "A" in either case is
  // withheld, so missing elements give cancelled and withheld. In an NFS-e it is the reverse: just
  // "C" cancels and just "R" withholds, in either case. "X" therefore reads as cancelled and
  // withheld in an RPS, but as normal for both in an NFS-e.
  const std::vector<Caso> casos = {
      {"RPS N/A", false, "<SituacaoRPS>N</SituacaoRPS>", "<TipoRecolhimento>A</TipoRecolhimento>", srNormal, stNormal},
      {"RPS without both", false, "", "", srCancelado, stRetencao},
      {"RPS X/X", false, "<SituacaoRPS>X</SituacaoRPS>", "<TipoRecolhimento>X</TipoRecolhimento>", srCancelado,
       stRetencao},
      {"RPS n/a: the withholding upper-cased, the situation exact", false, "<SituacaoRPS>n</SituacaoRPS>",
       "<TipoRecolhimento>a</TipoRecolhimento>", srCancelado, stNormal},
      {"NFS-e X/X", true, "<SituacaoRPS>X</SituacaoRPS>", "<TipoRecolhimento>X</TipoRecolhimento>", srNormal,
       stNormal},
      {"NFS-e C/R", true, "<SituacaoRPS>C</SituacaoRPS>", "<TipoRecolhimento>R</TipoRecolhimento>", srCancelado,
       stRetencao},
      {"NFS-e c/r", true, "<SituacaoRPS>c</SituacaoRPS>", "<TipoRecolhimento>r</TipoRecolhimento>", srCancelado,
       stRetencao},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    // Without "SituacaoRPS" an NFS-e keeps the situation the invoice had.
    n.StatusRps = srNormal;
    if (c.Nfse) {
      PartesNfse partes;
      partes.Situacao = c.Situacao;
      partes.Recolhimento = c.Recolhimento;
      EXPECT_EQ(Ler(n, Nfse(partes)), txmlNFSe);
    } else {
      EXPECT_EQ(Ler(n, std::string("<RPS><NumeroRPS>1</NumeroRPS>") + c.Situacao + c.Recolhimento + "</RPS>"),
                txmlRPS);
    }
    EXPECT_EQ(n.StatusRps, c.Status);
    EXPECT_EQ(n.Servico.Valores.IssRetido, c.Retido);
  }
  // Starts from cancelled because a reader that wrongly reset the field to normal would go
  // unnoticed with an invoice that was normal already.
  TNFSe cancelada;
  cancelada.StatusRps = srCancelado;
  PartesNfse semSituacao;
  semSituacao.Situacao = "";
  Ler(cancelada, Nfse(semSituacao));
  EXPECT_EQ(cancelada.StatusRps, srCancelado);
}

TEST_F(LerISSDSF, NfseWithoutItemsKeepsTheServicesValueAndDerivesTheAmounts) {
  struct Caso {
    const char* Recolhimento;
    double IssRetido;
    double Liquido;
  };
  // At 2.5 percent the ISS on 200 is 5. With "A" the net value is 200 - 4.50 = 195.50; with "R"
  // the withheld ISS comes off as well and leaves 190.50.
  const std::vector<Caso> casos = {{"A", 0, 200 - 4.5}, {"R", 5, 200 - 4.5 - 5}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Recolhimento);
    TNFSe n;
    // An item the invoice had before the reading. The note has no "Itens" group, so the list must
    // keep this one and not be emptied.
    auto& it = *n.Servico.ItemServico.New();
    it.Descricao = "do RPS";
    // Set on the invoice while the item above is given no amount, so the 200 found after the
    // reading cannot be a sum of items.
    n.Servico.Valores.ValorServicos = 200;
    PartesNfse partes;
    partes.Recolhimento = std::string("<TipoRecolhimento>") + c.Recolhimento + "</TipoRecolhimento>";
    Ler(n, Nfse(partes));
    const auto& v = n.Servico.Valores;
    EXPECT_EQ(n.Servico.ItemServico.Count(), 1);
    EXPECT_DOUBLE_EQ(v.ValorServicos, 200);
    EXPECT_DOUBLE_EQ(v.ValorIss, 5);
    EXPECT_DOUBLE_EQ(v.ValorIssRetido, c.IssRetido);
    EXPECT_DOUBLE_EQ(v.BaseCalculo, 200);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, c.Liquido);
    EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 200);
  }
}

TEST_F(LerISSDSF, NatureOfOperationAndFlagsDerivedFromTheNfse) {
  struct Caso {
    const char* Operacao;
    const char* Tributacao;
    const char* MunicipioPrestador;
    TnfseNaturezaOperacao Natureza;
    TnfseSimNao DeducaoMateriais;
    TnfseSimNao Simples;
    TnfseRegimeEspecialTributacao Regime;
  };
  // The service is rendered in Teresina (2211001); the invoice starts with nature 7.
  const std::vector<Caso> casos = {
      {"A", "T", "2211001", no1, snNao, snNao, retNenhum},
      {"B", "H", "2211001", no1, snSim, snSim, retNenhum},
      {"A", "T", "3550308", no2, snNao, snNao, retNenhum},
      {"C", "C", "2211001", no3, snNao, snNao, retNenhum},
      {"C", "F", "2211001", no4, snNao, snNao, retNenhum},
      {"C", "T", "2211001", no7, snNao, snNao, retNenhum},
      {"D", "K", "2211001", no5, snNao, snNao, retNenhum},
      {"J", "M", "2211001", no7, snNao, snNao, retMicroempresarioIndividual},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.Operacao) + c.Tributacao + " " + c.MunicipioPrestador);
    TNFSe n;
    // No row derives nature 7, so finding it after the reading means the earlier value was kept.
    n.NaturezaOperacao = no7;
    // Starts as yes so that the rows expecting no prove that the reader writes the flag and does
    // not merely leave it unset. Of these rows, just operation "B" ends with yes.
    n.DeducaoMateriais = snSim;
    // The template has no element for the provider's city, so the comparison with the city of
    // rendering needs it on the invoice before the reading.
    n.Prestador.Endereco.CodigoMunicipio = c.MunicipioPrestador;
    PartesNfse partes;
    partes.Operacao = c.Operacao;
    partes.Tributacao = c.Tributacao;
    Ler(n, Nfse(partes));
    EXPECT_EQ(n.NaturezaOperacao, c.Natureza);
    EXPECT_EQ(n.DeducaoMateriais, c.DeducaoMateriais);
    EXPECT_EQ(n.OptanteSimplesNacional, c.Simples);
    EXPECT_EQ(n.RegimeEspecialTributacao, c.Regime);
  }
}

TEST_F(LerISSDSF, CodesOutsideTheTablesTakeTheirFallback) {
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTipoDeducao("Despesas com Subempreitada"), tdSubEmpreitada);
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTipoDeducao("Despesas com Sub-empreitada"), tdSubEmpreitada);
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTipoDeducao("Deducao de Valor"), tdValor);
  // A kind that is not recognised becomes "none" instead of raising an error.
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTipoDeducao("Mapa de Const. Civil"), tdNenhum);
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTributavel("s"), snSim);
  EXPECT_EQ(TNFSeR_ISSDSF::StrToTributavel("X"), snNao);
  EXPECT_EQ(TNFSeR_ISSDSF::CodigoIBGE("9999"), "9999999");
  // Text that is not a number gives "-1", the value that the test over the real answers checks no
  // taker's city ends up with.
  EXPECT_EQ(TNFSeR_ISSDSF::CodigoIBGE("abc"), "-1");

  // Unknown operation, taxation and deduction codes read without raising.
  TNFSe n;
  PartesNfse partes;
  partes.Operacao = "Z";
  partes.Tributacao = "Z";
  partes.Grupos = "<Deducoes><Deducao><DeducaoPor>Outro</DeducaoPor><TipoDeducao>Outra</TipoDeducao>"
                  "<ValorDeduzir>1</ValorDeduzir></Deducao></Deducoes>";
  Ler(n, Nfse(partes));
  // The fallbacks are ordinary values, not special markers: an unknown operation becomes "without
  // deduction" and an unknown taxation becomes "exempt from ISS". After the reading they cannot be
  // told apart from notes that really carry those codes.
  EXPECT_EQ(n.Servico.Operacao, toSemDeducao);
  EXPECT_EQ(n.Servico.Tributacao, ttIsentaISS);
  // The deduction is still added to the list although neither of its codes is known; both fall
  // back to "none".
  ASSERT_EQ(n.Servico.Deducao.Count(), 1);
  EXPECT_EQ(n.Servico.Deducao[0]->DeducaoPor, dpNenhum);
  EXPECT_EQ(n.Servico.Deducao[0]->TipoDeducao, tdNenhum);
}

TEST_F(LerISSDSF, KindByElementsAndMissingText) {
  // A description that mentions the NFS-e number does not make an RPS an NFS-e.
  TNFSe rps;
  EXPECT_EQ(Ler(rps, "<RPS><NumeroRPS>5</NumeroRPS><SituacaoRPS>N</SituacaoRPS>"
                     "<DescricaoRPS>Ver &lt;NumeroNota&gt; e NumeroNFe</DescricaoRPS></RPS>"),
            txmlRPS);
  EXPECT_EQ(rps.IdentificacaoRps.Numero, "5");
  EXPECT_TRUE(rps.Numero.empty());
  TNFSe nfse;
  // The prefix on the root and on the number must not matter: the elements are recognised by their
  // local names.
  EXPECT_EQ(Ler(nfse, "<ns1:Nota xmlns:ns1=\"urn:x\"><ns1:NumeroNota>9</ns1:NumeroNota></ns1:Nota>"), txmlNFSe);
  EXPECT_EQ(nfse.Numero, "9");

  // The reader is set up by hand here so that LerXml can be called with its text left empty; it
  // must then raise with exactly this message.
  auto r = TNFSeRClass::Criar<TNFSeR_ISSDSF>(p);
  TNFSe n;
  r->NFSe = &n;
  r->Arquivo = "";
  EXPECT_EQ(MessageOf<Exception>([&] { r->LerXml(); }), "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// The real DSF answers

void ColetarNotas(const TVexaXmlNode& ANo, std::vector<const TVexaXmlNode*>& ALista) {
  // Takes just the "Nota" elements that hold a "NumeroNota" directly, so an element of the same
  // name without a number is passed over. The pointers lead into the caller's document, which must
  // outlive the list.
  if (ANo.LocalName() == "Nota" && Filho(&ANo, "NumeroNota")) ALista.push_back(&ANo);
  // Goes down into the children of a collected note too, so notes are found at any depth and
  // listed in document order.
  for (const TVexaXmlNode* f : ANo.Childrens()) ColetarNotas(*f, ALista);
}

// Adds up one value over the elements of a group straight from the XML, which gives the test a
// total to hold against the reader's own. A group without such elements gives zero.
double Soma(const TVexaXmlNode* AGrupo, const char* AElemento, const char* AValor) {
  double r = 0;
  for (const TVexaXmlNode* e : Filhos(AGrupo, AElemento)) r += LerDec(e, AValor);
  return r;
}

TEST_F(LerISSDSF, EveryNfseOfTheRealAnswers) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf");
  const auto pasta = SharedDir() / "samples/dsf_issdsf";
  int lidas = 0;
  for (const auto& arq : std::filesystem::recursive_directory_iterator(pasta)) {
    const std::string nome = LowerCase(arq.path().filename().string());
    // Keeps the answers and leaves out the other samples by file name. Both spellings are accepted
    // because some names may carry the letters swapped. The name is compared in lower case, but
    // the extension is not, so ".XML" would be skipped.
    if (arq.path().extension() != ".xml" || (nome.find("retorno") == std::string::npos &&
                                             nome.find("retonro") == std::string::npos))
      continue;
    // Declared inside the loop and before the list of notes, so the nodes stay valid for as long
    // as this file's notes are being read.
    TVexaXmlDocument doc;
    try {
      doc.LoadFromXml(ReadFile(arq.path()));
    } catch (const EVexaXmlException&) {
      continue;  // a few answers of the manuals are not in the encoding they declare
    }
    std::vector<const TVexaXmlNode*> notas;
    ColetarNotas(*doc.Root(), notas);
    for (const TVexaXmlNode* nota : notas) {
      SCOPED_TRACE(arq.path().string() + " #" + LerStr(nota, "NumeroNota"));
      TNFSe n;
      // Each note is passed to the reader as a document of its own, apart from the answer that
      // surrounds it, and into a new invoice so that nothing is kept from the note before.
      EXPECT_EQ(Ler(n, DocumentoRecebido(*nota)), txmlNFSe);
      ++lidas;
      EXPECT_EQ(n.Numero, LerStr(nota, "NumeroNota"));
      EXPECT_EQ(n.CodigoVerificacao, LerStr(nota, "CodigoVerificacao"));
      EXPECT_EQ(n.IdentificacaoRps.Numero, LerStr(nota, "NumeroRPS"));
      if (!LerStr(nota, "RazaoSocialPrestador").empty()) {
        EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, LerStr(nota, "InscricaoMunicipalPrestador"));
      }
      if (const std::string sit = LerStr(nota, "SituacaoRPS"); !sit.empty()) {
        EXPECT_EQ(n.StatusRps, sit == "C" ? srCancelado : srNormal);
      }
      if (const std::string cidade = LerStr(nota, "CidadeTomador"); !cidade.empty()) {
        EXPECT_NE(n.Tomador.Endereco.CodigoMunicipio, "-1") << cidade;
        EXPECT_FALSE(n.Tomador.Endereco.xMunicipio.empty()) << cidade;
      }
      const auto& v = n.Servico.Valores;
      const TVexaXmlNode* itens = Filho(nota, "Itens");
      EXPECT_EQ(n.Servico.ItemServico.Count(), static_cast<int>(Filhos(itens, "Item").size()));
      // The invoice starts empty, so a note without items must end with zero services as well.
      EXPECT_NEAR(v.ValorServicos, Soma(itens, "Item", "ValorTotal"), 1e-6);
      const TVexaXmlNode* deducoes = Filho(nota, "Deducoes");
      EXPECT_EQ(n.Servico.Deducao.Count(), static_cast<int>(Filhos(deducoes, "Deducao").size()));
      EXPECT_NEAR(v.ValorDeducoes, Soma(deducoes, "Deducao", "ValorDeduzir"), 1e-6);
      // The withholding and the derived amounts are checked just for notes that carry an activity
      // code; the others are held to the counts and sums above.
      if (!LerStr(nota, "CodigoAtividade").empty()) {
        EXPECT_EQ(v.IssRetido, LerStr(nota, "TipoRecolhimento") == "R" ? stRetencao : stNormal);
        EXPECT_NEAR(v.BaseCalculo, v.ValorServicos - v.ValorDeducoes, 1e-6);
        // As in the test with fixed values, the ISS is worked out on the full services, while the
        // base on the line above has the deductions taken off.
        EXPECT_NEAR(v.ValorIss, v.Aliquota / 100 * v.ValorServicos, 1e-6);
      }
    }
  }
  // Without a minimum the test would pass even if the name filter matched nothing or every file
  // failed to load, since the loops would then check no note at all.
  EXPECT_GE(lidas, 70);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
