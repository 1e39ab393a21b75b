/*
 * Adapts the ABRASF version 1 and version 2 RPS writers to this service through settings and a few
 * replaced elements. Configuracao fixes what holds for the municipality, while the version 2
 * writer's GerarXml recomputes the settings that depend on the invoice before handing over to the
 * base.
 */
#include "ISSNet.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_ISSNet::Configuracao() {
  TNFSeW_ABRASFv1ContrucaoCivil::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  // Without an owner each test is false, so items are formatted and the rate is divided: 5 becomes
  // 0.05.
  auto tem = [&](const char* AChave) { return params != nullptr && params->TemParametro(AChave); };
  FormatoItemListaServico = tem("NaoFormatarItemServico") ? filsNaoSeAplica : filsSemFormatacaoSemZeroEsquerda;
  DivAliq100 = !tem("NaoDividir100");
  for (int* n : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                 &NrOcorrValorIss, &NrOcorrAliquota})
    *n = 1;
  PrefixoPadrao = "tc";
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSNet::GerarPrestador() {
  auto n = CreateElement("Prestador");
  const auto& id = NFSe->Prestador.IdentificacaoPrestador;
  n->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  n->AppendChild(AddNode(tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, id.InscricaoMunicipal, "Inscrição Municipal"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSNet::GerarServicoCodigoMunicipio() {
  return AddNode(tcStr, "#33", "MunicipioPrestacaoServico", 1, 7, 1, OnlyNumber(NFSe->Servico.CodigoMunicipio),
                 "Código IBGE do município");
}

TNFSeW_ABRASFv1::TListaNos TNFSeW_ISSNet::GerarCodigoMunicipioUF() {
  const auto& e = NFSe->Tomador.Endereco;
  TListaNos r;
  r.push_back(AddNode(tcStr, "#43", "Cidade", 7, 7, 0, OnlyNumber(e.CodigoMunicipio), "Código IBGE do município"));
  r.push_back(AddNode(tcStr, "#44", "Estado", 2, 2, 0, e.UF, "Sigla da UF"));
  r.push_back(nullptr);
  return r;
}

void TNFSeW_ISSNet204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrCodTribMun_1 = 0;
  NrOcorrCodigoNBS = 0;
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrDiscriminacao_1 = -1;
  NrOcorrDiscriminacao_2 = 1;
  NrOcorrCodigoMunic_1 = -1;
  NrOcorrCodigoMunic_2 = 1;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

bool TNFSeW_ISSNet204::GerarXml() {
  if (NFSe != nullptr) {
    const TNFSe& n = *NFSe;
    const bool exterior = OnlyNumber(n.Tomador.Endereco.CodigoMunicipio) == "9999999" || n.Tomador.Endereco.UF == "EX";
    const TnfseExigibilidadeISS exig = n.Servico.ExigibilidadeISS;
    // Set on both outcomes, so a value from an earlier invoice cannot linger. Municipality
    // "9999999" with exiExportacao gives 1; a domestic taker gives -1.
    NrOcorrCodigoPaisServico = exterior && (exig == exiExportacao || exig == exiExigivel) ? 1 : -1;

    const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
    const bool simples = n.OptanteSimplesNacional == snSim || n.RegimeEspecialTributacao == retMicroempresarioIndividual;
    // Needs both the parameter and a simplified-regime issuer; otherwise the rate and ISS value
    // get 0 as minimum occurrence.
    auto obrigatorio = [&](const char* AChave) { return simples && params != nullptr && params->TemParametro(AChave); };
    NrOcorrAliquota = obrigatorio("TagAliquotaObrigSN") ? 1 : 0;
    NrOcorrValorIss = obrigatorio("TagValorISSObrigSN") ? 1 : 0;
  }
  // Must come last, since the base writes with the occurrences set above.
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
