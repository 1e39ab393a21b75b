#include "ISSNet.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_ISSNet::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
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

}  // namespace vexa
