// The "Assinatura" of every RPS the three families of the DSF layout send (ISSDSF, Siat,
// ISSCampinas) is the digest of what the document states: the municipality recomputes it
// from the written RPS (its items' and deductions' amounts as written), so a note whose
// deductions are only a value (no deduction items, the ABRASF way and the emitter's)
// states that value as a deduction and the digest counts it once, in both places. The
// recomputation below is the layout's, checked against the layout's own lots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSDSF.GravarXml.hpp"
#include "ISSDSF.Provider.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "ISSDSFTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {

using namespace dsf;

constexpr int kCampinas = 3509502;

// The digits of a text.
std::string Digitos(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

std::string ZerosAEsquerda(const std::string& s, size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), '0') + s;
}

// An amount of the text: two decimals, digits only (no sign), 15 zero-filled.
std::string Valor15(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", std::fabs(v));
  return ZerosAEsquerda(Digitos(b), 15);
}

// The sum of the amounts AValor of AGrupo's children AItem as the document writes them.
double Soma(const TVexaXmlNode& ARps, const char* AGrupo, const char* AItem, const char* AValor) {
  double soma = 0;
  for (const TVexaXmlNode* i : Filhos(Filho(&ARps, AGrupo), AItem)) soma += std::stod("0" + LerStr(i, AValor));
  return soma;
}

// The fixed-width text of a written "RPS", from what it states alone: registration (11),
// "SerieRPS" (5), number (12), date, taxation and a blank, situation, ISS withheld, the
// items' total less the deductions' total, the deductions' total, the activity's digits
// (10) and the taker's (14).
std::string TextoDoDocumento(const TVexaXmlNode& ARps) {
  auto t = [&](const char* nome) { return LerStr(&ARps, nome); };
  const double servicos = Soma(ARps, "Itens", "Item", "ValorTotal");
  const double deducoes = Soma(ARps, "Deducoes", "Deducao", "ValorDeduzir");
  std::string serie = t("SerieRPS");
  serie.resize(std::max<size_t>(serie.size(), 5), ' ');
  const std::string retido = t("TipoRecolhimento") == "A" ? "N" : t("TipoRecolhimento") == "R" ? "S" : "";
  return ZerosAEsquerda(t("InscricaoMunicipalPrestador"), 11) + serie + ZerosAEsquerda(t("NumeroRPS"), 12) +
         Digitos(t("DataEmissaoRPS").substr(0, 10)) + t("Tributacao") + " " + t("SituacaoRPS") + retido +
         Valor15(servicos - deducoes) + Valor15(deducoes) + ZerosAEsquerda(Digitos(t("CodigoAtividade")), 10) +
         ZerosAEsquerda(Digitos(t("CPFCNPJTomador")), 14);
}

// The recomputation is the layout's: it gives the digest of every RPS of the layout's own
// lots with deductions (those whose amounts were not edited after they were signed).
TEST(AssinaturaDSF, TheRecomputationFromTheDocumentIsTheLayouts) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf/manual_examples");
  const auto pasta = SharedDir() / "samples/dsf_issdsf/manual_examples";
  int comDeducoes = 0;
  for (const char* arquivo :
       {"Teresina/Envio/remessa_lote56307NaoAssinadoComDeducaoValor.xml", "Teresina/Envio/EnvioLoteNaoAssinado.xml",
        "Belem/Envio/EnvioNaoAssinado04-VARIOS_RPS.xml", "NovaIguacu/Enviar/remessa_lote23369.xml",
        "Campinas/Envio/EnvioAssinado01.xml"}) {
    SCOPED_TRACE(arquivo);
    TVexaXmlDocument doc;
    doc.LoadFromXml(ReadFile(pasta / arquivo));
    std::vector<const TVexaXmlNode*> lista;
    ColetarRps(*doc.Root(), lista);
    ASSERT_FALSE(lista.empty());
    for (const TVexaXmlNode* rps : lista) {
      SCOPED_TRACE(LerStr(rps, "NumeroRPS"));
      EXPECT_EQ(TNFSeW_ISSDSF::CalcularAssinatura(TextoDoDocumento(*rps)), LerStr(rps, "Assinatura"));
      if (Soma(*rps, "Deducoes", "Deducao", "ValorDeduzir") > 0) ++comDeducoes;
    }
  }
  EXPECT_GE(comDeducoes, 8);
}

struct Familia {
  const char* Provedor;
  int Municipio;
};
const Familia kFamilias[] = {{"ISSDSF", kTeresina}, {"Siat", kTeresina}, {"ISSCampinas", kCampinas}};

// The RPS read back into an invoice by the family's reader, and written again by its
// writer.
std::string LidoEEscritoDeNovo(Cenario& s, const std::string& ARps, TNFSe& n) {
  auto& p = dynamic_cast<TVexaNFSeProviderISSDSF&>(*s.c.Provider());
  auto r = p.CriarLeitorXml(n);
  r->IniParams = s.c.Configuracoes().Geral().PIniParams().get();
  r->Arquivo = ARps;
  EXPECT_TRUE(r->LerXml());
  auto w = p.CriarGeradorXml(n);
  EXPECT_TRUE(w->GerarXml());
  return w->Document().GetXml();
}

// A note whose deductions are a value without deduction items - with one service item
// (the emitter's notes), with none, and deductions of both kinds for comparison - goes
// out in a lot whose every RPS states the deductions the note has, and whose digest is
// the one a reader recomputes from the document. Read back and written again, the RPS
// is the same.
TEST(AssinaturaDSF, EachRpsOfTheLotCarriesTheDigestOfWhatItStates) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    double Deducoes;  // what the document states
  };
  const std::vector<Caso> casos = {
      {"deductions as a value, one service item",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         n.Servico.ItemServico.Clear();
         auto& i = *n.Servico.ItemServico.New();
         i.Descricao = "Corte";
         i.Quantidade = 1;
         i.ValorUnitario = i.ValorTotal = 230.5;
         n.Servico.Valores.ValorDeducoes = 40.25;
       },
       40.25},
      {"deductions as a value, no item at all",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         n.Servico.ItemServico.Clear();
         n.Servico.Discriminacao = "Corte e escova";
         n.Servico.Valores.ValorDeducoes = 0.05;
       },
       0.05},
      {"deduction items and service items", [](TNFSe&) {}, 22.03},
      {"no deductions",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         n.Servico.Valores.ValorDeducoes = 0;
       },
       0},
  };
  for (const Familia& f : kFamilias) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(f.Provedor) + ": " + c.Nome);
      auto s = Novo({.Provedor = f.Provedor, .Municipio = f.Municipio});
      TNFSe& n = Nota(*s, "46");
      // A series the document states as the invoice holds it (every family hashes it so).
      n.IdentificacaoRps.Serie = "A1";
      c.Mudar(n);
      s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
      s->c.Emitir("5", meLoteAssincrono, false);
      const TNFSeEmiteResponse& r = s->c.WebService().Emite();
      ASSERT_EQ(CodigosErro(r), std::vector<std::string>{});

      TVexaXmlDocument lote;
      lote.LoadFromXml(r.ArquivoEnvio);
      std::vector<const TVexaXmlNode*> lista;
      ColetarRps(*lote.Root(), lista);
      ASSERT_EQ(lista.size(), 1u);
      const TVexaXmlNode& rps = *lista[0];
      EXPECT_NEAR(Soma(rps, "Deducoes", "Deducao", "ValorDeduzir"), c.Deducoes, 1e-9);
      EXPECT_EQ(LerStr(&rps, "Assinatura"), TNFSeW_ISSDSF::CalcularAssinatura(TextoDoDocumento(rps)))
          << TextoDoDocumento(rps);

      TNFSe lida;
      const std::string deNovo = LidoEEscritoDeNovo(*s, DocumentoRecebido(rps), lida);
      EXPECT_NEAR(lida.Servico.Valores.ValorDeducoes, c.Deducoes, 1e-9);
      TVexaXmlDocument escrito, reescrito;
      escrito.LoadFromXml(s->c.NotasFiscais().Items(0)->XmlRps);
      reescrito.LoadFromXml(deNovo);
      EXPECT_EQ(reescrito.Root()->OuterXml(), escrito.Root()->OuterXml());
    }
  }
}

}  // namespace
}  // namespace vexa::teste
