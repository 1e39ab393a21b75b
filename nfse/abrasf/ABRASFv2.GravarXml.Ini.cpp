// Part of the unit ABRASFv2.GravarXml: the INI form of the invoice.

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniABRASF.Ordem.hpp"

namespace vexa {

// Makes a new writer for each call, bound to this object, the provider, the invoice, the target
// file and FpSecao. The section methods drop it at the end of their statement, so whatever one
// section leaves for another has to be in AINIRec or in this object.
TEscritorIniABRASF TNFSeW_ABRASFv2::EscritorIni(TMemIniFile& AINIRec) {
  return TEscritorIniABRASF(*this, ProvedorIni(), NFSeIni(), AINIRec, FpSecao);
}

std::string TNFSeW_ABRASFv2::GerarIni() {
  // The results are dropped: whatever these two calls raise comes before the file object exists
  // and before any section is written.
  ProvedorIni();
  NFSeIni();
  TMemIniFile ini;
  GerarSecoesIniABRASF<true>(*this, ini);
  return TextoDoIni(ini);
}

void TNFSeW_ABRASFv2::GerarINISecaoIdentificacaoNFSe(TMemIniFile& AINIRec) { EscritorIni(AINIRec).IdentificacaoNFSe(); }
void TNFSeW_ABRASFv2::GerarINISecaoIdentificacaoRps(TMemIniFile& AINIRec) { EscritorIni(AINIRec).IdentificacaoRps(); }
void TNFSeW_ABRASFv2::GerarINISecaoRpsSubstituido(TMemIniFile& AINIRec) { EscritorIni(AINIRec).RpsSubstituido(); }
void TNFSeW_ABRASFv2::GerarINISecaoNFSeCancelamento(TMemIniFile& AINIRec) { EscritorIni(AINIRec).NFSeCancelamento(); }
void TNFSeW_ABRASFv2::GerarINISecaoPrestador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Prestador(); }
void TNFSeW_ABRASFv2::GerarINISecaoTomador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Tomador(); }
void TNFSeW_ABRASFv2::GerarINISecaoIntermediario(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Intermediario(); }
void TNFSeW_ABRASFv2::GerarINISecaoConstrucaoCivil(TMemIniFile& AINIRec) { EscritorIni(AINIRec).ConstrucaoCivil(); }
void TNFSeW_ABRASFv2::GerarINISecaoServico(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Servico(); }
void TNFSeW_ABRASFv2::GerarINISecaoValores(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Valores(); }
void TNFSeW_ABRASFv2::GerarINISecaoOrgaoGerador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).OrgaoGerador(); }

// Writes the items in list order, and after each one the two hooks for that same item, so that the
// sections of a family follow the item they belong to.
void TNFSeW_ABRASFv2::GerarINISecaoItens(TMemIniFile& AINIRec) {
  const TItemServicoCollection& itens = NFSeIni().Servico.ItemServico;
  // Runs before the loop, so a list it refuses leaves no item section behind in AINIRec.
  VerificarTamanhoListaIni("Itens", itens.Count(), 3);
  for (int i = 0; i < itens.Count(); ++i) {
    // The writer counts items from 1 and the hooks from 0: for the first item, i = 0, Item gets 1
    // while both hooks get 0.
    EscritorIni(AINIRec).Item(i + 1, *itens.Items(i));
    GerarINISecaoDadosDeducao(AINIRec, i, *itens.Items(i));
    GerarINISecaoDadosProssionalParceiro(AINIRec, i);
  }
}

// Hooks for the families.
void TNFSeW_ABRASFv2::GerarINISecaoNFSeSubstituicao(TMemIniFile&) {}
// An empty body adds nothing to the file, so a section that a family does not override can still
// be called without a test.
void TNFSeW_ABRASFv2::GerarINISecaoTransportadora(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoServicos(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoItemValores(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoDeducoes(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoQuartos(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoEmail(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoGenericos(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoDespesas(TMemIniFile&) {}
// The index is zero-based, as GerarINISecaoItens passes it; an override that numbers its sections
// like the items has to add 1.
void TNFSeW_ABRASFv2::GerarINISecaoDadosDeducao(TMemIniFile&, int, TItemServicoCollectionItem&) {}
void TNFSeW_ABRASFv2::GerarINISecaoDadosProssionalParceiro(TMemIniFile&, int) {}
void TNFSeW_ABRASFv2::GerarINISecaoComercioExterior(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoLocacaoSubLocacao(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoEvento(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoRodoviaria(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoInformacoesComplementares(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoValoresNFSe(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoDocumentosDeducoes(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoDocumentosDeducoesFornecedor(TMemIniFile&, int) {}
void TNFSeW_ABRASFv2::GerarINISecaotribMun(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaotribFederal(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaototTrib(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoCondicaoPagamento(TMemIniFile&) {}
void TNFSeW_ABRASFv2::GerarINISecaoParcelas(TMemIniFile&) {}

}  // namespace vexa
