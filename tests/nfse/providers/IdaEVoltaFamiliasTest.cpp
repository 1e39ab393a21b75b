// Every family with a layout of its own (and the ABRASF kits through a family of each):
// a description with a line break is written as the family's break text, read back as
// a line break and written again the same; the document the writer made loads as one
// invoice; reading it twice into one invoice leaves its lists as the document gives
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {

struct Familia {
  const char* Provedor;
  const char* Versao;
};

// The families whose writer and reader are their own, by class (Intertec on Giap's, and
// Facundo, FGMaiss, PriMax and Sam on WebFisco's classes; Centi's reader over the ABRASF 2
// writer); the ABRASF kits of both versions through Betha 1.00 (which also writes
// OutrasInformacoes) and ABase 2.04.
// Not here: the families whose reader reads no RPS of theirs (Siappa, ISSCambe and
// Prescon read only the NFS-e; CTA and CTAConsult only the kind and link; Aspec, eISS and
// XTRTecnologia the shared JSON form of the REST families, not their own RPS).
const std::vector<Familia>& FamiliasComLayoutProprio() {
  static const std::vector<Familia> f = {
      {"Agili", ""},       {"AssessorPublico", ""}, {"Bauhaus", ""},         {"Conam", ""},
      {"EL", ""},          {"Equiplano", ""},       {"GeisWeb", ""},         {"Giap", "1.00"},
      {"Giap", "1.01"},    {"Governa", ""},         {"IPM", "1.00"},         {"IPM", "1.01"},
      {"ISSDSF", ""},      {"ISSCampinas", "1.00"}, {"Siat", ""},            {"ISSSaoPaulo", ""},
      {"RLZ", ""},         {"SigISS", "1.00"},      {"SigISS", "1.01"},
      {"SigISS", "1.03"},  {"SigISSWeb", ""},       {"Simple", ""},          {"SmarAPD", ""},
      {"Smart4", ""},      {"SoftPlan", ""},        {"WebFisco", ""},        {"Facundo", ""},
      {"eGoverneISS", ""}, {"Betha", "1.00"},       {"ABase", "2.04"},
      {"ISSBarueri", ""},  {"ISSLencois", ""},      {"ISSMap", ""},          {"Infisc", "1.00"},
      {"Infisc", "1.01"},  {"Centi", ""},           {"Intertec", ""},        {"PriMax", ""},
      {"Sam", ""},         {"FGMaiss", ""},
  };
  return f;
}

// The texts that may hold lines, as the invoice keeps them.
std::vector<std::string*> Textos(TNFSe& n) {
  std::vector<std::string*> r = {&n.Servico.Discriminacao, &n.OutrasInformacoes, &n.InformacoesComplementares};
  for (int i = 0; i < n.Servico.ItemServico.Count(); ++i) r.push_back(&n.Servico.ItemServico.Items(i)->Descricao);
  return r;
}

std::string Nome(const Familia& f) { return std::string(f.Provedor) + (*f.Versao ? std::string(" ") + f.Versao : ""); }

void ConferirIdaEVolta(const Familia& f) {
    OpcoesCenario o;
    o.Provedor = f.Provedor;
    o.Versao = f.Versao;
    // The namespaces some families take from the catalogue.
    o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
    Cenario s(o);
    TNotasFiscais& notas = s.c.NotasFiscais();
    // The component's marker of a line break is the default, "|".
    ASSERT_EQ(s.c.Configuracoes().WebServices().QuebradeLinha, "|");
    TNFSe& n = s.NovaNota("10");
    n.Servico.Discriminacao = "ação\nsegunda";
    n.OutrasInformacoes = "observação\r\nfinal";
    n.InformacoesComplementares = "informação\ncomplementar";
    TItemServicoCollectionItem& item = *n.Servico.ItemServico.New();
    item.Descricao = "corte\nescova";
    item.ItemListaServico = "1.01";
    item.Quantidade = 1;
    item.ValorUnitario = 100;
    item.ValorTotal = 100;
    item.BaseCalculo = 100;
    item.Aliquota = 5;
    item.ValorISS = 5;
    const std::string primeiro = notas.Items(0)->GerarXML();
    ASSERT_FALSE(primeiro.empty());

    // The document the writer made is one invoice, read with every text's lines.
    ASSERT_TRUE(notas.LoadFromString(primeiro)) << notas.ErroCarga << "\n" << primeiro;
    ASSERT_EQ(notas.Count(), 2) << primeiro;
    TNFSe& lida = notas.Items(1)->NFSe();
    // Neither the component's marker nor the family's break text is left in a text.
    const std::string quebra = s.c.Provider()->GetConfigGeral().QuebradeLinha;
    const bool quebraEhLinha = quebra.find_first_of("\r\n") != std::string::npos;
    bool algumaLinha = false;
    for (const std::string* t : Textos(lida)) {
      EXPECT_EQ(t->find('|'), std::string::npos) << *t << "\n" << primeiro;
      if (!quebraEhLinha) {
        EXPECT_EQ(t->find(quebra), std::string::npos) << *t << "\n" << primeiro;
      }
      algumaLinha = algumaLinha || t->find('\n') != std::string::npos;
    }
    EXPECT_TRUE(algumaLinha) << primeiro;

    // Written again with the texts as read: the same document.
    const std::vector<std::string*> lidos = Textos(lida);
    const std::vector<std::string*> originais = Textos(n);
    for (size_t i = 0; i < originais.size() && i < lidos.size(); ++i)
      if (!lidos[i]->empty()) *originais[i] = *lidos[i];
    EXPECT_EQ(notas.Items(0)->GerarXML(), primeiro);

    // Read twice into one invoice: its items are the document's, once.
    const int itens = lida.Servico.ItemServico.Count();
    ASSERT_TRUE(notas.Items(1)->LerXML(primeiro));
    EXPECT_EQ(notas.Items(1)->NFSe().Servico.ItemServico.Count(), itens);
}

TEST(IdaEVoltaFamilias, DescriptionWithALineBreakIsWrittenReadAndWrittenAgainTheSame) {
  for (const Familia& f : FamiliasComLayoutProprio()) {
    SCOPED_TRACE(Nome(f));
    try {
      ConferirIdaEVolta(f);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Real request files of municipal services: each RPS of a lot or request is an invoice.
TEST(CargaDeDocumentos, RealRequestsGiveOneInvoicePerRps) {
  QV_REQUIRE_SHARED("samples/issrio_nota_carioca/manual_examples/EnviarLoteRpsEnvio.xml");
  struct Caso {
    const char* provedor;
    const char* arquivo;
    std::vector<std::string> rps;
  };
  const std::vector<Caso> casos = {
      {"ISSRio", "issrio_nota_carioca/manual_examples/EnviarLoteRpsEnvio.xml", {"1", "2"}},
      {"ISSRio", "issrio_nota_carioca/manual_examples/GerarNfseEnvio.xml", {"1"}},
      {"ISSDSF", "dsf_issdsf/manual_examples/Campinas/Envio/EnvioNaoAssinado01.xml", {"109", "109"}},
      {"ISSSaoPaulo", "paulistana_sp/prodam_xml/nfsesp-pedido-envio-rps1187.xml", {"1187"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    OpcoesCenario o;
    o.Provedor = k.provedor;
    Cenario s(o);
    TNotasFiscais& notas = s.c.NotasFiscais();
    ASSERT_TRUE(notas.LoadFromString(testsupport::ReadFile(testsupport::SharedDir() / "samples" / k.arquivo)))
        << notas.ErroCarga;
    std::vector<std::string> rps;
    for (int i = 0; i < notas.Count(); ++i) rps.push_back(notas.Items(i)->NFSe().IdentificacaoRps.Numero);
    EXPECT_EQ(rps, k.rps);
  }
  // A document whose root the family's reader does not know: nothing, and the root named.
  OpcoesCenario o;
  o.Provedor = "ISSRio";
  Cenario s(o);
  TNotasFiscais& notas = s.c.NotasFiscais();
  EXPECT_FALSE(notas.LoadFromString(testsupport::ReadFile(
      testsupport::SharedDir() / "samples/issrio_nota_carioca/manual_examples/ConsultarLoteRpsEnvio.xml")));
  EXPECT_EQ(notas.Count(), 0);
  EXPECT_NE(notas.ErroCarga.find("<ConsultarLoteRpsEnvio>"), std::string::npos) << notas.ErroCarga;
}

}  // namespace
}  // namespace vexa::teste
