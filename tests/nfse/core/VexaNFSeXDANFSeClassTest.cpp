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

class DANFSeBase : public ::testing::Test {
protected:
  TVexaNFSeX c;
  TVexaNFSeXDANFSeClass d;
  void SetUp() override { d.SetVexaNFSe(&c); }
  TNFSe& Nova() { return c.NotasFiscais().New()->NFSe(); }
};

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

TEST_F(DANFSeBase, TakerDataKeepsWhatAnInvoiceLeavesEmpty) {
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
  EXPECT_EQ(d.Tomador.Email, "a@exemplo.com.br");
  EXPECT_EQ(d.Tomador.Fone, "definido pelo usuário");
  d.SetDadosTomador(1);  // the second invoice has no e-mail: the first one's stays
  EXPECT_EQ(d.Tomador.Email, "a@exemplo.com.br");
  EXPECT_EQ(d.Tomador.InscricaoMunicipal, "IM-B");
  EXPECT_EQ(d.Tomador.InscricaoEstadual, "IE-A");
  EXPECT_EQ(d.Tomador.Endereco, "Rua A");
  EXPECT_EQ(d.Tomador.Complemento, "Apto A");
  EXPECT_EQ(d.Tomador.Fone, "1955556666");
  EXPECT_THROW(d.SetDadosTomador(2), EListError);
}

TEST_F(DANFSeBase, NoInvoiceOrNoComponentIsAClearError) {
  for (auto op : {+[](TVexaNFSeXDANFSeClass& x) { x.SetDadosPrestador(); },
                  +[](TVexaNFSeXDANFSeClass& x) { x.SetDadosTomador(0); }}) {
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(d); }), "Nenhuma NFS-e para imprimir.");
    TVexaNFSeXDANFSeClass solto;
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(solto); }), "Nenhuma NFS-e para imprimir.");
  }
}

TEST_F(DANFSeBase, PerDocumentFolderFollowsTheFileSettings) {
  testsupport::TempDir base;
  TVexaNFSeXDANFSeClass solto;
  EXPECT_EQ(solto.GetSeparadorPathPDF(base.str()), base.str());
  EXPECT_EQ(d.GetSeparadorPathPDF(base.str()), base.str());  // no invoice yet

  TArquivosConfNFSe& arq = c.Configuracoes().Arquivos();
  arq.SepararPorCNPJ = true;
  arq.SetSepararPorMes(true);
  arq.AdicionarLiteral = true;
  arq.EmissaoPathNFSe = true;
  TNFSe& n = Nova();
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "12.345.678/0001-99";
  n.DataEmissao = EncodeDate(2024, 3, 5);

  const std::string pasta = d.GetSeparadorPathPDF(base.str());
  EXPECT_EQ(PathWithDelim(pasta), base.str() + "/12345678000199/202403/NFSe/");
  EXPECT_TRUE(std::filesystem::is_directory(pasta));

  d.SetPathPDF(base.str());
  d.UsaSeparadorPathPDF = true;
  EXPECT_EQ(d.GetPathPDF(), base.str() + "/12345678000199/202403/NFSe/");
}

TEST_F(DANFSeBase, RefusedComponentKeepsTheOldLink) {
  TVexaNFSeXDANFSeClass outro;
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { d.SetVexaNFSe(&outro); }),
            "VexaDANFSeX.VexaNFSe deve ser do tipo TVexaNFSeX");
  EXPECT_EQ(d.VexaNFSe(), &c);
  EXPECT_EQ(c.DANFSE(), &d);
}

TEST_F(DANFSeBase, BasePrintOperationsNameThemselves) {
  TMemoryStream m;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.VisualizarDANFSe(); }), "VisualizarDANFSe");
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSe(); }), "ImprimirDANFSe");
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSePDF(); }), "ImprimirDANFSePDF");
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.ImprimirDANFSePDF(m); }), "ImprimirDANFSePDF");
}

TEST(DANFSeSettings, OwnDefaults) {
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
}  // namespace vexa
