// The DANFSe link class: provider and taker data, the per-document PDF folder, the
// link kept on a refused component and the base's print operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The component is declared before the print class, so it is destroyed after the object linked to
// it. Each test starts linked and with no invoices.
class DANFSeBase : public ::testing::Test {
protected:
  TVexaNFSeX c;
  TVexaNFSeXDANFSeClass d;
  void SetUp() override { d.SetVexaNFSe(&c); }
  // Appends an invoice on each call and returns a reference into the component's list. Tests keep
  // using earlier references after adding more, so the invoices must not move when the list grows.
  TNFSe& Nova() { return c.NotasFiscais().New()->NFSe(); }
};

// Issuer and invoice get different values wherever both are filled, so each expected text shows
// which source won. The choice is made field by field: the invoice has a street but no number, so
// the result combines "Av. Nota" with the issuer's "1".
TEST_F(DANFSeBase, ProviderDataComesFromTheFirstInvoiceElseFromTheIssuer) {
  TEmitenteConfNFSe& e = c.Configuracoes().Geral().Emitente();
  e.RazSocial = "Emitente Ltda";
  e.CNPJ = "11111111000111";
  e.InscMun = "IM-EMIT";
  TDadosEmitente& de = e.DadosEmitente();
  de.InscricaoEstadual = "IE-EMIT";
  de.NomeFantasia = "Fantasia Emit";
  de.Endereco = "Rua Emit";
  de.Numero = "1";
  de.Complemento = "Sala 1";
  de.Bairro = "Centro";
  de.CEP = "01001000";
  de.UF = "SP";
  de.Municipio = "São Paulo";
  de.CodigoMunicipio = "3550308";
  de.Telefone = "1133334444";
  de.Email = "emit@exemplo.com.br";

  TNFSe& n = Nova();
  n.Prestador.RazaoSocial = "Prestador SA";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "22222222000122";
  n.Prestador.Endereco.Endereco = "Av. Nota";
  n.Prestador.Endereco.xMunicipio = "Campinas";
  n.Prestador.Contato.Email = "nota@exemplo.com.br";
  Nova().Prestador.RazaoSocial = "Segunda";  // only the first invoice counts
  d.Prestador().Logo = "logo.png";

  d.SetDadosPrestador();
  const TPrestadorConfig& p = d.Prestador();
  // Holds references to the filled fields instead of copies, so a failing comparison reads the
  // print class's own data. The table is built after SetDadosPrestador and lives only as long as
  // that object.
  struct Campo {
    const std::string& valor;
    const char* esperado;
  } campos[] = {
      {p.RazaoSocial, "Prestador SA"},   {p.CNPJ, "22222222000122"},      {p.InscricaoMunicipal, "IM-EMIT"},
      {p.InscricaoEstadual, "IE-EMIT"},  {p.NomeFantasia, "Fantasia Emit"}, {p.Endereco, "Av. Nota"},
      {p.Numero, "1"},                   {p.Complemento, "Sala 1"},       {p.Bairro, "Centro"},
      {p.CEP, "01001000"},               {p.UF, "SP"},                    {p.Municipio, "Campinas"},
      {p.CodigoMunicipio, "3550308"},    {p.Fone, "1133334444"},          {p.EMail, "nota@exemplo.com.br"},
      {p.Logo, "logo.png"},  // a setting, never filled here
  };
  for (const Campo& f : campos) EXPECT_EQ(f.valor, f.esperado);
}

// The taker data printed for an invoice are its own, and the user's settings where it
// has none: never those of an invoice printed before.
TEST_F(DANFSeBase, TakerDataAreTheInvoicesOwnElseTheUsersSettings) {
  // The only user setting in this test. It should appear for the first invoice, which has no
  // phone, and give way to the second invoice's 1955556666.
  d.Tomador.Fone = "definido pelo usuário";
  TNFSe& a = Nova();
  a.Tomador.Contato.Email = "a@exemplo.com.br";
  a.Tomador.IdentificacaoTomador.InscricaoMunicipal = "IM-A";
  a.Tomador.Endereco.Endereco = "Rua A";
  a.Tomador.Endereco.Complemento = "Apto A";
  a.Tomador.IdentificacaoTomador.InscricaoEstadual = "IE-A";
  TNFSe& b = Nova();
  b.Tomador.IdentificacaoTomador.InscricaoMunicipal = "IM-B";
  b.Tomador.Contato.Telefone = "1955556666";

  d.SetDadosTomador(a);
  // Taken once and read again after the second call, so TomadorImpresso must keep returning the
  // same object with its contents replaced.
  const TTomadorConfig& t = d.TomadorImpresso();
  EXPECT_EQ(t.Email, "a@exemplo.com.br");
  EXPECT_EQ(t.InscricaoMunicipal, "IM-A");
  EXPECT_EQ(t.InscricaoEstadual, "IE-A");
  EXPECT_EQ(t.Endereco, "Rua A");
  EXPECT_EQ(t.Complemento, "Apto A");
  EXPECT_EQ(t.Fone, "definido pelo usuário");
  // The index counts from 0, so 1 is the second invoice. Each value it lacks must fall back to the
  // setting, not to what the first invoice left behind.
  d.SetDadosTomador(1);  // the second invoice has no e-mail: none is printed
  EXPECT_EQ(t.Email, "");
  EXPECT_EQ(t.InscricaoMunicipal, "IM-B");
  EXPECT_EQ(t.InscricaoEstadual, "");
  EXPECT_EQ(t.Endereco, "");
  EXPECT_EQ(t.Complemento, "");
  EXPECT_EQ(t.Fone, "1955556666");
  // The user's settings stay as the user gave them.
  EXPECT_EQ(d.Tomador.Fone, "definido pelo usuário");
  EXPECT_EQ(d.Tomador.Email, "");
  EXPECT_EQ(d.Tomador.InscricaoMunicipal, "");
  // With two invoices present, index 2 is out of range and gives a list error, which differs from
  // the message used when there are no invoices.
  EXPECT_THROW(d.SetDadosTomador(2), EListError);
}

// The provider's data of a given invoice: its own values, the issuer's where it has
// none; nothing of another invoice.
TEST_F(DANFSeBase, ProviderDataOfAGivenInvoice) {
  c.Configuracoes().Geral().Emitente().RazSocial = "Emitente Ltda";
  c.Configuracoes().Geral().Emitente().DadosEmitente().Email = "emit@exemplo.com.br";
  TNFSe& a = Nova();
  a.Prestador.RazaoSocial = "Prestador A";
  a.Prestador.Contato.Email = "a@exemplo.com.br";
  a.Prestador.Endereco.Complemento = "Sala A";
  TNFSe& b = Nova();
  b.Prestador.RazaoSocial = "Prestador B";

  d.SetDadosPrestador(a);
  EXPECT_EQ(d.Prestador().RazaoSocial, "Prestador A");
  d.SetDadosPrestador(b);
  EXPECT_EQ(d.Prestador().RazaoSocial, "Prestador B");
  EXPECT_EQ(d.Prestador().EMail, "emit@exemplo.com.br");
  // Neither this invoice nor the issuer has a complement, so the field ends up empty and "Sala A"
  // is gone.
  EXPECT_EQ(d.Prestador().Complemento, "");

  // Without a linked component: the invoice's values alone.
  TVexaNFSeXDANFSeClass solto;
  solto.SetDadosPrestador(b);
  EXPECT_EQ(solto.Prestador().RazaoSocial, "Prestador B");
  EXPECT_EQ(solto.Prestador().EMail, "");
}

TEST_F(DANFSeBase, NoInvoiceOrNoComponentIsAClearError) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one list.
  for (auto op : {+[](TVexaNFSeXDANFSeClass& x) { x.SetDadosPrestador(); },
                  +[](TVexaNFSeXDANFSeClass& x) { x.SetDadosTomador(0); }}) {
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(d); }), "Nenhuma NFS-e para imprimir.");
    // An object with no component gives the same message as a linked one with no invoices, so
    // callers need to handle only one case.
    TVexaNFSeXDANFSeClass solto;
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(solto); }), "Nenhuma NFS-e para imprimir.");
  }
}

TEST_F(DANFSeBase, PerDocumentFolderFollowsTheFileSettings) {
  testsupport::TempDir base;
  TVexaNFSeXDANFSeClass solto;
  // Without a component there are no file settings to follow, so the base folder comes back
  // unchanged.
  EXPECT_EQ(solto.GetSeparadorPathPDF(base.str()), base.str());
  EXPECT_EQ(d.GetSeparadorPathPDF(base.str()), base.str());  // no invoice yet

  TArquivosConfNFSe& arq = c.Configuracoes().Arquivos();
  // The settings add one level each, in a fixed order: the tax number reduced to its digits, year
  // and month, then the literal. 12.345.678/0001-99 issued on 5 March 2024 gives
  // 12345678000199/202403/NFSe.
  arq.SepararPorCNPJ = true;
  arq.SetSepararPorMes(true);
  arq.AdicionarLiteral = true;
  arq.EmissaoPathNFSe = true;
  TNFSe& n = Nova();
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "12.345.678/0001-99";
  n.DataEmissao = EncodeDate(2024, 3, 5);

  const std::string pasta = d.GetSeparadorPathPDF(base.str());
  // The delimiter is added before comparing, so the test does not depend on whether the returned
  // path ends with one.
  EXPECT_EQ(PathWithDelim(pasta), base.str() + "/12345678000199/202403/NFSe/");
  EXPECT_TRUE(std::filesystem::is_directory(pasta));

  d.SetPathPDF(base.str());
  // Turns the same separation on for the PDF path itself; GetPathPDF then extends the folder set
  // above and returns it with a closing delimiter.
  d.UsaSeparadorPathPDF = true;
  EXPECT_EQ(d.GetPathPDF(), base.str() + "/12345678000199/202403/NFSe/");
}

TEST_F(DANFSeBase, RefusedComponentKeepsTheOldLink) {
  TVexaNFSeXDANFSeClass outro;
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { d.SetVexaNFSe(&outro); }),
            "VexaDANFSeX.VexaNFSe deve ser do tipo TVexaNFSeX");
  // Both ends are checked: the refused assignment must neither clear this side nor detach the
  // component's DANFSE.
  EXPECT_EQ(d.VexaNFSe(), &c);
  EXPECT_EQ(c.DANFSE(), &d);
}

// The base class draws nothing and raises an exception whose whole message is the operation's
// name, so a concrete printer has to override these calls.
TEST_F(DANFSeBase, BasePrintOperationsNameThemselves) {
  TMemoryStream m;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.VisualizarDANFSe(); }), "VisualizarDANFSe");
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSe(); }), "ImprimirDANFSe");
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSePDF(); }), "ImprimirDANFSePDF");
  // The stream overload reports the same name as the one without arguments, so the message does
  // not tell them apart.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSePDF(m); }), "ImprimirDANFSePDF");
}

TEST(DANFSeSettings, OwnDefaults) {
  // Not linked to a component, so these values come from construction alone.
  TVexaNFSeXDANFSeClass d;
  EXPECT_EQ(d.Provedor, proNenhum);
  EXPECT_EQ(d.Producao, snSim);
  EXPECT_EQ(d.TamanhoFonte, 6);
  EXPECT_TRUE(d.FormatarNumeroDocumentoNFSe);
  EXPECT_FALSE(d.Cancelada);
  EXPECT_FALSE(d.ImprimeCanhoto);
  EXPECT_FALSE(d.DataCompetenciaCompleta);
  EXPECT_EQ(d.VexaNFSe(), nullptr);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
