// Part of the unit ABRASFv1.GravarXml: the INI form of the invoice.

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "ABRASFv1.GravarXml.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniABRASF.Ordem.hpp"

namespace vexa {

// Builds a new section writer for each call, from the provider, the invoice, the target INI and
// FpSecao as it stands at that moment, so a section method must be called while FpSecao holds the
// value meant for it.
TEscritorIniABRASF TNFSeW_ABRASFv1::EscritorIni(TMemIniFile& AINIRec) {
  return TEscritorIniABRASF(*this, ProvedorIni(), NFSeIni(), AINIRec, FpSecao);
}

std::string TNFSeW_ABRASFv1::GerarIni() {
  // The results are dropped: both accessors run here ahead of everything else, so if either
  // throws, no section has been produced yet.
  ProvedorIni();
  NFSeIni();
  // The sections gather in a local object and only its text leaves the method, so a second call
  // does not add to the first one's sections.
  TMemIniFile ini;
  GerarSecoesIniABRASF<false>(*this, ini);
  return TextoDoIni(ini);
}

void TNFSeW_ABRASFv1::GerarINISecaoIdentificacaoNFSe(TMemIniFile& AINIRec) { EscritorIni(AINIRec).IdentificacaoNFSe(); }
void TNFSeW_ABRASFv1::GerarINISecaoIdentificacaoRps(TMemIniFile& AINIRec) { EscritorIni(AINIRec).IdentificacaoRps(); }
void TNFSeW_ABRASFv1::GerarINISecaoRpsSubstituido(TMemIniFile& AINIRec) { EscritorIni(AINIRec).RpsSubstituido(); }
void TNFSeW_ABRASFv1::GerarINISecaoNFSeCancelamento(TMemIniFile& AINIRec) { EscritorIni(AINIRec).NFSeCancelamento(); }
void TNFSeW_ABRASFv1::GerarINISecaoPrestador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Prestador(); }
void TNFSeW_ABRASFv1::GerarINISecaoTomador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Tomador(); }
void TNFSeW_ABRASFv1::GerarINISecaoIntermediario(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Intermediario(); }
void TNFSeW_ABRASFv1::GerarINISecaoConstrucaoCivil(TMemIniFile& AINIRec) { EscritorIni(AINIRec).ConstrucaoCivil(); }
void TNFSeW_ABRASFv1::GerarINISecaoServico(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Servico(); }
void TNFSeW_ABRASFv1::GerarINISecaoValores(TMemIniFile& AINIRec) { EscritorIni(AINIRec).Valores(); }
void TNFSeW_ABRASFv1::GerarINISecaoOrgaoGerador(TMemIniFile& AINIRec) { EscritorIni(AINIRec).OrgaoGerador(); }

// Writes item by item, each followed at once by its two hooks. Item() counts from 1 but the hooks
// get the index from 0: the second item goes out as number 2 while its hooks receive 1, the
// position at which they find it in ItemServico.
void TNFSeW_ABRASFv1::GerarINISecaoItens(TMemIniFile& AINIRec) {
  const TItemServicoCollection& itens = NFSeIni().Servico.ItemServico;
  // Checked ahead of the loop, so an exception here leaves no item written.
  VerificarTamanhoListaIni("Itens", itens.Count(), 3);
  for (int i = 0; i < itens.Count(); ++i) {
    EscritorIni(AINIRec).Item(i + 1, *itens.Items(i));
    GerarINISecaoDadosDeducao(AINIRec, i);
    GerarINISecaoDadosProssionalParceiro(AINIRec, i);
  }
}

// Hooks for the families.
void TNFSeW_ABRASFv1::GerarINISecaoNFSeSubstituicao(TMemIniFile&) {}
// An empty body leaves AINIRec as it is, so these sections add nothing to the INI until a family
// overrides the method.
void TNFSeW_ABRASFv1::GerarINISecaoTransportadora(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoDeducoes(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoQuartos(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoEmail(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoGenericos(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoDespesas(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoDadosDeducao(TMemIniFile&, int) {}
void TNFSeW_ABRASFv1::GerarINISecaoDadosProssionalParceiro(TMemIniFile&, int) {}
void TNFSeW_ABRASFv1::GerarINISecaoComercioExterior(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoLocacaoSubLocacao(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoEvento(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoRodoviaria(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoInformacoesComplementares(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoValoresNFSe(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoDocumentosDeducoes(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoDocumentosDeducoesFornecedor(TMemIniFile&, int) {}
void TNFSeW_ABRASFv1::GerarINISecaotribMun(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaotribFederal(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaototTrib(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoCondicaoPagamento(TMemIniFile&) {}
void TNFSeW_ABRASFv1::GerarINISecaoParcelas(TMemIniFile&) {}

}  // namespace vexa
