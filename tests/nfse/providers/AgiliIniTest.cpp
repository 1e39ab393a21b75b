// The INI form of the Agili writer and reader: the RPS and NFS-e forms with their
// sections in order, written and read back to the same values and the same text, the
// fixed Brazilian value forms, line breaks kept on one line, and the reader's rules
// for the form's name and the item numbering.
#include <gtest/gtest.h>

#include "AgiliTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;

// Parses the text with the library's own INI class and gives the section names in file order, so a
// test can compare the whole list at once: a missing, extra or moved section fails.
std::vector<std::string> Secoes(const std::string& ini) {
  TMemIniFile f;
  f.SetText(ini);
  return f.ReadSections();
}

class IniAgili : public ::testing::Test, public teste::AgiliBase {
protected:
  std::string Ini(TNFSe& n) { return Writer(n)->GerarIni(); }
  // A false result is recorded without stopping the test, so the value checks after a failed read
  // still run and may report follow-on failures.
  void LerIni(TNFSe& n, const std::string& ini) { EXPECT_TRUE(Reader(n, ini)->LerIni()); }
};

TEST_F(IniAgili, RpsFormWrittenAndReadBack) {
  TNFSe n;
  teste::PreencherNacional(n);
  n.NfseSubstituida = "77";
  n.Intermediario.Identificacao.CpfCnpj = "44555666000199";
  n.Intermediario.RazaoSocial = "Intermediaria SA";
  n.ConstrucaoCivil.CodigoObra = "OBRA1";
  n.ConstrucaoCivil.Art = "ART9";
  n.Servico.Valores.valorOutrasRetencoes = 0.25;
  n.Servico.ItemServico.Items(1)->Descricao = "Manutencao\r\nmensal";
  n.Tomador.Endereco.Complemento = "Bloco A\nSala 2";
  const std::string ini = Ini(n);

  // Each item is followed at once by its partner section under the same three-digit number. In
  // this form the items close the document, after Valores; the NFS-e form puts them before
  // Servico.
  EXPECT_EQ(Secoes(ini),
            (std::vector<std::string>{"IdentificacaoNFSe", "Prestador", "IdentificacaoRps", "Tomador", "Intermediario",
                                      "ConstrucaoCivil", "Servico", "Valores", "Itens001", "DadosProssionalParceiro001",
                                      "Itens002", "DadosProssionalParceiro002"}));
  // The library's fixed profile, never the machine's locale; no value spans two lines.
  EXPECT_NE(ini.find("\r\nValorServicos=1500,5\r\n"), std::string::npos);
  // The line breaks on both sides pin the whole line: a longer value, or a key that merely ends in
  // DataEmissao, would not match.
  EXPECT_NE(ini.find("\r\nDataEmissao=10/03/2026 09:30:00\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nOutrasInformacoes=Pedido 77;Entrega no local\r\n"), std::string::npos);
  // This text was set with CR LF and Complemento below with a lone LF. Both breaks become a single
  // ';', so the reader cannot tell them apart, and the description comes back with CR LF.
  EXPECT_NE(ini.find("\r\nDescricao=Manutencao;mensal\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nComplemento=Bloco A;Sala 2\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nRegime=-6\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nTipo=-2\r\n"), std::string::npos);
  EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
  // Position 0 means the text starts here, and the match runs on to the next header, so it also
  // proves that the first section holds no other key.
  EXPECT_EQ(ini.find("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nNfseSubstituida=77\r\n[Prestador]"), 0u);

  TNFSe lida;
  LerIni(lida, ini);
  EXPECT_EQ(lida.tpXML, txmlRPS);
  EXPECT_EQ(lida.NfseSubstituida, "77");
  // Regime=-6 in the text has to map back to this value.
  EXPECT_EQ(lida.RegimeEspecialTributacao, retMicroempresarioEmpresaPP);
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "42");
  EXPECT_DOUBLE_EQ(lida.DataEmissao, n.DataEmissao);
  EXPECT_EQ(lida.OutrasInformacoes, "Pedido 77\r\nEntrega no local");
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 1500.5);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.valorOutrasRetencoes, 0.25);
  EXPECT_EQ(lida.Servico.Valores.IssRetido, stNormal);
  EXPECT_EQ(lida.Tomador.Endereco.CodigoPais, 1058);
  EXPECT_EQ(lida.Intermediario.RazaoSocial, "Intermediaria SA");
  EXPECT_EQ(lida.ConstrucaoCivil.Art, "ART9");
  // Fatal on purpose: the lines below dereference items 0 and 1.
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  const auto& i1 = *lida.Servico.ItemServico.Items(0);
  EXPECT_EQ(i1.CodServ, "0107");
  EXPECT_DOUBLE_EQ(i1.Quantidade, 2);
  EXPECT_EQ(i1.DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj, "987.654.321-00");
  EXPECT_DOUBLE_EQ(i1.DadosProfissionalParceiro.PercentualProfissionalParceiro, 30);
  EXPECT_EQ(lida.Servico.ItemServico.Items(1)->Descricao, "Manutencao\r\nmensal");
  // Writing the reread invoice again covers the keys not checked one by one: any written value
  // that the reader drops or alters changes this text.
  EXPECT_EQ(Ini(lida), ini);
}

TEST_F(IniAgili, NfseFormWrittenAndReadBack) {
  TNFSe n;
  teste::PreencherNacional(n);
  n.tpXML = txmlNFSe;
  n.Numero = "1234";
  n.CodigoVerificacao = "ABCD-1234";
  n.SituacaoNfse = snCancelado;
  n.MotivoCancelamento = "Duplicidade";
  n.OrgaoGerador.CodigoMunicipio = "5107602";
  n.OrgaoGerador.Uf = "MT";
  n.Prestador.RazaoSocial = "Salao Exemplo";
  n.Prestador.Endereco.Bairro = "São José";
  n.Prestador.Endereco.CodigoPais = 1058;
  n.Servico.CodigoMunicipio = "5107602";
  n.Servico.CodigoPais = 1058;
  n.Servico.Valores.IssRetido = stRetencao;
  // Not part of this form: not written, so not read.
  n.Intermediario.Identificacao.CpfCnpj = "44555666000199";
  const std::string ini = Ini(n);

  // Against the RPS form, the issuer's sections are added, Intermediario and ConstrucaoCivil are
  // gone, and Servico with Valores moves behind the items.
  EXPECT_EQ(Secoes(ini),
            (std::vector<std::string>{"IdentificacaoNFSe", "OrgaoGerador", "DadosPrestador", "Prestador",
                                      "IdentificacaoRps", "Tomador", "Itens001", "DadosProssionalParceiro001",
                                      "Itens002", "DadosProssionalParceiro002", "Servico", "Valores"}));
  TNFSe lida;
  LerIni(lida, ini);
  EXPECT_EQ(lida.tpXML, txmlNFSe);
  EXPECT_EQ(lida.Numero, "1234");
  EXPECT_EQ(lida.SituacaoNfse, snCancelado);
  EXPECT_EQ(lida.MotivoCancelamento, "Duplicidade");
  EXPECT_EQ(lida.OrgaoGerador.Uf, "MT");
  EXPECT_EQ(lida.Prestador.Endereco.Bairro, "São José");
  EXPECT_EQ(lida.Servico.CodigoPais, 1058);
  EXPECT_TRUE(lida.Intermediario.Identificacao.CpfCnpj.empty());
  const TValores& v = lida.Servico.Valores;
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 75);
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1500);
  EXPECT_EQ(Ini(lida), ini);
}

TEST_F(IniAgili, MirrorIsExportedInTheNfseFormWithoutTheNoteKeys) {
  TNFSe n;
  teste::PreencherNacional(n);
  n.tpXML = txmlEspelho;
  n.Numero = "1234";
  const std::string ini = Ini(n);
  // TipoXML is directly followed by the next header, so none of the note's own keys were written.
  // As the form says NFSE, a mirror read back from it would come out as txmlNFSe.
  EXPECT_EQ(ini.find("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\n[OrgaoGerador]"), 0u);
  EXPECT_EQ(ini.find("Numero=1234"), std::string::npos);
}

TEST_F(IniAgili, OnlyNfseInCapitalsReadsTheNfseForm) {
  // Starts with a line break because it is appended straight to the TipoXML value. Numero
  // therefore lands in [IdentificacaoNFSe], and both reads below differ in nothing but the case of
  // that value.
  const std::string corpo = "\r\nNumero=99\r\n[Valores]\r\nValorServicos=10.5\r\n";
  TNFSe a;
  LerIni(a, "[IdentificacaoNFSe]\r\nTipoXML=nfse" + corpo);
  EXPECT_EQ(a.tpXML, txmlRPS);
  EXPECT_TRUE(a.Numero.empty());
  // Amounts take '.' as well as ','.
  EXPECT_DOUBLE_EQ(a.Servico.Valores.ValorServicos, 10.5);
  TNFSe b;
  LerIni(b, "[IdentificacaoNFSe]\r\nTipoXML=NFSE" + corpo);
  EXPECT_EQ(b.tpXML, txmlNFSe);
  EXPECT_EQ(b.Numero, "99");
}

TEST_F(IniAgili, ItemsEndAtTheFirstMissingNumber) {
  const std::string ini =
      "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n"
      "[Itens001]\r\nDescricao=Um\r\nValorUnitario=1.500,25\r\n"
      "[DadosProssionalParceiro001]\r\nCpfCnpj=98765432100\r\nPercentualProfissionalParceiro=12.5\r\n"
      "[Itens003]\r\nDescricao=Tres\r\n";
  TNFSe n;
  LerIni(n, ini);
  // Itens002 is absent, so reading stops there and Itens003 is never reached, although it has a
  // description.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const auto& it = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(it.Descricao, "Um");
  // With a comma present the '.' separates thousands, 1.500,25 giving 1500.25; without one, as in
  // 12.5 below, it is the decimal point.
  EXPECT_DOUBLE_EQ(it.ValorUnitario, 1500.25);
  EXPECT_DOUBLE_EQ(it.DadosProfissionalParceiro.PercentualProfissionalParceiro, 12.5);

  // A description of "FIM" ends the list too.
  TNFSe m;
  // The first item already holds the end mark, so it is not added itself and Itens002 behind it is
  // not read.
  LerIni(m, "[Itens001]\r\nDescricao=FIM\r\n[Itens002]\r\nDescricao=Dois\r\n");
  EXPECT_EQ(m.Servico.ItemServico.Count(), 0);
}

TEST_F(IniAgili, MoreItemsThanTheNumberingHoldsAreRefused) {
  TNFSe n;
  teste::PreencherNacional(n);
  while (n.Servico.ItemServico.Count() < 1000) n.Servico.ItemServico.New()->Descricao = "x";
  // Three digits number items up to 999, and this invoice has 1000. The check asks that writing
  // raises, and leaves the wording of the message open.
  EXPECT_NE(MessageOf<EVexaNFSeException>([&] { Ini(n); }), "(no exception)");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
