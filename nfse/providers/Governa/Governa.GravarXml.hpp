// Writer of the Governa family's layout: one RPS as "tcRps" holding "tcInfRps", in the
// service namespace of the provider (ConfigMsgDados.XmlRps, default namespace). Groups
// are named "tc...", fields "ts...", the taker's fields end in "Tmd".
//
// Every field is written, also when empty, and amounts use the decimal comma
// (1234,5 -> "1234,50"). The catalogue parameter "VersaoImpressao" goes into
// "tsVrsImp". The tax-regime block depends on the invoice's RegRec and on the layout
// version of the municipality:
//   RegRec without code (regNenhum): tsFrmTrb "11", tsTipRec; no place block.
//   ve101: tsRegRec, tsFrmRec, tsMesCmp, tsAnoCmp, tsDatEmsRps (yyyymmdd).
//   ve100: tsRegRec, tsFrmRec, tsDatEmsRps, tsAnoCpt, tsMesCpt.
//   any other version: tsRegRec, tsFrmRec.
// With a RegRec code the place block follows the withholdings: tsEstServ and
// tsMunSvc (the taker's state and municipality when the service's are empty) and
// tsDesOtrRtn. "tcItensRps" holds one "tcItemRps" per service item (sequence,
// description, unit value); more than 20 items are all written, with the alert "#54".
#pragma once

#include <memory>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Governa : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "tcRps" document into Document(); always true. Raises
  // EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  std::unique_ptr<TVexaXmlNode> GerarInfRps();
  // The tax-regime block (see above), appended to AInfRps.
  void GerarRegimeRecolhimento(TVexaXmlNode& AInfRps);
  // The place block, appended to AInfRps.
  void GerarLocalPrestacao(TVexaXmlNode& AInfRps);
  std::unique_ptr<TVexaXmlNode> GerarItensRps();
  TListaNos GerarItemRps();
};

}  // namespace vexa
