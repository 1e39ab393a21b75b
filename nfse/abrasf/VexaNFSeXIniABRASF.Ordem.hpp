// The order of the sections of the ABRASF INI form, one place for the writers and
// readers of both versions (TNFSeW_ABRASFv1/v2, TNFSeR_ABRASFv1/v2). Versao2 adds the
// two hooks of version 2 (Servicos and ItemValores). Included by their .Ini.cpp
// sources only.
#pragma once

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"

namespace vexa {

// Runs a writer or a reader class through the INI sections in one fixed sequence; the class given
// as W or R supplies the section methods, and these templates hold no state and write or read
// nothing themselves. The sequence is the order of the calls, so moving a line in the writing
// template changes the order in which sections reach the INI object. The section methods are
// looked up on W and R when a template is instantiated, so each must exist there and be accessible
// from here.
template <bool Versao2, class W>
void GerarSecoesIniABRASF(W& w, TMemIniFile& ini) {
  w.GerarINISecaoIdentificacaoNFSe(ini);
  w.GerarINISecaoIdentificacaoRps(ini);
  w.GerarINISecaoRpsSubstituido(ini);
  w.GerarINISecaoNFSeSubstituicao(ini);
  w.GerarINISecaoNFSeCancelamento(ini);
  w.GerarINISecaoPrestador(ini);
  w.GerarINISecaoTomador(ini);
  w.GerarINISecaoIntermediario(ini);
  w.GerarINISecaoTransportadora(ini);
  w.GerarINISecaoConstrucaoCivil(ini);
  w.GerarINISecaoServico(ini);
  // With Versao2 false this statement is discarded at instantiation, so a version 1 class compiles
  // without the method; a plain if would still require it.
  if constexpr (Versao2) w.GerarINISecaoServicos(ini);
  w.GerarINISecaoDeducoes(ini);
  w.GerarINISecaoQuartos(ini);
  w.GerarINISecaoEmail(ini);
  w.GerarINISecaoGenericos(ini);
  w.GerarINISecaoDespesas(ini);
  w.GerarINISecaoItens(ini);
  if constexpr (Versao2) w.GerarINISecaoItemValores(ini);
  w.GerarINISecaoComercioExterior(ini);
  w.GerarINISecaoLocacaoSubLocacao(ini);
  w.GerarINISecaoEvento(ini);
  w.GerarINISecaoRodoviaria(ini);
  w.GerarINISecaoInformacoesComplementares(ini);
  w.GerarINISecaoValores(ini);
  w.GerarINISecaoValoresNFSe(ini);
  w.GerarINISecaoDocumentosDeducoes(ini);
  w.GerarINISecaotribMun(ini);
  w.GerarINISecaotribFederal(ini);
  w.GerarINISecaototTrib(ini);
  w.GerarINISecaoCondicaoPagamento(ini);
  w.GerarINISecaoOrgaoGerador(ini);
  w.GerarINISecaoParcelas(ini);
}

// Reading counterpart, with the INI object const. Should two section methods set the same field,
// the later call wins, so order matters here even though the sections are found by name.
template <bool Versao2, class R>
void LerSecoesIniABRASF(R& r, const TMemIniFile& ini) {
  r.LerINISecaoIdentificacaoNFSe(ini);
  r.LerINISecaoIdentificacaoRps(ini);
  r.LerINISecaoRpsSubstituido(ini);
  r.LerINISecaoNFSeSubstituicao(ini);
  r.LerINISecaoNFSeCancelamento(ini);
  r.LerINISecaoPrestador(ini);
  r.LerINISecaoTomador(ini);
  r.LerINISecaoIntermediario(ini);
  r.LerINISecaoTransportadora(ini);
  r.LerINISecaoConstrucaoCivil(ini);
  r.LerINISecaoServico(ini);
  if constexpr (Versao2) r.LerINISecaoServicos(ini);
  r.LerINISecaoDeducoes(ini);
  r.LerINISecaoQuartos(ini);
  r.LerINISecaoEmail(ini);
  r.LerINISecaoGenericos(ini);
  r.LerINISecaoDespesas(ini);
  r.LerINISecaoItens(ini);
  if constexpr (Versao2) r.LerINISecaoItemValores(ini);
  r.LerINISecaoComercioExterior(ini);
  r.LerINISecaoLocacaoSubLocacao(ini);
  r.LerINISecaoEvento(ini);
  r.LerINISecaoRodoviaria(ini);
  r.LerINISecaoInformacoesComplementares(ini);
  r.LerINISecaoValores(ini);
  r.LerINISecaoValoresNFSe(ini);
  r.LerINISecaoCondicaoPagamento(ini);
  r.LerINISecaoOrgaoGerador(ini);
  r.LerINISecaoParcelas(ini);
}

}  // namespace vexa
