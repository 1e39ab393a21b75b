// The SmarAPD reader: RPS written, read and written again over a table of invoices;
// the NFS-e of a lot answer with its letterhead lines, items and totals; the kind
// test and the errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SmarAPDTestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Checks the SmarAPD reader in two directions. Documents made by the writer are read into a new
// invoice and written again, where equal text shows that the reader recovered what the writer
// needs; lot answers wrapped by Nfse are read and compared field by field, including values the
// reader splits out of letterhead lines or derives from the items. Ler returns the kind it
// recognised and fills the invoice it is given, so an invoice that already holds data shows what a
// reading replaces and what it leaves alone.
class LerSmarAPD : public ::testing::Test, public teste::SmarAPDBase {};

// One NFS-e as the lot answer carries it, with the NOTA_FISCAL children given.
std::string Nfse(const std::string& NotaFiscal, bool ComNfdok = true) {
  const std::string dados = "<NewDataSet><NOTA_FISCAL>" + NotaFiscal + "</NOTA_FISCAL></NewDataSet>";
  return "<tbnfd>" + (ComNfdok ? "<nfdok numeronfd=\"321\">" + dados + "</nfdok>" : dados) + "</tbnfd>";
}

// The values are chosen to tell sources apart: the note's rate is 5,000 while its items say 2,00,
// the items add up to 100 + 50, and the federal amounts 1 to 5 add up to 15.
// CancelledAndWithheldNfse edits this text by exact match, so the fragments it replaces must keep
// their spelling.
const std::string kNotaCompleta =
    "<NumeroNota>321</NumeroNota><ChaveValidacao>AB12CD</ChaveValidacao>"
    "<DataEmissao>2024-03-15T10:31:00</DataEmissao><NaturezaOperacao>1</NaturezaOperacao>"
    "<Observacao>Pedido 10;Entrega</Observacao><SituacaoNf>Normal</SituacaoNf><NumeroRps>12</NumeroRps>"
    "<TimbreContribuinteLinha1>Salao Bela Ltda</TimbreContribuinteLinha1>"
    "<TimbreContribuinteLinha2>Rua A, 10 - Centro</TimbreContribuinteLinha2>"
    "<TimbreContribuinteLinha3>CEP 29160000 - Serra - ES</TimbreContribuinteLinha3>"
    "<TimbreContribuinteLinha4>Inscricao Municipal: 12345 CPF/CNPJ: 11.222.333/0001-81</TimbreContribuinteLinha4>"
    "<TelefoneTomador>2733330000</TelefoneTomador>"
    "<ClienteNomeRazaoSocial>Cliente Ltda</ClienteNomeRazaoSocial>"
    "<ClienteInscricaoMunicipal>778899</ClienteInscricaoMunicipal><ClienteCNPJCPF>44555666000199</ClienteCNPJCPF>"
    "<ClienteEndereco>Rua das Flores</ClienteEndereco><ClienteNumeroLogradouro>100</ClienteNumeroLogradouro>"
    "<ClienteBairro>Jardim</ClienteBairro><ClienteCidade>Serra</ClienteCidade><ClienteUF>ES</ClienteUF>"
    "<ClienteCEP>29160000</ClienteCEP><ClienteEmail>c@cliente.com.br</ClienteEmail>"
    "<ClienteFone>2799990000</ClienteFone>"
    "<CodigoAtividade>0601</CodigoAtividade><Aliquota>5,000</Aliquota><ImpostoRetido>false</ImpostoRetido>"
    "<ISSQNCliente>3,00</ISSQNCliente><Pis>1,00</Pis><Cofins>2,00</Cofins><Inss>3,00</Inss><Irrf>4,00</Irrf>"
    "<Csll>5,00</Csll>"
    "<ITENS><Quantidade>1,00</Quantidade><CodigoAtividade>0601</CodigoAtividade><Servico>Corte;Lavagem</Servico>"
    "<ValorUnitario>100,00</ValorUnitario><ValorTotal>100,00</ValorTotal><Aliquota>2,00</Aliquota>"
    "<ImpostoRetido>false</ImpostoRetido></ITENS>"
    "<ITENS><Quantidade>2,00</Quantidade><CodigoAtividade>0601</CodigoAtividade><Servico>Escova</Servico>"
    "<ValorUnitario>25,00</ValorUnitario><ValorTotal>50,00</ValorTotal><Aliquota>2,00</Aliquota>"
    "<ImpostoRetido>false</ImpostoRetido></ITENS>";

// The second text is compared with the first, not the two invoices: values the document does not
// distinguish may come back different without failing.
TEST_F(LerSmarAPD, RpsWrittenReadAndWrittenAgainIsTheSame) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
  };
  const std::vector<Caso> casos = {
      {"complete, no NFS-e number", [](TNFSe&) {}},
      {"NFS-e number 15", [](TNFSe& n) { n.Numero = "15"; }},
      {"taker abroad with a CPF",
       [](TNFSe& n) {
         // The writer marks this taker as "O" instead of "F", so the reader has to recover the
         // foreign municipality from that mark for the second document to match.
         n.Tomador.Endereco.CodigoMunicipio = "9999999";
         n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
       }},
      {"nature 400", [](TNFSe& n) { n.NaturezaOperacao = no400; }},
      {"ISS not withheld, taxed elsewhere",
       [](TNFSe& n) {
         // Substitution is written as "false", the same as a normal situation, so this case can
         // demand equal text but not the same enum value.
         n.Servico.Valores.IssRetido = stSubstituicao;
         n.TipoTributacaoRPS = ttTribforaMun;
       }},
      {"no instalments, no services, no reference month",
       [](TNFSe& n) {
         n.CondicaoPagamento.Parcelas.Clear();
         // An empty service list still leaves an empty tbservico to read, whereas without
         // instalments tbfatura is missing altogether.
         n.Servico.ItemServico.Clear();
         n.Competencia = 0;
       }},
      {"accents, ampersand and line breaks in texts",
       [](TNFSe& n) {
         // The ampersand has to be unescaped on reading and escaped again on writing, once each;
         // an extra round would change the text.
         n.Tomador.RazaoSocial = "Ação & Beleza Cia";
         n.Servico.ItemServico[0]->Descricao = "Corte\r\nlavagem";
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe original;
    teste::PreencherRpsSmarAPD(original);
    k.mudar(original);
    const std::string primeiro = Gerar(original);
    TNFSe lida;
    EXPECT_EQ(Ler(lida, primeiro), txmlRPS);
    EXPECT_EQ(lida.tpXML, txmlRPS);
    EXPECT_EQ(Gerar(lida), primeiro);
  }
}

// Gives writer and reader the same fixed instant, so a value taken from the clock cannot make the
// two INI texts differ.
class TRelogioFixo : public platform::IVexaClock {
public:
  TDateTime Now() override { return EncodeDateTime(2024, 3, 20, 8, 0, 0); }
};

TEST_F(LerSmarAPD, IniFormWrittenReadAndWrittenAgainIsTheSame) {
  TRelogioFixo relogio;
  // Each call creates its own writer, so the second text owes nothing to state left by the first.
  // The clock is captured by reference and outlives the writers.
  auto ini = [&](TNFSe& n) {
    auto w = TNFSeWClass::Criar<TNFSeW_SmarAPD>(p);
    w->NFSe = &n;
    w->Relogio = &relogio;
    return w->GerarIni();
  };
  TNFSe original;
  teste::PreencherRpsSmarAPD(original);
  const std::string primeiro = ini(original);
  TNFSe lida;
  auto r = TNFSeRClass::Criar<TNFSeR_SmarAPD>(p);
  r->NFSe = &lida;
  r->Relogio = &relogio;
  r->Arquivo = primeiro;
  // A failed reading stops the test here, since comparing a half-filled invoice would only hide
  // the cause.
  ASSERT_TRUE(r->LerIni());
  EXPECT_EQ(ini(lida), primeiro);
  // And the document of the invoice read from its INI form is the original's.
  EXPECT_EQ(Gerar(lida), Gerar(original));
}

TEST_F(LerSmarAPD, RpsFieldsReadBack) {
  TNFSe original;
  teste::PreencherRpsSmarAPD(original);
  // The foreign code goes in before writing, so the check below covers its way through the
  // document and back.
  original.Tomador.Endereco.CodigoMunicipio = "9999999";
  TNFSe n;
  Ler(n, Gerar(original));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "12");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "U");
  // The RPS date and the invoice date come from different elements, dataemissaort and dataemissao,
  // and must not be swapped.
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 14));
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 15));
  // The document carries just month and year, "032024", so the reader settles on the first day of
  // that month.
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "9999999");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente & Filhos Ltda");
  // In the document ';' stands for a line break; reading turns it into CR LF.
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 10\r\nEntrega na loja");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->Quantidade, 2.5);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->ValorUnitario, 27.5);
  // A written service has no total element, so the reader computes it: 2.5 × 27.5 = 68.75.
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->ValorTotal, 68.75);
  ASSERT_EQ(n.CondicaoPagamento.Parcelas.Count(), 2);
  EXPECT_DOUBLE_EQ(n.CondicaoPagamento.Parcelas[1]->Valor, 38.75);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 1234.5);
  EXPECT_EQ(n.Transportadora.xCpfCnpjTrans, "99888777000166");

  // A domestic taker reads municipality "0"; the nature code through the code table;
  // reading an RPS replaces the lists it holds.
  TNFSe outro;
  teste::PreencherRpsSmarAPD(outro);
  outro.NaturezaOperacao = no50;
  // The invoice read before is used again on purpose: counts of 2 below, and not 4, show that its
  // lists were replaced.
  Ler(n, Gerar(outro));
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "0");
  EXPECT_EQ(n.NaturezaOperacao, no50);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(n.CondicaoPagamento.Parcelas.Count(), 2);
}

TEST_F(LerSmarAPD, NfseOfALotAnswer) {
  TNFSe n;
  EXPECT_EQ(Ler(n, Nfse(kNotaCompleta)), txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.CodigoVerificacao, "AB12CD");
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "12");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  // For an NFS-e the identifier is the invoice number, unlike the RPS, where number and series
  // form it.
  EXPECT_EQ(n.InfID.ID, "321");
  // The note has a single date and time, which fills the four date fields checked next.
  const TDateTime emissao = EncodeDateTime(2024, 3, 15, 10, 31, 0);
  EXPECT_EQ(n.DataEmissaoRps, emissao);
  EXPECT_EQ(n.DataEmissao, emissao);
  EXPECT_EQ(n.Competencia, emissao);
  EXPECT_EQ(n.dhRecebimento, emissao);
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 10\r\nEntrega");

  const auto& p = n.Prestador;
  EXPECT_EQ(p.RazaoSocial, "Salao Bela Ltda");
  // Street, number and district come from one letterhead line, "Rua A, 10 - Centro", cut at the
  // comma and the hyphen.
  EXPECT_EQ(p.Endereco.Endereco, "Rua A");
  EXPECT_EQ(p.Endereco.Numero, "10");
  EXPECT_EQ(p.Endereco.Bairro, "Centro");
  EXPECT_EQ(p.Endereco.xMunicipio, "Serra");
  EXPECT_EQ(p.Endereco.UF, "ES");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  // Taken from the letterhead with its punctuation; the taker's number below has an element of its
  // own and arrives as digits.
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11.222.333/0001-81");
  // The issuer's phone comes from the TelefoneTomador element in spite of its name; the taker's
  // comes from ClienteFone.
  EXPECT_EQ(p.Contato.Telefone, "2733330000");

  const auto& t = n.Tomador;
  EXPECT_EQ(t.RazaoSocial, "Cliente Ltda");
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "44555666000199");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "778899");
  EXPECT_EQ(t.Endereco.Bairro, "Jardim");
  // The answer names the taker's city but gives no code, so the code reads "0".
  EXPECT_EQ(t.Endereco.CodigoMunicipio, "0");
  EXPECT_EQ(t.Contato.Telefone, "2799990000");

  const auto& s = n.Servico;
  EXPECT_EQ(s.CodigoCnae, "0601");
  EXPECT_EQ(s.CodigoTributacaoMunicipio, "0601");
  ASSERT_EQ(s.ItemServico.Count(), 2);
  EXPECT_EQ(s.ItemServico[0]->Descricao, "Corte\r\nLavagem");
  EXPECT_EQ(s.ItemServico[0]->Tributavel, snSim);
  EXPECT_EQ(s.ItemServico[1]->ItemListaServico, "0601");
  EXPECT_DOUBLE_EQ(s.ItemServico[1]->ValorTotal, 50);
  // The item descriptions are joined with CR LF after their own ';' has become a line break, which
  // gives three lines from two items.
  EXPECT_EQ(s.Discriminacao, "Corte\r\nLavagem\r\nEscova");

  // Totals derived from the items: the items' rate replaces the note's 5,000.
  const auto& v = s.Valores;
  // The sum of the item totals, 100 + 50.
  EXPECT_DOUBLE_EQ(v.ValorServicos, 150);
  EXPECT_DOUBLE_EQ(v.Aliquota, 2);
  // 2 percent of 150 is 3, the same amount the note gives in ISSQNCliente.
  EXPECT_DOUBLE_EQ(v.ValorIss, 3);
  EXPECT_EQ(v.IssRetido, stNormal);
  // PIS, COFINS, INSS, IRRF and CSLL add up as 1 + 2 + 3 + 4 + 5 = 15.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  // The base is the services less the deductions (none here), not the net amount.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 135);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 150);
  // The total stays at 150: the federal withholdings reduce the net amount, 150 - 15 = 135, but
  // not this one.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 150);
}

TEST_F(LerSmarAPD, CancelledAndWithheldNfse) {
  std::string nota = kNotaCompleta;
  nota = StringReplace(nota, "<SituacaoNf>Normal</SituacaoNf>", "<SituacaoNf>Cancelada</SituacaoNf>", rfReplaceAll);
  // The closing ITENS tag in the pattern limits the change to the items. The note's own
  // ImpostoRetido stays "false", so the withholding expected below has to come from the items.
  nota = StringReplace(nota, "<ImpostoRetido>false</ImpostoRetido></ITENS>",
                       "<ImpostoRetido>true</ImpostoRetido></ITENS>", rfReplaceAll);
  TNFSe n;
  Ler(n, Nfse(nota));
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  // The note has no separate cancellation date, so its issue date and time are used.
  EXPECT_EQ(n.NfseCancelamento.DataHora, EncodeDateTime(2024, 3, 15, 10, 31, 0));
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 3);
  // Withheld ISS now reduces the net amount too: 150 - 15 - 3 = 132.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 132);
}

TEST_F(LerSmarAPD, LetterheadLines) {
  struct Caso {
    const char* linha2;
    const char* linha3;
    const char* linha4;
    const char* rua;
    const char* numero;
    const char* bairro;
    const char* municipio;
    const char* uf;
    const char* im;
    const char* cnpj;
  };
  const Caso casos[] = {
      {"Rua A, 10 - Centro", "CEP - Serra - ES", "Inscricao Municipal: 12345 CPF/CNPJ: 111", "Rua A", "10", "Centro",
       "Serra", "ES", "12345", "111"},
      // No comma: no street; the number runs to the hyphen.
      {"Rua A 10 - Centro", "X-Vitoria-ES", "", "", "Rua A 10", "Centro", "Vitoria", "ES", "", ""},
      // "CPF/CNPJ:" at position 40: the 17 characters from position 22. A line 3
      // without hyphen is taken whole as the state.
      {"Av. B,  200  -  Jardim  ", "x", "Inscricao Municipal: 1234567890ABCDEFG CPF/CNPJ: 99", "Av. B", "200", "Jardim",
       "", "x", "1234567890ABCDEFG", "99"},
      // Without "CPF/CNPJ:" neither registration is read.
      {"", "", "Inscricao Municipal: 12345", "", "", "", "", "", "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.linha2);
    TNFSe n;
    // The note consists of these three lines alone, so the issuer's fields can have no other
    // source.
    Ler(n, Nfse(std::string("<TimbreContribuinteLinha2>") + k.linha2 + "</TimbreContribuinteLinha2>" +
                "<TimbreContribuinteLinha3>" + k.linha3 + "</TimbreContribuinteLinha3>" + "<TimbreContribuinteLinha4>" +
                k.linha4 + "</TimbreContribuinteLinha4>"));
    const auto& p = n.Prestador;
    EXPECT_EQ(p.Endereco.Endereco, k.rua);
    EXPECT_EQ(p.Endereco.Numero, k.numero);
    EXPECT_EQ(p.Endereco.Bairro, k.bairro);
    EXPECT_EQ(p.Endereco.xMunicipio, k.municipio);
    EXPECT_EQ(p.Endereco.UF, k.uf);
    EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, k.im);
    EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, k.cnpj);
  }
}

TEST_F(LerSmarAPD, KindAndDataNode) {
  // "nfdok" anywhere makes the text an NFS-e, even inside a comment; NewDataSet may
  // stand right under the root.
  TNFSe a;
  EXPECT_EQ(Ler(a,
                "<tbnfd><!-- nfdok --><NewDataSet><NOTA_FISCAL><NumeroNota>5</NumeroNota></NOTA_FISCAL>"
                "</NewDataSet></tbnfd>"),
            txmlNFSe);
  // The number arrives although there is no nfdok element, so the data node was found directly
  // under the root.
  EXPECT_EQ(a.Numero, "5");
  // An NFS-e without NOTA_FISCAL changes only its situation.
  TNFSe b;
  // Values set beforehand show the difference: the number must survive the reading, the cancelled
  // situation must not.
  b.Numero = "9";
  b.SituacaoNfse = snCancelado;
  EXPECT_EQ(Ler(b, "<tbnfd><nfdok/></tbnfd>"), txmlNFSe);
  EXPECT_EQ(b.Numero, "9");
  EXPECT_EQ(b.SituacaoNfse, snNormal);
}

TEST_F(LerSmarAPD, Errors) {
  auto r = TNFSeRClass::Criar<TNFSeR_SmarAPD>(p);
  TNFSe n;
  r->NFSe = &n;
  try {
    // No text has been assigned yet, so the reader has to refuse before any parsing.
    r->LerXml();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message is compared as well as the exception, which is why this uses a catch block and
    // not EXPECT_THROW.
    EXPECT_STREQ(e.what(), "Arquivo xml não carregado.");
  }
  // The name element is never closed, so the text is not well-formed XML.
  r->Arquivo = "<nfd><razaotomador>x</nfd>";
  // Any exception will do here; the test does not tie itself to the type raised for a parsing
  // error.
  EXPECT_ANY_THROW(r->LerXml());
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
