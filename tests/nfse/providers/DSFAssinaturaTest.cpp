// The "Assinatura" of every RPS the three families of the DSF layout send (ISSDSF, Siat,
// ISSCampinas) is the digest of what the document states: the municipality recomputes it
// from the written RPS (its items' and deductions' amounts as written, a deduction by
// percentage as that percentage of the items), so a note whose deductions are only a
// value (no deduction items, the ABRASF way and the emitter's) states that value as a
// deduction and the digest counts it once, in both places. The recomputation below is
// the layout's, checked against the layout's own lots; the layout's published lots,
// read and sent again, go out with their own digests and header totals.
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
namespace QUORVANE_UNIDADE {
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

// The deductions of a written "RPS" as the service counts them: one "Percentual" is its
// percentage of the items' total (to the cent), any other its "ValorDeduzir".
double Deducoes(const TVexaXmlNode& ARps) {
  const double servicos = Soma(ARps, "Itens", "Item", "ValorTotal");
  double soma = 0;
  for (const TVexaXmlNode* d : Filhos(Filho(&ARps, "Deducoes"), "Deducao")) {
    if (LerStr(d, "DeducaoPor") == "Percentual")
      soma += std::round(servicos * std::stod("0" + LerStr(d, "PercentualDeduzir"))) / 100;
    else
      soma += std::stod("0" + LerStr(d, "ValorDeduzir"));
  }
  return soma;
}

bool PorPercentual(const TVexaXmlNode& ARps) {
  for (const TVexaXmlNode* d : Filhos(Filho(&ARps, "Deducoes"), "Deducao"))
    if (LerStr(d, "DeducaoPor") == "Percentual") return true;
  return false;
}

// The fixed-width text of a written "RPS", from what it states alone: registration (11),
// "SerieRPS" (5), number (12), date, taxation and a blank, situation, ISS withheld, the
// items' total less the deductions' total, the deductions' total, the activity's digits
// (10) and the taker's (14).
std::string TextoDoDocumento(const TVexaXmlNode& ARps) {
  auto t = [&](const char* nome) { return LerStr(&ARps, nome); };
  const double servicos = Soma(ARps, "Itens", "Item", "ValorTotal");
  const double deducoes = Deducoes(ARps);
  std::string serie = t("SerieRPS");
  serie.resize(std::max<size_t>(serie.size(), 5), ' ');
  const std::string retido = t("TipoRecolhimento") == "A" ? "N" : t("TipoRecolhimento") == "R" ? "S" : "";
  return ZerosAEsquerda(t("InscricaoMunicipalPrestador"), 11) + serie + ZerosAEsquerda(t("NumeroRPS"), 12) +
         Digitos(t("DataEmissaoRPS").substr(0, 10)) + t("Tributacao") + " " + t("SituacaoRPS") + retido +
         Valor15(servicos - deducoes) + Valor15(deducoes) + ZerosAEsquerda(Digitos(t("CodigoAtividade")), 10) +
         ZerosAEsquerda(Digitos(t("CPFCNPJTomador")), 14);
}

// The recomputation is the layout's: it gives the digest of every RPS of the layout's own
// lots with deductions (those whose amounts were not edited after they were signed),
// those by percentage included.
TEST(AssinaturaDSF, TheRecomputationFromTheDocumentIsTheLayouts) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf/manual_examples");
  const auto pasta = SharedDir() / "samples/dsf_issdsf/manual_examples";
  int comDeducoes = 0, porPercentual = 0;
  for (const char* arquivo :
       {"Teresina/Envio/remessa_lote56307NaoAssinadoComDeducaoValor.xml", "Teresina/Envio/EnvioLoteNaoAssinado.xml",
        "Belem/Envio/EnvioNaoAssinado04-VARIOS_RPS.xml", "NovaIguacu/Enviar/remessa_lote23369.xml",
        "Campinas/Envio/EnvioAssinado01.xml", "Campinas/Envio/EnvioAssinado02.xml"}) {
    SCOPED_TRACE(arquivo);
    TVexaXmlDocument doc;
    doc.LoadFromXml(ReadFile(pasta / arquivo));
    std::vector<const TVexaXmlNode*> lista;
    ColetarRps(*doc.Root(), lista);
    ASSERT_FALSE(lista.empty());
    for (const TVexaXmlNode* rps : lista) {
      SCOPED_TRACE(LerStr(rps, "NumeroRPS"));
      EXPECT_EQ(TNFSeW_ISSDSF::CalcularAssinatura(TextoDoDocumento(*rps)), LerStr(rps, "Assinatura"));
      if (Deducoes(*rps) > 0) ++comDeducoes;
      if (PorPercentual(*rps)) ++porPercentual;
    }
  }
  EXPECT_GE(comDeducoes, 9);
  EXPECT_EQ(porPercentual, 2);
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

// Sends the scene's invoices in an asynchronous lot, which the service takes, and gives
// the lot as sent and its RPS elements; the send records no error.
void EnviarLote(Cenario& s, TVexaXmlDocument& ALote, std::vector<const TVexaXmlNode*>& ARps) {
  s.Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
  s.c.Emitir("5", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{});
  ALote.LoadFromXml(r.ArquivoEnvio);
  ColetarRps(*ALote.Root(), ARps);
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
      {"one deduction by percentage, its value not stated",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         auto& d = *n.Servico.Deducao.New();
         d.DeducaoPor = dpPercentual;
         d.PercentualDeduzir = 10;
         n.Servico.Valores.ValorDeducoes = 23.05;
       },
       23.05},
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
      TVexaXmlDocument lote;
      std::vector<const TVexaXmlNode*> lista;
      EnviarLote(*s, lote, lista);
      ASSERT_EQ(lista.size(), 1u);
      const TVexaXmlNode& rps = *lista[0];
      EXPECT_NEAR(Deducoes(rps), c.Deducoes, 1e-9);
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

// The layout's published lots with a deduction by percentage (Campinas: 10 % and
// "ValorDeduzir" 0; Teresina: 20 % and its value stated too), read by the family and
// sent again: every RPS goes out with the digest the lot has, and the header with the
// lot's totals (the services less the deductions, and the deductions: 172 and 18 for
// Campinas).
TEST(AssinaturaDSF, PublishedLotsWithADeductionByPercentageGoOutWithTheirDigestsAndHeader) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf/manual_examples");
  const auto pasta = SharedDir() / "samples/dsf_issdsf/manual_examples";
  struct Lote {
    const char* Arquivo;
    int Municipio;
  };
  const std::vector<Lote> lotes = {{"Campinas/Envio/EnvioAssinado02.xml", kCampinas},
                                   {"Teresina/Envio/EnvioLoteNaoAssinado.xml", kTeresina}};
  for (const Familia& f : kFamilias) {
    for (const Lote& l : lotes) {
      SCOPED_TRACE(std::string(f.Provedor) + ": " + l.Arquivo);
      TVexaXmlDocument publicado;
      publicado.LoadFromXml(ReadFile(pasta / l.Arquivo));
      std::vector<const TVexaXmlNode*> rpsPublicados;
      ColetarRps(*publicado.Root(), rpsPublicados);
      const TVexaXmlNode* cabecalhoPublicado = Filho(publicado.Root(), "Cabecalho");
      ASSERT_NE(cabecalhoPublicado, nullptr);

      auto s = Novo({.Provedor = f.Provedor, .Municipio = l.Municipio});
      TNotasFiscais& notas = s->c.NotasFiscais();
      ASSERT_TRUE(notas.LoadFromString(ReadFile(pasta / l.Arquivo))) << notas.ErroCarga;
      ASSERT_EQ(notas.Count(), static_cast<int>(rpsPublicados.size()));
      TVexaXmlDocument lote;
      std::vector<const TVexaXmlNode*> enviados;
      EnviarLote(*s, lote, enviados);
      ASSERT_EQ(enviados.size(), rpsPublicados.size());
      for (size_t i = 0; i < enviados.size(); ++i) {
        SCOPED_TRACE(LerStr(rpsPublicados[i], "NumeroRPS"));
        EXPECT_EQ(LerStr(enviados[i], "NumeroRPS"), LerStr(rpsPublicados[i], "NumeroRPS"));
        EXPECT_EQ(LerStr(enviados[i], "Assinatura"), LerStr(rpsPublicados[i], "Assinatura"));
      }
      const TVexaXmlNode* cabecalho = Filho(lote.Root(), "Cabecalho");
      ASSERT_NE(cabecalho, nullptr);
      for (const char* total : {"ValorTotalServicos", "ValorTotalDeducoes"}) {
        EXPECT_NEAR(std::stod(LerStr(cabecalho, total)), std::stod(LerStr(cabecalhoPublicado, total)), 1e-9)
            << total;
      }
    }
  }
}

// The digest is of the RPS's issue date: an RPS without one is refused before anything
// is sent, the error naming the field, in each family.
TEST(AssinaturaDSF, AnRpsWithoutItsIssueDateIsRefusedNamingTheField) {
  for (const Familia& f : kFamilias) {
    SCOPED_TRACE(f.Provedor);
    auto s = Novo({.Provedor = f.Provedor, .Municipio = f.Municipio});
    Nota(*s, "46").DataEmissaoRps = 0;
    s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
    s->c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find("RPS 46: RPS/DataEmissaoRPS: Nenhum valor informado"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
