// Families whose readers read some amounts outside the reader's own reading (a group of
// their own, a helper shared by two families, a notation of their own): an amount whose
// text states no number reads as 0 and is told, as every reader tells one.
#include <gtest/gtest.h>

#include <memory>

#include "FamiliasTesteSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// Runs provider readers over small documents in which one amount has a letter O where a zero
// should be, then checks the value and the whole alert list. Each case names a provider, its
// document, a function that picks the amount out of the TNFSe, and the alerts in order. The loop
// builds a scenario, asks its provider for a reader bound to an empty TNFSe, gives it the text,
// reads, closes the alerts and only then compares.
TEST(ValoresIlegiveisFamilias, AnAmountThatStatesNoNumberIsToldWhicheverReaderReadsIt) {
  struct Caso {
    const char* Provedor;
    const char* Versao;
    std::string Documento;
    // A function and not a fixed field, because the amount lands somewhere else in each family:
    // the service value, the PIS value, an item's unit price, the tax burden or the rate.
    std::function<double(const TNFSe&)> Valor;
    std::vector<std::string> Alertas;
  };
  // An alert names the parent and the tag, quotes the raw text, and adds the NFS-e number when the
  // reader has one. The item case returns -1 when no item was read, so a lost item fails instead
  // of passing as 0.
  const Caso casos[] = {
      {"AssessorPublico", "", "<NOTA><COD>5</COD><VALORTOTALSERVICOS>1OO,00</VALORTOTALSERVICOS></NOTA>",
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; },
       {"Valor ilegível em NOTA/VALORTOTALSERVICOS da NFS-e 5: \"1OO,00\" (lido como 0)"}},
      {"Smart4", "", "<NOTA><COD>6</COD><PIS>1,5O</PIS></NOTA>", [](const TNFSe& n) { return n.Servico.Valores.ValorPis; },
       {"Valor ilegível em NOTA/PIS da NFS-e 6: \"1,5O\" (lido como 0)"}},
      {"Smart4", "",
       "<NOTA><SEQUENCIA>9</SEQUENCIA><SERVICOS><SERVICO><DESCRICAO>Corte</DESCRICAO><VALORUNIT>4O,00</VALORUNIT>"
       "</SERVICO></SERVICOS></NOTA>",
       [](const TNFSe& n) { return n.Servico.ItemServico.Count() ? n.Servico.ItemServico.Items(0)->ValorUnitario : -1; },
       {"Valor ilegível em SERVICO/VALORUNIT: \"4O,00\" (lido como 0)"}},
      {"ISSLencois", "", "<NFSe><Numero>7</Numero><ValorTotal>1OO.00</ValorTotal></NFSe>",
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; },
       {"Valor ilegível em NFSe/ValorTotal da NFS-e 7: \"1OO.00\" (lido como 0)",
        "Valor calculado em ValorLiquidoNfse da NFS-e 7: 0,00 (serviços menos retenções e descontos)"}},
      {"NFEletronica", "", "<NFSE><Totais><Valor_Total>1OO.00</Valor_Total></Totais></NFSE>",
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; },
       {"Valor ilegível em Totais/Valor_Total: \"1OO.00\" (lido como 0)"}},
      {"NFSeBrasil", "",
       "<CompNfse><Nfse><InfNfse><Numero>8</Numero><Servico><Valores><ValorServicos>R$ 1.OOO,00</ValorServicos>"
       "</Valores></Servico></InfNfse></Nfse></CompNfse>",
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; },
       {"Valor ilegível em Valores/ValorServicos da NFS-e 8: \"R$ 1.OOO,00\" (lido como 0)",
        "Valor calculado em ValorLiquidoNfse da NFS-e 8: 0,00 (serviços menos retenções e descontos)"}},
      {"Tecnos", "2.01",
       "<CompNfse><Nfse><InfNfse><Numero>9</Numero><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>"
       "<Servico><Valores><ValorServicos>10.00</ValorServicos></Valores></Servico>"
       "<ValorCargaTributaria>1,5O</ValorCargaTributaria></InfDeclaracaoPrestacaoServico>"
       "</DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>",
       [](const TNFSe& n) { return n.ValorCargaTributaria; },
       {"Valor calculado em ValorLiquidoNfse da NFS-e 9: 10,00 (serviços menos retenções e descontos)",
        "Valor ilegível em InfDeclaracaoPrestacaoServico/ValorCargaTributaria da NFS-e 9: \"1,5O\" (lido como 0)"}},
      {"Prescon", "",
       "<nfe><NfeCabecario><numeroNota>10</numeroNota></NfeCabecario><DetalhesServico><aliquota>2,5O %</aliquota>"
       "</DetalhesServico></nfe>",
       [](const TNFSe& n) { return n.Servico.Valores.Aliquota; },
       {"Valor ilegível em DetalhesServico/aliquota da NFS-e 10: \"2,5O %\" (lido como 0)"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Provedor) + ": " + k.Documento);
    OpcoesCenario o;
    o.Provedor = k.Provedor;
    o.Versao = k.Versao;
    Cenario s(o);
    TNFSe n;
    // The cast is to a reference, so a provider of another class throws here. The reader fills n,
    // which is declared first and so outlives it.
    auto leitor = dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()).CriarLeitorXml(n);
    leitor->Arquivo = k.Documento;
    leitor->LerXml();
    leitor->ConcluirAlertasDeValores();
    EXPECT_DOUBLE_EQ(k.Valor(n), 0);
    // The comparison is exact: an extra alert fails as much as a missing one, and order counts. In
    // the Tecnos case the calculated net value is told before the unreadable amount.
    EXPECT_EQ(leitor->ListaDeAlertas, k.Alertas);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
