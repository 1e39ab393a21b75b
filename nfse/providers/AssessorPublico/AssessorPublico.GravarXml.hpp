// RPS writer of the AssessorPublico layout: one RPS as an upper-case "NOTA" element
// without namespace, its children flat and always in the same order (lot, sequence,
// issue date "dd/mm/yyyy" and time, where the service was rendered, situation, ISS,
// amounts, the observation, the taker, the due date, the federal withholdings and the
// services). The provider wraps the NOTA elements of a lot into its "NFSE" message.
//
// Every element but DATAVENCIMENTO is written even when empty (with the alert "Nenhum
// valor informado"); a federal withholding is flagged "S" (RETPIS, RETCOFINS, ...) only
// when its amount is above 0; SERVICOS is always there, with one SERVICO per item. A
// service rendered elsewhere (its municipality code differs from the municipality of
// incidence and the place is not lpMunicipio) is LOCAL "F" with UFFORA and
// MUNICIPIOFORA, whose one-character limits make them length alerts. Nothing is
// refused: problems become alerts, values longer than their maximum are written whole.
//
// The invoice also goes out as INI text (GerarIni), in a short form of the family's own:
// the RPS form for an RPS (tpXML txmlRPS), else the NFS-e form, which adds the NFS-e's
// identification, the cancellation and the provider's data; keys that only an issued
// NFS-e holds (the service-list code, the computed amounts, ...) are written only for
// tpXML txmlNFSe, so a mirror (txmlEspelho) gets the NFS-e form without them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_AssessorPublico : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "NOTA" document into Document(); always true. Raises
  // EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

  // The INI text: sections IdentificacaoNFSe, IdentificacaoRps, Servico, Valores,
  // Tomador, Itens001..., and in the NFS-e form NFSeCancelamento (only for a cancelled
  // invoice) and DadosPrestador; no empty line between them. Amounts and dates in the
  // library's fixed Brazilian profile; a missing date is written empty; a line break in
  // a text becomes a blank (the family's break text is itself a line break). More than
  // 999 service items raise EVexaNFSeException; so do a missing invoice or provider.
  std::string GerarIni() override;

  // ---- INI form (each section writes into AINIRec)
  void GerarIniRps(TMemIniFile& AINIRec);
  void GerarIniNfse(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarINIDadosServico(TMemIniFile& AINIRec);
  void GerarINIDadosValores(TMemIniFile& AINIRec);
  void GerarINIDadosTomador(TMemIniFile& AINIRec);
  void GerarINIListaServico(TMemIniFile& AINIRec);
  void GerarINIInformacoesCancelamento(TMemIniFile& AINIRec);
  void GerarINIDadosPrestador(TMemIniFile& AINIRec);

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  // "SERVICOS" holding the items' SERVICO elements.
  std::unique_ptr<TVexaXmlNode> GerarServicos();
  // One "SERVICO" per item, in list order; more than 10 items raise the alert "#54".
  TListaNos GerarServico();
};

}  // namespace vexa
