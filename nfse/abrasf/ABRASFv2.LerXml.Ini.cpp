// Part of the unit ABRASFv2.LerXml: reading the INI form of the invoice.

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniABRASF.Ordem.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

// Builds a new reader on each call, over the INI data, the provider and the invoice. Nothing is
// kept in the reader from one section to the next, so what a section yields must end up in the
// invoice.
TLeitorIniABRASF TNFSeR_ABRASFv2::LeitorIni(const TMemIniFile& AINIRec) {
  return TLeitorIniABRASF(AINIRec, ProvedorIni(), NFSeIni());
}

bool TNFSeR_ABRASFv2::LerIni() {
  // The results of these two calls are dropped. Making them first lets a failure in either one
  // surface before the INI text is loaded.
  ProvedorIni();
  NFSeIni();
  TMemIniFile ini;
  CarregarIni(ini);
  // The section order is not set here but in the shared routine, which receives this object and
  // the loaded text.
  LerSecoesIniABRASF<true>(*this, ini);
  return true;
}

void TNFSeR_ABRASFv2::LerINISecaoIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  LeitorIni(AINIRec).IdentificacaoNFSe();
  // The document type comes from the invoice, so this copy has to follow the section read. Taken
  // earlier, it would hold the value from before the INI was read.
  tpXML = NFSeIni().tpXML;
}
void TNFSeR_ABRASFv2::LerINISecaoIdentificacaoRps(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).IdentificacaoRps(); }
void TNFSeR_ABRASFv2::LerINISecaoRpsSubstituido(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).RpsSubstituido(); }
void TNFSeR_ABRASFv2::LerINISecaoNFSeCancelamento(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).NFSeCancelamento(); }
void TNFSeR_ABRASFv2::LerINISecaoPrestador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Prestador(); }
void TNFSeR_ABRASFv2::LerINISecaoTomador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Tomador(); }
void TNFSeR_ABRASFv2::LerINISecaoIntermediario(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Intermediario(); }
void TNFSeR_ABRASFv2::LerINISecaoConstrucaoCivil(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).ConstrucaoCivil(); }
void TNFSeR_ABRASFv2::LerINISecaoServico(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Servico(); }
void TNFSeR_ABRASFv2::LerINISecaoValores(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Valores(); }
void TNFSeR_ABRASFv2::LerINISecaoOrgaoGerador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).OrgaoGerador(); }

// Items are numbered from 1 without gaps: the first null ends the loop, so if item 3 is absent,
// item 4 is not tried even when present. The two item hooks get a zero-based index, so item 1
// reaches them as 0.
void TNFSeR_ABRASFv2::LerINISecaoItens(const TMemIniFile& AINIRec) {
  for (int n = 1; n <= 999; ++n) {
    TItemServicoCollectionItem* item = LeitorIni(AINIRec).Item(n);
    if (!item) break;
    // The item is passed by reference, so a family's override can complete the very item just
    // read.
    LerINISecaoDadosDeducao(AINIRec, n - 1, *item);
    LerINISecaoDadosProssionalParceiro(AINIRec, n - 1);
  }
}

// Hooks for the families.
void TNFSeR_ABRASFv2::LerINISecaoNFSeSubstituicao(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoTransportadora(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoServicos(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoItemValores(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoDeducoes(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoQuartos(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoEmail(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoGenericos(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoDespesas(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoDadosDeducao(const TMemIniFile&, int, TItemServicoCollectionItem&) {}
void TNFSeR_ABRASFv2::LerINISecaoDadosProssionalParceiro(const TMemIniFile&, int) {}
void TNFSeR_ABRASFv2::LerINISecaoComercioExterior(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoLocacaoSubLocacao(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoEvento(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoRodoviaria(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoInformacoesComplementares(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoValoresNFSe(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoCondicaoPagamento(const TMemIniFile&) {}
void TNFSeR_ABRASFv2::LerINISecaoParcelas(const TMemIniFile&) {}

}  // namespace vexa
