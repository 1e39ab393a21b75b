// NFS-e reader of the SiapNet family. The service's answers may carry municipality
// codes without their check digit: every code read from the addresses and the service
// is completed (or corrected) with it, the names and states then come from the
// municipality table. The service block is read with rules of its own: the retained ISS
// keeps ValorIss, the total leaves out the tourism fee, no collection type is set.
#pragma once

#include <string>

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

// The seven-digit IBGE code of ACodigo: its first six digits and the check digit. A
// blank code stays blank; a text that is no municipality code stays as read.
std::string CodigoMunicipioComDigito(const std::string& ACodigo);

class TNFSeR_SiapNet200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  void LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) override;
  void LerServico(const TVexaXmlNode* ANode) override;
  void LerEnderecoTomador(const TVexaXmlNode* ANode) override;

private:
  // The address fields of ANode (no "Logradouro" fallback), the code completed, the
  // name from the table and the table's state when the answer gives none.
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& AEndereco);
};

}  // namespace vexa
