// NFS-e reader of the Fisco family: the ABRASF version 2 reader with every date
// (competence, issue, RPS issue, date and time, cancellation) read day/month/year, as
// the service's answers write them (in any form the day/month/year reader takes); a date
// that begins with a four-digit year (the family's own RPS, which the ABRASF writer
// writes) is read as the ABRASF reader reads it.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Fisco203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  // Day/month/year ("05/03/2024"), or year first ("2024-03-05T10:30:00").

  TDateTime LerDataHoraCancelamento(const TVexaXmlNode* ANode) override;
  TDateTime LerDataHora(const TVexaXmlNode* ANode) override;
  TDateTime LerDataEmissao(const TVexaXmlNode* ANode) override;
  TDateTime LerDataEmissaoRps(const TVexaXmlNode* ANode) override;
  TDateTime LerCompetencia(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
