/*
 * Adds the service items to the version 1 output and sets the switches of the version 2.03 writer.
 * Both item methods walk the same kind of collection in order, one returning XML nodes and the
 * other filling numbered INI sections. In version 2.03 the rate format chosen by Configuracao has
 * to survive ConfiguracaoVersao.
 */
#include "SimplISS.GravarXml.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// Version 1

TNFSeW_SimplISS::TListaNos TNFSeW_SimplISS::GerarItensServico() {
  const TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  TListaNos r;
  r.reserve(itens.Count());
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& item = *itens.Items(i);
    auto n = CreateElement("ItensServico");
    n->AppendChild(AddNode(tcStr, "#33", "Descricao", 1, 100, 1, item.Descricao, "Descrição do serviço"));
    n->AppendChild(AddNode(tcDe2, "#34", "Quantidade", 1, 15, 1, item.Quantidade, "Quantidade"));
    n->AppendChild(AddNode(tcDe2, "#35", "ValorUnitario", 1, 15, 1, item.ValorUnitario, "Valor Unitário"));
    r.push_back(std::move(n));
  }
  // Strictly greater: 999 items pass without alert and 1000 raise a single one, when all the nodes
  // are already built.
  if (itens.Count() > MaxItensServico)
    wAlerta("#54", "ItensServico", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(MaxItensServico));
  return r;
}

void TNFSeW_SimplISS::GerarINISecaoItens(TMemIniFile& AINIRec) {
  const TItemServicoCollection& itens = NFSeIni().Servico.ItemServico;
  VerificarTamanhoListaIni("Itens", itens.Count(), 3);
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& item = *itens.Items(i);
    // Sections count from 1, as the INI reader expects: the item at index 0 goes to "Itens001".
    FpSecao = NomeSecaoItensABRASF(i + 1);
    TSecaoIni(*this, AINIRec, FpSecao)
        .Texto("Descricao", item.Descricao)
        .Valor("Quantidade", item.Quantidade)
        .Valor("ValorUnitario", item.ValorUnitario);
  }
}

// ---------------------------------------------------------------------------------------
// Version 2.03

void TNFSeW_SimplISS203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  // Without an owner there are no Params to consult, and the rate falls back to two decimals.
  const bool quatro = FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("Aliquota4Casas");
  FormatoAliq = quatro ? tcDe4 : tcDe2;
  NrOcorrOutrasInformacoes_2 = 0;
  for (int* sempre : {&NrOcorrValorDeducoes, &NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr,
                      &NrOcorrValorCsll, &NrOcorrValorIss, &NrOcorrOutrasRet, &NrOcorrValTotTrib, &NrOcorrAliquota,
                      &NrOcorrDescIncond, &NrOcorrDescCond, &NrOcorrCodigoPaisServico})
    *sempre = 1;
  GerarIDRps = true;
}

void TNFSeW_SimplISS203::ConfiguracaoVersao() {
  // The base may choose a rate format by layout version, so the current one is saved before the
  // call and put back after it. Configuracao must therefore have run earlier.
  const TVexaTipoCampo formato = FormatoAliq;
  TNFSeW_ABRASFv2::ConfiguracaoVersao();
  FormatoAliq = formato;
}

}  // namespace vexa
