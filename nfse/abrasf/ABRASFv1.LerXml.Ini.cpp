// Part of the unit ABRASFv1.LerXml: reading the INI form of the invoice.

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniABRASF.Ordem.hpp"
#include "ABRASFv1.LerXml.hpp"

namespace vexa {

// Each section method builds its own reader through this call, so anything one section must leave
// for the next has to be stored in the invoice or in this object, not in the reader.
TLeitorIniABRASF TNFSeR_ABRASFv1::LeitorIni(const TMemIniFile& AINIRec) {
  return TLeitorIniABRASF(AINIRec, ProvedorIni(), NFSeIni());
}

bool TNFSeR_ABRASFv1::LerIni() {
  // The results of these two calls are dropped: they run ahead of CarregarIni so that an error
  // they raise comes before any error about the INI text.
  ProvedorIni();
  NFSeIni();
  TMemIniFile ini;
  CarregarIni(ini);
  // Passing *this lets the walk call the virtual section methods, so a family's override takes the
  // place of the one defined here.
  LerSecoesIniABRASF<false>(*this, ini);
  return true;
}

void TNFSeR_ABRASFv1::LerINISecaoIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  LeitorIni(AINIRec).IdentificacaoNFSe();
  // Copied after the section is read, so the reader and the invoice agree on the kind. When the
  // section is absent, tpXML takes whatever the invoice already held, since LerIni does not clear
  // it.
  tpXML = NFSeIni().tpXML;
}
void TNFSeR_ABRASFv1::LerINISecaoIdentificacaoRps(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).IdentificacaoRps(); }
void TNFSeR_ABRASFv1::LerINISecaoRpsSubstituido(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).RpsSubstituido(); }
void TNFSeR_ABRASFv1::LerINISecaoNFSeCancelamento(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).NFSeCancelamento(); }
void TNFSeR_ABRASFv1::LerINISecaoPrestador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Prestador(); }
void TNFSeR_ABRASFv1::LerINISecaoTomador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Tomador(); }
void TNFSeR_ABRASFv1::LerINISecaoIntermediario(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Intermediario(); }
void TNFSeR_ABRASFv1::LerINISecaoConstrucaoCivil(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).ConstrucaoCivil(); }
void TNFSeR_ABRASFv1::LerINISecaoServico(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Servico(); }
void TNFSeR_ABRASFv1::LerINISecaoValores(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).Valores(); }
void TNFSeR_ABRASFv1::LerINISecaoOrgaoGerador(const TMemIniFile& AINIRec) { LeitorIni(AINIRec).OrgaoGerador(); }

void TNFSeR_ABRASFv1::LerINISecaoItens(const TMemIniFile& AINIRec) {
  // Section numbers start at 1 and the index given to the hooks at 0, so Itens001 goes with index
  // 0. A gap ends the reading: with 001, 002 and 004 present, two items are read and 004 is
  // ignored.
  for (int n = 1; n <= 999; ++n) {
    // Leaving before the two hooks means that they run only for an item that was found.
    if (!LeitorIni(AINIRec).Item(n)) break;
    LerINISecaoDadosDeducao(AINIRec, n - 1);
    LerINISecaoDadosProssionalParceiro(AINIRec, n - 1);
  }
}

// Hooks for the families.
void TNFSeR_ABRASFv1::LerINISecaoNFSeSubstituicao(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoTransportadora(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoDeducoes(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoQuartos(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoEmail(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoGenericos(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoDespesas(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoDadosDeducao(const TMemIniFile&, int) {}
void TNFSeR_ABRASFv1::LerINISecaoDadosProssionalParceiro(const TMemIniFile&, int) {}
void TNFSeR_ABRASFv1::LerINISecaoComercioExterior(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoLocacaoSubLocacao(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoEvento(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoRodoviaria(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoInformacoesComplementares(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoValoresNFSe(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoCondicaoPagamento(const TMemIniFile&) {}
void TNFSeR_ABRASFv1::LerINISecaoParcelas(const TMemIniFile&) {}

}  // namespace vexa
