/*
 * Exercises the settings objects that configure a provider, without building one. Text enters as a
 * parameter string or as a section of an ini file or catalogue; loaders copy it into the objects,
 * and the tests read it back by name or through tables of member pointers. Production and
 * homologation are loaded by separate calls into separate sets, so each call here fills just one
 * side. Several tests also pin the state right after construction, before a loader has run.
 */
#include "VexaNFSeXParametros.hpp"

#include <gtest/gtest.h>

#include <set>

#include "VexaIniFile.hpp"
#include "VexaNFSeXCatalogo.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

// A bar separates the pairs and a colon separates name from value, so "A:1|B:2" becomes the lines
// "A=1" and "B=2". Names are compared without regard to case or surrounding blanks.
TEST(NFSeXConfigParams, PairsBecomeNameValueLines) {
  TVexaNFSeXConfigParams p;
  p.SetAsString("NomeTagAtividadeEconomica:ItemLei116AtividadeEconomica|NaoGerarTag:ItemLei116,CodigoCnae");
  EXPECT_EQ(p.Linhas(), (std::vector<std::string>{"NomeTagAtividadeEconomica=ItemLei116AtividadeEconomica",
                                                  "NaoGerarTag=ItemLei116,CodigoCnae"}));
  // The value is treated as a comma-separated list and compared without case: "codigocnae" is
  // found in "ItemLei116,CodigoCnae". An empty text matches nothing.
  EXPECT_TRUE(p.ParamTemValor("NaoGerarTag", "codigocnae"));
  EXPECT_TRUE(p.ParamTemValor("naogerartag", "ItemLei116"));
  EXPECT_FALSE(p.ParamTemValor("NaoGerarTag", "Aliquota"));
  EXPECT_FALSE(p.ParamTemValor("NaoGerarTag", ""));
  EXPECT_FALSE(p.ParamTemValor("Outro", "x"));
  EXPECT_TRUE(p.TemParametro("nomeTagAtividadeEconomica"));
  EXPECT_TRUE(p.TemParametro("  NaoGerarTag "));
  // ItemLei116 occurs only inside values, and the name lookup does not search those.
  EXPECT_FALSE(p.TemParametro("ItemLei116"));
  EXPECT_EQ(p.ValorParametro("NOMETAGATIVIDADEECONOMICA"), "ItemLei116AtividadeEconomica");
  EXPECT_EQ(p.ValorParametro("Ausente"), "");
}

TEST(NFSeXConfigParams, NameWithoutValue) {
  TVexaNFSeXConfigParams p;
  p.SetAsString("NaoDividir100:");
  EXPECT_EQ(p.Linhas(), std::vector<std::string>{"NaoDividir100="});
  // ValorParametro returns "" both for a name without a value and for an absent name, so
  // TemParametro is what tells a bare flag from a missing one.
  EXPECT_TRUE(p.TemParametro("NaoDividir100"));
  EXPECT_EQ(p.ValorParametro("NaoDividir100"), "");
  EXPECT_FALSE(p.ParamTemValor("NaoDividir100", "x"));
}

TEST(NFSeXConfigParams, EveryColonBecomesAnEqualsSign) {
  TVexaNFSeXConfigParams p;
  p.SetAsString("ParametroExtra:eletron=1|Endereco:https://host:8443/ws");
  EXPECT_EQ(p.ValorParametro("ParametroExtra"), "eletron=1");
  EXPECT_EQ(p.ValorParametro("Endereco"), "https=//host=8443/ws");
}

TEST(NFSeXConfigParams, TrimmedTextAndAccumulation) {
  TVexaNFSeXConfigParams p;
  p.SetAsString("  A:1|B:2  ");
  EXPECT_EQ(p.AsString(), "A:1|B:2");
  ASSERT_EQ(p.Linhas().size(), 2u);
  p.SetAsString("A:1|B:2");  // the stored text again: nothing added
  EXPECT_EQ(p.Linhas().size(), 2u);
  p.SetAsString("C:3");  // a different text is appended, the list is not emptied
  EXPECT_EQ(p.Linhas(), (std::vector<std::string>{"A=1", "B=2", "C=3"}));
  EXPECT_EQ(p.AsString(), "C:3");
  // An empty text replaces the stored text but adds no line, so AsString and Linhas can differ:
  // here "" against three lines.
  p.SetAsString("");
  EXPECT_EQ(p.Linhas().size(), 3u);
  EXPECT_EQ(p.AsString(), "");
  // A piece without a colon has no name.
  TVexaNFSeXConfigParams q;
  q.SetAsString("Solto|X:1");
  EXPECT_FALSE(q.TemParametro("Solto"));
  EXPECT_TRUE(q.TemParametro("X"));
}

// Checks a bare TConfigGeral, before a provider has applied its own defaults, and then the loading
// of Params from both kinds of source.
TEST(NFSeXConfigGeral, ConstructionStateAndLoadParams) {
  TConfigGeral g;
  EXPECT_EQ(g.ModoEnvio, meAutomatico);
  EXPECT_EQ(g.Layout, loABRASF);
  EXPECT_EQ(g.Provedor, proNenhum);
  EXPECT_EQ(g.NumMaxRpsEnviar, 0);
  EXPECT_FALSE(g.ServicosDisponibilizados().ObterDANFSE);
  EXPECT_FALSE(g.Autenticacao().RequerLogin);
  EXPECT_EQ(g.Params().AsString(), "");

  TMemIniFile ini;
  ini.SetText("[4106902]\nParams=NaoDividir100:|Teste:a,b\n[Vazio]\nNome=x\n");
  g.LoadParams(ini, "4106902");
  EXPECT_TRUE(g.Params().TemParametro("NaoDividir100"));
  EXPECT_TRUE(g.Params().ParamTemValor("Teste", "B"));

  TConfigGeral h;
  // The section exists but has no Params key, which leaves the list empty.
  h.LoadParams(ini, "Vazio");
  EXPECT_EQ(h.Params().Linhas().size(), 0u);

  // The same loader accepts a catalogue. Its section [Betha] is found as "betha", so section names
  // ignore case there.
  TCatalogoNFSe cat("[Betha]\r\nParams=Chave:Valor\r\n");
  TConfigGeral c;
  c.LoadParams(cat, "betha");
  EXPECT_EQ(c.Params().ValorParametro("chave"), "Valor");
}

// Keys carry the prefix Pro or Hom for the environment. An operation without its own key takes the
// Recepcionar address of the same environment; the link, the namespaces and the SOAP action have
// no such default.
TEST(NFSeXConfigWebServices, OperationAddressesDefaultToTheReceptionAddress) {
  TMemIniFile ini;
  ini.SetText(
      "[Somente]\nProRecepcionar=https://pro/r\n"
      "[Dois]\nProRecepcionar=https://pro/r\nProConsultarLote=https://pro/lote\n"
      "HomRecepcionar=https://hom/r\nHomTesteEnvio=https://hom/teste\nHomLinkURL=https://hom/link\n"
      "ProNameSpace=ns\nProXMLNameSpace=xns\nProSoapAction=act\n"
      "[SemRecepcionar]\nProConsultarLote=https://pro/lote\n");

  TConfigWebServices w;
  w.LoadUrlProducao(ini, "Somente");
  w.LoadLinkUrlProducao(ini, "Somente");
  w.LoadNameSpaceProducao(ini, "Somente");
  w.LoadXMLNameSpaceProducao(ini, "Somente");
  w.LoadSoapActionProducao(ini, "Somente");
  // Walking the table of member pointers covers each operation address at once. The homologation
  // side must stay empty, because only the production loaders were called.
  for (const auto& c : CamposEnderecoWebservice()) {
    SCOPED_TRACE(std::string(c.Nome));
    EXPECT_EQ(w.Producao().*c.Campo, "https://pro/r");
    EXPECT_EQ(w.Homologacao().*c.Campo, "");
  }
  EXPECT_EQ(w.Producao().LinkURL, "");
  EXPECT_EQ(w.Producao().NameSpace, "");
  EXPECT_EQ(w.Producao().XMLNameSpace, "");
  EXPECT_EQ(w.Producao().SoapAction, "");

  TConfigWebServices d;
  d.LoadUrlProducao(ini, "Dois");
  d.LoadUrlHomologacao(ini, "Dois");
  d.LoadLinkUrlHomologacao(ini, "Dois");
  d.LoadNameSpaceProducao(ini, "Dois");
  d.LoadXMLNameSpaceProducao(ini, "Dois");
  d.LoadSoapActionProducao(ini, "Dois");
  EXPECT_EQ(d.Producao().ConsultarLote, "https://pro/lote");
  EXPECT_EQ(d.Producao().ConsultarNFSeRps, "https://pro/r");
  EXPECT_EQ(d.Producao().ConsultarSeqRps, "https://pro/r");
  EXPECT_EQ(d.Homologacao().TesteEnvio, "https://hom/teste");
  EXPECT_EQ(d.Homologacao().GerarNFSe, "https://hom/r");
  EXPECT_EQ(d.Homologacao().LinkURL, "https://hom/link");
  EXPECT_EQ(d.Producao().NameSpace, "ns");
  EXPECT_EQ(d.Producao().XMLNameSpace, "xns");
  EXPECT_EQ(d.Producao().SoapAction, "act");

  // Without a reception address the operations without their own key stay empty.
  TConfigWebServices s;
  s.LoadUrlProducao(ini, "SemRecepcionar");
  EXPECT_EQ(s.Producao().Recepcionar, "");
  EXPECT_EQ(s.Producao().GerarNFSe, "");
  EXPECT_EQ(s.Producao().ConsultarLote, "https://pro/lote");
}

TEST(NFSeXConfigWebServices, LoadersOverTheCatalogue) {
  TCatalogoNFSe cat("[3550308]\r\nHomRecepcionar=https://hom/r\r\nHomConsultarNFSe=https://hom/c\r\nHomSoapAction=x\r\n");
  TConfigWebServices w;
  w.LoadUrlHomologacao(cat, "3550308");
  w.LoadSoapActionHomologacao(cat, "3550308");
  EXPECT_EQ(w.Homologacao().ConsultarNFSe, "https://hom/c");
  EXPECT_EQ(w.Homologacao().CancelarNFSe, "https://hom/r");
  EXPECT_EQ(w.Homologacao().SoapAction, "x");
  EXPECT_EQ(w.Producao().Recepcionar, "");
}

// Each field is filled with its own name through its member pointer. Had two entries pointed to
// one field, the later write would replace the earlier one and a name would read back wrong.
// LinkURL is outside the table and stays empty.
TEST(NFSeXAddressFields, TwentyFourDistinctOperations) {
  const auto& campos = CamposEnderecoWebservice();
  ASSERT_EQ(campos.size(), 24u);
  EXPECT_EQ(campos.front().Nome, "Recepcionar");
  EXPECT_EQ(campos.back().Nome, "ConsultarSeqRps");
  std::set<std::string_view> nomes;
  TWebserviceInfo w;
  for (const auto& c : campos) {
    nomes.insert(c.Nome);
    w.*c.Campo = std::string(c.Nome);
  }
  EXPECT_EQ(nomes.size(), 24u);
  EXPECT_EQ(w.ConsultarNFSeRps, "ConsultarNFSeRps");
  EXPECT_EQ(w.TesteEnvio, "TesteEnvio");
  EXPECT_EQ(w.ObterDANFSE, "ObterDANFSE");
  EXPECT_EQ(w.LinkURL, "");
}

// The set holds addresses, so two indexes sharing one element would bring its size below 24. The
// checks after it fix which index belongs to which named accessor, for example 12 for
// CancelarNFSe.
TEST(NFSeXConfigMsgDados, TwentyFourSeparateDocElements) {
  TConfigMsgDados m;
  std::set<const TDocElement*> distintos;
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) distintos.insert(&m.DocElement(i));
  EXPECT_EQ(distintos.size(), 24u);
  EXPECT_EQ(&m.XmlRps(), &m.DocElement(0));
  EXPECT_EQ(&m.ConsultarNFSeRps(), &m.DocElement(5));
  EXPECT_EQ(&m.CancelarNFSe(), &m.DocElement(12));
  EXPECT_EQ(&m.ObterDANFSE(), &m.DocElement(23));
  // A write through the named accessor shows up through the index, so both reach the same object,
  // and the synchronous lot stays untouched.
  m.LoteRps().InfElemento = "LoteRps";
  EXPECT_EQ(m.DocElement(1).InfElemento, "LoteRps");
  EXPECT_EQ(m.LoteRpsSincrono().InfElemento, "");
  EXPECT_FALSE(m.GerarNSLoteRps);
  // Valid indexes run from 0 to 23; one past the end raises.
  EXPECT_THROW(m.DocElement(24), std::out_of_range);

  TConfigAssinar a;
  EXPECT_EQ(a.Assinaturas, taConfigProvedor);
  EXPECT_FALSE(a.ObterDANFSE);
  TConfigSchemas s;
  EXPECT_FALSE(s.Validar);
  EXPECT_EQ(s.Recepcionar, "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
