// Reader of the Aspec family: the shared JSON invoice form of the REST families
// (TNFSeRJson) with the line-break text found ignoring case, the invoice's tpXML left
// as it was by LerXml; and the family's own INI form (LerIni), the inverse of
// TNFSeW_Aspec::GerarIni.
#pragma once

#include <string>

#include "VexaNFSeXLerJson.hpp"

namespace vexa {

class TNFSeR_Aspec : public TNFSeRJson {
public:
  explicit TNFSeR_Aspec(IVexaNFSeXProviderPtr AOwner);

  // Reads Arquivo as INI text (or the file ArquivoIni) into NFSe: the NFS-e form when
  // "TipoXML" of IdentificacaoNFSe is "NFSE" (exactly), else the RPS form; tpXML of the
  // reader and of the invoice set to the form; true. The invoice is not cleared: an
  // absent section leaves its fields; a missing "ISSRetido" leaves the withholding as
  // it was. With a Valores section the federal withholdings, the net and the total
  // amounts are derived. Loading errors raise (TNFSeRClass::CarregarIni).
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;

  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerINIInformacoesCancelamento(const TMemIniFile& AINIRec);
  void LerINIDadosPrestador(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIDadosValores(const TMemIniFile& AINIRec);

  // "TipoXML" of the last INI read.
  std::string FpTipoXML;

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;
};

}  // namespace vexa
