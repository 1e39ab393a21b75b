// Every amount of an NFS-e is the element its layout names for it, as stated, a 0
// included: no reader replaces it by another element's amount or by one it computes. An
// amount the layout does not state is computed by the document's own formula and told;
// the net amount is the services less the withholdings (a deduction lowers the base, not
// the amount paid). One row per document made to a family's layout (the real answer of the
// São Paulo service: ISSSaoPauloTest).
#include <gtest/gtest.h>

#include <functional>

#include "FamiliasTesteSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

const std::string kLiquido = " (serviços menos retenções e descontos)";
const std::string kBase = " (serviços menos deduções e desconto incondicionado)";

struct Caso {
  const char* Nome;
  const char* Provedor;
  const char* Versao;
  std::string Documento;
  // field name, what the invoice holds, the amount expected
  std::vector<std::pair<std::string, std::function<double(const TNFSe&)>>> Campos;
  std::vector<double> Valores;
  std::vector<std::string> Alertas;
};

double Servicos(const TNFSe& n) { return n.Servico.Valores.ValorServicos; }
double Liquido(const TNFSe& n) { return n.Servico.Valores.ValorLiquidoNfse; }
double Base(const TNFSe& n) { return n.Servico.Valores.BaseCalculo; }
double Iss(const TNFSe& n) { return n.Servico.Valores.ValorIss; }
double Aliquota(const TNFSe& n) { return n.Servico.Valores.Aliquota; }
double Pis(const TNFSe& n) { return n.Servico.Valores.ValorPis; }
double Cofins(const TNFSe& n) { return n.Servico.Valores.ValorCofins; }
double Deducoes(const TNFSe& n) { return n.Servico.Valores.ValorDeducoes; }
double IssNfse(const TNFSe& n) { return n.ValoresNfse.ValorIss; }
double BaseNfse(const TNFSe& n) { return n.ValoresNfse.BaseCalculo; }

// An ABRASF version 2 NFS-e whose ValoresNfse holds AValoresNfse; its service group (the
// RPS's declaration) states services 80.00, base 80.00, rate 2.00, ISS 1.60 and PIS 0.52.
std::string AbrasfV2(const std::string& AValoresNfse) {
  return "<CompNfse><Nfse><InfNfse><Numero>501</Numero><ValoresNfse>" + AValoresNfse +
         "<ValorLiquidoNfse>80.00</ValorLiquidoNfse></ValoresNfse><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Servico><Valores><ValorServicos>80.00</ValorServicos>"
         "<ValorPis>0.52</ValorPis><ValorIss>1.60</ValorIss><BaseCalculo>80.00</BaseCalculo><Aliquota>2.00</Aliquota>"
         "</Valores><IssRetido>2</IssRetido><ExigibilidadeISS>4</ExigibilidadeISS></Servico>"
         "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>";
}

std::string SaoPaulo(const std::string& ARetido) {
  return "<NFe><ChaveNFe><InscricaoPrestador>39616924</InscricaoPrestador><NumeroNFe>17</NumeroNFe>"
         "<CodigoVerificacao>AB</CodigoVerificacao></ChaveNFe><StatusNFe>N</StatusNFe>"
         "<ValorServicos>1000</ValorServicos><ValorDeducoes>200</ValorDeducoes><ValorPIS>10</ValorPIS>"
         "<AliquotaServicos>0.05</AliquotaServicos><ValorISS>40</ValorISS><ISSRetido>" +
         ARetido + "</ISSRetido></NFe>";
}

std::string Tecnos(const std::string& ABase) {
  return "<CompNfse><Nfse><InfNfse><Numero>9</Numero><ValoresNfse><ValorLiquidoNfse>100.00</ValorLiquidoNfse>" + ABase +
         "</ValoresNfse><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Servico><Valores>"
         "<ValorServicos>100.00</ValorServicos><BaseCalculoCRS>50.00</BaseCalculoCRS></Valores></Servico>"
         "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>";
}

std::string NFSeBrasil(const std::string& ALiquido) {
  return "<CompNfse><Nfse><InfNfse><Numero>8</Numero><Servico><Valores><ValorServicos>1.000,00</ValorServicos>"
         "<ValorDeducoes>100,00</ValorDeducoes><ValorPIS>6,50</ValorPIS>" +
         ALiquido + "</Valores></Servico></InfNfse></Nfse></CompNfse>";
}

std::string Json(const std::string& AValores) {
  return R"({"DadosNfse":{"NumeroNfse":"77","Valores":{)" + AValores + R"(},"IssRetido":"N"}})";
}

const std::vector<Caso>& Casos() {
  static const std::vector<Caso> casos = {
      // ABRASF version 2: ISS not due, ValoresNfse stating 0 (ISS, rate, base, PIS):
      // the service group's amounts never replace them.
      {"ABRASF v2, zeros stated in ValoresNfse", "Coplan", "2.01",
       AbrasfV2("<BaseCalculo>0.00</BaseCalculo><Aliquota>0.00</Aliquota><ValorIss>0.00</ValorIss>"
                "<ValorPis>0.00</ValorPis>"),
       {{"ValorIss", Iss}, {"ValoresNfse.ValorIss", IssNfse}, {"Aliquota", Aliquota}, {"BaseCalculo", Base},
        {"ValoresNfse.BaseCalculo", BaseNfse}, {"ValorPis", Pis}, {"ValorLiquidoNfse", Liquido}},
       {0, 0, 0, 0, 0, 0, 80},
       {}},
      // ... and where ValoresNfse states none of them, the service group's stand.
      {"ABRASF v2, ValoresNfse without them", "Coplan", "2.01", AbrasfV2(""),
       {{"ValorIss", Iss}, {"ValoresNfse.ValorIss", IssNfse}, {"Aliquota", Aliquota}, {"BaseCalculo", Base},
        {"ValorPis", Pis}},
       {1.6, 1.6, 2, 80, 0.52},
       {}},
      // São Paulo: the deductions read; the base lowered by them, the net amount by the
      // withholdings, the ISS withheld included; both computed and told.
      {"ISSSaoPaulo, ISS withheld", "ISSSaoPaulo", "", SaoPaulo("true"),
       {{"ValorDeducoes", Deducoes}, {"BaseCalculo", Base}, {"ValorIss", Iss}, {"ValorLiquidoNfse", Liquido}},
       {200, 800, 40, 950},
       {"Valor calculado em BaseCalculo da NFS-e 17: 800,00" + kBase,
        "Valor calculado em ValorLiquidoNfse da NFS-e 17: 950,00" + kLiquido}},
      {"ISSSaoPaulo, ISS not withheld", "ISSSaoPaulo", "", SaoPaulo("false"),
       {{"BaseCalculo", Base}, {"ValorLiquidoNfse", Liquido}},
       {800, 990},
       {"Valor calculado em BaseCalculo da NFS-e 17: 800,00" + kBase,
        "Valor calculado em ValorLiquidoNfse da NFS-e 17: 990,00" + kLiquido}},
      // Simple: the federal withholdings lower the net amount.
      {"Simple, federal withholdings", "Simple", "",
       "<Nota><iNota>5</iNota><nValorTotal>1000.00</nValorTotal><nPisPasep>6.50</nPisPasep><nCofins>30.00</nCofins>"
       "<nCsll>10.00</nCsll><nIrValor>15.00</nIrValor></Nota>",
       {{"ValorServicos", Servicos}, {"ValorLiquidoNfse", Liquido}},
       {1000, 938.5},
       {"Valor calculado em ValorLiquidoNfse da NFS-e 5: 938,50" + kLiquido}},
      // Tecnos: a base stated as 0 stays; BaseCalculoCRS only in place of none.
      {"Tecnos, base stated as 0", "Tecnos", "2.01", Tecnos("<BaseCalculo>0.00</BaseCalculo>"),
       {{"BaseCalculo", Base}}, {0}, {}},
      {"Tecnos, no base", "Tecnos", "2.01", Tecnos(""), {{"BaseCalculo", Base}}, {50}, {}},
      // ISSLencois: without the retention elements the PIS and COFINS amounts stay.
      {"ISSLencois, no retention elements", "ISSLencois", "",
       "<NFSe><Numero>7</Numero><ValorTotal>1000.00</ValorTotal><ValorPIS>6.50</ValorPIS>"
       "<ValorCOFINS>30.00</ValorCOFINS><ValorDeducao>100.00</ValorDeducao></NFSe>",
       {{"ValorPis", Pis}, {"ValorCofins", Cofins}, {"ValorLiquidoNfse", Liquido}},
       {6.5, 30, 963.5},
       {"Valor calculado em ValorLiquidoNfse da NFS-e 7: 963,50" + kLiquido}},
      {"ISSLencois, retention stated as 0", "ISSLencois", "",
       "<NFSe><Numero>7</Numero><ValorTotal>1000.00</ValorTotal><ValorPIS>6.50</ValorPIS>"
       "<RetencaoPIS>0.00</RetencaoPIS></NFSe>",
       {{"ValorPis", Pis}}, {0},
       {"Valor calculado em ValorLiquidoNfse da NFS-e 7: 1.000,00" + kLiquido}},
      // NFSeBrasil: a net amount stated as 0 stays; one not stated is computed (the
      // deduction not subtracted) and told.
      {"NFSeBrasil, net stated as 0", "NFSeBrasil", "", NFSeBrasil("<ValorLiquidoNFSe>0,00</ValorLiquidoNFSe>"),
       {{"ValorLiquidoNfse", Liquido}}, {0}, {}},
      {"NFSeBrasil, no net", "NFSeBrasil", "", NFSeBrasil(""), {{"ValorLiquidoNfse", Liquido}}, {993.5},
       {"Valor calculado em ValorLiquidoNfse da NFS-e 8: 993,50" + kLiquido}},
      // SigISSWeb: the stated valor_servico stays, 0 included; the NFS-e states no base of
      // the ISS (its bases are the federal taxes', the INSS one last): computed, and told.
      {"SigISSWeb, stated net 0", "SigISSWeb", "",
       "<notafiscal><numero_nf>77</numero_nf><valor_nf>1000.00</valor_nf><deducao>100.00</deducao>"
       "<valor_servico>0.00</valor_servico><bc_pis>1000.00</bc_pis><bc_inss>0.00</bc_inss></notafiscal>",
       {{"ValorLiquidoNfse", Liquido}, {"BaseCalculo", Base}}, {0, 900},
       {"Valor calculado em BaseCalculo da NFS-e 77: 900,00" + kBase}},
      {"SigISSWeb, no net stated", "SigISSWeb", "",
       "<notafiscal><numero_nf>77</numero_nf><valor_nf>1000.00</valor_nf><deducao>100.00</deducao>"
       "<valor_pis>6.50</valor_pis></notafiscal>",
       {{"ValorLiquidoNfse", Liquido}}, {993.5},
       {"Valor calculado em BaseCalculo da NFS-e 77: 900,00" + kBase,
        "Valor calculado em ValorLiquidoNfse da NFS-e 77: 993,50" + kLiquido}},
      // The JSON families: an amount that is no number is told, the note is read.
      {"XTRTecnologia, an amount that is no number", "XTRTecnologia", "",
       Json(R"("ValorServicos":100,"ValorIss":"1,6O")"),
       {{"ValorServicos", Servicos}, {"ValorIss", Iss}}, {100, 0},
       {"Valor ilegível em Valores/ValorIss da NFS-e 77: \"1,6O\" (lido como 0)",
        "Valor calculado em ValorLiquidoNfse da NFS-e 77: 100,00" + kLiquido}},
      {"eISS, an amount that is no number", "eISS", "",
       Json(R"("ValorServicos":100,"ValorDeducoes":10,"ValorPis":"x")"),
       {{"ValorServicos", Servicos}, {"ValorPis", Pis}, {"ValorLiquidoNfse", Liquido}}, {100, 0, 100},
       {"Valor ilegível em Valores/ValorPis da NFS-e 77: \"x\" (lido como 0)",
        "Valor calculado em ValorLiquidoNfse da NFS-e 77: 100,00" + kLiquido}},
  };
  return casos;
}

struct Leitura {
  std::unique_ptr<Cenario> s;
  std::vector<std::string> Alertas;
};

Leitura Ler(const char* AProvedor, const char* AVersao, const std::string& ADocumento, TNFSe& n) {
  OpcoesCenario o;
  o.Provedor = AProvedor;
  o.Versao = AVersao;
  Leitura r{std::make_unique<Cenario>(o), {}};
  auto leitor = dynamic_cast<TVexaNFSeXProvider&>(*r.s->c.Provider()).CriarLeitorXml(n);
  leitor->NFSe = &n;
  leitor->Arquivo = ADocumento;
  leitor->LerXml();
  leitor->ConcluirAlertasDeValores();
  r.Alertas = leitor->ListaDeAlertas;
  return r;
}

TEST(ValoresDeclaradosFamilias, EachAmountIsItsElementsAndWhatIsComputedIsTold) {
  for (const Caso& k : Casos()) {
    SCOPED_TRACE(k.Nome);
    // Read into the note that was sent, as an answer is: what the NFS-e states replaces
    // what the note held, a 0 included.
    TNFSe n;
    n.Servico.Valores.ValorLiquidoNfse = 1;
    const Leitura r = Ler(k.Provedor, k.Versao, k.Documento, n);
    ASSERT_EQ(k.Campos.size(), k.Valores.size());
    for (size_t i = 0; i < k.Campos.size(); ++i) EXPECT_DOUBLE_EQ(k.Campos[i].second(n), k.Valores[i]) << k.Campos[i].first;
    EXPECT_EQ(r.Alertas, k.Alertas);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
