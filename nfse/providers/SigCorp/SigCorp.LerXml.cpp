/*
 * Reads SigCorp dates whose notation varies by installation: each reading method asks Formato for
 * the notation of its kind of date, which comes from the "FormatoData" parameter.
 */
#include "SigCorp.LerXml.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

TVexaTipoCampo FormatoDataSigCorp(const TVexaNFSeXConfigParams& AParams, TDataSigCorp ATipo) {
  // ATipo is the row index, so the rows must follow the order of TDataSigCorp.
  static constexpr const char* Textos[][2] = {
      {"NFSeDDMMAAAA", "NFSeMMDDAAAA"}, {"RpsDDMMAAAA", "RpsMMDDAAAA"}, {"CancDDMMAAAA", "CancMMDDAAAA"}};
  TVexaTipoCampo t = tcDatHor;
  if (AParams.ParamTemValor("FormatoData", Textos[ATipo][0])) t = tcDatVcto;
  // Tested last, so month-first wins if both values are configured.
  if (AParams.ParamTemValor("FormatoData", Textos[ATipo][1])) t = tcDatUSA;
  return t;
}

TVexaTipoCampo TNFSeR_SigCorp203::Formato(TDataSigCorp ATipo) const {
  // Without an owner there are no parameters to consult.
  return FPAOwner() ? FormatoDataSigCorp(FPAOwner()->GetConfigGeral().Params(), ATipo) : tcDatHor;
}

TDateTime TNFSeR_SigCorp203::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataHoraCancelamento", Formato(dsCancelamento));
}
TDateTime TNFSeR_SigCorp203::LerDataEmissao(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", Formato(dsNFSe));
}
TDateTime TNFSeR_SigCorp203::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", Formato(dsRps));
}

}  // namespace vexa
