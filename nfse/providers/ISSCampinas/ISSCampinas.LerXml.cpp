// Reader of the ISSCampinas family's own layout.
#include "ISSCampinas.LerXml.hpp"

namespace vexa {

TStatusRPS TNFSeR_ISSCampinas::SituacaoDoRps(std::string_view s) const { return StrToSituacaoRPS(s, txmlNFSe); }

}  // namespace vexa
