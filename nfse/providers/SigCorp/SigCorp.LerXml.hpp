// NFS-e readers of the SigCorp family. Version 2.03 reads the NFS-e, RPS and
// cancellation dates in the order the municipality's Params key "FormatoData" chooses
// (FormatoDataSigCorp), the cancellation date from "DataHoraCancelamento"; version 2.04
// reads as the ABRASF version 2 reader.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TVexaNFSeXConfigParams;

// The kinds of date whose order "FormatoData" chooses.
enum TDataSigCorp : std::uint8_t { dsNFSe, dsRps, dsCancelamento };

// The field type of a date kind: year first (tcDatHor) by default, day first
// (tcDatVcto) when "FormatoData" holds "<Kind>DDMMAAAA", month first (tcDatUSA) when it
// holds "<Kind>MMDDAAAA" (this one wins when both are there); letter case ignored.
TVexaTipoCampo FormatoDataSigCorp(const TVexaNFSeXConfigParams& AParams, TDataSigCorp ATipo);

class TNFSeR_SigCorp203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  TDateTime LerDataHoraCancelamento(const TVexaXmlNode* ANode) override;  // "DataHoraCancelamento"
  TDateTime LerDataEmissao(const TVexaXmlNode* ANode) override;
  TDateTime LerDataEmissaoRps(const TVexaXmlNode* ANode) override;

private:
  TVexaTipoCampo Formato(TDataSigCorp ATipo) const;
};

class TNFSeR_SigCorp204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
